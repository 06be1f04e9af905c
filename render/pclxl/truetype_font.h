// A TrueType font file as the font download reads it: the font's tables
// (from a single font or a face of a collection), the glyph count, the
// metrics and location formats, each glyph's outline bytes and metrics, the
// components of composite glyphs, and the two byte layouts the device takes
// a TrueType font in: the font header with its "GT" segment and the
// character data of one glyph.
//
// The file comes from the document: every offset and length read from it
// is checked against the file's size, and a font whose tables claim more
// than the file holds is refused.
//
//   TrueTypeFontInfo info;
//   if (ParseTrueTypeFontFile(bytes, size, u"DejaVu Sans", &info) != 0) ...;
//   DWORD length; const BYTE* glyph; bool composite;
//   LocateGlyphData(info, 36, &length, &glyph, &composite);
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

// The tables a font record keeps at most.
inline constexpr int kTrueTypeTableSlots = 19;
// The tag that ends a table list shorter than kTrueTypeTableSlots.
inline constexpr DWORD kTrueTypeTableEnd = 0xFFFFFFFF;
// The font tag of a face taken from a collection: "ttcf".
inline constexpr DWORD kTrueTypeCollectionTag = 0x74746366;
// The nesting of composite glyphs followed at most.
inline constexpr int kMaxCompositeDepth = 16;

// A four-character tag as the big-endian number of its bytes.
constexpr DWORD TrueTypeTag(const char (&text)[5]) {
  return (DWORD(BYTE(text[0])) << 24) | (DWORD(BYTE(text[1])) << 16) | (DWORD(BYTE(text[2])) << 8) | BYTE(text[3]);
}

struct TrueTypeTable {
  DWORD tag;  // the file's four bytes read big-endian
  const BYTE* data;
  DWORD length;
};

struct TrueTypeFontInfo {
  DWORD fontTag;            // the offset table's version, or kTrueTypeCollectionTag
  const BYTE* offsetTable;  // the font's offset table in the file
  WORD glyphCount;          // "maxp" numGlyphs
  WORD horizontalMetricsCount;  // "hhea" numberOfHMetrics
  DWORD vertical;               // 0
  WORD verticalMetricsCount;    // 0
  WORD locationFormat;          // "head" indexToLocFormat: 0 short offsets, else long
  TrueTypeTable tables[kTrueTypeTableSlots];  // in the directory's order
  // The whole file, the bound of every read.
  const BYTE* file;
  DWORD fileSize;
};

// Big-endian reads of the file's numbers.
inline WORD ReadBigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD ReadBigEndian32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

// Fills `info` from the `size` bytes of a TrueType file: a collection's face
// whose full name (platform 3, name 4) is `faceName` (NUL-terminated
// UTF-16), else the font at the file's start. 0; -1 for a file that is not
// a TrueType font or collection, a face the collection lacks, a table
// outside the file, or a missing or short "maxp", "hhea" or "head".
int ParseTrueTypeFontFile(const BYTE* file, DWORD size, const WCHAR* faceName, TrueTypeFontInfo* info);
// The offset table of the collection's face `faceName`: 0 with *offset from
// the file's start; -1 when no face has that full name.
int FindCollectionFont(const WCHAR* faceName, const BYTE* file, DWORD size, DWORD* offset);
// The table `tag`: 0 with its length and data; -1 with 0 and null.
int FindTrueTypeTable(const TrueTypeFontInfo& info, DWORD tag, DWORD* length, const BYTE** data);
// "maxp" numGlyphs; -1 (and *count 0) without "maxp".
int ReadGlyphCount(const TrueTypeFontInfo& info, WORD* count);
// The outline bytes of glyph `glyph` in "glyf" through "loca": 0 with the
// length and data (length 0 for an empty glyph, never composite) and
// whether it is composite (negative contour count); -1 for a glyph beyond
// the table or bytes outside "glyf".
int LocateGlyphData(const TrueTypeFontInfo& info, WORD glyph, DWORD* length, const BYTE** data, bool* composite);
// The advance width and left side bearing of glyph `glyph` from "hmtx"
// (the last full entry's advance and the trailing bearings past the
// metrics count). -1 (both 0) when "hmtx" does not hold them.
int ReadHorizontalMetrics(const TrueTypeFontInfo& info, WORD glyph, WORD* advance, int16_t* leftSideBearing);
// The components of a composite glyph's outline bytes, in order: at most
// `capacity` indices into `components`, their number in *count. -1 when a
// record runs past the glyph's bytes.
int ReadGlyphComponents(const BYTE* glyph, DWORD length, WORD* components, DWORD capacity, DWORD* count);

// The TrueType table checksum: the sum of the big-endian 32-bit words, the
// last one padded with zeros.
DWORD TrueTypeChecksum(const BYTE* data, DWORD length);

// The font header of a TrueType download: the PCL XL header (format 0,
// symbol set, TrueType scaling, `capacity` characters), the "GT" segment
// with the tables "cvt ", "fpgm", "gdir", "head", ("hhea", "hmtx" unless
// `withoutMetrics`), "maxp", "prep" of the font, and the end segment. A
// GlobalAlloc block the caller frees, its size in *size; null when memory
// runs out or the header would not fit 32 bits.
BYTE* BuildTrueTypeFontHeader(const TrueTypeFontInfo& info, bool withoutMetrics, WORD symbolSet, WORD capacity,
                              DWORD* size);
// The 24-byte header of a bitmap download ("BR" segment, the resolutions).
void BuildBitmapFontHeader(BYTE header[24], WORD symbolSet, WORD capacity, WORD resolutionX, WORD resolutionY);

// The character data of glyph `glyph` with outline bytes `data` of `length`
// (6 + length bytes; with metrics 10 + length, the advance and bearing
// first). A GlobalAlloc block the caller frees; null for no memory or a
// glyph of more than 65,527 bytes (its size field would overflow).
BYTE* BuildTrueTypeCharData(WORD glyph, const BYTE* data, DWORD length, bool withMetrics, WORD advance,
                            int16_t leftSideBearing, DWORD* size);

}  // namespace render
