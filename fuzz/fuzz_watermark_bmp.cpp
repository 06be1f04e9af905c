// kp-fuzz-link: sheetui_core
// Any bytes as the file of a bitmap watermark through LoadBmpFile: the
// first byte is the density (taken as a signed percentage), the second's low
// bit the mono flag, the rest the file. A bitmap it gives is a 40-byte
// header of a bit count it takes, its colour table and at least the rows
// the header claims, all inside the block; nothing else is allowed.
#include <cstdint>
#include <cstring>
#include <string>

#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "ui/docevents/watermark_bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 256 * 1024) return 0;
  kpfuzz::RunSystem("watermark-bmp", {u"C:\\pictures"});
  const int32_t density = static_cast<int8_t>(data[0]);
  const bool mono = (data[1] & 1) != 0;
  kpfuzz::Check(kpfuzz::WriteFile(u"C:\\pictures\\mark.bmp",
                                  std::string_view(reinterpret_cast<const char*>(data + 2), size - 2)));
  const HGLOBAL block = sheetui::LoadBmpFile(reinterpret_cast<LPCWSTR>(u"C:\\pictures\\mark.bmp"), mono, density);
  if (!block) return 0;
  const auto* memory = static_cast<const BYTE*>(GlobalLock(block));
  kpfuzz::Check(memory != nullptr);
  BITMAPINFOHEADER header;
  std::memcpy(&header, memory, sizeof header);
  kpfuzz::Check(header.biSize == 40);
  const uint32_t bits = header.biBitCount;
  kpfuzz::Check(bits == 1 || bits == 4 || bits == 8 || bits == 24);
  kpfuzz::Check(header.biWidth > 0 && header.biHeight != 0);
  const uint64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  const uint64_t rowBytes = ((static_cast<uint64_t>(bits) * static_cast<uint64_t>(header.biWidth) + 31) / 32) * 4;
  kpfuzz::Check(header.biSizeImage >= rowBytes * rows);
  kpfuzz::Check(header.biClrUsed <= 256);
  // The bitmap's data lies within what the file held.
  kpfuzz::Check(header.biSizeImage <= size);
  // Every byte of the block can be read.
  const size_t total = sizeof header + 4 * static_cast<size_t>(header.biClrUsed) + header.biSizeImage;
  volatile BYTE sum = 0;
  for (size_t i = 0; i < total; ++i) sum = static_cast<BYTE>(sum + memory[i]);
  GlobalUnlock(block);
  kpfuzz::Check(GlobalFree(block) == nullptr);
  return 0;
}
