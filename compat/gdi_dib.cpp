/*
 * Turns BMP files and in-memory DIBs into arrays of COLORREF pixels, top row first, and moves
 * pixels between DIBs and the display's bitmaps. DecodeBmpFile and PixelsOfDib validate headers,
 * work out colour table and masks, and hand the rows to DecodeRows, or to DecodeRle for compressed
 * files. StretchDIBits and SetDIBits draw from PixelsOfDib, and CreateDIBitmap builds on
 * SetDIBits. Bitmap pixels sit behind a shared pointer and are written in place, whereas DC
 * settings such as palette or stretch mode are changed on a copy that must be Put back. Decoders
 * report failure as nullopt; the exported functions turn it into a last error.
 */
#include "compat/gdi_dib.h"

#include <cstring>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "compat/fileapi.h"
#include "compat/gdi.h"
#include "compat/gdi_pixels.h"
#include "compat/handle_table.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"

namespace compat {

namespace {

// 67,108,864 pixels, for example 8192 by 8192, or 256 MiB as COLORREFs. Checked before pixels are
// allocated, it also keeps the later size products far from overflow.
constexpr int64_t kMaxPixels = int64_t{1} << 26;  // as made bitmaps
// 1 GiB, tested before ReadBitmapFile allocates its buffer.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

DisplayDevice& Display() { return System::Current().display(); }

// Puts the value together byte by byte, lowest first, so `p` needs no alignment; the fields of a
// BMP file header start at offsets such as 2 and 10.
uint32_t Read32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One colour field of a masked pixel, scaled to 0..255.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // Shifts the mask down to its lowest set bit. For 0x7C00 the shift is 10 and max is 31.
  explicit Field(uint32_t m) : mask(m) {
    // An empty mask would keep the search below from ever finding a set bit. Leaving max at 0
    // makes Of answer 0 for this colour.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  BYTE Of(uint32_t pixel) const {
    if (!max) return 0;
    // With max 31, a field value of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255. The
    // product is taken in 64 bits because a mask may be up to 32 bits wide.
    return static_cast<BYTE>((static_cast<uint64_t>((pixel & mask) >> shift) * 255) / max);
  }
};

// The uncompressed rows of a DIB: `rows` holds `height` rows of `stride`
// bytes, the first of them the top row when `topDown`.
void DecodeRows(const BYTE* rows, uint64_t stride, int width, int height, bool topDown, int bits,
                const std::vector<COLORREF>& table, const uint32_t masks[3], std::vector<COLORREF>& out) {
  // The masks matter only for 16 and 32 bits. The caller must have made `rows` cover stride *
  // height bytes and `out` hold width * height entries, since neither is checked here.
  const Field red(masks[0]), green(masks[1]), blue(masks[2]);
  for (int row = 0; row < height; ++row) {
    // `out` is filled top row first, so in a bottom-up DIB output row 0 comes from the last stored
    // row.
    const BYTE* line = rows + static_cast<uint64_t>(topDown ? row : height - 1 - row) * stride;
    COLORREF* to = out.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      COLORREF c = 0;
      if (bits <= 8) {
        const size_t bitPos = static_cast<size_t>(x) * static_cast<size_t>(bits);
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 gives bit
        // position 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
        const unsigned index = (line[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        // A table may be shorter than the indices allow; an index beyond it becomes black.
        c = index < table.size() ? table[index] : 0;
      } else if (bits == 24) {
        const BYTE* p = line + static_cast<size_t>(x) * 3;
        // The bytes are stored blue, green, red.
        c = RGB(p[2], p[1], p[0]);
      } else {
        const uint32_t v = bits == 16 ? Read16(line + static_cast<size_t>(x) * 2) : Read32(line + static_cast<size_t>(x) * 4);
        c = RGB(red.Of(v), green.Of(v), blue.Of(v));
      }
      to[x] = c;
    }
  }
}

// BI_RLE8 / BI_RLE4 runs from `data` (`size` bytes) into indices; false
// when a run leaves its padded row or a delta the picture.
bool DecodeRle(const BYTE* data, uint64_t size, int width, int height, int bits, std::vector<BYTE>& indices) {
  // Starting at 0 gives pixels that a delta or an early end skips the colour of entry 0.
  indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  int64_t x = 0;
  int64_t y = 0;  // counted from the bottom row
  uint64_t at = 0;
  // Runs may fill the row's padding (encoders write padded rows); those
  // pixels are dropped. A run past the padded row is refused.
  const int64_t limit = ((static_cast<int64_t>(width) * bits + 31) / 32 * 32) / bits;
  // `x` keeps counting inside the padding though nothing is stored, so the limit checks see the
  // true position. A row 5 wide at 4 bits pads from 20 to 32 bits: the limit is 8 and pixels 5 to
  // 7 are dropped. Callers must have checked y < height, or the row index would go negative.
  const auto put = [&](unsigned index) {
    if (x < width) {
      indices[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<BYTE>(index);
    }
    ++x;
  };
  while (at + 2 <= size) {
    const unsigned count = data[at];
    const unsigned value = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of `count` pixels
      if (y >= height || x + count > limit) return false;
      // In a 4-bit run the two halves of `value` alternate, high half first: count 3 with 0x12
      // gives 1, 2, 1.
      for (unsigned k = 0; k < count; ++k) put(bits == 8 ? value : ((k % 2 == 0) ? value >> 4 : value & 15));
      continue;
    }
    // `y` may reach the height here without an error, since a last row often ends this way before
    // the end mark. Only a further run of pixels is refused.
    if (value == 0) {  // end of the row
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) return true;  // end of the picture
    if (value == 2) {             // delta
      if (at + 2 > size) return false;
      x += data[at];
      y += data[at + 1];
      at += 2;
      // A delta may stop exactly at the top edge with x at 0, where no pixel can follow, but not
      // beyond it.
      if (x > width || y > height || (y == height && x > 0)) return false;
      continue;
    }
    // `value` pixels as they stand, padded to 2 bytes.
    const uint64_t bytes = bits == 8 ? value : (value + 1) / 2;
    // `value` is at least 3 here, as 0 to 2 are the marks above. Five 4-bit pixels take 3 bytes,
    // padded to 4.
    const uint64_t padded = (bytes + 1) / 2 * 2;
    // `at` never exceeds `size` here, so the subtraction cannot wrap.
    if (padded > size - at || y >= height || x + value > limit) return false;
    for (unsigned k = 0; k < value; ++k) {
      put(bits == 8 ? data[at + k] : ((k % 2 == 0) ? data[at + k / 2] >> 4 : data[at + k / 2] & 15));
    }
    at += padded;
  }
  return true;  // the data ended without an end mark: the rest stays at entry 0
}

// Pixels of a DIB `bmi` + `bits` as StretchDIBits takes them; nullopt for a
// layout it does not take.
// With `rows` of 0 or more the bits hold that many rows instead of the
// header's height (SetDIBits' part of a DIB).
std::optional<PixelSurface> PixelsOfDib(const BITMAPINFO& bmi, const void* bits, int64_t rows = -1) {
  const BITMAPINFOHEADER& h = bmi.bmiHeader;
  // Compressed and masked layouts are refused, and below so are 16-bit pixels, though DecodeRows
  // itself could read those.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return std::nullopt;
  const int b = h.biBitCount;
  if (b != 1 && b != 4 && b != 8 && b != 24 && b != 32) return std::nullopt;
  // INT32_MIN has no positive counterpart in an int, so it must go before the height is negated.
  if (h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT32_MIN) return std::nullopt;
  const int fullHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (rows > fullHeight) return std::nullopt;
  const int height = rows >= 0 ? static_cast<int>(rows) : fullHeight;
  if (static_cast<int64_t>(h.biWidth) * height > kMaxPixels) return std::nullopt;
  std::vector<COLORREF> table;
  if (b <= 8) {
    const uint32_t full = 1u << b;
    // A count of 0 means a full table. A larger one is cut to what the bit depth can index, for
    // instance 16 entries at 4 bits.
    const uint32_t n = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    // The table follows the header at its stated size, so longer headers are stepped over
    // correctly. Entries are four bytes: blue, green, red and one that is ignored.
    const auto* quads = reinterpret_cast<const BYTE*>(&bmi) + h.biSize;
    for (uint32_t k = 0; k < n; ++k) table.push_back(RGB(quads[4 * k + 2], quads[4 * k + 1], quads[4 * k]));
  }
  const uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  PixelSurface p;
  p.width = h.biWidth;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(height));
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which makes 16 bytes. `bits`
  // comes without a length, so the caller must supply stride * height bytes.
  const uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * b + 31) / 32) * 4;
  DecodeRows(static_cast<const BYTE*>(bits), stride, p.width, height, h.biHeight < 0, b, table, masks, p.pixels);
  return p;
}

// Must stay in step with Combine, whose default case is SRCCOPY: a code admitted here but not
// handled there would act as a plain copy.
bool KnownRop(DWORD rop) {
  return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == NOTSRCCOPY || rop == MERGEPAINT;
}

// Works on all three channels at once, bit by bit. The final mask clears the top byte, which ~
// would otherwise fill. With MERGEPAINT, a white source gives 0 | d and so leaves the target as it
// was.
COLORREF Combine(COLORREF s, COLORREF d, DWORD rop) {
  switch (rop) {
    case SRCPAINT: return (s | d) & 0xFFFFFF;
    case SRCAND: return s & d & 0xFFFFFF;
    case NOTSRCCOPY: return ~s & 0xFFFFFF;
    case MERGEPAINT: return (~s | d) & 0xFFFFFF;
    default: return s & 0xFFFFFF;
  }
}

}  // namespace

// Reads the 14-byte file header, the info header, masks, colour table and pixels in that order,
// checking each part against `size` before touching it. Any part that does not fit ends in
// nullopt.
std::optional<BmpImage> DecodeBmpFile(const BYTE* data, size_t size) {
  if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  BmpImage image;
  // Only passed on to the caller; all bounds checks use the real `size`.
  image.fileSize = Read32(data + 2);
  image.bitsOffset = Read32(data + 10);
  const BYTE* info = data + 14;
  const uint64_t headerSize = Read32(info);
  // 12 is the old core header, 40 the BITMAPINFOHEADER, and the rest its longer successors up to
  // V5.
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return std::nullopt;
  }
  if (14 + headerSize > size) return std::nullopt;
  BITMAPV5HEADER& h = image.header;
  h.bV5Size = static_cast<DWORD>(headerSize);
  uint64_t tableEntrySize = 4;
  if (headerSize == 12) {
    // The core header holds 16-bit unsigned sizes, so such a file is never top-down. Its table
    // entries are three bytes, without the fourth unused one.
    h.bV5Width = Read16(info + 4);
    h.bV5Height = Read16(info + 6);
    h.bV5Planes = Read16(info + 8);
    h.bV5BitCount = Read16(info + 10);
    tableEntrySize = 3;
  } else {
    // The fields the header holds, the rest zero.
    std::memcpy(&h, info, static_cast<size_t>(std::min<uint64_t>(headerSize, sizeof h)));
    h.bV5Size = static_cast<DWORD>(headerSize);
  }
  const int bits = h.bV5BitCount;
  const DWORD compression = h.bV5Compression;
  if (h.bV5Planes != 1 || h.bV5Width < 1 || h.bV5Height == 0 || h.bV5Height == INT32_MIN) return std::nullopt;
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Each compression goes with fixed depths: RLE8 only with 8 bits, RLE4 only with 4, masks only
  // with 16 or 32.
  if (!((compression == BI_RGB && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4) ||
        (compression == BI_BITFIELDS && (bits == 16 || bits == 32)))) {
    return std::nullopt;
  }
  const int64_t height = h.bV5Height < 0 ? -static_cast<int64_t>(h.bV5Height) : h.bV5Height;
  const bool topDown = h.bV5Height < 0;
  // DecodeRle counts its rows from the bottom, so a top-down picture has no meaning for it.
  if (rle && topDown) return std::nullopt;
  if (static_cast<int64_t>(h.bV5Width) * height > kMaxPixels) return std::nullopt;
  // Masks: after a 40-byte header, in the larger ones.
  uint64_t tableOffset = 14 + headerSize;
  if (compression == BI_BITFIELDS) {
    if (headerSize == 40) {
      // With a 40-byte header the three masks stand between header and table, so the table starts
      // 12 bytes later. Longer headers brought their masks along in the copy above.
      if (tableOffset + 12 > size) return std::nullopt;
      h.bV5RedMask = Read32(data + tableOffset);
      h.bV5GreenMask = Read32(data + tableOffset + 4);
      h.bV5BlueMask = Read32(data + tableOffset + 8);
      tableOffset += 12;
    }
    // One or two missing masks are accepted and leave those colours at 0.
    if (!h.bV5RedMask && !h.bV5GreenMask && !h.bV5BlueMask) return std::nullopt;
  } else if (bits == 16) {
    // Without masks of its own a 16-bit pixel has 5 bits per colour. The defaults go into the
    // header, so the caller sees the masks that were used.
    h.bV5RedMask = 0x7C00;
    h.bV5GreenMask = 0x03E0;
    h.bV5BlueMask = 0x001F;
  } else if (bits == 32) {
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
  }
  // The colour table.
  std::vector<COLORREF> table;
  if (bits <= 8) {
    const uint64_t full = uint64_t{1} << bits;
    // A count above `full` is allowed: at 8 bits, 300 entries must all fit in the file and are
    // reported in tableEntries, but only 256 are read, as no index reaches further.
    const uint64_t entries = headerSize == 12 || h.bV5ClrUsed == 0 ? full : h.bV5ClrUsed;
    if (tableOffset + entries * tableEntrySize > size) return std::nullopt;
    image.tableEntries = static_cast<DWORD>(entries);
    for (uint64_t k = 0; k < std::min(entries, full); ++k) {
      const BYTE* q = data + tableOffset + k * tableEntrySize;
      table.push_back(RGB(q[2], q[1], q[0]));
    }
  }
  // The upper bound also keeps the subtraction for `available` from wrapping.
  if (image.bitsOffset < tableOffset || image.bitsOffset > size) return std::nullopt;
  image.width = h.bV5Width;
  image.height = static_cast<int>(height);
  image.topDown = topDown;
  const uint64_t available = size - image.bitsOffset;
  const BYTE* rows = data + image.bitsOffset;
  if (rle) {
    std::vector<BYTE> indices;
    if (!DecodeRle(rows, available, image.width, image.height, bits, indices)) return std::nullopt;
    image.pixels.resize(indices.size());
    // As in DecodeRows, an index beyond a short table becomes black.
    for (size_t k = 0; k < indices.size(); ++k) image.pixels[k] = indices[k] < table.size() ? table[indices[k]] : 0;
    return image;
  }
  const uint64_t stride = ((static_cast<uint64_t>(image.width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
  // Proves that every row lies inside the file before DecodeRows reads any. Three pixels at 24
  // bits make a stride of 12, so two rows need 24 bytes.
  if (stride * static_cast<uint64_t>(height) > available) return std::nullopt;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const uint32_t masks[3] = {h.bV5RedMask, h.bV5GreenMask, h.bV5BlueMask};
  DecodeRows(rows, stride, image.width, image.height, topDown, bits, table, masks, image.pixels);
  return image;
}

// If the file cannot be opened, the error CreateFileW set is left standing. A file that is too
// large or does not decode, an empty one included, gives ERROR_INVALID_DATA.
std::optional<PixelSurface> ReadBitmapFile(LPCWSTR path) {
  if (!path) return SetLastError(ERROR_INVALID_PARAMETER), std::nullopt;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const uint64_t length = (static_cast<uint64_t>(high) << 32) | low;
  // INVALID_FILE_SIZE can also be the low half of a real length, so the last error decides whether
  // the call failed.
  if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || length > kMaxFileBytes) {
    CloseHandle(file);
    return SetLastError(ERROR_INVALID_DATA), std::nullopt;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  size_t got = 0;
  // Reads pieces of at most 16 MiB and goes on after short reads. A failed read or an early end
  // stops the loop, and the decoder judges the bytes that arrived.
  while (got < bytes.size()) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 24));
    if (!ReadFile(file, bytes.data() + got, want, &read, nullptr) || read == 0) break;
    got += read;
  }
  // Closed before any error is set below, so that closing cannot replace the error code.
  CloseHandle(file);
  bytes.resize(got);
  std::optional<BmpImage> image = DecodeBmpFile(bytes.data(), bytes.size());
  if (!image) return SetLastError(ERROR_INVALID_DATA), std::nullopt;
  PixelSurface p;
  p.width = image->width;
  p.height = image->height;
  // The decoder already put the top row first, so the direction of the file no longer matters.
  p.pixels = std::move(image->pixels);
  return p;
}

}  // namespace compat

using compat::GdiObject;
using compat::PixelSurface;

extern "C" {

// Works in three ways: without `bits` and with a bit count of 0 it describes the bitmap, without
// `bits` but with a bit count it answers the size needed, and otherwise it copies rows. Only 24
// and 32 bits are written, so no colour table is needed.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  if (!compat::ContextOf(dc)) return 0;
  const std::optional<GdiObject> o = compat::Display().Get(bitmap);
  if (!o || o->kind != GdiObject::Kind::Bitmap || !o->bitmap) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  const PixelSurface& p = *o->bitmap;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits && h.biBitCount == 0) {
    h.biWidth = p.width;
    h.biHeight = p.height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    // Pixels of 4 bytes always fill whole 4-byte units, so no row padding is added.
    h.biSizeImage = static_cast<DWORD>(static_cast<uint64_t>(p.width) * 4 * static_cast<uint64_t>(p.height));
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return p.height;
  }
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  const uint64_t stride = ((static_cast<uint64_t>(p.width) * h.biBitCount + 31) / 32) * 4;
  if (!bits) {
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<uint64_t>(p.height));
    return p.height;
  }
  const bool topDown = h.biHeight < 0;
  const int64_t height = topDown ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // Nothing is scaled or cropped, so the header must match the bitmap's size; only the sign of the
  // height is free.
  if (h.biWidth != p.width || height != p.height) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (start >= static_cast<UINT>(p.height)) return 0;
  // `start` is below the height here, so the subtraction cannot wrap. For height 10, start 8 and 5
  // lines, 2 rows are copied.
  const UINT count = std::min<UINT>(lines, static_cast<UINT>(p.height) - start);
  auto* out = static_cast<BYTE*>(bits);
  const int bytesPerPixel = h.biBitCount / 8;
  for (UINT k = 0; k < count; ++k) {
    const UINT layoutRow = start + k;
    // Row numbers follow the DIB's own order. Bottom-up with height 10, row 2 is y = 7. The output
    // begins with row `start`, without a gap for the rows before it.
    const int y = topDown ? static_cast<int>(layoutRow) : p.height - 1 - static_cast<int>(layoutRow);
    BYTE* row = out + static_cast<uint64_t>(k) * stride;
    // Clears the row padding and the fourth byte of 32-bit pixels, which the loop below does not
    // write.
    std::memset(row, 0, static_cast<size_t>(stride));
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = p.at(x, y);
      BYTE* px = row + static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
      px[0] = GetBValue(c);
      px[1] = GetGValue(c);
      px[2] = GetRValue(c);
    }
  }
  // The size of the whole picture, even when only some rows were copied.
  h.biSizeImage = static_cast<DWORD>(stride * static_cast<uint64_t>(p.height));
  return static_cast<int>(count);
}

// Does the drawing for StretchDIBits, kept apart so that each of its early returns still passes
// through the recording there.
static int StretchDIBitsOf(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  if (!context) return 0;
  if (!bits || !info || usage != DIB_RGB_COLORS || !compat::KnownRop(rop) || wSrc < 0 || hSrc < 0) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  const std::optional<PixelSurface> dib = compat::PixelsOfDib(*info, bits);
  if (!dib) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // An empty block draws nothing but counts as success. It comes after the DIB check, so a bad
  // header fails even then.
  if (width == 0 || height == 0 || wSrc == 0 || hSrc == 0) return hSrc;
  // The source block's top row in the DIB's top-first pixels.
  const bool topDown = info->bmiHeader.biHeight < 0;
  // In a bottom-up DIB ySrc counts from the bottom. With height 10, ySrc 2 and hSrc 3 the block
  // starts at row 5 and ends at row 7.
  const int64_t top = topDown ? static_cast<int64_t>(ySrc) : static_cast<int64_t>(dib->height) - ySrc - hSrc;
  const std::shared_ptr<PixelSurface> to = compat::PixelsOf(*context);
  if (!to) return hSrc;  // the screen keeps no pixels
  const bool mirrorX = width < 0;
  const bool mirrorY = height < 0;
  const int64_t w = mirrorX ? -static_cast<int64_t>(width) : width;
  const int64_t hgt = mirrorY ? -static_cast<int64_t>(height) : height;
  // A negative width stretches to the left of x and mirrors: x = 10 with width -4 covers columns 6
  // to 9. Heights work the same way.
  const int64_t left = mirrorX ? static_cast<int64_t>(x) + width : x;
  const int64_t upper = mirrorY ? static_cast<int64_t>(y) + height : y;
  for (int64_t j = 0; j < hgt; ++j) {
    const int64_t dy = upper + j;
    // Pixels outside the target are skipped one by one instead of shortening the loops, so
    // clipping does not alter the scale.
    if (dy < 0 || dy >= to->height) continue;
    const int64_t sj = mirrorY ? hgt - 1 - j : j;
    // Picks the source row under the centre of the target row. Stretching 2 rows to 4 gives 0, 0,
    // 1, 1; shrinking 4 to 2 gives 1 and 3.
    const int64_t sy = top + ((2 * sj + 1) * hSrc) / (2 * hgt);
    if (sy < 0 || sy >= dib->height) continue;
    for (int64_t i = 0; i < w; ++i) {
      const int64_t dx = left + i;
      if (dx < 0 || dx >= to->width) continue;
      const int64_t si = mirrorX ? w - 1 - i : i;
      const int64_t sx = xSrc + ((2 * si + 1) * wSrc) / (2 * w);
      if (sx < 0 || sx >= dib->width) continue;
      COLORREF s = dib->at(static_cast<int>(sx), static_cast<int>(sy));
      // On a mono target the source becomes black or white before it is combined. A grey of 128
      // sums to 384 and turns white, 127 sums to 381 and turns black.
      if (to->mono) s = GetRValue(s) + GetGValue(s) + GetBValue(s) >= 3 * 0x80 ? 0xFFFFFF : 0;
      COLORREF& d = to->pixels[static_cast<size_t>(dy) * static_cast<size_t>(to->width) + static_cast<size_t>(dx)];
      d = compat::Combine(s, d, rop);
    }
  }
  ++to->writes;
  return hSrc;
}

// Draws first, then records the call for printer DCs, failed calls included. Those carry the
// arguments and the answer but no DIB data.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  const int answer = StretchDIBitsOf(dc, x, y, width, height, xSrc, ySrc, wSrc, hSrc, bits, info, usage, rop);
  if (compat::IsPrinterDc(dc)) {
    compat::PrinterDcCall call;
    call.name = "StretchDIBits";
    call.values = {x, y, width, height, xSrc, ySrc, wSrc, hSrc, usage, rop};
    // The DIB as the call's own checks measured it: only what they took.
    if (answer > 0 && info && bits) {
      // A positive answer means PixelsOfDib accepted the header, so the depth and height can be
      // used without checking again. This arithmetic must stay in step with it: a 40-byte header
      // at 4 bits with biClrUsed 0 gives 40 + 4 * 16 = 104 bytes.
      const BITMAPINFOHEADER& h = info->bmiHeader;
      const uint32_t full = h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
      const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed == 0 ? full : std::min<uint32_t>(h.biClrUsed, full)) : 0;
      const size_t infoSize = h.biSize + 4 * colours;
      const uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
      const uint64_t rows = stride * static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
      const auto* head = reinterpret_cast<const BYTE*>(info);
      const auto* bytes = static_cast<const BYTE*>(bits);
      call.data.assign(head, head + infoSize);
      // Rows above the limit are left out while header and table are still recorded. infoSize
      // marks where the rows begin in `data`.
      if (rows <= compat::kMaxRecordedDibRows) call.data.insert(call.data.end(), bytes, bytes + rows);
      call.infoSize = infoSize;
    }
    call.answer = answer;
    compat::RecordPrinterDcCall(dc, std::move(call));
  }
  return answer;
}

// Copies `count` rows onto the bitmap without scaling, top left on top left. The two sizes may
// differ: whatever falls outside the bitmap is dropped, yet the answer still counts those rows.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!compat::ContextOf(dc)) return 0;
  const std::optional<GdiObject> o = compat::Display().Get(bitmap);
  if (!o || o->kind != GdiObject::Kind::Bitmap || !o->bitmap) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (!bits || !info || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biHeight == 0 || h.biHeight == INT32_MIN) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  const int64_t dibHeight = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (start >= dibHeight) return 0;
  const int64_t count = std::min<int64_t>(lines, dibHeight - start);
  if (count == 0) return 0;
  // `bits` starts at row `start`, not at the DIB's first row, so only `count` rows are decoded.
  const std::optional<PixelSurface> dib = compat::PixelsOfDib(*info, bits, count);
  if (!dib) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const bool topDown = h.biHeight < 0;
  // `o` is a copy, but its pixels are shared with the display's object, so writing them needs no
  // Put.
  PixelSurface& to = *o->bitmap;
  // dib's row k (top first) is the layout's row start + k of a top-down
  // DIB, start + count - 1 - k of a bottom-up one; the layout's row r lies
  // at y = r (top-down) or y = height - 1 - r, the DIB's top on the
  // bitmap's top.
  for (int64_t k = 0; k < count; ++k) {
    // For a bottom-up DIB of height 10 with start 2 and count 3, k = 0 is row 4 and lands at y =
    // 5, while k = 2 is row 2 and lands at y = 7.
    const int64_t layoutRow = topDown ? start + k : start + count - 1 - k;
    const int64_t y = topDown ? layoutRow : dibHeight - 1 - layoutRow;
    if (y < 0 || y >= to.height) continue;
    for (int x = 0; x < dib->width && x < to.width; ++x) {
      COLORREF c = dib->at(x, static_cast<int>(k));
      if (to.mono) c = GetRValue(c) + GetGValue(c) + GetBValue(c) >= 3 * 0x80 ? 0xFFFFFF : 0;
      to.pixels[static_cast<size_t>(y) * static_cast<size_t>(to.width) + static_cast<size_t>(x)] = c;
    }
  }
  ++to.writes;
  return static_cast<int>(count);
}

// `header` sets the size of the new bitmap and `info` describes the bits. Without CBM_INIT both
// `bits` and `info` are ignored and the bitmap is returned as created.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!compat::ContextOf(dc)) return nullptr;
  if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth < 1 || header->biHeight == 0 ||
      header->biHeight == INT32_MIN) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const HBITMAP made = CreateCompatibleBitmap(dc, header->biWidth, height);
  if (!made || !(init & CBM_INIT)) return made;
  if (!info || info->bmiHeader.biWidth != header->biWidth ||
      SetDIBits(dc, made, 0, static_cast<UINT>(height), bits, info, usage) == 0) {
    // A bitmap that could not be filled is not handed out. It is deleted before the error is set,
    // so that the deletion cannot replace the code.
    DeleteObject(made);
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  return made;
}

// Keeps only the number of entries; the colours themselves are not stored.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::Kind::Palette;
  o.paletteEntries = palette->palNumEntries;
  return static_cast<HPALETTE>(compat::Display().Add(std::move(o)));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::optional<GdiObject> context = compat::ContextOf(dc);
  if (!context) return nullptr;
  const std::optional<GdiObject> o = compat::Display().Get(palette);
  if (!o || o->kind != GdiObject::Kind::Palette) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // A DC with nothing selected answers the stock palette, so the caller gets a handle for what was
  // in place before.
  HGDIOBJ old = context->selectedPalette ? context->selectedPalette : GetStockObject(DEFAULT_PALETTE);
  context->selectedPalette = palette;
  // `context` is a copy, so the change counts only once it is put back.
  compat::Display().Put(dc, *context);
  return static_cast<HPALETTE>(old);
}

// No system palette is modelled: a valid DC answers that 0 entries were remapped.
UINT RealizePalette(HDC dc) { return compat::ContextOf(dc) ? 0 : GDI_ERROR; }

// The mode is stored and answered but does not affect StretchDIBits, which samples by pixel centre
// in any mode. Valid modes start at 1, which leaves 0 to mean failure.
int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::optional<GdiObject> context = compat::ContextOf(dc);
  if (!context) return 0;
  const int old = context->stretchMode;
  context->stretchMode = mode;
  compat::Display().Put(dc, *context);
  return old;
}

int GetStretchBltMode(HDC dc) {
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  return context ? context->stretchMode : 0;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
  std::optional<GdiObject> context = compat::ContextOf(dc);
  if (!context) return FALSE;
  // Copied out before the new origin replaces it; a null `old` is accepted.
  if (old) *old = context->brushOrigin;
  context->brushOrigin = POINT{x, y};
  compat::Display().Put(dc, *context);
  return TRUE;
}

}  // extern "C"
