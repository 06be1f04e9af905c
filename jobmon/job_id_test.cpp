/*
 * Checks the CRC against a published check value and a separate bitwise computation, then the
 * layout of both identifiers field by field. The identifier tests share a fixture that attaches
 * the module and puts the clock under test control, so that the tick digits can be predicted.
 * Names shorter than five bytes, longer and empty each have a case.
 */
#include "jobmon/job_id.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "compat/testing/test_system.h"
#include "compat/timeapi.h"
#include "jobmon/monitor_state.h"

namespace jobmon {
namespace {

// CRC-16/ARC bit by bit, apart from the nibble tables under test.
uint16_t BitwiseCrc16(std::string_view s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string Hex4(uint16_t v) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

class JobIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test with no detach after it; DllEntryPoint keeps a heap and a critical
    // section that already exist.
    DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    sys_->clock().SetVirtual();
    sys_->clock().Advance(0x12345);
  }
  std::string ClientId() {
    // Eight spare bytes filled with 'x' show a write beyond the NUL.
    char id[kClientJobIdSize + 8];
    std::memset(id, 'x', sizeof id);
    MakeClientJobId(id);
    EXPECT_EQ(id[kClientJobIdSize - 1], '\0');
    EXPECT_EQ(id[kClientJobIdSize], 'x');  // nothing written past the identifier
    return id;
  }
  compat::testing::TestSystem sys_;
};

TEST(Crc16Test, CheckValueAndAgreementWithTheBitwiseForm) {
  EXPECT_EQ(Crc16("123456789", 9), 0xBB3D);
  EXPECT_EQ(Crc16("", 0), 0);
  std::string all;
  // Each byte value occurs once, so the lookups are not tried on text alone.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Crc16(all.data(), all.size()), BitwiseCrc16(all));
  EXPECT_EQ(Crc16("PC1", 3), BitwiseCrc16("PC1"));
}

TEST_F(JobIdTest, ClientIdOfAShortName) {
  sys_->setComputerName(u"PC1");
  // Read before the identifier is made: the comparison holds only while the tick count stands
  // still between the two calls.
  const std::string tick = [] {
    char t[9];
    std::snprintf(t, sizeof t, "%08X", static_cast<unsigned>(GetTickCount()));
    return std::string(t);
  }();
  // "PC1" is 50 43 31, and the two missing bytes give 0000.
  EXPECT_EQ(ClientId(), "03" "5043310000" + Hex4(BitwiseCrc16("PC1")) + tick);
}

TEST_F(JobIdTest, ClientIdOfALongNameUsesItsFirstFiveBytes) {
  sys_->setComputerName(u"WORKSTATION-7");
  const std::string id = ClientId();
  EXPECT_EQ(id.substr(0, 12), "03574F524B53");
  // The CRC covers the whole name, beyond the five bytes shown as digits.
  EXPECT_EQ(id.substr(12, 4), Hex4(BitwiseCrc16("WORKSTATION-7")));
}

TEST_F(JobIdTest, ClientIdOfAnEmptyNameUsesTheStarsForTheCrc) {
  sys_->setComputerName(u"");
  const std::string id = ClientId();
  EXPECT_EQ(id.substr(0, 12), "030000000000");
  EXPECT_EQ(id.substr(12, 4), Hex4(BitwiseCrc16("********")));
  EXPECT_EQ(id.size(), 24u);
}

TEST_F(JobIdTest, GuidIdIsUpperHexWithoutPaddingOfTheLastBytes) {
  // Many rounds make it likely that some of the last bytes are below 0x10 and print as one digit,
  // which shortens the text.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    char id[kGuidJobIdSize + 4];
    std::memset(id, 'x', sizeof id);
    MakeGuidJobId(id);
    const std::string s = id;
    ASSERT_GE(s.size(), 24u) << s;
    ASSERT_LE(s.size(), 32u) << s;
    for (char c : s) ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)) << s;
    // The version nibble of a random GUID is the first digit of the third field.
    EXPECT_EQ(s[12], '4') << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace jobmon
