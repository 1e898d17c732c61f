#include "core/storage/record_parse.h"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace qv::storage {
namespace {

// Small allocations are served in multiples of kGrain from free lists per size, refilled
// from a block sized for the parse and smaller ones after it; larger ones (the tables of long lists, long texts)
// are few and go to the general allocator. A freed piece is only reused for its own size,
// so a pool holds at most the most it ever had live of each size.
class RecordPool final : public boost::json::memory_resource {
 public:
  explicit RecordPool(size_t firstBlock) : nextBlock_(firstBlock) {}

 private:
  static constexpr size_t kGrain = 16;
  static constexpr size_t kLargestPooled = 1024;
  static constexpr size_t kFirstRefill = 64 << 10;
  static constexpr size_t kLargestRefill = 1 << 20;
  struct FreePiece {
    FreePiece* next;
  };

  static bool pooled(size_t n, size_t align) { return n <= kLargestPooled && align <= kGrain; }
  // Boost.JSON may free a piece under another alignment than it asked for (a key's text is
  // asked for with 1 and freed with the default), so every alignment up to the default is
  // served, and freed, as the default.
  static bool overAligned(size_t align) { return align > __STDCPP_DEFAULT_NEW_ALIGNMENT__; }
  static size_t sizeClass(size_t n) { return n == 0 ? 0 : (n - 1) / kGrain; }

  void* do_allocate(size_t n, size_t align) override {
    if (!pooled(n, align)) {
      return overAligned(align) ? ::operator new(n, std::align_val_t(align)) : ::operator new(n);
    }
    FreePiece*& head = free_[sizeClass(n)];
    if (head) return std::exchange(head, head->next);
    const size_t bytes = (sizeClass(n) + 1) * kGrain;
    if (left_ < bytes) refill();
    void* piece = at_;
    at_ += bytes;
    left_ -= bytes;
    return piece;
  }

  void do_deallocate(void* p, size_t n, size_t align) override {
    if (!pooled(n, align)) {
      if (overAligned(align)) ::operator delete(p, std::align_val_t(align));
      else ::operator delete(p);
      return;
    }
    FreePiece*& head = free_[sizeClass(n)];
    head = new (p) FreePiece{head};
  }

  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  // What is left of the current block is given up: it is smaller than one largest piece.
  void refill() {
    blocks_.emplace_back(new (std::align_val_t(kGrain)) std::byte[nextBlock_]);
    at_ = blocks_.back().get();
    left_ = nextBlock_;
    // The first block is sized for the whole parse; later ones hold what the parse outgrew
    // or what changes add to a kept list, a sale at a time: small, growing to a cap.
    nextBlock_ = blocks_.size() == 1 ? kFirstRefill : std::min(nextBlock_ * 2, kLargestRefill);
  }

  struct AlignedDelete {
    void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t(kGrain)); }
  };
  std::vector<std::unique_ptr<std::byte[], AlignedDelete>> blocks_;
  std::array<FreePiece*, kLargestPooled / kGrain> free_{};
  std::byte* at_ = nullptr;
  size_t left_ = 0;
  size_t nextBlock_;
};

// A parsed sales list takes about four times its text in pieces; most records are far
// smaller.
constexpr size_t kSmallestBlock = 4096;

}  // namespace

boost::json::storage_ptr recordPool(size_t textBytes) {
  return boost::json::make_shared_resource<RecordPool>(std::max(kSmallestBlock, textBytes * 4));
}

boost::json::value parseRecord(std::string_view text, boost::system::error_code& ec) {
  return boost::json::parse(text, ec, recordPool(text.size()));
}

boost::json::value parseRecord(std::string_view text, boost::system::error_code& ec,
                               const boost::json::storage_ptr& pool) {
  return boost::json::parse(text, ec, pool);
}

}  // namespace qv::storage
