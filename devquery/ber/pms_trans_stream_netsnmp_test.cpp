// The codec against Net-SNMP: the same message built by both gives the same
// bytes, Net-SNMP parses what we write, and we decode what Net-SNMP's own
// client sends.
#include <gtest/gtest.h>

#include "compat/testing/test_system.h"
#include "devquery/testing/ber_helpers.h"
#include "devquery/testing/netsnmp_oracle.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

using namespace bertest;
namespace ns = netsnmp_oracle;

namespace {

// Sets only the name and type; the other fields keep their defaults, which is all a NULL or an
// exception value needs.
ns::Binding NsBinding(const char* oid, int type) {
  ns::Binding b;
  b.oid = oid;
  b.type = type;
  return b;
}

// One binding of each kind, in both models.
struct Sample {
  ns::Binding ns;
  PmsValuePtr value;
};

std::vector<Sample> Samples() {
  std::vector<Sample> out;
  // Fills both models from one call so that they can't drift apart. The same type number goes to
  // each side, which relies on the PMS_ value types being the numbers Net-SNMP uses.
  auto add = [&](const char* oid, ULONG type, auto&& fill, auto&& fillNs) {
    Sample s{NsBinding(oid, static_cast<int>(type)), PmsValuePtr(pms_create_value(type, nullptr))};
    fill(s.value.get());
    fillNs(s.ns);
    out.push_back(std::move(s));
  };
  auto integer = [&](const char* oid, LONG v) {
    add(oid, PMS_INTEGER, [v](IPmsValue* x) { x->set_integer(v); }, [v](ns::Binding& b) { b.number = v; });
  };
  auto unsig = [&](const char* oid, ULONG type, ULONG v) {
    add(oid, type, [v](IPmsValue* x) { x->set_unsigned(v); }, [v](ns::Binding& b) { b.number = v; });
  };
  auto octets = [&](const char* oid, ULONG type, std::vector<uint8_t> bytes) {
    add(oid, type, [bytes](IPmsValue* x) { x->set_octets(bytes.data(), bytes.size()); },
        [bytes](ns::Binding& b) { b.octets = bytes; });
  };
  // The four integers sit at length changes of two's complement: 127 fits in one byte (7F), 128
  // needs a leading zero (00 80), -129 needs two bytes (FF 7F), and INT32_MIN takes four (80 00 00
  // 00).
  integer("1.3.6.1.4.1.9999.1.1.0", 127);
  integer("1.3.6.1.4.1.9999.1.2.0", 128);
  integer("1.3.6.1.4.1.9999.1.3.0", -129);
  integer("1.3.6.1.4.1.9999.1.4.0", INT32_MIN);
  // Unsigned values are still BER integers, so a set top bit needs a zero byte in front:
  // 4294967295 takes five bytes, 00 FF FF FF FF, and 0x80 below takes two.
  unsig("1.3.6.1.2.1.2.2.1.5.1", PMS_GAUGE32, 4294967295u);
  unsig("1.3.6.1.2.1.2.2.1.10.1", PMS_COUNTER32, 0x80);
  unsig("1.3.6.1.2.1.1.3.0", PMS_TIME_TICKS, 123456789);
  // With a high word of 1, the zero low word must still be written in full: 01 00 00 00 00.
  add("1.3.6.1.2.1.31.1.1.1.6.1", PMS_COUNTER64, [](IPmsValue* x) { x->set_high(1); x->set_low(0); },
      [](ns::Binding& b) { b.high = 1; b.low = 0; });
  // The top bit of the high word is set, which gives the longest form, nine bytes with the leading
  // zero.
  add("1.3.6.1.2.1.31.1.1.1.6.2", PMS_COUNTER64, [](IPmsValue* x) { x->set_high(0x80000000); x->set_low(0xFFFFFFFF); },
      [](ns::Binding& b) { b.high = 0x80000000; b.low = 0xFFFFFFFF; });
  // The high word is zero and drops out, but the low word's top bit still calls for one zero byte:
  // 00 90 00 00 00.
  add("1.3.6.1.2.1.31.1.1.1.6.3", PMS_COUNTER64, [](IPmsValue* x) { x->set_high(0); x->set_low(0x90000000); },
      [](ns::Binding& b) { b.high = 0; b.low = 0x90000000; });
  // 300 bytes exceed the 127 that a one-byte length can state, so the length takes the long form,
  // 82 01 2C.
  octets("1.3.6.1.2.1.1.1.0", PMS_OCTET_STRING, std::vector<uint8_t>(300, 'd'));
  octets("1.3.6.1.2.1.1.5.0", PMS_OCTET_STRING, {});
  octets("1.3.6.1.2.1.4.20.1.1.127.0.0.1", PMS_IP_ADDRESS, {127, 0, 0, 1});
  octets("1.3.6.1.4.1.9999.2.0", PMS_OPAQUE, {0x04, 0x02, 0xCA, 0xFE});
  // The last arc spans three base-128 digits: 999999 = 61 * 16384 + 4 * 128 + 63, written BD 84
  // 3F.
  add("1.3.6.1.2.1.1.2.0", PMS_OBJECT_ID, [](IPmsValue* x) { x->set_text("1.3.6.1.4.1.9999.2.999999"); },
      [](ns::Binding& b) { b.value_oid = "1.3.6.1.4.1.9999.2.999999"; });
  add("1.3.6.1.2.1.1.9.0", PMS_NULL, [](IPmsValue*) {}, [](ns::Binding&) {});
  return out;
}

class NetSnmpOracleTest : public ::testing::Test {
 protected:
  compat::testing::TestSystem sys_;
};

TEST_F(NetSnmpOracleTest, GetRequestExampleMatchesNetSnmp) {
  ns::Message m;
  m.version = 0;
  m.command = 0xA0;
  m.request_id = 1;
  // 5 is the BER tag of NULL. The community is left unset in the message, which has to equal the
  // empty one given to the target below.
  m.bindings.push_back(NsBinding("1.3.6.1.2.1.1.1.0", 5));
  const Bytes theirs = ns::Build(m);
  ASSERT_FALSE(theirs.empty());
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  Encoded ours = Encode(pdu.get(), Target(PMS_SNMP_V1, "").get());
  ASSERT_EQ(ours.rc, PMC_OK);
  EXPECT_EQ(ToHex(ours.bytes), ToHex(theirs));
}

// Every value kind, in a SetRequest and in a Response with an error, in v1
// and v2c: byte for byte what Net-SNMP builds, and Net-SNMP parses it back.
TEST_F(NetSnmpOracleTest, EveryValueKindMatchesNetSnmpBytes) {
  // For GetBulk the two fields hold non-repeaters and max-repetitions, here 1 and 10, in the
  // places of error status and index. The v1 Response carries the Counter64 samples as well, so
  // the encoder must accept them whatever the version.
  struct Case {
    LONG version;
    LONG type;
    LONG status;
    LONG index;
  } cases[] = {{PMS_SNMP_V2C, PMS_PDU_SET, 0, 0}, {PMS_SNMP_V1, PMS_PDU_RESPONSE, 2, 5},
               {PMS_SNMP_V2C, PMS_PDU_GET_NEXT, 0, 0}, {PMS_SNMP_V2C, PMS_PDU_GET_BULK, 1, 10},
               {PMS_SNMP_V2C, PMS_PDU_INFORM, 0, 0}};  // Net-SNMP builds Reports for SNMPv3 only
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Built anew for each case, because adding a binding below releases the sample's value to the
    // PDU.
    std::vector<Sample> samples = Samples();
    ns::Message m;
    m.version = c.version;
    m.community = "kp-community";
    // The PDU types count up from the tag 0xA0, so a Response, type 2, becomes 0xA2.
    m.command = 0xA0 + c.type;
    // Four different bytes, so a swapped or dropped byte in the request id would show.
    m.request_id = 0x12345678;
    m.error_status = c.status;
    m.error_index = c.index;
    auto pdu = Pdu(c.type, 0x12345678, {});
    pdu->set_error_status(c.status);
    pdu->set_error_index(c.index);
    for (Sample& s : samples) {
      m.bindings.push_back(s.ns);
      pdu->add_var_bind(pms_create_oid(s.ns.oid.c_str(), nullptr), s.value.release());
    }
    const Bytes theirs = ns::Build(m);
    ASSERT_FALSE(theirs.empty());
    Encoded ours = Encode(pdu.get(), Target(c.version, "kp-community").get());
    ASSERT_EQ(ours.rc, PMC_OK);
    ASSERT_EQ(ours.count, samples.size());
    EXPECT_EQ(ToHex(ours.bytes), ToHex(theirs));

    ns::Message parsed;
    ASSERT_TRUE(ns::Parse(ours.bytes, &parsed));
    EXPECT_EQ(parsed.version, c.version);
    EXPECT_EQ(parsed.community, "kp-community");
    EXPECT_EQ(parsed.command, 0xA0 + c.type);
    EXPECT_EQ(parsed.request_id, 0x12345678);
    EXPECT_EQ(parsed.error_status, c.status);
    EXPECT_EQ(parsed.error_index, c.index);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(parsed.bindings.size(), m.bindings.size());
    for (size_t i = 0; i < m.bindings.size(); ++i) {
      const ns::Binding& a = m.bindings[i];
      const ns::Binding& b = parsed.bindings[i];
      EXPECT_EQ(b.oid, a.oid);
      EXPECT_EQ(b.type, a.type);
      // Each field is compared whatever the binding's type, so fields a type does not use must
      // hold the same defaults in the built and the parsed binding.
      EXPECT_EQ(b.number, a.number) << a.oid;
      EXPECT_EQ(b.high, a.high) << a.oid;
      EXPECT_EQ(b.low, a.low) << a.oid;
      EXPECT_EQ(b.octets, a.octets) << a.oid;
      EXPECT_EQ(b.value_oid, a.value_oid) << a.oid;
    }
  }
}

TEST_F(NetSnmpOracleTest, ExceptionValuesMatchNetSnmp) {
  ns::Message m;
  // The version on the wire is one less than its usual name: 1 means v2c, the version the target
  // below is given.
  m.version = 1;
  m.community = "public";
  m.command = 0xA2;
  m.request_id = 9;
  auto pdu = Pdu(PMS_PDU_RESPONSE, 9, {});
  const char* oids[] = {"1.3.6.1.2.1.99.1.0", "1.3.6.1.2.1.99.2.0", "1.3.6.1.2.1.99.3.0"};
  const ULONG types[] = {PMS_NO_SUCH_OBJECT, PMS_NO_SUCH_INSTANCE, PMS_END_OF_MIB_VIEW};
  for (int i = 0; i < 3; ++i) {
    m.bindings.push_back(NsBinding(oids[i], static_cast<int>(types[i])));
    // An exception has no content, so the type passed to pms_create_value is all there is to set.
    pdu->add_var_bind(pms_create_oid(oids[i], nullptr), pms_create_value(types[i], nullptr));
  }
  const Bytes theirs = ns::Build(m);
  ASSERT_FALSE(theirs.empty());
  Encoded ours = Encode(pdu.get(), Target(PMS_SNMP_V2C, "public").get());
  ASSERT_EQ(ours.rc, PMC_OK);
  EXPECT_EQ(ToHex(ours.bytes), ToHex(theirs));

  // And Net-SNMP's response decodes into a request of three NULLs.
  auto request = Pdu(PMS_PDU_GET, 9, {oids[0], oids[1], oids[2]});
  // The request carries the same id, 9, and as many bindings as the response, so each NULL is
  // replaced by the exception at its position.
  ASSERT_EQ(Decode(theirs, request.get(), Target(PMS_SNMP_V2C, "public").get()), PMC_OK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(request->get_var_bind_list()->get_at(i)->get_value()->get_type(), types[i]);
}

TEST_F(NetSnmpOracleTest, V1TrapsOfNetSnmpDecodeAndEncodeBack) {
  // Shows how a v1 trap's three fields become one identity. A generic trap appends 0 and its
  // number plus one, so 2 gives .0.3 and 0 gives .0.1; generic 6 means enterprise specific and
  // appends 0 and the specific number, .0.4711.
  struct Case {
    const char* enterprise;
    long generic;
    long specific;
    const char* identity;
  } cases[] = {{"1.3.6.1.6.3.1.1.5", 2, 0, "1.3.6.1.6.3.1.1.5.0.3"},
               {"1.3.6.1.6.3.1.1.5", 0, 0, "1.3.6.1.6.3.1.1.5.0.1"},
               {"1.3.6.1.4.1.9999.3", 6, 4711, "1.3.6.1.4.1.9999.3.0.4711"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    ns::Message m;
    m.version = 0;
    m.community = "public";
    m.command = 0xA4;
    m.enterprise = c.enterprise;
    m.generic_trap = c.generic;
    m.specific_trap = c.specific;
    m.time_stamp = 4242;
    ns::Binding b = NsBinding("1.3.6.1.2.1.2.2.1.1.3", 2);
    b.number = 3;
    m.bindings.push_back(b);
    const Bytes theirs = ns::Build(m);
    ASSERT_FALSE(theirs.empty());

    auto pdu = Pdu(PMS_PDU_NONE, 0, {});
    // Version -1 and a null community leave both open, so decoding takes them from the message;
    // the encode below then uses the same target.
    auto target = Target(-1, nullptr, 1400);
    ASSERT_EQ(Decode(theirs, pdu.get(), target.get()), PMC_OK);
    ASSERT_EQ(pdu->get_type(), PMS_PDU_TRAP);
    PmcStringPtr identity(pdu->get_enterprise()->get_text(nullptr));
    EXPECT_STREQ(identity->c_str(), c.identity);
    EXPECT_EQ(pdu->get_time_stamp()->get_unsigned(nullptr), 4242u);

    // The PDU keeps only the joined identity, so encoding must split it into enterprise, generic
    // and specific number again. Equal bytes show that 1.3.6.1.6.3.1.1.5.0.3 goes back to generic
    // 2 and not to an enterprise-specific trap.
    Encoded ours = Encode(pdu.get(), target.get());
    ASSERT_EQ(ours.rc, PMC_OK);
    EXPECT_EQ(ToHex(ours.bytes), ToHex(theirs));
  }
}

// Requests of Net-SNMP's own client, caught on a loopback socket.
TEST_F(NetSnmpOracleTest, SnmpgetRequestsDecodeAndEncodeBackIdentically) {
  const std::vector<std::string> oids = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.25.3.2.1.5.1", "1.3.6.1.2.1.43.5.1.1.17.1"};
  for (const char* version : {"1", "2c"}) {
    SCOPED_TRACE(version);
    const Bytes request = ns::CaptureSnmpget({"-v", version, "-c", "public"}, oids);
    ASSERT_FALSE(request.empty()) << "snmpget sent nothing";
    ns::Message reference;
    // The client picks the request id itself, so the expected value has to come from Net-SNMP's
    // own parse of the captured bytes.
    ASSERT_TRUE(ns::Parse(request, &reference));

    auto pdu = Pdu(PMS_PDU_NONE, 0, {});
    auto target = Target(-1, nullptr, 1400);
    ASSERT_EQ(Decode(request, pdu.get(), target.get()), PMC_OK);
    EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);
    EXPECT_EQ(target->get_version(), std::string(version) == "1" ? PMS_SNMP_V1 : PMS_SNMP_V2C);
    EXPECT_STREQ(target->get_community(), "public");
    EXPECT_EQ(pdu->get_request_id(), reference.request_id);
    ASSERT_EQ(pdu->get_var_bind_list()->get_count(), oids.size());
    for (size_t i = 0; i < oids.size(); ++i) {
      IPmsVarBind* b = pdu->get_var_bind_list()->get_at(i);
      PmcStringPtr name(b->get_oid()->get_text(nullptr));
      EXPECT_EQ(std::string(name->c_str()), oids[i]);
      EXPECT_EQ(b->get_value()->get_type(), PMS_NULL);
    }
    // Uses the decoded PDU and target unchanged, so anything decoding lost, such as the version,
    // community or a binding, would alter the bytes.
    Encoded ours = Encode(pdu.get(), target.get());
    ASSERT_EQ(ours.rc, PMC_OK);
    EXPECT_EQ(ToHex(ours.bytes), ToHex(request));
  }
}

}  // namespace
