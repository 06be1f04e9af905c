// The encoder's reuse of a caller's raw packet and its own reading of OID
// texts.
#include <gtest/gtest.h>

#include "compat/testing/test_system.h"
#include "devquery/testing/ber_helpers.h"
#include "devquery/ber/pms_trans_stream.h"
#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/testing/net_fixture.h"
#include "devquery/pmc_status.h"

using namespace bertest;

namespace {

// The outer length 0x20 covers 32 bytes, so the whole message is 34 bytes, and its one binding,
// from 30 0C to the end, takes 14 of them. The limits 34, 33 and 13 used below turn on these two
// numbers.
const char kGetRequest[] =
    "30 20 02 01 00 04 00 A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00";

class EncodeBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger* log = SnmpLogger().get();
    log->AddAppender(&capture_);
    log->SetLevelMask(LOG_ERROR);
  }
  // gtest runs TearDown before it destroys the fixture, so the logger is reset while capture_,
  // which it holds by address, still exists.
  void TearDown() override { SnmpLogger().get()->Reset(); }

  // The PDU and target are new on each call, so only raw carries state from one call to the next.
  // The null community goes out as an empty string, 04 00.
  LONG EncodeInto(PmsRawPacket* raw, uint64_t largest, size_t* count = nullptr) {
    auto pdu = Pdu(PMS_PDU_GET, 1, {"1.3.6.1.2.1.1.1.0"});
    auto target = Target(PMS_SNMP_V1, nullptr, largest);
    return PmsTranslatorRegistry::Instance().encode(pdu.get(), target.get(), raw, count);
  }
  // Takes the data pointer and data size rather than the whole buffer, because the message fills
  // only the buffer's last bytes.
  static std::string DataOf(PmsRawPacket* raw) {
    return ToHex(Bytes(raw->get_data(), raw->get_data() + raw->get_data_size()));
  }

  compat::testing::TestSystem sys_;
  net_testing::CaptureAppender capture_;
};

TEST_F(EncodeBufferTest, AKeptRawPacketIsWrittenAgainWithoutANewBuffer) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  ASSERT_EQ(EncodeInto(raw.get(), 1400), PMC_OK);
  const BYTE* buffer = raw->get_buffer();
  EXPECT_EQ(raw->get_length(), 1400u);
  EXPECT_EQ(DataOf(raw.get()), ToHex(Hex(kGetRequest)));

  ASSERT_EQ(EncodeInto(raw.get(), 1400), PMC_OK);
  EXPECT_EQ(raw->get_buffer(), buffer);
  EXPECT_EQ(DataOf(raw.get()), ToHex(Hex(kGetRequest)));

  // A smaller largest size takes the end of the same buffer and is still
  // the bound of the message.
  ASSERT_EQ(EncodeInto(raw.get(), 34), PMC_OK);
  EXPECT_EQ(raw->get_buffer(), buffer);
  EXPECT_EQ(DataOf(raw.get()), ToHex(Hex(kGetRequest)));
  size_t count = 0;
  // One byte short: the binding at the end is already complete and counted when the outermost 30,
  // written last, finds no room.
  EXPECT_EQ(EncodeInto(raw.get(), 33, &count), PMC_E_TOO_BIG);
  EXPECT_EQ(count, 1u);
  // The binding needs 14 bytes, so with 13 its own tag does not fit and it is not counted.
  EXPECT_EQ(EncodeInto(raw.get(), 13, &count), PMC_E_TOO_BIG);
  EXPECT_EQ(count, 0u);

  // A larger one needs a new buffer of its size.
  ASSERT_EQ(EncodeInto(raw.get(), 2000), PMC_OK);
  EXPECT_EQ(raw->get_length(), 2000u);
  EXPECT_EQ(DataOf(raw.get()), ToHex(Hex(kGetRequest)));
}

TEST_F(EncodeBufferTest, ABufferOfTheCAllocatorIsNotWrittenInto) {
  Ptr<PmsRawPacket> raw = Raw(Bytes(1400, 0xEE));
  // The packet is exactly as large as the limit, so size alone would allow reuse; only the
  // ownership mode rules it out.
  ASSERT_EQ(raw->get_mode(), PMS_RAW_OWN_C);
  ASSERT_EQ(EncodeInto(raw.get(), 1400), PMC_OK);
  EXPECT_EQ(raw->get_mode(), PMS_RAW_OWN_LIBRARY);
  EXPECT_EQ(DataOf(raw.get()), ToHex(Hex(kGetRequest)));
}

TEST_F(EncodeBufferTest, OidTextsAreCheckedAndReadAsTheOidReadsThem) {
  struct Case {
    const char* text;
    const char* content;  // null: refused as malformed
  } cases[] = {
      {"1.3", "2B"},
      {"0.0", "00"},
      {"2.999.3", "88 37 03"},
      {"1.3.0.10", "2B 00 0A"},
      {"1.3.4294967295", "2B 8F FF FF FF 7F"},
      {"1.3.4294967296", "2B 8F FF FF FF 7F"},  // beyond 32 bits: the largest
      {"1.3.99999999999999999999", "2B 8F FF FF FF 7F"},
      {"1.3.0000", nullptr},
      {"1.02", nullptr},
      {"1..2", nullptr},
      {"1.2.", nullptr},
      {".1.2", nullptr},
      {"1.2x", nullptr},
      {"1.-2", nullptr},
      {"1. 2", nullptr},
  };
  // The first two arcs share one number: for 2.999.3 it is 2 * 40 + 999 = 1079 = 8 * 128 + 55,
  // written 88 37, and the last arc adds 03.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PmsOidPtr oid(pms_create_empty_oid(nullptr));
    // Setting the text succeeds even for malformed input; the refusal comes from is_valid and from
    // the encoder.
    ASSERT_EQ(oid->set_text(c.text), PMC_OK);
    // The encoder agrees with the OID's own check.
    EXPECT_EQ(oid->is_valid(), c.content != nullptr);
    auto pdu = Pdu(PMS_PDU_GET, 1, {});
    pdu->add_var_bind(oid.release(), nullptr);
    // Drops what earlier cases logged, so that the message looked for below can only come from
    // this encode.
    capture_.Clear();
    Encoded e = Encode(pdu.get(), Target(PMS_SNMP_V1, "").get());
    if (!c.content) {
      EXPECT_EQ(e.rc, PMC_E_ARGUMENT);
      EXPECT_TRUE(capture_.Saw("encode error:oid is malformed."));
      continue;
    }
    ASSERT_EQ(e.rc, PMC_OK);
    const Bytes content = Hex(c.content);
    const Bytes element = Cat({Tlv(0x06, content), Hex("05 00")});
    ASSERT_GE(e.bytes.size(), element.size());
    // The only binding ends the message, so its OID and the NULL written for the null value are
    // the last bytes. The size check above keeps the iterator from passing the beginning.
    EXPECT_EQ(ToHex(Bytes(e.bytes.end() - static_cast<std::ptrdiff_t>(element.size()), e.bytes.end())),
              ToHex(element));
  }
}

TEST_F(EncodeBufferTest, AnOidWithAnEmbeddedZeroByteIsMalformed) {
  PmsOidPtr oid(pms_create_empty_oid(nullptr));
  // The length of five is passed along, so the zero is part of the text; a reader that stopped
  // there would see a valid 1.3.
  const BYTE text[] = {'1', '.', '3', 0, '6'};
  ASSERT_EQ(oid->set_octets(text, sizeof text), PMC_OK);
  auto pdu = Pdu(PMS_PDU_GET, 1, {});
  pdu->add_var_bind(oid.release(), nullptr);
  EXPECT_EQ(Encode(pdu.get(), Target(PMS_SNMP_V1, "").get()).rc, PMC_E_ARGUMENT);
}

}  // namespace
