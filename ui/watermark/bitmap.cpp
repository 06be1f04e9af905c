/*
 * Turns a BMP file into one memory block, a bitmap header with 24-bit rows after it, and edits
 * those rows. Load checks the file through ReadHeaders, loads it with the GDI and has
 * ConvertTo24Bit fill m_block; ApplyDensity, ToGrey and Scale then change the rows, and GetImage
 * hands them out uncopied. Those four do nothing or return an empty image while HasRows finds no
 * complete block. m_width and m_height must keep matching the block, since the stride and the row
 * loops are worked out from them.
 */
#include "ui/watermark/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "compat/icon.h"
#include "framework/platform/kp_file.h"
#include "ui/watermark/dc.h"

namespace Kppf {

namespace {

// The most pixels a bitmap may have: as many as the GDI loads.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;
// About 96 dots per inch: 3780 * 0.0254 = 96.01. Stands in for a resolution the file gives as 0.
constexpr int32_t kDefaultPixelsPerMetre = 3780;

// Little-endian, put together byte by byte, so the buffer needs no alignment. Each byte is widened
// before its shift, because p[3] << 24 in a signed int could reach the sign bit.
uint32_t Read32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Bytes of a 24-bit row, rounded up to a multiple of four: a width of 5 needs 15 bytes and takes
// 16.
size_t Stride24(int64_t width) { return static_cast<size_t>((3 * width + 3) / 4 * 4); }

HDC TokenDC() {
  const CDC* dc = CGSToken::GetInstance().m_dc;
  return dc != nullptr ? dc->m_dc : nullptr;
}

}  // namespace

CBitmap::CBitmap(const std::u16string& path) : m_path(path) {}

CBitmap::~CBitmap() {
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
}

// Checks sizes against the real file length before anything is allocated or handed to the GDI. The
// colour table is read from the current file position, so the reads must stay in file order.
bool CBitmap::ReadHeaders() {
  m_colors.clear();
  CKpFile file;
  if (!file.Open(m_path.c_str(), 0)) return false;
  const uint64_t fileSize = file.GetSize();
  BYTE fileHeader[14];
  if (file.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader) return false;
  if (Read16(fileHeader) != 0x4D42) return false;
  BYTE info[40];
  if (file.Read(info, sizeof info) != sizeof info) return false;
  const uint32_t headerSize = Read32(info);
  const int32_t width = static_cast<int32_t>(Read32(info + 4));
  const int32_t height = static_cast<int32_t>(Read32(info + 8));
  const uint16_t bitCount = Read16(info + 14);
  const uint32_t compression = Read32(info + 16);
  const uint32_t sizeImage = Read32(info + 20);
  const int32_t ppmX = static_cast<int32_t>(Read32(info + 24));
  const int32_t ppmY = static_cast<int32_t>(Read32(info + 28));
  const uint32_t colorsUsed = Read32(info + 32);
  m_resolutionX = ppmX == 0 ? kDefaultPixelsPerMetre : ppmX;
  m_resolutionY = ppmY == 0 ? kDefaultPixelsPerMetre : ppmY;
  uint64_t consumed = sizeof fileHeader + sizeof info;
  // The longer headers begin with the same 40 bytes. Their remainder is read only to bring the
  // file position to the colour table.
  if (headerSize == 108 || headerSize == 124) {
    BYTE rest[124 - 40];
    const DWORD restSize = headerSize - 40;
    if (file.Read(rest, restSize) != restSize) return false;
    consumed += restSize;
  }
  if (bitCount == 0) return false;

  // The picture's size, in 64 bits.
  if (width < 1 || height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
  // A negative height marks rows stored top-down; only its magnitude is kept. The pixel limit
  // comes before the stride sum below and keeps that sum well within 64 bits.
  const uint64_t rows = height < 0 ? static_cast<uint64_t>(-int64_t{height}) : static_cast<uint64_t>(height);
  if (static_cast<uint64_t>(width) * rows > kMaxPixels) return false;
  const uint64_t offBits = Read32(fileHeader + 10);
  if (compression == BI_RGB || compression == BI_BITFIELDS) {
    // Rows are padded to 32 bits: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 * 4 = 4 bytes.
    const uint64_t stride = (uint64_t{bitCount} * static_cast<uint64_t>(width) + 31) / 32 * 4;
    if (offBits + stride * rows > fileSize) return false;
  } else if (offBits + sizeImage > fileSize) {
    return false;
  }

  if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
    // A count of 0 means the full table, 256 entries for 8 bits. The 16-bit limit is there because
    // ConvertTo24Bit stores the count in a WORD.
    const uint64_t count = colorsUsed != 0 ? colorsUsed : uint64_t{1} << bitCount;
    if (count > std::numeric_limits<uint16_t>::max() || consumed + count * 4 > fileSize) return false;
    m_colors.resize(static_cast<size_t>(count));
    const DWORD bytes = static_cast<DWORD>(count * 4);
    if (file.Read(m_colors.data(), bytes) != bytes) {
      m_colors.clear();
      return false;
    }
  }
  m_width = width;
  m_height = static_cast<int32_t>(rows);
  return true;
}

// The result tells whether the GDI loaded the bitmap; m_loaded tells whether the 24-bit rows were
// made as well. When the header check fails, the earlier bitmap and block stay.
bool CBitmap::Load() {
  if (!ReadHeaders()) return false;
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
  m_loaded = false;
  m_block.clear();
  m_bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, m_path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (m_bitmap == nullptr) return false;
  if (ConvertTo24Bit(TokenDC())) m_loaded = true;
  return true;
}

bool CBitmap::ConvertTo24Bit(HDC dc) {
  m_block.clear();
  if (m_bitmap == nullptr || m_width < 1 || m_height < 1) return false;
  HPALETTE palette = nullptr, oldPalette = nullptr;
  if (!m_colors.empty()) {
    // The entries as they stand, byte for byte.
    std::vector<BYTE> logical(4 + 4 * m_colors.size());
    const WORD version = 0x300, entries = static_cast<WORD>(m_colors.size());
    std::memcpy(logical.data(), &version, 2);
    std::memcpy(logical.data() + 2, &entries, 2);
    std::memcpy(logical.data() + 4, m_colors.data(), 4 * m_colors.size());
    palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(logical.data()));
    if (palette != nullptr) {
      oldPalette = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_width;
  info.bmiHeader.biHeight = m_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const UINT lines = static_cast<UINT>(m_height);
  // Without a buffer this call copies no rows and only lets the GDI fill in biSizeImage.
  GetDIBits(dc, m_bitmap, 0, lines, nullptr, &info, DIB_RGB_COLORS);
  // A size below what the rows need would leave rows past the block.
  const uint64_t needed = uint64_t{Stride24(m_width)} * static_cast<uint64_t>(m_height);
  const uint64_t imageSize = std::max<uint64_t>(info.bmiHeader.biSizeImage, needed);
  bool converted = false;
  if (imageSize <= std::numeric_limits<uint32_t>::max()) {
    info.bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
    std::vector<BYTE> block;
    try {
      // A failed allocation leaves the block empty and falls through, so that the palette is still
      // put back below.
      block.assign(kBitmapBlockHeader + static_cast<size_t>(imageSize), 0);
    } catch (const std::bad_alloc&) {
      block.clear();
    }
    if (!block.empty()) {
      std::memcpy(block.data(), &info.bmiHeader, sizeof info.bmiHeader);
      const int copied = GetDIBits(dc, m_bitmap, 0, lines, block.data() + kBitmapBlockHeader,
                                   reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS);
      // The block is taken over only when every row was copied; otherwise m_block stays empty and
      // HasRows answers false.
      if (copied == m_height) {
        m_block = std::move(block);
        converted = true;
      }
    }
  }
  // The old palette goes back first, as a palette should not be deleted while selected into a
  // device context.
  if (palette != nullptr) {
    SelectPalette(dc, oldPalette, FALSE);
    DeleteObject(palette);
  }
  return converted;
}

size_t CBitmap::Stride() const { return Stride24(m_width); }

bool CBitmap::HasRows() const {
  if (m_block.size() < kBitmapBlockHeader || m_width < 1 || m_height < 1) return false;
  // The size test above keeps this subtraction from wrapping below zero.
  return uint64_t{Stride()} * static_cast<uint64_t>(m_height) <= m_block.size() - kBitmapBlockHeader;
}

// The image points into m_block, so it holds only until Load, ConvertTo24Bit or Scale replaces the
// block.
XDriverImage CBitmap::GetImage() const {
  if (!HasRows()) return {};
  return {reinterpret_cast<const BITMAPINFOHEADER*>(m_block.data()), m_block.data() + kBitmapBlockHeader,
          m_block.size() - kBitmapBlockHeader};
}

// Moves each byte towards 255 by (100 - density) percent: at density 50, 55 becomes 55 + 200 * 50
// / 100 = 155. Density 100 changes nothing and 0 gives white; above 100 the bytes darken, and the
// clamp stops them at 0. Repeated calls add up.
bool CBitmap::ApplyDensity(uint16_t density) {
  if (!HasRows()) return false;
  const size_t stride = Stride();
  const int lighten = 100 - static_cast<int>(density);
  // What each byte value becomes, worked out once.
  BYTE lightened[256];
  for (int v = 0; v < 256; ++v) lightened[v] = static_cast<BYTE>(std::clamp(v + (255 - v) * lighten / 100, 0, 255));
  for (int32_t y = 0; y < m_height; ++y) {
    BYTE* row = m_block.data() + kBitmapBlockHeader + static_cast<size_t>(y) * stride;
    // Stops at the last pixel, leaving the row's padding bytes alone.
    for (size_t i = 0; i < static_cast<size_t>(m_width) * 3; ++i) row[i] = lightened[row[i]];
  }
  return true;
}

// The weights add up to 10, so a pixel of three equal bytes keeps its value and the result fits a
// byte. Bytes 10, 20, 30 give (30 + 120 + 30) / 10 = 18.
bool CBitmap::ToGrey() {
  if (!HasRows()) return false;
  const size_t stride = Stride();
  for (int32_t y = 0; y < m_height; ++y) {
    BYTE* p = m_block.data() + kBitmapBlockHeader + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < m_width; ++x, p += 3) {
      // 0.3 b0 + 0.6 b1 + 0.1 b2 in exact arithmetic, truncated.
      const BYTE grey = static_cast<BYTE>((3 * p[0] + 6 * p[1] + p[2]) / 10);
      p[0] = p[1] = p[2] = grey;
    }
  }
  return true;
}

// Shrinks by picking the nearest source pixel, without blending.
bool CBitmap::Scale(double factor) {
  if (!HasRows()) return false;
  // Written as a negation so that NaN is caught too; factors outside (0, 1] keep the size.
  if (!(factor > 0.0) || factor > 1.0) factor = 1.0;
  const int32_t oldWidth = m_width, oldHeight = m_height;
  const size_t oldStride = Stride();
  // At factor 0.5 a height of 5 becomes 3, taken from rows 0, 2 and 4. At least one row and one
  // column remain.
  const int32_t newHeight = std::max(1, static_cast<int32_t>(oldHeight * factor + 0.5));
  const int32_t newWidth = std::max(1, static_cast<int32_t>(oldWidth * factor + 0.5));
  const size_t newStride = Stride24(newWidth);
  std::vector<BYTE> block(kBitmapBlockHeader + static_cast<size_t>(newHeight) * newStride, 0);
  std::memcpy(block.data(), m_block.data(), kBitmapBlockHeader);
  const BYTE* from = m_block.data() + kBitmapBlockHeader;
  BYTE* to = block.data() + kBitmapBlockHeader;
  for (int32_t i = 0; i < newHeight; ++i) {
    const int64_t g = static_cast<int64_t>(i / factor + 0.5);
    if (g >= oldHeight) break;
    for (int32_t j = 0; j < newWidth; ++j) {
      const int64_t c = static_cast<int64_t>(j / factor + 0.5);
      if (c >= oldWidth) break;
      std::memcpy(to + static_cast<size_t>(i) * newStride + static_cast<size_t>(j) * 3,
                  from + static_cast<size_t>(g) * oldStride + static_cast<size_t>(c) * 3, 3);
    }
  }
  BITMAPINFOHEADER header;
  std::memcpy(&header, block.data(), sizeof header);
  // The header inside the block must follow the new size, because GetImage hands it out together
  // with the rows.
  header.biWidth = newWidth;
  header.biHeight = newHeight;
  header.biSizeImage = static_cast<DWORD>(static_cast<size_t>(newHeight) * newStride);
  std::memcpy(block.data(), &header, sizeof header);
  m_block = std::move(block);
  m_width = newWidth;
  m_height = newHeight;
  return true;
}

}  // namespace Kppf
