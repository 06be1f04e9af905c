/*
 * Reads a TrueType font held in memory and builds the font headers and character data that a PCL
 * XL download sends. ParseTrueTypeFontFile comes first: it picks the font out of a plain file or a
 * collection and fills a TrueTypeFontInfo with pointers into the file bytes, which must therefore
 * outlive it. Glyph data, metrics and the outline header are then looked up through that record.
 * Readers return -1 on failure; the builders that allocate return null, and otherwise pass a
 * GlobalAlloc block to the caller.
 */
#include "render/pclxl/truetype_font.h"

#include <cstring>
#include <iterator>

#include "compat/memory.h"

namespace render {
namespace {

// The tables a font record keeps.
constexpr DWORD kKnownTags[] = {
    TrueTypeTag("cmap"), TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("glyf"), TrueTypeTag("GSUB"),
    TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"), TrueTypeTag("loca"), TrueTypeTag("maxp"),
    TrueTypeTag("mort"), TrueTypeTag("name"), TrueTypeTag("OS/2"), TrueTypeTag("PCLT"), TrueTypeTag("post"),
    TrueTypeTag("prep"), TrueTypeTag("vhea"), TrueTypeTag("vmtx"),
};

// The header's table sets, in directory order.
constexpr DWORD kSetWithMetrics[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("gdir"),
                                     TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"),
                                     TrueTypeTag("maxp"), TrueTypeTag("prep")};
// Leaves out hhea and hmtx; BuildTrueTypeCharData can carry the advance and the bearing with the
// character instead.
constexpr DWORD kSetWithoutMetrics[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("gdir"),
                                        TrueTypeTag("head"), TrueTypeTag("maxp"), TrueTypeTag("prep")};
// Not looked up in the font: the header gives it a directory entry with a tag and zeros.
constexpr DWORD kGdir = TrueTypeTag("gdir");

bool IsKnownTag(DWORD tag) {
  for (DWORD known : kKnownTags)
    if (known == tag) return true;
  return false;
}

// True when [offset, offset + length) lies inside `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

void PutBigEndian16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
void PutBigEndian32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

// Rounds up to a multiple of four, the alignment of tables in the header: 5 becomes 8, and 8 stays
// 8.
DWORD Padded(DWORD length) { return (length + 3u) & ~3u; }

// The directory entry of `tag` in the offset table at `at`: its offset and
// length, checked against the file. False when the font has none or it
// lies outside the file.
bool FindDirectoryEntry(const BYTE* file, DWORD size, DWORD at, DWORD tag, DWORD* offset, DWORD* length) {
  if (!Inside(at, 12, size)) return false;
  const WORD count = ReadBigEndian16(file + at + 4);
  for (DWORD i = 0; i < count; ++i) {
    // Computed in 64 bits because `at` can come from the file: near 0xFFFFFFFF a 32-bit sum would
    // wrap to a small offset and pass the check.
    const uint64_t entry = uint64_t(at) + 12 + 16ull * i;
    if (!Inside(entry, 16, size)) return false;
    if (ReadBigEndian32(file + entry) != tag) continue;
    *offset = ReadBigEndian32(file + entry + 8);
    *length = ReadBigEndian32(file + entry + 12);
    // The first entry with the tag decides; a duplicate after it is not tried when its range is
    // bad.
    return Inside(*offset, *length, size);
  }
  return false;
}

// True when the name table at `table` (of `length` bytes) has a full name
// (platform 3, name id 4) equal to `face`.
bool NameTableHasFullName(const BYTE* table, DWORD length, const WCHAR* face) {
  if (length < 6) return false;
  const WORD count = ReadBigEndian16(table + 2);
  // Counted from the start of the name table, not of the file.
  const WORD strings = ReadBigEndian16(table + 4);
  size_t faceLength = 0;
  while (face[faceLength]) ++faceLength;
  for (DWORD i = 0; i < count; ++i) {
    const uint64_t record = 6 + 12ull * i;
    if (!Inside(record, 12, length)) return false;
    const BYTE* r = table + record;
    if (ReadBigEndian16(r) != 3 || ReadBigEndian16(r + 6) != 4) continue;
    const WORD bytes = ReadBigEndian16(r + 8);
    const uint64_t start = uint64_t(strings) + ReadBigEndian16(r + 10);
    // Lengths are in bytes and names in UTF-16, so a face of 11 characters needs 22. A mismatch or
    // a bad range rules out this record only.
    if (!Inside(start, bytes, length) || bytes != faceLength * 2) continue;
    bool equal = true;
    for (size_t k = 0; k < faceLength && equal; ++k)
      equal = ReadBigEndian16(table + start + 2 * k) == static_cast<WORD>(face[k]);
    if (equal) return true;
  }
  return false;
}

}  // namespace

int FindCollectionFont(const WCHAR* faceName, const BYTE* file, DWORD size, DWORD* offset) {
  if (!faceName || !file || !offset || size < 12) return -1;
  const DWORD fonts = ReadBigEndian32(file + 8);
  for (DWORD i = 0; i < fonts; ++i) {
    const uint64_t slot = 12 + 4ull * i;
    // The font count comes from the file; this check ends the loop at the end of the data, however
    // large the count is.
    if (!Inside(slot, 4, size)) return -1;
    const DWORD at = ReadBigEndian32(file + slot);
    DWORD nameOffset = 0, nameLength = 0;
    // A font without a usable name table is passed over, so the ones after it can still match.
    if (!FindDirectoryEntry(file, size, at, TrueTypeTag("name"), &nameOffset, &nameLength)) continue;
    if (NameTableHasFullName(file + nameOffset, nameLength, faceName)) {
      *offset = at;
      return 0;
    }
  }
  return -1;
}

// Clears the record, finds the offset table, notes the known tables and caches three values from
// maxp, hhea and head, all of which are required. A missing loca or glyf passes here and fails
// later in LocateGlyphData. After -1 the record may be partly filled.
int ParseTrueTypeFontFile(const BYTE* file, DWORD size, const WCHAR* faceName, TrueTypeFontInfo* info) {
  if (!file || !info || size < 12) return -1;
  *info = TrueTypeFontInfo{};
  info->file = file;
  info->fileSize = size;
  DWORD at = 0;
  if (ReadBigEndian32(file) == kTrueTypeCollectionTag) {
    // A collection holds several fonts, so a face name is needed to choose one; a plain file
    // ignores it.
    if (!faceName || FindCollectionFont(faceName, file, size, &at) != 0) return -1;
    info->fontTag = kTrueTypeCollectionTag;
  } else {
    info->fontTag = ReadBigEndian32(file);
  }
  if (!Inside(at, 12, size)) return -1;
  info->offsetTable = file + at;
  const WORD count = ReadBigEndian16(file + at + 4);
  int recorded = 0;
  for (DWORD i = 0; i < count && recorded < kTrueTypeTableSlots; ++i) {
    const uint64_t entry = uint64_t(at) + 12 + 16ull * i;
    if (!Inside(entry, 16, size)) return -1;
    const DWORD tag = ReadBigEndian32(file + entry);
    // Comes before the range check, so a bad entry for a table that is not kept does not reject
    // the font.
    if (!IsKnownTag(tag)) continue;
    const DWORD offset = ReadBigEndian32(file + entry + 8);
    const DWORD length = ReadBigEndian32(file + entry + 12);
    if (!Inside(offset, length, size)) return -1;
    info->tables[recorded++] = TrueTypeTable{tag, file + offset, length};
  }
  // The end mark is written only when a slot is left; with a full array, FindTrueTypeTable stops
  // at the array's end.
  if (recorded < kTrueTypeTableSlots) info->tables[recorded].tag = kTrueTypeTableEnd;

  DWORD length = 0;
  const BYTE* data = nullptr;
  // Each minimum length covers the last byte read: the glyph count ends at byte 6 of maxp, the
  // metrics count at byte 36 of hhea.
  if (FindTrueTypeTable(*info, TrueTypeTag("maxp"), &length, &data) != 0 || length < 6) return -1;
  info->glyphCount = ReadBigEndian16(data + 4);
  if (FindTrueTypeTable(*info, TrueTypeTag("hhea"), &length, &data) != 0 || length < 36) return -1;
  info->horizontalMetricsCount = ReadBigEndian16(data + 34);
  if (FindTrueTypeTable(*info, TrueTypeTag("head"), &length, &data) != 0 || length < 54) return -1;
  info->locationFormat = ReadBigEndian16(data + 50);
  return 0;
}

// Either output may be null, and both are cleared first, so a missing table reads as empty. The
// data pointer leads into the font file; nothing is copied.
int FindTrueTypeTable(const TrueTypeFontInfo& info, DWORD tag, DWORD* length, const BYTE** data) {
  if (length) *length = 0;
  if (data) *data = nullptr;
  for (const TrueTypeTable& table : info.tables) {
    if (table.tag == kTrueTypeTableEnd) break;
    if (table.tag != tag) continue;
    if (length) *length = table.length;
    if (data) *data = table.data;
    return 0;
  }
  return -1;
}

// Reads maxp again instead of using info.glyphCount. A null count merely tests that the table is
// usable.
int ReadGlyphCount(const TrueTypeFontInfo& info, WORD* count) {
  if (count) *count = 0;
  DWORD length = 0;
  const BYTE* data = nullptr;
  if (FindTrueTypeTable(info, TrueTypeTag("maxp"), &length, &data) != 0 || length < 6) return -1;
  if (count) *count = ReadBigEndian16(data + 4);
  return 0;
}

// The glyph runs from its own loca entry to the next one, so two entries are read. A glyph without
// an outline, such as a space, has equal entries: the result is 0 with length 0, which is not an
// error.
int LocateGlyphData(const TrueTypeFontInfo& info, WORD glyph, DWORD* length, const BYTE** data, bool* composite) {
  *length = 0;
  *data = nullptr;
  *composite = false;
  DWORD locaLength = 0, glyfLength = 0;
  const BYTE* loca = nullptr;
  const BYTE* glyf = nullptr;
  if (FindTrueTypeTable(info, TrueTypeTag("loca"), &locaLength, &loca) != 0) return -1;
  if (FindTrueTypeTable(info, TrueTypeTag("glyf"), &glyfLength, &glyf) != 0) return -1;
  uint64_t start = 0, end = 0;
  if (info.locationFormat != 0) {
    if (!Inside(4ull * glyph, 8, locaLength)) return -1;
    start = ReadBigEndian32(loca + 4ull * glyph);
    end = ReadBigEndian32(loca + 4ull * glyph + 4);
  } else {
    if (!Inside(2ull * glyph, 4, locaLength)) return -1;
    // The short format stores half offsets. Glyph 3 reads bytes 6 and 8 of loca; values 50 and 80
    // give the range 100 to 160, a length of 60.
    start = 2ull * ReadBigEndian16(loca + 2ull * glyph);
    end = 2ull * ReadBigEndian16(loca + 2ull * glyph + 2);
  }
  if (end < start || !Inside(start, end - start, glyfLength)) return -1;
  *length = static_cast<DWORD>(end - start);
  *data = glyf + start;
  if (*length != 0) {
    // The contour count takes two bytes; a negative one marks a composite glyph.
    if (*length < 2) return -1;
    *composite = static_cast<int16_t>(ReadBigEndian16(*data)) < 0;
  }
  return 0;
}

// The first horizontalMetricsCount glyphs have pairs of advance and bearing, four bytes each.
// Later glyphs share the last advance and have only a bearing in the array after the pairs.
int ReadHorizontalMetrics(const TrueTypeFontInfo& info, WORD glyph, WORD* advance, int16_t* leftSideBearing) {
  *advance = 0;
  *leftSideBearing = 0;
  DWORD length = 0;
  const BYTE* hmtx = nullptr;
  if (FindTrueTypeTable(info, TrueTypeTag("hmtx"), &length, &hmtx) != 0) return -1;
  const DWORD c = info.horizontalMetricsCount;
  uint64_t advanceAt = 0, bearingAt = 0;
  if (c == 0) {
    advanceAt = 0;
    bearingAt = 2;
  } else if (c == info.glyphCount || glyph < c) {
    advanceAt = 4ull * glyph;
    bearingAt = advanceAt + 2;
  } else {
    advanceAt = 4ull * (c - 1);
    // This is 4c + 2(glyph - c) in short form. With c = 3 and glyph 5, the advance is at byte 8
    // and the bearing at 16: 12 bytes of pairs, then two bearings skipped.
    bearingAt = 2ull * (c + glyph);
  }
  if (!Inside(advanceAt, 2, length) || !Inside(bearingAt, 2, length)) return -1;
  *advance = ReadBigEndian16(hmtx + advanceAt);
  *leftSideBearing = static_cast<int16_t>(ReadBigEndian16(hmtx + bearingAt));
  return 0;
}

// Meant for a glyph that LocateGlyphData reports as composite, since the bytes after the header
// are read as component records. On -1, count still tells how many indices were stored.
int ReadGlyphComponents(const BYTE* glyph, DWORD length, WORD* components, DWORD capacity, DWORD* count) {
  *count = 0;
  // Skips the contour count and the bounding box.
  uint64_t at = 10;
  for (;;) {
    if (!Inside(at, 4, length)) return -1;
    const WORD flags = ReadBigEndian16(glyph + at);
    const WORD index = ReadBigEndian16(glyph + at + 2);
    // More components than the caller has room for is a failure, not a shortened list.
    if (*count >= capacity) return -1;
    components[(*count)++] = index;
    // A record's size depends on its flags: word or byte arguments, then one scale, two scales or
    // a 2 x 2 matrix. Flags 0x0021 give 4 + 4 = 8 bytes, and bit 0x0020 says that another record
    // follows at byte 18.
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    if (flags & 0x0040) at += 4;
    if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) break;
  }
  // The last record must end inside the glyph too.
  return at <= length ? 0 : -1;
}

// Sums big-endian words modulo 2^32, filling a short last word with zeros: 00 00 00 01 02 gives 1
// + 0x02000000 = 0x02000001.
DWORD TrueTypeChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  DWORD i = 0;
  for (; i + 4 <= length; i += 4) sum += ReadBigEndian32(data + i);
  if (i < length) {
    BYTE last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, length - i);
    sum += ReadBigEndian32(last);
  }
  return sum;
}

// Lays out 8 bytes of header, a GT segment with a small TrueType file of the chosen tables, and an
// end segment. Sizes are summed first so that one allocation suffices; the sizing and the copying
// loop must agree on lookup and padding.
BYTE* BuildTrueTypeFontHeader(const TrueTypeFontInfo& info, bool withoutMetrics, WORD symbolSet, WORD capacity,
                              DWORD* size) {
  if (size) *size = 0;
  const DWORD* set = withoutMetrics ? kSetWithoutMetrics : kSetWithMetrics;
  const DWORD n = withoutMetrics ? DWORD(std::size(kSetWithoutMetrics)) : DWORD(std::size(kSetWithMetrics));
  uint64_t tablesBytes = 0;
  for (DWORD i = 0; i < n; ++i) {
    DWORD length = 0;
    if (set[i] != kGdir && FindTrueTypeTable(info, set[i], &length, nullptr) == 0) tablesBytes += Padded(length);
  }
  // The 32 is 8 for the header, 6 for the segment's tag and size, 12 for the offset table and 6
  // for the end segment.
  const uint64_t total = 32ull + 16ull * n + tablesBytes;
  if (total > 0xFFFFFFFFull - 16) return nullptr;
  // GPTR clears the block, and the code below relies on it for the gdir entry, the padding between
  // tables and the zero size of the end segment.
  auto* header = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(total)));
  if (!header) return nullptr;
  header[0] = 0;  // format
  header[1] = 0;  // orientation
  PutBigEndian16(header + 2, symbolSet);
  header[4] = 1;  // TrueType scaling
  header[5] = 0;  // variety
  PutBigEndian16(header + 6, capacity);
  header[8] = 'G';
  header[9] = 'T';
  // The segment size leaves out its own tag and size fields.
  PutBigEndian32(header + 10, static_cast<DWORD>(12 + 16ull * n + tablesBytes));
  PutBigEndian32(header + 14, info.fontTag);
  PutBigEndian16(header + 18, static_cast<WORD>(n));
  DWORD power = 1, selector = 0;
  // Finds the largest power of two not above n for the search fields. Six tables give 4 and 2,
  // hence 64, 2 and 32; eight give 128, 3 and 0.
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  PutBigEndian16(header + 20, static_cast<WORD>(16 * power));
  PutBigEndian16(header + 22, static_cast<WORD>(selector));
  PutBigEndian16(header + 24, static_cast<WORD>(16 * n - 16 * power));
  BYTE* entry = header + 26;
  // Table offsets count from the offset table, as in a font file. For six tables the first is 108,
  // which is byte 122 of the block.
  DWORD next = 12 + 16 * n;  // from byte 14
  for (DWORD i = 0; i < n; ++i) {
    if (set[i] == kGdir) {
      PutBigEndian32(entry, kGdir);
      // Only the tag is written, and next stays put because no data belongs to the entry.
      entry += 16;
      continue;
    }
    DWORD length = 0;
    const BYTE* data = nullptr;
    if (FindTrueTypeTable(info, set[i], &length, &data) != 0) continue;
    PutBigEndian32(entry, set[i]);
    PutBigEndian32(entry + 4, TrueTypeChecksum(data, length));
    PutBigEndian32(entry + 8, next);
    PutBigEndian32(entry + 12, length);
    if (length) std::memcpy(header + 14 + next, data, length);
    next += Padded(length);
    entry += 16;
  }
  // The end segment: 0xFFFF and four zero bytes.
  PutBigEndian16(header + 14 + next, 0xFFFF);
  *size = static_cast<DWORD>(total);
  return header;
}

// Fills 24 bytes: 8 of header, a BR segment of 6 + 4 and an end segment of 6.
void BuildBitmapFontHeader(BYTE header[24], WORD symbolSet, WORD capacity, WORD resolutionX, WORD resolutionY) {
  std::memset(header, 0, 24);
  PutBigEndian16(header + 2, symbolSet);
  header[4] = 254;  // bitmap
  PutBigEndian16(header + 6, capacity);
  header[8] = 'B';
  header[9] = 'R';
  // The segment's data is the two 16-bit resolutions.
  PutBigEndian32(header + 10, 4);
  PutBigEndian16(header + 14, resolutionX);
  PutBigEndian16(header + 16, resolutionY);
  // The end segment's four size bytes are already zero from the memset.
  PutBigEndian16(header + 18, 0xFFFF);
}

// Puts a 6-byte head, or a 10-byte one with metrics, before the outline. An empty glyph has a head
// and no data.
BYTE* BuildTrueTypeCharData(WORD glyph, const BYTE* data, DWORD length, bool withMetrics, WORD advance,
                            int16_t leftSideBearing, DWORD* size) {
  *size = 0;
  const DWORD head = withMetrics ? 10 : 6;
  // The size field has 16 bits and counts itself and the rest of the head, so the outline may have
  // at most 65527 bytes with metrics and 65531 without.
  if (length > 0xFFFFu - (head - 2)) return nullptr;
  // An empty glyph gets one byte more than *size reports.
  auto* out = static_cast<BYTE*>(GlobalAlloc(GPTR, head + length + (length == 0 ? 1 : 0)));
  if (!out) return nullptr;
  out[0] = 1;
  out[1] = withMetrics ? 1 : 0;
  // Counts from byte 2 on: 100 bytes of outline with metrics give 108, while *size is 110.
  PutBigEndian16(out + 2, static_cast<WORD>(length + head - 2));
  if (withMetrics) {
    PutBigEndian16(out + 4, static_cast<WORD>(leftSideBearing));
    PutBigEndian16(out + 6, advance);
    PutBigEndian16(out + 8, glyph);
  } else {
    PutBigEndian16(out + 4, glyph);
  }
  if (length) std::memcpy(out + head, data, length);
  *size = head + length;
  return out;
}

}  // namespace render
