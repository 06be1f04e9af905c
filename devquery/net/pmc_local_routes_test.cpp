/*
 * Tests the local-address lookup and the family test, mostly against fixed tables instead of the
 * machine's own. The base fixture installs a fixed IP Helper provider and frees the shared route
 * object around each test, since that object keeps its provider between lookups; Toward then
 * drives a lookup through the address layer. A second fixture replaces iphlpapi by a copy lacking
 * one function and offers a table-driven MIB-II agent, so lookups run through the fallback. The
 * last test goes back to the host's real tables and so depends on the machine it runs on.
 */
#include "devquery/net/pmc_local_routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compat/iphlpapi.h"
#include "compat/memory.h"
#include "compat/snmp_extension.h"
#include "compat/testing/iphlpapi.h"
#include "compat/testing/module.h"
#include "devquery/engine/library_startup.h"
#include "devquery/net/pmc_local_interfaces.h"
#include "devquery/testing/net_fixture.h"

namespace {

using compat::FixedIpHelperProvider;
using compat::IpInterface;
using compat::IpRoute;
using compat::IpRoute6;
using compat::IpUnicast;
using compat::Ipv4;

IpUnicast V4(const char* dotted, DWORD prefix) {
  IpUnicast u;
  u.family = AF_INET;
  const DWORD a = Ipv4(dotted);
  const BYTE bytes[4] = {BYTE(a >> 24), BYTE(a >> 16), BYTE(a >> 8), BYTE(a)};
  std::memcpy(u.bytes, bytes, 4);
  u.prefixLength = prefix;
  return u;
}

IpUnicast V6(std::initializer_list<BYTE> bytes, DWORD prefix) {
  IpUnicast u;
  u.family = AF_INET6;
  // The copy has no bounds check, so a list must not be longer than u.bytes. An empty list writes
  // nothing, which FamilyPresent uses for its unspecified address.
  std::copy(bytes.begin(), bytes.end(), u.bytes);
  u.prefixLength = prefix;
  return u;
}

IpInterface Iface(DWORD index, DWORD type, std::vector<IpUnicast> unicast, std::string description = "test if") {
  IpInterface i;
  i.index = index;
  i.type = type;
  i.name = "if" + std::to_string(index);
  i.description = std::move(description);
  i.unicast = std::move(unicast);
  return i;
}

IpRoute Route(const char* destination, const char* mask, DWORD ifIndex) {
  return IpRoute{Ipv4(destination), Ipv4(mask), 0, MIB_IPROUTE_TYPE_DIRECT, ifIndex};
}

class LocalRoutesTest : public net_testing::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    NPmcEngine::library_load();
    // An object left from earlier use would still hold the provider it chose then.
    pmc_local_routes_release();
    provider_ = std::make_shared<FixedIpHelperProvider>();
    compat::SetIpHelperProvider(*sys_, provider_);
    ASSERT_EQ(pmc_address_layer_init(), PMC_OK);
  }
  void TearDown() override {
    // The route object goes first, while the fixed tables and the fixture's modules still exist.
    pmc_local_routes_release();
    compat::SetIpHelperProvider(*sys_, nullptr);
    NetTest::TearDown();
  }

  // The local address toward `destination` (port 161) through the layer;
  // the code, and the text when there is one.
  LONG Toward(const char* destination, std::string* local = nullptr, LONG* type = nullptr) {
    LONG error = 0;
    PmcAddressPtr to(pmc_create_address_from_text(destination, 161, &error));
    EXPECT_TRUE(to) << destination << " " << error;
    if (!to) return error;
    CPmcNetworkAddress* out = nullptr;
    const LONG rc = pmc_address_layer()->local_address_toward(to.get(), &out);
    if (rc != PMC_OK) {
      EXPECT_EQ(out, nullptr);
      return rc;
    }
    PmcAddressPtr answer(out);
    EXPECT_EQ(answer->get_addr_port(), 161);
    if (local) *local = answer->get_c_str();
    if (type) *type = answer->get_addr_type();
    return rc;
  }

  // The fixture's interfaces: 2 10.0.0.5, 3 10.1.0.7, 4 192.168.5.9,
  // 5 172.16.0.1, 6 without an address.
  void OfficeTables() {
    provider_->interfaces = {Iface(2, 6, {V4("10.0.0.5", 8)}),     Iface(3, 6, {V4("10.1.0.7", 16)}),
                             Iface(4, 6, {V4("192.168.5.9", 24)}), Iface(5, 6, {V4("172.16.0.1", 16)}),
                             Iface(6, 6, {})};
    provider_->routes = {Route("10.1.0.0", "255.255.0.0", 3),    Route("10.0.0.0", "255.0.0.0", 2),
                         Route("0.0.0.0", "0.0.0.0", 4),         Route("172.16.0.0", "255.255.0.0", 6),
                         Route("172.16.0.9", "255.255.255.255", 5)};
  }

  std::shared_ptr<FixedIpHelperProvider> provider_;
};

TEST_F(LocalRoutesTest, RouteLookupPicksTheInterfaceAddress) {
  OfficeTables();
  struct Case {
    const char* destination;
    LONG rc;
    const char* local;
  } cases[] = {
      // The host route wins; a prefix search would have hit interface 6,
      // which has no address.
      {"172.16.0.9", PMC_OK, "172.16.0.1"},
      {"10.1.2.3", PMC_OK, "10.1.0.7"},       // /16 beats /8
      {"10.200.0.1", PMC_OK, "10.0.0.5"},     // only the /8
      {"198.51.100.7", PMC_OK, "192.168.5.9"},  // the default route
      // The matching prefix's interface has no address row, although the
      // default route would have answered.
      {"172.16.0.10", PMC_E_ARGUMENT, nullptr},
  };
  for (const Case& c : cases) {
    std::string local;
    LONG type = 0;
    EXPECT_EQ(Toward(c.destination, &local, &type), c.rc) << c.destination;
    if (c.local) {
      EXPECT_EQ(local, c.local) << c.destination;
      EXPECT_EQ(type, PMC_ADDR_IPV4);
    }
  }
}

TEST_F(LocalRoutesTest, WithoutADefaultRouteNothingIsFound) {
  OfficeTables();
  provider_->routes.erase(provider_->routes.begin() + 2);
  EXPECT_EQ(Toward("198.51.100.7"), PMC_E_FAIL);
  EXPECT_EQ(Toward("10.1.2.3"), PMC_OK);
  provider_->routes.clear();
  EXPECT_EQ(Toward("10.1.2.3"), PMC_E_FAIL);
}

TEST_F(LocalRoutesTest, OtherDestinationsAndFailures) {
  OfficeTables();
  // Eight hex digits, a colon and twelve more make the 21 characters of an IPX text; the lookup
  // refuses the type before it fetches a table.
  EXPECT_EQ(Toward("00000001:0000000000a1"), PMC_E_NOT_APPLICABLE);  // IPX
  CPmcNetworkAddress* out = nullptr;
  EXPECT_EQ(pmc_address_layer()->local_address_toward(nullptr, &out), PMC_E_ARGUMENT);
  PmcAddressPtr untyped(CPmcNetworkAddress::Create());
  // Type 0 matches no case of the switch in pmc_local_address_toward, so the well-formed text does
  // not help.
  ASSERT_EQ(untyped->set("10.1.2.3", 0, 0), PMC_OK);
  EXPECT_EQ(pmc_address_layer()->local_address_toward(untyped.get(), &out), PMC_E_ARGUMENT);
  // A text that is no address, typed IPv4 by hand.
  PmcAddressPtr bad(CPmcNetworkAddress::Create());
  ASSERT_EQ(bad->set("printer-a", PMC_ADDR_IPV4, 0), PMC_OK);
  EXPECT_EQ(pmc_address_layer()->local_address_toward(bad.get(), &out), PMC_E_ARGUMENT);
  // The platform's tables cannot be read.
  provider_->fail = true;
  // The provider's own error comes through refresh unchanged instead of turning into "nothing
  // found".
  EXPECT_EQ(Toward("10.1.2.3"), PMC_E_FILE);
}

TEST_F(LocalRoutesTest, TheIpHelperRowsAreInHostOrder) {
  OfficeTables();
  provider_->interfaces[0].description = "first ethernet";
  ASSERT_EQ(Toward("10.1.2.3"), PMC_OK);  // chooses the provider
  LocalRoutesLock::enter();
  CPmcLocalRoutes* routes = CPmcLocalRoutes::instance();
  LONG error = 1;
  PmcRowTablePtr<PmcRouteRow> table(routes->get_routes(&error));
  PmcRowTablePtr<PmcInterfaceRow> interfaces(routes->get_interfaces(&error));
  PmcRowTablePtr<PmcAddressRow> addresses(routes->get_addresses(&error));
  const LONG count = routes->get_interface_count();
  // Left before the assertions, because a failed ASSERT returns from the test and would keep the
  // lock held. The smart pointers own the tables, which are still read below.
  LocalRoutesLock::leave();
  EXPECT_EQ(error, PMC_OK);
  ASSERT_TRUE(table && interfaces && addresses);
  ASSERT_EQ(table->get_count(), 5u);
  // Sorted by destination: 0.0.0.0 first, then 10.0.0.0/8.
  EXPECT_EQ(table->get_first()->destination, 0u);
  EXPECT_EQ(table->get_at(1)->destination, 0x0A000000u);
  EXPECT_EQ(table->get_at(1)->mask, 0xFF000000u);
  EXPECT_EQ(table->get_at(1)->interface_index, 2u);
  EXPECT_EQ(table->get_at(5), nullptr);
  EXPECT_EQ(count, 5);
  ASSERT_EQ(interfaces->get_count(), 5u);
  EXPECT_STREQ(interfaces->get_first()->description.get(), "first ethernet");
  EXPECT_EQ(interfaces->get_first()->interface_type, 6u);
  // Four rows for five interfaces: interface 6 has no address.
  ASSERT_EQ(addresses->get_count(), 4u);
  const PmcAddressRow* a = addresses->get_first();  // sorted: 10.0.0.5
  EXPECT_EQ(a->address, 0x0A000005u);
  EXPECT_EQ(a->mask, 0xFF000000u);
  EXPECT_EQ(a->interface_index, 2u);
  EXPECT_EQ(a->broadcast, 1u);
}

// ---- the MIB-II agent extension, when IP Helper lacks a function ----

// A table-driven agent: a sorted map of object identifiers to values.
struct AgentValue {
  BYTE type;
  DWORD number;       // INTEGER
  std::string bytes;  // OCTET STRING / IpAddress
};
// The vector's lexicographic order is the order of object identifiers that GETNEXT walks, so
// upper_bound finds the successor directly.
std::map<std::vector<UINT>, AgentValue>& AgentTable() {
  static std::map<std::vector<UINT>, AgentValue> table;
  return table;
}
int g_agentInits = 0;

// Turns dotted text into numbers and appends the index: "1.3.6" with {1} gives 1, 3, 6, 1.
std::vector<UINT> Oid(const char* text, std::initializer_list<UINT> index = {}) {
  std::vector<UINT> ids;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    ids.push_back(static_cast<UINT>(std::strtoul(p, &end, 10)));
    p = *end == '.' ? end + 1 : end;
  }
  ids.insert(ids.end(), index);
  return ids;
}

BOOL AgentInit(DWORD, HANDLE* trap, AsnObjectIdentifier* view) {
  ++g_agentInits;
  *trap = nullptr;
  *view = AsnObjectIdentifier{};
  return TRUE;
}
BOOL AgentInitEx(AsnObjectIdentifier*) { return FALSE; }
BOOL AgentTrap(AsnObjectIdentifier*, AsnInteger32*, AsnInteger32*, AsnUnsigned32*, SnmpVarBindList*) { return FALSE; }

BOOL AgentQuery(BYTE request, SnmpVarBindList* list, AsnInteger32* status, AsnInteger32* index) {
  if (request != SNMP_PDU_GETNEXT) return FALSE;
  for (UINT k = 0; k < list->len; ++k) {
    SnmpVarBind& b = list->list[k];
    const std::vector<UINT> name(b.name.ids, b.name.ids + b.name.idLength);
    auto it = AgentTable().upper_bound(name);
    if (it == AgentTable().end()) {
      *status = 2;  // noSuchName: the names stay
      *index = static_cast<AsnInteger32>(k + 1);
      continue;
    }
    // The name's storage passes between caller and agent, so both sides must use the Global heap
    // functions: the old block is freed here and a new one takes its place in the binding.
    GlobalFree(b.name.ids);
    b.name.ids = static_cast<UINT*>(GlobalAlloc(GPTR, it->first.size() * sizeof(UINT)));
    std::copy(it->first.begin(), it->first.end(), b.name.ids);
    b.name.idLength = static_cast<UINT>(it->first.size());
    b.value.asnType = it->second.type;
    if (it->second.type == ASN_INTEGER) {
      b.value.asnValue.number = static_cast<AsnInteger32>(it->second.number);
    } else {
      const std::string& s = it->second.bytes;
      // The same member serves IpAddress values, which the SNMP types lay out as octet strings.
      // dynamic tells the caller that the stream is allocated and has to be freed.
      b.value.asnValue.string.stream = static_cast<BYTE*>(GlobalAlloc(GPTR, s.size()));
      std::memcpy(b.value.asnValue.string.stream, s.data(), s.size());
      b.value.asnValue.string.length = static_cast<UINT>(s.size());
      b.value.asnValue.string.dynamic = TRUE;
    }
  }
  return TRUE;
}

AgentValue Ip(const char* dotted) {
  const DWORD a = Ipv4(dotted);
  return AgentValue{ASN_IPADDRESS, 0, std::string{char(a >> 24), char(a >> 16), char(a >> 8), char(a)}};
}
AgentValue Int(DWORD n) { return AgentValue{ASN_INTEGER, n, {}}; }

class Mib2FallbackTest : public LocalRoutesTest {
 protected:
  void SetUp() override {
    LocalRoutesTest::SetUp();
    g_agentInits = 0;
    auto& t = AgentTable();
    // The table is static and outlives a test, so entries of the previous one must go first.
    t.clear();
    t[Oid("1.3.6.1.2.1.2.1", {0})] = Int(2);
    t[Oid("1.3.6.1.2.1.2.2.1.1", {1})] = Int(1);
    t[Oid("1.3.6.1.2.1.2.2.1.1", {2})] = Int(2);
    t[Oid("1.3.6.1.2.1.2.2.1.2", {1})] = AgentValue{ASN_OCTETSTRING, 0, "loopback"};
    t[Oid("1.3.6.1.2.1.2.2.1.2", {2})] = AgentValue{ASN_OCTETSTRING, 0, "ethernet"};
    t[Oid("1.3.6.1.2.1.2.2.1.3", {1})] = Int(24);
    t[Oid("1.3.6.1.2.1.2.2.1.3", {2})] = Int(6);
    for (auto [addr, ifIndex, mask] : {std::tuple{"127.0.0.1", 1u, "255.0.0.0"}, std::tuple{"192.168.7.2", 2u, "255.255.255.0"}}) {
      const DWORD a = Ipv4(addr);
      const std::initializer_list<UINT> ix = {a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
      t[Oid("1.3.6.1.2.1.4.20.1.1", ix)] = Ip(addr);
      t[Oid("1.3.6.1.2.1.4.20.1.2", ix)] = Int(ifIndex);
      t[Oid("1.3.6.1.2.1.4.20.1.3", ix)] = Ip(mask);
      t[Oid("1.3.6.1.2.1.4.20.1.4", ix)] = Int(1);
    }
    for (auto [dest, ifIndex, mask] : {std::tuple{"0.0.0.0", 2u, "0.0.0.0"}, std::tuple{"127.0.0.0", 1u, "255.0.0.0"}}) {
      const DWORD a = Ipv4(dest);
      const std::initializer_list<UINT> ix = {a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
      t[Oid("1.3.6.1.2.1.4.21.1.1", ix)] = Ip(dest);
      t[Oid("1.3.6.1.2.1.4.21.1.2", ix)] = Int(ifIndex);
      t[Oid("1.3.6.1.2.1.4.21.1.7", ix)] = Ip("0.0.0.0");
      t[Oid("1.3.6.1.2.1.4.21.1.8", ix)] = Int(3);
      t[Oid("1.3.6.1.2.1.4.21.1.11", ix)] = Ip(mask);
    }
    // The IP Helper tables would answer differently.
    OfficeTables();
  }

  // "iphlpapi" without `missing`; an agent as "inetmib1" when `agent`.
  void Machine(const char* missing, bool agent) {
    // The usual exports less one function: the IP Helper provider then does not load, and the
    // agent's provider is tried next.
    compat::ModuleExports exports = compat::IpHelperExports();
    exports.erase(missing);
    sys_->modules().HideBuiltin("iphlpapi");
    sys_->modules().AddFakeModule("iphlpapi", std::move(exports));
    if (agent)
      sys_->modules().AddFakeModule("inetmib1", {{"SnmpExtensionInit", compat::ExportOf(&AgentInit)},
                                                 {"SnmpExtensionInitEx", compat::ExportOf(&AgentInitEx)},
                                                 {"SnmpExtensionQuery", compat::ExportOf(&AgentQuery)},
                                                 {"SnmpExtensionTrap", compat::ExportOf(&AgentTrap)}});
  }
};

TEST_F(Mib2FallbackTest, AnyMissingIpHelperFunctionSwitchesToTheAgent) {
  for (const char* missing : {"GetIpForwardTable", "GetNumberOfInterfaces", "GetIfTable", "GetIpAddrTable"}) {
    // Without this the provider chosen in the previous pass would be kept and the newly missing
    // function would go unnoticed.
    pmc_local_routes_release();
    g_agentInits = 0;
    Machine(missing, true);
    std::string local;
    EXPECT_EQ(Toward("127.0.0.5", &local), PMC_OK) << missing;
    EXPECT_EQ(local, "127.0.0.1") << missing;
    EXPECT_EQ(Toward("198.51.100.7", &local), PMC_OK) << missing;
    EXPECT_EQ(local, "192.168.7.2") << missing;
    EXPECT_EQ(g_agentInits, 1) << "the provider is kept between lookups";
  }
}

TEST_F(Mib2FallbackTest, TheAgentWalksGiveTheTables) {
  Machine("GetIfTable", true);
  ASSERT_EQ(Toward("127.0.0.5"), PMC_OK);
  LocalRoutesLock::enter();
  CPmcLocalRoutes* routes = CPmcLocalRoutes::instance();
  LONG error = 1;
  PmcRowTablePtr<PmcRouteRow> table(routes->get_routes(&error));
  PmcRowTablePtr<PmcInterfaceRow> interfaces(routes->get_interfaces(&error));
  const LONG count = routes->get_interface_count();
  LocalRoutesLock::leave();
  ASSERT_TRUE(table && interfaces);
  EXPECT_EQ(error, PMC_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(table->get_count(), 2u);
  EXPECT_EQ(table->get_at(1)->destination, 0x7F000000u);
  EXPECT_EQ(table->get_at(1)->mask, 0xFF000000u);
  EXPECT_EQ(table->get_at(1)->interface_index, 1u);
  EXPECT_EQ(table->get_at(1)->route_type, 3u);
  ASSERT_EQ(interfaces->get_count(), 2u);
  EXPECT_STREQ(interfaces->get_at(0)->description.get(), "loopback");
  EXPECT_EQ(interfaces->get_at(0)->interface_type, 24u);
  EXPECT_STREQ(interfaces->get_at(1)->description.get(), "ethernet");
}

TEST_F(Mib2FallbackTest, WithoutAnyProviderTheLookupSaysSoAndTriesAgain) {
  // With neither candidate loadable the route object exists but holds no provider, so the next
  // lookup tries both again.
  Machine("GetIpForwardTable", false);
  EXPECT_EQ(Toward("127.0.0.5"), -8);
  // The agent appears: the next lookup loads it.
  Machine("GetIpForwardTable", true);
  EXPECT_EQ(Toward("127.0.0.5"), PMC_OK);
}

// ---- IPv6 and family_present ----

TEST_F(LocalRoutesTest, Ipv6UsesTheBestInterfacesFirstAddress) {
  // The route sends fd00::/64 to interface 8. Interface 7 stands first in the list but has another
  // index, so the answer depends on the index and not on the order.
  IpRoute6 route;
  const BYTE prefix[16] = {0xfd, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(route.destination, prefix, 16);
  route.prefixLength = 64;
  route.ifIndex = 8;
  provider_->routes6 = {route};
  provider_->interfaces = {Iface(7, 6, {V6({0xfd, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 64)}),
                           Iface(8, 6, {V6({0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 64)})};
  std::string local;
  LONG type = 0;
  ASSERT_EQ(Toward("fd00::1234", &local, &type), PMC_OK);
  EXPECT_EQ(local, "fd00::5");
  EXPECT_EQ(type, PMC_ADDR_IPV6);
  EXPECT_EQ(Toward("fd01::1"), PMC_E_NOT_APPLICABLE);  // no best interface
  sys_->modules().HideBuiltin("iphlpapi");
  EXPECT_EQ(Toward("fd00::1234"), PMC_E_NOT_APPLICABLE);
}

TEST_F(LocalRoutesTest, FamilyPresent) {
  const IpUnicast unspecified = V6({}, 0);
  const IpUnicast ula = V6({0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 64);
  const IpUnicast loop6 = V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128);
  // Type 24 is loopback and 131 a tunnel, which the IPv6 test skips even with a usable address.
  // Only an adapter's first address counts, so a usable one after the unspecified address does not
  // make the family present.
  struct Case {
    const char* what;
    std::vector<IpInterface> interfaces;
    LONG type;
    bool present;
  } cases[] = {
      {"IPv4, loopback only", {Iface(1, 24, {V4("127.0.0.1", 8)})}, PMC_ADDR_IPV4, false},
      {"IPv4, an ethernet address", {Iface(1, 24, {V4("127.0.0.1", 8)}), Iface(2, 6, {V4("192.168.5.9", 24)})},
       PMC_ADDR_IPV4, true},
      {"IPv4, an adapter without IPv4", {Iface(2, 6, {ula})}, PMC_ADDR_IPV4, false},
      {"IPv4, no adapter", {}, PMC_ADDR_IPV4, false},
      {"IPv6, first address unspecified", {Iface(2, 6, {unspecified, ula})}, PMC_ADDR_IPV6, false},
      {"IPv6, a usable address", {Iface(2, 6, {ula})}, PMC_ADDR_IPV6, true},
      {"IPv6, loopback and tunnel only", {Iface(1, 24, {loop6}), Iface(3, 131, {ula})}, PMC_ADDR_IPV6, false},
      {"IPv6, no adapter", {}, PMC_ADDR_IPV6, false},
  };
  for (const Case& c : cases) {
    provider_->interfaces = c.interfaces;
    // Starts as the opposite of the expected answer, so a call that writes nothing fails the
    // check.
    bool present = !c.present;
    EXPECT_EQ(pmc_address_layer()->family_present(c.type, &present), PMC_OK) << c.what;
    EXPECT_EQ(present, c.present) << c.what;
  }
  EXPECT_EQ(pmc_address_layer()->family_present(PMC_ADDR_IPV4, nullptr), PMC_E_ARGUMENT);
}

TEST_F(LocalRoutesTest, FamilyPresentWithoutIpHelper) {
  provider_->interfaces = {Iface(2, 6, {V6({0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 64)})};
  sys_->modules().HideBuiltin("iphlpapi");
  bool present = true;
  EXPECT_EQ(pmc_address_layer()->family_present(PMC_ADDR_IPV6, &present), PMC_OK);
  EXPECT_FALSE(present);
  // IPv4 asks for a socket instead.
  present = false;
  EXPECT_EQ(pmc_address_layer()->family_present(PMC_ADDR_IPV4, &present), PMC_OK);
  // Rests on the fixture being able to make an IPv4 datagram socket; the interface list, which
  // holds no IPv4 address, is not asked.
  EXPECT_TRUE(present);
}

// The host's own tables: the procfs route table and getifaddrs.
TEST_F(LocalRoutesTest, HostLookupOfTheLoopbackAddress) {
  compat::SetIpHelperProvider(*sys_, nullptr);
  std::string local;
  ASSERT_EQ(Toward("127.0.0.1", &local), PMC_OK);
  EXPECT_EQ(local, "127.0.0.1");
  ASSERT_EQ(Toward("127.0.0.9", &local), PMC_OK);
  EXPECT_EQ(local, "127.0.0.1");
}

}  // namespace
