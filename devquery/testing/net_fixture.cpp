// The network fixture's resets and the recording socket library (see
// net_fixture.h).
#include "devquery/testing/net_fixture.h"

#include <mutex>
#include <string>
#include <utility>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/winsock.h"
#include "devquery/log/logger_handle.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/net/pmc_socket_api.h"

namespace net_testing {

Recorded& Record() {
  static Recorded r;
  return r;
}

int RecordingSetsockopt(SOCKET s, int level, int option, const char* value, int length) {
  {
    Recorded& r = Record();
    std::lock_guard<std::mutex> g(r.mutex);
    ++r.setsockoptCalls;
    r.lastLevel = level;
    r.lastOption = option;
    r.lastLength = length;
    // A null value is recorded as an empty string, whatever length says.
    r.lastValue.assign(value, value ? static_cast<size_t>(length) : 0);
  }
  // With the switch on, an IPv4 join succeeds without reaching the socket, though it has been
  // recorded above.
  if (Record().answerIpv4Joins && level == IPPROTO_IP && option == IP_ADD_MEMBERSHIP) return 0;
  return setsockopt(s, level, option, value, length);
}

// Every AF_INET lookup gets the same static entry, with a fixed name and no addresses; other types
// get null but are still recorded.
hostent* RecordingGethostbyaddr(const char* addr, int len, int type) {
  static char name[] = "broadcast-host";
  static char* noAliases[] = {nullptr};
  static char* noAddresses[] = {nullptr};
  static hostent entry{name, noAliases, AF_INET, 4, noAddresses};
  Recorded& r = Record();
  std::lock_guard<std::mutex> g(r.mutex);
  ++r.gethostbyaddrCalls;
  r.lastHostByAddr.assign(addr, static_cast<size_t>(len));
  return type == AF_INET ? &entry : nullptr;
}

int RecordingSendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  const int sent = sendto(s, buf, len, flags, to, tolen);
  // The datagram has gone out whole; just the returned count is one less, such as 39 for 40 bytes.
  // Failed sends do not use up the counter, and once it is zero or below, results pass through
  // unchanged.
  if (sent > 0 && Record().shortSends.fetch_sub(1) > 0) return sent - 1;
  return sent;
}

compat::ModuleExports ExportsOf(const char* module) {
  static const char* const names[] = {
      "WSAStartup", "WSACleanup", "WSAGetLastError", "socket", "bind", "htons", "ntohs", "getsockname",
      "gethostname", "gethostbyname", "getsockopt", "setsockopt", "inet_addr", "inet_ntoa", "sendto", "recvfrom",
      "select", "closesocket", "gethostbyaddr", "getservbyname", "getaddrinfo", "getnameinfo", "freeaddrinfo"};
  compat::ModuleExports exports;
  HMODULE m = LoadLibraryA(module);
  for (const char* n : names)
    if (FARPROC p = GetProcAddress(m, n)) exports[n] = p;
  return exports;
}

void NetTest::SetUp() {
  Reset();
  // Taken after Reset, so that TearDown, which also resets before comparing, measures from the
  // same state.
  baseline_ = compat::WinsockStartupCount();
  Logger* log = SocketLogger().get();
  log->Reset();
  log->AddAppender(&capture_);
  log->SetLevelMask(LOG_ALL);
  Recorded& r = Record();
  std::lock_guard<std::mutex> g(r.mutex);
  r.setsockoptCalls = 0;
  r.gethostbyaddrCalls = 0;
  r.lastHostByAddr.clear();
  r.shortSends = 0;
  r.answerIpv4Joins = false;
}

void NetTest::TearDown() {
  SocketLogger().get()->Reset();
  Reset();
  EXPECT_EQ(compat::WinsockStartupCount(), baseline_) << "start-ups and clean-ups do not balance";
}

void NetTest::Reset() { ReleaseNetwork(); }

void NetTest::RecordingLibrary(bool withAddressInfo) {
  // The real exports must be collected before the built-in modules are hidden below; the three
  // recorders then replace their entries.
  compat::ModuleExports exports = ExportsOf("ws2_32");
  exports["setsockopt"] = compat::ExportOf(&RecordingSetsockopt);
  exports["gethostbyaddr"] = compat::ExportOf(&RecordingGethostbyaddr);
  exports["sendto"] = compat::ExportOf(&RecordingSendto);
  if (!withAddressInfo) {
    exports.erase("getaddrinfo");
    exports.erase("getnameinfo");
    exports.erase("freeaddrinfo");
  }
  sys_->modules().HideBuiltin("ws2_32");
  sys_->modules().HideBuiltin("wsock32");
  sys_->modules().AddFakeModule("ws2_32", std::move(exports));
}

}  // namespace net_testing
