// kp-fuzz-link: kp_compat
// The procfs route-table parsers of the IP Helper stand-in: any text is
// read without a crash, and every IPv6 row they keep has a prefix length of
// at most 128.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "compat/iphlpapi_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    std::vector<compat::iphlposix::HostRoute4> routes;
    compat::iphlposix::ParseRoutes4(in, routes);
  }
  {
    std::istringstream in(text);
    std::vector<compat::iphlposix::HostRoute6> routes;
    compat::iphlposix::ParseRoutes6(in, routes);
    for (const auto& r : routes)
      if (r.prefixLength > 128) std::abort();
  }
  return 0;
}
