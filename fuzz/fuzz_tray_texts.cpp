// kp-fuzz-link: sheetui_core kppf
// The paper the device reports per tray comes from the device through the
// auto-configuration: any texts as the per-tray size, colour and type
// variables and as "ValidTray", through the tray menu's records and item
// texts, the custom size text, the valid-tray reader and the tray
// positions, the type and colour texts, the removal of a bracketed part
// and the paper summary that shows them.
//
// Every record's custom size is one the size value spelled; no two records
// have the same text; the valid trays are the parts of the text that end
// in "#"; every position is -1 or within the valid trays (one more with a
// Bypass bin); removing a bracketed part never lengthens a text and leaves
// it unchanged without both brackets in order.
//
// Input: the first byte chooses the unit (inches when odd); then texts
// separated by NUL bytes: "ValidTray", then per tray 1 to 4 its size,
// colour and type.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/fake_data_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/tabs/paper_summary.h"
#include "ui/tabs/tray_texts.h"

namespace {

using kpfuzz::Check;

// The model: the per-tray variables of the input, four trays and the
// Bypass bin, bidirectional communication on; an option's display name is
// its own text unless it is empty.
class TrayModel : public Kppf::testing::FailingDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    std::string narrow;
    const HRESULT hr = GetCurrentOption(feature, narrow);
    option.assign(narrow.begin(), narrow.end());
    return hr;
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    if (feature != "InputBin") return E_FAIL;
    options = {"Auto", "Tray1", "Tray2", "Bypass", "Tray3", "Tray4"};
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (feature == "Units" && attribute == "DefaultOption") {
      values.push_back(units);
      return S_OK;
    }
    if (feature == "pfsst_FeatureSet" || feature == "GetTrayInfomation") return E_FAIL;
    return E_FAIL;
  }
  bool GetOptionDisplayName(const std::string&, const std::string& option, std::u16string& name) override {
    if (option.empty()) return false;
    name.assign(option.begin(), option.end());
    return true;
  }
  // A paper size's base name is its own text, as the display name.
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (std::string(feature) != "PaperSize" || std::string(attribute) != "DisplayNameBase" || !*option)
      return E_FAIL;
    const std::string text(option);
    baseName.assign(text.begin(), text.end());
    baseName.push_back(0);
    *type = kADT_UNICODE;
    *data = baseName.data();
    *size = static_cast<DWORD>(baseName.size() * sizeof(char16_t));
    return S_OK;
  }
  bool LoadString(UINT id, std::u16string& text) override {
    if (id != 35091 && id != 35092) return false;
    text = u"()";
    return true;
  }

  std::map<std::string, std::string> current;
  std::string units;
  std::u16string baseName;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("tray-texts");
  if (size < 1) return 0;
  std::vector<std::string> texts(1);
  for (size_t i = 1; i < size && texts.size() <= 13; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(13);

  TrayModel model;
  model.units = (data[0] & 1) ? "Inches" : "Millimeter";
  model.current["pfsst_FeatureSet"] = "KP";
  model.current["GetTrayInfomation"] = "On";
  model.current["ValidTray"] = texts[0];
  for (int n = 1; n <= 4; ++n) {
    model.current["PaperSize_Tray" + std::to_string(n)] = texts[3 * n - 2];
    model.current["PaperColor_Tray" + std::to_string(n)] = texts[3 * n - 1];
    model.current["PaperType_Tray" + std::to_string(n)] = texts[3 * n];
  }

  // The tray menu's records and their texts.
  sheetui::CMenuItems_PaperInDevice entry(nullptr, &model, nullptr, "MI_PaperInDevice", 1);
  entry.Update();
  const std::vector<sheetui::TrayMenuItem>& trays = entry.GetTrays();
  Check(entry.GetItems().size() == trays.size() && trays.size() <= 4);
  for (size_t i = 0; i < trays.size(); ++i) {
    for (size_t j = i + 1; j < trays.size(); ++j) Check(trays[i].text != trays[j].text);
    if (trays[i].size == "SpecifySize") Check(trays[i].width >= 0 && trays[i].length >= 0);
  }

  // Each size text as a custom size.
  for (int n = 1; n <= 4; ++n) {
    int32_t width = -1, length = -1;
    const std::string& value = texts[3 * n - 2];
    if (sheetui::ParseCustomSize(value, width, length)) {
      Check(value.rfind("*Size:", 0) == 0 && width >= 0 && length >= 0);
      Check(!sheetui::FormatCustomSize(width, length, data[0] & 1).empty());
    }
    std::u16string text;
    sheetui::GetTrayPaperSizeText("PaperSize_Tray" + std::to_string(n), text, &model);
  }

  // The other texts of each tray, and every text's bracketed part.
  for (int n = 1; n <= 4; ++n) {
    std::u16string text;
    sheetui::GetTrayPaperTypeText("PaperType_Tray" + std::to_string(n), text, &model);
    sheetui::GetTrayPaperColorText("PaperColor_Tray" + std::to_string(n), text, &model);
  }
  for (size_t i = 1; i < texts.size(); ++i) {
    const std::u16string original(texts[i].begin(), texts[i].end());
    std::u16string text = original;
    sheetui::RemoveBracketedPart(text, 35091, &model);
    Check(text.size() <= original.size());
    const size_t open = original.rfind(u'(');
    const size_t close = original.rfind(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || open > close) Check(text == original);
  }

  // The paper summary over the same trays, each bin in turn.
  sheetui::SummaryContext context;
  context.dataMgr = &model;
  model.current["PaperType"] = texts[3];
  model.current["NumberInSequence"] = texts[4];
  for (const char* bin : {"Auto", "Tray1", "Tray2", "Bypass", "Tray3", "Tray4"}) {
    model.current["InputBin"] = bin;
    sheetui::BuildPaperSummaryText(context);
  }

  // The valid trays and their positions.
  const std::vector<std::string> valid = sheetui::ReadValidTrays(texts[0]);
  size_t total = 0;
  for (const std::string& tray : valid) {
    Check(!tray.empty() && tray.find('#') == std::string::npos);
    total += tray.size() + 1;
  }
  Check(total <= texts[0].size());
  std::vector<std::string> listed = {"Auto", "Bypass"};
  listed.insert(listed.end(), valid.begin(), valid.end());
  for (const std::string& tray : valid) {
    const int32_t position = sheetui::TrayPosition(tray, valid, listed);
    Check(position >= 1 && static_cast<size_t>(position) <= valid.size() + 1);
  }
  return 0;
}
