// 64-bit model masks of recognised devices, kept and compared as two
// 32-bit halves.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace jobmon {

// A bit that both masks have in their low halves or in their high halves.
constexpr bool MasksShareBit(uint64_t a, uint64_t b) {
  return (static_cast<DWORD>(a) & static_cast<DWORD>(b)) != 0 ||
         (static_cast<DWORD>(a >> 32) & static_cast<DWORD>(b >> 32)) != 0;
}
// Either half differs.
constexpr bool MasksDiffer(uint64_t a, uint64_t b) { return a != b; }
// The mask as two words, low half first.
inline void StoreMask(uint64_t mask, DWORD out[2]) {
  out[0] = static_cast<DWORD>(mask);
  out[1] = static_cast<DWORD>(mask >> 32);
}

}  // namespace jobmon
