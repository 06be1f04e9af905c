// The one clock of the stand-in system. Real by default; a test can make it
// virtual, so that waits of many seconds run in a moment and the same way
// each time.
//
// Virtual mode: time moves only through Advance() and through the waits of
// the system themselves. A Sleep(ms) moves the clock forward by ms at once.
// A timed wait first gives other threads a short real-time grace period to
// make its condition true; when they do not, the clock jumps to the wait's
// deadline and the wait times out. Waiters look at the clock at least every
// millisecond of real time, so an Advance() from another thread is seen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "compat/win_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;

namespace compat {

class KP_API Clock {
 public:
  Clock();

  // Milliseconds since the clock started (what GetTickCount64 answers).
  uint64_t TickMs() const;
  // UTC as 100-nanosecond intervals since 1601-01-01.
  uint64_t UtcFileTime() const;
  // Minutes that local time is ahead of UTC (0 by default in virtual mode,
  // the host's zone in real mode unless set).
  int32_t LocalOffsetMinutes() const;
  void SetLocalOffsetMinutes(int32_t minutes);

  // Switches to virtual time starting at `utcFileTime` (0 keeps the current
  // time). The tick count goes on from where it was.
  void SetVirtual(uint64_t utcFileTime = 0);
  bool IsVirtual() const;
  // Virtual mode only: moves time forward.
  void Advance(uint64_t ms);

  void Sleep(DWORD ms);

  // Waits until pred() is true or `ms` (INFINITE for no limit) of this
  // clock's time have passed. `lock` must hold the mutex `pred` reads under;
  // `cv` is notified by whoever changes what pred() reads. Returns pred().
  template <class Pred>
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, DWORD ms, Pred pred) {
    if (ms == INFINITE) {
      cv.wait(lock, pred);
      return true;
    }
    if (!IsVirtual()) return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    const uint64_t deadline = TickMs() + ms;
    const auto grace = std::chrono::steady_clock::now() + kVirtualGrace;
    while (!pred()) {
      if (TickMs() >= deadline) return false;
      if (std::chrono::steady_clock::now() >= grace) {
        AdvanceTo(deadline);
        return pred();
      }
      cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kVirtualGrace{20};
  void AdvanceTo(uint64_t tickMs);

  mutable std::mutex mutex_;
  bool virtual_ = false;
  std::chrono::steady_clock::time_point realStart_;
  uint64_t virtualTick_ = 0;      // tick count in virtual mode
  uint64_t virtualUtcAtTick0_ = 0;  // UTC file time at virtual tick 0
  int32_t localOffset_ = 0;
  bool localOffsetSet_ = false;
};

}  // namespace compat
