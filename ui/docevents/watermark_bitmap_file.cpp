/*
 * Loads a BMP file into one global memory block laid out as a 40-byte information header, a table
 * of 4-byte colours and the pixel rows, toned to a density and, if asked, to grey. The path is
 * checked before the file is opened, and the sizes the headers claim are checked against the
 * file's real size before memory is allocated. Small owner classes close the file and free the
 * block on every early return; on success the block passes to the caller.
 */
#include "ui/docevents/watermark_bitmap_file.h"

#include <array>
#include <cstring>
#include <string>

#include "ui/docevents/watermark_placement.h"

namespace sheetui {
namespace {

// The file holds 'B' (0x42) and then 'M' (0x4D); read little-endian that gives 0x4D42.
constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM"

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Closes the file when it goes.
class FileCloser {
 public:
  explicit FileCloser(HANDLE file) : file_(file) {}
  ~FileCloser() { CloseHandle(file_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  HANDLE file_;
};

// Frees the block unless it is handed out.
class BlockOwner {
 public:
  BlockOwner() = default;
  ~BlockOwner() {
    if (block_) GlobalFree(block_);
  }
  BlockOwner(const BlockOwner&) = delete;
  BlockOwner& operator=(const BlockOwner&) = delete;
  HGLOBAL get() const { return block_; }
  // Does not free a block already held, so it is meant for an empty owner.
  void reset(HGLOBAL block) { block_ = block; }
  HGLOBAL release() {
    HGLOBAL block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  HGLOBAL block_ = nullptr;
};

// A read that succeeds but ends early, at the end of the file, counts as a failure.
bool ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Each channel value at the density, and its grey, looked up.
struct ColourTables {
  std::array<BYTE, 256> density{};
  explicit ColourTables(int32_t percent) {
    for (int c = 0; c < 256; ++c) density[static_cast<size_t>(c)] = ApplyDensity(static_cast<uint8_t>(c), percent);
  }
};

// A colour that is already grey is left exactly as it is and skips the conversion.
void MakeGrey(BYTE* bgr) {
  if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) return;
  const BYTE g = MonoGrey(bgr[0], bgr[1], bgr[2]);
  bgr[0] = bgr[1] = bgr[2] = g;
}

}  // namespace

// Refuses network and device paths, which start with two separators, and names that Windows maps
// to devices in any folder. The last path part is cut at its first dot, stripped of trailing
// spaces and upper-cased: "C:\pics\com1.x.bmp" becomes "COM1" and is refused, while "COM10" has
// five characters and passes.
bool IsLocalBitmapPath(const char16_t* path) {
  if (!path || !path[0]) return false;
  // The second character can be read because the first is not the NUL; for a one-character path it
  // is the NUL itself.
  if (IsSeparator(path[0]) && IsSeparator(path[1])) return false;
  std::u16string name(path);
  const size_t slash = name.find_last_of(u"\\/:");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  while (!name.empty() && name.back() == u' ') name.pop_back();
  for (char16_t& c : name) c = Upper(c);
  if (name == u"CON" || name == u"NUL" || name == u"PRN" || name == u"AUX" || name == u"CONIN$" ||
      name == u"CONOUT$")
    return false;
  if (name.size() == 4 && (name.compare(0, 3, u"COM") == 0 || name.compare(0, 3, u"LPT") == 0) && name[3] >= u'1' &&
      name[3] <= u'9')
    return false;
  return true;
}

HGLOBAL LoadBmpFile(LPCWSTR path, bool mono, int32_t density) {
  if (!IsLocalBitmapPath(reinterpret_cast<const char16_t*>(path))) return nullptr;
  const HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return nullptr;
  FileCloser closer(file);

  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // This value can also be the low half of a real size above 4 GB, so only the last error tells a
  // failure.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return nullptr;
  const uint64_t fileSize = (static_cast<uint64_t>(high) << 32) | low;
  const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  if (start == INVALID_SET_FILE_POINTER) return nullptr;

  // The 14-byte file header and the larger of the two accepted information headers in one read; a
  // file shorter than 54 bytes is refused.
  BYTE head[14 + 40] = {};
  if (!ReadExactly(file, head, sizeof head)) return nullptr;
  if (Le16(head) != kBitmapFileType) return nullptr;
  const uint32_t bitsOffset = Le32(head + 10);
  const BYTE* info = head + 14;
  const uint32_t headerSize = Le32(info);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  uint32_t entryBytes = 4;
  // The old 12-byte header has 16-bit dimensions and 3-byte colours without a reserved byte. Its
  // fields are widened into the 40-byte form, so the code below handles only one kind of header.
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    header.biWidth = Le16(info + 4);
    header.biHeight = static_cast<int16_t>(Le16(info + 6));
    header.biPlanes = Le16(info + 8);
    header.biBitCount = Le16(info + 10);
    header.biCompression = BI_RGB;
    entryBytes = 3;
  } else if (headerSize == sizeof(BITMAPINFOHEADER)) {
    std::memcpy(&header, info, sizeof header);
  } else {
    return nullptr;
  }
  const uint32_t bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
  // A negative height means rows stored from the top down. The header keeps the sign, and only the
  // row count uses the magnitude, taken in 64 bits.
  if (header.biWidth < 1 || header.biHeight == 0 || header.biHeight == INT32_MIN) return nullptr;
  const uint64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;

  // The colour table: as many entries as the bit count has, or the colour-used
  // field of an information header, which may not claim more.
  uint64_t colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (headerSize == sizeof(BITMAPINFOHEADER) && header.biClrUsed != 0) {
    // This limit also keeps the table within the 1024-byte array it is read into further down.
    if (header.biClrUsed > (bits == 24 ? 256u : (1u << bits))) return nullptr;
    colours = header.biClrUsed;
  }
  const uint64_t tableStart = 14 + static_cast<uint64_t>(headerSize);
  if (tableStart + colours * entryBytes > fileSize) return nullptr;

  // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes with one of padding.
  const uint64_t rowBytes = ((static_cast<uint64_t>(bits) * static_cast<uint64_t>(header.biWidth) + 31) / 32) * 4;
  const uint64_t rowsSize = rowBytes * rows;
  const uint64_t imageSize = header.biSizeImage != 0 ? header.biSizeImage : rowsSize;
  // The recolouring loop walks whole rows, so a claimed size below the rows' sum would take it
  // past the end of the block. A larger size is accepted, and the extra bytes are copied along.
  if (imageSize < rowsSize) return nullptr;
  const uint64_t bitsStart = bitsOffset != 0 ? bitsOffset : tableStart + colours * entryBytes;
  // The offset is compared first, so the subtraction cannot wrap below zero. The 0x7FFFFFFF limit
  // is there because the seek below passes the position as a signed 32-bit value with no high
  // part.
  if (bitsStart > fileSize || imageSize > fileSize - bitsStart || bitsStart > 0x7FFFFFFF) return nullptr;
  if (imageSize > 0x7FFFFFFF) return nullptr;
  // The header handed out states the sizes worked out here, also where the file left them 0.
  header.biSizeImage = static_cast<DWORD>(imageSize);
  header.biClrUsed = static_cast<DWORD>(colours);

  // One block of the final size. It is not zero-filled: every byte of it is
  // written below (the header, each colour entry, the image read whole).
  const ColourTables tables(density);
  // Each colour takes 4 bytes in memory even when the file has 3, so 256 colours always need 1024
  // bytes here.
  const uint64_t tableBytes = 4 * colours;
  const uint64_t total = sizeof header + tableBytes + imageSize;
  BlockOwner block;
  block.reset(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total)));
  if (!block.get()) return nullptr;
  auto* memory = static_cast<BYTE*>(GlobalLock(block.get()));
  if (!memory) return nullptr;
  std::memcpy(memory, &header, sizeof header);
  if (colours != 0) {
    std::array<BYTE, 256 * 4> entries;  // at most 256 entries (checked above) of 3 or 4 bytes
    const DWORD entriesBytes = static_cast<DWORD>(colours * entryBytes);
    if (SetFilePointer(file, static_cast<LONG>(start + tableStart), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadExactly(file, entries.data(), entriesBytes)) {
      // Unlocked by hand on each failure after the lock, since the owner only frees the block.
      GlobalUnlock(block.get());
      return nullptr;
    }
    for (uint64_t i = 0; i < colours; ++i) {
      const BYTE* entry = entries.data() + entryBytes * i;
      BYTE* quad = memory + sizeof header + 4 * i;
      quad[0] = entry[0];
      quad[1] = entry[1];
      quad[2] = entry[2];
      quad[3] = entryBytes == 4 ? entry[3] : 0;
      // For images with a table the tone is applied to the colours alone; the pixels are indexes
      // into it and stay as read.
      if (mono) MakeGrey(quad);
      for (int c = 0; c < 3; ++c) quad[c] = tables.density[quad[c]];
    }
  }

  BYTE* pixels = memory + sizeof header + tableBytes;
  if (SetFilePointer(file, static_cast<LONG>(start + bitsStart), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadExactly(file, pixels, static_cast<DWORD>(imageSize))) {
    GlobalUnlock(block.get());
    return nullptr;
  }
  // Without a colour table the pixels are blue, green, red triples; each row
  // padded to 4 bytes.
  if (colours == 0 && (density != 100 || mono)) {
    const uint64_t width = static_cast<uint64_t>(header.biWidth);
    for (uint64_t r = 0; r < rows; ++r) {
      // Steps by the padded row length, so the padding bytes at a row's end are not treated as
      // colour.
      BYTE* row = pixels + r * rowBytes;
      for (uint64_t x = 0; x < width; ++x) {
        BYTE* bgr = row + 3 * x;
        if (density != 100)
          for (int c = 0; c < 3; ++c) bgr[c] = tables.density[bgr[c]];
        if (mono) MakeGrey(bgr);
      }
    }
  }
  GlobalUnlock(block.get());
  // Takes the block out of its owner, which would otherwise free it on return; the caller gets it
  // unlocked and has to free it.
  return block.release();
}

}  // namespace sheetui
