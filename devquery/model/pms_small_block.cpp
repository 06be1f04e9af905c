#include "devquery/model/pms_small_block.h"

#include <cstdlib>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

constexpr size_t kStep = 16;
constexpr size_t kLargest = 256;
constexpr size_t kClasses = kLargest / kStep;
// Blocks a thread keeps of each size; the rest go back to malloc.
constexpr unsigned kKept = 64;

struct FreeBlock {
  FreeBlock* next;
};

struct Cache {
  FreeBlock* heads[kClasses] = {};
  unsigned counts[kClasses] = {};

  void Drain() {
    for (size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* b = heads[c]) {
        ASAN_UNPOISON_MEMORY_REGION(b, (c + 1) * kStep);
        heads[c] = b->next;
        std::free(b);
      }
      counts[c] = 0;
    }
  }
};

// The thread's cache: plain thread data (no guard on each use), drained
// when the thread ends by an owner that the first use registers; after
// that the thread's blocks go to malloc and free directly.
enum class State : unsigned char { kNone, kLive, kGone };
thread_local State t_state = State::kNone;
thread_local Cache t_cache;

struct CacheOwner {
  CacheOwner() { t_state = State::kLive; }
  ~CacheOwner() {
    t_state = State::kGone;
    t_cache.Drain();
  }
};

// The cache once it is live; null after the thread's end began.
[[gnu::noinline]] Cache* StartCache() {
  if (t_state == State::kGone) return nullptr;
  thread_local CacheOwner owner;
  return t_state == State::kLive ? &t_cache : nullptr;
}

inline Cache* ThreadCache() { return t_state == State::kLive ? &t_cache : StartCache(); }

inline size_t ClassOf(size_t n) { return n == 0 ? 0 : (n - 1) / kStep; }

}  // namespace

void* PmsTakeBlock(size_t n) noexcept {
  if (n > kLargest) return std::malloc(n);
  const size_t c = ClassOf(n);
  if (Cache* cache = ThreadCache(); cache && cache->heads[c]) {
    FreeBlock* b = cache->heads[c];
    ASAN_UNPOISON_MEMORY_REGION(b, (c + 1) * kStep);
    cache->heads[c] = b->next;
    --cache->counts[c];
    return b;
  }
  return std::malloc((c + 1) * kStep);
}

void PmsGiveBlock(void* block, size_t n) noexcept {
  if (!block) return;
  if (n > kLargest) {
    std::free(block);
    return;
  }
  const size_t c = ClassOf(n);
  Cache* cache = ThreadCache();
  if (!cache || cache->counts[c] >= kKept) {
    std::free(block);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = cache->heads[c];
  cache->heads[c] = b;
  ++cache->counts[c];
  ASAN_POISON_MEMORY_REGION(b, (c + 1) * kStep);
}
