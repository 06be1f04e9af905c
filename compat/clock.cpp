#include "compat/clock.h"

#include <ctime>
#include <thread>

namespace compat {
namespace {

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
  if (localOffsetSet_ || virtual_) return localOffset_;
  return HostOffsetMinutes();
}

void Clock::SetLocalOffsetMinutes(int32_t minutes) {
  std::lock_guard<std::mutex> g(mutex_);
  localOffset_ = minutes;
  localOffsetSet_ = true;
}

void Clock::SetVirtual(uint64_t utcFileTime) {
  const uint64_t tick = TickMs();
  const uint64_t utc = utcFileTime ? utcFileTime : UtcFileTime();
  std::lock_guard<std::mutex> g(mutex_);
  virtual_ = true;
  virtualTick_ = tick;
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
  }
}

void Clock::AdvanceTo(uint64_t tickMs) {
  std::lock_guard<std::mutex> g(mutex_);
  if (virtual_ && tickMs > virtualTick_) virtualTick_ = tickMs;
}

void Clock::Sleep(DWORD ms) {
  if (IsVirtual()) {
    Advance(ms);
    // Let other threads run as a real sleep would.
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace compat
