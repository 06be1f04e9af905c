/*
 * Serializes a pixel surface into a string, byte by byte through two little-endian helpers so that
 * the host's byte order does not matter, and stores that string in a file opened in binary mode.
 */
#include "host/surface_bmp.h"

#include <cstdint>
#include <fstream>

namespace kphost {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string SurfaceBmp(const compat::PixelSurface& surface) {
  const bool empty = surface.width <= 0 || surface.height <= 0;
  const uint32_t width = empty ? 1 : static_cast<uint32_t>(surface.width);
  const uint32_t height = empty ? 1 : static_cast<uint32_t>(surface.height);
  // Rounds a row up to a multiple of 4: a width of 5 gives (15 + 3) / 4 * 4 = 16, so one zero byte
  // follows each row.
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  const uint32_t bits = stride * height;
  std::string out;
  out.reserve(54 + bits);
  out += "BM";
  Put32(out, 54 + bits);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // uncompressed
  Put32(out, bits);
  Put32(out, 3780);  // 96 dpi in pixels per metre
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // The test comes before the decrement, so the unsigned counter runs from height - 1 to 0 without
  // wrapping inside the body.
  for (uint32_t row = height; row-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const COLORREF c = empty ? 0xFFFFFF : surface.at(static_cast<int>(x), static_cast<int>(row));
      out += static_cast<char>(GetBValue(c));
      out += static_cast<char>(GetGValue(c));
      out += static_cast<char>(GetRValue(c));
    }
    out.append(stride - width * 3, '\0');
  }
  return out;
}

bool WriteSurfaceBmp(const compat::PixelSurface& surface, const std::filesystem::path& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string bytes = SurfaceBmp(surface);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first lets a failure to write buffered bytes show in the result.
  return static_cast<bool>(file.flush());
}

}  // namespace kphost
