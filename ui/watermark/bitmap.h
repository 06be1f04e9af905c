// A bitmap of the mini drawing layer: a .bmp file loaded as a DIB section
// and converted to one block of 24-bit rows (a 40-byte header, one 4-byte
// colour slot, then the rows: blue, green, red, each row padded to 4 bytes,
// the bottom row first), which the drivers draw and the watermark painter
// lightens, greys and reduces.
//
// The file's sizes are checked against the file in 64-bit arithmetic before
// anything is allocated: a width below 1, a height of 0, more than 2^26
// pixels, a colour table, rows or an image size that reach past the file's
// end refuse the file. A negative height is a top-down file, read as such:
// the bitmap's height is its size, and the 24-bit rows run bottom-up as for
// any other file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/windows.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/x_driver.h"

namespace Kppf {

class CBitmap : public CGDIObject {
 public:
  // Not loaded, sizes 0; `path` is the file's (Windows) path.
  explicit CBitmap(const std::u16string& path);
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // ReadHeaders, then LoadImageW of the file (LR_LOADFROMFILE |
  // LR_CREATEDIBSECTION, its own size), then ConvertTo24Bit on the device
  // context of the thread's CGraphics. False when either of the first two
  // fails; true once the image was loaded, also when the conversion gave
  // nothing (the bitmap then stays not loaded and draws nothing).
  bool Load();
  // Reads the file's headers: "BM", the 40-byte information header (width,
  // height, resolutions, 3780 pixels per metre for a 0, bit count, colours
  // used), the rest of a 108- or 124-byte header skipped, and for 1, 4 and
  // 8 bits the colour table (the colours-used count, or 2^bits for 0). Other
  // header sizes are read with the 40-byte layout. False for a file that
  // cannot be read, is not "BM", ends early, has a bit count of 0, or
  // claims sizes the file does not hold (above).
  bool ReadHeaders();
  // The block of 24-bit rows from the loaded bitmap through GetDIBits on
  // `dc`, the colour table realised there as a palette for the call. False,
  // no block, when GetDIBits gives fewer rows than the height.
  bool ConvertTo24Bit(HDC dc);

  // Each byte c of every pixel becomes c + (255 - c) * (100 - density) / 100
  // (integers; kept within 0 .. 255): 100 leaves the picture, lower values
  // lighten it towards white. False without rows.
  bool ApplyDensity(uint16_t density);
  // Each pixel's three bytes b0, b1, b2 (in memory order: blue, green, red)
  // become 0.3 b0 + 0.6 b1 + 0.1 b2, truncated. False without rows.
  bool ToGrey();
  // Reduces the picture by `factor` (nearest neighbour; a factor above 1 or
  // not above 0 is taken as 1): the new size is max(1, int(size * factor +
  // 0.5)) per side; output pixel (j, i) takes source pixel (int(j / factor +
  // 0.5), int(i / factor + 0.5)), rows and columns past the source left
  // black. False without rows.
  bool Scale(double factor);

  bool IsLoaded() const { return m_loaded; }
  // The block's header and rows (all null without rows).
  XDriverImage GetImage() const;
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  int32_t GetResolutionX() const { return m_resolutionX; }
  int32_t GetResolutionY() const { return m_resolutionY; }
  // The colour table read from the file (1, 4 and 8 bits only).
  uint16_t GetColorCount() const { return static_cast<uint16_t>(m_colors.size()); }
  const std::vector<RGBQUAD>& GetColors() const { return m_colors; }

 private:
  // The rows' stride for the current width, and whether the block holds
  // that many rows of it.
  size_t Stride() const;
  bool HasRows() const;

  bool m_loaded = false;
  HBITMAP m_bitmap = nullptr;
  std::u16string m_path;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::vector<RGBQUAD> m_colors;
  // The header (40 bytes), one colour slot (4), the rows.
  std::vector<BYTE> m_block;
  int32_t m_resolutionX = 0;
  int32_t m_resolutionY = 0;
};

// The header and colour slot in front of the rows of a CBitmap's block.
constexpr size_t kBitmapBlockHeader = 44;

}  // namespace Kppf
