// The fonts downloaded into the printer during a job, most recently used
// first, each with the character codes it holds, and the font operators:
// header and character download, font selection (cached) and removal.
//
//   int status = 0;
//   AddDownloadedFont(pdev, 1, 0, 0, "Arial:OL", &status);  // status 0: new
//   WORD code; int found;
//   FindGlyphIndex(36, &code, "Arial:OL", &found, pdev->FontDownload.head);
//   // code 0, found 0: glyph 36 is the font's first character
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The most bytes of font data a job downloads.
inline constexpr int32_t kFontDownloadBudget = 8000000;
// The codes a font node holds in itself.
inline constexpr DWORD kInlineFontCodes = 1024;
// Bytes of a node's font name at most (without its NUL).
inline constexpr DWORD kDownloadedFontNameBytes = 94;

// Font operators and their attributes.
inline constexpr BYTE kOpBeginFontHeader = 0x4F;
inline constexpr BYTE kOpReadFontHeader = 0x50;
inline constexpr BYTE kOpEndFontHeader = 0x51;
inline constexpr BYTE kOpBeginChar = 0x52;
inline constexpr BYTE kOpReadChar = 0x53;
inline constexpr BYTE kOpEndChar = 0x54;
inline constexpr BYTE kOpRemoveFont = 0x55;
inline constexpr BYTE kOpSetFont = 0x6F;
inline constexpr WORD kAttrCharCode = 0xA2;
inline constexpr WORD kAttrCharDataSize = 0xA3;
inline constexpr WORD kAttrCharSize = 0xA6;
inline constexpr WORD kAttrFontHeaderLength = 0xA7;
inline constexpr WORD kAttrFontName = 0xA8;
inline constexpr WORD kAttrFontFormat = 0xA9;
inline constexpr WORD kAttrSymbolSet = 0xAA;

// One downloaded font (GlobalAlloc, not the PDEV heap: the list goes to the
// next PDEV with the job). The index of a code in its table is the code's
// position in download order: the character's number in the font.
struct DownloadedFont {
  DownloadedFont* next;  // less recently used
  char name[kDownloadedFontNameBytes + 1];
  BYTE kind;         // the text method the font was added for
  WORD codeCount;    // codes downloaded so far
  int32_t size;      // download bytes, counted in the list's bytes
  WORD inlineCodes[kInlineFontCodes];
  int32_t external;  // 1: the codes are in externalCodes
  DWORD capacity;    // kInlineFontCodes, or the external table's size
  WORD* externalCodes;
};

struct DownloadedFontList {
  int16_t count;
  int32_t bytes;  // the fonts' sizes together
  DownloadedFont* head;
  int32_t budget;
};

// An empty list with the full budget; the nodes are freed without any
// operator (nothing is written).
void ResetDownloadedFontList(DownloadedFontList* list);

// Makes font `name` (NUL-terminated, at most kDownloadedFontNameBytes) the
// most recently used: an existing node moves to the head (*status 1);
// otherwise a new node with zeroed codes goes there (*status 0), holding
// kInlineFontCodes codes, or with `external` a table of `tableSize` codes
// (at least 1). 0; -1 when memory runs out, the name is too long or an
// argument is missing (nothing changes).
int AddDownloadedFont(RenderPdev* pdev, BYTE kind, int32_t external, DWORD tableSize, const char* name,
                      int* status);
// The node of `name` from `first` on; null when there is none.
DownloadedFont* FindDownloadedFont(DownloadedFont* first, const char* name);
// The code of glyph `glyph` in font `name`, searched from `first`: known:
// *index its position, *found 1; unknown: appended (*index the old count),
// *found 0. No node of that name: *found 0. 0; -1 when the node's table is
// full (nothing is appended) or an argument is missing.
int FindGlyphIndex(WORD glyph, WORD* index, const char* name, int* found, DownloadedFont* first);
// Unlinks the node of `name`, writes RemoveFont of it, lowers the count and
// the bytes and frees the node. -1 when there is no such node, or when
// RemoveFont cannot be written (the node is then gone from the list).
int RemoveDownloadedFont(RenderPdev* pdev, const char* name);
// Removes every font, the least recently used first, each with RemoveFont;
// a failed write stops the loop with the remaining fonts still listed. When
// the list became empty the font selection is forgotten (the next SetFont
// is written). 0, or -1 for a null PDEV or a failed write.
int FreeDownloadedFonts(RenderPdev* pdev);

// FontName, FontFormat 0, BeginFontHeader.
int EmitBeginFontHeader(RenderPdev* pdev, WORD nameLength, const char* name);
// FontHeaderLength, ReadFontHeader and the header bytes as embedded data.
int EmitReadFontHeader(RenderPdev* pdev, WORD length, const BYTE* data);
// CharCode, CharDataSize (uint32), ReadChar and the character data.
int EmitReadChar(RenderPdev* pdev, WORD code, DWORD size, const BYTE* data);
// FontName, RemoveFont.
int EmitRemoveFont(RenderPdev* pdev, WORD nameLength, const char* name);
// FontName, CharSize, SymbolSet, SetFont; skipped (0) while that font, size
// and symbol set are selected and the re-select flag is clear.
int SetFont(RenderPdev* pdev, WORD nameLength, const char* name, float charSize, WORD symbolSet);

}  // namespace render
