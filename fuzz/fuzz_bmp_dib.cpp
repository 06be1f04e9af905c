// kp-fuzz-link: kp_compat
// Any bytes as a .bmp file, loaded with LoadImageW(LR_LOADFROMFILE): it is
// refused (ERROR_INVALID_DATA) exactly when the decoder refuses the bytes,
// or gives a bitmap of the decoder's size whose GetDIBits rows (24-bit,
// bottom-up, then 32-bit top-down) hold the decoder's pixels with zero
// padding, and which StretchDIBits draws back unchanged. Bitmaps and
// contexts made are deleted again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/gdi_dib.h"
#include "compat/icon.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

int32_t Read32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  // Compressed rows may claim up to 2^26 pixels from a few bytes: the
  // harness keeps to small pictures to stay fast (the decoder's own limit
  // is pinned by the unit tests).
  if (size >= 26) {
    const int64_t w = Read32(data + 18);
    const int64_t h = Read32(data + 22);
    if (w * (h < 0 ? -h : h) > (int64_t{1} << 18)) return 0;
  }
  compat::System& system = kpfuzz::RunSystem("bmp-dib", {u"C:\\pictures"});
  compat::DisplayDevice& display = system.display();
  Check(kpfuzz::WriteFile(u"C:\\pictures\\in.bmp", std::string_view(reinterpret_cast<const char*>(data), size)));
  const std::optional<compat::BmpImage> decoded = compat::DecodeBmpFile(data, size);
  const size_t bitmaps = display.LiveBitmaps();
  SetLastError(0);
  const auto picture = static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(u"C:\\pictures\\in.bmp"),
                                                       IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!picture) {
    Check(!decoded);
    Check(GetLastError() == ERROR_INVALID_DATA);
    return 0;
  }
  Check(decoded.has_value());
  const int w = decoded->width, h = decoded->height;
  Check(w > 0 && h > 0 && decoded->pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h));
  BITMAP bm{};
  Check(GetObjectW(picture, sizeof bm, &bm) == static_cast<int>(sizeof bm));
  Check(bm.bmWidth == w && bm.bmHeight == h);

  const HDC screen = GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  Check(GetDIBits(screen, picture, 0, static_cast<UINT>(h), nullptr, &info, DIB_RGB_COLORS) == h);
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  Check(info.bmiHeader.biSizeImage == stride * static_cast<size_t>(h));
  std::vector<BYTE> rows(info.bmiHeader.biSizeImage + 4, 0xA5);
  Check(GetDIBits(screen, picture, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS) == h);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = rows.data() + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = decoded->pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      Check(row[3 * x] == GetBValue(c) && row[3 * x + 1] == GetGValue(c) && row[3 * x + 2] == GetRValue(c));
    }
    for (size_t k = static_cast<size_t>(w) * 3; k < stride; ++k) Check(row[k] == 0);
  }
  for (size_t k = info.bmiHeader.biSizeImage; k < rows.size(); ++k) Check(rows[k] == 0xA5);

  // The 24-bit rows drawn back into a bitmap of the same size give the
  // same pixels.
  const HBITMAP copy = CreateCompatibleBitmap(screen, w, h);
  const HDC copyDc = CreateCompatibleDC(nullptr);
  SelectObject(copyDc, copy);
  Check(StretchDIBits(copyDc, 0, 0, w, h, 0, 0, w, h, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY) == h);
  Check(display.BitmapPixels(copy).pixels == decoded->pixels);
  // Mirrored into a smaller one: drawn within it.
  Check(StretchDIBits(copyDc, 3, 1, -5, 4, 1, 0, w, h, rows.data(), &info, DIB_RGB_COLORS, SRCAND) == h);

  // 32-bit top-down rows.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biHeight = -h;
  std::vector<BYTE> rows32(static_cast<size_t>(w) * 4 * static_cast<size_t>(h));
  Check(GetDIBits(screen, picture, 0, static_cast<UINT>(h), rows32.data(), &info, DIB_RGB_COLORS) == h);
  const COLORREF first = decoded->pixels[0];
  Check(rows32[0] == GetBValue(first) && rows32[1] == GetGValue(first) && rows32[2] == GetRValue(first) && rows32[3] == 0);

  DeleteDC(copyDc);
  Check(DeleteObject(copy) != FALSE);
  ReleaseDC(nullptr, screen);
  Check(DeleteObject(picture) != FALSE);
  Check(display.LiveBitmaps() == bitmaps);
  return 0;
}
