// The mutex of the headless window manager's and the display's tables,
// which every window and GDI call takes for a few reads: when no other
// thread holds it, taking it and letting it go are one atomic operation
// each (std::mutex goes through the C library for both). A thread that
// finds it held sleeps on the atomic until it is let go.
#pragma once

#include <atomic>

namespace compat {

class LightMutex {
 public:
  LightMutex() = default;
  LightMutex(const LightMutex&) = delete;
  LightMutex& operator=(const LightMutex&) = delete;

  void lock() {
    int seen = kFree;
    if (state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire)) return;
    // From here on the mutex is marked as waited for, so whoever lets it go
    // wakes a sleeper; taking it that way keeps the mark (a sleeper may
    // remain).
    if (seen != kWaitedFor) seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    while (seen != kFree) {
      state_.wait(kWaitedFor, std::memory_order_relaxed);
      seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    }
  }

  bool try_lock() {
    int seen = kFree;
    return state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire);
  }

  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;       // and nobody waits
  static constexpr int kWaitedFor = 2;  // held, and someone may be waiting
  std::atomic<int> state_{kFree};
};

}  // namespace compat
