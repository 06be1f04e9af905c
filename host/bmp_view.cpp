/*
 * Turns a bitmap file into a printed report by reading the same bytes two ways. LoadImageW gives a
 * bitmap handle, which GetDIBits converts to 24-bit rows for the checksum, while DecodeBmpFile
 * gives the header fields as the file states them. Nothing is listed unless both succeed. The
 * loader takes a Windows path, so the bytes are first copied below the root folder of a private
 * HostSystem, and that system goes out of scope before the folder is deleted.
 */
#include "host/bmp_view.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compat/gdi.h"
#include "compat/gdi_dib.h"
#include "compat/icon.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "host/demo.h"
#include "host/surface_bmp.h"

namespace kphost {

namespace {

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

const char* CompressionName(DWORD c) {
  switch (c) {
    case BI_RGB: return "BI_RGB";
    case BI_RLE8: return "BI_RLE8";
    case BI_RLE4: return "BI_RLE4";
    case BI_BITFIELDS: return "BI_BITFIELDS";
    default: return "?";
  }
}

// The size a header states for itself is what tells the header kinds apart; a size not listed here
// still gets a general name, so the report line stays whole.
const char* HeaderName(DWORD size) {
  switch (size) {
    case 12: return "BITMAPCOREHEADER";
    case 40: return "BITMAPINFOHEADER";
    case 108: return "BITMAPV4HEADER";
    case 124: return "BITMAPV5HEADER";
    default: return "information header";
  }
}

// Returns the exit code for a usage error, so a caller can report and leave in one return
// statement.
int Usage(std::ostream& err, const std::string& what) {
  err << "kphost: bmp: " << what << "\nusage: " << kBmpSynopsis << "\n";
  return 2;
}

}  // namespace

// Works bit by bit from the low end, without a table. The register starts as all ones and is
// inverted at the end.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // The subtraction makes a mask from the low bit: 0 - 1 wraps to 0xFFFFFFFF and applies the
    // polynomial, 0 - 0 leaves it out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

int BmpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file, to;
  // A pass of its own, so that help wins wherever it stands, even after an argument the second
  // pass would refuse.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << "usage: " << kBmpSynopsis << "\n" << kBmpDescription;
      return 0;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--to") {
      // A non-empty `to` can serve as the "already given" mark because the next check refuses an
      // empty value.
      if (!to.empty()) return Usage(err, "--to is given more than once");
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
        return Usage(err, "--to needs a value (OUT.bmp)");
      to = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // An option needs at least two characters, so a lone "-" goes on to be taken as the file
      // name.
      return Usage(err, "unknown option " + a);
    } else if (!file.empty()) {
      return Usage(err, "it takes one FILE");
    } else {
      file = a;
    }
  }
  if (file.empty()) return Usage(err, "FILE is missing");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "kphost: bmp: " << file << ": cannot be read\n";
    return 1;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();

  // A system of its own, in a temporary folder, holds the file for
  // LoadImageW.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kphost-bmp-" + std::to_string(::getpid()));
  // With an error code passed, remove_all reports a failure there instead of throwing; a folder
  // left under the same process id is cleared first.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  int code = 0;
  {
    HostSystem system(root);
    const std::filesystem::path host = system.get().MapPath(u"C:\\picture.bmp");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    // Cleared so that the error printed below is not one left by an earlier call.
    SetLastError(0);
    const auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(u"C:\\picture.bmp"),
                                                        IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    const std::optional<compat::BmpImage> image =
        compat::DecodeBmpFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    if (!bitmap || !image) {
      err << "kphost: bmp: " << file << ": not a bitmap the GDI reads (error " << GetLastError()
          << "): a size, offset or count it claims lies past the file's " << bytes.size()
          << " bytes, or its layout is not one the GDI takes\n";
      code = 1;
    } else {
      const BITMAPV5HEADER& h = image->header;
      out << "file: " << bytes.size() << " bytes, bfSize " << image->fileSize << ", bfOffBits " << image->bitsOffset
          << "\n";
      out << "header: " << h.bV5Size << " bytes (" << HeaderName(h.bV5Size) << "), width " << image->width
          << ", height " << image->height << (image->topDown ? " (top-down)" : " (bottom-up)") << ", planes "
          << h.bV5Planes << ", bits " << h.bV5BitCount << ", compression " << CompressionName(h.bV5Compression)
          << " (" << h.bV5Compression << "), size image " << h.bV5SizeImage << ", colours used " << h.bV5ClrUsed
          << ", important " << h.bV5ClrImportant << "\n";
      if (h.bV5BitCount == 16 || h.bV5BitCount == 32) {
        out << "masks: red " << Hex(h.bV5RedMask) << ", green " << Hex(h.bV5GreenMask) << ", blue "
            << Hex(h.bV5BlueMask) << "\n";
      }
      out << "colour table: " << image->tableEntries << " entries\n";
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = image->width;
      // A positive height asks GetDIBits for bottom-up rows, whichever way the file stores its
      // own.
      info.bmiHeader.biHeight = image->height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 24;
      const HDC screen = GetDC(nullptr);
      // Without a buffer this call only fills in the header; the biSizeImage it sets gives the
      // size of the buffer for the second call.
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(image->height), nullptr, &info, DIB_RGB_COLORS);
      std::string rows(info.bmiHeader.biSizeImage, '\0');
      const int copied = GetDIBits(screen, bitmap, 0, static_cast<UINT>(image->height), rows.data(), &info,
                                   DIB_RGB_COLORS);
      ReleaseDC(nullptr, screen);
      // Rounds a row up to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) / 4
      // * 4 gives 16.
      const size_t stride = (static_cast<size_t>(image->width) * 3 + 3) / 4 * 4;
      out << "24-bit rows: " << copied << " of " << stride << " bytes, " << rows.size() << " bytes, crc32 "
          << Hex(Crc32(rows)) << "\n";
      if (!to.empty()) {
        const compat::PixelSurface pixels = system.get().display().BitmapPixels(bitmap);
        // A failed write changes the exit code only; the listing is already out and the clean-up
        // below still runs.
        if (!WriteSurfaceBmp(pixels, to)) {
          err << "kphost: bmp: " << to << ": cannot be written\n";
          code = 1;
        } else {
          out << "written: " << to << "\n";
        }
      }
      DeleteObject(bitmap);
    }
  }
  std::filesystem::remove_all(root, ec);
  return code;
}

}  // namespace kphost
