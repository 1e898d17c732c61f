/*
 * Posting threads append to the queue under the mutex and wake the worker, which takes jobs from
 * the front and exits once stopping is set and the queue is empty.
 */
#include "command_queue.h"

namespace qv::host {

CommandQueue::CommandQueue(std::function<void()> startup)
    : worker_([this, startup = std::move(startup)]() mutable { run(std::move(startup)); }) {}

CommandQueue::~CommandQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void CommandQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandQueue::run(std::function<void()> startup) {
  if (startup) startup();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to do
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so a running job may post another and posters do not wait for
    // it.
    job();
  }
}

}  // namespace qv::host
