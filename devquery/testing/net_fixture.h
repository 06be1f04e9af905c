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
#include "devquery/testing/net_helpers.h"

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

Recorded& Record();

// The recording stand-ins of setsockopt, gethostbyaddr and sendto.
int RecordingSetsockopt(SOCKET s, int level, int option, const char* value, int length);
hostent* RecordingGethostbyaddr(const char* addr, int len, int type);
int RecordingSendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);

// The exports of a built-in socket library.
compat::ModuleExports ExportsOf(const char* module);

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Forgets the binding and the layer, as an unload of the library does.
  static void Reset();

  // Only the old library, as on a machine without "ws2_32".
  void OnlyWsock32() { sys_->modules().HideBuiltin("ws2_32"); }

  // "ws2_32" replaced by a library that records setsockopt and
  // gethostbyaddr and can shorten sends; `withAddressInfo` false leaves
  // out getaddrinfo and friends.
  void RecordingLibrary(bool withAddressInfo = true);

  compat::testing::TestSystem sys_;
  CaptureAppender capture_;
  int baseline_ = 0;
};

}  // namespace net_testing
