/*
 * Decodes a little-endian device font block and answers character widths from it, with each read
 * checked against the block's size. One group of functions copies header fields and metrics out of
 * the raw block. The other works on a width table: ParseDeviceFontHeader must fill it first, and
 * GetDeviceFontCharWidth then searches the positions and counts found there. The table's cursor
 * and ok flag are shared by its read helpers, so a lookup changes the table it is given. A
 * separate helper computes an integer hypotenuse.
 */
#include "render/entry/device_font_data.h"

#include <cmath>
#include <cstring>

namespace render {
namespace {

// Little-endian reads of the block, 0 for bytes past its end.
DWORD ReadLe(const BYTE* data, DWORD size, DWORD at, DWORD bytes) {
  DWORD value = 0;
  for (DWORD i = 0; i < bytes; ++i) {
    // The sum is made in 64 bits so that a position near the top of the 32-bit range cannot wrap
    // round to the start of the block. A value cut off by the end keeps the bytes that exist: a
    // last byte 0x34 read as a word gives 0x0034.
    const uint64_t pos = static_cast<uint64_t>(at) + i;
    if (pos < size) value |= static_cast<DWORD>(data[pos]) << (8 * i);
  }
  return value;
}
BYTE Byte(const BYTE* d, DWORD size, DWORD at) { return static_cast<BYTE>(ReadLe(d, size, at, 1)); }
WORD Word(const BYTE* d, DWORD size, DWORD at) { return static_cast<WORD>(ReadLe(d, size, at, 2)); }
DWORD Dword(const BYTE* d, DWORD size, DWORD at) { return ReadLe(d, size, at, 4); }

// Reads of the width table relative to its cursor; a read at or past the
// limit yields 0 and clears the ok flag.
WORD TableWord(DeviceFontWidthTable* t, uint64_t rel) {
  const uint64_t at = static_cast<uint64_t>(t->cursor) + rel;
  // Both bytes must lie below the limit: with a limit of 10, a word at 8 is read and one at 9 is
  // refused. The ok flag stays cleared over later good reads, so one check after several reads
  // covers them all.
  if (at + 2 > t->limit) {
    t->ok = 0;
    return 0;
  }
  return static_cast<WORD>(t->base[at] | (t->base[at + 1] << 8));
}
DWORD TableDword(DeviceFontWidthTable* t, uint64_t rel) {
  // If just one half lies outside, that half is 0 and the other is kept, so the result means
  // something only while ok is set.
  const WORD low = TableWord(t, rel);
  const WORD high = TableWord(t, rel + 2);
  return low | (static_cast<DWORD>(high) << 16);
}
BYTE TableByte(DeviceFontWidthTable* t, uint64_t rel) {
  const uint64_t at = static_cast<uint64_t>(t->cursor) + rel;
  if (at >= t->limit) {
    t->ok = 0;
    return 0;
  }
  return t->base[at];
}

// The NUL-ended text at `at` when its NUL lies inside the limit, else null.
const char* TextAt(const DeviceFontWidthTable* t, uint64_t at) {
  // The position counts from the base, not from the cursor, and a miss leaves the ok flag alone: a
  // missing text is not a failed read.
  if (at >= t->limit) return nullptr;
  const void* nul = std::memchr(t->base + at, 0, t->limit - at);
  return nul ? reinterpret_cast<const char*>(t->base + at) : nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ReadDeviceFontHeader(const BYTE* data, DWORD size, DeviceFontHeader* header) {
  if (!header) return false;
  *header = DeviceFontHeader{};
  if (!data) return false;
  DeviceFontHeader& h = *header;
  // Positions here are six higher than those ParseDeviceFontHeader uses for the same fields, such
  // as 45 against 39 for the face offset, because the two count from different starting points.
  h.verticalResolution = Word(data, size, 10);
  h.horizontalResolution = Word(data, size, 12);
  h.ascent = static_cast<SHORT>(Word(data, size, 14));
  h.internalLeading = static_cast<SHORT>(Word(data, size, 16));
  h.externalLeading = static_cast<SHORT>(Word(data, size, 18));
  h.italic = Byte(data, size, 20);
  h.underline = Byte(data, size, 21);
  h.strikeOut = Byte(data, size, 22);
  h.weight = Word(data, size, 23);
  h.charSet = Byte(data, size, 25);
  h.pitchAndFamily = Byte(data, size, 30);
  h.averageWidth = Word(data, size, 31);
  h.maximumWidth = Word(data, size, 33);
  h.firstChar = Byte(data, size, 35);
  h.lastChar = Byte(data, size, 36);
  h.defaultChar = Byte(data, size, 37);
  h.breakChar = Byte(data, size, 38);
  h.deviceNameOffset = Dword(data, size, 41);
  h.faceOffset = Dword(data, size, 45);
  h.extMetricsOffset = Dword(data, size, 59);
  h.extentOffset = Dword(data, size, 63);
  h.pairKerningOffset = Dword(data, size, 71);
  h.driverInfoOffset = Dword(data, size, 79);
  h.extensionOffset = Dword(data, size, 83);
  // A short block still has its fields filled as far as the bytes reach, with 0 for the rest; the
  // result tells whether the whole header was there.
  return size >= kDeviceFontDataPrefix + kDeviceFontHeaderBytes;
}

void ReadDeviceFontExtMetrics(const BYTE* data, DWORD size, BYTE out[kDeviceFontExtMetricsBytes]) {
  std::memset(out, 0, kDeviceFontExtMetricsBytes);
  if (!data || size <= kDeviceFontDataPrefix) return;
  // Only the low 16 bits count as the offset. A value of 0 means that the metrics follow the
  // header directly.
  DWORD offset = Dword(data, size, 59) & 0xFFFF;
  if (offset == 0) offset = kDeviceFontHeaderBytes;
  const uint64_t start = static_cast<uint64_t>(kDeviceFontDataPrefix) + offset;
  for (DWORD i = 0; i < kDeviceFontExtMetricsBytes; ++i) {
    if (start + i < size) out[i] = data[start + i];
  }
}

SHORT ExtMetricsValue(const BYTE* metrics, DWORD at) {
  if (!metrics || at + 2 > kDeviceFontExtMetricsBytes) return 0;
  // The bytes are joined first and then taken as signed, so 0xFF 0xFF gives -1.
  return static_cast<SHORT>(metrics[at] | (metrics[at + 1] << 8));
}

// Fills the table from the block, with the cursor at 0 so that positions count from the base. The
// block is not copied: the table and its text pointers refer into it, so it must outlive them. The
// result is 0 even when a read fell outside the limit; the ok flag records that until the next
// width lookup sets it again.
int ParseDeviceFontHeader(const BYTE* base, DeviceFontWidthTable* table, DWORD limit) {
  if (!base || !table) return -1;
  DeviceFontWidthTable& t = *table;
  t = DeviceFontWidthTable{};
  t.base = base;
  t.limit = limit;
  t.ok = 1;
  // The header's fields, at their positions from the base.
  t.faceOffset = static_cast<WORD>(TableDword(&t, 39));
  t.faceText = TextAt(&t, t.faceOffset);
  // The second text starts just after the first one's NUL. Taking the length is possible because
  // TextAt has already found that NUL inside the limit.
  t.secondText = t.faceText ? TextAt(&t, static_cast<uint64_t>(t.faceOffset) + std::strlen(t.faceText) + 1) : nullptr;
  t.idOffset = static_cast<WORD>(TableDword(&t, 73));
  const char* id = TextAt(&t, t.idOffset);
  // The id stays -1 unless the whole text is hexadecimal. "1F" gives 1 * 16 + 15 = 31; of a longer
  // text only the last four digits count, so "12345" gives 0x2345. "FFFF" also comes out as -1 and
  // cannot be told from no id.
  t.fontId = -1;
  if (id && *id) {
    DWORD value = 0;
    bool hex = true;
    for (const char* c = id; *c; ++c) {
      const int digit = HexDigit(*c);
      if (digit < 0) {
        hex = false;
        break;
      }
      value = (value << 4) | static_cast<DWORD>(digit);
    }
    if (hex) t.fontId = static_cast<SHORT>(value & 0xFFFF);
  }
  const WORD metrics = static_cast<WORD>(TableDword(&t, 53));
  t.deviceTextLength = static_cast<WORD>(TableDword(&t, 35) - metrics);
  t.metricsOffsetCopy = metrics;
  t.proportional = TableByte(&t, 24) & 1;
  t.averageWidth = TableWord(&t, 25);
  t.first = TableByte(&t, 29);
  t.last = TableByte(&t, 30);
  // A zero offset is replaced by the position after the header, while metricsOffsetCopy above
  // keeps the value as stored.
  t.metricsOffset = metrics ? metrics : static_cast<WORD>(kDeviceFontHeaderBytes);
  t.extentOffset = static_cast<WORD>(TableDword(&t, 57));
  t.extensionOffset = static_cast<WORD>(TableDword(&t, 77));
  if (t.extensionOffset) {
    const DWORD x = t.extensionOffset;
    t.extensionValue = TableWord(&t, x);
    // A table offset of 0 is a table the font does not have: position 0
    // is the header, not a count.
    const WORD ranges = TableWord(&t, x + 6);
    const WORD arrays = TableWord(&t, x + 10);
    const WORD pairs = TableWord(&t, x + 14);
    if (ranges) {
      // The entries start after the count word. The array table below has three words before its
      // entries, with its count in the third, hence 6 there.
      t.rangeEntries = static_cast<WORD>(ranges + 2);
      t.rangeCount = TableWord(&t, ranges);
    }
    if (arrays) {
      t.arrayEntries = static_cast<WORD>(arrays + 6);
      t.arrayValue = TableWord(&t, arrays);
      t.arrayCount = TableWord(&t, static_cast<uint64_t>(arrays) + 4);
    }
    if (pairs) {
      t.pairEntries = static_cast<WORD>(pairs + 2);
      t.pairCount = TableWord(&t, pairs);
    }
  }
  return 0;
}

WORD GetDeviceFontCharWidth(DeviceFontWidthTable* table, WORD code) {
  if (!table || !table->base) return kNoDeviceFontWidth;
  DeviceFontWidthTable& t = *table;
  // An earlier lookup may have left the cursor at a width array and the flag cleared, so both are
  // set again before any read.
  t.cursor = 0;
  t.ok = 1;
  // Codes from first to last are answered by the extent table alone, never by the extension. With
  // first 32, code 65 is read 66 bytes into it. A position outside the limit gives width 0, not
  // kNoDeviceFontWidth.
  if (code >= t.first && code <= t.last) {
    if (!t.extentOffset) return kNoDeviceFontWidth;
    return TableWord(&t, t.extentOffset + static_cast<uint64_t>(code - t.first) * 2);
  }
  if (!t.extensionOffset) return kNoDeviceFontWidth;
  WORD width = kNoDeviceFontWidth;
  if (t.pairCount) {
    // Entries of {code, width}, sorted by code.
    DWORD low = 0;
    DWORD high = t.pairCount;
    // The code, if present, lies in the half-open span from low to high, which shrinks on each
    // pass, so the loop ends even if the entries are not in order.
    while (low < high) {
      const DWORD mid = low + (high - low) / 2;
      const uint64_t entry = t.pairEntries + static_cast<uint64_t>(mid) * 4;
      const WORD c = TableWord(&t, entry);
      if (!t.ok) break;
      if (c == code) {
        width = TableWord(&t, entry + 2);
        break;
      }
      if (c < code) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
  }
  // A width with its high bit set counts as not found, so a pair entry holding 0x8001 also passes
  // the code on to the ranges.
  if (width & 0x8000) {
    width = kNoDeviceFontWidth;
    // Entries of {first, last, width}, where one width serves the whole range. They are tried in
    // table order, so the first of two overlapping ranges wins.
    for (DWORD i = 0; i < t.rangeCount; ++i) {
      const uint64_t entry = t.rangeEntries + static_cast<uint64_t>(i) * 6;
      const WORD first = TableWord(&t, entry);
      const WORD last = TableWord(&t, entry + 2);
      if (!t.ok) break;
      if (first <= code && code <= last) {
        width = TableWord(&t, entry + 4);
        break;
      }
    }
  }
  if (width & 0x8000) {
    width = kNoDeviceFontWidth;
    // Entries of {first, last, position}, where the position leads to an array with one width for
    // each code.
    for (DWORD i = 0; i < t.arrayCount; ++i) {
      const uint64_t entry = t.arrayEntries + static_cast<uint64_t>(i) * 8;
      const WORD first = TableWord(&t, entry);
      const WORD last = TableWord(&t, entry + 2);
      const DWORD array = TableDword(&t, entry + 4);
      if (!t.ok) break;
      if (first <= code && code <= last) {
        // Moving the cursor makes the next read relative to the array: with the array at 400 and
        // first 256, code 258 is read at 404. The entries themselves are relative to the base, so
        // the loop must end after this.
        t.cursor = array;
        width = TableWord(&t, static_cast<uint64_t>(code - first) * 2);
        if (!t.ok) width = 0;
        break;
      }
    }
  }
  return width;
}

// The length of the hypotenuse, rounded up to a whole number: 3 and 4 give 5, while 1 and 1 give
// 2.
ULONG IntHypot(LONG a, LONG b) {
  // The sign is removed in 64-bit unsigned arithmetic because the most negative LONG has no
  // positive counterpart in its own type.
  const uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(a)) : static_cast<uint64_t>(a);
  const uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
  if (x == 0) return static_cast<ULONG>(y);
  if (y == 0) return static_cast<ULONG>(x);
  // x * x + y * y <= 2^63: it fits, and its root fits 32 bits.
  const uint64_t sum = x * x + y * y;
  // The floating-point root is only a first guess, which the integer loops below move to the
  // smallest r with r * r >= sum. For a sum of 2 the guess is 1, and since 1 < 2 it goes up to 2.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(sum)));
  while (r > 0 && r * r >= sum && (r - 1) * (r - 1) >= sum) --r;
  while (r * r < sum) ++r;
  const uint64_t m = x > y ? x : y;
  if (r < m) r = m;
  return static_cast<ULONG>(r);
}

}  // namespace render
