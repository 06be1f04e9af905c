// Pixels of a bitmap surface, read and written from the SURFOBJ's own fields
// (so also on a surface a driver made itself): (0, 0) is the top left, 1-
// and 4-bit pixels start in the high bits of their byte, wider pixels are
// little-endian.
#pragma once

#include "compat/winddi.h"

namespace compat {

// Scan line y (0 the top one); null outside the bitmap or without bits.
inline BYTE* ScanLineOf(const SURFOBJ& so, LONG y) {
  if (so.pvScan0 == nullptr || y < 0 || y >= so.sizlBitmap.cy) return nullptr;
  return static_cast<BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
}

inline ULONG ReadPixel(const SURFOBJ& so, LONG x, LONG y) {
  const BYTE* row = ScanLineOf(so, y);
  if (row == nullptr || x < 0 || x >= so.sizlBitmap.cx) return 0;
  switch (so.iBitmapFormat) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case BMF_4BPP: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (ULONG{row[2 * x + 1]} << 8);
    case BMF_24BPP: return row[3 * x] | (ULONG{row[3 * x + 1]} << 8) | (ULONG{row[3 * x + 2]} << 16);
    case BMF_32BPP:
      return row[4 * x] | (ULONG{row[4 * x + 1]} << 8) | (ULONG{row[4 * x + 2]} << 16) |
             (ULONG{row[4 * x + 3]} << 24);
    default: return 0;
  }
}

inline void WritePixel(const SURFOBJ& so, LONG x, LONG y, ULONG value) {
  BYTE* row = ScanLineOf(so, y);
  if (row == nullptr || x < 0 || x >= so.sizlBitmap.cx) return;
  switch (so.iBitmapFormat) {
    case BMF_1BPP: {
      BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<BYTE>((value & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case BMF_4BPP:
      if (x & 1)
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0xF0u) | (value & 0x0Fu));
      else
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & 0x0Fu) | ((value & 0x0Fu) << 4));
      break;
    case BMF_8BPP: row[x] = static_cast<BYTE>(value); break;
    case BMF_16BPP:
      for (int i = 0; i < 2; ++i) row[2 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    case BMF_24BPP:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    case BMF_32BPP:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    default: break;
  }
}

}  // namespace compat
