// Block transfers as PCL XL: the routing of DrvCopyBits, DrvBitBlt,
// DrvStretchBlt and DrvStretchBltROP (DrawBitBlt, drawing.h) by their ROP4
// into solid and brush fills (one Rectangle), images (BeginImage,
// ReadImage blocks, EndImage) and the engine's own blits; the masked
// bitmaps of transparent blits and blends; and the JPEG bitmap that an
// application hands over whole.
//
// Pixels are held as the low three bytes of their device colour, blue
// first; they are turned red first only as they are written.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "render/pclxl/raster_encoding.h"
#include "render/pclxl/raster_utils.h"

namespace render {

struct RenderPdev;

// The sub-blits of DrawMaskedBitmap.
inline constexpr ULONG kBlitMaskedPart = 4;

// Bits per pixel of a BMF_ format; 0 for another.
int BitsPerPixelOfFormat(ULONG format);

// What a ROP4 makes of a blit.
enum class BlitRoute { SolidFill, BrushFill, FlushStore, Nothing, Image, Engine };
BlitRoute RouteBlit(ROP4 rop4, bool hasMask, bool hasBrush);
// Whether a ROP3 uses the pattern (the brush).
bool RopUsesPattern(BYTE rop3);

// The source of an image: `size` pixels from `point` of `source`, drawn
// into `target` (not normalised: right < left mirrors the rows, bottom <
// top sends them bottom first). Mode 2 is the only mode. FALSE for a
// source without a translation that is not 24-bit, a failed brush, clip or
// write; TRUE when drawn or when nothing of the source remains.
inline constexpr int kImageBltMode = 2;
BOOL DrawImageBlt(RenderPdev* pdev, CLIPOBJ* clip, SURFOBJ* source, SIZEL size, POINTL point, RECTL target,
                  XLATEOBJ* xlate, BRUSHOBJ* brush, const POINTL* brushOrigin, int mode, BYTE rop3);

// The masked transfer: with the white value found, the mask ORed in
// (0xEEEE) and the copy (transparent pixels white) ANDed (0x8888);
// otherwise source XOR (0x6666), mask AND NOT (0x2222), source XOR again.
// The mask is one bit a pixel, 1 where the source is drawn, translated by
// `twoColour` (0 black, 1 white). The AND of the sub-blits.
BOOL DrawMaskedBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* sourceCopy, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* sourceXlate, XLATEOBJ* twoColour, RECTL* targetRect, RECTL* sourceRect,
                      bool whiteReplaced);

// --- Pixel operations ---------------------------------------------------------

// How the 24-bit colours of a 16-, 24- or 32-bit source are made.
inline constexpr int kXlateCopy = 0;       // 24 bits as they are
inline constexpr int kXlateEach = 2;       // every pixel through the translation
inline constexpr int kXlateSwap = 6;       // red and blue exchanged
inline constexpr int kXlateLowBytes = 10;  // 32 bits: the low three bytes
int ClassifyTranslation(XLATEOBJ* xlate, int bitsPerPixel);

// Bytes of an output row of `width` pixels at `bits` (24 for deep sources).
DWORD OutputRowBytes(DWORD width, int bits);
// Shifts `bytes` bytes of `row` left by `shift` (0-7) bits.
void ShiftBitRow(BYTE* row, DWORD bytes, int shift);
// Mirrors a row of `width` pixels of 1, 4, 8 or 24 bits in place.
void MirrorRow(BYTE* row, DWORD width, int bits);
// 16-, 24- or 32-bit pixels to three bytes each by the classification.
void TranslateRowToRgb(const BYTE* in, DWORD width, int bits, int classification, XLATEOBJ* xlate, BYTE* out);
// One bit a pixel, most significant first: 1 for a pixel whose colour is
// exactly 0xFFFFFF (indexed pixels through the translation).
void TranslateRowToMono(const BYTE* in, DWORD width, int bits, int classification, XLATEOBJ* xlate, BYTE* out);

// The reduction an image gets.
struct ReductionPlan {
  bool inUse;
  ImageReducer* reducer;  // locked moveable memory
  HGLOBAL handle;
  int32_t reducedWidth;
  int32_t reducedHeight;
};
// Plans the reduction of a 16-, 24- or 32-bit source under ROP3 0xCC when
// the job's reduction settings ask for one and an axis becomes smaller.
void PlanImageReduction(RenderPdev* pdev, int bits, BYTE rop3, DWORD sourceWidth, DWORD sourceHeight,
                        DWORD targetWidth, DWORD targetHeight, ReductionPlan* plan);
void FreeReductionPlan(ReductionPlan* plan);

// The rows of `size` pixels from `point` of `source`, packed in rows of
// OutputRowBytes (1, 4 and 8 bits as they are, deeper ones three bytes a
// pixel; `mono` one bit, 1 white), reduced by `plan` when it is in use and
// mirrored or taken bottom first by the flips. A moveable block, locked;
// its handle in `*handle` (GlobalUnlock and GlobalFree it). Null for a
// source without bits or a point outside it, or when no memory is there.
BYTE* FetchSourceRows(SURFOBJ* source, SIZEL size, POINTL point, XLATEOBJ* xlate, bool mono, HGLOBAL* handle,
                      ReductionPlan* plan, bool flipX, bool flipY);

// Whether the source is black and white only, for a two-colour image
// (ROP3 0xB8 and 0xE2 under a solid brush).
bool IsTwoColourSource(SURFOBJ* source, SIZEL size, POINTL point, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3);

// --- The application's JPEG bitmap ---------------------------------------------

// The header of a part of the bitmap (the escape's own fields). Offsets
// count from the data block's start; an offset of 0, or one past the
// block, means the item is absent.
struct DownloadedBitmapHeader {
  DWORD imageHeaderOffset;
  DWORD dataLength;    // the JPEG's bytes in all its parts (ReadImage's length)
  DWORD continuation;  // 0 for the first part; else where this part lies in the JPEG
  DWORD partLength;    // the JPEG bytes in this block
  int16_t rotation;    // 0, 90, 180 or 270
  DWORD clipBoxOffset; // four int16: left, top, right, bottom; optional
};
// The image header in the data block (little-endian):
//   +0 int16 x, +2 int16 y, +4 uint16 target width, +6 uint16 target height,
//   +8 and +10 int16 both 0, +12 uint16 width, +14 uint16 height,
//   +16 uint32 offset of the JPEG bytes, +20 uint32 offset of a
//   BITMAPINFOHEADER (biCompression BI_JPEG, its size the bitmap's),
//   +28 uint32 the ROP (its third byte the ROP3: 0xCC0020 is 0xCC).
inline constexpr DWORD kDownloadedImageHeaderBytes = 32;
inline constexpr DWORD kMaxDownloadedPartBytes = 65280;
inline constexpr DWORD kBitmapInfoHeaderBytes = 40;
inline constexpr DWORD kBiRgb = 0;
inline constexpr DWORD kBiJpeg = 4;

// Writes one part of the bitmap: the first part places the image (clip,
// rotation, cursor, BeginImage, one JPEG ReadImage of the whole length),
// every part its bytes, the last one EndImage. `block` holds `inputSize`
// bytes and `blockSize` is what the application says it holds (0: not
// given); nothing past either is read. 0; -5 for a malformed header (its
// words, sizes, rotation, or an item past the block); -1 for another
// compression than BI_JPEG, a JPEG without a frame header, or a failed
// write.
int EmitDownloadedBitmap(RenderPdev* pdev, const BYTE* block, const DownloadedBitmapHeader* header,
                         DWORD blockSize, DWORD inputSize);
// The component count of a JPEG's first frame header; 0 when the bytes
// hold none within `length`.
int JpegFrameComponents(const BYTE* bytes, DWORD length);

}  // namespace render
