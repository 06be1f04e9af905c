/*
 * Offers the paper loaded in the device's trays as menu items and applies a chosen tray's size,
 * type and colour to the document. Update first collects one record per usable tray and then makes
 * one item per record in the same order, so an id's offset from the first id is the index of its
 * record. The items point at the texts inside the records, so the record list must not change once
 * the items are made. A choice goes through the constraint engine, and the earlier settings are
 * put back if a part of it is refused.
 */
#include "ui/dialogs/menu_items_paper_in_device.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/tabs/tray_texts.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr int32_t kStateDisabled = 8;
constexpr int32_t kStateHidden = 9;
constexpr char kCustomSize[] = "SpecifySize";
constexpr char kUndefined[] = "*Undefined";
constexpr UINT kTypeBrackets = 35092;
constexpr UINT kSizeBrackets = 35091;
// Device tray numbers have at most two digits.
constexpr uint32_t kLastTray = 99;

}  // namespace

void CMenuItems_PaperInDevice::Update() {
  if (!IsBidiCommunicationOn(m_dataMgr)) return;
  // Both later steps look options up by these names, so they must be set first.
  SetFeatureNames();
  BuildTrayItems();
  BuildItems();
}

bool CMenuItems_PaperInDevice::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  const size_t index = id - m_firstId;
  if (index >= m_trays.size()) return false;
  // False for a tray that could not be applied lets the parent menu go on asking, but no other
  // entry's range holds the id, so Track reports false as well.
  return ApplyTray(m_trays[index]);
}

void CMenuItems_PaperInDevice::BuildItems() {
  std::vector<std::string> sizes, types, colors;
  // These lists hold disabled options, which only grey an item. Trays with hidden paper were
  // already dropped in BuildTrayItems.
  EnumOptionsWithState(m_sizeFeature, sizes, kStateDisabled);
  EnumOptionsWithState(m_typeFeature, types, kStateDisabled);
  EnumOptionsWithState(m_colorFeature, colors, kStateDisabled);
  for (const TrayMenuItem& tray : m_trays) {
    UINT state = IsTrayInhibited(tray, sizes, types, colors) ? (MFS_DISABLED | MFS_GRAYED) : 0;
    // The check mark is independent of the greying, so an item can have both.
    if (IsCurrentTray(tray)) state |= MFS_CHECKED;
    AddMenuItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_STRING, state, tray.text.c_str());
  }
}

void CMenuItems_PaperInDevice::SetFeatureNames() {
  m_sizeFeature = "PaperSize";
  m_typeFeature = "PaperType";
  m_colorFeature = "PaperColor";
  m_widthFeature = "CustomPageWidth";
  m_lengthFeature = "CustomPageLength";
}

void CMenuItems_PaperInDevice::BuildTrayItems() {
  std::vector<std::string> bins;
  m_dataMgr->EnumOptions("InputBin", bins, 0);
  std::vector<std::string> hiddenBins, sizes, types, colors;
  EnumOptionsWithState("InputBin", hiddenBins, kStateHidden);
  EnumOptionsWithState(m_sizeFeature, sizes, kStateHidden);
  EnumOptionsWithState(m_typeFeature, types, kStateHidden);
  EnumOptionsWithState(m_colorFeature, colors, kStateHidden);
  // Counts the input bins in list order to find each one's device tray. For Auto, Tray1, Bypass,
  // Tray2 the counter is 1 for Tray1, 2 for Bypass and 3 for Tray2. Automatic and hidden bins do
  // not advance it, while a bin whose record is rejected does.
  uint32_t counter = 1;
  for (const std::string& bin : bins) {
    if (bin == "Auto" || bin == "Auto_Type_Color" || Contains(bin, hiddenBins)) continue;
    if (bin != "Bypass") {
      TrayMenuItem record;
      // A negative number would become a huge unsigned one here and be refused by the limit in
      // FillTrayRecord.
      const uint32_t tray = static_cast<uint32_t>(Kppf::MapTrayNumber(*m_dataMgr, counter));
      // Trays are compared by label, since two equal labels could not be told apart in the menu;
      // the first one stays.
      if (FillTrayRecord(tray, record) && !IsTrayInhibited(record, sizes, types, colors) &&
          std::none_of(m_trays.begin(), m_trays.end(),
                       [&](const TrayMenuItem& listed) { return listed.text == record.text; })) {
        m_trays.push_back(std::move(record));
      }
    }
    ++counter;
  }
}

void CMenuItems_PaperInDevice::EnumOptionsWithState(const std::string& feature, std::vector<std::string>& options,
                                                    int32_t state) {
  Kppf::CCstOptionsInfo info;
  // On failure the list stays as it was, so no option of the feature counts as disabled or hidden.
  // Matches are appended, so callers pass an empty list.
  if (!m_dataMgr->GetConstrainedOptions(nullptr, 0, feature, info)) return;
  for (const Kppf::CstOptionState& entry : info.GetList())
    if (entry.state == state) options.push_back(entry.option);
}

bool CMenuItems_PaperInDevice::IsTrayInhibited(const TrayMenuItem& tray, const std::vector<std::string>& sizes,
                                               const std::vector<std::string>& types,
                                               const std::vector<std::string>& colors) {
  // One match is enough: a tray's paper is applied as a whole or not at all.
  return Contains(tray.size, sizes) || Contains(tray.type, types) || Contains(tray.color, colors);
}

bool CMenuItems_PaperInDevice::Contains(const std::string& name, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool CMenuItems_PaperInDevice::IsCurrentTray(const TrayMenuItem& tray) {
  if (!IsCurrentOption(m_dataMgr, m_sizeFeature, tray.size) || !IsCurrentOption(m_dataMgr, m_typeFeature, tray.type) ||
      !IsCurrentOption(m_dataMgr, m_colorFeature, tray.color)) {
    return false;
  }
  // For a standard size the option name says everything; a custom size is current only if its
  // dimensions match too.
  if (tray.size != kCustomSize) return true;
  int32_t width = 0;
  int32_t length = 0;
  // The tray holds thousandths of a millimetre and the settings hold tenths, so 210000 is compared
  // as 2100. ApplyTray divides in the same way, so dimensions it has stored compare equal here.
  return SUCCEEDED(m_dataMgr->GetCurrentOptionInt(m_widthFeature, width)) &&
         SUCCEEDED(m_dataMgr->GetCurrentOptionInt(m_lengthFeature, length)) && width == tray.width / 100 &&
         length == tray.length / 100;
}

bool CMenuItems_PaperInDevice::ApplyTray(const TrayMenuItem& tray) {
  // A tray whose paper cannot be set as a whole leaves the settings as they
  // were: the custom size and the options set before the failing one go
  // back.
  const std::unique_ptr<Kppf::SettingsSnapshot> backup = m_dataMgr->BackupSettings();
  // The three features themselves too: a feature the core driver keeps may
  // be missing from the snapshot.
  std::vector<std::pair<std::string, std::string>> before;
  for (const std::string* feature : {&m_sizeFeature, &m_typeFeature, &m_colorFeature}) {
    std::string option;
    if (SUCCEEDED(m_dataMgr->GetCurrentOption(*feature, option))) before.emplace_back(*feature, option);
  }
  bool applied = true;
  // The dimensions are set first, so that they are in place when the custom size is selected.
  if (tray.size == kCustomSize) {
    applied = SUCCEEDED(m_dataMgr->SetCurrentOptionInt(m_widthFeature, tray.width / 100)) &&
              SUCCEEDED(m_dataMgr->SetCurrentOptionInt(m_lengthFeature, tray.length / 100));
  }
  // The chain stops at the first refusal, and later features are not tried.
  applied = applied && ApplyOption(m_sizeFeature, tray.size) && ApplyOption(m_typeFeature, tray.type) &&
            ApplyOption(m_colorFeature, tray.color);
  if (!applied) {
    // Without a snapshot, only the three features noted above are put back.
    if (backup) m_dataMgr->RestoreSettings(*backup);
    for (const auto& [feature, option] : before) {
      std::string now;
      // Features that the snapshot already brought back are not written again.
      if (SUCCEEDED(m_dataMgr->GetCurrentOption(feature, now)) && now == option) continue;
      m_dataMgr->SetCurrentOption(feature, option);
    }
  }
  return applied;
}

bool CMenuItems_PaperInDevice::ApplyOption(const std::string& feature, const std::string& option) {
  return m_dataMgr->TrySolveConstraintAction(feature, option, m_dataMgr->GetConstraintSide());
}

bool CMenuItems_PaperInDevice::FillTrayRecord(uint32_t tray, TrayMenuItem& record) {
  if (tray > kLastTray) return false;
  auto read = [&](const char* prefix, std::string& value) {
    // Reads for example "PaperSize_Tray2" for tray 2; an empty value counts as missing.
    return SUCCEEDED(m_dataMgr->GetCurrentOption(NumberedName(prefix, tray), value)) && !value.empty();
  };
  if (!read("PaperSize_Tray", record.size) || !read("PaperColor_Tray", record.color) ||
      !read("PaperType_Tray", record.type)) {
    return false;
  }
  if (record.size.compare(0, 6, "*Size:") == 0) {
    if (!ParseCustomSize(record.size, record.width, record.length)) return false;
    // The parsed dimensions now carry the size, and the option name replaces the raw text so that
    // the record can be compared and applied like any other.
    record.size = kCustomSize;
  }
  std::u16string part;
  // Puts a comma only between parts that exist: a size and a type without a colour name give "A4,
  // Plain", with no gap.
  auto join = [&record](const std::u16string& text) {
    if (!record.text.empty()) record.text += u", ";
    record.text += text;
  };
  if (GetSizeText(record, part)) join(part);
  if (GetColorText(record.color, part)) join(part);
  if (GetTypeText(record.type, part)) join(part);
  // The record may be partly filled when the answer is false, so the caller must drop it.
  return IsTrayDefined(record);
}

std::string CMenuItems_PaperInDevice::NumberedName(const std::string& prefix, uint32_t number) {
  return prefix + std::to_string(number);
}

bool CMenuItems_PaperInDevice::GetSizeText(const TrayMenuItem& tray, std::u16string& text) {
  if (tray.size == kCustomSize) {
    bool readable = false;
    const bool inches = UnitsAreInches(m_dataMgr, readable);
    // Without a known unit the size is left out of the label, but the tray can still be listed.
    if (!readable) return false;
    text = FormatCustomSize(tray.width, tray.length, inches);
    return true;
  }
  std::u16string name;
  if (!m_dataMgr->GetOptionDisplayName(m_sizeFeature, tray.size, name) || name == u"unknown") return false;
  RemoveBracketedPart(name, kSizeBrackets, m_dataMgr);
  text = name;
  return true;
}

bool CMenuItems_PaperInDevice::GetTypeText(const std::string& type, std::u16string& text) {
  std::u16string name;
  // A custom type shows its own name; if that cannot be found, the ordinary display name is tried.
  if (type.compare(0, 6, "Custom") == 0 && GetCustomOptionName(m_dataMgr, type, name)) {
    text = name;
    return true;
  }
  if (!m_dataMgr->GetOptionDisplayName(m_typeFeature, type, name) || name == u"unknown") return false;
  RemoveBracketedPart(name, kTypeBrackets, m_dataMgr);
  text = name;
  return true;
}

bool CMenuItems_PaperInDevice::GetColorText(const std::string& color, std::u16string& text) {
  std::u16string name;
  if (color.compare(0, 6, "Custom") == 0 && GetCustomOptionName(m_dataMgr, color, name)) {
    text = name;
    return true;
  }
  // Unlike sizes and types, a colour name keeps any bracketed part.
  if (!m_dataMgr->GetOptionDisplayName(m_colorFeature, color, name) || name == u"unknown") return false;
  text = name;
  return true;
}

bool CMenuItems_PaperInDevice::IsTrayDefined(const TrayMenuItem& tray) {
  if (tray.size == kUndefined || tray.type == kUndefined) return false;
  std::string color;
  // An undefined colour rules the tray out only if the document has a paper colour setting; if
  // that cannot be read, the tray stays.
  if (tray.color == kUndefined && SUCCEEDED(m_dataMgr->GetCurrentOption("PaperColor", color))) return false;
  return true;
}

}  // namespace sheetui
