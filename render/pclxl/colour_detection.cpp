/*
 * Decides whether the page holds colour and which few colours it uses, and turns images by a
 * quarter. DetectImageColour runs the grey test while pageValue is 0 and writes 2 there once
 * colour is found, which ends testing for the page. Separately from that result it hands the image
 * to CollectImageColours, which feeds pixels to AddPageColour until the list switches itself off.
 * RotateImage90 shares none of this state; it works on a caller's buffer record that it reuses
 * between calls.
 */
#include "render/pclxl/colour_detection.h"

#include <algorithm>
#include <cstring>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kListSlots = 16;

// The first byte lands highest, so the bytes 1, 2, 3 give 0x010203.
DWORD ColourValue(const BYTE* c) { return (DWORD{c[0]} << 16) | (DWORD{c[1]} << 8) | c[2]; }
bool IsGrey(const BYTE* c) { return c[0] == c[1] && c[1] == c[2]; }

bool TestGrey(const BYTE* c, bool tolerant) { return tolerant ? IsNearGrey(c) : IsGrey(c); }

// The palette index of pixel x of a row.
DWORD IndexOf(const BYTE* row, DWORD x, int bits) {
  switch (bits) {
    // The leftmost pixel is the top bit: for the byte 0x40, x = 1 shifts by 6 and yields 1.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    default: return row[x];
  }
}

// Rows are packed without padding. A result of 0 marks an unknown depth, which CollectImageColours
// relies on to refuse it.
DWORD RowBytes(DWORD width, int bits) {
  switch (bits) {
    case 1: return (width + 7) / 8;
    case 4: return (width + 1) / 2;
    case 8: return width;
    case 24: return 3 * width;
    default: return 0;
  }
}

// The grey test of an indexed image: its palette when every entry passes,
// else each pixel's entry.
DWORD IndexedGrey(const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette, DWORD count, int bits,
                  bool tolerant) {
  bool all = true;
  for (DWORD i = 0; all && i < count; ++i) all = TestGrey(palette + 4 * i, tolerant);
  const DWORD grey = tolerant ? kGreyNear : kGreyExact;
  if (all) return grey;
  const DWORD stride = RowBytes(width, bits);
  // A palette may hold colours that the image does not use, so one failing entry is not enough and
  // the pixels decide.
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* row = pixels + size_t{y} * stride;
    for (DWORD x = 0; x < width; ++x) {
      const DWORD index = IndexOf(row, x, bits);
      // An index past the palette has no colour to show.
      if (index < count && !TestGrey(palette + 4 * index, tolerant)) return kColourFound;
    }
  }
  return grey;
}

}  // namespace

bool IsNearGrey(const BYTE* c) {
  if (IsGrey(c)) return true;
  const int avg = (c[0] + c[1] + c[2]) / 3;
  // avg is truncated. For 200, 197, 203 it is 200 with tolerance 2, so 197 fails against 198; for
  // 191, 186, 196 it is 191 with tolerance 5, and both ends just pass.
  const int tolerance = avg < 192 ? 5 : 2;
  const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
  return low >= avg - tolerance && high <= avg + tolerance;
}

DWORD IsGrayImage24(const BYTE* pixels, DWORD count, bool tolerant) {
  if (!pixels) return kColourFound;
  for (DWORD i = 0; i < count; ++i)
    if (!TestGrey(pixels + 3 * size_t{i}, tolerant)) return kColourFound;
  return tolerant ? kGreyNear : kGreyExact;
}

int DetectImageColour(DWORD* result, StoredColourList* list, RenderPdev* pdev, const BYTE* pixels, DWORD width,
                      DWORD height, const BYTE* palette, DWORD paletteCount, int kind, int bitsPerPixel) {
  if (!result || !pdev || !pixels) return -1;
  *result = kColourNotTested;
  JobPageFlags& job = pdev->JobPage;
  constexpr DWORD kOpenPage = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  // All three bits must be set. Returning here also skips the colour list, so nothing is collected
  // outside an open page.
  if ((job.jobState & kOpenPage) != kOpenPage) return 0;
  const bool direct = kind == kPixelsDirect && bitsPerPixel == 24;
  const bool indexed = kind == kPixelsIndexed && palette && paletteCount &&
                       (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8);
  if (job.pageValue == 0) {
    const bool tolerant = pdev->JobSettings.ddm1289Flag != 0;
    if (direct) {
      // Row by row: the pixels of a large image do not fit one 32-bit count.
      *result = tolerant ? kGreyNear : kGreyExact;
      for (DWORD y = 0; y < height && *result != kColourFound; ++y)
        *result = IsGrayImage24(pixels + size_t{y} * 3 * width, width, tolerant);
    } else if (indexed) {
      *result = IndexedGrey(pixels, width, height, palette, paletteCount, bitsPerPixel, tolerant);
    }
    // A grey result leaves pageValue at 0, so later images on the page are still tested.
    if (*result == kColourFound) job.pageValue = 2;
  }
  if (list && list->on && (direct || indexed))
    CollectImageColours(list, pixels, width, height, bitsPerPixel, palette, paletteCount);
  return 0;
}

int AddPageColour(StoredColourList* list, DWORD colour) {
  if (!list) return -1;
  if (!list->on) return 0;
  colour &= 0xFFFFFF;
  switch (list->value) {
    case 0:
      if (colour == kWhite) return 0;
      break;
    case 1:
      if (colour == kWhite || colour == 0) return 0;
      break;
    case 2: {
      if (colour == kWhite) return 0;
      const BYTE b0 = static_cast<BYTE>(colour >> 16), b1 = static_cast<BYTE>(colour >> 8),
                 b2 = static_cast<BYTE>(colour);
      // This comes after the white test; done earlier it would turn white into black and count it.
      if (b0 == b1 && b1 == b2) colour = 0;
      break;
    }
    default: return -1;
  }
  // Bounds the search to the array whatever reserved holds.
  const DWORD listed = std::min<DWORD>(list->reserved, kListSlots);
  for (DWORD i = 0; i < listed; ++i)
    if (list->colours[i] == colour) return 0;
  // Counted before the capacity check, so an overflowing list ends one above what it stored: with
  // count 15 the sixteenth colour leaves reserved at 16, on at 0 and no new slot written.
  ++list->reserved;
  if (list->reserved > list->count || list->reserved > kListSlots) {
    list->on = 0;
    return 0;
  }
  list->colours[list->reserved - 1] = colour;
  return 0;
}

int CollectImageColours(StoredColourList* list, const BYTE* pixels, DWORD width, DWORD height, int bitsPerPixel,
                        const BYTE* palette, DWORD paletteCount) {
  if (!list || !pixels) return -1;
  const DWORD stride = RowBytes(width, bitsPerPixel);
  if (stride == 0 && width != 0) return -1;
  if (bitsPerPixel != 24 && (!palette || paletteCount == 0)) return -1;
  // `on` is read again for each row and pixel because AddPageColour may clear it midway.
  for (DWORD y = 0; list->on && y < height; ++y) {
    const BYTE* row = pixels + size_t{y} * stride;
    // Used by one-bit images only; at other depths both stay false and the early break below does
    // not fire.
    bool seen[2] = {false, false};
    for (DWORD x = 0; list->on && x < width; ++x) {
      const BYTE* colour = nullptr;
      if (bitsPerPixel == 24) {
        colour = row + 3 * size_t{x};
      } else {
        const DWORD index = IndexOf(row, x, bitsPerPixel);
        if (index >= paletteCount) continue;
        colour = palette + 4 * size_t{index};
        if (bitsPerPixel == 1) {
          if (seen[index]) continue;
          seen[index] = true;
        }
      }
      if (AddPageColour(list, ColourValue(colour)) != 0) return -1;
      if (seen[0] && seen[1]) break;
    }
  }
  return 0;
}

int RotateImage90(ImageWorkBuffer* record, DWORD width, DWORD height, LONG stride, int bitsPerPixel,
                  const BYTE* pixels, BYTE** rotated) {
  if (!record || !pixels || !rotated) return 1;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return 1;
  const size_t bytes = static_cast<size_t>(bitsPerPixel / 8);
  const uint64_t needed = uint64_t{width} * height * bytes;
  // The record keeps its size in a DWORD, so a larger result is refused.
  if (needed > 0xFFFFFFFFull) return 1;
  if (!record->buffer || record->size < needed) {
    // Allocated before the old buffer is freed, so a failure leaves the record as it was. An empty
    // image still asks for one byte and gets a valid pointer.
    BYTE* grown = static_cast<BYTE*>(GlobalAlloc(GPTR, needed ? static_cast<SIZE_T>(needed) : 1));
    if (!grown) return 1;
    if (record->buffer) GlobalFree(record->buffer);
    record->buffer = grown;
    record->size = static_cast<DWORD>(needed);
  }
  BYTE* out = record->buffer;
  for (DWORD x = 0; x < width; ++x) {
    for (DWORD k = 0; k < height; ++k) {
      const DWORD y = height - 1 - k;  // from the bottom row up
      // The offset is signed so that a negative stride walks back from `pixels`, the top row. In a
      // 3 x 2 image the source pixel (0, 1) goes to output 0 and (2, 0) to output 2 * 2 + 1 = 5.
      const BYTE* source = pixels + static_cast<ptrdiff_t>(y) * stride + x * bytes;
      std::memcpy(out + (size_t{x} * height + k) * bytes, source, bytes);
    }
  }
  record->used = 1;
  *rotated = record->buffer;
  return 0;
}

}  // namespace render
