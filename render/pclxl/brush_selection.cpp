/*
 * Turns a GDI brush into the pen or brush source of a PCL XL page. SelectBrush is the main way in:
 * it settles the ROP, then hands a solid colour, a hatch, a one-bit bitmap or a deeper bitmap to
 * the selection function for it, and the pattern functions fall back to SelectSolidColour when one
 * colour is enough. Colours to be written go through ConvertBrushColours, which tests them for
 * page colour first. SetupAlphaBlend is the entry for constant alpha and borrows a driver setting
 * that GetPatternScale reads. The state setters answer 0 for success, the selection functions 1.
 */
#include "render/pclxl/brush_selection.h"

#include <algorithm>
#include <cstring>

#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/colour_detection.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/scratch_block.h"

namespace render {
namespace {

constexpr WORD kDdmResolution = 20;
// GetPatternScale reads this setting and SelectAlphaPattern overwrites it; SetupAlphaBlend saves
// and restores it around that.
constexpr WORD kDdmPatternPixel = 348;
constexpr WORD kDdmPatternAtResolution = 386;

constexpr BYTE kBlack[3] = {0, 0, 0};
constexpr BYTE kWhite[3] = {255, 255, 255};

// The standard hatches, 16 x 16 pixels: one 16-bit row each from the top,
// the most significant bit the leftmost pixel; 0 is the hatch's colour, 1
// the background.
constexpr WORD kHatchRows[6][16] = {
    // horizontal
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF},
    // vertical
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // forward diagonal
    {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF, 0xFFE7, 0xFFF3, 0xFFF9,
     0xFFFC, 0x7FFE},
    // backward diagonal
    {0x7FFE, 0xFFFC, 0xFFF9, 0xFFF3, 0xFFE7, 0xFFCF, 0xFF9F, 0xFF3F, 0xFE7F, 0xFCFF, 0xF9FF, 0xF3FF, 0xE7FF, 0xCFFF,
     0x9FFF, 0x3FFF},
    // cross
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0x0000, 0x0000, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // diagonal cross
    {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF, 0xF3E7, 0xE7F3, 0xCFF9,
     0x9FFC, 0x3FFE},
};

// The 8 x 8 pattern of an overlay's two passes, a byte per row.
constexpr BYTE kDualPassRows[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};

// The constant-alpha patterns by alpha / 32: the row byte and the pattern
// pixel's size it wants (DDM 348; 0 for none).
struct AlphaLevel {
  // Bits of 1 become white and bits of 0 black, so under ROP 0xA0 a larger alpha keeps more of the
  // page: 0x11 has six black pixels in eight, 0x77 two.
  BYTE row;
  int32_t patternPixel;
};
constexpr AlphaLevel kAlphaLevels[8] = {{0x00, 0},   {0x11, 600}, {0x11, 600}, {0x55, 300},
                                        {0x55, 300}, {0x77, 600}, {0x77, 600}, {0xFF, 0}};

// Little-endian memory has the low byte first, so 0x00FF0000 reads as 0, 0, 255 in blue, green,
// red order. The pointer goes into the caller's DWORD and lasts no longer than it does.
const BYTE* Colour(const DWORD& value) { return reinterpret_cast<const BYTE*>(&value); }

// Sets paint and source transparency together, 0 opaque and 1 transparent. The setters' 0 for
// success becomes 1 here, and a failed paint mode skips the source mode.
int TransferModes(RenderPdev* pdev, BYTE mode) {
  return SetPaintTxMode(pdev, mode) != 0 || SetSourceTxMode(pdev, mode) != 0 ? 0 : 1;
}

// A setting as a 32-bit number; false when it cannot be read.
bool ReadNumber(RenderPdev* pdev, WORD id, int32_t* value) {
  WORD type = 4, size = 4;
  int32_t v = 0;
  // The number is read into a local, so the caller's value stays as it was when the read fails.
  if (GetDdmValue(id, pdev, &type, &size, &v) != kDdmOk) return false;
  *value = v;
  return true;
}

// The offset counts from the start of the header, not from the rows that lie between.
const DWORD* PaletteOf(const RealizedBrush* brush) {
  return reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(brush) + brush->paletteOffset);
}
const BYTE* RowsOf(const RealizedBrush* brush) { return reinterpret_cast<const BYTE*>(brush) + sizeof(RealizedBrush); }

// A pattern's size on the page: its pixels times the pattern pixel's size
// in device pixels, at least one.
WORD DestinationSize(RenderPdev* pdev, DWORD pixels, bool patternVariant) {
  const int64_t dpi = std::max<int16_t>(GetDdmShort(pdev, kDdmResolution), 0);
  // Multiplying before dividing keeps the fraction: 8 pixels at 600 dpi with a scale of 4 give 8 x
  // 600 x 4 / 1200 = 16. The product can pass 32 bits, hence int64_t.
  const int64_t size = int64_t{pixels} * dpi * GetPatternScale(pdev, patternVariant) / 1200;
  return static_cast<WORD>(std::clamp<int64_t>(size, 1, 65535));
}

bool Pixel1(const BYTE* rows, DWORD rowBytes, DWORD x, DWORD y) {
  // The leftmost pixel is the top bit: x = 9 lies in byte 1 and is shifted down by 6.
  return (rows[size_t{y} * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

int RealizedBrushBits(DWORD format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_24BPP: return 24;
    // A count of 0 doubles as a refusal: SelectColourPattern fails on it.
    default: return 0;
  }
}

DWORD RealizedBrushRowBytes(const RealizedBrush& brush) {
  const int64_t bits = RealizedBrushBits(brush.format);
  // Rounds up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
  // 12 bytes. A negative width counts as 0.
  return static_cast<DWORD>(((std::max<int32_t>(brush.width, 0) * bits + 31) / 32) * 4);
}

BYTE FilterPenRop(BYTE rop3) {
  return rop3 == 0xA0 || rop3 == 0xAA || rop3 == 0xF0 || rop3 == 0xFA ? rop3 : 0xF0;
}

int SelectBrush(RenderPdev* pdev, int selectionMode, const POINTL* brushOrigin, BRUSHOBJ* brush, const ROP4* rop4) {
  if (!pdev) return 0;
  // The mode is read as a signed byte: 255 is -1, the pen in the second pass, and 254 is -2, the
  // brush. The absolute value is taken as an int, so -128 becomes 128 and fails the range check.
  const auto mode = static_cast<int8_t>(selectionMode);
  const int target = mode < 0 ? -mode : mode;
  const int pass = mode < 0 ? 1 : 0;
  if (target < kSelectPen || target > kSelectPenAndBrush) return 0;
  // The pen filter applies to the pen target alone; with pen and brush together the low byte goes
  // through unfiltered.
  const auto rop = [&](ROP4 word) {
    const auto low = static_cast<BYTE>(word);
    return target == kSelectPen ? FilterPenRop(low) : low;
  };
  if (!brush) {
    if (rop4 && SetRop(pdev, rop(*rop4)) != 0) return 0;
    return TransferModes(pdev, 0);
  }
  const RealizedBrush* realized = nullptr;
  // This colour value marks a brush that is not solid. Realizing it before the first write means
  // that a failed realization leaves the output untouched.
  if (brush->iSolidColor == 0xFFFFFFFFu) {
    realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!realized) return 0;
  }
  bool transparent = false;
  if (rop4) {
    // A background ROP of 0xAA keeps the destination: 0xAAF0 draws the pattern's foreground with
    // 0xF0 and leaves the page behind it.
    transparent = ((*rop4 >> 8) & 0xFF) == 0xAA;
    if (SetRop(pdev, rop(*rop4)) != 0) return 0;
  }
  const int transparency = transparent ? kPatternTransparent : kPatternOpaque;

  if (!realized) {
    const DWORD colour = brush->iSolidColor;
    if (IsOverlayDrawing(pdev) && GetOverlaySecondPass(pdev) != 0) {
      DWORD detected = 0;
      // The real colour is tested here because the first pass hands on just black and white, which
      // would hide a coloured brush from the page's colour test. Without a job-wide detection word
      // the result lands in a local and is dropped.
      DetectImageColour(pdev->JobResources.ColorDetection ? pdev->JobResources.ColorDetection : &detected,
                        &pdev->JobPage.colourList, pdev, Colour(colour), 1, 1, nullptr, 0, kPixelsDirect, 24);
      if (!TransferModes(pdev, 1)) return 0;
      // This replaces the ROP set above with the pass's own, and the brush origin is not used.
      return SelectDualPassPattern(pdev, target, Colour(colour), pass != 0);
    }
    if (!TransferModes(pdev, 0)) return 0;
    return SelectSolidColour(pdev, Colour(colour), target, pass);
  }

  const DWORD* palette = PaletteOf(realized);
  // The hatch number is unsigned, so this comparison also keeps it inside the six-row table.
  if (realized->hatch < kFirstPatternHatch) {
    if (realized->paletteEntries < 2) return 0;
    BYTE rows[16 * 4];
    for (int y = 0; y < 16; ++y) {
      const WORD row = kHatchRows[realized->hatch][y];
      // Each 16-pixel row is stored high byte first and padded to 4 bytes: 0xFE7F becomes FE 7F FF
      // FF.
      rows[4 * y] = static_cast<BYTE>(row >> 8);
      rows[4 * y + 1] = static_cast<BYTE>(row);
      rows[4 * y + 2] = rows[4 * y + 3] = 0xFF;
    }
    // Hatch bits of 0 are the lines, and their colour is palette entry 1, so the two entries are
    // passed in reverse order compared with a one-bit bitmap below.
    return SelectMonoPattern(pdev, target, transparency, Colour(palette[1]), Colour(palette[0]), brushOrigin, 16, 16,
                             rows, true);
  }
  if (realized->width <= 0 || realized->height <= 0) return 0;
  if (realized->format == BMF_1BPP) {
    if (realized->paletteEntries < 2) return 0;
    return SelectMonoPattern(pdev, target, transparency, Colour(palette[0]), Colour(palette[1]), brushOrigin,
                             static_cast<DWORD>(realized->width), static_cast<DWORD>(realized->height),
                             RowsOf(realized), false);
  }
  if (rop4 && SetRop(pdev, rop(*rop4)) != 0) return 0;
  // The transparency is not passed on: deeper bitmaps are drawn opaque whatever the background
  // ROP.
  return SelectColourPattern(pdev, target, brushOrigin, realized);
}

int SelectSolidColour(RenderPdev* pdev, const BYTE* colour, int target, int) {
  if (!pdev || !colour) return 0;
  BYTE out[3] = {};
  int kind = 0;
  // The colour is converted once and the result serves both targets.
  if (!ConvertBrushColours(pdev, &kind, pdev->JobResources.Color, colour, 1, 1, out, kColourObjectGraphics)) return 0;
  const bool pen = target == kSelectPen || target == kSelectPenAndBrush;
  const bool brush = target == kSelectBrush || target == kSelectPenAndBrush;
  if (kind == kColoursToGrey) {
    // The colour space has to be in force before the source that is given in it.
    if (pen && (SetColorSpace(pdev, kColorSpaceGray) != 0 || SetPenGray(pdev, out[0]) != 0)) return 0;
    if (brush && (SetColorSpace(pdev, kColorSpaceGray) != 0 || SetBrushGray(pdev, out[0]) != 0)) return 0;
  } else {
    // The converted bytes are still blue first: 10 20 30 is written as 30 20 10.
    if (pen && (SetColorSpace(pdev, kColorSpaceRgb) != 0 || SetPenRgb(pdev, out[2], out[1], out[0]) != 0)) return 0;
    if (brush && (SetColorSpace(pdev, kColorSpaceRgb) != 0 || SetBrushRgb(pdev, out[2], out[1], out[0]) != 0))
      return 0;
  }
  return 1;
}

int ConvertBrushColours(RenderPdev* pdev, int* kind, ColorContext* context, const BYTE* colours, DWORD count,
                        DWORD rows, BYTE* out, int objectKind) {
  // Cleared first, so that each failure below leaves 0 in it.
  if (kind) *kind = 0;
  if (!pdev || !colours || !out) return 0;
  DWORD local = 0;
  DWORD* detection = pdev->JobResources.ColorDetection ? pdev->JobResources.ColorDetection : &local;
  // Detection comes before conversion because ConvertSolidColour takes the detection word as an
  // input.
  DetectImageColour(detection, &pdev->JobPage.colourList, pdev, colours, count, rows, nullptr, 0, kPixelsDirect, 24);
  const int converted = ConvertSolidColour(context, detection, pdev, reinterpret_cast<const DEVMODEW*>(pdev->Devmode.bytes),
                                           colours, out, count, rows, 0, objectKind, 1);
  const int result = converted == kColoursKept ? 1 : converted == kColoursToGrey ? 2 : 0;
  if (kind) *kind = result;
  return result;
}

int SelectMonoPattern(RenderPdev* pdev, int target, int transparency, const BYTE* colour0, const BYTE* colour1,
                      const POINTL* origin, DWORD width, DWORD height, const BYTE* rows, bool hatch) {
  // Sizes end up in WORD fields, hence the limit of 65535.
  if (!pdev || !colour0 || !colour1 || !rows || width == 0 || height == 0 || width > 65535 || height > 65535)
    return 0;
  // Both sources are set by two full runs; if the pen fails, the brush is not tried.
  if (target == kSelectPenAndBrush) {
    return SelectMonoPattern(pdev, kSelectPen, transparency, colour0, colour1, origin, width, height, rows, hatch) &&
                   SelectMonoPattern(pdev, kSelectBrush, transparency, colour0, colour1, origin, width, height, rows,
                                     hatch)
               ? 1
               : 0;
  }
  const bool pen = target == kSelectPen;
  const bool opaque = transparency != kPatternTransparent;
  // Equal colours make an opaque pattern solid. A transparent one has to go on, since its 1 pixels
  // must stay unpainted.
  if (opaque && std::memcmp(colour0, colour1, 3) == 0)
    return TransferModes(pdev, 0) && SelectSolidColour(pdev, colour0, target, 0) ? 1 : 0;
  const DWORD rowBytes = 4 * ((width + 31) / 32);
  // The scan compares each pixel with the top left one and stops at the first difference; row
  // padding is not looked at.
  const bool first = Pixel1(rows, rowBytes, 0, 0);
  bool uniform = true;
  for (DWORD y = 0; uniform && y < height; ++y)
    for (DWORD x = 0; uniform && x < width; ++x) uniform = Pixel1(rows, rowBytes, x, y) == first;
  if (uniform) {
    if (opaque) return SelectSolidColour(pdev, first ? colour1 : colour0, target, 0);
    // All pixels are background and the background is not drawn, so the source becomes the null
    // pen or brush.
    if (first) {
      if (!TransferModes(pdev, 0)) return 0;
      return (pen ? SetNullPen(pdev) : SetNullBrush(pdev)) == 0 ? 1 : 0;
    }
    return SelectSolidColour(pdev, colour0, target, 0);
  }
  if (!TransferModes(pdev, opaque ? 0 : 1)) return 0;
  BYTE entries[6];
  std::memcpy(entries, colour0, 3);
  // White is what the transparent modes leave out, so it stands in for the background colour.
  std::memcpy(entries + 3, opaque ? colour1 : kWhite, 3);
  BYTE converted[6] = {};
  int kind = 0;
  // Both entries are converted in one call, so that they share one colour space.
  if (!ConvertBrushColours(pdev, &kind, pdev->JobResources.Color, entries, 2, 1, converted, kColourObjectGraphics))
    return 0;
  RasterPatternSource p{};
  BYTE palette[6] = {};
  if (kind == 2) {
    palette[0] = converted[0];
    palette[1] = converted[1];
    // The conversion may have altered the white entry, so it is set again. A foreground of 255
    // would vanish with it and is lowered to 254, which still prints as good as white.
    if (!opaque) {
      palette[1] = 255;
      if (palette[0] == 255) palette[0] = 254;
    }
    p.colorSpace = kColorSpaceGray;
    p.paletteLength = 2;
  } else {
    for (int k = 0; k < 2; ++k) {
      palette[3 * k] = converted[3 * k + 2];
      palette[3 * k + 1] = converted[3 * k + 1];
      palette[3 * k + 2] = converted[3 * k];
    }
    if (!opaque) {
      palette[3] = palette[4] = palette[5] = 255;
      // The same rule as for grey: pure white foreground becomes 254, 254, 254 to stay visible.
      if (palette[0] == 255 && palette[1] == 255 && palette[2] == 255) palette[0] = palette[1] = palette[2] = 254;
    }
    p.colorSpace = kColorSpaceRgb;
    p.paletteLength = 6;
  }
  p.paletteDepth = kColorDepth8Bit;
  p.palette = palette;
  p.colorMapping = kColorMappingIndexed;
  p.colorDepth = kColorDepth1Bit;
  p.width = static_cast<WORD>(width);
  p.height = static_cast<WORD>(height);
  // A hatch asks for the hatch variant of the pixel size, which is half that of a bitmap pattern.
  p.destinationWidth = DestinationSize(pdev, width, !hatch);
  p.destinationHeight = DestinationSize(pdev, height, !hatch);
  p.pad = 4;
  p.dataLength = height * rowBytes;
  // The rows and the palette are borrowed, and the palette lives on this stack frame.
  p.data = rows;
  p.origin = origin ? *origin : POINTL{0, 0};
  return (pen ? SetPenPattern(pdev, p) : SetBrushPattern(pdev, p)) == 0 ? 1 : 0;
}

int SelectColourPattern(RenderPdev* pdev, int target, const POINTL* origin, const RealizedBrush* brush) {
  if (!pdev || !brush || brush->width <= 0 || brush->height <= 0 || brush->width > 65535 || brush->height > 65535)
    return 0;
  if (target == kSelectPenAndBrush)
    return SelectColourPattern(pdev, kSelectPen, origin, brush) && SelectColourPattern(pdev, kSelectBrush, origin, brush)
               ? 1
               : 0;
  if (!TransferModes(pdev, 0)) return 0;
  const bool pen = target == kSelectPen;
  const DWORD width = static_cast<DWORD>(brush->width), height = static_cast<DWORD>(brush->height);
  const int bits = RealizedBrushBits(brush->format);
  const DWORD rowBytes = RealizedBrushRowBytes(*brush);
  const BYTE* rows = RowsOf(brush);
  RasterPatternSource p{};
  p.width = static_cast<WORD>(width);
  p.height = static_cast<WORD>(height);
  p.destinationWidth = DestinationSize(pdev, width, true);
  p.destinationHeight = DestinationSize(pdev, height, true);
  p.origin = origin ? *origin : POINTL{0, 0};

  if (bits == 24) {
    // Compares each pixel's three bytes with the first pixel's, skipping the row padding.
    bool uniform = true;
    for (DWORD y = 0; uniform && y < height; ++y)
      for (DWORD x = 0; uniform && x < width; ++x)
        uniform = std::memcmp(rows + size_t{y} * rowBytes + 3 * size_t{x}, rows, 3) == 0;
    if (uniform) return SelectSolidColour(pdev, rows, target, 0);
    // The pixels packed (no row padding), then converted as one image.
    const uint64_t count = uint64_t{width} * height;
    ScratchBlock<BYTE> pixels(3 * count), converted(3 * count);
    if (!pixels || !converted) return 0;
    // Drops the padding: a row of 3 pixels takes 12 bytes in the brush and 9 here.
    for (DWORD y = 0; y < height; ++y)
      std::memcpy(pixels.get() + size_t{y} * 3 * width, rows + size_t{y} * rowBytes, 3 * size_t{width});
    int kind = 0;
    if (!ConvertBrushColours(pdev, &kind, pdev->JobResources.Color, pixels.get(), width, height, converted.get(),
                             kColourObjectGraphics))
      return 0;
    p.colorMapping = kColorMappingDirect;
    p.colorDepth = kColorDepth8Bit;
    p.pad = 1;
    p.data = converted.get();
    if (kind == 2) {
      p.colorSpace = kColorSpaceGray;
      // Grey output has one byte per pixel, packed at the front of the buffer.
      p.dataLength = static_cast<DWORD>(count);
    } else {
      for (uint64_t i = 0; i < count; ++i) std::swap(converted[3 * i], converted[3 * i + 2]);
      p.colorSpace = kColorSpaceRgb;
      p.dataLength = static_cast<DWORD>(3 * count);
    }
    return (pen ? SetPenPattern(pdev, p) : SetBrushPattern(pdev, p)) == 0 ? 1 : 0;
  }
  if (bits != 1 && bits != 4 && bits != 8) return 0;
  // Takes the smallest of the three limits, so a 4-bit pattern uses at most 16 entries and the 3 x
  // 256 byte arrays below cannot overflow.
  const DWORD entries = std::min<DWORD>({brush->paletteEntries, 256, DWORD{1} << bits});
  if (entries == 0) return 0;
  const DWORD* palette = PaletteOf(brush);
  bool same = true;
  // This compares palette entries, not pixels: a pattern whose pixels all use one index still
  // becomes a raster pattern if the entries differ. The fourth byte of an entry is ignored.
  for (DWORD i = 1; same && i < entries; ++i) same = std::memcmp(Colour(palette[i]), Colour(palette[0]), 3) == 0;
  if (same) return SelectSolidColour(pdev, Colour(palette[0]), target, 0);
  BYTE colours[3 * 256], converted[3 * 256] = {}, written[3 * 256] = {};
  for (DWORD i = 0; i < entries; ++i) std::memcpy(colours + 3 * i, Colour(palette[i]), 3);
  int kind = 0;
  if (!ConvertBrushColours(pdev, &kind, pdev->JobResources.Color, colours, entries, 1, converted,
                           kColourObjectGraphics))
    return 0;
  if (kind == 2) {
    std::memcpy(written, converted, entries);
    p.colorSpace = kColorSpaceGray;
    p.paletteLength = static_cast<WORD>(entries);
  } else {
    for (DWORD i = 0; i < entries; ++i) {
      written[3 * i] = converted[3 * i + 2];
      written[3 * i + 1] = converted[3 * i + 1];
      written[3 * i + 2] = converted[3 * i];
    }
    p.colorSpace = kColorSpaceRgb;
    // The length is in bytes, so 256 RGB entries give 768.
    p.paletteLength = static_cast<WORD>(3 * entries);
  }
  p.paletteDepth = kColorDepth8Bit;
  p.palette = written;
  p.colorMapping = kColorMappingIndexed;
  p.colorDepth = bits == 1 ? kColorDepth1Bit : bits == 4 ? kColorDepth4Bit : kColorDepth8Bit;
  p.pad = 4;
  p.dataLength = height * rowBytes;
  p.data = rows;
  return (pen ? SetPenPattern(pdev, p) : SetBrushPattern(pdev, p)) == 0 ? 1 : 0;
}

int SelectDualPassPattern(RenderPdev* pdev, int target, const BYTE* colour, bool secondPass) {
  if (!pdev || !colour) return 0;
  BYTE rows[8 * 4] = {};
  // One pattern byte per 4-byte row; the width of 8 keeps the padding out of play.
  for (int y = 0; y < 8; ++y) rows[4 * y] = kDualPassRows[y];
  // 0xA0 ANDs the pattern with the page and 0xFA ORs it. The first pass blackens the 0 pixels and
  // its white keeps the others; the second adds the colour on those same 0 pixels and its black
  // changes nothing.
  if (SetRop(pdev, secondPass ? 0xFA : 0xA0) != 0) return 0;
  return SelectMonoPattern(pdev, target, kPatternOpaque, secondPass ? colour : kBlack, secondPass ? kBlack : kWhite,
                           nullptr, 8, 8, rows, false);
}

int SelectAlphaPattern(RenderPdev* pdev, BYTE alpha) {
  if (!pdev) return 0;
  const AlphaLevel& level = kAlphaLevels[alpha / 32];
  // Must come before SelectMonoPattern, which works out the destination size from this setting. A
  // level of 0 leaves the setting alone.
  if (level.patternPixel != 0) SetDdmValue(kDdmPatternPixel, pdev, &level.patternPixel);
  BYTE rows[8 * 4] = {};
  for (int y = 0; y < 8; ++y) rows[4 * y] = level.row;
  if (SetRop(pdev, 0xA0) != 0) return 0;
  return SelectMonoPattern(pdev, kSelectBrush, kPatternOpaque, kBlack, kWhite, nullptr, 8, 8, rows, false);
}

int SetupAlphaBlend(SURFOBJ* surface, const BLENDFUNCTION* blend, ROP4* rop4) {
  if (!blend || !rop4 || blend->BlendOp != AC_SRC_OVER || blend->BlendFlags != 0 || blend->AlphaFormat >= 2) return 0;
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE alpha = blend->SourceConstantAlpha;
  if (alpha == 255 || alpha == 0) {
    *rop4 = alpha == 255 ? 0xCCCC : 0xAAAA;
    return SetRop(pdev, static_cast<BYTE>(*rop4)) == 0 ? 1 : 0;
  }
  // The high byte is applied first: 0xCCAA sets 0xCC, and SelectAlphaPattern then sets 0xA0 for
  // the brush.
  if (SetRop(pdev, static_cast<BYTE>(*rop4 >> 8)) != 0) return 0;
  int32_t saved = 0;
  const bool kept = ReadNumber(pdev, kDdmPatternPixel, &saved);
  const int selected = TransferModes(pdev, 1) && SelectAlphaPattern(pdev, alpha) ? 1 : 0;
  // Runs after a failed selection too, so the borrowed size does not leak into later patterns. A
  // setting that could not be read is not written back.
  if (kept) SetDdmValue(kDdmPatternPixel, pdev, &saved);
  return selected;
}

WORD GetPatternScale(RenderPdev* pdev, bool patternVariant) {
  if (!pdev) return 1;
  const int32_t dpi = GetDdmShort(pdev, kDdmResolution);
  int32_t scale = 0;
  if (GetDdmShort(pdev, kDdmPatternAtResolution) == 1) {
    scale = dpi > 0 ? 1200 / dpi : 0;
  } else {
    int32_t pixel = 0;
    // A setting of 300 gives 4 for a bitmap pattern and 2 for a hatch. With 1200 the hatch gets
    // 1200 / 1200 / 2 = 0 and takes the fallback below.
    if (ReadNumber(pdev, kDdmPatternPixel, &pixel) && pixel > 0) scale = patternVariant ? 1200 / pixel : 1200 / pixel / 2;
  }
  // A divisor that is not there: one device pixel.
  if (scale <= 0) scale = dpi > 0 ? 1200 / dpi : 1;
  // Above 1200 dpi the division gives 0, which is raised to 1 here.
  return static_cast<WORD>(std::clamp(scale, 1, 1200));
}

}  // namespace render
