// The font data block of a device font (the data of a kind-11 device-data
// record) and its width tables.
//
// Layout of the block (little-endian), positions from the block's first
// byte: 0 six bytes not interpreted; 6 font type; 8 point size; 10 vertical
// and 12 horizontal resolution; 14 ascent; 16 internal and 18 external
// leading; 20 italic, 21 underline, 22 strike-out flags (8 bits); 23 weight;
// 25 character set (8); 26 pixel width, 28 pixel height; 30 pitch and family
// (8, bit 0 proportional); 31 average width; 33 maximum width; 35 first, 36
// last, 37 default and 38 break character (8 each; default and break count
// from the first); 39 width bytes; then 32-bit offsets: 41 device name, 45
// face (two NUL-ended ANSI texts: the face text and a second text), 49 bits
// pointer, 53 bits, 57 (16 bits) size of the extension fields, 59 extended
// metrics (a 52-byte block; 0 means right after the header), 63 extent table
// (a 16-bit width per code, first to last), 67 origin table, 71 pair-kerning
// table ({first byte, second byte, int16 amount} ..., a zero entry ends it),
// 75 track-kerning table, 79 driver info (a NUL-ended hexadecimal text, the
// font id), 83 extended width tables (0: none). The header ends at 87.
// Every offset inside the data counts from byte 6, the header base.
//
// The extended width tables (codes outside first..last, the double-byte
// codes of a font) at X, positions from the base: X+6 the range table
// {count; {first, last, width}...}, X+10 the range-array table {32 bits;
// count; {first, last, 32-bit offset of one 16-bit width per code}...},
// X+14 the pair table {count; {code, width}... sorted by code}. Only the low
// 16 bits of the extended-metrics, extent and extension offsets are kept.
//
// Every read is bounded by the data's size: a read at or past it yields 0
// and clears the table's ok flag, so a truncated table answers widths of 0
// or none, never a read outside the block.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

// Bytes before the header base, and the header's size from the base.
inline constexpr DWORD kDeviceFontDataPrefix = 6;
inline constexpr DWORD kDeviceFontHeaderBytes = 81;
inline constexpr DWORD kDeviceFontExtMetricsBytes = 52;
// The width of a code the font has none for.
inline constexpr WORD kNoDeviceFontWidth = 0xFFFF;

// The header fields the driver uses, read from a font data block with every
// read bounded (a field past the block's end reads 0).
struct DeviceFontHeader {
  WORD verticalResolution;
  WORD horizontalResolution;
  SHORT ascent;
  SHORT internalLeading;
  SHORT externalLeading;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  WORD weight;
  BYTE charSet;
  BYTE pitchAndFamily;  // bit 0: proportional
  WORD averageWidth;
  WORD maximumWidth;
  BYTE firstChar;
  BYTE lastChar;
  BYTE defaultChar;  // from firstChar
  BYTE breakChar;    // from firstChar
  DWORD deviceNameOffset;
  DWORD faceOffset;
  DWORD extMetricsOffset;  // as stored (0: right after the header)
  DWORD extentOffset;
  DWORD pairKerningOffset;
  DWORD driverInfoOffset;
  DWORD extensionOffset;
};
// The header of the block `data` of `size` bytes (offsets from the block's
// first byte, the six-byte prefix included). False when the block is null
// or too short to hold the header: the fields it does not hold are 0.
bool ReadDeviceFontHeader(const BYTE* data, DWORD size, DeviceFontHeader* header);
// The 52-byte extended-metrics block (EXTTEXTMETRIC layout: 16-bit values,
// cap height at 14, x height at 16, lower-case ascent at 18, slant at 22,
// superscript 24, subscript 26, superscript size 28, subscript size 30,
// underline width 34, strike-out width 46) into `out`; bytes past the
// block's end are 0.
void ReadDeviceFontExtMetrics(const BYTE* data, DWORD size, BYTE out[kDeviceFontExtMetricsBytes]);
// The signed 16-bit value at byte `at` of an extended-metrics block.
SHORT ExtMetricsValue(const BYTE* metrics, DWORD at);

// A parsed font data block: the view the width lookups read through.
struct DeviceFontWidthTable {
  const BYTE* base;  // header base (data block + 6)
  DWORD cursor;      // added to every relative read
  DWORD limit;       // bytes from the base; 0: nothing can be read
  int32_t ok;        // 1; 0 after a read at or past the limit
  WORD faceOffset;
  const char* faceText;    // null when missing or not ended inside the data
  const char* secondText;  // likewise
  WORD idOffset;
  SHORT fontId;  // the hexadecimal driver-info text; -1 when missing or not hexadecimal
  WORD deviceTextLength;  // device-name offset - extended-metrics offset
  WORD metricsOffsetCopy;
  BYTE proportional;
  WORD averageWidth;
  BYTE first;
  BYTE last;
  WORD metricsOffset;    // 81 when stored as 0
  WORD extentOffset;     // 0: none
  WORD extensionOffset;  // 0: none (and every field below 0)
  WORD extensionValue;
  WORD rangeEntries;
  WORD rangeCount;
  WORD arrayEntries;
  WORD arrayValue;
  WORD arrayCount;
  WORD pairEntries;
  WORD pairCount;
};

// Fills `table` over the header base `base` with `limit` readable bytes.
// -1 when either pointer is null, else 0.
int ParseDeviceFontHeader(const BYTE* base, DeviceFontWidthTable* table, DWORD limit);
// The width of `code` in font units, kNoDeviceFontWidth when the font has
// none (also for a null table). Codes first..last come only from the extent
// table; other codes from the pair table, then the range table, then the
// range-array table (a width with the top bit set counts as none there).
WORD GetDeviceFontCharWidth(DeviceFontWidthTable* table, WORD code);

// The smallest r with r >= max(|a|, |b|) and r * r >= a * a + b * b.
ULONG IntHypot(LONG a, LONG b);

}  // namespace render
