// kp-fuzz-link: sheetui_core kppf
// Display texts of the resource modules as the controls show them: any
// text (carriage-return variants, "&" marks, "(&X)" groups, unpaired
// carriage returns, lone surrogates) through the choice of the variant for
// a control, the tooltip text of each layout type and the access keys of a
// control and of its options. Every result is made of the text's own
// characters (nothing is read past it), the tip points at the control's
// own composed text, and an access key is at most one character.
//
// Input: one byte for the layout type (and whether the feature has
// options), one for the feature (a plain one or one the tip rules name),
// the control's layout name up to a NUL (at most 32 bytes), then the
// display text as UTF-16 little-endian units; an odd last byte is dropped.
// The options' display texts are the display text's parts between carriage
// returns.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/title_text.h"

namespace {

using kpfuzz::Check;

const char* const kFeatures[] = {"Plain", "PrintPositionTitle", "Units", "OK", "Help"};
const int32_t kTypes[] = {5, 6, 7, 9, 12, 14, 15, 18, 19, 22, 23, 25, 30};

// The fuzzed text as the model's display names.
class TextDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  TextDataMgr(std::string feature, int32_t type, std::u16string text, bool options)
      : feature_(std::move(feature)), type_(type), text_(std::move(text)) {
    if (!options) return;
    size_t start = 0;
    while (start <= text_.size() && optionTexts_.size() < 8) {
      const size_t end = text_.find(u'\r', start);
      optionTexts_.push_back(text_.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  }
  bool GetFeature(const std::string&, std::string& feature) override {
    feature = feature_;
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& features) override {
    features.push_back(feature_);
    return S_OK;
  }
  bool GetFeatureDisplayName(const std::string&, std::u16string& name) override {
    name = text_;
    return true;
  }
  HRESULT EnumOptions(const std::string&, std::vector<std::string>& options, DWORD) override {
    if (optionTexts_.empty()) return E_FAIL;
    for (size_t i = 0; i < optionTexts_.size(); ++i) options.push_back("O" + std::to_string(i));
    return S_OK;
  }
  bool GetOptionDisplayName(const std::string&, const std::string& option, std::u16string& name) override {
    const size_t index = std::stoul(option.substr(1));
    if (index >= optionTexts_.size()) return false;
    name = optionTexts_[index];
    return true;
  }
  int32_t GetLayoutTypeID(const std::string&) override { return type_; }
  bool LoadString(UINT id, std::u16string& text) override {
    if (id != 3) return false;
    text = u":";
    return true;
  }

 private:
  std::string feature_;
  int32_t type_;
  std::u16string text_;
  std::vector<std::u16string> optionTexts_;
};

// Whether every character of `part` is one of `text`'s (as a multiset is
// too strict for the tooltip's stripping; each unit must occur in the text,
// or be the suffix).
bool UnitsFrom(const std::u16string& part, const std::u16string& text) {
  for (char16_t c : part)
    if (c != u':' && text.find(c) == std::u16string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("display-text");
  if (size < 2) return 0;
  const int32_t type = kTypes[data[0] % std::size(kTypes)];
  const bool options = (data[0] & 0x80) != 0;
  const char* feature = kFeatures[data[1] % std::size(kFeatures)];
  size_t at = 2;
  std::string name;
  while (at < size && data[at] != 0 && name.size() < 32) name += static_cast<char>(data[at++]);
  if (at < size && data[at] == 0) ++at;
  std::u16string text;
  for (; at + 1 < size; at += 2) text += static_cast<char16_t>(data[at] | (data[at + 1] << 8));

  // The pure choices.
  const std::u16string variant = sheetui::SelectTitleVariant(text, name);
  Check(variant.size() <= text.size());
  Check(variant.empty() || text.find(variant) != std::u16string::npos);
  Check(variant.find(u'\r') == std::u16string::npos);
  const std::u16string stripped = Kppf::StripAccelerators(variant);
  Check(stripped.size() <= variant.size());
  if (const auto key = sheetui::AccessKeyOf(text)) Check(key->size() <= 4);

  // Through a control.
  TextDataMgr dataMgr(feature, type, text, options);
  for (UINT stringId : {0u, 3u}) {
    sheetui::CCtrlBase control(nullptr, &dataMgr, nullptr, name, stringId);
    control.Initialize(nullptr);
    control.Refresh(nullptr);
    NMTTDISPINFOW record{};
    record.hdr.code = TTN_GETDISPINFOW;
    record.lpszText = record.szText;
    sheetui::CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&record), nullptr);
    Check(control.OnGetToolTipText(message) == 0);
    Check(record.lpszText == control.GetTitleText().c_str());
    const std::u16string tip(record.lpszText);
    Check(UnitsFrom(tip, text));
    const std::u16string title = control.LoadTitleText();
    Check(UnitsFrom(title, text));
    const std::string keys = control.GetMnemonic();
    Check(keys.size() <= 4 * 9);  // the text's key, or one per option
  }
  return 0;
}
