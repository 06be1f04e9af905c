// The bitmap file of a bitmap watermark, read into a packed device-
// independent bitmap ready for StretchDIBits: a 40-byte BITMAPINFOHEADER,
// its colour table and the rows, in one moveable global block. The colours
// are lightened by the watermark's density and, for mono printing, turned
// grey on the way in.
//
// Files taken: "BM", a 12-byte core header (widened to 40 bytes; its
// 3-byte colour entries widened to 4) or a 40-byte header, 1, 4, 8 or 24
// bits per pixel, a height below 0 for rows stored top first. Every size,
// offset and count of the file is checked against the file's size first; a
// file that claims more than it holds, another bit count, more colours than
// its bit count has, or an image-size field smaller than its rows gives no
// bitmap. Paths to other machines (two leading separators) and device
// names are refused unopened.
#pragma once

#include <cstdint>

#include "compat/windows.h"

namespace sheetui {

// The packed bitmap of the file at `path` (null when it cannot be opened or
// read, or is refused as above); the caller frees it with GlobalFree. With
// `mono` every colour whose three values are not all equal becomes grey
// ((blue + red) x 85 + green x 86) / 256; every channel c then (colour
// table) or before that (pixels of a 24-bit file) becomes c + (255 - c) x
// (100 - density) / 100.
HGLOBAL LoadBmpFile(LPCWSTR path, bool mono, int32_t density);

// Whether `path` names a file this machine may open as a watermark bitmap:
// not empty, not on another machine ("\\server\share", "//server") and not
// a device ("\\.\...", "CON", "NUL", "PRN", "AUX", "COM1".."COM9",
// "LPT1".."LPT9", with or without an extension).
bool IsLocalBitmapPath(const char16_t* path);

}  // namespace sheetui
