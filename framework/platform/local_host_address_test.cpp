#include "framework/platform/local_host_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "compat/winsock.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// The host the fake socket library describes: its name and its addresses in
// the order the name services list them.
struct FakeHost {
  std::string name = "printhost";
  bool nameFails = false;
  // Reported through WSADATA; a value other than 0x0202 makes the lookup fail after a successful
  // start-up.
  WORD version = 0x0202;
  bool startupFails = false;
  std::vector<std::string> ipv4;  // dotted texts
  std::vector<std::string> ipv6;  // numeric texts
  bool lookupFails = false;
  int startups = 0;
  int cleanups = 0;
  // Storage behind `entry`: its address list is ipv4List, whose pointers lead into ipv4Bytes. It
  // is kept here because the caller reads it after FakeByName has returned.
  std::vector<in_addr> ipv4Bytes;
  std::vector<char*> ipv4List;
  hostent entry{};
  std::set<addrinfo*> lists;
};
// Global because the fakes are plain functions with fixed signatures and no place for a context
// argument.
FakeHost g_host;

int FakeStartup(WORD, LPWSADATA data) {
  // Returns before counting, since a failed start-up must not be followed by a clean-up.
  if (g_host.startupFails) return WSAVERNOTSUPPORTED;
  ++g_host.startups;
  data->wVersion = g_host.version;
  return 0;
}
int FakeCleanup() {
  ++g_host.cleanups;
  return 0;
}
int FakeHostName(char* name, int size) {
  if (g_host.nameFails) return SOCKET_ERROR;
  std::snprintf(name, size, "%s", g_host.name.c_str());
  return 0;
}
hostent* FakeByName(const char* name) {
  // An empty IPv4 table means an unknown host, which the caller reports as kHostAddrNotResolved.
  if (g_host.name != name || g_host.ipv4.empty()) return nullptr;
  g_host.ipv4Bytes.clear();
  for (const auto& t : g_host.ipv4) {
    in_addr a{};
    a.S_un.S_addr = inet_addr(t.c_str());
    g_host.ipv4Bytes.push_back(a);
  }
  g_host.ipv4List.clear();
  // Pointers are taken only after all addresses are stored, because push_back may move the earlier
  // ones. The null added afterwards ends the caller's walk.
  for (auto& a : g_host.ipv4Bytes) g_host.ipv4List.push_back(reinterpret_cast<char*>(&a));
  g_host.ipv4List.push_back(nullptr);
  g_host.entry = hostent{};
  g_host.entry.h_addrtype = AF_INET;
  g_host.entry.h_length = 4;
  g_host.entry.h_addr_list = g_host.ipv4List.data();
  return &g_host.entry;
}
char* FakeNtoa(in_addr a) { return inet_ntoa(a); }
ULONG FakeInetAddr(const char* t) { return inet_addr(t); }

// The host's name answers its table (IPv4 entries too, which the IPv6 walk
// skips); anything else goes to the stand-in's own getaddrinfo.
int FakeGetAddrInfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (!node || g_host.name != node) return getaddrinfo(node, service, hints, res);
  if (g_host.lookupFails) return EAI_NONAME;
  addrinfo* head = nullptr;
  addrinfo** tail = &head;
  // Adds the result for one text to the end of the chain, then moves `tail` to the last null link.
  // The chain thus keeps the table's order, IPv4 before IPv6.
  auto append = [&](const std::string& text, int family) {
    addrinfo h{};
    h.ai_family = family;
    h.ai_flags = AI_NUMERICHOST;
    addrinfo* one = nullptr;
    ASSERT_EQ(getaddrinfo(text.c_str(), nullptr, &h, &one), 0) << text;
    *tail = one;
    while (*tail) tail = &(*tail)->ai_next;
  };
  for (const auto& t : g_host.ipv4) append(t, AF_INET);
  for (const auto& t : g_host.ipv6) append(t, AF_INET6);
  if (!head) return EAI_NONAME;
  *res = head;
  return 0;
}
void FakeFreeAddrInfo(addrinfo* ai) { freeaddrinfo(ai); }
int FakeGetNameInfo(const sockaddr* sa, int len, char* host, DWORD hostLen, char* serv, DWORD servLen, int flags) {
  return getnameinfo(sa, len, host, hostLen, serv, servLen, flags);
}

// Builds a new table on each call, so Without can erase an entry without affecting later
// registrations.
compat::ModuleExports FakeExports() {
  return {
      {"WSAStartup", compat::ExportOf(&FakeStartup)},       {"WSACleanup", compat::ExportOf(&FakeCleanup)},
      {"gethostname", compat::ExportOf(&FakeHostName)},     {"gethostbyname", compat::ExportOf(&FakeByName)},
      {"inet_ntoa", compat::ExportOf(&FakeNtoa)},           {"inet_addr", compat::ExportOf(&FakeInetAddr)},
      {"getaddrinfo", compat::ExportOf(&FakeGetAddrInfo)},  {"getnameinfo", compat::ExportOf(&FakeGetNameInfo)},
      {"freeaddrinfo", compat::ExportOf(&FakeFreeAddrInfo)},
  };
}

class LocalHostAddressTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    g_host = FakeHost{};
    // With the built-in module hidden, removing the fake leaves no library to load, which the "no
    // library" case relies on.
    sys_->modules().HideBuiltin("ws2_32.dll");
    sys_->modules().AddFakeModule("ws2_32.dll", FakeExports());
    // The fake forwards to the stand-in's own functions, which need a start.
    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
  }
  void TearDown() override { WSACleanup(); }

 public:
  // Registers the fake library again with one entry missing. It is public because the case lambdas
  // call it through a LocalHostAddressTest reference, where the derived test class has no
  // protected access.
  void Without(const char* entry) {
    auto exports = FakeExports();
    exports.erase(entry);
    sys_->modules().AddFakeModule("ws2_32.dll", exports);
  }

};

struct AddressCase {
  std::vector<std::string> addresses;
  int result;
  WORD error;
  std::string text;
};

TEST_F(LocalHostAddressTest, Ipv4PicksTheFirstAddressThatIsNotLoopback) {
  const AddressCase cases[] = {
      {{"127.0.0.1"}, 0, kHostAddrOnlyLoopback, ""},
      {{"127.0.0.1", "169.254.1.2"}, 1, 0, "169.254.1.2"},
      {{"169.254.1.2", "127.0.0.1"}, 1, 0, "169.254.1.2"},
      {{"169.254.1.2", "169.254.3.4"}, 1, 0, "169.254.3.4"},
      {{"127.0.0.1", "10.0.0.5"}, 1, 0, "10.0.0.5"},
      {{"169.254.1.2", "10.0.0.5", "192.168.1.9"}, 1, 0, "10.0.0.5"},
      {{"192.168.200.201"}, 1, 0, "192.168.200.201"},
      {{}, 0, kHostAddrNotResolved, ""},
  };
  for (const auto& c : cases) {
    g_host.ipv4 = c.addresses;
    char text[kHostAddressTextSize];
    // The filler shows up in the comparison if the function leaves the buffer untouched.
    std::memset(text, 'x', sizeof(text));
    // 77 is none of the error codes, so a missing write is noticed on success as well as on
    // failure.
    WORD error = 77;
    const std::string label = ::testing::PrintToString(c.addresses);
    EXPECT_EQ(GetLocalIPv4Address(text, sizeof(text), &error), c.result) << label;
    EXPECT_EQ(error, c.error) << label;
    EXPECT_EQ(std::string(text), c.text) << label;
  }
  // Every start-up was matched by a clean-up.
  EXPECT_EQ(g_host.startups, g_host.cleanups);
  // Without this check, equal counts of zero would pass even if the fake had never been used.
  EXPECT_GT(g_host.startups, 0);
}

// For fe80::1, fe80::5 and fe80::6 the first is excluded, the second becomes the fallback and the
// third is skipped, so the digits end in 05.
TEST_F(LocalHostAddressTest, Ipv6PicksTheFirstGlobalAddress) {
  const AddressCase cases[] = {
      {{"::1", "fe80::1"}, 0, kHostAddrOnlyLoopback, ""},
      {{"fe80::ffff:ffff:fffd"}, 0, kHostAddrOnlyLoopback, ""},
      {{"::1", "fe80::1234"}, 1, 0, "fe800000000000000000000000001234"},
      {{"2001:db8::1"}, 1, 0, "20010db8000000000000000000000001"},
      {{"::1", "fe80::1234", "2001:db8::1"}, 1, 0, "20010db8000000000000000000000001"},
      {{"fe80::1", "fe80::5", "fe80::6"}, 1, 0, "fe800000000000000000000000000005"},
      {{"::1"}, 0, kHostAddrOnlyLoopback, ""},
  };
  for (const auto& c : cases) {
    g_host.ipv6 = c.addresses;
    char text[kHostAddressTextSize];
    std::memset(text, 'x', sizeof(text));
    WORD error = 77;
    const std::string label = ::testing::PrintToString(c.addresses);
    EXPECT_EQ(GetLocalIPv6Address(text, sizeof(text), &error), c.result) << label;
    EXPECT_EQ(error, c.error) << label;
    EXPECT_EQ(std::string(text), c.text) << label;
  }
  // A host with IPv4 addresses only has no usable IPv6 address.
  g_host.ipv6.clear();
  g_host.ipv4 = {"10.0.0.5"};
  char text[kHostAddressTextSize] = {};
  WORD error = 0;
  EXPECT_EQ(GetLocalIPv6Address(text, sizeof(text), &error), 0);
  EXPECT_EQ(error, kHostAddrNoAddress);
  EXPECT_EQ(g_host.startups, g_host.cleanups);
}

TEST_F(LocalHostAddressTest, FailuresOfTheLibraryAreCoded) {
  // `ipv4` and `ipv6` are the codes expected from the two functions, 0 for success. They differ
  // where an entry is needed by one family only: a missing inet_addr stops IPv4 but leaves IPv6
  // working.
  struct Case {
    const char* label;
    void (*prepare)(LocalHostAddressTest&);
    WORD ipv4;
    WORD ipv6;
  } cases[] = {
      {"version", [](LocalHostAddressTest&) { g_host.version = 0x0101; }, kHostAddrStartupFailed,
       kHostAddrStartupFailed},
      {"startup", [](LocalHostAddressTest&) { g_host.startupFails = true; }, kHostAddrStartupFailed,
       kHostAddrStartupFailed},
      {"host name", [](LocalHostAddressTest&) { g_host.nameFails = true; }, kHostAddrNoHostName, kHostAddrNoHostName},
      {"lookup", [](LocalHostAddressTest&) { g_host.lookupFails = true; g_host.ipv4.clear(); },
       kHostAddrNotResolved, kHostAddrLookupFailed},
      {"inet_addr", [](LocalHostAddressTest& t) { t.Without("inet_addr"); }, kHostAddrNoLibrary, 0},
      {"freeaddrinfo", [](LocalHostAddressTest& t) { t.Without("freeaddrinfo"); }, 0, kHostAddrNoLibrary},
      {"WSACleanup", [](LocalHostAddressTest& t) { t.Without("WSACleanup"); }, kHostAddrNoLibrary,
       kHostAddrNoLibrary},
      {"no library", [](LocalHostAddressTest& t) { t.sys_->modules().RemoveFakeModule("ws2_32.dll"); },
       kHostAddrNoLibrary, kHostAddrNoLibrary},
  };
  for (const auto& c : cases) {
    // State and exports are both restored for each case, as the one before may have removed an
    // entry or the whole module. prepare has to come after this.
    g_host = FakeHost{};
    g_host.ipv4 = {"10.0.0.5"};
    g_host.ipv6 = {"2001:db8::1"};
    sys_->modules().AddFakeModule("ws2_32.dll", FakeExports());
    c.prepare(*this);
    // Old text in the buffer proves that a failing call empties it.
    char text[kHostAddressTextSize] = "stale";
    WORD error = 77;
    EXPECT_EQ(GetLocalIPv4Address(text, sizeof(text), &error), c.ipv4 == 0 ? 1 : 0) << c.label;
    EXPECT_EQ(error, c.ipv4) << c.label;
    if (c.ipv4) {
      EXPECT_EQ(std::string(text), "") << c.label;
    }
    std::strcpy(text, "stale");
    EXPECT_EQ(GetLocalIPv6Address(text, sizeof(text), &error), c.ipv6 == 0 ? 1 : 0) << c.label;
    EXPECT_EQ(error, c.ipv6) << c.label;
    if (c.ipv6) {
      EXPECT_EQ(std::string(text), "") << c.label;
    }
    // The "version" case matters most here: both calls start the library and then refuse it, so
    // two clean-ups are due.
    EXPECT_EQ(g_host.startups, g_host.cleanups) << c.label;
  }
}

// Eight bytes hold "192.168" and the NUL, and the cut IPv4 text still counts as success. The IPv6
// buffer of 32 bytes is one short of the 33 needed, so that call fails with an empty text.
TEST_F(LocalHostAddressTest, TextIsCutToTheBuffer) {
  g_host.ipv4 = {"192.168.200.201"};
  char small[8];
  WORD error = 77;
  EXPECT_EQ(GetLocalIPv4Address(small, sizeof(small), &error), 1);
  EXPECT_EQ(std::string(small), "192.168");
  g_host.ipv6 = {"2001:db8::1"};
  char tooSmall[32];
  EXPECT_EQ(GetLocalIPv6Address(tooSmall, sizeof(tooSmall), &error), 0);
  EXPECT_EQ(error, kHostAddrNoAddress);
  EXPECT_EQ(std::string(tooSmall), "");
}

}  // namespace
}  // namespace Kppf
