/*
 * Checks ComputeCrc16 on fixed values and against a bit-by-bit CRC that uses none of its tables.
 */
#include "framework/platform/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Kppf {
namespace {

// CRC-CCITT with an all-zero start, bit by bit, MSB first: a second,
// independent way to the same register.
uint16_t BitwiseCcitt(const std::vector<BYTE>& bytes) {
  uint16_t reg = 0;
  for (BYTE b : bytes) {
    // The byte enters at the high end here, so it takes effect at once.
    reg ^= static_cast<uint16_t>(b << 8);
    for (int k = 0; k < 8; ++k) reg = (reg & 0x8000) ? static_cast<uint16_t>((reg << 1) ^ 0x1021) : reg << 1;
  }
  return reg;
}
BYTE Reverse(BYTE b) {
  BYTE r = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1 << k)) r |= static_cast<BYTE>(0x80 >> k);
  return r;
}

TEST(Crc16Test, Crc16KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const BYTE*>(digits.data()), digits.size()), 0xFE0A);
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const BYTE*>(digits.data()), 0), 0);
  EXPECT_EQ(ComputeCrc16(nullptr, 0), 0);
  const BYTE one = 0x80;  // reversed to 0x01, fed into the low byte
  EXPECT_EQ(ComputeCrc16(&one, 1), 0x0001);
}

// ComputeCrc16 feeds bytes in at the low end, so two more zero bytes are needed to push the last
// message byte through the register. Only then do the two ways agree.
TEST(Crc16Test, Crc16OfAMessageWithTwoZeroBytesIsTheCcittOfItsReversedBytes) {
  // The fixed seed gives the same messages on every run.
  std::mt19937 random(7);
  for (size_t length : {1u, 2u, 5u, 31u, 200u}) {
    std::vector<BYTE> message(length);
    for (BYTE& b : message) b = static_cast<BYTE>(random());
    std::vector<BYTE> reversed;
    for (BYTE b : message) reversed.push_back(Reverse(b));
    // Zero bytes stay zero when reversed, so they can be appended to the unreversed message.
    std::vector<BYTE> augmented = message;
    augmented.push_back(0);
    augmented.push_back(0);
    EXPECT_EQ(ComputeCrc16(augmented.data(), augmented.size()), BitwiseCcitt(reversed)) << length;
  }
}

}  // namespace
}  // namespace Kppf
