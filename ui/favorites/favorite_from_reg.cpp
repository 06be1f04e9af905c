/*
 * Reads and deletes single values of one saved setting, and looks feature names up in two fixed
 * lists. Both methods build a fresh store object per call, so no value is cached between them.
 * Reading goes through the store's own lookup, while deletion opens the entry's key directly.
 */
#include "ui/favorites/favorite_from_reg.h"

#include <algorithm>
#include <array>

#include "framework/platform/per_user_registry.h"
#include "framework/platform/text_conv.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

namespace {

constexpr std::string_view kIrrelevant[] = {"DocProp",   "DeviceCollate", "PrintPositionBitmap", "PJLOutputBin",
                                            "OpenAdvancedPaperSelection", "PageLayout_Poster"};

// The length is spelled out: taking a name out without lowering 19 leaves an empty string at the
// end, and IsFavoriteCompareExclusion would then answer true for an empty feature name.
constexpr std::array<std::string_view, 19> kCompareExclusions = {
    "FavoriteCurrentSelName", "OutputBin",           "PJLOutputBin",
    "DocPropFileName",        "SelectedOutputFormCRC", "SelectedFormName",
    "SelectedFormType",       "ICMMethod",           "PrinterPreference",
    "MixPageSize_RM",         "ResConversionThreshold", "FontThreshold",
    "DefaultSource",          "SelectedLocalFormWidth", "SelectedLocalFormLength",
    "Resolution",             "TTOption",            "ColorMode",
    "DeviceCollate"};

}  // namespace

CFavoriteFromReg::CFavoriteFromReg(const std::u16string& name, Kppf::IDataMgr* dataMgr)
    : m_name(name), m_dataMgr(dataMgr) {}

CFavoriteFromReg::~CFavoriteFromReg() = default;

bool CFavoriteFromReg::GetValue(const std::string& feature, std::u16string& value) {
  CUICmd_Favorite store(m_dataMgr);
  bool usedDefault = false;
  // A default reported by the store counts as no value, so callers can tell a saved value from a
  // fallback.
  if (!store.ReadValue(m_name, feature, value, usedDefault) || usedDefault) {
    value.clear();
    return false;
  }
  return true;
}

void CFavoriteFromReg::RemoveValue(const std::string& feature) {
  CUICmd_Favorite store(m_dataMgr);
  // Without a store path or a name there is no entry key to address, so the call does nothing.
  if (store.GetRegistryPath().empty() || m_name.empty()) return;
  Kppf::CCurrentUserRegAccess entry(store.GetRegistryPath() + u"\\" + Kppf::WideToHex4(m_name));
  entry.DeleteValue(Kppf::Utf8ToWide(feature));
}

bool IsFavoriteRelevantFeature(std::string_view feature) {
  return std::find(std::begin(kIrrelevant), std::end(kIrrelevant), feature) == std::end(kIrrelevant);
}

std::span<const std::string_view> FavoriteCompareExclusions() { return kCompareExclusions; }

bool IsFavoriteCompareExclusion(std::string_view feature) {
  return std::find(kCompareExclusions.begin(), kCompareExclusions.end(), feature) != kCompareExclusions.end();
}

}  // namespace sheetui
