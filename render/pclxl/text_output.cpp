#include "render/pclxl/text_output.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/clip_object.h"
#include "render/pclxl/colour_detection.h"
#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/drawing.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/placement_arithmetic.h"
#include "render/pclxl/scratch_block.h"
#include "render/pclxl/font_substitution.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

bool IsDeviceFont(const FONTOBJ* fo) { return (fo->flFontType & FO_TYPE_DEVICE) != 0; }

BYTE DownloadMethod(RenderPdev* pdev, const FONTOBJ* fo) {
  return (fo->flFontType & FO_TYPE_TRUETYPE) && GetDdmInt(pdev, 1335) == 0 ? kTextTrueType : kTextBitmap;
}

// 0..n - 1 of a rectangle's corners in order.
RECTL Ordered(const RECTL& r) {
  RECTL o = r;
  if (o.left > o.right) std::swap(o.left, o.right);
  if (o.top > o.bottom) std::swap(o.top, o.bottom);
  return o;
}

int FillRectangles(RenderPdev* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL* rects, bool list) {
  const ROP4 rop = MixToRopWord(mix);
  if (!SelectBrush(pdev, kSelectBrush, origin, brush, &rop)) return 0;
  SetNullPen(pdev);
  SetFillMode(pdev, kFillEvenOdd);
  if (!list) {
    EmitRectangle(pdev, Ordered(*rects));
    return 1;
  }
  for (const RECTL* r = rects; r->left || r->top || r->right || r->bottom; ++r) EmitRectangle(pdev, Ordered(*r));
  return 1;
}

// 32-bit FNV-1a of a face name: the mark of a name that had to be cut.
DWORD FaceHash(const WCHAR* face) {
  DWORD h = 2166136261u;
  for (; *face; ++face) {
    h = (h ^ static_cast<WORD>(*face)) * 16777619u;
  }
  return h;
}

DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

bool ChangedFloat(float cached, float value, bool reselect) { return reselect || cached != value; }

int EmitCharAngle(RenderPdev* pdev, WORD angle) {
  if (EmitUInt16Value(pdev, angle) != 0 || EmitAttributeId(pdev, kAttrCharAngle) != 0) return -1;
  return EmitByte(pdev, kOpSetCharAngle);
}

}  // namespace

int DecomposeFontTransform(const float m[4], TextFontState* state) {
  const float sx = VectorLength(m[0], m[1]);
  const float sy = VectorLength(m[2], m[3]);
  const int a1 = VectorAngle(m[0], -m[1]);
  const int a2 = VectorAngle(m[2], -m[3]);
  state->charAngle = static_cast<WORD>(a1);
  state->scaleX = sx;
  state->shearY = 0;
  int d = (a1 - a2) % 360;
  if (d < 0) d += 360;
  if (d == 90) {
    state->scaleY = sy;
    state->shearX = 0;
  } else if (d == 270) {
    state->scaleY = -sy;
    state->shearX = 0;
  } else if (d == 0 || d == 180) {
    state->scaleY = 0;
    state->shearX = 0;
  } else {
    const float r = static_cast<float>(d) * 0.017453289f;
    const float r2 = r > 3.141592f ? 6.283184f - r : r;
    state->shearX = sx != 0 ? -SineSeries(r2 + 1.570796f) * sy / sx : 0;
    state->scaleY = SineSeries(r) * sy;
  }
  return 0;
}

int SelectTextBrush(RenderPdev* pdev, BRUSHOBJ* brush, int target, MIX mix, int pass) {
  if (SetRop(pdev, kRop2ToRop3[mix & 0xF]) != 0) return 0;
  DWORD colour = brush ? brush->iSolidColor : 0;
  if (colour == 0xFFFFFFFFu) colour = 0;
  const BYTE pixel[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
  const bool overlay = IsOverlayDrawing(pdev) != 0;
  if (overlay) {
    DWORD detected = 0;
    if (DetectImageColour(pdev->JobResources.ColorDetection ? pdev->JobResources.ColorDetection : &detected,
                          &pdev->JobPage.colourList, pdev, pixel, 1, 1, nullptr, 0, kPixelsDirect, 24) != 0)
      return 0;
  }
  if (SetPaintTxMode(pdev, 0) != 0 || SetSourceTxMode(pdev, 0) != 0) return 0;
  int selected = 0;
  if (overlay && GetOverlaySecondPass(pdev) != 0)
    selected = SelectDualPassPattern(pdev, target, pixel, pass != 0);
  else
    selected = SelectSolidColour(pdev, pixel, target, pass);
  if (!selected) return 0;
  return SetFillMode(pdev, kFillEvenOdd) == 0 ? 1 : 0;
}

int ClassifyTextFont(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, BYTE* method, DWORD* index, int* glyphIndex) {
  *index = 0xFFFF;
  *glyphIndex = 0;
  *method = kTextTrueType;
  if (so && (so->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
    *glyphIndex = 1;
  } else if (IsDeviceFont(fo)) {
    if (fo->iFace < 1 || fo->iFace > pdev->DeviceFontCount || !pdev->DeviceFonts) return -1;
    const DeviceFontRecord* record = pdev->DeviceFonts[fo->iFace - 1];
    if (!record || !pdev->DeviceFontNames) return -1;
    for (DWORD i = 0; i < pdev->DeviceFontNameCount; ++i) {
      if (pdev->DeviceFontNames[i].fontId == record->fontId) {
        *index = i;
        *method = kTextDeviceFont;
        return 0;
      }
    }
    return -1;
  } else if (GetDdmShort(pdev, 17) == 3) {
    DWORD found = 0xFFFF;
    if (FindSubstituteDeviceFont(pdev, fo, &found) < 0) return -1;
    if (found != 0xFFFF && found < pdev->DeviceFontNameCount) {
      *index = found;
      *method = kTextDeviceFont;
      return 0;
    }
  }
  *method = DownloadMethod(pdev, fo);
  return 0;
}

int CheckDeviceFontCoverage(RenderPdev* pdev, FONTOBJ* fo, DWORD count, BYTE* method, WCHAR* characters,
                            DWORD index) {
  if (index >= pdev->DeviceFontNameCount) return 0;
  const DeviceFontNameRecord& entry = pdev->DeviceFontNames[index];
  for (DWORD i = 0; i < count; ++i) {
    WCHAR& c = characters[i];
    if (entry.charSet == 0x80) {
      if (c == 0x00A0) c = 0x0020;
      if (c == 0x00A5) c = 0x005C;
    } else if (entry.charSet == 2 || entry.charSet == 0xFF) {
      if (c >= 0xF000 && c <= 0xF0FF) c = static_cast<WCHAR>(c - 0xF000);
    }
  }
  if (IsDeviceFont(fo)) return 0;
  // A TrueType font mapped to this device font: every character must be
  // one the device font prints.
  const DWORD position = pdev->DeviceFontIds ? static_cast<DWORD>(pdev->DeviceFontIds[index]) : index + 1;
  BYTE* data = nullptr;
  DWORD size = 0;
  char name[16];
  WORD symbolSet = entry.symbolSet;
  if (!LoadDeviceFontResource(pdev, &data, &size, static_cast<WORD>(position), name, &symbolSet)) return 0;
  DeviceFontRecord* record = CreateDeviceFontInfo(pdev, data, size);
  if (record) {
    bool marked = false;
    for (DWORD i = 0; i < count && !marked; ++i) {
      char bytes[2] = {0, 0};
      const int n = WideCharToMultiByte(CP_ACP, 0, &characters[i], 1, bytes, 2, nullptr, nullptr);
      if (n <= 0 || (n == 1 && bytes[0] == '?' && characters[i] != u'?')) {
        marked = true;
        break;
      }
      const WORD code = n == 1 ? static_cast<BYTE>(bytes[0])
                               : static_cast<WORD>(static_cast<BYTE>(bytes[0]) * 256 + static_cast<BYTE>(bytes[1]));
      const WORD width = record->widthTableValid ? GetDeviceFontCharWidth(&record->widthTable, code) : 0;
      if (width == 0 || width == 0xFFFF) marked = true;
    }
    if (marked) *method = DownloadMethod(pdev, fo);
    HeapFree(pdev->Heap, 0, record);
  }
  if (data) GlobalFree(data);
  return 0;
}

int BuildTextFontName(RenderPdev* pdev, FONTOBJ* fo, STROBJ*, BYTE method, DWORD index, const IFIMETRICS* ifi,
                      TextFontState* state) {
  std::memset(state->fontName, 0, sizeof(state->fontName));
  if (method == kTextDeviceFont) {
    if (index >= pdev->DeviceFontNameCount) return -1;
    const DeviceFontNameRecord& entry = pdev->DeviceFontNames[index];
    std::memcpy(state->fontName, entry.pclxlFontName, strnlen(entry.pclxlFontName, sizeof(entry.pclxlFontName)));
    state->symbolSet = entry.symbolSet;
    return 0;
  }
  const WCHAR* face = IfiFaceName(ifi);
  if (!face) face = u"";
  size_t faceUnits = 0;
  while (face[faceUnits]) ++faceUnits;
  const bool eudc = faceUnits == 4 && std::memcmp(face, u"EUDC", 8) == 0;
  char suffix[64];
  int used = 0;
  if (method == kTextTrueType) {
    state->symbolSet = kTrueTypeSymbolSet;
    if (eudc) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":%x", static_cast<unsigned>(fo->iTTUniq));
    used += std::snprintf(suffix + used, sizeof(suffix) - used, ":OL");
    if (ifi->fsSelection & FM_SEL_BOLD) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":B");
    if (ifi->fsSelection & FM_SEL_ITALIC) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":I");
  } else {
    state->symbolSet = kBitmapSymbolSet;
    if (eudc) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":%x", static_cast<unsigned>(fo->iUniq));
    used += std::snprintf(suffix + used, sizeof(suffix) - used, ":%08X:%04X:%08X:BM",
                          static_cast<unsigned>(FloatBits(state->charSize)), static_cast<unsigned>(state->charAngle),
                          static_cast<unsigned>(FloatBits(state->scaleX)));
    if (fo->flFontType & FO_SIM_BOLD) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":B");
    if (fo->flFontType & FO_SIM_ITALIC) used += std::snprintf(suffix + used, sizeof(suffix) - used, ":I");
    state->charAngle = 0;
    state->scaleX = 1.0f;
  }
  // The name must fit the downloaded font's name field: a face too long for
  // it with its suffixes is cut and marked with a hash of the whole face, so
  // two long faces never share a name.
  char converted[kDownloadedFontNameBytes + 1] = {};
  ULONG bytes = 0;
  EngUnicodeToMultiByteN(converted, kDownloadedFontNameBytes, &bytes, const_cast<PWSTR>(face),
                         static_cast<ULONG>(faceUnits * 2));
  if (bytes + used > kDownloadedFontNameBytes) {
    constexpr int kMark = 9;  // "~" and eight hexadecimal digits
    const ULONG room = kDownloadedFontNameBytes - used - kMark;
    std::memset(converted, 0, sizeof(converted));
    EngUnicodeToMultiByteN(converted, room, &bytes, const_cast<PWSTR>(face), static_cast<ULONG>(faceUnits * 2));
    bytes += std::snprintf(converted + bytes, sizeof(converted) - bytes, "~%08x",
                           static_cast<unsigned>(FaceHash(face)));
  }
  std::memcpy(state->fontName, converted, bytes);
  std::memcpy(state->fontName + bytes, suffix, used);
  return 0;
}

int ComputeTextFontState(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, BYTE* method, DWORD index, TextFontState* state,
                         TrueTypeFontInfo* info, const IFIMETRICS* ifi) {
  *state = TextFontState{};
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(fo);
  if (!xo) return -1;
  XFORML xf{};
  XFORMOBJ_iGetXform(xo, &xf);
  const float m[4] = {xf.eM11, xf.eM12, xf.eM21, xf.eM22};
  if (DecomposeFontTransform(m, state) != 0) return -1;
  state->charSize = ifi->fwdUnitsPerEm;
  if (state->scaleY != 0) {
    const float d = std::fabs(state->scaleY);
    state->charSize = static_cast<float>(ifi->fwdUnitsPerEm) * d;
    state->scaleY /= d;
    state->scaleX /= d;
  }
  const WCHAR* face = IfiFaceName(ifi);
  const bool vertical = face && face[0] == u'@';
  if (*method == kTextTrueType) {
    if (vertical || ParseTrueTypeFont(pdev, fo, face, info) != 0) *method = kTextBitmap;
  }
  if (BuildTextFontName(pdev, fo, so, *method, index, ifi, state) != 0) return -1;
  state->subMode = state->writingMode = vertical ? 1 : 0;
  if (*method == kTextBitmap) {
    state->shearX = state->shearY = 0;
    state->boldValue = 0;
  } else {
    if (fo->flFontType & FO_SIM_ITALIC) state->shearX += kItalicShear;
    state->boldValue = (fo->flFontType & FO_SIM_BOLD) ? kSimulatedBoldValue : 0.0f;
  }
  return 0;
}

int EmitTextRun(RenderPdev* pdev, FONTOBJ*, STROBJ* so, DWORD count, const GLYPHPOS* p, const WORD* codes,
                const TextFontState& state) {
  if (count == 0 || count > 0xFFFF) return -1;
  ScratchBlock<int16_t> xs(count), ys(count);
  if (!xs || !ys) return -1;
  bool withX = false, withY = false;
  if (count == 1) {
    withX = true;
    xs[0] = 0;
  } else if (so->ulCharInc != 0 && (so->flAccel & SO_HORIZONTAL)) {
    withX = true;
    const auto step = static_cast<int16_t>(so->ulCharInc);
    for (DWORD i = 0; i + 1 < count; ++i) xs[i] = (so->flAccel & SO_REVERSED) ? static_cast<int16_t>(-step) : step;
    xs[count - 1] = 0;
  } else if (so->ulCharInc != 0) {
    withY = true;
    for (DWORD i = 0; i + 1 < count; ++i) ys[i] = static_cast<int16_t>(p[i + 1].ptl.y - p[i].ptl.y);
    ys[count - 1] = 0;
  } else {
    for (DWORD i = 0; i + 1 < count; ++i) {
      xs[i] = static_cast<int16_t>(p[i + 1].ptl.x - p[i].ptl.x);
      ys[i] = static_cast<int16_t>(p[i + 1].ptl.y - p[i].ptl.y);
      withX = withX || p[i + 1].ptl.x != p[0].ptl.x;
      withY = withY || p[i + 1].ptl.y != p[0].ptl.y;
    }
    xs[count - 1] = ys[count - 1] = 0;
  }

  FontStateCache& cache = pdev->GraphicsState.font;
  const bool reselect = cache.reselect != 0;
  if (ChangedFloat(cache.boldValue, state.boldValue, reselect)) {
    cache.boldValue = state.boldValue;
    if (EmitReal32Value(pdev, state.boldValue) != 0 || EmitAttributeId(pdev, kAttrCharBoldValue) != 0 ||
        EmitByte(pdev, kOpSetCharBoldValue) != 0)
      return -1;
  }
  if (ChangedFloat(cache.charShear[0], state.shearX, reselect) ||
      ChangedFloat(cache.charShear[1], state.shearY, reselect)) {
    cache.charShear[0] = state.shearX;
    cache.charShear[1] = state.shearY;
    if (EmitReal32XY(pdev, state.shearX, state.shearY) != 0 || EmitAttributeId(pdev, kAttrCharShear) != 0 ||
        EmitByte(pdev, kOpSetCharShear) != 0)
      return -1;
    if (!reselect && EmitCharAngle(pdev, cache.charAngle) != 0) return -1;
  }
  if (ChangedFloat(cache.charScale[0], state.scaleX, reselect) ||
      ChangedFloat(cache.charScale[1], state.scaleY, reselect)) {
    cache.charScale[0] = state.scaleX;
    cache.charScale[1] = state.scaleY;
    if (EmitReal32XY(pdev, state.scaleX, state.scaleY) != 0 || EmitAttributeId(pdev, kAttrCharScale) != 0 ||
        EmitByte(pdev, kOpSetCharScale) != 0)
      return -1;
    if (!reselect && EmitCharAngle(pdev, cache.charAngle) != 0) return -1;
  }
  if (reselect || cache.subMode != state.subMode) {
    cache.subMode = state.subMode;
    if (EmitUByteArray(pdev, 1, &state.subMode) != 0 || EmitAttributeId(pdev, kAttrCharSubModeArray) != 0 ||
        EmitByte(pdev, kOpSetCharSubMode) != 0)
      return -1;
  }
  if (reselect || cache.writingMode != state.writingMode) {
    cache.writingMode = state.writingMode;
    if (EmitUByteValue(pdev, state.writingMode) != 0 || EmitAttributeId(pdev, kAttrWritingMode) != 0 ||
        EmitByte(pdev, kOpSetCharAttributes) != 0)
      return -1;
  }
  if (SetFont(pdev, static_cast<WORD>(strnlen(state.fontName, sizeof(state.fontName))), state.fontName,
              state.charSize, state.symbolSet) != 0)
    return -1;
  if (SetCursor(pdev, p[0].ptl.x, p[0].ptl.y) != 0) return -1;
  if (reselect || cache.charAngle != state.charAngle) {
    cache.charAngle = state.charAngle;
    if (EmitCharAngle(pdev, state.charAngle) != 0) return -1;
  }
  if (EmitUInt16Array(pdev, static_cast<WORD>(count), codes) != 0 || EmitAttributeId(pdev, kAttrTextData) != 0)
    return -1;
  if (withX && (EmitSInt16Array(pdev, static_cast<WORD>(count), xs.get()) != 0 ||
                EmitAttributeId(pdev, kAttrXSpacingData) != 0))
    return -1;
  if (withY && (EmitSInt16Array(pdev, static_cast<WORD>(count), ys.get()) != 0 ||
                EmitAttributeId(pdev, kAttrYSpacingData) != 0))
    return -1;
  if (EmitByte(pdev, kOpText) != 0) return -1;
  cache.reselect = 0;
  return 0;
}

int DrawGlyphRun(RenderPdev* pdev, BRUSHOBJ* brush, DWORD count, GLYPHPOS* positions, FONTOBJ* fo, STROBJ* so,
                 const WCHAR* characters, MIX mix, int pass) {
  if (count == 0) return 1;
  if (!characters || !positions) return 0;
  if (!SelectTextBrush(pdev, brush, kSelectBrush, mix, pass)) return 0;
  ScratchBlock<WCHAR> work(count);
  if (!work) return 0;
  std::memcpy(work.get(), characters, count * sizeof(WCHAR));
  BYTE method = kTextTrueType;
  DWORD index = 0xFFFF;
  int glyphIndex = 0;
  if (ClassifyTextFont(pdev, fo, so, &method, &index, &glyphIndex) != 0) return 0;
  if (method == kTextDeviceFont) CheckDeviceFontCoverage(pdev, fo, count, &method, work.get(), index);
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  if (!ifi) return 0;
  TextFontState state{};
  TrueTypeFontInfo info{};
  if (ComputeTextFontState(pdev, fo, so, &method, index, &state, &info, ifi) != 0) return 0;
  auto* codes = reinterpret_cast<WORD*>(work.get());
  if (method != kTextDeviceFont) {
    for (DWORD i = 0; i < count; ++i) codes[i] = static_cast<WORD>(positions[i].hg);
    if (EnsureFontDownloaded(pdev, fo, so, count, method, state, info) != 0) return 0;
    if (DownloadRunGlyphs(pdev, fo, so, count, positions, method, state, info, codes) != 0) return 0;
  }
  return EmitTextRun(pdev, fo, so, count, positions, codes, state) == 0 ? 1 : 0;
}

BOOL DrawTextOut(SURFOBJ* surface, STROBJ* so, FONTOBJ* fo, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  RenderPdev* pdev = surface ? RenderPdevOfSurface(surface) : nullptr;
  if (!so || !fo || !foreBrush || !IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->PdevFlags & kPdevStartFailed) return FALSE;
  if (pdev->PdevFlags & kPdevPageMarkerA) return TRUE;
  if (EnsurePageStarted(pdev) != 0) return FALSE;
  FlushImageStore(pdev, 1);
  if (!ClipToObject(pdev, clip, nullptr, nullptr) && !IsOverlayClipExempt(pdev)) return FALSE;
  if (opaque && !FillRectangles(pdev, opaqueBrush, origin, mix, opaque, false)) return FALSE;

  const int passes = IsOverlayDrawing(pdev) && GetOverlaySecondPass(pdev) ? 2 : 1;
  if (so->pgp) {
    for (int pass = 0; pass < passes; ++pass)
      if (!DrawGlyphRun(pdev, foreBrush, so->cGlyphs, so->pgp, fo, so, so->pwszOrg, mix, pass)) return FALSE;
  } else {
    STROBJ_vEnumStart(so);
    const WCHAR* characters = so->pwszOrg;
    BOOL more = TRUE;
    while (more) {
      ULONG batch = 0;
      GLYPHPOS* positions = nullptr;
      more = STROBJ_bEnum(so, &batch, &positions);
      if (batch == 0) break;
      for (int pass = 0; pass < passes; ++pass)
        if (!DrawGlyphRun(pdev, foreBrush, batch, positions, fo, so, characters, mix, pass)) return FALSE;
      if (characters) characters += batch;
    }
  }
  if (extra && !FillRectangles(pdev, foreBrush, origin, mix, extra, true)) return FALSE;
  return TRUE;
}

}  // namespace render
