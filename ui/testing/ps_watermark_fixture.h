// Test fixture of the PostScript watermark code: a device-model manager
// answering from tables (the current options, the options of the job's
// DEVMODE, option attributes) with a complete Text watermark "DRAFT" in its
// watermark settings, and the page info of a Letter page at 600 dots per
// inch with an imageable area 4.2 mm inside each edge.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/fake_model_mgr.h"
#include "ui/docevents/ps_watermark_code.h"

namespace sheetui::testing {

class PSWatermarkModel : public Kppf::testing::ScriptedModelMgr {
 public:
  // feature -> option of the job's DEVMODE.
  std::map<std::string, std::string> devmodeOptions;
  std::vector<BYTE> logfont;

  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = devmodeOptions.find(feature ? feature : "");
    if (it == devmodeOptions.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    if (feature != "wmLogfont" || size == nullptr) return E_FAIL;
    if (buffer == nullptr || *size < logfont.size()) {
      *size = static_cast<DWORD>(logfont.size());
      return E_FAIL;
    }
    std::memcpy(buffer, logfont.data(), logfont.size());
    *size = static_cast<DWORD>(logfont.size());
    return S_OK;
  }
};

// The settings of a foreground Text watermark "DRAFT" drawn once, on pages
// without N-up.
inline void FillTextWatermark(PSWatermarkModel& model) {
  const std::map<std::string, std::string> settings = {
      {"wmName", "Draft"},     {"wmType", "Text"},   {"wmTimeFormat", "Date"},      {"wmText", "DRAFT"},
      {"wmBitmap", ""},        {"wmColor", "255"},   {"wmAngle", "45"},             {"wmScale", "100"},
      {"wmDensity", "100"},    {"wmPosition", "Center"}, {"wmHorizontal", "0"},     {"wmVertical", "0"},
      {"wmBorder", "Off"},     {"wmRepeatOnWholePage", "Off"}, {"MultipleUp", "None"},
      {"WatermarkOptions", "Foreground"}, {"EnableMixSizePrint", "False"}, {"WatermarkFirstPageOnly", "Off"}};
  for (const auto& [feature, option] : settings) model.current[feature] = option;
  LOGFONTW font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = 36;
  font.lfWeight = 400;
  std::u16string(u"Arial").copy(font.lfFaceName, 5);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&font);
  model.logfont.assign(bytes, bytes + sizeof font);
}

class PSWatermarkTest : public ::testing::Test {
 protected:
  PSWatermarkTest() {
    FillTextWatermark(model_);
    page_.settings = &model_;
    page_.resolution = 600;
    page_.paperWidth = 2159;
    page_.paperLength = 2794;
    page_.area[0] = 4200;
    page_.area[1] = 4200;
    page_.area[2] = 211700;
    page_.area[3] = 275200;
  }

  // The three pieces of page `index`, in the order the job object asks.
  struct Pieces {
    std::string endPageSetup, endSetup, showPage;
  };
  Pieces PiecesOf(uint16_t index) {
    PSWatermarkPageInfo page = page_;
    page.pageIndex = index;
    page.pagesPerSheet = GetPagesPerSheet(model_);
    Pieces p;
    BuildEndPageSetupPiece(page, p.endPageSetup);
    BuildEndSetupPiece(page, p.endSetup);
    BuildShowPagePiece(page, p.showPage);
    return p;
  }

  PSWatermarkModel model_;
  PSWatermarkPageInfo page_;
};

}  // namespace sheetui::testing
