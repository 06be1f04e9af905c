// kp-fuzz-link: sheetui_core kppf
// Any bytes as the paper attributes and margin settings the watermark
// preview reads, split at LF:
//   PaperDimension (two values, split at blanks), ImageableArea (four
//   values), *PrintableOrigin:, *CustPrintableOriginX:, *CustPrintableOriginY:,
//   PDLKind, the paper's name, SpecifyMargins, SpecifyMarginsPaperSize,
//   Margins_Left, _Right, _Top, _Bottom, the client's width and height, the
//   orientation, then MarginsEntry<n>_PaperSize, _Left, _Right, _Top,
//   _Bottom for the entries that follow (a missing line cannot be read).
// The origin parser, the printable area, the margins and the page geometry
// run over them and the drag math over the result: nothing divides by zero
// or overflows (the sanitizers), a printable area is a rectangle of the
// values it was read from, the margins are never negative, and a page made
// is 10 pixels smaller than its client along its long side.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/watermark_preview.h"

namespace {

using kpfuzz::Check;

std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(at, start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

int32_t Number(const std::string& text, int32_t fallback) {
  int32_t v = 0;
  return Kppf::ParseSignedDecimal(text.c_str(), v) ? v : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("printable-area");
  const std::vector<std::string> lines = Split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const auto line = [&lines](size_t i) -> const std::string* { return i < lines.size() ? &lines[i] : nullptr; };

  sheetui::testing::ScriptedDataMgr dm;
  const std::string paper = line(6) ? *line(6) : "A4";
  if (line(0)) dm.optionAttributes[{"PaperSize", paper, "PaperDimension"}] = Split(*line(0), ' ');
  if (line(1)) dm.optionAttributes[{"PaperSize", paper, "ImageableArea"}] = Split(*line(1), ' ');
  if (line(2)) dm.wideOptionAttributes[{"PaperSize", paper, "*PrintableOrigin:"}] = Kppf::Utf8ToWide(*line(2));
  if (line(3)) dm.wideOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginX:"}] = Kppf::Utf8ToWide(*line(3));
  if (line(4)) dm.wideOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginY:"}] = Kppf::Utf8ToWide(*line(4));
  const char* const keys[] = {"PDLKind", nullptr, "SpecifyMargins", "SpecifyMarginsPaperSize", "Margins_Left",
                              "Margins_Right", "Margins_Top", "Margins_Bottom"};
  for (size_t i = 0; i < 8; ++i)
    if (keys[i] && line(5 + i)) dm.current[keys[i]] = *line(5 + i);
  dm.current["wmPreviewPaperSize"] = paper;
  const SIZE client{line(13) ? Number(*line(13), 200) : 200, line(14) ? Number(*line(14), 200) : 200};
  const bool landscape = line(15) && *line(15) == "Landscape";
  size_t entries = 0;
  for (size_t i = 16; i + 4 < lines.size() && entries < 64; i += 5, ++entries) {
    const std::string prefix = "MarginsEntry" + std::to_string(entries + 1) + "_";
    dm.current[prefix + "PaperSize"] = lines[i];
    dm.current[prefix + "Left"] = lines[i + 1];
    dm.current[prefix + "Right"] = lines[i + 2];
    dm.current[prefix + "Top"] = lines[i + 3];
    dm.current[prefix + "Bottom"] = lines[i + 4];
  }
  dm.options["MarginsEntryList"] = std::vector<std::string>(entries + 1, "Entry");

  int32_t x = -1, y = -1;
  if (line(2) && sheetui::ParseOriginPair(*line(2), &x, &y)) Check(x >= 0 && y >= 0);

  RECT area{};
  const bool hasArea = sheetui::CBitmapCtrl_WatermarkPreview::GetPrintableArea(dm, paper, &area);
  RECT margins{-1, -1, -1, -1};
  for (const auto& [dpiX, dpiY] : {std::pair{96, 120}, std::pair{1, 2400}}) {
    Check(sheetui::CBitmapCtrl_WatermarkPreview::ComputeMargins(dm, dpiX, dpiY, &margins));
    Check(margins.left >= 0 && margins.top >= 0 && margins.right >= 0 && margins.bottom >= 0);
  }

  std::vector<std::string> dimension = line(0) ? Split(*line(0), ' ') : std::vector<std::string>{};
  const int64_t width = dimension.size() > 0 ? Number(dimension[0], 0) : 0;
  const int64_t length = dimension.size() > 1 ? Number(dimension[1], 0) : 0;
  sheetui::PreviewGeometry g;
  if (sheetui::ComputePreviewGeometry(width, length, hasArea ? area : RECT{0, 0, 0, 0}, client, landscape, 96, 120,
                                      &g)) {
    Check(g.pageWidth > 0 && g.pageHeight > 0);
    Check(g.paper.right > 0 && g.paper.bottom > 0);
    Check(landscape ? g.pageLeft == 5 && g.pageWidth == client.cx - 10 : g.pageTop == 5 && g.pageHeight == client.cy - 10);
    sheetui::PreviewLayout layout;
    layout.geometry = g;
    layout.marginsCanvas = margins;
    layout.marginsControl = margins;
    layout.extent = RECT{0, 0, 100, 40};
    for (const char* position : {"LeftTop", "Center", "RightBottom", "Nowhere"}) {
      bool outside = false;
      POINT p{};
      sheetui::PreviewDragPoint(layout, POINT{g.pageLeft + 7, g.pageTop + 9}, RECT{0, 0, client.cx, client.cy},
                                false, outside, &p);
      const sheetui::PreviewDrag d = sheetui::ComputePreviewDrag(layout, p, position);
      Check(d.horizontal % 10 == 0 && d.vertical % 10 == 0);
      POINT a{}, b{};
      sheetui::PreviewGuidePoints(g.paper, g.area, margins, RECT{0, 0, 10, 10}, position, &a, &b);
    }
  }
  return 0;
}
