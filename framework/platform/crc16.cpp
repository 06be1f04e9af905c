/*
 * Computes the check sum a byte at a time from two tables built at compile time, one reversing the
 * bits of a byte, the other giving the effect of eight register shifts.
 */
#include "framework/platform/crc16.h"

#include <array>

namespace Kppf {
namespace {

// Bit-reversal of a byte, and the MSB-first table of the CCITT polynomial.
constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reg = i << 8;
    // Bits pushed above the low 16 stay in `reg` until the mask below. For i = 1 the eighth shift
    // is the first to meet the top bit, giving 0x1021.
    for (int k = 0; k < 8; ++k) reg = (reg & 0x8000) ? ((reg << 1) ^ 0x1021) : (reg << 1);
    t[i] = static_cast<uint16_t>(reg & 0xFFFF);
  }
  return t;
}
constexpr auto kReverse = MakeReverseTable();
constexpr auto kCrcTable = MakeCrcTable();

}  // namespace

uint16_t ComputeCrc16(const BYTE* bytes, size_t count) {
  uint16_t reg = 0;
  if (!bytes) return reg;
  for (size_t i = 0; i < count; ++i) {
    // The new byte enters at the low end and reaches the table index only two bytes later.
    reg = static_cast<uint16_t>(kCrcTable[reg >> 8] ^ ((reg << 8) & 0xFFFF) ^ kReverse[bytes[i]]);
  }
  return reg;
}

}  // namespace Kppf
