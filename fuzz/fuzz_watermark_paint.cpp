// kp-fuzz-link: sheetui_core kppf kp_pclxl_reader
// Any bytes as the fourteen watermark settings, read by
// CWatermarkInfo::GetInfo and painted by the watermark painter on a small
// page through the PostScript and the PCL XL driver:
//   byte 0      bit 0 colour off, bit 1 transparent, bit 2 the drag image's
//               scale (a third), bit 3 margins of 3 units, bit 7 the font's
//               length is byte 1 (else 92 bytes)
//   then        the font: that many bytes of wmLogfont (92 is a LOGFONTW)
//   the rest    split at LF: wmType, wmTimeFormat, wmText, wmBitmap,
//               wmColor, wmAngle, wmScale, wmDensity, wmPosition,
//               wmHorizontal, wmVertical, wmBorder, wmRepeatOnWholePage
//               (a missing one cannot be read)
// A bitmap named "C:\pictures\mark.bmp" exists (4 x 3 pixels). Every
// drawing ends, reads and writes nothing outside its buffers (the
// sanitizers), leaves no GDI object behind, and writes no more than the
// bound below; the PCL XL it writes reads back as a sound stream, and the
// measurements of the preview answer as they must.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace {

using kpfuzz::Check;

// The page: 32 x 24 design units (the screen's 96 dots per inch) at 150
// dots per inch. A tile step is at least 1 x 1 unit, so no drawing has
// more than 768 tiles; the most a tile writes is a ring and 64 glyph
// outlines of small numbers (below 5 KB in PostScript) or the 4 x 3
// picture (below 1 KB).
constexpr SIZE kSurface{32, 24};
constexpr int kDpi = 150;
constexpr size_t kOutputBound = 8u << 20;

const char* const kSettings[] = {"wmType",   "wmTimeFormat", "wmText",       "wmBitmap",   "wmColor",
                                 "wmAngle",  "wmScale",      "wmDensity",    "wmPosition", "wmHorizontal",
                                 "wmVertical", "wmBorder",   "wmRepeatOnWholePage"};

// A 24-bit picture of 4 x 3 pixels at 3780 pixels per metre.
std::string Picture() {
  std::string info(40, '\0');
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) info[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, 4);
  put32(8, 3);
  info[12] = 1;
  info[14] = 24;
  put32(24, 3780);
  put32(28, 3780);
  std::string rows;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) rows += static_cast<char>(40 * y + 20 * x);
  std::string file = "BM";
  const uint32_t size = 14 + 40 + static_cast<uint32_t>(rows.size());
  for (uint32_t v : {size, 0u, 54u})
    for (int i = 0; i < 4; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  return file + info + rows;
}

// A PCL XL job of one page around `fragment`.
std::vector<uint8_t> FramedPcl(const std::string& fragment) {
  const std::string head = std::string("\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0;fuzz\n") +
                           std::string("\xD1\x96\x00\x96\x00\xF8\x89\xC0\x00\xF8\x86\xC0\x03\xF8\x8F\x41", 16) +
                           std::string("\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48", 9) +
                           std::string("\xC0\x00\xF8\x28\xC0\x02\xF8\x25\x43", 9);
  const std::string job = head + fragment + std::string("\x44\x49\x42", 3) + "\x1B%-12345X@PJL EOJ\r\n";
  return std::vector<uint8_t>(job.begin(), job.end());
}

void Paint(const char* pdl, const Kppf::WatermarkRecord& record, uint8_t flags, HDC dc) {
  Kppf::testing::ScriptedModelMgr model;
  model.current["PDLKind"] = pdl;
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = kDpi;
  Kppf::XDriverSink sink;
  bool drawn = false;
  {
    Kppf::CPrintDC printDc(dc, &model, &devmode);
    printDc.SetSink(&sink);
    Kppf::CGraphics graphics(printDc);
    const LONG m = (flags & 8) ? 3 : 0;
    Kppf::CWatermarkPainter painter(&graphics, dc, kSurface, {0, 0, kSurface.cx, kSurface.cy}, {m, m, m, m});
    painter.m_record = record;
    painter.m_color = (flags & 1) == 0;
    painter.m_transparent = (flags & 2) != 0;
    if (flags & 4) painter.m_scale = 0.33333334f;
    const bool text = record.type == Kppf::kWatermarkText || record.type == Kppf::kWatermarkTimeStamp;
    drawn = text ? painter.DrawTextWatermark() : painter.DrawBitmapWatermark();
    RECT extent{}, bounds{};
    const bool measured = painter.GetExtent(&extent);
    if (measured) Check(extent.left == 0 && extent.top == 0);
    if (painter.GetBounds(&bounds)) {
      Check(measured);
      Check(record.horizontal != 0 || record.vertical != 0);
      Check(!record.repeatOnWholePage);
    }
    Check(!painter.GetExtent(nullptr) && !painter.GetBounds(nullptr));
    if (painter.m_scale == 1.0f) Check(!painter.DrawHighlight());
    else painter.DrawHighlight();
  }
  (void)drawn;
  const size_t used = sink.m_buffer ? sink.m_buffer->used : 0;
  Check(used < kOutputBound);
  if (std::string_view(pdl) == "PCL" && used > 0) {
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    Check(kphost::pclxl::ReadJob(FramedPcl(sink.m_buffer->Text()), job, error));
    Check(job.Count("PaintPath") == job.Count("NewPath"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  compat::System& system = kpfuzz::RunSystem("wm-paint", {u"C:\\pictures"});
  static const bool picture = kpfuzz::WriteFile(u"C:\\pictures\\mark.bmp", Picture());
  Check(picture);
  const uint8_t flags = data[0];
  size_t at = 1;
  size_t fontLength = sizeof(LOGFONTW);
  if (flags & 0x80) fontLength = at < size ? data[at++] : 0;
  const size_t fontTaken = std::min(fontLength, size - at);

  sheetui::testing::ScriptedDataMgr dm;
  dm.stored["wmLogfont"].assign(data + at, data + at + fontTaken);
  at += fontTaken;
  std::string_view rest(reinterpret_cast<const char*>(data) + at, size - at);
  for (const char* setting : kSettings) {
    if (rest.empty()) break;
    const size_t lf = rest.find('\n');
    dm.current[setting] = std::string(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }

  Kppf::WatermarkRecord record;
  std::memset(&record, 0xA5, sizeof record);
  Kppf::CWatermarkInfo info(dm.GetDeviceModelMgr());
  if (!info.GetInfo(&record)) return 0;

  const size_t fonts = system.display().LiveFonts(), pens = system.display().LivePens(),
               contexts = system.display().LiveDeviceContexts(), bitmaps = system.display().LiveBitmaps();
  const HDC dc = CreateCompatibleDC(nullptr);
  Check(dc != nullptr);
  Paint("PS", record, flags, dc);
  Paint("PCL", record, flags, dc);
  DeleteDC(dc);
  Check(system.display().LiveFonts() == fonts);
  Check(system.display().LivePens() == pens);
  Check(system.display().LiveDeviceContexts() == contexts);
  Check(system.display().LiveBitmaps() == bitmaps);
  return 0;
}
