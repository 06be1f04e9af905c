/*
 * Keeps the list of fonts a job has put into the printer and writes the operators that define,
 * fill, select and remove them. AddDownloadedFont puts a font at the head of the list,
 * FindGlyphIndex hands out character numbers from that font's table, and the removal functions
 * write RemoveFont while taking nodes out. The list lives in the PDEV and has to match what the
 * device holds. SetFont works beside it on the cached selection in the graphics state, which
 * FreeDownloadedFonts resets once the list is empty.
 */
#include "render/pclxl/downloaded_fonts.h"

#include <cstring>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// The inline codes are part of the node and go with it; an external table is its own allocation
// and has to go first, while the pointer to it can still be read.
void FreeNode(DownloadedFont* node) {
  if (node->externalCodes) GlobalFree(node->externalCodes);
  GlobalFree(node);
}

WORD* CodesOf(DownloadedFont* node) { return node->external ? node->externalCodes : node->inlineCodes; }

int EmitFontName(RenderPdev* pdev, WORD nameLength, const char* name) {
  if (EmitUByteArray(pdev, nameLength, reinterpret_cast<const BYTE*>(name)) != 0) return -1;
  return EmitAttributeId(pdev, kAttrFontName);
}

// The font selection and the text attributes as after a page start: the
// next text run writes them all.
void ForgetFontSelection(RenderPdev* pdev) {
  FontStateCache& font = pdev->GraphicsState.font;
  font = FontStateCache{};
  // With this flag set SetFont cannot take its shortcut, even if the same font, size and symbol
  // set come next.
  font.reselect = 1;
  font.charScale[0] = font.charScale[1] = 1.0f;
  std::strcpy(font.fontName, "No Font");
}

}  // namespace

void ResetDownloadedFontList(DownloadedFontList* list) {
  if (!list) return;
  for (DownloadedFont* node = list->head; node;) {
    // The link is read before the node that holds it is freed.
    DownloadedFont* next = node->next;
    FreeNode(node);
    node = next;
  }
  list->count = 0;
  list->bytes = 0;
  list->head = nullptr;
  list->budget = kFontDownloadBudget;
}

DownloadedFont* FindDownloadedFont(DownloadedFont* first, const char* name) {
  if (!name) return nullptr;
  for (DownloadedFont* node = first; node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node;
  return nullptr;
}

int AddDownloadedFont(RenderPdev* pdev, BYTE kind, int32_t external, DWORD tableSize, const char* name,
                      int* status) {
  if (!pdev || !name || !status) return -1;
  const size_t length = std::strlen(name);
  // The name array has 95 bytes, so 94 characters and the NUL just fit; the length includes no
  // NUL.
  if (length > kDownloadedFontNameBytes) return -1;
  DownloadedFontList& list = pdev->FontDownload;
  DownloadedFont* previous = nullptr;
  for (DownloadedFont* node = list.head; node; previous = node, node = node->next) {
    if (std::strcmp(node->name, name) != 0) continue;
    // Without a previous node the font is already at the head and nothing moves. Relinking in the
    // middle of the walk does no harm because the function returns right after it.
    if (previous) {
      previous->next = node->next;
      node->next = list.head;
      list.head = node;
    }
    *status = 1;
    return 0;
  }
  // Codes are 16 bits wide, so 65536 is the largest table accepted, which takes 131072 bytes. An
  // inline font ignores tableSize.
  if (external && (tableSize == 0 || tableSize > 0xFFFF + 1u)) return -1;
  // GPTR zeroes the node, so its code count, size and external flag start at 0 without being set
  // here.
  auto* node = static_cast<DownloadedFont*>(GlobalAlloc(GPTR, sizeof(DownloadedFont)));
  if (!node) return -1;
  if (external) {
    node->externalCodes = static_cast<WORD*>(GlobalAlloc(GPTR, tableSize * sizeof(WORD)));
    if (!node->externalCodes) {
      GlobalFree(node);
      return -1;
    }
    node->external = 1;
    node->capacity = tableSize;
  } else {
    node->capacity = kInlineFontCodes;
  }
  std::memcpy(node->name, name, length + 1);
  node->kind = kind;
  node->next = list.head;
  list.head = node;
  ++list.count;
  *status = 0;
  return 0;
}

// Searches the font's table in a straight line and takes the position as the character number.
// With glyphs 36 and 40 stored, asking for 40 gives index 1 and found 1; asking for 50 stores it
// and gives index 2 and found 0, which tells the caller to download it. The lookup does not change
// the font's place in the list.
int FindGlyphIndex(WORD glyph, WORD* index, const char* name, int* found, DownloadedFont* first) {
  if (!index || !found || !name) return -1;
  *found = 0;
  DownloadedFont* node = FindDownloadedFont(first, name);
  if (!node) return 0;
  WORD* codes = CodesOf(node);
  for (DWORD i = 0; i < node->codeCount; ++i) {
    if (codes[i] == glyph) {
      *index = static_cast<WORD>(i);
      *found = 1;
      return 0;
    }
  }
  // A full table takes no more codes: the caller makes room first.
  if (node->codeCount >= node->capacity || node->codeCount == 0xFFFF) return -1;
  // The count is at most 65534 here, so it fits the index and raising it cannot wrap to 0.
  codes[node->codeCount] = glyph;
  *index = node->codeCount;
  ++node->codeCount;
  return 0;
}

int RemoveDownloadedFont(RenderPdev* pdev, const char* name) {
  if (!pdev || !name) return -1;
  DownloadedFontList& list = pdev->FontDownload;
  DownloadedFont* previous = nullptr;
  DownloadedFont* node = list.head;
  while (node && std::strcmp(node->name, name) != 0) {
    previous = node;
    node = node->next;
  }
  if (!node) return -1;
  (previous ? previous->next : list.head) = node->next;
  // The node's own copy of the name is used, and the node is freed only after the write. It is
  // already unlinked, so a failed write cannot leave it in the list.
  const int result = EmitRemoveFont(pdev, static_cast<WORD>(std::strlen(node->name)), node->name);
  --list.count;
  // A node's size starts at 0. Whoever raises it must add the same amount to the list's bytes, or
  // this subtraction makes the total wrong.
  list.bytes -= node->size;
  FreeNode(node);
  return result;
}

int FreeDownloadedFonts(RenderPdev* pdev) {
  if (!pdev) return -1;
  DownloadedFontList& list = pdev->FontDownload;
  int result = 0;
  // Without an output channel, or with one that writes nowhere (mode 0), no
  // font can be in a device: the list is only emptied.
  if (!pdev->Output || pdev->Output->mode == 0) ResetDownloadedFontList(&list);
  while (list.count != 0 && list.head) {
    // The tail: the least recently used font.
    DownloadedFont* previous = nullptr;
    DownloadedFont* node = list.head;
    // The list is singly linked, so each round walks from the head to find the tail and the node
    // before it.
    while (node->next) {
      previous = node;
      node = node->next;
    }
    // Written before the node is unlinked, the other way round from RemoveDownloadedFont: after a
    // failure the font is still listed and can be tried again.
    if (EmitRemoveFont(pdev, static_cast<WORD>(std::strlen(node->name)), node->name) != 0) {
      result = -1;
      break;
    }
    (previous ? previous->next : list.head) = nullptr;
    --list.count;
    list.bytes -= node->size;
    FreeNode(node);
  }
  if (!list.head) {
    list.count = 0;
    list.bytes = 0;
    ForgetFontSelection(pdev);
  }
  return result;
}

int EmitBeginFontHeader(RenderPdev* pdev, WORD nameLength, const char* name) {
  if (EmitFontName(pdev, nameLength, name) != 0) return -1;
  // Each value is followed by the id of the attribute it belongs to, and the operator comes after
  // its attributes, as the stream format demands.
  if (EmitUByteValue(pdev, 0) != 0 || EmitAttributeId(pdev, kAttrFontFormat) != 0) return -1;
  return EmitByte(pdev, kOpBeginFontHeader);
}

int EmitReadFontHeader(RenderPdev* pdev, WORD length, const BYTE* data) {
  if (EmitUInt16Value(pdev, length) != 0 || EmitAttributeId(pdev, kAttrFontHeaderLength) != 0) return -1;
  if (EmitByte(pdev, kOpReadFontHeader) != 0) return -1;
  return EmitEmbeddedData(pdev, length, data);
}

int EmitReadChar(RenderPdev* pdev, WORD code, DWORD size, const BYTE* data) {
  if (EmitUInt16Value(pdev, code) != 0 || EmitAttributeId(pdev, kAttrCharCode) != 0) return -1;
  // The size is tagged and written as 32 bits, since character data may be longer than the 65535
  // bytes a uint16 can state.
  if (EmitByte(pdev, kTagUInt32) != 0 || EmitUInt32(pdev, size) != 0 ||
      EmitAttributeId(pdev, kAttrCharDataSize) != 0)
    return -1;
  if (EmitByte(pdev, kOpReadChar) != 0) return -1;
  return EmitEmbeddedData(pdev, size, data);
}

int EmitRemoveFont(RenderPdev* pdev, WORD nameLength, const char* name) {
  if (EmitFontName(pdev, nameLength, name) != 0) return -1;
  return EmitByte(pdev, kOpRemoveFont);
}

int SetFont(RenderPdev* pdev, WORD nameLength, const char* name, float charSize, WORD symbolSet) {
  if (!pdev || !name) return -1;
  FontStateCache& cache = pdev->GraphicsState.font;
  // The length is checked first, which keeps the index of the terminator test inside the cached
  // name. That test stops a mere beginning from matching: "Arial" with length 5 differs from a
  // cached "Arial:OL". A name too long for the cache never counts as the same and is written each
  // time.
  const bool sameName = nameLength < sizeof(cache.fontName) && std::strncmp(cache.fontName, name, nameLength) == 0 &&
                        cache.fontName[nameLength] == '\0';
  if (cache.reselect == 0 && cache.charSize == charSize && cache.symbolSet == symbolSet && sameName) return 0;
  if (EmitFontName(pdev, nameLength, name) != 0) return -1;
  if (EmitReal32Value(pdev, charSize) != 0 || EmitAttributeId(pdev, kAttrCharSize) != 0) return -1;
  if (EmitUInt16Value(pdev, symbolSet) != 0 || EmitAttributeId(pdev, kAttrSymbolSet) != 0) return -1;
  if (EmitByte(pdev, kOpSetFont) != 0) return -1;
  // The cache follows what the device now has.
  const size_t kept = nameLength < sizeof(cache.fontName) ? nameLength : sizeof(cache.fontName) - 1;
  std::memcpy(cache.fontName, name, kept);
  cache.fontName[kept] = '\0';
  cache.charSize = charSize;
  cache.symbolSet = symbolSet;
  return 0;
}

}  // namespace render
