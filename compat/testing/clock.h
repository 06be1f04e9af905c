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
//
// Worker threads (background threads of the code under test that take part
// in virtual time): a worker's timed wait never moves the clock; it ends
// when its condition comes true or when others move the clock past its
// deadline. A worker is parked while it waits and nothing it waits for has
// changed since it last looked (Poke() marks such a change). While any
// worker is not parked, the timed waits of other threads do not jump the
// clock; when all are parked, such a wait jumps to its own deadline or to
// the earliest deadline of a parked worker, whichever comes first, so the
// worker runs its next step as it would in real time. A test waits with
// WaitWorkersParked() for the workers to settle before it moves the clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "compat/win_types.h"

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

  // Workers. EnlistWorker counts a worker that is about to start (it counts
  // as running until it waits); the thread itself then calls BindWorker,
  // and DismissWorker when it ends. CancelEnlist takes back an enlistment
  // whose thread never started.
  void EnlistWorker();
  void CancelEnlist();
  void BindWorker();
  void DismissWorker();
  // Workers enlisted or bound.
  size_t Workers() const;
  // Something a wait may be waiting for has changed (an event set, a mutex
  // released): parked workers of every clock count as running until they
  // have looked. The caller holds the lock the waits look under.
  static void Poke();
  // Waits until every worker is parked, up to `realMs` of real time (a
  // guard against a hang only); false when that ran out.
  bool WaitWorkersParked(DWORD realMs = 60000);

  // Waits until pred() is true or `ms` (INFINITE for no limit) of this
  // clock's time have passed. `lock` must hold the mutex `pred` reads under;
  // `cv` is notified by whoever changes what pred() reads. Returns pred().
  template <class Lock, class Pred>
  bool WaitFor(Lock& lock, std::condition_variable_any& cv, DWORD ms, Pred pred) {
    if (IsVirtual() && IsWorkerThread()) return WorkerWait(lock, cv, ms, pred);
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
        const uint64_t target = JumpTarget(deadline);
        if (target) AdvanceTo(target);
        if (target == deadline) return pred();
        if (target) continue;
      }
      cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kVirtualGrace{20};
  static constexpr uint64_t kNoDeadline = ~uint64_t{0};
  struct WorkerSlot {
    bool waiting = false;
    uint64_t generation = 0;  // of the last look at its condition
    uint64_t deadline = kNoDeadline;
  };

  bool IsWorkerThread() const;
  // Marks the calling worker as waiting (after a look that found its
  // condition false) or running again.
  void Park(uint64_t deadline);
  void Unpark();
  // Where a non-worker's wait with `deadline` may jump to now: 0 while a
  // worker runs, else the earlier of `deadline` and the parked workers'
  // deadlines. The caller does not hold mutex_.
  uint64_t JumpTarget(uint64_t deadline);
  bool AllParkedLocked() const;

  template <class Lock, class Pred>
  bool WorkerWait(Lock& lock, std::condition_variable_any& cv, DWORD ms, Pred pred) {
    const uint64_t deadline = ms == INFINITE ? kNoDeadline : TickMs() + ms;
    for (;;) {
      if (pred()) return true;
      if (deadline != kNoDeadline && TickMs() >= deadline) return false;
      Park(deadline);
      cv.wait_for(lock, std::chrono::milliseconds(1));
      Unpark();
    }
  }
  void AdvanceTo(uint64_t tickMs);

  mutable std::mutex mutex_;
  bool virtual_ = false;
  std::chrono::steady_clock::time_point realStart_;
  uint64_t virtualTick_ = 0;      // tick count in virtual mode
  uint64_t virtualUtcAtTick0_ = 0;  // UTC file time at virtual tick 0
  int32_t localOffset_ = 0;
  bool localOffsetSet_ = false;
  // Workers, under mutex_.
  size_t enlisted_ = 0;  // not bound yet
  std::list<WorkerSlot> slots_;
  std::condition_variable parkedCv_;
};

}  // namespace compat
