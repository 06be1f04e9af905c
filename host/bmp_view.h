// kphost bmp: a .bmp file read as the stand-in GDI reads it (LoadImageW
// from a file, then GetDIBits to 24-bit rows), its header fields and the
// rows' checksum listed, and the 24-bit picture written on request.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kphost {

inline constexpr const char* kBmpSynopsis = "kphost bmp FILE [--to OUT.bmp]";
inline constexpr const char* kBmpDescription =
    "  read the .bmp FILE through the stand-in GDI (LoadImageW from a file, GetDIBits to\n"
    "  24-bit bottom-up rows padded to 4 bytes) and print its header fields, the size of\n"
    "  its colour table, the size of the 24-bit rows and their CRC-32; --to writes the\n"
    "  24-bit picture as OUT.bmp. A file the GDI refuses exits with 1\n";

// The command with the arguments after "bmp": 0, 1 (the file cannot be read
// or is refused) or 2 (a usage error), with one line "kphost: bmp: ..." on
// `err` for either error.
int BmpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The CRC-32 of `bytes` (the polynomial of zip and PNG).
uint32_t Crc32(const std::string& bytes);

}  // namespace kphost
