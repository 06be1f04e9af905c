// kp-fuzz-link: kppf
// Paper texts of the description: the input split at NUL gives a printable
// origin text, a poster mode and the six texts of a paper's dimension and
// imageable area. Whatever they hold, the origin is non-negative when read,
// a poster layout is read only from a text with a lower-case "x" and
// something after it, a geometry that is computed is positive, and the
// output size and the zoom never come out negative.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/model/paper_info.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  parts.resize(8);

  Kppf::testing::ScriptedModelMgr m;
  m.rawOptionAttributes[{"PaperSize", "P", "*PrintableOrigin:"}] = parts[0];
  m.current = {{"PaperSize", "P"}, {"PosterMode", parts[1]}, {"PageLayout", "Poster"}, {"PDLKind", "PCL"},
               {"Margins", "Standard"}};
  m.optionAttributes[{"PaperSize", "P", "PaperDimension"}] = {parts[2], parts[3]};
  m.optionAttributes[{"PaperSize", "P", "ImageableArea"}] = {parts[4], parts[5], parts[6], parts[7]};

  int32_t x = -1, y = -1;
  if (Kppf::GetPrintableOrigin(m, "P", x, y)) kpfuzz::Check(x >= 0 && y >= 0);

  uint16_t columns = 0, rows = 0;
  if (Kppf::GetPosterTileCount(m, columns, rows)) {
    const size_t at = parts[1].find('x');
    kpfuzz::Check(at != std::string::npos && at + 1 < parts[1].size());
  }

  if (auto info = Kppf::CPaperInfo::Create(m, "P")) {
    kpfuzz::Check(info->GetPaperWidth() > 0 && info->GetPaperHeight() > 0);
    kpfuzz::Check(info->GetImageableWidth() > 0 && info->GetImageableHeight() > 0);
  }
  int32_t w = -1, h = -1;
  if (Kppf::GetOutputPrintSize(m, "P", w, h)) kpfuzz::Check(w > 0 && h > 0);
  kpfuzz::Check(Kppf::ComputeFitZoomPercent(m, "P", "P") >= 0);
  return 0;
}
