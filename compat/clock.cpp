/*
 * Answers time queries from the host's clocks until SetVirtual stores a tick count, which Advance
 * and AdvanceTo then move. Beside the time it tracks worker threads: EnlistWorker announces one
 * before it runs, BindWorker gives the running thread a slot, Park and Unpark mark its waits, and
 * DismissWorker removes it. Moves of virtual time and Poke raise a generation number, and a parked
 * worker counts only while its slot holds the current one. WaitWorkersParked and JumpTarget both
 * rest on that test. Each clock's state is guarded by its own mutex_, while the generation is one
 * atomic shared by all clocks.
 */
#include "compat/testing/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace compat {
namespace {

struct WorkerBinding {
  const Clock* clock = nullptr;
  void* slot = nullptr;
};
// Ties a thread to one clock at a time. The slot points into that clock's slots_, so elements
// there must keep their addresses.
thread_local WorkerBinding t_worker;
// Counts the changes waits may be waiting for; a parked worker has looked
// since the last one.
std::atomic<uint64_t> g_generation{0};

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta = 116444736000000000ull;

uint64_t RealUtcFileTime() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return kEpochDelta + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100);
}

int32_t HostOffsetMinutes() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

}  // namespace

Clock::Clock() : realStart_(std::chrono::steady_clock::now()) {}

uint64_t Clock::TickMs() const {
  std::lock_guard<std::mutex> g(mutex_);
  if (virtual_) return virtualTick_;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart_).count());
}

uint64_t Clock::UtcFileTime() const {
  std::lock_guard<std::mutex> g(mutex_);
  if (virtual_) return virtualUtcAtTick0_ + virtualTick_ * 10000ull;
  return RealUtcFileTime();
}

int32_t Clock::LocalOffsetMinutes() const {
  std::lock_guard<std::mutex> g(mutex_);
  // A virtual clock without a set offset answers 0 and so does not depend on the host's zone.
  if (localOffsetSet_ || virtual_) return localOffset_;
  return HostOffsetMinutes();
}

void Clock::SetLocalOffsetMinutes(int32_t minutes) {
  std::lock_guard<std::mutex> g(mutex_);
  localOffset_ = minutes;
  localOffsetSet_ = true;
}

void Clock::SetVirtual(uint64_t utcFileTime) {
  // Both readings come before the guard because TickMs and UtcFileTime lock mutex_ themselves, and
  // it is not recursive.
  const uint64_t tick = TickMs();
  const uint64_t utc = utcFileTime ? utcFileTime : UtcFileTime();
  std::lock_guard<std::mutex> g(mutex_);
  virtual_ = true;
  virtualTick_ = tick;
  // Back-dates the base so that UtcFileTime returns utc right now: at tick 500 it lies 5,000,000
  // intervals earlier.
  virtualUtcAtTick0_ = utc - tick * 10000ull;
}

bool Clock::IsVirtual() const {
  std::lock_guard<std::mutex> g(mutex_);
  return virtual_;
}

void Clock::Advance(uint64_t ms) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!virtual_) return;
    virtualTick_ += ms;
    // Raised under the same lock as the tick, so nobody can see the new time while workers still
    // count as parked.
    ++g_generation;
  }
}

void Clock::AdvanceTo(uint64_t tickMs) {
  std::lock_guard<std::mutex> g(mutex_);
  if (virtual_ && tickMs > virtualTick_) {
    virtualTick_ = tickMs;
    ++g_generation;
  }
}

void Clock::EnlistWorker() {
  std::lock_guard<std::mutex> g(mutex_);
  ++enlisted_;
}

void Clock::CancelEnlist() {
  std::lock_guard<std::mutex> g(mutex_);
  if (enlisted_) --enlisted_;
  parkedCv_.notify_all();
}

void Clock::BindWorker() {
  std::lock_guard<std::mutex> g(mutex_);
  if (t_worker.clock) return;
  // The announcement turns into a slot under one lock, so AllParkedLocked never finds the thread
  // missing in between.
  if (enlisted_) --enlisted_;
  slots_.emplace_back();
  t_worker.clock = this;
  t_worker.slot = &slots_.back();
}

void Clock::DismissWorker() {
  std::lock_guard<std::mutex> g(mutex_);
  if (t_worker.clock != this) return;
  auto* slot = static_cast<WorkerSlot*>(t_worker.slot);
  slots_.remove_if([slot](const WorkerSlot& s) { return &s == slot; });
  t_worker = {};
  parkedCv_.notify_all();
}

size_t Clock::Workers() const {
  std::lock_guard<std::mutex> g(mutex_);
  return enlisted_ + slots_.size();
}

void Clock::Poke() { ++g_generation; }

bool Clock::IsWorkerThread() const { return t_worker.clock == this; }

void Clock::Park(uint64_t deadline) {
  std::lock_guard<std::mutex> g(mutex_);
  auto* slot = static_cast<WorkerSlot*>(t_worker.slot);
  slot->waiting = true;
  slot->generation = g_generation.load();
  slot->deadline = deadline;
  parkedCv_.notify_all();
}

void Clock::Unpark() {
  std::lock_guard<std::mutex> g(mutex_);
  static_cast<WorkerSlot*>(t_worker.slot)->waiting = false;
}

bool Clock::AllParkedLocked() const {
  // An announced thread that has not bound yet may still do work. With no workers at all the
  // answer is true.
  if (enlisted_) return false;
  const uint64_t now = g_generation.load();
  for (const WorkerSlot& s : slots_)
    if (!s.waiting || s.generation != now) return false;
  return true;
}

uint64_t Clock::JumpTarget(uint64_t deadline) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!AllParkedLocked()) return 0;
  // Takes the earliest deadline: with 10000 asked and a worker due at 3000, the answer is 3000. A
  // result of 0 means some worker is still busy.
  uint64_t target = deadline;
  for (const WorkerSlot& s : slots_)
    if (s.deadline < target) target = s.deadline;
  return target > virtualTick_ ? target : deadline;
}

bool Clock::WaitWorkersParked(DWORD realMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A parked worker looks at its condition every millisecond; a look that
  // found it false again refreshes its generation.
  return parkedCv_.wait_for(lock, std::chrono::milliseconds(realMs), [this] { return AllParkedLocked(); });
}

void Clock::Sleep(DWORD ms) {
  if (IsVirtual()) {
    Advance(ms);
    // Let other threads run as a real sleep would.
    std::this_thread::yield();
    return;
  }
  // INFINITE taken as a plain number would end after about 49.7 days, hence the endless loop.
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace compat
