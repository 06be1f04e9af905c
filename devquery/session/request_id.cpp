#include <atomic>
#include <cstdint>
#include <random>

#include "devquery/session/pms_session.h"

namespace {

// Seeded once per process from the system's random source.
std::atomic<uint32_t>& Counter() {
  static std::atomic<uint32_t> counter{[] {
    std::random_device source;
    return static_cast<uint32_t>(source());
  }()};
  return counter;
}

}  // namespace

LONG PmsNextRequestId() {
  const uint32_t id = Counter().fetch_add(1, std::memory_order_relaxed) + 1;
  return static_cast<LONG>(id);
}
