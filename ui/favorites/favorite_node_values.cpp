#include "ui/favorites/favorite_node_values.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "framework/platform/text_conv.h"
#include "ui/favorites/favorite_node_texts.h"
#include "ui/paper/trim_width.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/tabs/paper_summary.h"

namespace sheetui {

namespace {

constexpr UINT kNoHeaderFooterFont = 20540;
constexpr UINT kRegularHorizontal2Up = 13423;
constexpr UINT kConverseHorizontal2Up = 13424;

bool IsPaperSizeFeature(const std::string& feature) {
  for (const char* name :
       {"PaperSize", "OutputPaperSize", "BookletOutputPaperSize", "wmPreviewPaperSize", "SPPaperSize", "SPPaperSize2nd"})
    if (feature == name) return true;
  return false;
}

std::vector<std::string> SeparatorLocationFeatures() {
  std::vector<std::string> features;
  for (int i = 1; i <= 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
    features.emplace_back(name);
  }
  return features;
}

}  // namespace

CFavoriteNodeValueTexts::CFavoriteNodeValueTexts(Kppf::IDataMgr* dataMgr, CFavoriteDataCache* cache, Cleaner clean)
    : m_dataMgr(dataMgr), m_cache(cache), m_clean(std::move(clean)) {}

std::u16string CFavoriteNodeValueTexts::OptionText(const std::string& feature, const std::string& option) {
  std::u16string text;
  if (!m_dataMgr->GetOptionDisplayName(feature, option, text)) return {};
  return text;
}

std::u16string CFavoriteNodeValueTexts::LoadString(UINT id) {
  std::u16string text;
  if (!m_dataMgr->LoadString(id, text)) return {};
  return text;
}

FavoriteNodeText CFavoriteNodeValueTexts::Joined(const std::u16string& name, const std::u16string& value,
                                                 bool usedDefault) {
  return {JoinFavoriteNodeText(name, value, !usedDefault), !usedDefault};
}

FavoriteNodeText CFavoriteNodeValueTexts::PickOne(const std::string& feature, const std::u16string& name) {
  if (name.empty()) return {};
  std::string value;
  bool usedDefault = true;
  m_cache->GetValueUtf8(feature, value, usedDefault);
  std::u16string option = OptionText(feature, value);
  if (option == u"unknown" && IsPaperSizeFeature(feature)) option.clear();
  return Joined(m_clean(name), m_clean(option), usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::Text(const std::string& feature, const std::u16string& name) {
  if (name.empty()) return {};
  std::u16string value;
  bool usedDefault = true;
  m_cache->GetValue(feature, value, usedDefault);
  std::vector<std::string> security;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Security:", security)) && !security.empty() &&
      security.front() == "Encrypt")
    value = MaskFavoriteSecret(value);
  return Joined(m_clean(name), value, usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::Number(const std::string& feature, const std::u16string& name) {
  if (name.empty()) return {};
  int32_t value = 0;
  bool usedDefault = true;
  m_cache->GetValueInt(feature, value, usedDefault);
  if (feature == "TrimWidth") value = GetMaxTrimWidth(value, m_dataMgr);
  std::string units;
  if (FAILED(m_dataMgr->GetCurrentOption("Units", units))) units.clear();
  return Joined(CleanFavoriteNumberName(m_clean(name)), FormatFavoriteNumber(feature, value, units), usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::HFFont(const std::u16string& name) {
  if (name.empty()) return {};
  std::u16string value;
  bool usedDefault = true;
  m_cache->GetValue("HFFont", value, usedDefault);
  const std::u16string none = LoadString(kNoHeaderFooterFont);
  const bool marked = !value.empty() && value != none && !usedDefault;
  return {JoinFavoriteNodeText(m_clean(name), value.empty() ? none : value, marked), marked};
}

FavoriteNodeText CFavoriteNodeValueTexts::SeparatorLocations(const std::u16string& displayName) {
  if (displayName.empty()) return {};
  const std::u16string list = JoinSeparatorLocations(SeparatorLocationFeatures(), *m_cache);
  return Joined(m_clean(displayName), list, list.empty());
}

FavoriteNodeText CFavoriteNodeValueTexts::MixPageSize(const std::u16string& name) {
  if (name.empty()) return {};
  std::string paper;
  bool usedDefault = true;
  m_cache->GetValueUtf8("PaperSize", paper, usedDefault);
  std::string partner;
  std::u16string value;
  if (GetMixedSizePartner(paper, partner)) value = m_clean(OptionText("PaperSize", partner));
  return Joined(m_clean(name), value, usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::MarginsEntry(const std::string& feature) {
  std::string value;
  bool usedDefault = true;
  m_cache->GetValueUtf8(feature, value, usedDefault);
  std::u16string option = OptionText(feature, value);
  if (option == u"unknown") option.clear();
  std::u16string text = usedDefault ? u"" : kFavoriteMark;
  text += m_clean(option);
  return {text, !usedDefault};
}

FavoriteNodeText CFavoriteNodeValueTexts::DelayedPrintTime(const std::u16string& displayName) {
  if (displayName.empty()) return {};
  int32_t value = 0;
  bool usedDefault = true;
  m_cache->GetValueInt("DelayedPrintTime", value, usedDefault);
  return Joined(m_clean(displayName), FormatFavoriteDelayedTime(value), usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::ProfileName(const std::string& feature, const std::u16string& name) {
  if (name.empty()) return {};
  std::string current;
  bool usedDefault = true;
  std::u16string value;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(feature, current)) && current == "FileName") {
    std::string file;
    m_cache->GetValueUtf8(feature == "ProfileMonitor" ? "MonitorICCSetting" : "InputImageICCSetting", file,
                          usedDefault);
    value = Kppf::Utf8ToWide(file);
  } else {
    std::string option;
    m_cache->GetValueUtf8(feature, option, usedDefault);
    value = m_clean(OptionText(feature, option));
  }
  return Joined(m_clean(name), value, usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::ImageOrder(const std::u16string& name) {
  if (name.empty()) return {};
  std::string value;
  bool usedDefault = true;
  m_cache->GetValueUtf8("ImageOrder", value, usedDefault);
  std::string multipleUp;
  std::u16string shown;
  const bool twoUp = SUCCEEDED(m_dataMgr->GetCurrentOption("MultipleUp", multipleUp)) && multipleUp == "2Up";
  if (twoUp && value == "Regular_Horz") {
    shown = LoadString(kRegularHorizontal2Up);
  } else if (twoUp && value == "Converse_Horz") {
    shown = LoadString(kConverseHorizontal2Up);
  } else {
    shown = OptionText("ImageOrder", value);
  }
  return Joined(m_clean(name), m_clean(shown), usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::AppSpecifiedColorWhenOutputColorGray(const std::u16string& name) {
  static const std::string kFeature = "AppSpecifiedColorWhenOutputColorGray";
  if (name.empty()) return {};
  std::u16string label = m_clean(name);
  if (label.find(u"&&") != std::u16string::npos) label = Kppf::StripAccelerators(label);
  label = Kppf::RemoveNewlines(label);
  std::string value;
  bool usedDefault = true;
  m_cache->GetValueUtf8(kFeature, value, usedDefault);
  return Joined(label, m_clean(OptionText(kFeature, value)), usedDefault);
}

FavoriteNodeText CFavoriteNodeValueTexts::ColorComponent(int32_t component) {
  int32_t value = 0;
  bool usedDefault = true;
  m_cache->GetValueInt("wmColor", value, usedDefault);
  const int32_t fallback = Kppf::ParseIntAutoBase(Kppf::WideToUtf8(m_cache->GetStore().GetDefaultValue("wmColor")));
  FavoriteNodeText out;
  out.text = FormatFavoriteColorComponent(component, value, fallback, usedDefault, out.marked);
  if (out.marked) out.text = std::u16string(kFavoriteMark).append(out.text);
  return out;
}

FavoriteNodeText CFavoriteNodeValueTexts::FontComponent(int32_t component) {
  std::string saved;
  bool usedDefault = true;
  m_cache->GetValueUtf8("wmLogfont", saved, usedDefault);
  const std::string fallback = Kppf::WideToUtf8(m_cache->GetStore().GetDefaultValue("wmLogfont"));
  FavoriteFontComponent component_{};
  if (!GetFavoriteFontComponent(component, saved, fallback, component_)) return {};
  std::u16string value = component_.value;
  if (component_.styleString) value = LoadString(component_.styleString);
  return {JoinFavoriteNodeText(LoadString(component_.labelString), value, component_.marked), component_.marked};
}

SPElementList& LoadFavoriteSpecialPages(Kppf::IDataMgr* dataMgr) {
  static constexpr int32_t kFavoriteKey = 1;
  CSP_ListViewDisplayInfo* model = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kFavoriteKey);
  DWORD size = 0;
  dataMgr->GetStoredOption("SpecialPagesSummary", nullptr, &size);
  std::vector<BYTE> value;
  if (size != 0) {
    value.assign(size, 0);
    DWORD read = size;
    if (dataMgr->GetStoredOption("SpecialPagesSummary", value.data(), &read) != S_OK || read > size) value.clear();
    else value.resize(read);
  }
  if (value.empty()) {
    model->Reset();
  } else {
    model->ParseSummary(dataMgr, std::move(value));
  }
  return model->Elements();
}

std::u16string GetFavoriteSpecialPageText(const CSPElement& element, Kppf::IDataMgr* dataMgr) {
  std::u16string text = element.GetPagesText(dataMgr);
  text += kFavoriteNameSeparator;
  text += element.GetKindText(dataMgr);
  text += kFavoriteNameSeparator;
  text += element.GetSettingsText(dataMgr);
  return text;
}

}  // namespace sheetui
