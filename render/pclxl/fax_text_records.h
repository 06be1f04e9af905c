// The records of a fax destination page. The device sets the page's texts
// itself (captions from the resource module and the values of the
// destination, the sender and the fax settings) from job-level records
// written into the page as raw bytes: the text record, laid out here from
// four fixed sections of layout entries with the resident device fonts'
// advances, and the document-name record.
//
// Both records are big-endian; floats are IEEE single precision.
//
// Text record: a 19-byte header "A" "R" "A" "K" 02 "A" "L" 01 00 00 00 0D
// "A" "M" 02 04 00 00 00, then per text item, each part only when it is
// due:
//   font selection  "D" "A", u16 font value           (the font kind changed;
//                                                       always for the first)
//   character matrix "D" "b", six floats               (the size changed; the
//                                                       size before the first
//                                                       item counts as 0)
//   text            "D" "d", float x, float y, 02, u16 n, n float advances,
//                   u16 length, the ANSI bytes          (the text is not empty)
// Document-name record: "E" "g", u16 length, the name's ANSI bytes (at
// most 255), six floats 1 0 0 1 0 0 and a 00 byte: 29 + length bytes.
//
// Positions and lengths of the layout are tenths of a millimetre, sizes
// tenths of a point; the record holds device pixels at the resolution of
// DDM 20 and 21. Texts are converted in the system's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;

// The values of the job settings record besides the fax DDM block: DDM
// 4111, 5141 and 5143 (16 bytes each, a UTF-16 text of which the first 12
// bytes count), 5142, 5144 and 5145.
struct FaxValueBlock {
  int32_t ddm4111;
  BYTE ddm5141[16];
  WORD ddm5142;
  BYTE ddm5143[16];
  WORD ddm5144;
  WORD ddm5145;
};

// One layout entry: where a text comes from and how it is placed. Sources
// are numbered per section (see CollectFaxPageItems).
struct FaxLayoutEntry {
  WORD source;
  WORD stringId;      // the resource string of source 1
  WORD fontKind;      // 1 or 2
  WORD rightAligned;  // 1: the text ends at x
  WORD baseline;      // 2: y is raised by 0.86 of the size
  WORD size;
  int16_t x;
  int16_t y;
  WORD lineBytes;  // most ANSI bytes of a line
  WORD lines;      // most lines; 1 does not break
  WORD lineStep;   // added to y per further line
};

// One placed line.
inline constexpr size_t kFaxItemChars = 128;
struct FaxTextItem {
  int16_t x;
  int16_t y;
  int16_t size;
  int16_t fontKind;
  WCHAR text[kFaxItemChars + 1];  // cut to kFaxItemChars
};
inline constexpr size_t kFaxItemCapacity = 40;

// The caption strings of the resource module, first layout variant; the
// second takes the id one higher.
inline constexpr UINT kFaxUrgentString = 1770;
inline constexpr UINT kFaxReviewString = 1771;
inline constexpr UINT kFaxReplyString = 1772;
inline constexpr UINT kFaxCommentString = 1773;
inline constexpr int kFaxCaptionChars = 50;

// The layout entries of section 1 to 4 for the variant of the DDM block
// (its DDM 1804 not 0: the second), into `entries` (room for 16); their
// count, 0 for another section.
size_t GetFaxLayoutSection(int section, bool secondVariant, FaxLayoutEntry* entries);

// The items of all four sections into a new GlobalAlloc list of
// kFaxItemCapacity items (*items; the caller frees it) and their count.
// Texts come from the destination record, the DDM block and the value
// block as the sections name them; an empty text places nothing. 1; 0 when
// an argument is missing or the list cannot be allocated.
int CollectFaxPageItems(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values,
                        FaxTextItem** items, DWORD* count);
// Places `text` by `entry` (several items when it is broken into lines)
// at the end of the list of `count` items; nothing beyond the list's
// capacity. 1, or 0 when the text could not be broken.
int PlaceFaxPageItem(const WCHAR* text, const FaxLayoutEntry& entry, FaxTextItem* items, DWORD* count);

// The lines `text` breaks into: at most `lines` of at most `lineBytes` ANSI
// bytes each, a line also ending at CR LF (which is dropped); a double-byte
// character is never split. A rest after the last line is dropped. The
// lines go into a new GlobalAlloc array of `lines` texts (*out, each a
// GlobalAlloc text; FreeFaxLines frees them). 1; 0 when a conversion or an
// allocation fails (nothing is handed out).
int SplitFaxText(const WCHAR* text, WORD lineBytes, WORD lines, WCHAR*** out, DWORD* count);
// Appends the line of `length` ANSI bytes at `ansi`, converted to UTF-16,
// to `lines` (room for the caller's count). 1, or 0 when it cannot be
// converted.
int MakeFaxLineText(const CHAR* ansi, DWORD length, WCHAR** lines, DWORD* count);
void FreeFaxLines(WCHAR** lines, DWORD count);

// The bytes to allocate for the text record; -1 for a missing argument or
// when the items cannot be laid out. Never less than what
// ComposeFaxTextRecord writes.
int EstimateFaxTextRecordSize(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values);
// Builds the text record into `out` (`capacity` bytes): its length, or -1
// for a missing argument, a font that cannot be found, a character
// without a width, or a record that does not fit.
int ComposeFaxTextRecord(const BYTE* destination, const BYTE* ddmBlock, const FaxValueBlock* values,
                         RenderPdev* pdev, const PaperLayout* paper, BYTE* out, DWORD capacity);

// What the text of an item needs: the font value (the device font's record
// id with bit 1 set), the position in device pixels, the ANSI text and the
// advance of each character (a lead byte and its trail byte are one) in
// device pixels.
inline constexpr size_t kFaxItemAnsiBytes = 258;
struct FaxItemFont {
  WORD fontValue;
  float x;
  float y;
  CHAR ansi[kFaxItemAnsiBytes + 1];
  DWORD ansiLength;
  float advances[kFaxItemAnsiBytes];
  DWORD advanceCount;
};
// The font of `item` (element 1 of device property 27 for font kind 2,
// element 0 otherwise) from the device data of the PDEV's printer, with
// its widths. 1, or 0 when the device data, the font or a width is
// missing.
int GetFaxItemFont(RenderPdev* pdev, const FaxTextItem* item, FaxItemFont* font);
struct DeviceFontWidthTable;
// The advances of font->ansi at `size` tenths of a point. 1, or 0 when a
// character has no width.
int GetFaxTextAdvances(RenderPdev* pdev, DeviceFontWidthTable* widths, int size, FaxItemFont* font);

// The big-endian writer of the records: every write is bounded by the
// capacity; once one does not fit, nothing more is written and ok is false.
struct FaxRecordWriter {
  BYTE* out;
  DWORD capacity;
  DWORD used;
  bool ok;
  void Bytes(const void* bytes, DWORD length);
  void Byte(BYTE value);
  void UInt16(WORD value);
  void Float(float value);
};
// The character matrix of `size` at the resolutions `resolutionX`,
// `resolutionY`.
void WriteMatrixElement(FaxRecordWriter& writer, int resolutionX, int resolutionY, int size);
// The text of `font`.
void WriteTextElement(FaxRecordWriter& writer, const FaxItemFont& font);
// The document-name record of `length` (at most 255) ANSI bytes.
void WriteNameRecord(FaxRecordWriter& writer, const CHAR* name, WORD length);

// The file name of the path in queried DDM 1830 without its folder and its
// extension, as a new GlobalAlloc text of 256 characters; null when the
// path or the name is empty.
WCHAR* GetDocumentBaseName(RenderPdev* pdev);
// The document-name record into `out` (`capacity` bytes, at least 284):
// its length, or -1 without a name or when it cannot be converted.
int BuildDocumentNameRecord(RenderPdev* pdev, BYTE* out, DWORD capacity);

// Conversions in the ANSI code page into new GlobalAlloc texts, *length
// the length without the NUL. Null when the conversion or the allocation
// fails.
CHAR* WideToAnsiCopy(const WCHAR* wide, DWORD* length);
WCHAR* AnsiToWideCopy(const CHAR* ansi, DWORD ansiLength, DWORD* length);

// The page's two fax records, appended to the job's output
// (WriteJobOutputData). WriteDocumentNameRecord: the document-name record
// when the document has a name (0 when it has none; -1 when it cannot be
// built). WriteJobSettingsRecord: the text record of `destination` (a
// destination record) with the fax DDM block, the A4 paper block and the
// value block; -1, nothing written, when a step fails or the size is not
// positive.
int WriteDocumentNameRecord(RenderPdev* pdev);
int WriteJobSettingsRecord(RenderPdev* pdev, const BYTE* destination);

}  // namespace render
