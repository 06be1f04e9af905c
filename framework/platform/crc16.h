// The 16-bit check sum of form names and paper texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"

namespace Kppf {

// CRC-16 over `count` bytes: the register starts at 0; each byte is
// bit-reversed and fed in as reg = T[reg >> 8] ^ (reg << 8) ^ reversed,
// T being the MSB-first table of the polynomial 0x1021; no final reflection
// or XOR. "123456789" gives 0xFE0A; no bytes (or null) give 0.
uint16_t ComputeCrc16(const BYTE* bytes, size_t count);

}  // namespace Kppf
