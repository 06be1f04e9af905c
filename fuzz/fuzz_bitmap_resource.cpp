// kp-fuzz-link: kp_compat
// Any bytes as the payload of a BITMAP resource, loaded with LoadImageW: it
// is refused (ERROR_INVALID_DATA) or gives a bitmap of a bounded size that
// GetObjectW describes. A bitmap is then selected into a memory context,
// copied with each raster operation into a small bitmap and onto a window,
// and drawn with a magenta mask as the picture controls draw their
// pictures: the mask must be white exactly where the picture is magenta,
// and the picture must turn white there and stay as it was elsewhere.
// Every bitmap and context made is deleted again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compat/gdi.h"
#include "compat/icon.h"
#include "compat/module.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/window.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kpfuzzbitmap.dll";
constexpr COLORREF kMagenta = RGB(255, 0, 255);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  compat::System& system = kpfuzz::RunSystem("bitmap-resource");
  compat::DisplayDevice& display = system.display();
  static const char kHex[] = "0123456789abcdef";
  std::string module = "KPRESOURCE 1\nRESOURCE BITMAP 1 HEX\n";
  for (size_t i = 0; i < size; ++i) {
    module += kHex[data[i] >> 4];
    module += kHex[data[i] & 15];
    module += (i % 32 == 31) ? '\n' : ' ';
  }
  module += "\nEND\n";
  std::string error;
  Check(compat::AddFakeResourceModule(system.modules(), kModulePath, module, error));
  HMODULE instance = LoadLibraryW(kModulePath);
  Check(instance != nullptr);
  const size_t bitmaps = display.LiveBitmaps();
  const size_t contexts = display.LiveDeviceContexts();

  SetLastError(0);
  const auto picture = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_BITMAP, 0, 0, 0));
  if (!picture) {
    Check(GetLastError() == ERROR_INVALID_DATA);
    FreeLibrary(instance);
    return 0;
  }
  BITMAP info{};
  Check(GetObjectW(picture, sizeof info, &info) == static_cast<int>(sizeof info));
  Check(info.bmWidth > 0 && info.bmHeight > 0 && info.bmWidth <= 32767 && info.bmHeight <= 32767);
  // Every pixel took at least one bit of the payload.
  Check(static_cast<uint64_t>(info.bmWidth) * static_cast<uint64_t>(info.bmHeight) <= uint64_t{8} * size);
  const int w = info.bmWidth, h = info.bmHeight;
  const compat::PixelSurface original = display.BitmapPixels(picture);

  const HDC pictureDc = CreateCompatibleDC(nullptr);
  Check(SelectObject(pictureDc, picture) != nullptr);

  // Each raster operation into a small bitmap, shifted so that clipping
  // is met on every side, and a copy onto a window.
  const HBITMAP small = CreateBitmap(7, 5, 1, 32, nullptr);
  const HDC smallDc = CreateCompatibleDC(nullptr);
  SelectObject(smallDc, small);
  for (DWORD rop : {SRCCOPY, SRCPAINT, SRCAND, NOTSRCCOPY, MERGEPAINT}) {
    Check(BitBlt(smallDc, -1, -2, w, h, pictureDc, 1, 1, rop) != FALSE);
    Check(StretchBlt(smallDc, 2, 1, 9, 9, pictureDc, 0, 0, w, h, rop) != FALSE);
  }
  static HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 9, 6, nullptr, nullptr, nullptr,
                                       nullptr);
  if (window) {
    const HDC windowDc = GetDC(window);
    Check(StretchBlt(windowDc, 0, 0, 12, 7, pictureDc, 0, 0, w, h, SRCCOPY) != FALSE);
    Check(BitBlt(smallDc, 0, 0, 7, 5, windowDc, 0, 0, SRCAND) != FALSE);
    ReleaseDC(window, windowDc);
  }

  // The magenta mask.
  const HBITMAP mono = CreateBitmap(w, h, 1, 1, nullptr);
  const HDC monoDc = CreateCompatibleDC(nullptr);
  SelectObject(monoDc, mono);
  SetBkColor(pictureDc, kMagenta);
  Check(BitBlt(monoDc, 0, 0, w, h, pictureDc, 0, 0, SRCCOPY) != FALSE);
  const HBITMAP mask = CreateCompatibleBitmap(pictureDc, w, h);
  Check(mask != nullptr);
  const HDC maskDc = CreateCompatibleDC(nullptr);
  SelectObject(maskDc, mask);
  Check(BitBlt(maskDc, 0, 0, w, h, monoDc, 0, 0, NOTSRCCOPY) != FALSE);
  Check(BitBlt(pictureDc, 0, 0, w, h, maskDc, 0, 0, MERGEPAINT) != FALSE);
  const compat::PixelSurface m = display.BitmapPixels(mask), p = display.BitmapPixels(picture);
  Check(m.width == w && m.height == h && p.width == w && p.height == h && !m.mono);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool magenta = original.at(x, y) == kMagenta;
      Check(m.at(x, y) == (magenta ? 0u : 0xFFFFFFu));
      Check(p.at(x, y) == (magenta ? 0xFFFFFFu : original.at(x, y)));
    }
  }

  for (HDC dc : {pictureDc, smallDc, monoDc, maskDc}) Check(DeleteDC(dc) != FALSE);
  for (HBITMAP b : {picture, small, mono, mask}) Check(DeleteObject(b) != FALSE);
  Check(display.LiveBitmaps() == bitmaps);
  Check(display.LiveDeviceContexts() == contexts);
  FreeLibrary(instance);
  return 0;
}
