// Test support for the address and socket tests: a private System, the
// process-wide socket binding and address layer reset around each test,
// the "socket" logger captured, and a recording stand-in for the socket
// library.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "compat/testing/winsock.h"
#include "compat/winsock.h"
#include "devquery/log/logger_handle.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/pmc_status.h"
#include "devquery/testing/fake_appender.h"

namespace net_testing {

using CaptureAppender = devquery_testing::CaptureAppender;

// What the recording socket library saw.
struct Recorded {
  std::mutex mutex;
  int setsockoptCalls = 0;
  int lastLevel = -1, lastOption = -1, lastLength = -1;
  std::string lastValue;
  std::string lastHostByAddr;
  int gethostbyaddrCalls = 0;
  std::atomic<int> shortSends{0};  // sendto reports one byte less while > 0
  // IPv4 group joins answer success without reaching the host, whose join
  // would announce the group on a real interface.
  std::atomic<bool> answerIpv4Joins{false};
};

inline Recorded& Record() {
  static Recorded r;
  return r;
}

inline int RecordingSetsockopt(SOCKET s, int level, int option, const char* value, int length) {
  {
    Recorded& r = Record();
    std::lock_guard<std::mutex> g(r.mutex);
    ++r.setsockoptCalls;
    r.lastLevel = level;
    r.lastOption = option;
    r.lastLength = length;
    r.lastValue.assign(value, value ? static_cast<size_t>(length) : 0);
  }
  if (Record().answerIpv4Joins && level == IPPROTO_IP && option == IP_ADD_MEMBERSHIP) return 0;
  return setsockopt(s, level, option, value, length);
}

inline hostent* RecordingGethostbyaddr(const char* addr, int len, int type) {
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

inline int RecordingSendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  const int sent = sendto(s, buf, len, flags, to, tolen);
  if (sent > 0 && Record().shortSends.fetch_sub(1) > 0) return sent - 1;
  return sent;
}

// The exports of a built-in socket library.
inline compat::ModuleExports ExportsOf(const char* module) {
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

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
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
  void TearDown() override {
    SocketLogger().get()->Reset();
    Reset();
    EXPECT_EQ(compat::WinsockStartupCount(), baseline_) << "start-ups and clean-ups do not balance";
  }

  // Forgets the binding and the layer, as an unload of the library does.
  static void Reset() {
    pmc_address_layer_release();
    NPmcSocketAPI::unload();
  }

  // Only the old library, as on a machine without "ws2_32".
  void OnlyWsock32() { sys_->modules().HideBuiltin("ws2_32"); }

  // "ws2_32" replaced by a library that records setsockopt and
  // gethostbyaddr and can shorten sends; `withAddressInfo` false leaves
  // out getaddrinfo and friends.
  void RecordingLibrary(bool withAddressInfo = true) {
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

  compat::testing::TestSystem sys_;
  CaptureAppender capture_;
  int baseline_ = 0;
};

}  // namespace net_testing
