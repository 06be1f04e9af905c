// kp-fuzz-link: sheetui_core kppf
// Any bytes as a watermark bitmap: bytes 0-1 the density (little-endian),
// byte 2 bit 0 whether to grey it, bytes 3-10 the reduction factor (a
// double as it stands in memory: any value, NaN and infinities among them),
// the rest the .bmp file. The file goes through CBitmap::Load inside a
// drawing context of the PostScript driver; a bitmap that loads keeps a
// 24-bit block whose rows lie within it through ApplyDensity, ToGrey and
// Scale (to the size the factor gives), and is drawn as PostScript with
// one ASCII85 row per picture row between the head and the tail of the
// image.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/watermark/bitmap.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"

namespace {

using kpfuzz::Check;

int32_t Read32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 11 || size > 64 * 1024) return 0;
  const uint16_t density = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const bool grey = (data[2] & 1) != 0;
  double factor;
  std::memcpy(&factor, data + 3, sizeof factor);
  const uint8_t* file = data + 11;
  const size_t fileSize = size - 11;
  // Compressed rows may claim many pixels from a few bytes: the harness
  // keeps to small pictures to stay fast (the reader's own limit is pinned
  // by the unit tests).
  if (fileSize >= 26) {
    const int64_t w = Read32(file + 18), h = Read32(file + 22);
    if (w * (h < 0 ? -h : h) > (int64_t{1} << 16)) return 0;
  }
  compat::System& system = kpfuzz::RunSystem("wm-bitmap", {u"C:\\pictures"});
  Check(kpfuzz::WriteFile(u"C:\\pictures\\in.bmp", std::string_view(reinterpret_cast<const char*>(file), fileSize)));
  const size_t bitmaps = system.display().LiveBitmaps();

  const HDC dc = CreateCompatibleDC(nullptr);
  Check(dc != nullptr);
  Kppf::testing::ScriptedModelMgr model;
  model.current["PDLKind"] = "PS";
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  Kppf::XDriverSink sink;
  {
    Kppf::CPrintDC printDc(dc, &model, &devmode);
    printDc.SetSink(&sink);
    Kppf::CGraphics graphics(printDc);
    Kppf::CBitmap bitmap(u"C:\\pictures\\in.bmp");
    const bool loaded = bitmap.Load();
    if (!loaded) Check(!bitmap.IsLoaded());
    if (bitmap.IsLoaded()) {
      auto whole = [&] {
        const Kppf::XDriverImage image = bitmap.GetImage();
        Check(image.header != nullptr && image.header->biBitCount == 24);
        Check(image.header->biWidth == bitmap.GetWidth() && image.header->biHeight == bitmap.GetHeight());
        Check(Kppf::IsWholeImage(image));
      };
      whole();
      Check(bitmap.ApplyDensity(density));
      whole();
      if (grey) Check(bitmap.ToGrey());
      const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
      const double f = factor > 0.0 && factor <= 1.0 ? factor : 1.0;
      Check(bitmap.Scale(factor));
      Check(bitmap.GetWidth() == std::max(1, static_cast<int32_t>(w * f + 0.5)));
      Check(bitmap.GetHeight() == std::max(1, static_cast<int32_t>(h * f + 0.5)));
      whole();
      Check(graphics.DrawImage(bitmap, {0, 0, 100, 100}));
      const std::string text = sink.m_buffer->Text();
      Check(text.rfind("%%DrawWatermark\r\n", 0) == 0);
      Check(text.size() > 26 && text.compare(text.size() - 26, 26, "WMBmpDict image grestore\r\n") == 0);
      Check(Count(text, "~>") == static_cast<size_t>(bitmap.GetHeight()));
    }
  }
  DeleteDC(dc);
  Check(system.display().LiveBitmaps() == bitmaps);
  return 0;
}
