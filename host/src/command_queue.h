// Runs the host's work one job at a time, in the order posted, on a worker thread of its own,
// so a slow command (the first device identifier can take seconds) never stalls the window.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv::host {

class CommandQueue {
 public:
  // `startup` runs first on the worker; no job runs before it has finished.
  explicit CommandQueue(std::function<void()> startup);
  ~CommandQueue();  // finishes every job already posted (a late save is not lost)
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  void post(std::function<void()> job);

 private:
  void run(std::function<void()> startup);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace qv::host
