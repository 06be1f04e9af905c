/*
 * Builds two records of a fax job and writes them to the job's output: the page texts and the
 * document's name. For the page texts, WriteJobSettingsRecord gathers the settings, asks
 * EstimateFaxTextRecordSize for a buffer size and lets ComposeFaxTextRecord fill it. Both collect
 * the same items through CollectFaxPageItems, which walks four layout sections, picks a text for
 * each entry and places it in lines. Composing then looks up each item's device font for its
 * character widths. The bytes go through FaxRecordWriter, which remembers a failure, so the
 * estimate must stay an upper bound of what is composed.
 */
#include "render/pclxl/fax_text_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/resource.h"
#include "render/entry/ansi_text.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_data_set.h"
#include "render/entry/device_font_data.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/job/job_output_start.h"

namespace render {
namespace {

constexpr WORD kDdmResolutionX = 20;
constexpr WORD kDdmResolutionY = 21;
constexpr WORD kDdmDocumentPath = 1830;
constexpr WORD kDdm4111 = 4111;
constexpr WORD kDdm5141 = 5141;
constexpr WORD kDdm5142 = 5142;
constexpr WORD kDdm5143 = 5143;
constexpr WORD kDdm5144 = 5144;
constexpr WORD kDdm5145 = 5145;
constexpr WORD kDevicePropertyFontIds = 27;
constexpr WORD kFontRecordKind = 11;

constexpr DWORD kTextRecordHeaderBytes = 19;
constexpr BYTE kTextRecordHeader[kTextRecordHeaderBytes] = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0x00, 0x00,
                                                            0x00, 0x0D, 'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00};
// The starting value before the first item. The layout tables do not use it, so the first item
// writes its font selection.
constexpr WORD kNoFontKind = 0xFFFF;
constexpr DWORD kMostNameBytes = 255;
// The fixed 29 bytes are two tag bytes, a two-byte length, six floats of four bytes and a closing
// byte; with the longest name a record has 284.
constexpr DWORD kNameRecordBytes = 29 + kMostNameBytes;
constexpr size_t kBaseNameChars = 256;

// Fields of the destination record: the 16-bit values and the texts with
// the bytes each may take.
constexpr size_t kDestinationKind = 0;         // 1: no name line
constexpr size_t kDestinationName = 2;         // to 260
constexpr size_t kDestinationPrefixKind = 260;  // 1 or 2: the prefix of the name line
constexpr size_t kDestinationText262 = 262;    // to 344
constexpr size_t kDestinationText344 = 344;    // to 742

// The layout entries of both variants: where they differ, the second
// variant's value follows; `firstOnly` entries are not in the second.
struct SectionEntry {
  // Source 1 is a caption found by stringId in any section. The other numbers are read together
  // with the section: source 4 is a field of the destination record in section 2 but a setting in
  // section 3. Source 8 also makes PlaceFaxPageItem shrink long texts.
  WORD source;
  WORD stringId;  // first variant; the second takes the next id
  // The size is in tenths of a point, so 145 is 14.5 points.
  WORD fontKind, rightAligned, baseline, size;
  // Positions are tenths of a millimetre: 350 is 35 mm. A right-aligned entry gives its right edge
  // here.
  int16_t x, secondX, y;
  // The bytes are counted in the ANSI form of the text and matter only with more than one line;
  // the step is in the unit of y.
  WORD lineBytes, lines, lineStep;
  bool firstOnly;
};

constexpr SectionEntry kSection1[] = {
    {1, 1774, 1, 1, 0, 100, 1750, 1750, 518, 0, 1, 0, false},
    {0, 0, 1, 1, 0, 100, 1397, 1715, 518, 0, 1, 0, false},
};
// Seven entries in the first variant and five in the second, which leaves out sources 3 and 5.
constexpr SectionEntry kSection2[] = {
    {1, 1776, 1, 0, 0, 110, 350, 350, 680, 0, 1, 0, false},  {2, 0, 1, 0, 0, 145, 680, 680, 669, 40, 1, 0, false},
    {3, 0, 1, 0, 0, 120, 1708, 1708, 676, 0, 1, 0, true},    {4, 0, 1, 0, 0, 90, 680, 680, 762, 40, 2, 40, false},
    {5, 0, 1, 1, 0, 90, 1750, 1750, 762, 0, 1, 0, true},     {7, 1778, 1, 0, 0, 90, 350, 350, 870, 0, 1, 0, false},
    {8, 0, 1, 0, 0, 120, 680, 680, 864, 100, 1, 0, false},
};
constexpr SectionEntry kSection3[] = {
    {1, 1780, 1, 0, 0, 110, 350, 350, 1021, 0, 1, 0, false}, {2, 0, 1, 0, 0, 145, 680, 680, 1010, 40, 1, 0, false},
    {4, 0, 1, 0, 0, 90, 680, 680, 1101, 40, 5, 40, false},   {1, 1782, 1, 0, 0, 90, 350, 350, 1335, 0, 1, 0, false},
    {6, 0, 1, 0, 0, 140, 680, 680, 1323, 30, 1, 0, false},   {1, 1784, 1, 0, 0, 90, 350, 350, 1418, 0, 1, 0, false},
    {8, 0, 1, 0, 0, 140, 680, 680, 1406, 30, 1, 0, false},
};
constexpr SectionEntry kSection4[] = {
    {1, 1786, 1, 0, 0, 100, 350, 350, 1650, 0, 1, 0, false}, {9, 0, 1, 0, 0, 130, 680, 680, 1640, 40, 1, 0, false},
    {1, 1788, 1, 0, 0, 90, 350, 350, 1744, 0, 1, 0, false},  {10, 0, 1, 0, 0, 110, 680, 680, 1744, 40, 16, 49, false},
};

std::span<const SectionEntry> Section(int section) {
  switch (section) {
    case 1: return kSection1;
    case 2: return kSection2;
    case 3: return kSection3;
    case 4: return kSection4;
    default: return {};
  }
}

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The UTF-16 text of the field of `bytes` at `at`: to its NUL or the
// field's end.
std::u16string FieldText(const BYTE* at, size_t bytes) {
  std::u16string text;
  // Whole pairs are read, so an odd last byte is left out and a field without a NUL ends at its
  // size.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const WORD c = Le16(at + i);
    if (c == 0) break;
    text.push_back(static_cast<char16_t>(c));
  }
  return text;
}

std::u16string Caption(UINT id) {
  HMODULE module = ResourceLibrary();
  if (!module) return {};
  WCHAR buffer[kFaxCaptionChars] = {};
  const int n = LoadStringW(module, id, buffer, kFaxCaptionChars);
  // A string that is missing or cannot be loaded becomes an empty text, and CollectFaxPageItems
  // places nothing for that.
  return n > 0 ? std::u16string(buffer, static_cast<size_t>(std::min(n, kFaxCaptionChars - 1))) : std::u16string();
}

std::u16string DdmBlockText(const BYTE* block, WORD id) {
  for (const FaxDdmBlockField& field : kFaxDdmBlockFields)
    if (field.id == id) return FieldText(block + field.offset, field.size);
  return {};
}
// An id the field table does not have reads as 0, the same as a field that holds 0.
WORD DdmBlockWord(const BYTE* block, WORD id) {
  for (const FaxDdmBlockField& field : kFaxDdmBlockFields)
    if (field.id == id) return Le16(block + field.offset);
  return 0;
}

// At most `most` of the ANSI `bytes`, never half a double-byte character.
std::string CutAnsi(std::string bytes, size_t most) {
  if (bytes.size() <= most) return bytes;
  size_t cut = 0;
  while (cut < most) {
    // A lead byte takes its trail byte along. With a limit of 3, two single bytes followed by a
    // pair are cut to 2 bytes, since the pair would end at 4. A lead byte at the very end counts
    // as one.
    const size_t width = IsDBCSLeadByte(static_cast<BYTE>(bytes[cut])) && cut + 1 < bytes.size() ? 2 : 1;
    if (cut + width > most) break;
    cut += width;
  }
  bytes.resize(cut);
  return bytes;
}

// The ANSI bytes of `text`, cut as CutAnsi cuts.
std::string AnsiOf(const std::u16string& text, size_t most) {
  DWORD length = 0;
  CHAR* ansi = WideToAnsiCopy(text.c_str(), &length);
  if (!ansi) return {};
  std::string bytes(ansi, length);
  GlobalFree(ansi);
  return CutAnsi(std::move(bytes), most);
}

// Turns the marker for a missing value into 0, so that the marker itself never reaches a record.
uintptr_t QueryNumber(RenderPdev* pdev, WORD id, WORD type, WORD size) {
  const uintptr_t value = QueryDdmValue(pdev, id, type, size);
  return value == kDdmNoValue ? 0 : value;
}

// The UTF-16 text of a setting into the field of `bytes` at `to`, cut to
// it (with its NUL when that fits); zeros when it has none.
void CopyText(RenderPdev* pdev, WORD id, BYTE* to, size_t bytes) {
  std::memset(to, 0, bytes);
  const uintptr_t value = QueryDdmValue(pdev, id, kDdmText, sizeof(uintptr_t));
  if (value == kDdmNoValue || value == 0) return;
  const auto* text = reinterpret_cast<const WCHAR*>(value);
  // The characters are stored low byte first, the order FieldText reads. A field of 12 bytes takes
  // six characters; a text that fills it has no NUL, which FieldText allows for.
  for (size_t i = 0; (i + 1) * 2 <= bytes; ++i) {
    to[2 * i] = static_cast<BYTE>(text[i]);
    to[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    if (text[i] == 0) break;
  }
}

int16_t Trunc(double v) { return static_cast<int16_t>(std::trunc(v)); }

// A setting without a value gives 0, and the positions and advances computed from it become 0 too.
int16_t ResolutionOf(RenderPdev* pdev, WORD id) {
  const uintptr_t value = QueryDdmValue(pdev, id, kDdmInt16, 2);
  return value == kDdmNoValue ? 0 : static_cast<int16_t>(value);
}

FaxLayoutEntry LayoutEntryOf(const SectionEntry& e, bool second) {
  FaxLayoutEntry entry{};
  entry.source = e.source;
  // Caption 1774 of the first variant becomes 1775 in the second. An id of 0 means no caption and
  // must stay 0.
  entry.stringId = e.stringId != 0 && second ? static_cast<WORD>(e.stringId + 1) : e.stringId;
  entry.fontKind = e.fontKind;
  entry.rightAligned = e.rightAligned;
  entry.baseline = e.baseline;
  entry.size = e.size;
  entry.x = second ? e.secondX : e.x;
  entry.y = e.y;
  entry.lineBytes = e.lineBytes;
  entry.lines = e.lines;
  entry.lineStep = e.lineStep;
  return entry;
}

// The text an entry of `section` shows; empty for none.
std::u16string EntryText(int section, const FaxLayoutEntry& entry, const BYTE* destination, const BYTE* block,
                         const FaxValueBlock& values) {
  if (entry.source == 1) return Caption(entry.stringId);
  // A 1 in this setting replaces the destination's own text in section 2 by setting 1806 and
  // leaves the section's other texts empty, apart from the source 1 caption.
  const bool suppressed = DdmBlockWord(block, 379) == 1;
  switch (section) {
    case 1:
      return entry.source == 0 ? DdmBlockText(block, 1805) : std::u16string();
    case 2: {
      // Shared by sources 7 and 8, so that the caption of the name line and the name itself appear
      // or vanish together.
      const bool nameLine = !suppressed && Le16(destination + kDestinationKind) != 1;
      switch (entry.source) {
        case 2:
          return suppressed ? DdmBlockText(block, 1806) : FieldText(destination + kDestinationText262, 82);
        case 3:
          if (suppressed) return {};
          switch (DdmBlockWord(block, 1807)) {
            case 1: return Caption(kFaxUrgentString);
            case 2: return Caption(kFaxReviewString);
            default: return {};
          }
        case 4:
          return suppressed ? std::u16string() : FieldText(destination + kDestinationText344, 398);
        case 5:
          if (suppressed) return {};
          switch (DdmBlockWord(block, 1808)) {
            case 1: return Caption(kFaxReplyString);
            case 2: return Caption(kFaxCommentString);
            default: return {};
          }
        case 7:
          return nameLine ? Caption(entry.stringId) : std::u16string();
        case 8: {
          if (!nameLine) return {};
          std::u16string prefix;
          // The prefix needs both this setting and a destination prefix kind of 1 or 2; otherwise
          // the name stands alone.
          if (DdmBlockWord(block, 1809) == 1) {
            switch (Le16(destination + kDestinationPrefixKind)) {
              case 1: prefix = FieldText(values.ddm5143, 12); break;
              case 2: prefix = FieldText(values.ddm5141, 12); break;
              default: break;
            }
          }
          return prefix + FieldText(destination + kDestinationName, kDestinationPrefixKind - kDestinationName);
        }
        default:
          return {};
      }
    }
    case 3:
      switch (entry.source) {
        case 2: return DdmBlockText(block, 1820);
        case 4: return DdmBlockText(block, 1821);
        case 6: return DdmBlockText(block, 1822);
        case 8: return DdmBlockText(block, 1823);
        default: return {};
      }
    case 4:
      switch (entry.source) {
        // The length of a field is the distance to the start of the next one, or to the end of the
        // record for the last.
        case 9: return FieldText(destination + kFaxRecordSenderText, kFaxRecordNoteText - kFaxRecordSenderText);
        case 10:
          return FieldText(destination + kFaxRecordNoteText, kFaxDestinationRecordBytes - kFaxRecordNoteText);
        default: return {};
      }
    default:
      return {};
  }
}

void AppendItem(FaxTextItem* items, DWORD* count, int16_t x, int16_t y, int16_t size, int16_t fontKind,
                const WCHAR* text) {
  // Items beyond the capacity are dropped without an error, so the page keeps those placed first.
  if (*count >= kFaxItemCapacity) return;
  FaxTextItem& item = items[(*count)++];
  item = FaxTextItem{};
  item.x = x;
  item.y = y;
  item.size = size;
  item.fontKind = fontKind;
  // Counts to the NUL or the item's limit, whichever comes first; the terminator is written behind
  // the copied part.
  size_t n = 0;
  while (text[n] && n < kFaxItemChars) ++n;
  // Never half a surrogate pair at the cut.
  if (n == kFaxItemChars && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::memcpy(item.text, text, n * sizeof(WCHAR));
  item.text[n] = 0;
}

}  // namespace

// Once a write does not fit, ok stays false and later writes do nothing, so callers can write a
// whole record and test ok once at the end. Comparing with the room left, and not adding to used,
// avoids an overflow, as used never passes capacity.
void FaxRecordWriter::Bytes(const void* bytes, DWORD length) {
  if (!ok || !out || length > capacity - used) {
    ok = false;
    return;
  }
  if (length) std::memcpy(out + used, bytes, length);
  used += length;
}

void FaxRecordWriter::Byte(BYTE value) { Bytes(&value, 1); }

// Numbers in the records have their high byte first, unlike the fields read by Le16: 0x0102 is
// written as 01 02.
void FaxRecordWriter::UInt16(WORD value) {
  const BYTE b[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  Bytes(b, 2);
}

// The bit pattern is copied out and written from the top: 1.0 becomes 3F 80 00 00.
void FaxRecordWriter::Float(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const BYTE b[4] = {static_cast<BYTE>(bits >> 24), static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8),
                     static_cast<BYTE>(bits)};
  Bytes(b, 4);
}

// Copies a section with the values of the wanted variant. The caller's array needs room for seven
// entries, the most a section has; an unknown section gives none.
size_t GetFaxLayoutSection(int section, bool secondVariant, FaxLayoutEntry* entries) {
  if (!entries) return 0;
  size_t n = 0;
  for (const SectionEntry& e : Section(section)) {
    if (e.firstOnly && secondVariant) continue;
    entries[n++] = LayoutEntryOf(e, secondVariant);
  }
  return n;
}

// The length is in bytes, so a double-byte character counts as two. The caller frees the result
// with GlobalFree.
CHAR* WideToAnsiCopy(const WCHAR* wide, DWORD* length) {
  if (length) *length = 0;
  CHAR* ansi = WideToAnsiAlloc(wide);
  if (ansi && length) *length = static_cast<DWORD>(std::strlen(ansi));
  return ansi;
}

WCHAR* AnsiToWideCopy(const CHAR* ansi, DWORD ansiLength, DWORD* length) {
  if (length) *length = 0;
  if (!ansi) return nullptr;
  // The input need not end with a NUL, as SplitFaxText passes pieces from the middle of a text;
  // the extra zeroed byte ends the copy.
  auto* text = static_cast<CHAR*>(GlobalAlloc(GPTR, ansiLength + 1));
  if (!text) return nullptr;
  std::memcpy(text, ansi, ansiLength);
  WCHAR* wide = AnsiToWideAlloc(text);
  GlobalFree(text);
  if (wide && length) *length = static_cast<DWORD>(std::char_traits<char16_t>::length(wide));
  return wide;
}

// Appends one converted line and raises the count only on success, so the count is always the
// number of lines to free. The caller must have room for one more.
int MakeFaxLineText(const CHAR* ansi, DWORD length, WCHAR** lines, DWORD* count) {
  if (!ansi || !lines || !count) return 0;
  WCHAR* wide = AnsiToWideCopy(ansi, length, nullptr);
  if (!wide) return 0;
  lines[(*count)++] = wide;
  return 1;
}

void FreeFaxLines(WCHAR** lines, DWORD count) {
  if (!lines) return;
  for (DWORD i = 0; i < count; ++i)
    if (lines[i]) GlobalFree(lines[i]);
  GlobalFree(lines);
}

// Breaks a text at CR LF pairs and wherever the next character would pass lineBytes, without
// regard to words. With 40 bytes a line, 39 single bytes followed by a double-byte character make
// a line of 39, and the pair starts the next one. Text beyond the allowed number of lines is left
// out. On success the caller frees the result with FreeFaxLines; an empty text succeeds with no
// lines.
int SplitFaxText(const WCHAR* text, WORD lineBytes, WORD lines, WCHAR*** out, DWORD* count) {
  if (!text || !out || !count || lines == 0) return 0;
  *out = nullptr;
  *count = 0;
  DWORD length = 0;
  CHAR* ansi = WideToAnsiCopy(text, &length);
  if (!ansi) return 0;
  auto** made = static_cast<WCHAR**>(GlobalAlloc(GPTR, sizeof(WCHAR*) * lines));
  if (!made) {
    GlobalFree(ansi);
    return 0;
  }
  DWORD n = 0;
  DWORD start = 0;  // of the line being filled
  DWORD at = 0;
  bool ok = true;
  while (ok && at < length && n < lines) {
    // Tested before the width, so a line that is exactly full and then ends with CR LF is not
    // followed by an extra empty one. Two pairs in a row do give an empty line, which keeps its
    // place on the page.
    if (ansi[at] == '\r' && at + 1 < length && ansi[at + 1] == '\n') {
      ok = MakeFaxLineText(ansi + start, at - start, made, &n) != 0;
      at += 2;
      start = at;
      continue;
    }
    const DWORD width = IsDBCSLeadByte(static_cast<BYTE>(ansi[at])) && at + 1 < length ? 2 : 1;
    if (at - start + width > lineBytes) {
      // A character that does not fit even an empty line is dropped.
      if (at == start) {
        // Moving both positions on guarantees progress; otherwise a two-byte character with
        // lineBytes 1 would loop forever.
        at += width;
        start = at;
        continue;
      }
      ok = MakeFaxLineText(ansi + start, at - start, made, &n) != 0;
      start = at;
      continue;
    }
    at += width;
  }
  // The rest after the last break, unless the text ended right at one or the lines are used up.
  if (ok && n < lines && at > start) ok = MakeFaxLineText(ansi + start, at - start, made, &n) != 0;
  GlobalFree(ansi);
  if (!ok) {
    FreeFaxLines(made, n);
    return 0;
  }
  *out = made;
  *count = n;
  return 1;
}

int PlaceFaxPageItem(const WCHAR* text, const FaxLayoutEntry& entry, FaxTextItem* items, DWORD* count) {
  if (!text || !items || !count) return 0;
  WCHAR** lines = nullptr;
  DWORD lineCount = 0;
  // Lets a single line run through the same loop as split text. The cast is only to fit the array
  // type, as the text is not changed, and the caller still owns it.
  WCHAR* whole[1] = {const_cast<WCHAR*>(text)};
  if (entry.lines > 1) {
    if (!SplitFaxText(text, entry.lineBytes, entry.lines, &lines, &lineCount)) return 0;
  } else {
    lines = whole;
    lineCount = 1;
  }
  const double points = entry.size / 10.0;
  int16_t size = static_cast<int16_t>(entry.size);
  if (entry.source == 8) {
    // A long name is made smaller to fill 107 mm.
    DWORD m = 0;
    CHAR* ansi = WideToAnsiCopy(text, &m);
    if (ansi) GlobalFree(ansi);
    // A character is taken as half as wide as the size, and 0.3527 mm is one point. 60 bytes give
    // 107 / 60 * 2 / 0.3527 = 10.11 points, stored as 101. Up to 51 bytes the size of the entry
    // stays.
    if (m > 51) size = Trunc(107.0 / m * 2 / 0.35277777777777775 * 10);
  }
  for (DWORD k = 0; k < lineCount; ++k) {
    const int offset = static_cast<int>(k) * entry.lineStep;
    int16_t x = entry.x;
    // The width is estimated at half the size for each ANSI byte and taken off the right edge: 10
    // bytes at 10 points are 176 tenths of a millimetre, so 1750 becomes 1574. If the conversion
    // fails, the line starts at the edge itself.
    if (entry.rightAligned == 1) {
      DWORD n = 0;
      if (CHAR* ansi = WideToAnsiCopy(lines[k], &n)) {
        GlobalFree(ansi);
        x = static_cast<int16_t>(entry.x - Trunc(points * 25.4 / 72 * (n * 0.5) * 10));
      }
    }
    // Baseline kind 2 moves the line up by 86 percent of its size, 30 units at 10 points; other
    // kinds use y as given.
    const int16_t y = entry.baseline == 2
                          ? static_cast<int16_t>(entry.y - Trunc(points * 25.4 / 72 * 860 / 1000 * 10) + offset)
                          : static_cast<int16_t>(entry.y + offset);
    AppendItem(items, count, x, y, size, static_cast<int16_t>(entry.fontKind), lines[k]);
  }
  // Only split lines were allocated here; the single-line array is on the stack and its text
  // belongs to the caller.
  if (lines != whole) FreeFaxLines(lines, lineCount);
  return 1;
}

// Produces the items in section and entry order, which is also the order in the record. On success
// the caller frees the list with GlobalFree, even when the count is 0.
int CollectFaxPageItems(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values,
                        FaxTextItem** items, DWORD* count) {
  if (!destination || !ddmBlock || !values || !items || !count) return 0;
  *items = nullptr;
  *count = 0;
  auto* list = static_cast<FaxTextItem*>(GlobalAlloc(GPTR, sizeof(FaxTextItem) * kFaxItemCapacity));
  if (!list) return 0;
  const bool second = DdmBlockWord(ddmBlock, 1804) != 0;
  DWORD n = 0;
  for (int section = 1; section <= 4; ++section) {
    // Sixteen places are enough, since the largest section has seven entries.
    FaxLayoutEntry entries[16];
    const size_t entryCount = GetFaxLayoutSection(section, second, entries);
    for (size_t i = 0; i < entryCount; ++i) {
      const std::u16string text = EntryText(section, entries[i], destination, ddmBlock, *values);
      // The result is not looked at: a text that cannot be split is left off the page and the
      // others still come.
      if (!text.empty()) PlaceFaxPageItem(text.c_str(), entries[i], list, &n);
    }
  }
  *items = list;
  *count = n;
  return 1;
}

// Makes one advance for each character, not for each byte, in device units along x. A single
// character without a width fails the whole text.
int GetFaxTextAdvances(RenderPdev* pdev, DeviceFontWidthTable* widths, int size, FaxItemFont* font) {
  if (!pdev || !widths || !font) return 0;
  const float resolution = ResolutionOf(pdev, kDdmResolutionX);
  DWORD n = 0;
  for (DWORD at = 0; at < font->ansiLength; ++at) {
    WORD code = static_cast<BYTE>(font->ansi[at]);
    if (IsDBCSLeadByte(static_cast<BYTE>(code)) && at + 1 < font->ansiLength)
      code = static_cast<WORD>(code << 8 | static_cast<BYTE>(font->ansi[++at]));
    const WORD w = GetDeviceFontCharWidth(widths, code);
    if (w == kNoDeviceFontWidth) return 0;
    // The width is in thousandths of the size and the size in tenths of a point: width 500 at size
    // 100 and 600 dots per inch gives 500 * 100 / 1000 * 600 / 72 / 10 = 41.67 dots.
    font->advances[n++] = static_cast<float>(w) * static_cast<float>(size) / 1000 * resolution / 72 / 10;
  }
  font->advanceCount = n;
  return 1;
}

// Finds the font id for the item's font kind in the device data, searches the font records for
// that id and loads the matching one again to read its widths. The result is 1 only when the font
// value, the text, the advances and the position are all filled in.
int GetFaxItemFont(RenderPdev* pdev, const FaxTextItem* item, FaxItemFont* font) {
  if (!pdev || !item || !font) return 0;
  *font = FaxItemFont{};
  DeviceDataSet* set = LoadDeviceDataSet(pdev->Printer);
  if (!set) return 0;
  int result = 0;
  DeviceDataRecord* loaded = nullptr;
  const WORD fontId = static_cast<WORD>(
      ReadDeviceDataInt(set->DddReader, kDevicePropertyFontIds, 2, item->fontKind == 2 ? 1 : 0));
  WORD position = 0;
  if (fontId != 0) {
    // Positions start at 1 and the search ends at the first one that cannot be loaded. The counter
    // has 16 bits, so the test for 0 also ends it after 65535.
    for (WORD p = 1; p != 0; ++p) {
      if (LoadDeviceDataRecord(0, set->DddReader, set->CddReader, kFontRecordKind, p, &loaded) != kDeviceDataOk)
        break;
      // The id is compared before the record is freed, as the record is gone afterwards.
      const bool match = loaded->id == fontId;
      if (FreeDeviceDataRecord(&loaded, -1) != kDeviceDataOk) break;
      if (match) {
        position = p;
        break;
      }
    }
  }
  if (position != 0 &&
      LoadDeviceDataRecord(1, set->DddReader, set->CddReader, kFontRecordKind, position, &loaded) == kDeviceDataOk) {
    const auto* record = DeviceDataRecordAs<DeviceDataFontRecord>(loaded);
    DeviceFontWidthTable widths{};
    // The size must exceed the prefix before it is subtracted below, or the unsigned remainder
    // would wrap to a huge length.
    if (record && record->fontData && record->fontDataSize > kDeviceFontDataPrefix &&
        ParseDeviceFontHeader(record->fontData + kDeviceFontDataPrefix, &widths,
                              record->fontDataSize - kDeviceFontDataPrefix) == 0) {
      font->fontValue = static_cast<WORD>(record->id | 2);
      const std::string ansi = AnsiOf(item->text, kFaxItemAnsiBytes);
      std::memcpy(font->ansi, ansi.data(), ansi.size());
      font->ansiLength = static_cast<DWORD>(ansi.size());
      if (GetFaxTextAdvances(pdev, &widths, item->size, font)) {
        // An inch has 254 tenths of a millimetre, so x 350 at 600 dots per inch lies at 826.77
        // dots.
        font->x = static_cast<float>(item->x) * ResolutionOf(pdev, kDdmResolutionX) / 254;
        font->y = static_cast<float>(item->y) * ResolutionOf(pdev, kDdmResolutionY) / 254;
        result = 1;
      }
    }
    // The record stays loaded until the advances are made, since the widths were parsed from its
    // data.
    FreeDeviceDataRecord(&loaded, -1);
  }
  FreeDeviceDataSet(set);
  return result;
}

// Scales text to its size in dots: 600 dots per inch at size 100 gives 600 * 100 / 720 = 83.33,
// where 720 is 72 points times ten. The vertical scale is negative. The element has 26 bytes, the
// number EstimateFaxTextRecordSize adds for a change of size.
void WriteMatrixElement(FaxRecordWriter& writer, int resolutionX, int resolutionY, int size) {
  writer.Byte('D');
  writer.Byte('b');
  writer.Float(static_cast<float>(resolutionX) * static_cast<float>(size) / 720);
  writer.Float(0);
  writer.Float(0);
  writer.Float(static_cast<float>(resolutionY) * static_cast<float>(size) / -720);
  writer.Float(0);
  writer.Float(0);
}

// Takes 15 fixed bytes, four for each advance and one for each ANSI byte. The two counts differ
// when the text has double-byte characters.
void WriteTextElement(FaxRecordWriter& writer, const FaxItemFont& font) {
  writer.Byte('D');
  writer.Byte('d');
  writer.Float(font.x);
  writer.Float(font.y);
  writer.Byte(0x02);
  writer.UInt16(static_cast<WORD>(font.advanceCount));
  for (DWORD i = 0; i < font.advanceCount; ++i) writer.Float(font.advances[i]);
  writer.UInt16(static_cast<WORD>(font.ansiLength));
  writer.Bytes(font.ansi, font.ansiLength);
}

void WriteNameRecord(FaxRecordWriter& writer, const CHAR* name, WORD length) {
  writer.Byte('E');
  writer.Byte('g');
  writer.UInt16(length);
  writer.Bytes(name, length);
  // Six matrix values that leave the coordinates unchanged.
  for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) writer.Float(v);
  writer.Byte(0x00);
}

// Adds up the same elements ComposeFaxTextRecord writes, without looking up fonts. A change to an
// element's layout has to be made in both, or the composed record no longer fits its buffer.
int EstimateFaxTextRecordSize(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values) {
  FaxTextItem* items = nullptr;
  DWORD count = 0;
  if (!CollectFaxPageItems(destination, ddmBlock, values, &items, &count)) return -1;
  int size = kTextRecordHeaderBytes;
  WORD kind = kNoFontKind;
  int16_t pointSize = 0;
  for (DWORD i = 0; i < count; ++i) {
    // Font and size are counted only when they differ from the item before, as they are written
    // only then.
    if (static_cast<WORD>(items[i].fontKind) != kind) size += 4;
    if (items[i].size != pointSize) size += 26;
    kind = static_cast<WORD>(items[i].fontKind);
    pointSize = items[i].size;
    DWORD length = 0;
    if (CHAR* ansi = WideToAnsiCopy(items[i].text, &length)) GlobalFree(ansi);
    // Five bytes for each ANSI byte assume one four-byte advance apiece. A double-byte character
    // needs six bytes in all but is counted with ten, so the sum may be too high, not too low. A
    // first item of 10 bytes brings the total to 19 + 4 + 26 + 15 + 50 = 114.
    size += 15 + 5 * static_cast<int>(length);
  }
  GlobalFree(items);
  return size;
}

int ComposeFaxTextRecord(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values,
                         RenderPdev* pdev, const PaperLayout* paper, BYTE* out, DWORD capacity) {
  if (!destination || !ddmBlock || !values || !pdev || !paper || !out) return -1;
  FaxTextItem* items = nullptr;
  DWORD count = 0;
  if (!CollectFaxPageItems(destination, ddmBlock, values, &items, &count)) return -1;
  auto* font = static_cast<FaxItemFont*>(GlobalAlloc(GPTR, sizeof(FaxItemFont)));
  if (!font) {
    GlobalFree(items);
    return -1;
  }
  FaxRecordWriter writer{out, capacity, 0, true};
  writer.Bytes(kTextRecordHeader, kTextRecordHeaderBytes);
  const int16_t resolutionX = ResolutionOf(pdev, kDdmResolutionX);
  const int16_t resolutionY = ResolutionOf(pdev, kDdmResolutionY);
  WORD kind = kNoFontKind;
  int16_t pointSize = 0;
  bool ok = true;
  for (DWORD i = 0; ok && i < count; ++i) {
    const FaxTextItem& item = items[i];
    // One item without a usable font gives up the whole record, so no page with gaps is returned.
    if (!GetFaxItemFont(pdev, &item, font)) {
      ok = false;
      break;
    }
    if (static_cast<WORD>(item.fontKind) != kind) {
      writer.Byte('D');
      writer.Byte('A');
      writer.UInt16(font->fontValue);
    }
    if (item.size != pointSize) WriteMatrixElement(writer, resolutionX, resolutionY, item.size);
    if (item.text[0]) WriteTextElement(writer, *font);
    kind = static_cast<WORD>(item.fontKind);
    pointSize = item.size;
  }
  GlobalFree(font);
  GlobalFree(items);
  return ok && writer.ok ? static_cast<int>(writer.used) : -1;
}

// Cuts the folder first and the extension second, so a dot in a folder name does no harm:
// "C:\a.b\report.v2.doc" gives "report.v2". A name such as ".txt" leaves nothing and returns null.
// The caller frees the result with GlobalFree.
WCHAR* GetDocumentBaseName(RenderPdev* pdev) {
  if (!pdev) return nullptr;
  const uintptr_t value = QueryDdmValue(pdev, kDdmDocumentPath, kDdmText, sizeof(uintptr_t));
  if (value == kDdmNoValue || value == 0) return nullptr;
  std::u16string name(reinterpret_cast<const WCHAR*>(value));
  const size_t folder = name.find_last_of(u"\\/:");
  if (folder != std::u16string::npos) name.erase(0, folder + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  if (name.empty()) return nullptr;
  // One place stays free for the NUL, which the zeroed buffer already holds.
  if (name.size() > kBaseNameChars - 1) name.resize(kBaseNameChars - 1);
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, kBaseNameChars * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, name.data(), name.size() * sizeof(WCHAR));
  return copy;
}

int BuildDocumentNameRecord(RenderPdev* pdev, BYTE* out, DWORD capacity) {
  if (!pdev || !out) return -1;
  WCHAR* name = GetDocumentBaseName(pdev);
  if (!name) return -1;
  DWORD length = 0;
  CHAR* converted = WideToAnsiCopy(name, &length);
  GlobalFree(name);
  if (!converted) return -1;
  // The cut keeps the length within the 284-byte buffer of WriteDocumentNameRecord and never
  // splits a double-byte character.
  const std::string ansi = CutAnsi(std::string(converted, length), kMostNameBytes);
  GlobalFree(converted);
  FaxRecordWriter writer{out, capacity, 0, true};
  WriteNameRecord(writer, ansi.data(), static_cast<WORD>(ansi.size()));
  return writer.ok ? static_cast<int>(writer.used) : -1;
}

int WriteDocumentNameRecord(RenderPdev* pdev) {
  if (!pdev) return -1;
  // This first call only asks whether there is a name: without one nothing is written and 0 is
  // returned, whereas BuildDocumentNameRecord would report -1.
  WCHAR* name = GetDocumentBaseName(pdev);
  if (!name) return 0;
  GlobalFree(name);
  BYTE record[kNameRecordBytes] = {};
  const int length = BuildDocumentNameRecord(pdev, record, sizeof record);
  if (length <= 0) return -1;
  return WriteJobOutputData(pdev, static_cast<DWORD>(length), record);
}

// Reads all settings first, then sizes, composes and writes the record. Output is written in one
// call after composing succeeded, so a failure before that leaves the job's output as it was.
int WriteJobSettingsRecord(RenderPdev* pdev, const BYTE* destination) {
  if (!pdev || !destination) return -1;
  BYTE block[kFaxDdmBlockBytes] = {};
  PaperLayout paper{};
  if (ReadJobDdmBlock(pdev, block) != 0 || FillPaperSizeRecord(pdev, &paper, nullptr, nullptr) != 0) return -1;
  FaxValueBlock values{};
  values.ddm4111 = static_cast<int32_t>(QueryNumber(pdev, kDdm4111, kDdmInt32, 4));
  CopyText(pdev, kDdm5141, values.ddm5141, sizeof values.ddm5141);
  values.ddm5142 = static_cast<WORD>(QueryNumber(pdev, kDdm5142, kDdmUInt16, 2));
  CopyText(pdev, kDdm5143, values.ddm5143, sizeof values.ddm5143);
  values.ddm5144 = static_cast<WORD>(QueryNumber(pdev, kDdm5144, kDdmUInt16, 2));
  values.ddm5145 = static_cast<WORD>(QueryNumber(pdev, kDdm5145, kDdmUInt16, 2));
  const int size = EstimateFaxTextRecordSize(destination, block, &values);
  if (size <= 0) return -1;
  auto* record = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size)));
  if (!record) return -1;
  // The estimate is passed on as the capacity, so a record that would grow beyond it fails and
  // does not write past the buffer.
  const int length = ComposeFaxTextRecord(destination, block, &values, pdev, &paper, record, static_cast<DWORD>(size));
  const int result = length > 0 ? WriteJobOutputData(pdev, static_cast<DWORD>(length), record) : -1;
  GlobalFree(record);
  return result;
}

}  // namespace render
