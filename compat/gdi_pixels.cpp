/*
 * Keeps bitmaps as arrays of COLORREF values in memory and carries out the calls that create,
 * fill, tile, copy, decode and read them. A call given a context first resolves the handle to a
 * copy of its record, then finds the surface it draws on: the selected bitmap, a window's client
 * area, or nothing for the screen. Surfaces are held by shared pointer, so a write through one
 * reaches all who hold it. Writers also raise the surface's write count and maintain its list of
 * picture ids, which tells where the pixels came from.
 */
#include "compat/gdi_pixels.h"

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <utility>
#include <vector>

#include "compat/gdi.h"
#include "compat/testing/system.h"
#include "compat/window.h"
#include "compat/window_geometry.h"

namespace compat {

namespace {

// 2^26 pixels come to 256 MiB at four bytes each.
constexpr int64_t kMaxPixels = int64_t{1} << 26;   // made bitmaps
constexpr int64_t kMaxPayloadPixels = int64_t{1} << 24;
// Both payload limits apply together: a side of 32767 allows at most 512 on the other, as 32767 x
// 513 exceeds 2^24.
constexpr int kMaxPayloadSide = 32767;
// The stock 1 x 1 one-bit bitmap of new memory contexts: an index no
// GetStockObject index takes.
constexpr int kStockBitmapIndex = 0x10000;

// Looked up on each call and not cached, so it follows whichever System is current.
DisplayDevice& Display() { return System::Current().display(); }

// The sides are widened before they are multiplied, but they must be positive and bounded by the
// caller, since a negative one would turn into a huge size. The colour is stored as given, so a
// one-bit surface needs 0 or 0xFFFFFF.
PixelSurface Blank(int width, int height, bool mono, COLORREF color) {
  PixelSurface p;
  p.width = width;
  p.height = height;
  p.mono = mono;
  p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), color);
  return p;
}

GdiObject MakeStockBitmap(int, const DisplaySettings&) {
  GdiObject o;
  o.kind = GdiObject::Kind::Bitmap;
  o.bitmap = std::make_shared<PixelSurface>(Blank(1, 1, true, 0));
  return o;
}

HGDIOBJ StockBitmap() { return Display().Stock(kStockBitmapIndex, &MakeStockBitmap); }

// Multiplies in 64 bits so that two large sides cannot wrap into a small product. A configured
// bound of 0 or less means that just the fixed limit applies.
bool SizeAllowed(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const int64_t pixels = static_cast<int64_t>(width) * height;
  const int64_t bound = Display().settings().maxBitmapPixels;
  return pixels <= kMaxPixels && (bound <= 0 || pixels <= bound);
}

// Assembles little-endian bytes one at a time, so the data needs no alignment. Each byte is made
// unsigned before the shift, which keeps a high top byte out of the sign bit.
uint32_t Read32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// (blue, green, red) bytes to a COLORREF.
COLORREF FromBgr(const BYTE* p) { return RGB(p[2], p[1], p[0]); }

// The source pixel as the destination takes it (see BitBlt).
COLORREF Convert(COLORREF s, const PixelSurface& src, const GdiObject& srcDc, const PixelSurface& dst,
                 const GdiObject& dstDc) {
  s &= 0xFFFFFF;
  // One-bit to colour: black takes the destination's text colour and white its background colour.
  if (src.mono && !dst.mono) return (s == 0 ? dstDc.textColor : dstDc.backColor) & 0xFFFFFF;
  // Colour to one-bit: the source context's background colour becomes white and all else black.
  // With a white background, a red pixel turns black.
  if (!src.mono && dst.mono) return s == (srcDc.backColor & 0xFFFFFF) ? 0xFFFFFF : 0;
  return s;
}

// Has to list the same codes as Combine, which would treat an unknown one as a plain copy.
bool KnownRop(DWORD rop) {
  return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == NOTSRCCOPY || rop == MERGEPAINT;
}

COLORREF Combine(COLORREF s, COLORREF d, DWORD rop) {
  COLORREF r = s;
  switch (rop) {
    case SRCPAINT: r = s | d; break;
    case SRCAND: r = s & d; break;
    case NOTSRCCOPY: r = ~s; break;
    case MERGEPAINT: r = ~s | d; break;
    default: break;
  }
  // Inverting also sets the unused top byte: ~0x0000FF is 0xFFFFFF00, which is cut to 0xFFFF00.
  return r & 0xFFFFFF;
}

// The rounded average of the source pixels [x0, x1) x [y0, y1) that lie in
// `src`, converted for the destination; a one-bit destination takes white
// for an average of 0x808080 or more in each part's sum.
COLORREF Average(const PixelSurface& src, const GdiObject& srcDc, const PixelSurface& dst, const GdiObject& dstDc,
                 int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  // Cut to the source, so pixels beyond its edge neither darken the sum nor count towards n.
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, src.width);
  y1 = std::min<int64_t>(y1, src.height);
  uint64_t r = 0, g = 0, b = 0, n = 0;
  for (int64_t sy = y0; sy < y1; ++sy) {
    for (int64_t sx = x0; sx < x1; ++sx) {
      const COLORREF c = Convert(src.at(static_cast<int>(sx), static_cast<int>(sy)), src, srcDc, dst, dstDc);
      r += GetRValue(c);
      g += GetGValue(c);
      b += GetBValue(c);
      ++n;
    }
  }
  // Without this an area wholly outside the source would divide by zero.
  if (n == 0) return 0;
  // Adding half the divisor rounds to the nearest: a sum of 255 over 2 pixels gives (510 + 2) / 4
  // = 128.
  const COLORREF mean = RGB(static_cast<BYTE>((r * 2 + n) / (2 * n)), static_cast<BYTE>((g * 2 + n) / (2 * n)),
                            static_cast<BYTE>((b * 2 + n) / (2 * n)));
  if (!dst.mono) return mean;
  // A half-white area averages 128 in each part, and 3 * 128 = 384 just reaches the threshold, so
  // it becomes white.
  return GetRValue(mean) + GetGValue(mean) + GetBValue(mean) >= 3 * 0x80 ? 0xFFFFFF : 0;
}

// BitBlt and StretchBlt: each destination pixel (x + i, y + j) takes the
// source pixel (xSrc + i * wSrc / width, ...) under its centre.
BOOL Transfer(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
              DWORD rop) {
  const std::optional<GdiObject> dstDc = ContextOf(dst);
  const std::optional<GdiObject> srcDc = ContextOf(src);
  // ContextOf has already set the error.
  if (!dstDc || !srcDc) return FALSE;
  // Negative extents are refused and not taken as a request to mirror.
  if (!KnownRop(rop) || width < 0 || height < 0 || wSrc < 0 || hSrc < 0) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  // Returning here also keeps width and height, the divisors below, from being zero.
  if (width == 0 || height == 0 || wSrc == 0 || hSrc == 0) return TRUE;
  const std::shared_ptr<PixelSurface> to = PixelsOf(*dstDc);
  const std::shared_ptr<PixelSurface> from = PixelsOf(*srcDc);
  if (!to || !from) return TRUE;  // the screen keeps no pixels
  // Only the part within the destination is visited.
  const int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
  const int64_t i1 = std::min<int64_t>(width, static_cast<int64_t>(to->width) - x);
  const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
  const int64_t j1 = std::min<int64_t>(height, static_cast<int64_t>(to->height) - y);
  if (i0 >= i1 || j0 >= j1) return TRUE;
  // The source block is read before anything is written: source and
  // destination may be the same pixels.
  // HALFTONE averages what a shrinking destination pixel covers.
  const bool halftone = dstDc->stretchMode == HALFTONE && (wSrc > width || hSrc > height);
  const size_t cols = static_cast<size_t>(i1 - i0);
  std::vector<COLORREF> block(cols * static_cast<size_t>(j1 - j0));
  // Marks the pixels that have a source; the others keep what the destination already shows.
  std::vector<bool> inside(block.size());
  for (int64_t j = j0; j < j1; ++j) {
    // Taking 4 source rows to 2 picks rows 1 and 3. With equal heights the formula reduces to ySrc
    // + j, which is what BitBlt relies on.
    const int64_t sy = ySrc + ((2 * j + 1) * hSrc) / (2 * static_cast<int64_t>(height));
    for (int64_t i = i0; i < i1; ++i) {
      const int64_t sx = xSrc + ((2 * i + 1) * wSrc) / (2 * static_cast<int64_t>(width));
      const size_t k = static_cast<size_t>(j - j0) * cols + static_cast<size_t>(i - i0);
      if (sx < 0 || sy < 0 || sx >= from->width || sy >= from->height) continue;
      inside[k] = true;
      if (halftone) {
        // The start is rounded down and the end up, so partly covered pixels count in full. For 3
        // source columns onto 2, the ranges are 0 to 2 and 1 to 3, sharing the middle column.
        block[k] = Average(*from, *srcDc, *to, *dstDc, xSrc + (i * wSrc) / width, ySrc + (j * hSrc) / height,
                           xSrc + ((i + 1) * wSrc + width - 1) / width, ySrc + ((j + 1) * hSrc + height - 1) / height);
        continue;
      }
      block[k] = Convert(from->at(static_cast<int>(sx), static_cast<int>(sy)), *from, *srcDc, *to, *dstDc);
    }
  }
  for (int64_t j = j0; j < j1; ++j) {
    for (int64_t i = i0; i < i1; ++i) {
      const size_t k = static_cast<size_t>(j - j0) * cols + static_cast<size_t>(i - i0);
      if (!inside[k]) continue;
      COLORREF& d = to->pixels[static_cast<size_t>(y + j) * static_cast<size_t>(to->width) + static_cast<size_t>(x + i)];
      d = Combine(block[k], d, rop);
    }
  }
  ++to->writes;
  // The size as requested, before it was cut to the surface.
  to->drawnWidth = width;
  to->drawnHeight = height;
  // Where the pixels came from.
  const bool whole = x <= 0 && y <= 0 && static_cast<int64_t>(x) + width >= to->width &&
                     static_cast<int64_t>(y) + height >= to->height;
  // A copy, because source and destination may be one surface and its list is changed below while
  // this one is read. Pixels from a window pass on no ids.
  const std::vector<uint32_t> handed = from->window ? std::vector<uint32_t>{} : from->pictures;
  // A full plain copy leaves none of the old pixels, so the old ids go. Otherwise they stay and
  // new ones are added without duplicates; a window's list is replaced each time.
  if (to->window || (whole && (rop == SRCCOPY || rop == NOTSRCCOPY))) {
    to->pictures = handed;
  } else {
    for (uint32_t id : handed)
      if (std::find(to->pictures.begin(), to->pictures.end(), id) == to->pictures.end()) to->pictures.push_back(id);
  }
  return TRUE;
}

}  // namespace

// Returns a copy of the record, so changing it does not change the context. Failure sets the last
// error, and callers just return their own failure value.
std::optional<GdiObject> ContextOf(HDC dc) {
  std::optional<GdiObject> o = Display().Get(dc);
  if (!o || o->kind != GdiObject::Kind::DeviceContext) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return o;
}

// Null when the context has nothing to draw on: no valid bitmap selected, its window gone, or no
// window at all, as for the screen. Callers treat that as a case of its own and not as a bad
// handle.
std::shared_ptr<PixelSurface> PixelsOf(const GdiObject& dc) {
  if (dc.memory) {
    const std::optional<GdiObject> bitmap = Display().Get(dc.selectedBitmap);
    return bitmap && bitmap->kind == GdiObject::Kind::Bitmap ? bitmap->bitmap : nullptr;
  }
  if (!dc.window || !IsWindow(dc.window)) return nullptr;
  RECT client{};
  if (!GetClientRect(dc.window, &client)) return nullptr;
  return Display().SurfaceOf(dc.window, client.right - client.left, client.bottom - client.top);
}

void FillPixels(PixelSurface& pixels, const RECT& rect, COLORREF color) {
  color &= 0xFFFFFF;
  if (pixels.mono) {
    // The same cut as in Average: the three parts must add up to 384 or more for white, so yellow
    // (510) becomes white and pure red (255) black.
    const int sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
    color = sum >= 3 * 0x80 ? 0xFFFFFF : 0;
  }
  const int left = std::max<LONG>(rect.left, 0);
  const int top = std::max<LONG>(rect.top, 0);
  const int right = std::min<LONG>(rect.right, pixels.width);
  const int bottom = std::min<LONG>(rect.bottom, pixels.height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      pixels.pixels[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + static_cast<size_t>(x)] = color;
    }
  }
  ++pixels.writes;
  // Nothing of the earlier content is left, so its picture ids are dropped.
  if (left == 0 && top == 0 && right == pixels.width && bottom == pixels.height) pixels.pictures.clear();
}

void TilePixels(PixelSurface& pixels, const RECT& rect, const PixelSurface& pattern, POINT origin,
                COLORREF textColor, COLORREF backColor) {
  if (pattern.width <= 0 || pattern.height <= 0) return;
  const int left = std::max<LONG>(rect.left, 0);
  const int top = std::max<LONG>(rect.top, 0);
  const int right = std::min<LONG>(rect.right, pixels.width);
  const int bottom = std::min<LONG>(rect.bottom, pixels.height);
  // In C++ the remainder takes the sign of the dividend: for a size of 8, -1 % 8 is -1, and adding
  // 8 and reducing again gives 7. That keeps the tiling even to the left of and above the origin.
  const auto wrap = [](long value, int size) { return static_cast<int>(((value % size) + size) % size); };
  for (int y = top; y < bottom; ++y) {
    const int py = wrap(static_cast<long>(y) - origin.y, pattern.height);
    for (int x = left; x < right; ++x) {
      COLORREF color = pattern.at(wrap(static_cast<long>(x) - origin.x, pattern.width), py) & 0xFFFFFF;
      // A one-bit pattern has no colours of its own: set pixels take the background colour and
      // clear ones the text colour, as in Convert.
      if (pattern.mono) color = color ? backColor & 0xFFFFFF : textColor & 0xFFFFFF;
      if (pixels.mono) {
        const int sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
        color = sum >= 3 * 0x80 ? 0xFFFFFF : 0;
      }
      pixels.pixels[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + static_cast<size_t>(x)] = color;
    }
  }
  ++pixels.writes;
  if (left == 0 && top == 0 && right == pixels.width && bottom == pixels.height) {
    pixels.pictures = pattern.pictures;
  } else {
    pixels.pictures.insert(pixels.pictures.end(), pattern.pictures.begin(), pattern.pictures.end());
  }
}

// Reads a bitmap laid out as header, colour table and rows, and returns nothing as soon as a field
// does not fit the data. The sizes are checked before any pixel memory is set aside.
std::optional<PixelSurface> DecodeBitmapPayload(const BYTE* data, size_t size) {
  if (!data || size < 40) return std::nullopt;
  const uint32_t headerSize = Read32(data);
  // Longer headers are accepted and the bytes after the first 40 skipped; a header that claims
  // more than the data holds is not.
  if (headerSize < 40 || headerSize > size) return std::nullopt;
  const int32_t width = static_cast<int32_t>(Read32(data + 4));
  const int32_t rawHeight = static_cast<int32_t>(Read32(data + 8));
  const uint16_t planes = Read16(data + 12);
  const uint16_t bits = Read16(data + 14);
  const uint32_t compression = Read32(data + 16);
  const uint32_t colorsUsed = Read32(data + 32);
  if (planes != 1 || compression != 0) return std::nullopt;  // BI_RGB only
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // Widened before the sign change, since the smallest 32-bit value has no positive counterpart.
  const int64_t height = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
  const bool topDown = rawHeight < 0;
  if (width <= 0 || height <= 0 || width > kMaxPayloadSide || height > kMaxPayloadSide ||
      static_cast<int64_t>(width) * height > kMaxPayloadPixels) {
    return std::nullopt;
  }
  // The colour table: biClrUsed entries, all 2^bits when 0; none above 8 bits
  // (a count there is only a hint of the palette and is skipped as well).
  uint64_t tableEntries = 0;
  if (bits <= 8) {
    const uint64_t full = uint64_t{1} << bits;
    tableEntries = colorsUsed == 0 ? full : colorsUsed;
    if (tableEntries > full) return std::nullopt;
  } else {
    tableEntries = colorsUsed;
  }
  const uint64_t tableOffset = headerSize;
  const uint64_t bitsOffset = tableOffset + tableEntries * 4;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first, so the subtraction after it cannot wrap around.
  if (bitsOffset > size || stride * static_cast<uint64_t>(height) > size - bitsOffset) return std::nullopt;
  std::vector<COLORREF> table;
  if (bits <= 8) {
    table.resize(static_cast<size_t>(tableEntries));
    for (size_t k = 0; k < table.size(); ++k) table[k] = FromBgr(data + tableOffset + 4 * k);
  }
  PixelSurface out = Blank(width, static_cast<int>(height), false, 0);
  for (int64_t row = 0; row < height; ++row) {
    // A positive height means that the bottom row is stored first, a negative one the top row.
    const BYTE* line = data + bitsOffset + static_cast<uint64_t>(topDown ? row : height - 1 - row) * stride;
    for (int32_t x = 0; x < width; ++x) {
      COLORREF c = 0;
      if (bits <= 8) {
        const size_t bitPos = static_cast<size_t>(x) * bits;
        const unsigned byte = line[bitPos / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const unsigned index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        c = index < table.size() ? table[index] : 0;  // an index beyond the table is black
      } else {
        // At 32 bits the fourth byte of each pixel is skipped.
        c = FromBgr(line + static_cast<size_t>(x) * (bits / 8));
      }
      out.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
    }
  }
  return out;
}

HBITMAP AddBitmap(PixelSurface pixels) {
  GdiObject o;
  o.kind = GdiObject::Kind::Bitmap;
  o.bitmap = std::make_shared<PixelSurface>(std::move(pixels));
  return static_cast<HBITMAP>(Display().Add(std::move(o)));
}

}  // namespace compat

using compat::GdiObject;
using compat::PixelSurface;

extern "C" {

// A null handle is allowed, while any other must be a live context, though nothing is copied from
// it. The new context starts on the 1 x 1 one-bit bitmap, so a real one has to be selected before
// drawing is of use.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !compat::ContextOf(dc)) return nullptr;
  GdiObject o;
  o.kind = GdiObject::Kind::DeviceContext;
  o.memory = true;
  o.selectedBitmap = compat::StockBitmap();
  o.selectedFont = GetStockObject(SYSTEM_FONT);
  o.selectedBrush = GetStockObject(WHITE_BRUSH);
  return static_cast<HDC>(compat::Display().Add(std::move(o)));
}

BOOL DeleteDC(HDC dc) {
  const std::optional<GdiObject> o = compat::ContextOf(dc);
  if (!o) return FALSE;
  if (o->printer) return compat::DeletePrinterDc(dc);
  // Window and screen contexts are given back with ReleaseDC and are refused here.
  if (!o->memory) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return compat::Display().Remove(dc) ? TRUE : FALSE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  const std::optional<GdiObject> o = compat::ContextOf(dc);
  if (!o) return nullptr;
  if (!compat::SizeAllowed(width, height)) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  bool mono = false;
  // A memory context passes on the depth of its selected bitmap, so a fresh one yields a one-bit
  // bitmap.
  if (o->memory) {
    const std::shared_ptr<PixelSurface> selected = compat::PixelsOf(*o);
    mono = selected && selected->mono;
  }
  return compat::AddBitmap(compat::Blank(width, height, mono, 0));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (!compat::SizeAllowed(width, height)) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  const bool mono = bitsPerPixel == 1;
  PixelSurface p = compat::Blank(width, height, mono, 0);
  // Without initial bits the bitmap stays black.
  if (bits) {
    const auto* bytes = static_cast<const BYTE*>(bits);
    // Rows here are padded to two bytes, not four as in DecodeBitmapPayload: 17 one-bit pixels
    // take 4 bytes and 9 take 2. They run from the top down.
    const size_t stride = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = bytes + static_cast<size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        COLORREF c = 0;
        if (mono) {
          c = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        } else {
          c = compat::FromBgr(row + static_cast<size_t>(x) * 4);
        }
        p.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
      }
    }
  }
  return compat::AddBitmap(std::move(p));
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // Equal source and destination extents make the scaling one to one and rule out averaging.
  return compat::Transfer(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop) {
  return compat::Transfer(dst, x, y, width, height, src, xSrc, ySrc, wSrc, hSrc, rop);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  const std::optional<GdiObject> o = compat::ContextOf(dc);
  if (!o) return CLR_INVALID;
  const std::shared_ptr<PixelSurface> p = compat::PixelsOf(*o);
  // The screen and points off the surface give the same answer as a bad handle, but without
  // setting an error here.
  if (!p || !p->contains(x, y)) return CLR_INVALID;
  return p->at(x, y);
}

}  // extern "C"
