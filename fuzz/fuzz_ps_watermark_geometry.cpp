// kp-fuzz-link: sheetui_core
// Any page of the PostScript watermark code: the DEVMODE's resolution,
// orientation, paper length and width, the imageable area, the N-up, the
// watermark's place, repeat, mixed sizes, image rotation, mirroring, first
// page only, fitting and booklets, and the output paper's "PaperDimension"
// and "ImageableArea" lists (any texts), through the three pieces of a page
// and the geometry. No piece may hold "inf" or "nan", and each stays short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/fake_model_mgr.h"
#include "ui/docevents/ps_watermark_code.h"
#include "ui/docevents/ps_watermark_geometry.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    if (bytes == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
  }
  const char* Pick(const std::vector<const char*>& options) { return options[Byte() % options.size()]; }
  // The rest, split at ';' into texts.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts(1);
    for (; at_ < size_; ++at_) {
      if (data_[at_] == ';')
        texts.emplace_back();
      else
        texts.back().push_back(static_cast<char>(data_[at_]));
    }
    return texts;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class Model : public Kppf::testing::ScriptedModelMgr {
 public:
  std::map<std::string, std::string> devmodeOptions;
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = devmodeOptions.find(feature ? feature : "");
    if (it == devmodeOptions.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 36;
    if (feature != "wmLogfont" || size == nullptr) return E_FAIL;
    if (buffer == nullptr || *size < sizeof font) {
      *size = sizeof font;
      return E_FAIL;
    }
    std::memcpy(buffer, &font, sizeof font);
    *size = sizeof font;
    return S_OK;
  }
};

void Check(const std::string& text) {
  if (text.size() > 4096) std::abort();
  if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos) std::abort();
}

// A feature set to an option, or left unreadable for "".
void Set(Model& model, const char* feature, const char* option) {
  if (*option) model.current[feature] = option;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Model model;
  sheetui::PSWatermarkPageInfo page;
  page.settings = &model;
  page.resolution = in.Int(2);
  page.landscape = in.Byte() & 1;
  page.paperLength = in.Int(2);
  page.paperWidth = in.Int(2);
  for (int32_t& edge : page.area) edge = in.Int(4);
  page.pageIndex = static_cast<uint16_t>(in.Int(2));
  const char* nup = in.Pick({"None", "2Up", "4Up", "6Up", "9Up", "16Up", "8Up", ""});
  Set(model, "MultipleUp", nup);
  page.pagesPerSheet = sheetui::GetPagesPerSheet(model);
  Set(model, "wmRepeatOnWholePage", in.Pick({"On", "Off", "True", ""}));
  Set(model, "WatermarkOptions", in.Pick({"Foreground", "Background", "Transparency", ""}));
  Set(model, "EnableMixSizePrint", in.Pick({"True", "False", ""}));
  Set(model, "ImageRotation", in.Pick({"Off", "On", "Portrait", "Landscape", ""}));
  Set(model, "MirroringImage", in.Pick({"False", "True", ""}));
  Set(model, "WatermarkFirstPageOnly", in.Pick({"On", "Off", ""}));
  Set(model, "FitToNewPage", in.Pick({"On", "Off", ""}));
  Set(model, "BookletLayout", in.Pick({"On", "Off", ""}));
  Set(model, "BookletOutputPaperSize", in.Pick({"Letter", "A3", "A4", ""}));
  Set(model, "BookletFitToNewPage", in.Pick({"On", "Off", ""}));
  Set(model, "OutputPaperSize", in.Pick({"Letter", "A4", ""}));
  model.devmodeOptions["PaperSize"] = in.Pick({"A4", "Letter"});
  model.devmodeOptions["OutputPaperSize"] = in.Pick({"Letter", "A4", "A3"});
  // A watermark whose settings all read (the repeat aside, as chosen).
  const char* type = in.Pick({"Text", "Bitmap", "TimeStamp"});
  for (const auto& [feature, option] :
       std::map<std::string, std::string>{{"wmName", "Draft"}, {"wmType", type}, {"wmTimeFormat", "Date"},
                                          {"wmText", "DRAFT"}, {"wmBitmap", ""}, {"wmColor", "255"},
                                          {"wmAngle", "45"}, {"wmScale", "100"}, {"wmDensity", "100"},
                                          {"wmPosition", "Center"}, {"wmHorizontal", "0"}, {"wmVertical", "0"},
                                          {"wmBorder", "Off"}})
    model.current[feature] = option;
  // The output paper's lists, from the rest.
  const std::vector<std::string> texts = in.Texts();
  const size_t half = texts.size() / 2;
  std::vector<std::string> dimension(texts.begin(), texts.begin() + static_cast<long>(half));
  std::vector<std::string> area(texts.begin() + static_cast<long>(half), texts.end());
  for (const char* paper : {"Letter", "A4", "A3"}) {
    model.optionAttributes[{"OutputPaperSize", paper, "PaperDimension"}] = dimension;
    model.optionAttributes[{"PaperSize", paper, "PaperDimension"}] = dimension;
    model.optionAttributes[{"PaperSize", paper, "ImageableArea"}] = area;
  }

  std::string text;
  sheetui::BuildEndPageSetupPiece(page, text);
  Check(text);
  text.clear();
  sheetui::BuildEndSetupPiece(page, text);
  Check(text);
  text.clear();
  sheetui::BuildShowPagePiece(page, text);
  Check(text);
  // The blocks of a page whose record is read are made of these.
  text.clear();
  sheetui::BuildPageTransform(page, text);
  text += sheetui::DeviceScaleLine(page);
  text += sheetui::ImageableClipLine(page);
  Check(text);
  SIZE paper{};
  RECT output{};
  (void)sheetui::GetOutputPaperSizeMicrons(page, paper);
  (void)sheetui::GetOutputImageableAreaPixels(page, output);
  (void)sheetui::GetFitZoomPercent(page);
  return 0;
}
