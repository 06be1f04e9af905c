#include "ui/docevents/ps_watermark_code.h"

#include <exception>
#include <utility>

#include "compat/winddiui.h"
#include "framework/model/device_model_mgr.h"

namespace sheetui {

namespace {

PostScriptPieceSource& Source() {
  static PostScriptPieceSource source;
  return source;
}

void Append(uint16_t point, const PSWatermarkPageInfo& page, std::string& text) {
  if (Source()) text += Source()(point, page);
}

}  // namespace

void BuildEndPageSetupPiece(const PSWatermarkPageInfo& page, std::string& text) {
  Append(PSINJECT_ENDPAGESETUP, page, text);
}

void BuildEndSetupPiece(const PSWatermarkPageInfo& page, std::string& text) { Append(PSINJECT_ENDSETUP, page, text); }

void BuildShowPagePiece(const PSWatermarkPageInfo& page, std::string& text) { Append(PSINJECT_SHOWPAGE, page, text); }

int32_t GetPagesPerSheet(Kppf::IDeviceModelMgr& settings) {
  std::string option;
  try {
    if (settings.GetCurrentOption("MultipleUp", option) != S_OK) option.clear();
  } catch (const std::exception&) {
    option.clear();
  }
  if (option == "2Up") return 2;
  if (option == "4Up") return 4;
  if (option == "6Up") return 6;
  if (option == "9Up") return 9;
  if (option == "16Up") return 16;
  return 1;
}

void SetPostScriptPieceSource(PostScriptPieceSource source) { Source() = std::move(source); }

}  // namespace sheetui
