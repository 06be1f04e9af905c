/*
 * Turns bit block transfers into PCL XL: DrawBitBlt sorts a call by its ROP4 into a fill, an
 * image, a call back into the engine or nothing. Images go through DrawImageBlt, which fits the
 * source to its bitmap, sets the ROP and brush, plans a reduction and hands an ImageJob to one of
 * two emitters; both read their pixels through FetchSourceRows. Images may be held in the job's
 * image store instead of being written, so fills and engine calls flush that store first to keep
 * the drawing order. EmitDownloadedBitmap stands apart and passes a ready JPEG through in parts.
 * Row buffers are GlobalAlloc blocks whose handle travels with the pointer and must be freed by
 * whoever fetched them.
 */
#include "render/pclxl/bitmap_blt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compat/memory.h"
#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/render_escape.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/clip_object.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/colour_detection.h"
#include "render/pclxl/drawing.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_colour.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

// PlanImageReduction reads its settings with these numbers: the first four name a value, the last
// two the type it is read as.
constexpr WORD kDdmResolutionX = 20;
constexpr WORD kDdmResolutionY = 21;
constexpr WORD kDdmReductionResolution = 350;
constexpr WORD kDdmReductionOn = 1302;
constexpr WORD kDdmTypeUInt16 = 3;
constexpr WORD kDdmTypeUInt8 = 8;

// Puts the smaller edge first. The order of the edges is what tells a mirrored target, so a caller
// that needs the flips must read them before this.
RECTL Normalised(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}
// Shared edges count as inside, so a box equal to the clip needs no cutting.
bool Contains(const RECTL& outer, const RECTL& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A moveable block, locked; null when there is no memory.
BYTE* AllocLocked(uint64_t bytes, HGLOBAL* handle) {
  *handle = nullptr;
  // Callers compute the size in 64 bits, so a product too large for a block is refused here
  // instead of wrapping to a small allocation.
  if (bytes == 0 || bytes > 0x7FFFFFFFull) return nullptr;
  *handle = GlobalAlloc(GHND, static_cast<SIZE_T>(bytes));
  if (!*handle) return nullptr;
  auto* data = static_cast<BYTE*>(GlobalLock(*handle));
  // A block that cannot be locked is released at once: the caller sees either a pointer with its
  // handle or null for both.
  if (!data) {
    GlobalFree(*handle);
    *handle = nullptr;
  }
  return data;
}
// Accepts null, so error paths can call it whether or not the block was ever made.
void FreeLocked(HGLOBAL handle) {
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// The 24-bit colour of `xlate`'s answer, blue in the low byte.
ULONG Colour24(XLATEOBJ* xlate, ULONG value) { return XLATEOBJ_iXlate(xlate, value) & 0xFFFFFF; }

// A pixel's raw value at x of a row.
ULONG RawPixel(const BYTE* row, DWORD x, int bits) {
  // The leftmost pixel sits in the highest bits of a byte: at 4 bits, x = 3 is the low half of
  // row[1]; at 1 bit, x = 10 is bit 0x20 of row[1]. A depth not listed gives 0.
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (ULONG{row[3 * x + 2]} << 16);
    // Copied bytewise because the row pointer need not be aligned for a ULONG.
    case 32: {
      ULONG v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
  return 0;
}

// The first byte of scan line y of a bitmap surface; null when it has no
// bits or y lies outside.
const BYTE* ScanLine(const SURFOBJ* s, LONG y) {
  // lDelta is negative in a bottom-up bitmap, so the product is formed as a signed pointer-sized
  // number and pvScan0 stays the top line either way.
  if (!s || !s->pvScan0 || y < 0 || y >= s->sizlBitmap.cy) return nullptr;
  return static_cast<const BYTE*>(s->pvScan0) + static_cast<intptr_t>(y) * s->lDelta;
}
// The bytes that hold pixels, without the padding lDelta may include: 10 pixels at 4 bits are 5
// bytes. The product is 64 bits wide so a large width cannot overflow it.
DWORD SurfaceRowBytes(const SURFOBJ* s, int bits) {
  return static_cast<DWORD>((uint64_t{static_cast<DWORD>(s->sizlBitmap.cx)} * bits + 7) / 8);
}

// The 1-bit mirror table.
const BYTE* BitReverseTable() {
  // Filled once, on the first call, by the initialiser of `built`. An entry is its index with the
  // bit order reversed: 0x01 gives 0x80, 0xC0 gives 0x03.
  static BYTE table[256];
  static bool built = [] {
    for (int i = 0; i < 256; ++i) {
      BYTE r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= static_cast<BYTE>(0x80 >> b);
      table[i] = r;
    }
    return true;
  }();
  (void)built;
  return table;
}

// Only ever raises the flag and never clears it, so an earlier failure survives the call.
void WriteEndImage(RenderPdev* pdev, int* failed) {
  if (EmitByte(pdev, kOpEndImage) != 0) *failed = 1;
}

// The palette of an indexed source: three bytes an entry, the low three
// bytes of each translated index; at most 2^bits entries.
DWORD BuildPalette(XLATEOBJ* xlate, int bits, BYTE* palette) {
  // A translation without a table still gets the full 2^bits entries, each asked for singly. With
  // a table of 20 colours, a 4-bit source keeps 16 entries and an 8-bit one 20.
  DWORD entries = 1u << bits;
  if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate && xlate->cEntries)
    entries = std::min<DWORD>(entries, xlate->cEntries);
  for (DWORD i = 0; i < entries; ++i) {
    const ULONG c = Colour24(xlate, i);
    palette[3 * i] = static_cast<BYTE>(c);
    palette[3 * i + 1] = static_cast<BYTE>(c >> 8);
    palette[3 * i + 2] = static_cast<BYTE>(c >> 16);
  }
  return entries;
}

// An image's colour depth attribute and the depth of its rows.
BYTE ColourDepthOf(int bits) { return bits == 1 ? kColorDepth1Bit : bits == 4 ? kColorDepth4Bit : kColorDepth8Bit; }

// The arguments DrawImageBlt has settled, passed on as one value. The pointers are borrowed: the
// plan stays with DrawImageBlt, which frees it after the emitter returns. The flips are kept apart
// because `target` no longer shows them, and `plan` is null when the image is not reduced.
struct ImageJob {
  RenderPdev* pdev;
  SURFOBJ* source;
  SIZEL size;  // of the source rectangle
  POINTL point;
  XLATEOBJ* xlate;
  RECTL target;  // normalised
  bool flipX;
  bool flipY;
  ReductionPlan* plan;
  BYTE rop3;
  CLIPOBJ* clip;
  bool held;  // the colour engine holds images: the clip is not yet applied
};

// Sends the source as a one-bit image with a palette of black and white. DrawImageBlt calls it
// only when IsTwoColourSource has found no other colour, so no pixel loses anything here.
BOOL EmitTwoColourImage(const ImageJob& job) {
  RenderPdev* pdev = job.pdev;
  const int bits = BitsPerPixelOfFormat(job.source->iBitmapFormat);
  BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  // FetchSourceRows copies the bits of a 1-bit source untranslated, so its translation has to go
  // into the palette. Deeper sources arrive with 1 already meaning white, which is what the preset
  // palette says.
  if (bits == 1) {
    for (int i = 0; i < 2; ++i) {
      const BYTE v = Colour24(job.xlate, i) == 0xFFFFFF ? 0xFF : 0x00;
      std::memset(palette + 3 * i, v, 3);
    }
  }
  // The three bytes of an entry are equal, so red and blue need no exchange as they do in
  // EmitImage.
  if (SetColorSpaceWithPalette(pdev, kColorSpaceRgb, kColorDepth8Bit, 6, palette) != 0) return FALSE;
  HGLOBAL handle = nullptr;
  BYTE* rows = FetchSourceRows(job.source, job.size, job.point, job.xlate, true, &handle, nullptr, job.flipX, job.flipY);
  if (!rows) return FALSE;
  const DWORD width = static_cast<DWORD>(job.size.cx);
  const DWORD height = static_cast<DWORD>(job.size.cy);
  ImageBlockState state{};
  const BYTE mode = ImageCompressionMode(pdev);
  state.compression = mode == kImageModeRaster ? kBlockRle : kBlockNone;
  // The chain stops at the first failure, which keeps later operators out of the stream.
  // WriteImageBlocks reports success as 1, unlike the calls before it, which return 0.
  int failed = SetCursor(pdev, job.target.left, job.target.top) != 0 ||
               BeginImage(pdev, kColorMappingIndexed, kColorDepth1Bit, static_cast<WORD>(width),
                          static_cast<WORD>(height), static_cast<WORD>(job.target.right - job.target.left),
                          static_cast<WORD>(job.target.bottom - job.target.top)) != 0 ||
               WriteImageBlocks(pdev, OutputRowBytes(width, 1), height, &state, rows) != 1;
  if (!failed) WriteEndImage(pdev, &failed);
  FreeLocked(handle);
  return failed ? FALSE : TRUE;
}

// Fetches the rows, lets the colour detection see them, and then either leaves the image in the
// store or writes it. Up to 8 bits the rows stay palette indices and colour work is done on the
// palette; deeper sources become 24-bit rows with blue first. `d` comes in with the sizes filled
// and is updated as the rows change form.
BOOL EmitImage(const ImageJob& job, ImageDescriptor* d) {
  RenderPdev* pdev = job.pdev;
  const int sourceBits = BitsPerPixelOfFormat(job.source->iBitmapFormat);
  const bool indexed = sourceBits != 0 && sourceBits <= 8;
  const int bits = indexed ? sourceBits : 24;
  d->pixelKind = indexed ? kImageIndexed : kImageDirect;
  // Only direct copies are held for the engine.
  bool candidate = job.held && !indexed && job.rop3 == 0xCC;
  HGLOBAL handle = nullptr;
  BYTE* rows = FetchSourceRows(job.source, job.size, job.point, job.xlate, false, &handle, job.plan, job.flipX,
                               job.flipY);
  // The rows may have failed for want of memory that held images occupy. Flushing the store draws
  // those, after which the fetch is tried once more and this image is drawn directly instead of
  // being held.
  if (!rows && candidate && FlushImageStore(pdev, 0) == 0) {
    candidate = false;
    rows = FetchSourceRows(job.source, job.size, job.point, job.xlate, false, &handle, job.plan, job.flipX, job.flipY);
  }
  if (!rows) return FALSE;
  // Frees the row block on each of the many returns below. StoreImage gets the address of `h`, so
  // a handle it sets to null is not freed here.
  struct Release {
    HGLOBAL h;
    ~Release() { FreeLocked(h); }
  } release{handle};
  // Taken from the descriptor, not from job.size, because the rows have the reduced size when a
  // plan is in use.
  DWORD width = d->sourceWidth;
  DWORD height = d->sourceHeight;
  BYTE palette[3 * 256] = {};
  // The detection takes four bytes an entry; the fourth stays 0.
  BYTE detectionPalette[4 * 256] = {};
  if (indexed) {
    d->paletteEntries = static_cast<WORD>(BuildPalette(job.xlate, bits, palette));
    d->paletteBits = 8;
    d->paletteBytes = static_cast<WORD>(3 * d->paletteEntries);
    d->palette = palette;
    for (DWORD i = 0; i < d->paletteEntries; ++i) std::memcpy(detectionPalette + 4 * i, palette + 3 * i, 3);
  }
  DWORD detected = 0;
  // Runs before the image is stored, so a held image has been counted for the page's colour too.
  // Without a detection state of the job a local one stands in.
  if (DetectImageColour(pdev->JobResources.ColorDetection ? pdev->JobResources.ColorDetection : &detected,
                        &pdev->JobPage.colourList, pdev, rows, width, height, indexed ? detectionPalette : nullptr,
                        d->paletteEntries, indexed ? kPixelsIndexed : kPixelsDirect, bits) != 0)
    return FALSE;
  if (candidate) {
    // Held until the picture is complete, and drawn then.
    const int stored = StoreImage(pdev->JobResources.Images, job.clip, &job.target, d, &rows, &release.h);
    // 0 means the store has the image and nothing is written now. On -2 the store is emptied and
    // this image is drawn directly after the earlier ones, which keeps the order; other answers
    // fail the call.
    if (stored == 0) return TRUE;
    if (stored != -2 || FlushImageStore(pdev, 0) != 0) return FALSE;
  }
  // Drawn now: the clip that was left for the store applies.
  if (job.held && !ClipToObject(pdev, job.clip, &job.target, nullptr)) return FALSE;
  // An indexed image of only black and white drawn with another ROP than
  // the copy keeps its two levels in grey.
  bool blackAndWhite = indexed && job.rop3 != 0xCC && d->paletteEntries > 0;
  // Looks at the palette entries, not at the pixels: one grey or coloured entry ends the test even
  // when no pixel uses it.
  for (DWORD i = 0; blackAndWhite && i < d->paletteEntries; ++i) {
    const BYTE* e = palette + 3 * i;
    blackAndWhite = (e[0] == 0 && e[1] == 0 && e[2] == 0) || (e[0] == 255 && e[1] == 255 && e[2] == 255);
  }
  // The colours change in place: in `rows` for a direct image, in `palette` for an indexed one.
  // After a change to grey there is one byte per pixel or per entry where there were three, so the
  // sizes below are cut to a third.
  const int converted = ConvertImageColours(pdev, rows, width * height, indexed ? palette : nullptr,
                                            d->paletteEntries, indexed, blackAndWhite);
  BYTE space = kColorSpaceRgb;
  DWORD rowBytes = OutputRowBytes(width, bits);
  if (converted == kColoursToGrey) {
    space = kColorSpaceGray;
    if (indexed) {
      d->pixelKind = kImageIndexedGrey;
      d->paletteBytes = d->paletteEntries;
    } else {
      d->pixelKind = kImageGrey;
      d->rawSize /= 3;
      rowBytes = width;
    }
  } else if (converted != kColoursKept) {
    return FALSE;
  }
  // Bits per pixel as the rows now stand: the index depth, 24 for colour or 8 for grey. The
  // rotation and the colour depth attribute both depend on it.
  const int rowBits = indexed ? bits : (space == kColorSpaceRgb ? 24 : 8);

  // Paper fed turned: the image is turned with it.
  LONG cursorX = job.target.left;
  LONG cursorY = job.target.top;
  int32_t targetWidth = d->targetWidth;
  int32_t targetHeight = d->targetHeight;
  bool rotated = false;
  // Only rows of whole bytes per pixel are turned, and only images larger than 64 pixels both
  // ways. When the rotation yields nothing the image is drawn unturned.
  if (pdev->JobPage.trayPaperValue != 0 && width > 64 && height > 64 && rowBits >= 8) {
    BYTE* turned = nullptr;
    if (RotateImage90(pdev->JobResources.ImageWork, width, height, static_cast<LONG>(rowBytes), rowBits, rows,
                      &turned) == 0 &&
        turned) {
      // The turned image fits back into the same block because its byte count is unchanged: 100 x
      // 200 pixels at 24 bits are 300 x 200 = 60000 bytes, and turned 600 x 100.
      std::memcpy(rows, turned, static_cast<size_t>(rowBytes) * height);
      std::swap(width, height);
      std::swap(targetWidth, targetHeight);
      rowBytes = OutputRowBytes(width, rowBits);
      // targetWidth is already the former height here. A target at left 100, top 200, 300 wide and
      // 400 high gets the cursor (-(200 + 400), 100) = (-600, 100) on the turned page.
      cursorX = -(job.target.top + targetWidth);
      cursorY = job.target.left;
      d->sourceWidth = static_cast<WORD>(width);
      d->sourceHeight = static_cast<WORD>(height);
      d->targetWidth = targetWidth;
      d->targetHeight = targetHeight;
      rotated = true;
    }
  }
  if (rotated && SetPageRotation(pdev, 90) != 0) return FALSE;
  // Ends the image and then turns the page on by 270, which with the 90 above makes a full circle,
  // so the next object finds the page as before. The page is turned back only after EndImage.
  auto finish = [&](bool ok) -> BOOL {
    int failed = ok ? 0 : 1;
    if (!failed) WriteEndImage(pdev, &failed);
    if (!failed && rotated && SetPageRotation(pdev, 270) != 0) failed = 1;
    return failed ? FALSE : TRUE;
  };

  ImageBlockState state{};
  state.cursorX = cursorX;
  state.cursorY = cursorY;
  state.colorMapping = indexed ? kColorMappingIndexed : kColorMappingDirect;
  state.colorSpace = space;
  state.colorDepth = ColourDepthOf(rowBits);
  const BYTE mode = ImageCompressionMode(pdev);
  // JPEG is used for plain copies only; other ROPs combine exact pixel values with the page. When
  // WriteJpegImage succeeds without marking the image as sent, the same rows go out as blocks
  // below.
  if (mode == kImageModeJpeg && job.rop3 == 0xCC) {
    d->bitsPerComponent = static_cast<BYTE>(indexed ? bits : 8);
    if (!WriteJpegImage(pdev, d, &state, rows)) return FALSE;
    if (d->jpegMark == kJpegMarkSent) return finish(true);
  }
  if (SetCursor(pdev, cursorX, cursorY) != 0) return FALSE;
  // The exchange of red and blue comes after the JPEG attempt because it alters the rows in place;
  // WriteJpegImage gets them with blue first.
  if (!indexed) {
    if (SetColorSpace(pdev, space) != 0) return FALSE;
    if (space == kColorSpaceRgb) SwapRedBlue(rows, width, height);
  } else {
    // BuildPalette puts blue in the low byte while the palette is sent red first. A grey palette
    // has one byte an entry and must not be touched.
    if (space == kColorSpaceRgb)
      for (DWORD i = 0; i < d->paletteEntries; ++i) std::swap(palette[3 * i], palette[3 * i + 2]);
    if (SetColorSpaceWithPalette(pdev, space, kColorDepth8Bit, d->paletteBytes, palette) != 0) return FALSE;
  }
  if (BeginImage(pdev, state.colorMapping, state.colorDepth, static_cast<WORD>(width), static_cast<WORD>(height),
                 static_cast<WORD>(targetWidth), static_cast<WORD>(targetHeight)) != 0)
    return FALSE;
  // The choice goes by colour space and not by depth, so an indexed image with an RGB palette gets
  // delta rows as well, and a grey one run lengths.
  state.compression = mode == kImageModeRaster ? (space == kColorSpaceRgb ? kBlockDeltaRow : kBlockRle) : kBlockNone;
  return finish(WriteImageBlocks(pdev, rowBytes, height, &state, rows) == 1);
}

}  // namespace

// 0 stands for formats without plain rows of pixels, such as the run-length ones; callers take it
// as a refusal.
int BitsPerPixelOfFormat(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
  }
  return 0;
}

// The low byte of the ROP4 applies where the mask is set and the high byte where it is not. Equal
// bytes therefore need no mask: 0xCCCC and 0xB8B8 become images, while 0xAACC goes to the engine.
// The listed codes are taken out first.
BlitRoute RouteBlit(ROP4 rop4, bool hasMask, bool hasBrush) {
  const DWORD rop = rop4 & 0xFFFF;
  switch (rop) {
    case 0x0000:
    case 0xFFFF: return BlitRoute::SolidFill;
    // These doubled codes do not depend on the source, so the target rectangle painted with the
    // brush is the whole result.
    case 0x0505: case 0x0A0A: case 0x0F0F: case 0x5050: case 0x5555: case 0x5A5A: case 0x5F5F:
    case 0xA0A0: case 0xA5A5: case 0xAFAF: case 0xF0F0: case 0xF5F5: case 0xFAFA:
      return BlitRoute::BrushFill;
    case 0xAAA0:
    case 0xAAF0: return hasMask ? BlitRoute::Engine : BlitRoute::BrushFill;
    // The page is left unchanged by this ROP, so only the held images are drawn.
    case 0xAAAA: return BlitRoute::FlushStore;
    case 0xCCAA:
      if (!hasMask && hasBrush) return BlitRoute::Nothing;
      break;
  }
  return (rop >> 8) == (rop & 0xFF) ? BlitRoute::Image : BlitRoute::Engine;
}

// A ROP3 ignores the pattern exactly when its two hex digits are equal. Of the sixteen such codes
// 0x00, 0x55, 0xAA and 0xFF are not listed and count as using it; RouteBlit sends their doubled
// forms elsewhere, so DrawBitBlt does not bring them to DrawImageBlt.
bool RopUsesPattern(BYTE rop3) {
  switch (rop3) {
    case 0x11: case 0x22: case 0x33: case 0x44: case 0x66: case 0x77: case 0x88: case 0x99: case 0xBB:
    case 0xCC: case 0xDD: case 0xEE:
      return false;
  }
  return true;
}

// Checks the device and starts the page before anything is written, then follows RouteBlit. The
// image route does not flush the store here, since the image may join it; the routes that draw at
// once do.
BOOL DrawBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                ROP4 rop4, ULONG kind, COLORADJUSTMENT* colorAdjustment, ULONG stretchMode) {
  RenderPdev* pdev = RenderPdevOfSurface(target);
  if (!IsValidRenderPdev(pdev) || !targetRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A failed start is reported as failure, while the page marker below skips the drawing and
  // reports success.
  if (pdev->PdevFlags & kPdevStartFailed) return FALSE;
  if (pdev->PdevFlags & kPdevPageMarkerA) return TRUE;
  if (EnsurePageStarted(pdev) != 0) return FALSE;
  // Without a source rectangle the target's size is used, which means no scaling. Sizes are
  // absolute because mirrored rectangles have their edges exchanged.
  const RECTL sourceBox = sourceRect ? *sourceRect : *targetRect;
  const SIZEL size{std::abs(sourceBox.right - sourceBox.left), std::abs(sourceBox.bottom - sourceBox.top)};
  const BlitRoute route = RouteBlit(rop4, mask != nullptr, brush != nullptr);
  switch (route) {
    case BlitRoute::Nothing: return TRUE;
    case BlitRoute::FlushStore: return FlushImageStore(pdev, 1) == 0 ? TRUE : FALSE;
    case BlitRoute::Engine: {
      if (FlushImageStore(pdev, 1) != 0) return FALSE;
      if (kind == kBlitStretchBlt || kind == kBlitStretchBltROP)
        return EngStretchBltROP(target, source, mask, clip, xlate, colorAdjustment, brushOrigin, targetRect,
                                sourceRect, maskPoint, stretchMode, brush, rop4);
      return EngBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                       rop4);
    }
    case BlitRoute::Image: {
      // On this route both bytes of the ROP4 are equal, so the low one says it all.
      const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
      const POINTL point = sourcePoint ? *sourcePoint : POINTL{sourceBox.left, sourceBox.top};
      // Called even without a source, with zeros for what is missing; DrawImageBlt then refuses
      // the null source.
      PrepareImageColour(pdev, source ? source->pvScan0 : nullptr, static_cast<DWORD>(size.cx),
                         static_cast<DWORD>(size.cy), source ? BitsPerPixelOfFormat(source->iBitmapFormat) : 0,
                         kImageBltMode, rop3);
      return DrawImageBlt(pdev, clip, source, size, point, *targetRect, xlate, brush, brushOrigin, kImageBltMode,
                          rop3);
    }
    case BlitRoute::SolidFill:
    case BlitRoute::BrushFill: break;
  }

  // A fill of the target rectangle.
  if (FlushImageStore(pdev, 1) != 0) return FALSE;
  RECTL box = Normalised(*targetRect);
  const SIZEL targetSize{box.right - box.left, box.bottom - box.top};
  // Applies to an unscaled call whose single clip rectangle really cuts the box; otherwise
  // ClipToObject does the clipping. A box (0, 0, 100, 50) with a clip (20, 10, 200, 200) leaves
  // (20, 10, 100, 50).
  if (targetSize.cx == size.cx && targetSize.cy == size.cy && clip && clip->iDComplexity == DC_RECT &&
      !Contains(Normalised(clip->rclBounds), box)) {
    // One clip rectangle is cut by hand: no clip operator.
    if (pdev->ClipState.state != kClipKindNone) {
      // A clip left over from an earlier object would also cut this rectangle, so it is lifted
      // first and the state noted to match.
      if (ResetClipToPage(pdev) != 0) return FALSE;
      pdev->ClipState.state = kClipKindNone;
    }
    const RECTL c = Normalised(clip->rclBounds);
    box = RECTL{std::max(box.left, c.left), std::max(box.top, c.top), std::min(box.right, c.right),
                std::min(box.bottom, c.bottom)};
    if (box.left >= box.right || box.top >= box.bottom) return TRUE;  // nothing of it shows
  } else if (!ClipToObject(pdev, clip, &box, nullptr)) {
    return FALSE;
  }
  if (route == BlitRoute::SolidFill) {
    const bool black = (rop4 & 0xFFFF) == 0x0000;
    const BYTE colour[3] = {static_cast<BYTE>(black ? 0 : 0xFF), static_cast<BYTE>(black ? 0 : 0xFF),
                            static_cast<BYTE>(black ? 0 : 0xFF)};
    BYTE converted[3] = {};
    if (SetColorSpace(pdev, kColorSpaceGray) != 0 || SetBrushGray(pdev, black ? 0 : 255) != 0 ||
        SetNullPen(pdev) != 0)
      return FALSE;
    const int result = ConvertSolidColour(pdev->JobResources.Color, pdev->JobResources.ColorDetection, pdev,
                                          reinterpret_cast<const DEVMODEW*>(pdev->Devmode.bytes), colour, converted, 1, 1, 0, kColourObjectGraphics, 0);
    if (result == -1) return FALSE;
    // ROP 240 is 0xF0, the plain pattern copy: the brush replaces the page, which gives the black
    // of 0x0000 and the white of 0xFFFF without regard to what lay there.
    if (SetColorSpace(pdev, result == kColoursToGrey ? kColorSpaceGray : kColorSpaceRgb) != 0 ||
        SetFillMode(pdev, kFillEvenOdd) != 0 || SetNullPen(pdev) != 0 || SetRop(pdev, 240) != 0 ||
        SetPaintTxMode(pdev, 0) != 0 || SetSourceTxMode(pdev, 0) != 0 || EmitRectangle(pdev, box) != 0)
      return FALSE;
    return TRUE;
  }
  const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
  const ROP4 rop = rop4;
  // The ROP4 goes along because this path has no SetRop of its own; DrawImageBlt sets the ROP
  // itself and passes null here.
  if (!SelectBrush(pdev, kSelectBrush, &origin, brush, &rop)) return FALSE;
  if (SetNullPen(pdev) != 0 || SetFillMode(pdev, kFillEvenOdd) != 0 || EmitRectangle(pdev, box) != 0) return FALSE;
  // With an overlay second pass the same rectangle is painted again using the second-pass brush.
  // Pen and fill mode are set again after the brush is selected.
  if (IsOverlayDrawing(pdev) && GetOverlaySecondPass(pdev) != 0) {
    if (!SelectBrush(pdev, kSelectBrushSecondPass, &origin, brush, &rop) || SetNullPen(pdev) != 0 ||
        SetFillMode(pdev, kFillEvenOdd) != 0 || EmitRectangle(pdev, box) != 0)
      return FALSE;
  }
  return TRUE;
}

// Brings the source rectangle inside the bitmap, sets the graphics state and chooses the emitter.
// An image with nothing to show returns TRUE; FALSE means bad arguments, a size beyond 16 bits or
// failed output.
BOOL DrawImageBlt(RenderPdev* pdev, CLIPOBJ* clip, SURFOBJ* source, SIZEL size, POINTL point, RECTL target,
                  XLATEOBJ* xlate, BRUSHOBJ* brush, const POINTL* brushOrigin, int mode, BYTE rop3) {
  if (!pdev || mode != kImageBltMode || !source) return FALSE;
  if (!xlate && source->iBitmapFormat != BMF_24BPP) return FALSE;
  const int bits = BitsPerPixelOfFormat(source->iBitmapFormat);
  if (bits == 0 || !source->pvScan0) return FALSE;
  // A start left of the bitmap gives up the columns that do not exist: x = -5 with width 100
  // becomes x = 0 with width 95.
  if (point.x < 0) {
    size.cx += point.x;
    point.x = 0;
  }
  if (point.y < 0) {
    size.cy += point.y;
    point.y = 0;
  }
  // FetchSourceRows refuses a rectangle that leaves the bitmap, so it is cut here. The result can
  // be zero or negative, which the test further down catches.
  size.cx = std::min<LONG>(size.cx, source->sizlBitmap.cx - point.x);
  size.cy = std::min<LONG>(size.cy, source->sizlBitmap.cy - point.y);
  const bool twoColour = IsTwoColourSource(source, size, point, xlate, brush, rop3);
  if (SetRop(pdev, rop3) != 0) return FALSE;
  // The brush is selected only when the ROP reads the pattern. Otherwise both transparency modes
  // are put back to 0, as an earlier object may have left them changed.
  if (brush && RopUsesPattern(rop3)) {
    const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    if (!SelectBrush(pdev, kSelectBrush, &origin, brush, nullptr)) return FALSE;
  } else if (SetPaintTxMode(pdev, 0) != 0 || SetSourceTxMode(pdev, 0) != 0) {
    return FALSE;
  }
  // Must be read before the target is normalised, which loses the direction of the edges.
  const bool flipX = target.right < target.left;
  const bool flipY = target.bottom < target.top;
  RECTL box = Normalised(target);
  // Held images take their clip along; it is applied when they are drawn.
  const bool held = ImagesHeld(pdev);
  if (!held && !ClipToObject(pdev, clip, &box, nullptr)) return FALSE;
  if (size.cx <= 0 || size.cy <= 0 || box.right == box.left || box.bottom == box.top) return TRUE;
  LONG targetWidth = box.right - box.left;
  LONG targetHeight = box.bottom - box.top;
  if (pdev->JobSettings.ddm29253On && clip && clip->iDComplexity == DC_RECT && size.cx == targetWidth &&
      size.cy == targetHeight) {
    // Edges on or outside the clip trim the source.
    const RECTL c = Normalised(clip->rclBounds);
    if (box.left <= c.left) {
      const LONG cut = std::min(c.left - box.left, size.cx);
      point.x += cut;
      size.cx -= cut;
    }
    if (box.top <= c.top) {
      const LONG cut = std::min(c.top - box.top, size.cy);
      point.y += cut;
      size.cy -= cut;
    }
    if (box.right >= c.right) size.cx -= std::min(box.right - c.right, size.cx);
    if (box.bottom >= c.bottom) size.cy -= std::min(box.bottom - c.bottom, size.cy);
    if (size.cx <= 0 || size.cy <= 0) return TRUE;
  }
  // Image sizes are written as 16-bit values, and the casts to WORD further on would silently cut
  // larger ones.
  if (size.cx > 0xFFFF || size.cy > 0xFFFF || targetWidth > 0xFFFF || targetHeight > 0xFFFF) return FALSE;

  ReductionPlan plan{};
  // From here on the plan may own memory, so the returns below have to pass through
  // FreeReductionPlan.
  PlanImageReduction(pdev, bits, rop3, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy),
                     static_cast<DWORD>(targetWidth), static_cast<DWORD>(targetHeight), &plan);
  ImageDescriptor d{};
  d.x = static_cast<float>(box.left);
  d.y = static_cast<float>(box.top);
  // EmitImage takes its row sizes from these two fields, so they must match what FetchSourceRows
  // will produce with the same plan.
  d.sourceWidth = static_cast<WORD>(plan.inUse ? plan.reducedWidth : size.cx);
  d.sourceHeight = static_cast<WORD>(plan.inUse ? plan.reducedHeight : size.cy);
  // Source pixels per device unit: 300 pixels drawn 600 wide give 0.5. It uses the reduced size
  // when there is one.
  d.transform[0] = static_cast<float>(d.sourceWidth) / static_cast<float>(targetWidth);
  d.transform[3] = static_cast<float>(d.sourceHeight) / static_cast<float>(targetHeight);
  d.sourceFlag = 2;
  d.bitsPerComponent = static_cast<BYTE>(bits > 8 ? 8 : bits);
  d.jpegMark = kJpegMarkNone;
  // The bytes of the rows as they will be fetched: 101 pixels at 1 bit take 13 bytes, so 50 rows
  // make 650. EmitImage divides it by 3 when a direct image turns grey.
  d.rawSize = OutputRowBytes(d.sourceWidth, bits > 8 ? 24 : bits) * d.sourceHeight;
  d.targetWidth = targetWidth;
  d.targetHeight = targetHeight;
  const ImageJob job{pdev, source, size, point, xlate, box, flipX, flipY, plan.inUse ? &plan : nullptr, rop3, clip,
                     held};
  // A two-colour image never enters the store, so the clip that was put off for the store is
  // applied now.
  if (twoColour && held && !ClipToObject(pdev, clip, &box, nullptr)) {
    FreeReductionPlan(&plan);
    return FALSE;
  }
  // Two-colour sources come only with ROP 0xB8 or 0xE2, for which PlanImageReduction leaves the
  // plan empty, so EmitTwoColourImage can rely on the full source size.
  const BOOL result = twoColour ? EmitTwoColourImage(job) : EmitImage(job, &d);
  FreeReductionPlan(&plan);
  return result;
}

// Composes a bitmap with holes from opaque blits; a mask bit of 1 is a pixel to draw, 0 a hole.
// The ROPs have equal bytes, so they take the image route, and none is 0xCC, so no part is held,
// reduced or sent as JPEG.
BOOL DrawMaskedBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* sourceCopy, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* sourceXlate, XLATEOBJ* twoColour, RECTL* targetRect, RECTL* sourceRect,
                      bool whiteReplaced) {
  if (!sourceRect) return FALSE;
  POINTL point{sourceRect->left, sourceRect->top};
  // Each blit gets a fresh copy of the point because DrawBitBlt takes it by a non-const pointer.
  auto blit = [&](SURFOBJ* s, XLATEOBJ* x, ROP4 rop) {
    POINTL p = point;
    return DrawBitBlt(target, s, nullptr, clip, x, targetRect, sourceRect, &p, nullptr, nullptr, nullptr, rop,
                      kBlitMaskedPart, nullptr, 0);
  };
  // OR with the mask turns the drawn pixels white and leaves the holes alone. AND with the copy
  // then puts its colours on the white, and in the holes, where the copy is white, the page stays.
  // The mask has to come first.
  if (whiteReplaced) {
    const BOOL a = blit(mask, twoColour, 0xEEEE);
    const BOOL b = blit(sourceCopy, sourceXlate, 0x8888);
    return a && b ? TRUE : FALSE;
  }
  // XOR with the source, clear the drawn pixels through the mask, XOR again. With page 0x5A and
  // source 0x0F the first step gives 0x55; a drawn pixel goes to 0 and then to 0x0F, a hole goes
  // from 0x55 back to 0x5A. The third blit runs even if the second failed, since it is what
  // restores the holes.
  const BOOL a = blit(source, sourceXlate, 0x6666);
  const BOOL b = blit(mask, twoColour, 0x2222);
  const BOOL c = blit(source, sourceXlate, 0x6666);
  return a && b && c ? TRUE : FALSE;
}

// --- Pixel operations ---------------------------------------------------------

int ClassifyTranslation(XLATEOBJ* xlate, int bitsPerPixel) {
  // Indexed rows are passed on as they are; their translation is applied to the palette or per
  // pixel by the row functions.
  if (bitsPerPixel < 16) return kXlateCopy;
  // Probes the translation with the three pure primaries and the high byte alone, so that common
  // cases can skip a call per pixel.
  const ULONG blue = XLATEOBJ_iXlate(xlate, 0x0000FF);
  const ULONG green = XLATEOBJ_iXlate(xlate, 0x00FF00);
  const ULONG red = XLATEOBJ_iXlate(xlate, 0xFF0000);
  const ULONG high = XLATEOBJ_iXlate(xlate, 0xFF000000);
  const bool identity = blue == 0x0000FF && green == 0x00FF00 && red == 0xFF0000;
  const bool swapped = blue == 0xFF0000 && green == 0x00FF00 && red == 0x0000FF;
  // The probes are 24-bit values and say nothing about 16-bit pixels, which are translated one by
  // one.
  if (bitsPerPixel == 16) return kXlateEach;
  if (identity && high == 0xFF000000 && bitsPerPixel == 24) return kXlateCopy;
  if (swapped && high == 0) return kXlateSwap;
  // A translation that keeps the colours but drops the high byte lets a 32-bit pixel be copied as
  // its low three bytes. An identity that also keeps the high byte falls through to the slow way
  // at 32 bits.
  if (identity && high == 0) return bitsPerPixel == 24 ? kXlateEach : kXlateLowBytes;
  return kXlateEach;
}

// Whole bytes without padding: 10 pixels at 1 bit take 2 bytes, at 24 bits 30.
DWORD OutputRowBytes(DWORD width, int bits) { return static_cast<DWORD>((uint64_t{width} * bits + 7) / 8); }

// Moves the row towards its start in place; going left to right, row[i + 1] is read before it is
// changed. 0x12 0x34 shifted by 4 becomes 0x23 0x40. Shifts outside 1 to 7 do nothing.
void ShiftBitRow(BYTE* row, DWORD bytes, int shift) {
  if (shift <= 0 || shift > 7 || bytes == 0) return;
  for (DWORD i = 0; i + 1 < bytes; ++i)
    row[i] = static_cast<BYTE>((row[i] << shift) | (row[i + 1] >> (8 - shift)));
  row[bytes - 1] = static_cast<BYTE>(row[bytes - 1] << shift);
}

void MirrorRow(BYTE* row, DWORD width, int bits) {
  if (!row || width == 0) return;
  const DWORD bytes = OutputRowBytes(width, bits);
  switch (bits) {
    // Reversing bytes and bits brings the unused end bits to the front, and the shift pushes them
    // out. Three pixels 110 are 0xC0; mirrored that is 0x03, and shifted by 5 it is 0x60, or 011.
    case 1: {
      const BYTE* table = BitReverseTable();
      std::reverse(row, row + bytes);
      for (DWORD i = 0; i < bytes; ++i) row[i] = table[row[i]];
      ShiftBitRow(row, bytes, static_cast<int>((8 - width % 8) % 8));
      break;
    }
    // The same with halves of a byte: the three pixels 1, 2, 3 in 0x12 0x30 become 0x03 0x21 and,
    // shifted by 4, 0x32 0x10.
    case 4:
      std::reverse(row, row + bytes);
      for (DWORD i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>((row[i] << 4) | (row[i] >> 4));
      if (width % 2) ShiftBitRow(row, bytes, 4);
      break;
    case 8: std::reverse(row, row + bytes); break;
    // Exchanges whole pixels, so the order of the colour bytes inside each is kept.
    case 24:
      for (DWORD l = 0, r = width - 1; l < r; ++l, --r)
        for (int c = 0; c < 3; ++c) std::swap(row[3 * l + c], row[3 * r + c]);
      break;
  }
}

// Writes three bytes a pixel, blue first. The classification must come from ClassifyTranslation
// for the same translation and depth, because the shortcuts do not ask the translation again.
// Indexed sources are classed as copies but miss the 24-bit shortcut and are translated singly.
void TranslateRowToRgb(const BYTE* in, DWORD width, int bits, int classification, XLATEOBJ* xlate, BYTE* out) {
  for (DWORD x = 0; x < width; ++x) {
    BYTE* o = out + 3 * x;
    if (bits == 24 && classification == kXlateCopy) {
      std::memcpy(o, in + 3 * x, 3);
    } else if (classification == kXlateSwap && bits >= 24) {
      const BYTE* p = in + (bits / 8) * x;
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
    } else if (classification == kXlateLowBytes && bits == 32) {
      std::memcpy(o, in + 4 * x, 3);
    } else {
      const ULONG c = Colour24(xlate, RawPixel(in, x, bits));
      o[0] = static_cast<BYTE>(c);
      o[1] = static_cast<BYTE>(c >> 8);
      o[2] = static_cast<BYTE>(c >> 16);
    }
  }
}

void TranslateRowToMono(const BYTE* in, DWORD width, int bits, int classification, XLATEOBJ* xlate, BYTE* out) {
  // Starts from all black, as the loop only sets the bits of white pixels; this also leaves the
  // bits past the last pixel zero.
  std::memset(out, 0, OutputRowBytes(width, 1));
  BYTE rgb[3];
  for (DWORD x = 0; x < width; ++x) {
    bool white;
    if (bits <= 8) {
      white = Colour24(xlate, RawPixel(in, x, bits)) == 0xFFFFFF;
    } else {
      // Converts one pixel at a time by moving the row pointer, so the same shortcuts apply as for
      // full colour rows. Exactly 0xFFFFFF counts as white.
      TranslateRowToRgb(in + (bits / 8) * x, 1, bits, classification, xlate, rgb);
      white = rgb[0] == 0xFF && rgb[1] == 0xFF && rgb[2] == 0xFF;
    }
    // The leftmost pixel is the highest bit: pixel 10 sets 0x20 in out[1].
    if (white) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
}

// Decides whether the source is shrunk before it is sent. Missing settings, lack of memory or no
// gain in size leave the plan empty, and the image is then drawn at full size without an error.
void PlanImageReduction(RenderPdev* pdev, int bits, BYTE rop3, DWORD sourceWidth, DWORD sourceHeight,
                        DWORD targetWidth, DWORD targetHeight, ReductionPlan* plan) {
  *plan = ReductionPlan{};
  // The reducer works on 24-bit rows, so palette indices cannot go through it.
  if (!pdev || rop3 != 0xCC || bits < 16) return;
  const auto on = static_cast<BYTE>(GetDdmValueTyped(pdev, kDdmReductionOn, kDdmTypeUInt8));
  const auto resolution = static_cast<WORD>(GetDdmValueTyped(pdev, kDdmReductionResolution, kDdmTypeUInt16));
  if (on == 0 || resolution == 0) return;
  const auto x = static_cast<WORD>(GetDdmValueTyped(pdev, kDdmResolutionX, kDdmTypeUInt16));
  const auto y = static_cast<WORD>(GetDdmValueTyped(pdev, kDdmResolutionY, kDdmTypeUInt16));
  if (x == 0 || y == 0) return;
  HGLOBAL handle = nullptr;
  // GHND memory is zeroed, so the fields not set below start at 0.
  auto* reducer = reinterpret_cast<ImageReducer*>(AllocLocked(sizeof(ImageReducer), &handle));
  if (!reducer) return;
  reducer->enabled = 1;
  reducer->xResolution = x;
  reducer->yResolution = y;
  reducer->reductionResolution = resolution;
  DWORD width = 0, height = 0;
  // The plan is dropped only when neither side gets smaller; one smaller side is enough to keep
  // it. FreeReducer must come before the block is released, because the reducer lives in it.
  if (!ComputeReducedSize(sourceWidth, sourceHeight, targetWidth, targetHeight, &width, &height, reducer) ||
      (width >= sourceWidth && height >= sourceHeight) ||
      !InitReducer(reducer, sourceWidth, sourceHeight, width, height)) {
    FreeReducer(reducer);
    FreeLocked(handle);
    return;
  }
  // The plan now owns the reducer and its block until FreeReductionPlan.
  plan->inUse = true;
  plan->reducer = reducer;
  plan->handle = handle;
  plan->reducedWidth = static_cast<int32_t>(width);
  plan->reducedHeight = static_cast<int32_t>(height);
}

// Accepts an unused plan, and emptying it at the end makes a second call harmless. The reducer is
// taken down before the block that contains it.
void FreeReductionPlan(ReductionPlan* plan) {
  if (!plan) return;
  if (plan->reducer) FreeReducer(plan->reducer);
  FreeLocked(plan->handle);
  *plan = ReductionPlan{};
}

// Delivers the source rectangle as packed rows, top first: 1 bit for `mono`, the indices up to 8
// bits, otherwise 24-bit colour. On success the caller owns the block through `*handle`; on
// failure both the result and the handle are null.
BYTE* FetchSourceRows(SURFOBJ* source, SIZEL size, POINTL point, XLATEOBJ* xlate, bool mono, HGLOBAL* handle,
                      ReductionPlan* plan, bool flipX, bool flipY) {
  if (!handle) return nullptr;
  *handle = nullptr;
  const int bits = source ? BitsPerPixelOfFormat(source->iBitmapFormat) : 0;
  if (bits == 0 || !source->pvScan0 || size.cx <= 0 || size.cy <= 0 || point.x < 0 || point.y < 0 ||
      point.x + size.cx > source->sizlBitmap.cx || point.y + size.cy > source->sizlBitmap.cy)
    return nullptr;
  // A stride shorter than a row of pixels would make the reads below run into the next line or
  // past the end.
  if (static_cast<DWORD>(std::abs(source->lDelta)) < SurfaceRowBytes(source, bits)) return nullptr;
  const bool reduce = plan && plan->inUse && plan->reducer && !mono && bits >= 16;
  const int outBits = mono ? 1 : (bits > 8 ? 24 : bits);
  const DWORD width = static_cast<DWORD>(size.cx);
  const DWORD outWidth = reduce ? static_cast<DWORD>(plan->reducedWidth) : width;
  const DWORD outRows = reduce ? static_cast<DWORD>(plan->reducedHeight) : static_cast<DWORD>(size.cy);
  const DWORD outRowBytes = OutputRowBytes(outWidth, outBits);
  BYTE* rows = AllocLocked(uint64_t{outRowBytes} * outRows, handle);
  if (!rows) return nullptr;
  const int classification = ClassifyTranslation(xlate, bits);
  // One source row's pixels from the first byte, and a row of 24-bit work.
  const DWORD firstByte = static_cast<DWORD>((uint64_t{static_cast<DWORD>(point.x)} * bits) / 8);
  // The start may fall inside a byte. At 1 bit, x = 13 gives byte 1 and shift 5; at 4 bits, x = 3
  // gives byte 1 and shift 4. Deeper formats have shift 0.
  const int shift = static_cast<int>((uint64_t{static_cast<DWORD>(point.x)} * bits) % 8);
  // A shifted row draws its last bits from one byte more, but not past the end of the source line:
  // 8 one-bit pixels from x = 13 need 2 bytes.
  const DWORD needBytes = std::min(OutputRowBytes(width, bits) + (shift ? 1 : 0),
                                   SurfaceRowBytes(source, bits) - firstByte);
  HGLOBAL workHandle = nullptr;
  // Each line is copied here before it is shifted, so the caller's bitmap is never altered. The
  // 24-bit part behind it serves the reducer.
  BYTE* work = AllocLocked(uint64_t{needBytes} + 3ull * width + 4, &workHandle);
  if (!work) {
    FreeLocked(*handle);
    *handle = nullptr;
    return nullptr;
  }
  BYTE* rgb = work + needBytes + 1;
  DWORD produced = 0;
  bool failed = false;
  for (LONG i = 0; i < size.cy && produced < outRows && !failed; ++i) {
    // A vertical flip is made by reading the lines from the bottom: with point.y = 10 and 5 rows
    // the order is 14, 13, down to 10.
    const LONG y = flipY ? point.y + size.cy - 1 - i : point.y + i;
    const BYTE* line = ScanLine(source, y);
    if (!line) {
      failed = true;
      break;
    }
    std::memcpy(work, line + firstByte, needBytes);
    if (shift) ShiftBitRow(work, needBytes, shift);
    BYTE* out = rows + static_cast<size_t>(produced) * outRowBytes;
    if (mono) {
      // The bits stay untranslated here; EmitTwoColourImage puts the translation into its palette.
      if (bits == 1) {
        std::memcpy(out, work, outRowBytes);
        // Clears neighbouring pixels that came along in the last byte: a width of 10 keeps its top
        // two bits, mask 0xC0.
        if (width % 8) out[outRowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
      } else {
        TranslateRowToMono(work, width, bits, classification, xlate, out);
      }
    } else if (bits <= 8) {
      std::memcpy(out, work, outRowBytes);
      // The bits past the row's last pixel are zeros.
      const DWORD tail = static_cast<DWORD>((uint64_t{width} * bits) % 8);
      if (tail) out[outRowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - tail));
    } else if (reduce) {
      TranslateRowToRgb(work, width, bits, classification, xlate, rgb);
      // The reducer takes several source rows for one output row. 0 asks for more and leaves
      // `produced` where it is; a negative value fails the fetch.
      const int ready = AddRowToReducer(plan->reducer, rgb, 3 * width);
      if (ready < 0) {
        failed = true;
        break;
      }
      if (ready == 0) continue;
      std::memcpy(out, plan->reducer->reducedRow, outRowBytes);
    } else {
      TranslateRowToRgb(work, width, bits, classification, xlate, out);
    }
    // Done on the finished row, so a reduced image is mirrored at its reduced width.
    if (flipX) MirrorRow(out, outWidth, outBits);
    ++produced;
  }
  FreeLocked(workHandle);
  // A reducer that gave fewer rows than planned counts as failure, since the image header will
  // announce the planned height.
  if (failed || produced != outRows) {
    FreeLocked(*handle);
    *handle = nullptr;
    return nullptr;
  }
  return rows;
}

// With these ROPs the source only chooses between brush and page: 0xB8 paints the brush where it
// is black, 0xE2 where it is white. A source of just those colours can thus go as one bit. An
// iSolidColor of 0xFFFFFFFF marks a brush that is not solid, which is left to EmitImage.
bool IsTwoColourSource(SURFOBJ* source, SIZEL size, POINTL point, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3) {
  if ((rop3 != 0xB8 && rop3 != 0xE2) || !brush || brush->iSolidColor == 0xFFFFFFFF || !source) return false;
  const int bits = BitsPerPixelOfFormat(source->iBitmapFormat);
  auto blackOrWhite = [](ULONG c) { return c == 0 || c == 0xFFFFFF; };
  // Two entries decide for the whole bitmap, so no pixel is read.
  if (bits == 1) return blackOrWhite(Colour24(xlate, 0)) && blackOrWhite(Colour24(xlate, 1));
  // DrawImageBlt asks before it tests for an empty size, so that case must be answered here.
  if (bits == 0 || size.cx <= 0 || size.cy <= 0) return false;
  const int classification = ClassifyTranslation(xlate, bits);
  BYTE rgb[3];
  for (LONG y = point.y; y < point.y + size.cy; ++y) {
    const BYTE* line = ScanLine(source, y);
    if (!line) return false;
    for (LONG x = point.x; x < point.x + size.cx; ++x) {
      ULONG c;
      if (bits <= 8) {
        c = Colour24(xlate, RawPixel(line, static_cast<DWORD>(x), bits));
      } else {
        TranslateRowToRgb(line + (bits / 8) * x, 1, bits, classification, xlate, rgb);
        c = rgb[0] | (rgb[1] << 8) | (ULONG{rgb[2]} << 16);
      }
      // The first other colour ends the scan; only a true two-colour source is read in full.
      if (!blackOrWhite(c)) return false;
    }
  }
  return true;
}

// --- The application's JPEG bitmap ---------------------------------------------

namespace {

// Read byte by byte, because offsets in the block need not be aligned.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The top byte is widened first, so the shift by 24 cannot run into the sign of an int.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD{p[3]} << 24); }

// An item of `bytes` at `offset` lies within the first `limit` bytes.
bool Within(DWORD offset, DWORD bytes, DWORD limit) { return offset != 0 && offset <= limit && bytes <= limit - offset; }

}  // namespace

// 0 also covers data the marker scan cannot read, which EmitDownloadedBitmap refuses.
int JpegFrameComponents(const BYTE* bytes, DWORD length) {
  int components = 0;
  return ScanJpegMarkers(bytes, &components, length) == 0 ? components : 0;
}

// One JPEG may come in several calls. The first opens the image and announces its full length,
// each adds its bytes, and the last closes it. Between calls the image stays open in the output,
// so the parts must follow in order with nothing drawn between them. Returns 0, -5 for a malformed
// block or -1 for other failures.
int EmitDownloadedBitmap(RenderPdev* pdev, const BYTE* block, const DownloadedBitmapHeader* header, DWORD blockSize,
                         DWORD inputSize) {
  if (!pdev || !block || !header) return -1;
  // The declared size may be larger than what was really passed in, so the smaller one bounds
  // every offset; a declared size of 0 leaves the input size.
  const DWORD limit = blockSize ? std::min(blockSize, inputSize) : inputSize;
  const bool first = header->continuation == 0;
  bool malformed = !Within(header->imageHeaderOffset, kDownloadedImageHeaderBytes, limit);
  const BYTE* image = malformed ? nullptr : block + header->imageHeaderOffset;
  const BYTE* info = nullptr;
  const BYTE* data = nullptr;
  if (image) {
    const DWORD infoOffset = Le32(image + 20);
    const DWORD dataOffset = Le32(image + 16);
    if (Within(infoOffset, kBitmapInfoHeaderBytes, limit)) info = block + infoOffset;
    // The data must lie in the block with its whole length, and an empty part is refused.
    if (Within(dataOffset, header->partLength, limit) && header->partLength > 0) data = block + dataOffset;
    if (Le16(image + 8) != 0 || Le16(image + 10) != 0 || !info || !data) malformed = true;
    // Both headers carry the size and must agree. The height is compared without its sign, as a
    // bitmap header may give it negative for top-down rows.
    if (info && (static_cast<LONG>(Le32(info + 4)) != Le16(image + 12) ||
                 std::abs(static_cast<LONG>(Le32(info + 8))) != Le16(image + 14)))
      malformed = true;
  }
  const int16_t rotation = header->rotation;
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) malformed = true;
  // Written as a subtraction so that the sum cannot overflow: with a total of 100 and 80 already
  // sent, a part of 30 exceeds the remaining 20.
  if (header->partLength > kMaxDownloadedPartBytes || header->continuation > header->dataLength ||
      header->partLength > header->dataLength - header->continuation)
    malformed = true;
  // The page's colour: a colour JPEG makes a colour page.
  const int components = data && first ? JpegFrameComponents(data, header->partLength) : 0;
  const DWORD open = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  // Only a page that is fully open and has no value yet is marked; one already set is kept.
  if (components > 1 && (pdev->JobPage.jobState & open) == open && pdev->JobPage.pageValue == 0)
    pdev->JobPage.pageValue = 2;
  if (malformed) return -5;
  // `info` is not null here, since a missing one has been counted as malformed.
  if (Le32(info + 16) != kBiJpeg) return -1;

  if (first) {
    // The component count picks the colour space below, so the image cannot be opened without it.
    if (components == 0) return -1;
    const LONG x = static_cast<int16_t>(Le16(image));
    const LONG y = static_cast<int16_t>(Le16(image + 2));
    const WORD targetWidth = Le16(image + 4);
    const WORD targetHeight = Le16(image + 6);
    const WORD width = Le16(image + 12);
    const WORD height = Le16(image + 14);
    POINTL cursor{x, y};
    // The cursor is given in the coordinates of the turned page, shifted by the image's extent. At
    // 90, x = 100, y = 200 and a target height of 50 give (200, -150).
    if (rotation == 90) cursor = POINTL{y, -(x + targetHeight)};
    if (rotation == 180) cursor = POINTL{-(x + targetWidth), -(y + targetHeight)};
    if (rotation == 270) cursor = POINTL{-(y + targetWidth), x};
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    clip.iFComplexity = FC_RECT;
    // The clip box is optional: four signed 16-bit edges. Without it the clip is the whole paper.
    if (Within(header->clipBoxOffset, 8, limit)) {
      const BYTE* c = block + header->clipBoxOffset;
      clip.rclBounds = RECTL{static_cast<int16_t>(Le16(c)), static_cast<int16_t>(Le16(c + 2)),
                             static_cast<int16_t>(Le16(c + 4)), static_cast<int16_t>(Le16(c + 6))};
    } else {
      if (pdev->ClipState.state != kClipKindNone) {
        if (ResetClipToPage(pdev) != 0) return -1;
        pdev->ClipState.state = kClipKindNone;
      }
      // 254 tenths of a millimetre make an inch: a paper width of 2100 at 600 dpi gives 4960, and
      // 1 is added because the division rounds down.
      const LONG dpi = pdev->Resolution > 0 ? pdev->Resolution : 600;
      const PaperLayout& paper = pdev->PageLayout.mediaPaper;
      clip.rclBounds = RECTL{0, 0, paper.width * dpi / 254 + 1, paper.height * dpi / 254 + 1};
    }
    const BYTE rop3 = image[30];
    // The order matters: the page is turned before the cursor is set in turned coordinates, and
    // ReadImage announces dataLength, the whole JPEG and not this part, so later calls need only
    // append bytes.
    if (!ClipToObject(pdev, &clip, nullptr, nullptr) || SetFillMode(pdev, kFillEvenOdd) != 0 ||
        SetPaintTxMode(pdev, 0) != 0 || SetSourceTxMode(pdev, 0) != 0 || SetRop(pdev, rop3) != 0 ||
        SetColorSpace(pdev, components == 1 ? kColorSpaceGray : 6) != 0 ||
        (rotation != 0 && SetPageRotation(pdev, 360 - rotation) != 0) || SetCursor(pdev, cursor.x, cursor.y) != 0 ||
        BeginImage(pdev, kColorMappingDirect, kColorDepth8Bit, width, height, targetWidth, targetHeight) != 0 ||
        ReadImage(pdev, 0, height, kCompressJpeg, 3, header->dataLength) != 0)
      return -1;
  }
  if (WriteStreamBytes(pdev->Output, header->partLength, data) < 0) return -1;
  // The check above keeps the sum within dataLength, so it cannot overflow. An image sent in one
  // part is first and last at once.
  const bool last = header->continuation + header->partLength >= header->dataLength;
  if (last) {
    if (EmitByte(pdev, kOpEndImage) != 0) return -1;
    // Completes the circle begun with 360 - rotation: 270 and then 90 for a rotation of 90.
    if (rotation != 0 && SetPageRotation(pdev, rotation) != 0) return -1;
  }
  return 0;
}

}  // namespace render
