/*
 * Sends the fonts and glyphs of a text run into the PCL XL stream and keeps the sizes sent in the
 * PDEV's FontDownload list. EnsureFontDownloaded goes first: it drops a font without room,
 * registers the font and sends its header. DownloadRunGlyphs then looks up the run's glyphs, sends
 * the ones not found between one BeginChar and EndChar, and turns glyph ids into character codes.
 * TrueType glyphs bring their components along, while bitmap glyphs may be thickened on the way.
 * Both steps find the font by the name in TextFontState, so it must stay the same between them.
 */
#include "render/pclxl/font_download.h"

#include <cstring>

#include "compat/memory.h"
#include "framework/platform/host_detection.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/scratch_block.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// strnlen stops at the array's size, so a name that fills it without a terminator still gets a
// valid length.
WORD NameLength(const TextFontState& state) {
  return static_cast<WORD>(strnlen(state.fontName, sizeof(state.fontName)));
}

// Counts downloaded bytes on the run's font and the list.
void CountBytes(RenderPdev* pdev, const char* name, DWORD bytes) {
  // The font's size and the list's total grow together, so the total stays the sum of its fonts. A
  // name not in the list counts nowhere.
  if (DownloadedFont* node = FindDownloadedFont(pdev->FontDownload.head, name)) {
    node->size += static_cast<int32_t>(bytes);
    pdev->FontDownload.bytes += static_cast<int32_t>(bytes);
  }
}

// The text attributes after a font was removed: the next run writes them.
void ForgetTextAttributes(RenderPdev* pdev) {
  FontStateCache& font = pdev->GraphicsState.font;
  font.charAngle = 0;
  font.charShear[0] = font.charShear[1] = 0.0f;
  font.boldValue = 0.0f;
  font.charSize = 0.0f;
  font.symbolSet = 0;
  font.charScale[0] = font.charScale[1] = 1.0f;
  font.subMode = 0;
  font.writingMode = 0;
  std::strcpy(font.fontName, "No Font");
  font.reselect = 1;
}

// Sends the glyph itself, then calls itself for the parts of a composite. path holds the glyphs
// from the outermost down to this one, in slots 0 to depth: if A uses B and B uses A again, the
// path is A, B and the third call is refused. Siblings overwrite the same slot, so one component
// may appear twice side by side.
int DownloadTrueTypeGlyphAt(RenderPdev* pdev, WORD glyph, WORD code, const TextFontState& state,
                            const TrueTypeFontInfo& info, WORD* path, int depth) {
  // A composite that names a glyph on its own path, or nests too deep, is
  // refused instead of followed.
  if (depth >= kMaxCompositeDepth) return -1;
  for (int i = 0; i < depth; ++i)
    if (path[i] == glyph) return -1;
  path[depth] = glyph;

  DWORD length = 0;
  const BYTE* data = nullptr;
  bool composite = false;
  if (LocateGlyphData(info, glyph, &length, &data, &composite) != 0) return -1;
  // A font header sent without metrics leaves them to the glyphs, so the advance and bearing are
  // read and packed with the outline just in that case.
  const bool withMetrics = FontHeaderWithoutMetrics(pdev);
  WORD advance = 0;
  int16_t bearing = 0;
  if (withMetrics && ReadHorizontalMetrics(info, glyph, &advance, &bearing) != 0) return -1;
  DWORD size = 0;
  BYTE* bytes = BuildTrueTypeCharData(glyph, data, length, withMetrics, advance, bearing, &size);
  if (!bytes) return -1;
  const int written = EmitReadChar(pdev, code, size, bytes);
  // Released before the result is looked at, so a failed write does not leak the block.
  GlobalFree(bytes);
  if (written != 0) return -1;
  CountBytes(pdev, state.fontName, size);
  if (!composite) return 0;

  WORD components[64];
  DWORD count = 0;
  if (ReadGlyphComponents(data, length, components, 64, &count) != 0) return -1;
  // Components go out under kComponentCode instead of a code of their own, as the composite refers
  // to them by glyph id.
  for (DWORD i = 0; i < count; ++i)
    if (DownloadTrueTypeGlyphAt(pdev, components[i], kComponentCode, state, info, path, depth + 1) != 0) return -1;
  return 0;
}

bool IsSystemBoldSimulated() {
  // The static asks for the Windows version once; later calls reuse the answer.
  static const bool simulated = Kppf::IsWindowsVersionAtLeast(5, 1);
  return simulated;
}

}  // namespace

int ParseTrueTypeFont(RenderPdev*, FONTOBJ* fo, const WCHAR* faceName, TrueTypeFontInfo* info) {
  if (!fo || !info) return -1;
  ULONG size = 0;
  // GDI owns the mapped font file, so nothing is freed here; a font without a TrueType file gives
  // null and ends in -1.
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(fo, &size));
  if (!file || size == 0) return -1;
  return ParseTrueTypeFontFile(file, size, faceName, info);
}

bool FontHeaderWithoutMetrics(RenderPdev* pdev) {
  char value[32] = {};
  if (!pdev || !GetDeviceKeyword(pdev->Owner, "*CapSupport_FONTHDR_WO_METRICS:", sizeof(value), value)) return false;
  // Five bytes take in the terminator, so the value must be exactly "True": a longer word or other
  // case counts as false.
  return std::memcmp(value, "True", 5) == 0;
}

int EnsureFontDownloaded(RenderPdev* pdev, FONTOBJ*, STROBJ*, DWORD count, BYTE method, const TextFontState& state,
                         const TrueTypeFontInfo& info) {
  if (!pdev) return -1;
  if (DownloadedFont* node = FindDownloadedFont(pdev->FontDownload.head, state.fontName)) {
    // A normal font that the run would fill, and a large font that cannot
    // hold the run's new glyphs, go and come back with room.
    const bool full = node->external ? node->codeCount + uint64_t(count) > node->capacity
                                     : node->codeCount + uint64_t(count) >= kNormalFontCapacity;
    // A large TrueType font was given room for the glyph count of its whole file, so it is kept
    // even when the sum of codes and run length passes its capacity.
    const bool keepLarge = node->external && method == kTextTrueType;
    if (full && !keepLarge) {
      if (RemoveDownloadedFont(pdev, state.fontName) != 0) return -1;
      // The cached attributes may still name the removed font; without this the next run could
      // skip selecting it again.
      ForgetTextAttributes(pdev);
    }
  }
  int32_t large = 0;
  DWORD capacity = kNormalFontCapacity;
  // A run this long needs a large font. For TrueType the capacity is the file's glyph count, so
  // later runs fit as well; for bitmaps it is the run's own count, which must fit the WORD passed
  // to the header.
  if (count >= kNormalFontCapacity) {
    large = 1;
    if (method == kTextTrueType) {
      WORD glyphs = 0;
      if (ReadGlyphCount(info, &glyphs) != 0 || glyphs == 0) return -1;
      capacity = glyphs;
    } else {
      if (count > 0xFFFF) return -1;
      capacity = count;
    }
  }
  int status = 0;
  if (AddDownloadedFont(pdev, method, large, capacity, state.fontName, &status) != 0) return -1;
  if (status != 0) return 0;
  const WORD characters = static_cast<WORD>(capacity > 0xFFFF ? 0xFFFF : capacity);
  return method == kTextBitmap ? DownloadBitmapFontHeader(pdev, characters, state)
                               : DownloadTrueTypeFontHeader(pdev, characters, state, info);
}

int DownloadTrueTypeFontHeader(RenderPdev* pdev, WORD capacity, const TextFontState& state,
                               const TrueTypeFontInfo& info) {
  const bool withoutMetrics = FontHeaderWithoutMetrics(pdev);
  DWORD size = 0;
  BYTE* header = BuildTrueTypeFontHeader(info, withoutMetrics, state.symbolSet, capacity, &size);
  if (!header) return -1;
  int result = EmitBeginFontHeader(pdev, NameLength(state), state.fontName);
  // Sends the header in pieces of at most kFontHeaderPiece bytes: a size of two pieces and 10
  // bytes goes out as full, full, 10. The first failure stops the loop, and the end operator is
  // then left out.
  for (DWORD at = 0; result == 0 && at < size; at += kFontHeaderPiece) {
    const DWORD piece = size - at < kFontHeaderPiece ? size - at : kFontHeaderPiece;
    result = EmitReadFontHeader(pdev, static_cast<WORD>(piece), header + at);
  }
  GlobalFree(header);
  if (result == 0) result = EmitByte(pdev, kOpEndFontHeader);
  if (result == 0) CountBytes(pdev, state.fontName, size);
  return result;
}

int DownloadBitmapFontHeader(RenderPdev* pdev, WORD capacity, const TextFontState& state) {
  BYTE header[24];
  // DDM 20 is the value that ComputeBoldMargins divides by as the resolution; here it goes into
  // the header with DDM 21.
  BuildBitmapFontHeader(header, state.symbolSet, capacity, GetDdmWord(pdev, 20), GetDdmWord(pdev, 21));
  if (EmitBeginFontHeader(pdev, NameLength(state), state.fontName) != 0) return -1;
  if (EmitReadFontHeader(pdev, sizeof(header), header) != 0) return -1;
  if (EmitByte(pdev, kOpEndFontHeader) != 0) return -1;
  CountBytes(pdev, state.fontName, sizeof(header));
  return 0;
}

int DownloadTrueTypeGlyph(RenderPdev* pdev, WORD glyph, WORD code, const TextFontState& state,
                          const TrueTypeFontInfo& info) {
  if (!pdev) return -1;
  // One array serves the whole recursion; the depth check keeps its index below
  // kMaxCompositeDepth.
  WORD path[kMaxCompositeDepth];
  return DownloadTrueTypeGlyphAt(pdev, glyph, code, state, info, path, 0);
}

// Takes the size in hundredths of a point, so 1200 is 12 points. Below 650 nothing is thickened;
// from there the margins grow in steps.
BoldMargins BoldMarginsForSize(LONG s) {
  if (s < 650) return {0, 0, 0, 0, false};
  if (s < 1500) return {0, 1, 1, 0, true};
  if (s < 2100) return {1, 1, 1, 1, true};
  if (s < 2500) return {1, 2, 2, 1, true};
  if (s < 2900) return {2, 2, 2, 2, true};
  // From 2900 on, k starts at 5 and grows by one for each further 600. Odd values split unevenly:
  // 2900 gives 2, 3, 3, 2 and 3500 gives 3, 3, 3, 3.
  const int k = static_cast<int>((s - 2900) / 600 + 5);
  return {k / 2, k - k / 2, k - k / 2, k / 2, true};
}

BoldMargins ComputeBoldMargins(RenderPdev* pdev, const TextFontState& state) {
  if (IsSystemBoldSimulated()) return {0, 0, 0, 0, false};
  LONG resolution = GetDdmShort(pdev, 20);
  // Keeps the division below from a zero or negative resolution; at 72 the size counts as whole
  // points.
  if (resolution <= 0) resolution = 72;
  // 64 bits, so that the product with 7200 does not overflow. A size of 100 at 600 dpi gives 1200.
  const auto size = static_cast<int64_t>(state.charSize);
  return BoldMarginsForSize(static_cast<LONG>(size * 7200 / resolution));
}

// Thickens by ORing shifted copies: one in the middle and one for each offset on the rim of the
// margin rectangle. With margins of 2 all round that is 1 + 16 copies instead of 25. Rows are
// byte-aligned with the leftmost pixel in the top bit, and out must hold the enlarged bitmap.
void EmboldenGlyphBitmap(const BYTE* rows, DWORD width, DWORD height, const BoldMargins& m, BYTE* out) {
  const DWORD inStride = (width + 7) / 8;
  const DWORD outWidth = width + m.left + m.right;
  const DWORD outHeight = height + m.top + m.bottom;
  const DWORD outStride = (outWidth + 7) / 8;
  // Needed because place just sets bits and clears none.
  std::memset(out, 0, size_t(outStride) * outHeight);
  auto place = [&](int x0, int y0) {
    for (DWORD y = 0; y < height; ++y)
      for (DWORD x = 0; x < width; ++x)
        if (rows[y * inStride + x / 8] & (0x80 >> (x % 8))) {
          const DWORD ox = x + x0, oy = y + y0;
          out[oy * outStride + ox / 8] |= static_cast<BYTE>(0x80 >> (ox % 8));
        }
  };
  place(m.left, m.top);
  // Adding the left and top margins keeps the offsets from 0 to left + right and 0 to top +
  // bottom, so the copies stay inside the enlarged bitmap.
  for (int dy = -m.top; dy <= m.bottom; ++dy)
    for (int dx = -m.left; dx <= m.right; ++dx)
      if (dx == -m.left || dx == m.right || dy == -m.top || dy == m.bottom) place(m.left + dx, m.top + dy);
}

int DownloadBitmapGlyph(RenderPdev* pdev, FONTOBJ* fo, const GLYPHPOS& position, WORD code,
                        const TextFontState& state) {
  const GLYPHBITS* bits = nullptr;
  // Bits already attached to the position are used as they are; otherwise the font engine is asked
  // for this one glyph.
  if (position.pgdf && position.pgdf->pgb) {
    bits = position.pgdf->pgb;
  } else {
    HGLYPH handle = position.hg;
    PVOID glyph = nullptr;
    if (FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &handle, &glyph) != 1 || !glyph) return -1;
    bits = static_cast<const GLYPHDATA*>(glyph)->gdf.pgb;
  }
  if (!bits || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0) return -1;
  const auto width = static_cast<DWORD>(bits->sizlBitmap.cx);
  const auto height = static_cast<DWORD>(bits->sizlBitmap.cy);
  BoldMargins margins{0, 0, 0, 0, false};
  if (fo && (fo->flFontType & FO_SIM_BOLD)) margins = ComputeBoldMargins(pdev, state);
  const uint64_t outWidth = uint64_t(width) + margins.left + margins.right;
  const uint64_t outHeight = uint64_t(height) + margins.top + margins.bottom;
  // Both dimensions go into two-byte header fields, so larger ones are refused rather than cut.
  if (outWidth > 0xFFFF || outHeight > 0xFFFF) return -1;
  const uint64_t stride = (outWidth + 7) / 8;
  const uint64_t size = 10 + stride * outHeight;
  ScratchBlock<BYTE> data(size);
  if (!data) return -1;
  BYTE* p = data.get();
  // The left margin moves the bitmap's edge outward. GDI counts y downward, so the sign of the top
  // is turned: an origin of -20 with a top margin of 1 gives 21.
  const auto left = static_cast<int16_t>(bits->ptlOrigin.x - margins.left);
  const auto top = static_cast<int16_t>(margins.top - bits->ptlOrigin.y);
  p[0] = 0;
  p[1] = 0;
  p[2] = static_cast<BYTE>(static_cast<WORD>(left) >> 8);
  p[3] = static_cast<BYTE>(left);
  p[4] = static_cast<BYTE>(static_cast<WORD>(top) >> 8);
  p[5] = static_cast<BYTE>(top);
  p[6] = static_cast<BYTE>(outWidth >> 8);
  p[7] = static_cast<BYTE>(outWidth);
  p[8] = static_cast<BYTE>(outHeight >> 8);
  p[9] = static_cast<BYTE>(outHeight);
  // Without margins the enlarged size equals the source size, so the byte-aligned rows can be
  // copied whole.
  if (margins.embolden)
    EmboldenGlyphBitmap(bits->aj, width, height, margins, p + 10);
  else if (stride != 0 && outHeight != 0)
    std::memcpy(p + 10, bits->aj, static_cast<size_t>(stride * outHeight));
  if (EmitReadChar(pdev, code, static_cast<DWORD>(size), p) != 0) return -1;
  CountBytes(pdev, state.fontName, static_cast<DWORD>(size));
  return 0;
}

int DownloadRunGlyphs(RenderPdev* pdev, FONTOBJ* fo, STROBJ*, DWORD count, GLYPHPOS* positions, BYTE method,
                      const TextFontState& state, const TrueTypeFontInfo& info, WORD* glyphs) {
  if (!pdev || !positions || !glyphs) return -1;
  bool begun = false;
  for (DWORD i = 0; i < count; ++i) {
    if (!pdev->FontDownload.head) return -1;
    WORD code = 0;
    int found = 0;
    if (FindGlyphIndex(glyphs[i], &code, state.fontName, &found, pdev->FontDownload.head) != 0) return -1;
    if (!found) {
      if (!FindDownloadedFont(pdev->FontDownload.head, state.fontName)) return -1;
      // Opened at the first glyph that has to be sent, so a run of known glyphs writes nothing.
      // The font name and its attribute id come before the operator that uses them.
      if (!begun) {
        if (EmitUByteArray(pdev, NameLength(state), reinterpret_cast<const BYTE*>(state.fontName)) != 0 ||
            EmitAttributeId(pdev, kAttrFontName) != 0 || EmitByte(pdev, kOpBeginChar) != 0)
          return -1;
        begun = true;
      }
      const int done = method == kTextTrueType ? DownloadTrueTypeGlyph(pdev, glyphs[i], code, state, info)
                                               : DownloadBitmapGlyph(pdev, fo, positions[i], code, state);
      if (done != 0) return -1;
    }
    // The caller's glyph ids are replaced in place by character codes. After a failure the front
    // of the array holds codes and the rest still ids, so it cannot be passed in again.
    glyphs[i] = code;
  }
  if (begun && EmitByte(pdev, kOpEndChar) != 0) return -1;
  return 0;
}

}  // namespace render
