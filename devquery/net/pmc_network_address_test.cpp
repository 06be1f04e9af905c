/*
 * Tests address objects and the two address layers beneath them, with the V6 layer chosen by
 * default and the V4 layer after OnlyWsock32(). Some tests go through an address, which reaches
 * the process's layer by the pmc_address_* calls; others call a layer object directly. A layer
 * once chosen stays, so OnlyWsock32() has to come before the first use, and tests that loop over
 * both layers call Reset() at the top of each round. Returned objects go into owning pointers or
 * are released by hand.
 */
#include "devquery/net/pmc_network_address.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/module.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/testing/net_fixture.h"

namespace {

using net_testing::NetTest;

PmcAddressPtr NewAddress() {
  // Starting from a value that is not a result code shows that the call really writes the error.
  LONG error = -99;
  PmcAddressPtr a(pmc_create_address(&error));
  EXPECT_EQ(error, PMC_OK);
  return a;
}

// The marker tells an address without text from one whose text is empty.
std::string Text(CPmcNetworkAddress* a) { return a->get_c_str() ? a->get_c_str() : "<null>"; }

// Gives "" when the layer hands back no string, which is why failing rows in the tables below
// expect "". The layer's string is freed on return, after its characters are copied out.
std::string Normalized(IPmcAddressLayer& layer, const char* text, LONG* rc) {
  IPmcString* out = nullptr;
  *rc = layer.normalize(text, &out);
  PmcStringPtr owned(out);
  return out && out->c_str() ? out->c_str() : "";
}

using AddressTest = NetTest;

TEST_F(AddressTest, TheV6LayerIsChosenWhenWs2Exists) {
  ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
  EXPECT_NE(dynamic_cast<CPmcAddressLayerV6*>(pmc_address_layer()), nullptr);
  IPmcAddressLayer* first = pmc_address_layer();
  EXPECT_EQ(pmc_address_layer_init(), PMC_OK);
  // The second init succeeds without replacing the layer, so pointers taken earlier stay good.
  EXPECT_EQ(pmc_address_layer(), first);
}

TEST_F(AddressTest, OnlyWsock32ChoosesTheV4Layer) {
  OnlyWsock32();
  EXPECT_FALSE(NPmcSocketAPI::is_ipv6_available());
  ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
  EXPECT_NE(dynamic_cast<CPmcAddressLayerV4*>(pmc_address_layer()), nullptr);
}

TEST_F(AddressTest, NoSocketLibraryStillGivesTheV4Layer) {
  sys_->modules().HideBuiltin("ws2_32");
  sys_->modules().HideBuiltin("wsock32");
  // The load itself fails, yet the init below still succeeds: a missing library shows up only in
  // calls that need it, such as resolve() at the end.
  EXPECT_EQ(NPmcSocketAPI::load_library(), PMC_E_FILE);
  ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
  EXPECT_NE(dynamic_cast<CPmcAddressLayerV4*>(pmc_address_layer()), nullptr);
  LONG type = -1;
  EXPECT_EQ(pmc_address_get_type("10.0.0.1", &type), PMC_OK);  // classify needs no library
  EXPECT_EQ(type, PMC_ADDR_IPV4);
  PmcAddressList* list = nullptr;
  EXPECT_EQ(pmc_address_layer()->resolve("localhost", &list), PMC_E_FILE);
}

TEST_F(AddressTest, SetTextTypesOnceAndRefusesAnotherType) {
  PmcAddressPtr a = NewAddress();
  EXPECT_EQ(Text(a.get()), "<null>");
  // The port is set before the text to show that set_text() leaves it alone.
  EXPECT_EQ(a->set_addr_port(161), PMC_OK);
  ASSERT_EQ(a->set_text("192.168.1.10"), PMC_OK);
  EXPECT_EQ(a->get_addr_type(), PMC_ADDR_IPV4);
  EXPECT_EQ(a->get_addr_port(), 161);  // the port stays
  // The layer can type this text, but as IPv6; the refusal comes from the type the address already
  // has.
  EXPECT_EQ(a->set_text("fe80::1"), PMC_E_ARGUMENT);
  EXPECT_EQ(Text(a.get()), "192.168.1.10");
  EXPECT_EQ(a->get_addr_type(), PMC_ADDR_IPV4);
  EXPECT_EQ(a->set_text("10.0.0.2"), PMC_OK);  // same type
  EXPECT_EQ(Text(a.get()), "10.0.0.2");
  // The layer's error comes back before set() is reached, so the old text survives.
  EXPECT_EQ(a->set_text("printer-a"), PMC_E_FAIL);  // not numeric: the layer cannot type it
  EXPECT_EQ(Text(a.get()), "10.0.0.2");
  EXPECT_EQ(a->set_text(nullptr), PMC_E_ARGUMENT);
}

TEST_F(AddressTest, TextsKeepEverythingButHexLetters) {
  PmcAddressPtr a = NewAddress();
  ASSERT_EQ(a->set_text("FE80:0:0:0:0:0:0:1"), PMC_OK);
  EXPECT_EQ(Text(a.get()), "fe80:0:0:0:0:0:0:1");
  EXPECT_EQ(a->get_addr_type(), PMC_ADDR_IPV6);

  PmcAddressPtr b = NewAddress();
  // set() takes a host name even with type IPv4, as it checks nothing. Only E and A lie in the
  // range A-F, so the other capitals stay.
  ASSERT_EQ(b->set("PRINTER-A", PMC_ADDR_IPV4, 161), PMC_OK);
  EXPECT_EQ(Text(b.get()), "PRINTeR-a");
  EXPECT_EQ(b->set("ABCDEFGHIJ", PMC_ADDR_NONE, 0), PMC_OK);  // type 0 and port 0 keep
  EXPECT_EQ(Text(b.get()), "abcdefGHIJ");
  EXPECT_EQ(b->get_addr_type(), PMC_ADDR_IPV4);
  EXPECT_EQ(b->get_addr_port(), 161);
  // Unlike set_text(), set() may replace a type that is already there.
  EXPECT_EQ(b->set("x", PMC_ADDR_IPV6, 162), PMC_OK);
  EXPECT_EQ(b->get_addr_type(), PMC_ADDR_IPV6);
  EXPECT_EQ(b->get_addr_port(), 162);
  // Null is refused before the type is written, so the type stays IPv6.
  EXPECT_EQ(b->set(nullptr, PMC_ADDR_IPV4, 1), PMC_E_ARGUMENT);
  EXPECT_EQ(b->get_addr_type(), PMC_ADDR_IPV6);
}

TEST_F(AddressTest, EqualsLetsAZeroPortOnTheArgumentMatchAnyPort) {
  PmcAddressPtr withPort = NewAddress();
  PmcAddressPtr noPort = NewAddress();
  ASSERT_EQ(withPort->set("192.168.1.10", PMC_ADDR_IPV4, 161), PMC_OK);
  ASSERT_EQ(noPort->set("192.168.1.10", PMC_ADDR_IPV4, 0), PMC_OK);
  EXPECT_TRUE(withPort->equals(noPort.get()));
  // The same pair the other way round: now the argument carries 161 and this address 0, which is
  // no match.
  EXPECT_FALSE(noPort->equals(withPort.get()));
  EXPECT_FALSE(withPort->equals(nullptr));

  PmcAddressPtr other = NewAddress();
  ASSERT_EQ(other->set("192.168.1.10", PMC_ADDR_IPV4, 162), PMC_OK);
  // The argument's port 162 is neither 0 nor 161.
  EXPECT_FALSE(withPort->equals(other.get()));
  // Texts compare by their numeric form.
  PmcAddressPtr v6a = NewAddress();
  PmcAddressPtr v6b = NewAddress();
  ASSERT_EQ(v6a->set("fe80:0:0:0:0:0:0:1", PMC_ADDR_IPV6, 161), PMC_OK);
  // Stored as "fe80::1", which as characters still differs from the long form above, so a match
  // must come from the layer.
  ASSERT_EQ(v6b->set("FE80::1", PMC_ADDR_IPV6, 161), PMC_OK);
  EXPECT_TRUE(v6a->equals(v6b.get()));
  // Port 0 keeps the 161 set before, so the ports still agree and the type alone makes the
  // difference.
  ASSERT_EQ(v6b->set("fe80::1", PMC_ADDR_IPV4, 0), PMC_OK);  // same text, other type
  EXPECT_FALSE(v6a->equals(v6b.get()));
}

TEST_F(AddressTest, IpxTextsNeverCompareEqualUnderTheV6Layer) {
  PmcAddressPtr a = NewAddress();
  // The layer sees the text with its capitals; lower-casing happens only when it is stored.
  ASSERT_EQ(a->set_text("0000000A:00AA00BB00CC"), PMC_OK);
  EXPECT_EQ(a->get_addr_type(), PMC_ADDR_IPX);
  EXPECT_EQ(Text(a.get()), "0000000a:00aa00bb00cc");
  EXPECT_EQ(a->normalize(), PMC_E_FAIL);
  PmcAddressPtr b;
  CPmcNetworkAddress* raw = nullptr;
  ASSERT_EQ(a->clone(&raw), PMC_OK);
  b.reset(raw);
  // The clone has the same type and port, so the false result comes from the text comparison, even
  // though both texts are identical.
  EXPECT_FALSE(a->equals(b.get()));
  EXPECT_TRUE(a->is_valid_address());
}

TEST_F(AddressTest, IpxTextsCompareByTextUnderTheV4Layer) {
  OnlyWsock32();
  PmcAddressPtr a = NewAddress();
  ASSERT_EQ(a->set_text("0000000a:00aa00bb00cc"), PMC_OK);
  EXPECT_EQ(a->normalize(), PMC_OK);
  EXPECT_EQ(Text(a.get()), "0000000a:00aa00bb00cc");
  CPmcNetworkAddress* raw = nullptr;
  ASSERT_EQ(a->clone(&raw), PMC_OK);
  PmcAddressPtr b(raw);
  EXPECT_TRUE(a->equals(b.get()));
  // Typing fails first, so the result is the layer's error and not the PMC_E_ARGUMENT that a clash
  // with the IPX type would give.
  EXPECT_EQ(a->set_text("fe80::1"), PMC_E_UNKNOWN_ADDRESS);  // V4 cannot type IPv6 texts
}

TEST_F(AddressTest, IpxNeedsExactly21Characters) {
  // Eight hex digits, a colon and twelve hex digits make 21. The false rows break this by length,
  // by a hyphen in place of the colon, or by letters that are not hex digits.
  struct Case {
    const char* text;
    bool ipx;
  } cases[] = {
      {"00000000:000000000000", true},    {"0123abCD:0123456789ab", true},
      {"0000000:000000000000", false},    // 20 characters
      {"000000000:000000000000", false},  // 22 characters
      {"00000000:00000000000", false},    {"00000000-000000000000", false},
      {"zz000000:000000000000", false},
  };
  // Layers made here work without pmc_address_layer_init() and leave the process's layer out of
  // the test.
  CPmcAddressLayerV4 v4;
  CPmcAddressLayerV6 v6;
  for (const Case& c : cases) {
    EXPECT_EQ(IsIpxAddressText(c.text), c.ipx) << c.text;
    LONG type = -1;
    const LONG rc4 = v4.classify(c.text, &type);
    EXPECT_EQ(type == PMC_ADDR_IPX, c.ipx) << c.text;
    // None of the refused texts is an IPv4 address either, so the V4 layer has no type left to
    // give them.
    if (!c.ipx) {
      EXPECT_EQ(rc4, PMC_E_UNKNOWN_ADDRESS) << c.text;
    }
    // type still holds the V4 answer when the call starts; it is read only after the V6 call has
    // succeeded.
    EXPECT_EQ(v6.classify(c.text, &type) == PMC_OK && type == PMC_ADDR_IPX, c.ipx) << c.text;
  }
}

// One row: what classify answers for the text and what normalize makes of it.
struct ClassifyCase {
  const char* text;
  // Expected from both classify and normalize, so a text on which the two disagree cannot be a row
  // here.
  LONG rc;
  // On failure this is PMC_ADDR_NONE: classify has to write the type even when it refuses the
  // text.
  LONG type;
  const char* normalized;
};

template <typename Layer, size_t N>
void CheckClassifyAndNormalize(Layer& layer, const ClassifyCase (&cases)[N]) {
  for (const ClassifyCase& c : cases) {
    // -1 is no address type, so a classify that left it untouched would fail the type check.
    LONG type = -1;
    EXPECT_EQ(layer.classify(c.text, &type), c.rc) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    LONG rc = 0;
    EXPECT_EQ(Normalized(layer, c.text, &rc), c.normalized) << c.text;
    EXPECT_EQ(rc, c.rc) << c.text;
  }
}

TEST_F(AddressTest, V4ClassifyAndNormalize) {
  CPmcAddressLayerV4 v4;
  // Leading zeros do not mean octal: "010" becomes 10, not 8. Four parts are required, so "1.2.3"
  // is refused, although inet_addr itself accepts such short forms.
  const ClassifyCase cases[] = {
      {"010.1.2.3", PMC_OK, PMC_ADDR_IPV4, "10.1.2.3"},
      {"192.168.001.010", PMC_OK, PMC_ADDR_IPV4, "192.168.1.10"},
      {"255.255.255.255", PMC_OK, PMC_ADDR_IPV4, "255.255.255.255"},
      {"0.0.0.0", PMC_OK, PMC_ADDR_IPV4, "0.0.0.0"},
      {"1.2.3.256", PMC_E_UNKNOWN_ADDRESS, PMC_ADDR_NONE, ""},
      {"1.2.3.4.5", PMC_E_UNKNOWN_ADDRESS, PMC_ADDR_NONE, ""},
      {"1.2.3.4x", PMC_E_UNKNOWN_ADDRESS, PMC_ADDR_NONE, ""},
      {"1.2.3", PMC_E_UNKNOWN_ADDRESS, PMC_ADDR_NONE, ""},
      {"::1", PMC_E_UNKNOWN_ADDRESS, PMC_ADDR_NONE, ""},
      {"00000000:000000000000", PMC_OK, PMC_ADDR_IPX, "00000000:000000000000"},
  };
  CheckClassifyAndNormalize(v4, cases);
  LONG type = 0;
  EXPECT_EQ(v4.classify(nullptr, &type), PMC_E_ARGUMENT);
}

TEST_F(AddressTest, V6ClassifyAndNormalize) {
  CPmcAddressLayerV6 v6;
  // The longest run of zero groups shrinks to "::", so eight zero groups leave nothing else.
  // Refused texts give PMC_E_FAIL here, where the V4 layer answers PMC_E_UNKNOWN_ADDRESS.
  const ClassifyCase cases[] = {
      {"192.168.1.10", PMC_OK, PMC_ADDR_IPV4, "192.168.1.10"},
      {"fe80:0:0:0:0:0:0:1", PMC_OK, PMC_ADDR_IPV6, "fe80::1"},
      {"0000:0000:0000:0000:0000:0000:0000:0000", PMC_OK, PMC_ADDR_IPV6, "::"},
      {"::1", PMC_OK, PMC_ADDR_IPV6, "::1"},
      {"printer-a", PMC_E_FAIL, PMC_ADDR_NONE, ""},
      {"1.2.3.4.5", PMC_E_FAIL, PMC_ADDR_NONE, ""},
  };
  CheckClassifyAndNormalize(v6, cases);
  LONG rc = 0;
  // Kept out of the table because classify accepts this IPX text while normalize fails on it.
  EXPECT_EQ(Normalized(v6, "00000000:000000000000", &rc), "");
  EXPECT_EQ(rc, PMC_E_FAIL);
}

TEST_F(AddressTest, CreateFromText) {
  LONG error = -99;
  PmcAddressPtr a(pmc_create_address_from_text("127.0.0.1", 161, &error));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(error, PMC_OK);
  EXPECT_EQ(a->get_addr_type(), PMC_ADDR_IPV4);
  EXPECT_EQ(a->get_addr_port(), 161);
  // The half-made address is released inside the call, so there is nothing to free here.
  EXPECT_EQ(pmc_create_address_from_text("printer.invalid", 161, &error), nullptr);
  EXPECT_EQ(error, PMC_E_FAIL);
  // Neither a null text nor a null error pointer may crash the call.
  EXPECT_EQ(pmc_create_address_from_text(nullptr, 161, nullptr), nullptr);

  IPmcString* text = nullptr;
  LONG type = 0;
  USHORT port = 0;
  ASSERT_EQ(a->get(&text, &type, &port), PMC_OK);
  PmcStringPtr owned(text);
  EXPECT_STREQ(text->c_str(), "127.0.0.1");
  // The copy is a separate object, so releasing it leaves the address's own text alone.
  EXPECT_NE(text, a->get_text_object());
  EXPECT_EQ(type, PMC_ADDR_IPV4);
  EXPECT_EQ(port, 161);
  // The text pointer is required even when only the type and port are wanted.
  EXPECT_EQ(a->get(nullptr, &type, &port), PMC_E_ARGUMENT);
}

TEST_F(AddressTest, CreateFromTextUnderV4ReportsUnknownTexts) {
  OnlyWsock32();
  LONG error = 0;
  EXPECT_EQ(pmc_create_address_from_text("::1", 161, &error), nullptr);
  EXPECT_EQ(error, PMC_E_UNKNOWN_ADDRESS);
}

TEST_F(AddressTest, ResolveLocalhostGivesLoopbackOnly) {
  for (bool v4 : {false, true}) {
    // Drops the previous round's setup so that the layer is chosen afresh.
    Reset();
    if (v4) OnlyWsock32();
    ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
    PmcAddressList* raw = nullptr;
    ASSERT_EQ(pmc_address_layer()->resolve("localhost", &raw), PMC_OK);
    ASSERT_NE(raw, nullptr);
    EXPECT_GT(raw->get_count(), 0u);
    IPmcPosition* pos = raw->get_head_position(nullptr);
    // A null from get_at() ends the walk. The entries are only read here and not released one by
    // one; the list is released as a whole after its position.
    for (CPmcNetworkAddress* a = raw->get_at(pos); a; raw->get_next(pos), a = raw->get_at(pos)) {
      const std::string text = Text(a);
      EXPECT_TRUE(text == "::1" || text.rfind("127.", 0) == 0) << text;
      EXPECT_EQ(a->get_addr_type(), text == "::1" ? PMC_ADDR_IPV6 : PMC_ADDR_IPV4);
      EXPECT_EQ(a->get_addr_port(), 0);
    }
    raw->release_position(pos);
    raw->release();
    // raw still holds the released list's pointer, so the null check below shows that a failed
    // resolve clears it.
    EXPECT_EQ(pmc_address_layer()->resolve("no-such..host", &raw), PMC_E_FAIL);
    EXPECT_EQ(raw, nullptr);
  }
}

TEST_F(AddressTest, ServicePortsAndReverseLookups) {
  for (bool v4 : {false, true}) {
    Reset();
    if (v4) OnlyWsock32();
    ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
    IPmcAddressLayer* layer = pmc_address_layer();
    USHORT port = 0;
    EXPECT_EQ(layer->service_port("snmp", PMC_ADDR_IPV4, &port), PMC_OK);
    EXPECT_EQ(port, 161);
    EXPECT_EQ(layer->service_port("no-such-service", PMC_ADDR_IPV4, &port), PMC_E_FAIL);

    IPmcString* name = nullptr;
    ASSERT_EQ(layer->host_name("127.0.0.1", &name), PMC_OK) << v4;
    // Takes the string before name is reused for the failing lookup below.
    PmcStringPtr owned(name);
    EXPECT_STREQ(name->c_str(), "localhost");
    EXPECT_EQ(layer->host_name("printer", &name), PMC_E_FAIL);

    CPmcNetworkAddress* local = nullptr;
    // Asking for an IPX address of this host is refused under both layers, with its own code
    // instead of a general failure.
    EXPECT_EQ(layer->local_host_address(PMC_ADDR_IPX, &local), PMC_E_NOT_APPLICABLE);
    EXPECT_EQ(local, nullptr);
  }
}

// The IPv4 address /etc/hosts gives this machine's name, "" when it has
// none (the lookup would then ask a name server, which tests must not).
std::string HostsFileAddressOfThisHost() {
  // Zero-filled, so if gethostname fails the name stays empty. No alias read by >> is empty, so
  // nothing matches and the result is "".
  char name[256] = {};
  WSADATA data;
  // Winsock must be started before gethostname may be called.
  WSAStartup(MAKEWORD(2, 2), &data);
  gethostname(name, sizeof name);
  WSACleanup();
  std::ifstream hosts("/etc/hosts");
  for (std::string line; std::getline(hosts, line);) {
    // Cuts off a trailing comment. Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string address, alias;
    fields >> address;
    // Skips IPv6 entries such as "::1" as well as blank lines, whose address stays empty.
    if (address.find('.') == std::string::npos) continue;
    while (fields >> alias)
      if (alias == name) return address;
  }
  return "";
}

TEST_F(AddressTest, LocalHostAddress) {
  const std::string expected = HostsFileAddressOfThisHost();
  // Skipping keeps the test from failing on machines whose hosts file lacks the name.
  if (expected.empty()) GTEST_SKIP() << "this machine's name is not in /etc/hosts";
  for (bool v4 : {false, true}) {
    Reset();
    if (v4) OnlyWsock32();
    ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
    CPmcNetworkAddress* raw = nullptr;
    ASSERT_EQ(pmc_address_layer()->local_host_address(PMC_ADDR_IPV4, &raw), PMC_OK) << v4;
    PmcAddressPtr local(raw);
    EXPECT_EQ(Text(local.get()), expected);
    EXPECT_EQ(local->get_addr_type(), PMC_ADDR_IPV4);
    EXPECT_EQ(local->get_addr_port(), 0);
  }
}

TEST_F(AddressTest, V4ReverseLookupTakesTheBroadcastText) {
  RecordingLibrary(false);
  ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
  ASSERT_NE(dynamic_cast<CPmcAddressLayerV4*>(pmc_address_layer()), nullptr);
  IPmcString* name = nullptr;
  // inet_addr returns the same value for this address as for an error, so the layer has to
  // recognise the text itself to get past that.
  ASSERT_EQ(pmc_address_layer()->host_name("255.255.255.255", &name), PMC_OK);
  PmcStringPtr owned(name);
  EXPECT_STREQ(name->c_str(), "broadcast-host");
  // The lookup received the address as four raw bytes, each 255.
  EXPECT_EQ(net_testing::Record().lastHostByAddr, std::string(4, '\xff'));
  // Any other text inet_addr refuses stops before the lookup.
  EXPECT_EQ(pmc_address_layer()->host_name("255.255.255.256", &name), PMC_E_FAIL);
  // Still 1 after two host_name calls: the refused text never reached the library.
  EXPECT_EQ(net_testing::Record().gethostbyaddrCalls, 1);
}

TEST_F(AddressTest, NormalizeRewritesTheText) {
  OnlyWsock32();
  PmcAddressPtr a = NewAddress();
  ASSERT_EQ(a->set_text("010.001.002.003"), PMC_OK);
  // Kept to show below that normalize() rewrites the same string object instead of swapping in a
  // new one.
  IPmcString* own = a->get_text_object();
  EXPECT_EQ(a->normalize(), PMC_OK);
  EXPECT_EQ(Text(a.get()), "10.1.2.3");
  EXPECT_EQ(a->get_text_object(), own);
  // Type 0 keeps the earlier IPv4 type, so the address is now typed but holds a host name.
  // is_valid_address() goes by the text and says no.
  ASSERT_EQ(a->set("printer", PMC_ADDR_NONE, 0), PMC_OK);
  EXPECT_FALSE(a->is_valid_address());
  EXPECT_EQ(a->normalize(), PMC_E_UNKNOWN_ADDRESS);
  // A failed normalize() leaves the old text in place.
  EXPECT_EQ(Text(a.get()), "printer");
}

TEST_F(AddressTest, TheLayerIsMadeOnceUnderConcurrentFirstUse) {
  // No init call comes first, so the threads themselves race to make the layer.
  std::vector<std::thread> threads;
  // Atomic because eight threads may add to it at once.
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&failures] {
      LONG type = 0;
      if (pmc_address_get_type("127.0.0.1", &type) != PMC_OK || type != PMC_ADDR_IPV4) ++failures;
      bool same = false;
      // Equal only by numeric value, so this also needs a layer that understands IPv6.
      if (pmc_address_equals("::1", "0:0:0:0:0:0:0:1", &same) != PMC_OK || !same) ++failures;
    });
  // All threads must end before failures is read, since they hold a reference to it.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
