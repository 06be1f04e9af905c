#include "devquery/ber/pms_trans_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compat/testing/test_system.h"
#include "devquery/testing/ber_helpers.h"
#include "devquery/log/logger_handle.h"
#include "devquery/testing/net_fixture.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

using namespace bertest;

namespace {

// The example GetRequest: v1, empty community, request id 1, one binding
// of 1.3.6.1.2.1.1.1.0 = NULL.
const char kGetRequest[] =
    "30 20 02 01 00 04 00 A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00";

class TransStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger* log = SnmpLogger().get();
    log->AddAppender(&capture_);
    log->SetLevelMask(LOG_ERROR | LOG_INFO);
  }
  void TearDown() override { SnmpLogger().get()->Reset(); }

  // A response message: version, community, then a PDU of `tag` with the
  // header integers and the bindings.
  static Bytes Message(LONG version, const Bytes& pduTag, const Bytes& header, const Bytes& bindings,
                       const char* community = "public") {
    Bytes pdu = Cat({header, Tlv(0x30, bindings)});
    Bytes out = Cat({Tlv(0x02, {static_cast<uint8_t>(version)}),
                     Tlv(0x04, Bytes(community, community + std::strlen(community))), Tlv(pduTag[0], pdu)});
    return Tlv(0x30, out);
  }
  static Bytes Header(uint8_t id, uint8_t status, uint8_t index) {
    return Cat({Tlv(0x02, {id}), Tlv(0x02, {status}), Tlv(0x02, {index})});
  }
  static Bytes Binding(const Bytes& oidContent, const Bytes& value) {
    return Tlv(0x30, Cat({Tlv(0x06, oidContent), value}));
  }

  compat::testing::TestSystem sys_;
  net_testing::CaptureAppender capture_;
};

TEST_F(TransStreamTest, TheTranslatorIsRegisteredAndSelectable) {
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  EXPECT_STREQ(registry.get_translator_name(), "TransStream");
  EXPECT_EQ(registry.select_translator("transstream"), PMC_E_ARGUMENT);  // byte-wise
  EXPECT_STREQ(registry.get_translator_name(), "TransStream");
  ASSERT_EQ(registry.select_translator(nullptr), PMC_OK);
  EXPECT_EQ(registry.get_translator_name(), nullptr);
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  auto target = Target(PMS_SNMP_V1, "");
  EXPECT_EQ(Encode(pdu.get(), target.get()).rc, PMC_E_NO_TRANSLATOR);
  EXPECT_EQ(Decode(Hex(kGetRequest), pdu.get(), target.get()), PMC_E_NO_TRANSLATOR);
  ASSERT_EQ(registry.select_translator("TransStream"), PMC_OK);
  EXPECT_EQ(Encode(pdu.get(), nullptr).rc, PMC_E_ARGUMENT);
}

// A translator that makes no workers.
class RefusingFactory final : public IPmsTranslatorFactory {
 public:
  const char* get_name() override { return "Refusing"; }
  IPmsTranslatorWorker* create_encoder(LONG* status) override { return Refuse(status); }
  IPmsTranslatorWorker* create_decoder(LONG* status) override { return Refuse(status); }

 private:
  static IPmsTranslatorWorker* Refuse(LONG* status) {
    if (status) *status = PMC_E_NOT_APPLICABLE;
    return nullptr;
  }
};

TEST_F(TransStreamTest, ARegisteredFactoryBecomesCurrentUntilAnotherIsSelected) {
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  static RefusingFactory refusing;
  static const LONG registered = registry.register_factory(&refusing);
  ASSERT_EQ(registered, PMC_OK);
  ASSERT_EQ(registry.select_translator("Refusing"), PMC_OK);
  EXPECT_EQ(registry.register_factory(nullptr), PMC_E_ARGUMENT);
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  auto target = Target(PMS_SNMP_V1, "");
  EXPECT_EQ(Encode(pdu.get(), target.get()).rc, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(Decode(Hex(kGetRequest), pdu.get(), target.get()), PMC_E_NOT_APPLICABLE);
  ASSERT_EQ(registry.select_translator("TransStream"), PMC_OK);
  EXPECT_EQ(Encode(pdu.get(), target.get()).rc, PMC_OK);
}

TEST_F(TransStreamTest, GetRequestExampleIsByteExact) {
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  auto target = Target(PMS_SNMP_V1, nullptr);  // no community: empty string
  Encoded e = Encode(pdu.get(), target.get());
  ASSERT_EQ(e.rc, PMC_OK);
  EXPECT_EQ(e.count, 1u);
  EXPECT_EQ(ToHex(e.bytes), ToHex(Hex(kGetRequest)));
  EXPECT_EQ(e.bytes.size(), 34u);
}

TEST_F(TransStreamTest, LargestMessageSizeBoundsTheEncoding) {
  struct Case {
    uint64_t size;
    LONG rc;
    size_t count;
  } cases[] = {{34, PMC_OK, 1}, {33, PMC_E_TOO_BIG, 1}, {14, PMC_E_TOO_BIG, 1}, {13, PMC_E_TOO_BIG, 0}, {0, PMC_E_TOO_BIG, 0}};
  for (const Case& c : cases) {
    auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
    auto target = Target(PMS_SNMP_V1, "", c.size);
    Encoded e = Encode(pdu.get(), target.get());
    EXPECT_EQ(e.rc, c.rc) << c.size;
    EXPECT_EQ(e.count, c.count) << c.size;
  }
  // Three bindings of 14 bytes each in 44 bytes: the last two fit.
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"});
  Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V1, "", 30).get());
  EXPECT_EQ(e.rc, PMC_E_TOO_BIG);
  EXPECT_EQ(e.count, 2u);
}

// Identifiers with sub-identifiers of one to five bytes, encoded into every
// largest size from the full message down: each size that holds the message
// gives the same bytes as a roomy buffer, each smaller one is refused, and
// the bytes decode back to the same identifiers.
TEST_F(TransStreamTest, IdentifiersEncodeTheSameAtEveryRoomLeft) {
  const std::initializer_list<const char*> names = {"1.3.6.1.4.1.127.128.16383.16384.2097151.2097152.4294967295",
                                                    "2.999.268435455.268435456.0.1", "1.3.6.1.2.1.1.1.0"};
  auto pdu = Pdu(PMS_PDU_GET, 7, names);
  Encoded roomy = Encode(pdu.get(), Target(PMS_SNMP_V2C, "public", 1400).get());
  ASSERT_EQ(roomy.rc, PMC_OK);
  const size_t full = roomy.bytes.size();
  for (size_t size = full + 3; size + 40 > full && size > 0; --size) {
    Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V2C, "public", size).get());
    if (size >= full) {
      ASSERT_EQ(e.rc, PMC_OK) << size;
      EXPECT_EQ(ToHex(e.bytes), ToHex(roomy.bytes)) << size;
    } else {
      EXPECT_EQ(e.rc, PMC_E_TOO_BIG) << size;
    }
  }
  auto back = Pdu(PMS_PDU_GET, 0, {});
  ASSERT_EQ(Decode(roomy.bytes, back.get(), Target(PMS_SNMP_V2C, "").get()), PMC_OK);
  IPmsVarBindList* list = back->get_var_bind_list();
  ASSERT_EQ(list->get_count(), names.size());
  size_t i = 0;
  for (const char* name : names) {
    PmcStringPtr text(list->get_at(i++)->get_oid()->get_text(nullptr));
    EXPECT_STREQ(text->c_str(), name);
  }
}

// Each value as the only binding of a GetRequest: the message ends with
// the value's encoding, and it decodes back to an equal value.
TEST_F(TransStreamTest, ValueEncodings) {
  struct Case {
    ULONG type;
    const char* text;  // set_text form; null: set by the numbers below
    int64_t number;
    ULONG high;
    const char* expected;
  } cases[] = {
      {PMS_INTEGER, nullptr, 127, 0, "02 01 7F"},
      {PMS_INTEGER, nullptr, 128, 0, "02 02 00 80"},
      {PMS_INTEGER, nullptr, -129, 0, "02 02 FF 7F"},
      {PMS_INTEGER, nullptr, 0, 0, "02 01 00"},
      {PMS_INTEGER, nullptr, -1, 0, "02 01 FF"},
      {PMS_INTEGER, nullptr, INT32_MIN, 0, "02 04 80 00 00 00"},
      {PMS_INTEGER, nullptr, INT32_MAX, 0, "02 04 7F FF FF FF"},
      {PMS_GAUGE32, nullptr, 4294967295, 0, "42 05 00 FF FF FF FF"},
      {PMS_COUNTER32, nullptr, 0x80, 0, "41 02 00 80"},
      {PMS_TIME_TICKS, nullptr, 0, 0, "43 01 00"},
      {PMS_COUNTER64, nullptr, 0, 1, "46 05 01 00 00 00 00"},
      {PMS_COUNTER64, nullptr, 0x80000000, 0, "46 05 00 80 00 00 00"},
      {PMS_COUNTER64, nullptr, 1, 0x80000000, "46 09 00 80 00 00 00 00 00 00 01"},
      {PMS_OCTET_STRING, "abc", 0, 0, "04 03 61 62 63"},
      {PMS_OCTET_STRING, "", 0, 0, "04 00"},
      {PMS_IP_ADDRESS, "127.0.0.1", 0, 0, "40 04 7F 00 00 01"},
      {PMS_NULL, nullptr, 0, 0, "05 00"},
      {PMS_NO_SUCH_OBJECT, nullptr, 0, 0, "80 00"},
      {PMS_NO_SUCH_INSTANCE, nullptr, 0, 0, "81 00"},
      {PMS_END_OF_MIB_VIEW, nullptr, 0, 0, "82 00"},
      {PMS_OBJECT_ID, "1.3", 0, 0, "06 01 2B"},
      {PMS_OBJECT_ID, "2.999.3", 0, 0, "06 03 88 37 03"},
      {PMS_OBJECT_ID, "1.3.6.1.4.1.4294967295", 0, 0, "06 0A 2B 06 01 04 01 8F FF FF FF 7F"},
      {PMS_OBJECT_ID, "", 0, 0, "06 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PmsValuePtr value(pms_create_value(c.type, nullptr));
    if (c.text) {
      ASSERT_EQ(value->set_text(c.text), PMC_OK);
    } else if (c.type == PMS_INTEGER) {
      value->set_integer(static_cast<LONG>(c.number));
    } else if (c.type == PMS_COUNTER64) {
      value->set_high(c.high);
      value->set_low(static_cast<ULONG>(c.number));
    } else if (c.type != PMS_NULL && c.type < PMS_NO_SUCH_OBJECT) {
      value->set_unsigned(static_cast<ULONG>(c.number));
    }
    PmsValuePtr copy(value->clone(nullptr));
    auto pdu = Pdu(PMS_PDU_SET, 9, {});
    pdu->add_var_bind(pms_create_oid("1.3.6.1.2.1.1.5.0", nullptr), value.release());
    Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V2C, "private").get());
    ASSERT_EQ(e.rc, PMC_OK);
    const Bytes expected = Hex(c.expected);
    ASSERT_GE(e.bytes.size(), expected.size());
    EXPECT_EQ(ToHex(Bytes(e.bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), e.bytes.end())),
              ToHex(expected));

    auto back = Pdu(PMS_PDU_NONE, 0, {});
    auto target = Target(-1, nullptr);
    ASSERT_EQ(Decode(e.bytes, back.get(), target.get()), PMC_OK);
    EXPECT_EQ(back->get_type(), PMS_PDU_SET);
    EXPECT_EQ(target->get_version(), PMS_SNMP_V2C);
    EXPECT_STREQ(target->get_community(), "private");
    ASSERT_EQ(back->get_var_bind_list()->get_count(), 1u);
    EXPECT_TRUE(back->get_var_bind_list()->get_at(0)->get_value()->equals(copy.get()));
  }
}

TEST_F(TransStreamTest, LongLengthsUseTheLongForm) {
  const std::string text(300, 'x');
  PmsValuePtr value(pms_create_value(PMS_OCTET_STRING, nullptr));
  value->set_octets(reinterpret_cast<const BYTE*>(text.data()), text.size());
  auto pdu = Pdu(PMS_PDU_SET, 2, {});
  pdu->add_var_bind(pms_create_oid("1.3.6.1.2.1.1.5.0", nullptr), value.release());
  Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V1, "").get());
  ASSERT_EQ(e.rc, PMC_OK);
  const Bytes header = Hex("04 82 01 2C");
  EXPECT_EQ(ToHex(Bytes(e.bytes.end() - 304, e.bytes.end() - 300)), ToHex(header));
  EXPECT_EQ(ToHex(Bytes(e.bytes.begin(), e.bytes.begin() + 4)), "30 82 01 54");  // 340 bytes of content
  EXPECT_EQ(ToHex(Bytes(e.bytes.begin() + 9, e.bytes.begin() + 13)), "A3 82 01 4B");  // the PDU: 331

  auto back = Pdu(PMS_PDU_NONE, 0, {});
  ASSERT_EQ(Decode(e.bytes, back.get(), Target(-1, nullptr).get()), PMC_OK);
  size_t n = 0;
  back->get_var_bind_list()->get_at(0)->get_value()->get_octets(&n, nullptr);
  EXPECT_EQ(n, 300u);
}

TEST_F(TransStreamTest, OneSubIdentifierCannotBeEncoded) {
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1"});
  Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V1, "").get());
  EXPECT_EQ(e.rc, PMC_E_ARGUMENT);
  EXPECT_EQ(e.count, 0u);
  EXPECT_TRUE(capture_.Saw("encode error:oid size is 1."));
}

TEST_F(TransStreamTest, WhatThisCodecDoesNotCarry) {
  // SNMPv3 targets, SNMPv2 traps, UDP and IPX address values.
  auto get = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  Ptr<IPmsV3Target> v3(pms_create_v3_target(nullptr));
  v3->set_version(PMS_SNMP_V1);
  v3->set_max_message_size(1400);
  EXPECT_EQ(Encode(get.get(), v3.get()).rc, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(Decode(Hex(kGetRequest), get.get(), v3.get()), PMC_E_NOT_APPLICABLE);

  auto trap = Pdu(PMS_PDU_TRAP, 1, {});
  EXPECT_EQ(Encode(trap.get(), Target(PMS_SNMP_V2C, "").get()).rc, PMC_E_NOT_APPLICABLE);

  for (ULONG type : {PMS_UDP_ADDRESS, PMS_IPX_ADDRESS}) {
    auto pdu = Pdu(PMS_PDU_SET, 1, {});
    pdu->add_var_bind(pms_create_oid("1.3.6.1", nullptr), pms_create_value(type, nullptr));
    EXPECT_EQ(Encode(pdu.get(), Target(PMS_SNMP_V1, "").get()).rc, PMC_E_NOT_APPLICABLE);
  }
  // Versions other than v1 and v2c, and types the model does not have.
  EXPECT_EQ(Encode(get.get(), Target(PMS_SNMP_V3, "").get()).rc, PMC_E_ARGUMENT);
  EXPECT_EQ(Encode(get.get(), Target(-1, "").get()).rc, PMC_E_ARGUMENT);
  get->set_type(7);
  EXPECT_EQ(Encode(get.get(), Target(PMS_SNMP_V1, "").get()).rc, PMC_E_ARGUMENT);
}

TEST_F(TransStreamTest, V2TrapTagDecodesToTypeFourAndIsRefused) {
  Bytes msg = Message(1, {0xA7}, Header(1, 0, 0), Bytes{});
  auto pdu = Pdu(PMS_PDU_NONE, 0, {});
  EXPECT_EQ(Decode(msg, pdu.get(), Target(-1, nullptr).get()), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_TRAP);
}

// The generic trap 2 (linkUp) of an SNMPv1 agent.
TEST_F(TransStreamTest, V1GenericTrapRoundTrip) {
  const Bytes trapOid = Hex("2B 06 01 06 03 01 01 05");  // 1.3.6.1.6.3.1.1.5
  Bytes pduContent = Cat({Tlv(0x06, trapOid), Tlv(0x40, {0, 0, 0, 0}), Tlv(0x02, {2}), Tlv(0x02, {0}),
                          Tlv(0x43, {0x01, 0x2C}),
                          Tlv(0x30, Binding(Hex("2B 06 01 02 01 02 02 01 01 03"), Tlv(0x02, {3})))});
  Bytes msg = Tlv(0x30, Cat({Tlv(0x02, {0}), Tlv(0x04, {'p', 'u', 'b'}), Tlv(0xA4, pduContent)}));

  auto pdu = Pdu(PMS_PDU_NONE, 0, {});
  auto target = Target(-1, nullptr);
  ASSERT_EQ(Decode(msg, pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_TRAP);
  ASSERT_NE(pdu->get_enterprise(), nullptr);
  PmcStringPtr text(pdu->get_enterprise()->get_text(nullptr));
  EXPECT_STREQ(text->c_str(), "1.3.6.1.6.3.1.1.5.0.3");
  ASSERT_NE(pdu->get_time_stamp(), nullptr);
  EXPECT_EQ(pdu->get_time_stamp()->get_unsigned(nullptr), 300u);
  EXPECT_EQ(pdu->get_var_bind_list()->get_at(0)->get_status(), 0);

  target->set_max_message_size(484);
  Encoded e = Encode(pdu.get(), target.get());
  ASSERT_EQ(e.rc, PMC_OK);
  EXPECT_EQ(ToHex(e.bytes), ToHex(msg));
}

TEST_F(TransStreamTest, V1EnterpriseSpecificTrapRoundTrip) {
  // Enterprise 1.3.6.1.4.1.9999, an agent address that is not 0.0.0.0
  // (the encoder always writes 0.0.0.0), specific trap 17.
  const Bytes enterprise = Hex("2B 06 01 04 01 CE 0F");
  Bytes pduContent = Cat({Tlv(0x06, enterprise), Tlv(0x40, {10, 1, 2, 3}), Tlv(0x02, {6}), Tlv(0x02, {17}),
                          Tlv(0x43, {0x05}), Tlv(0x30, {})});
  Bytes msg = Tlv(0x30, Cat({Tlv(0x02, {0}), Tlv(0x04, {}), Tlv(0xA4, pduContent)}));
  auto pdu = Pdu(PMS_PDU_NONE, 0, {});
  auto target = Target(-1, nullptr, 484);
  ASSERT_EQ(Decode(msg, pdu.get(), target.get()), PMC_OK);
  PmcStringPtr text(pdu->get_enterprise()->get_text(nullptr));
  EXPECT_STREQ(text->c_str(), "1.3.6.1.4.1.9999.0.17");

  Encoded e = Encode(pdu.get(), target.get());
  ASSERT_EQ(e.rc, PMC_OK);
  Bytes expected = msg;
  const Bytes agent = {0x40, 4, 10, 1, 2, 3};
  auto at = std::search(expected.begin(), expected.end(), agent.begin(), agent.end());
  ASSERT_NE(at, expected.end());
  std::fill(at + 2, at + 6, 0);
  EXPECT_EQ(ToHex(e.bytes), ToHex(expected));

  // Generic trap numbers above 6 are refused.
  pduContent[pduContent.size() - 9] = 7;  // the generic trap's content byte
  Bytes bad = Tlv(0x30, Cat({Tlv(0x02, {0}), Tlv(0x04, {}), Tlv(0xA4, pduContent)}));
  EXPECT_EQ(Decode(bad, pdu.get(), target.get()), PMC_E_DECODE);
  EXPECT_TRUE(capture_.Saw("decode error: generic trap No. > 6. "));
}

TEST_F(TransStreamTest, V1TrapNeedsItsFields) {
  auto target = Target(PMS_SNMP_V1, "");
  auto trap = Pdu(PMS_PDU_TRAP, 0, {});
  EXPECT_EQ(Encode(trap.get(), target.get()).rc, PMC_E_ARGUMENT);  // no time stamp, no enterprise
  trap->set_time_stamp(pms_create_value(PMS_TIME_TICKS, nullptr));
  EXPECT_EQ(Encode(trap.get(), target.get()).rc, PMC_E_ARGUMENT);
  for (const char* identity : {"1.3.6.1.4.1.9999.1.17", "5"}) {
    trap->set_enterprise(pms_create_value_from_text(identity, PMS_OBJECT_ID, nullptr));
    EXPECT_EQ(Encode(trap.get(), target.get()).rc, PMC_E_ARGUMENT) << identity;
  }
  trap->set_enterprise(pms_create_value_from_text("1.3.6.1.6.3.1.1.5.0.1", PMS_OBJECT_ID, nullptr));
  Encoded e = Encode(trap.get(), target.get());
  ASSERT_EQ(e.rc, PMC_OK);
  // coldStart: generic 0, specific 0.
  const Bytes tail = Hex("02 01 00 02 01 00 43 01 00 30 00");
  EXPECT_EQ(ToHex(Bytes(e.bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), e.bytes.end())), ToHex(tail));
}

TEST_F(TransStreamTest, TrailingBytesAreCutWithAnInformationLine) {
  Bytes msg = Hex(kGetRequest);
  msg[7] = 0xA2;  // as a Response
  msg.insert(msg.end(), {0xDE, 0xAD, 0xBE});
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
  EXPECT_EQ(Decode(msg, pdu.get(), Target(-1, nullptr).get()), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  EXPECT_TRUE(capture_.Saw("received packet is redundancy. be cut down."));
  EXPECT_TRUE(capture_.Saw("Info"));
}

TEST_F(TransStreamTest, ErrorStatusIsCheckedAndSpreadOverTheBindings) {
  Bytes three = Cat({Binding(Hex("2B 06 01 01"), Tlv(0x05, {})), Binding(Hex("2B 06 01 02"), Tlv(0x05, {})),
                     Binding(Hex("2B 06 01 03"), Tlv(0x05, {}))});
  auto pdu = Pdu(PMS_PDU_GET, 7, {"1.3.6.1.1", "1.3.6.1.2", "1.3.6.1.3"});
  auto target = Target(PMS_SNMP_V1, "public");

  EXPECT_EQ(Decode(Message(0, {0xA2}, Header(7, 19, 0), three), pdu.get(), target.get()), PMC_E_DECODE);
  EXPECT_TRUE(capture_.Saw("decode error: error_status's value is wrong."));

  ASSERT_EQ(Decode(Message(0, {0xA2}, Header(7, 2, 2), three), pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(pdu->get_error_status(), 2);
  EXPECT_EQ(pdu->get_error_index(), 2);
  IPmsVarBindList* list = pdu->get_var_bind_list();
  ASSERT_EQ(list->get_count(), 3u);
  EXPECT_EQ(list->get_at(0)->get_status(), 100);
  EXPECT_EQ(list->get_at(1)->get_status(), 2);
  EXPECT_EQ(list->get_at(2)->get_status(), 100);

  ASSERT_EQ(Decode(Message(0, {0xA2}, Header(7, 0, 0), three), pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(list->get_at(1)->get_status(), 0);
}

TEST_F(TransStreamTest, ResponsesDecodeIntoTheRequestBindings) {
  auto pdu = Pdu(PMS_PDU_GET, 3, {"1.3.6.1.1", "1.3.6.1.2", "1.3.6.1.3"});
  IPmsVarBindList* list = pdu->get_var_bind_list();
  IPmsVarBind* first = list->get_at(0);
  // An INTEGER already in place is decoded into, a NULL is replaced.
  first->set_value(pms_create_integer_value(0, PMS_INTEGER, nullptr));
  IPmsValue* firstValue = first->get_value();
  auto target = Target(PMS_SNMP_V2C, "public");

  Bytes one = Binding(Hex("2B 06 01 09"), Tlv(0x02, {42}));
  ASSERT_EQ(Decode(Message(1, {0xA2}, Header(3, 0, 0), one), pdu.get(), target.get()), PMC_OK);
  ASSERT_EQ(list->get_count(), 1u);
  EXPECT_EQ(list->get_at(0), first);
  EXPECT_EQ(first->get_value(), firstValue);
  EXPECT_EQ(firstValue->get_integer(nullptr), 42);
  PmcStringPtr name(first->get_oid()->get_text(nullptr));
  EXPECT_STREQ(name->c_str(), "1.3.6.1.9");

  Bytes two = Cat({Binding(Hex("2B 06 01 09"), Tlv(0x04, {'h', 'i'})), Binding(Hex("2B 06 01 0A"), Tlv(0x43, {7}))});
  ASSERT_EQ(Decode(Message(1, {0xA2}, Header(3, 0, 0), two), pdu.get(), target.get()), PMC_OK);
  ASSERT_EQ(list->get_count(), 2u);
  EXPECT_EQ(list->get_at(0)->get_value()->get_type(), PMS_OCTET_STRING);
  EXPECT_EQ(list->get_at(1)->get_value()->get_unsigned(nullptr), 7u);
}

TEST_F(TransStreamTest, LenientNumbersAndIdentifiers) {
  struct Case {
    Bytes value;
    ULONG type;
    int64_t number;  // INTEGER as signed, else unsigned
    const char* oid;
  } cases[] = {
      {Tlv(0x02, {}), PMS_INTEGER, 0, nullptr},
      {Tlv(0x02, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}), PMS_INTEGER, -1, nullptr},
      {Tlv(0x02, {0x12, 0x34, 0x00, 0x00, 0x00, 0x05}), PMS_INTEGER, 5, nullptr},
      {Tlv(0x42, {0xFF}), PMS_GAUGE32, 0xFFFFFFFF, nullptr},
      {Tlv(0x41, {0x00, 0x80, 0x00, 0x00, 0x00}), PMS_COUNTER32, 0x80000000, nullptr},
      {Tlv(0x06, {0x00}), PMS_OBJECT_ID, 0, "0.0"},
      {Tlv(0x06, {0x4F}), PMS_OBJECT_ID, 0, "1.39"},
      {Tlv(0x06, {0x88, 0x37}), PMS_OBJECT_ID, 0, "2.999"},
      {Tlv(0x06, {}), PMS_OBJECT_ID, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToHex(c.value));
    auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
    ASSERT_EQ(Decode(Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), c.value)), pdu.get(),
                     Target(PMS_SNMP_V2C, "").get()),
              PMC_OK);
    IPmsValue* v = pdu->get_var_bind_list()->get_at(0)->get_value();
    ASSERT_EQ(v->get_type(), c.type);
    if (c.oid) {
      PmcStringPtr text(v->get_text(nullptr));
      EXPECT_STREQ(text->c_str() ? text->c_str() : "", c.oid);
    } else if (c.type == PMS_INTEGER) {
      EXPECT_EQ(v->get_integer(nullptr), c.number);
    } else {
      EXPECT_EQ(v->get_unsigned(nullptr), static_cast<ULONG>(c.number));
    }
  }
  // Counter64: the last four bytes are the low half.
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
  ASSERT_EQ(Decode(Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x46, {1, 2, 0, 0, 0, 9}))),
                   pdu.get(), Target(PMS_SNMP_V2C, "").get()),
            PMC_OK);
  IPmsValue* v = pdu->get_var_bind_list()->get_at(0)->get_value();
  EXPECT_EQ(v->get_high(nullptr), 0x0102u);
  EXPECT_EQ(v->get_low(nullptr), 9u);
}

// Identifier contents at the edges of the base-128 form, as a binding's
// name and as its value; what decodes encodes back to the shortest form.
TEST_F(TransStreamTest, IdentifierEdgesDecodeAsNameAndValue) {
  struct Case {
    const char* what;
    const char* content;
    const char* text;       // null: refused
    const char* shortest;   // null: the content itself
  } cases[] = {
      {"first below 40", "27", "0.39", nullptr},
      {"first at 40", "28", "1.0", nullptr},
      {"first at 80", "50", "2.0", nullptr},
      {"first two bytes", "81 00", "2.48", nullptr},
      {"first the largest", "8F FF FF FF 7F", "2.4294967215", nullptr},
      {"later the largest", "2B 8F FF FF FF 7F 01", "1.3.4294967295.1", nullptr},
      {"later zero", "2B 00 00", "1.3.0.0", nullptr},
      {"later 128", "2B 81 00", "1.3.128", nullptr},
      {"overlong 0x80 lead byte", "2B 80 05", "1.3.5", "2B 05"},
      {"several 0x80 lead bytes", "2B 80 80 80 80 80 80 8F FF FF FF 7F", "1.3.4294967295", "2B 8F FF FF FF 7F"},
      {"overlong first", "80 2B 06", "1.3.6", "2B 06"},
      {"empty", "", "", nullptr},
      {"eight one-byte ones, then a long one", "2B 01 02 03 04 05 06 07 08 81 00", "1.3.1.2.3.4.5.6.7.8.128",
       nullptr},
      {"a long one inside a run of eight", "2B 01 02 03 81 00 04 05 06 07 08 09", "1.3.1.2.3.128.4.5.6.7.8.9",
       nullptr},
      {"a long one last in a run of eight", "2B 01 02 03 04 05 06 07 81 00", "1.3.1.2.3.4.5.6.7.128", nullptr},
      {"sixteen one-byte ones", "2B 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 7F",
       "1.3.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.127", nullptr},
      {"ends inside one after a run of eight", "2B 01 02 03 04 05 06 07 08 81", nullptr, nullptr},
      {"past the largest after a run of eight", "2B 01 02 03 04 05 06 07 08 90 80 80 80 00", nullptr, nullptr},
      {"later one past the largest", "2B 90 80 80 80 00", nullptr, nullptr},
      {"first one past the largest", "90 80 80 80 00", nullptr, nullptr},
      {"overlong and one past the largest", "2B 80 90 80 80 80 00", nullptr, nullptr},
      {"ends inside the first", "81", nullptr, nullptr},
      {"ends inside a later one", "2B 06 8F FF", nullptr, nullptr},
      {"ends on a 0x80 byte", "2B 80", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes content = Hex(c.content);
    for (bool asName : {true, false}) {
      SCOPED_TRACE(asName ? "name" : "value");
      capture_.Clear();
      const Bytes binding = asName ? Binding(content, Tlv(0x05, {})) : Binding(Hex("2B 06 01 01"), Tlv(0x06, content));
      auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
      auto target = Target(PMS_SNMP_V2C, "");
      const LONG rc = Decode(Message(1, {0xA2}, Header(1, 0, 0), binding), pdu.get(), target.get());
      if (!c.text) {
        EXPECT_EQ(rc, PMC_E_DECODE);
        EXPECT_TRUE(capture_.Saw("decode error. oid format is wrong."));
        continue;
      }
      ASSERT_EQ(rc, PMC_OK);
      IPmsVarBind* b = pdu->get_var_bind_list()->get_at(0);
      IPmsValue* oid = asName ? b->get_oid() : b->get_value();
      ASSERT_EQ(oid->get_type(), PMS_OBJECT_ID);
      PmcStringPtr text(oid->get_text(nullptr));
      EXPECT_STREQ(text->c_str() ? text->c_str() : "", c.text);
      {
        Encoded e = Encode(pdu.get(), target.get());
        ASSERT_EQ(e.rc, PMC_OK);
        const Bytes shortest = c.shortest ? Hex(c.shortest) : content;
        const Bytes expected = asName ? Binding(shortest, Tlv(0x05, {})) : Binding(Hex("2B 06 01 01"), Tlv(0x06, shortest));
        ASSERT_GE(e.bytes.size(), expected.size());
        EXPECT_EQ(ToHex(Bytes(e.bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), e.bytes.end())),
                  ToHex(expected));
      }
    }
  }
}

// Long identifiers: every component count is kept, up to one component
// per content byte (the first byte holds two) and up to what a datagram
// carries; small and large values both come back in full.
TEST_F(TransStreamTest, LongIdentifiersKeepEveryComponent) {
  struct Case {
    size_t components;
    bool large;  // every later component 4294967295 (five bytes), else one byte each
  } cases[] = {{2, false},   {3, false},   {15, false},  {16, false}, {17, false},  {18, false},
               {127, false}, {128, false}, {129, false}, {130, false}, {1000, false}, {60000, false},
               {17, true},   {30, true},   {200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.components) + (c.large ? " large" : ""));
    Bytes content = {0x2B};
    std::string text = "1.3";
    ULONG last = 3;
    for (size_t i = 2; i < c.components; ++i) {
      if (c.large) {
        content.insert(content.end(), {0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
        last = 4294967295u;
      } else {
        last = static_cast<ULONG>((i * 7) % 128);
        content.push_back(static_cast<uint8_t>(last));
      }
      text += "." + std::to_string(last);
    }
    const Bytes message = Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x06, content)));
    ASSERT_LE(message.size(), kPmsMaxDatagram);
    auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
    auto target = Target(PMS_SNMP_V2C, "", kPmsMaxDatagram);
    ASSERT_EQ(Decode(message, pdu.get(), target.get()), PMC_OK);
    IPmsOid* oid = pdu->get_var_bind_list()->get_at(0)->get_value()->as_oid();
    ASSERT_NE(oid, nullptr);
    EXPECT_EQ(oid->get_length(), c.components);
    LONG e = 1;
    EXPECT_EQ(oid->get_element(c.components - 1, &e), last);
    EXPECT_EQ(e, PMC_OK);
    EXPECT_EQ(oid->get_element(c.components, &e), 0xFFFFFFFFu);
    EXPECT_EQ(e, PMC_E_OUT_OF_RANGE);
    PmcStringPtr decoded(oid->get_text(nullptr));
    EXPECT_EQ(std::string(decoded->c_str()), text);
    EXPECT_EQ(oid->get_element(c.components - 1, nullptr), last);  // now read from the text
    Encoded back = Encode(pdu.get(), target.get());
    ASSERT_EQ(back.rc, PMC_OK);
    EXPECT_EQ(back.bytes, message);
  }
}

TEST_F(TransStreamTest, CommunityEndsAtItsFirstZeroByte) {
  Bytes msg = Tlv(0x30, Cat({Tlv(0x02, {1}), Tlv(0x04, {'a', 'b', 0, 'c'}), Tlv(0xA2, Cat({Header(1, 0, 0), Tlv(0x30, {})}))}));
  auto target = Target(-1, nullptr);
  auto pdu = Pdu(PMS_PDU_NONE, 0, {});
  ASSERT_EQ(Decode(msg, pdu.get(), target.get()), PMC_OK);
  EXPECT_STREQ(target->get_community(), "ab");
  EXPECT_EQ(pdu->get_var_bind_list()->get_count(), 0u);
}

TEST_F(TransStreamTest, TargetsAreMadeByKindWhenThePacketHasNone) {
  auto pdu = Pdu(PMS_PDU_NONE, 0, {});
  EXPECT_EQ(Decode(Hex(kGetRequest), pdu.get(), nullptr, -1), PMC_E_ARGUMENT);
  EXPECT_TRUE(capture_.Saw("decode error: unknown translate type."));
  EXPECT_EQ(Decode(Hex(kGetRequest), pdu.get(), nullptr, PMS_TARGET_V3), PMC_E_ARGUMENT);
  ASSERT_EQ(Decode(Hex(kGetRequest), pdu.get(), nullptr, PMS_TARGET_COMMUNITY), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);

  // decode_packet fills a bare packet with a new PDU and target.
  Ptr<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
  Ptr<PmsRawPacket> raw = Raw(Hex(kGetRequest));
  ASSERT_EQ(PmsTranslatorRegistry::Instance().decode_packet(raw.get(), packet.get(), PMS_TARGET_COMMUNITY), PMC_OK);
  ASSERT_NE(packet->get_pdu(), nullptr);
  ASSERT_NE(packet->get_target(), nullptr);
  EXPECT_EQ(packet->get_target()->get_version(), PMS_SNMP_V1);
  EXPECT_EQ(packet->get_pdu()->get_request_id(), 1);
}

TEST_F(TransStreamTest, PeekHeaderReadsOnlyTheHeader) {
  Bytes msg = Message(1, {0xA2}, Header(0x55, 5, 1), Binding(Hex("2B 06 01 01"), Tlv(0x47, {})));
  LONG status = -1, id = -1;
  Ptr<PmsRawPacket> raw = Raw(msg);
  // The bindings are not looked at, so the unknown type 0x47 does not matter.
  ASSERT_EQ(PmsTranslatorRegistry::Instance().peek_header(raw.get(), &status, &id, PMS_TARGET_COMMUNITY), PMC_OK);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(id, 0x55);
  auto pdu = Pdu(PMS_PDU_GET, 0x55, {"1.3.6.1.1"});
  EXPECT_EQ(Decode(msg, pdu.get(), Target(-1, nullptr).get()), PMC_E_DECODE);
  EXPECT_TRUE(capture_.Saw("decode error: unknown asn type."));
}

TEST_F(TransStreamTest, PeekHeaderTellsThePduType) {
  const struct {
    uint8_t tag;
    LONG type;
  } cases[] = {{0xA0, PMS_PDU_GET},      {0xA1, PMS_PDU_GET_NEXT}, {0xA2, PMS_PDU_RESPONSE}, {0xA3, PMS_PDU_SET},
               {0xA5, PMS_PDU_GET_BULK}, {0xA6, PMS_PDU_INFORM},   {0xA8, PMS_PDU_REPORT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Ptr<PmsRawPacket> raw = Raw(Message(1, {c.tag}, Header(9, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x05, {}))));
    LONG type = PMS_PDU_NONE, id = -1;
    ASSERT_EQ(PmsTranslatorRegistry::Instance().peek_header(raw.get(), nullptr, &id, PMS_TARGET_COMMUNITY, &type),
              PMC_OK);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id, 9);
  }
}

TEST_F(TransStreamTest, MalformedDatagramsAreRefused) {
  const Bytes good = Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x02, {5})));
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    size_t i = at;
    for (uint8_t v : bytes) b[i++] = v;
    return b;
  };
  // Offsets in `good`: 0 message, 2 version, 5 community, 13 PDU tag, 15
  // request id ... 24 list, 26 binding, 28 name, 34 value.
  ASSERT_EQ(ToHex(Bytes(good.begin() + 13, good.begin() + 15)), "A2 16");
  struct Case {
    const char* what;
    Bytes datagram;
    const char* log;
  } cases[] = {
      {"empty", {}, nullptr},
      {"not a sequence", with(0, {0x31}), nullptr},
      {"indefinite length", with(1, {0x80}), nullptr},
      {"shorter than declared", Bytes(good.begin(), good.end() - 1), "decode error: lack of received packet. can't go on decoding any more."},
      {"only a tag", {0x30}, nullptr},
      {"version 2", with(4, {2}), "decode error: unsupported snmp version."},
      {"version not an integer", with(2, {0x04}), nullptr},
      {"unknown pdu tag", with(13, {0xA9}), "decode error: unknown pdu type."},
      {"pdu tag 0xA7 + 1 is no type", with(13, {0xAF}), "decode error: unknown pdu type."},
      {"pdu too short", with(14, {0x15}), "decode error: pdu length is wrong."},
      {"list too short", with(25, {0x0A}), "decode error: length of var bind list is wrong."},
      {"binding past the list", with(27, {0x0A}), nullptr},
      {"binding longer than its content", Cat({Tlv(0x30, Cat({Tlv(0x02, {1}), Tlv(0x04, {}), Tlv(0xA2, Cat({Header(1, 0, 0), Tlv(0x30, Tlv(0x30, Cat({Tlv(0x06, {0x2B}), Tlv(0x05, {}), Tlv(0x05, {})})))}))}))}), "decode error: length of var bind is wrong."},
      {"unknown value type", with(34, {0x47}), "decode error: unknown asn type."},
      {"value past the binding", with(35, {0x02}), "decode error: length of var bind is wrong."},
      {"oid ends inside a sub-identifier", with(33, {0x81}), "decode error. oid format is wrong."},
      {"null with content", Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x05, {0}))), nullptr},
      {"five-byte integer", Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x02, {1, 0, 0, 0, 0}))), nullptr},
      {"short ip address", Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 06 01 01"), Tlv(0x40, {1, 2, 3}))), nullptr},
      {"sub-identifier above 32 bits", Message(1, {0xA2}, Header(1, 0, 0), Binding(Hex("2B 90 80 80 80 00"), Tlv(0x05, {}))), "decode error. oid format is wrong."},
      {"five length bytes", with(1, {0x85}), nullptr},
      {"request id not an integer", with(15, {0x04}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    capture_.Clear();
    auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
    EXPECT_EQ(Decode(c.datagram, pdu.get(), Target(-1, nullptr).get()), PMC_E_DECODE);
    if (c.log) {
      EXPECT_TRUE(capture_.Saw(c.log));
    }
  }
  auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.1"});
  EXPECT_EQ(Decode(good, pdu.get(), Target(-1, nullptr).get()), PMC_OK);
}

}  // namespace
