// Builders of .bmp files for the tests of the drawing layer's bitmaps: the
// bytes of a file whose every header field a test chooses (crafted files
// claim sizes they do not hold), and the rows of a picture given as
// colours, written as 24-bit or palette files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/wingdi.h"

namespace sheetui::testing {

struct BmpFields {
  uint16_t magic = 0x4D42;  // "BM"
  uint32_t headerSize = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t ppmX = 2835;
  int32_t ppmY = 2835;
  uint32_t colorsUsed = 0;
  // Colour-table entries, 0x00RRGGBB (stored blue, green, red, 0).
  std::vector<uint32_t> table;
  // The rows as they stand in the file.
  std::string rows;
  // bfOffBits; 0: right after the headers and the table.
  uint32_t offBits = 0;
};

inline void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file: file header, the information header of headerSize bytes (the
// fields above, zeros after the 40th byte), the table, the rows.
inline std::string BmpBytes(const BmpFields& f) {
  std::string info;
  Put32(info, f.headerSize);
  Put32(info, static_cast<uint32_t>(f.width));
  Put32(info, static_cast<uint32_t>(f.height));
  Put16(info, f.planes);
  Put16(info, f.bitCount);
  Put32(info, f.compression);
  Put32(info, f.sizeImage);
  Put32(info, static_cast<uint32_t>(f.ppmX));
  Put32(info, static_cast<uint32_t>(f.ppmY));
  Put32(info, f.colorsUsed);
  Put32(info, 0);
  if (f.headerSize > 40) info.append(f.headerSize - 40, '\0');
  std::string table;
  for (uint32_t entry : f.table) Put32(table, entry);
  const uint32_t off = f.offBits != 0 ? f.offBits : static_cast<uint32_t>(14 + info.size() + table.size());
  std::string file;
  Put16(file, f.magic);
  Put32(file, static_cast<uint32_t>(14 + info.size() + table.size() + f.rows.size()));
  Put32(file, 0);
  Put32(file, off);
  return file + info + table + f.rows;
}

// A 24-bit file of the picture `pixels` (COLORREFs, the top row first),
// bottom-up unless `topDown`.
inline std::string Bmp24(int width, int height, const std::vector<COLORREF>& pixels, bool topDown = false) {
  BmpFields f;
  f.width = width;
  f.height = topDown ? -height : height;
  const size_t stride = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    std::string row;
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y) * width + x];
      row += static_cast<char>(GetBValue(c));
      row += static_cast<char>(GetGValue(c));
      row += static_cast<char>(GetRValue(c));
    }
    row.resize(stride, '\0');
    f.rows += row;
  }
  return BmpBytes(f);
}

}  // namespace sheetui::testing
