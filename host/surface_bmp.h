// Pixels of the headless screen (compat/testing/gdi.h) as a .bmp file: a
// file header, a 40-byte information header and 24-bit rows, bottom-up and
// padded to 4 bytes, as image viewers read them.
#pragma once

#include <filesystem>
#include <string>

#include "compat/testing/gdi.h"

namespace kphost {

// The bytes of the file. An empty surface gives a 1 x 1 white picture.
std::string SurfaceBmp(const compat::PixelSurface& surface);
// Writes SurfaceBmp to `path`; false when the file cannot be written.
bool WriteSurfaceBmp(const compat::PixelSurface& surface, const std::filesystem::path& path);

}  // namespace kphost
