/*
 * Builds and runs a printer property page whose tree items come partly from the layout and partly
 * from a font substitution table. OnCreate loads what the item-building overrides read, and the
 * event handlers later work on the items collected in m_items. m_fonts holds the table and may be
 * null; the font steps are then skipped and the base handling still runs. m_deviceFonts ties the
 * font code together: a font item's Sel is a position in that list, so its order and content must
 * stay the same from item creation until Apply.
 */
#include "ui/tabs/advanced_configuration_tab.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_emulation.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/tabs/advanced_tab_rules.h"

namespace sheetui {

namespace {

constexpr char kTabName[] = "TAB_T008_AdvancedConfiguration";
constexpr char kFontTableNode[] = "ND_T008_TrueTypeFontTable";
constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kEmulationSwitch[] = "DevmodeEmulationDisplaySwitch";
constexpr char kUsedPSMemory[] = "UsedPSMemory";
constexpr char kOemDataType[] = "*OEMDataType:";
constexpr char kExternal[] = "EXTERNAL";
// From this state on an item follows the base rule whatever its data type.
constexpr int32_t kStateKeptEnabledBelow = 6;

}  // namespace

// ---------------------------------------------------------------- the page subclass

CAdvancedConfigurationTabSubClass::CAdvancedConfigurationTabSubClass(Kppf::CSystemUIInfo* owner,
                                                                     Kppf::IDataMgr* dataMgr,
                                                                     const std::string& layoutName, HWND page)
    : CTreeTabSubClass(layoutName), m_owner(owner), m_dataMgr(dataMgr), m_page(page) {}

LRESULT CAdvancedConfigurationTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CONTEXTMENU) return CSubClassBase::WindowProc(window, message, wParam, lParam);
  const std::string topic = m_dataMgr->GetLayoutAttrID(kHelpTopic, kTabName);
  // Each half goes through int16_t to keep its sign, because screen points left of or above the
  // primary monitor are negative: a high half of 0xFFF0 gives y = -16, not 65520.
  POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: the page's top-left corner.
    at = POINT{0, 0};
    ClientToScreen(window, &at);
  }
  // The message counts as handled even when the menu cannot be built: the exception ends here and
  // 1 is still returned, so the previous procedure does not see it.
  try {
    CContextMenu menu(m_owner, m_dataMgr, window, kTreeContextMenuName, topic);
    menu.Update();
    menu.Track(at);
  } catch (const std::invalid_argument&) {
    // A layout without the menu shows none.
  }
  return 1;
}

// ---------------------------------------------------------------- the tab

CDspAdvancedConfiguration::~CDspAdvancedConfiguration() { m_dialogSubClass.reset(); }

// The unit texts and the font table must be ready before the base creation step, since
// CreateRangeOptType and AddFontTableItems read them. Clearing the lists first makes a repeated
// call enumerate the fonts again.
bool CDspAdvancedConfiguration::OnCreate() {
  m_unitTexts.clear();
  m_deviceFonts.clear();
  m_trueTypeFonts.clear();

  const std::u16string cfg = Kppf::GetDependentFileByExtension(Printer(), u".cfg");
  const Kppf::DmeConfigPtr table(cfg.empty() ? nullptr : Kppf::LoadDmeConfig(cfg.c_str()));
  // Written in both cases, so a "True" left in the model by another printer does not survive.
  // Without a .cfg path no load is tried and the value is "False".
  m_dataMgr->SetCurrentOption(kEmulationSwitch, table && table->sectionPresent == 1 ? "True" : "False");

  for (const char* feature : UnitTextFeatures()) {
    std::u16string text;
    if (m_dataMgr->LoadString(UnitTextStringId(feature), text)) m_unitTexts[feature] = text;
  }

  m_fonts = CFontSubstitute::Create(m_dataMgr, Printer());
  if (m_fonts) m_fonts->Load();

  CDspTreeTab::OnCreate();

  const std::u16string format = LoadItemName(m_name);
  m_tabTitle = FormatPageTitle(format, m_owner ? m_owner->GetPrinterName() : std::u16string());
  return true;
}

std::unique_ptr<COptTypeData> CDspAdvancedConfiguration::CreateRangeOptType(const std::string& feature) {
  std::unique_ptr<COptTypeData> data = CDspTreeTab::CreateRangeOptType(feature);
  const auto unit = m_unitTexts.find(feature);
  // The text is copied into the type's own storage before pData is set, so the pointer lives as
  // long as the type does and does not depend on m_unitTexts.
  if (data && unit != m_unitTexts.end() && !data->params.empty()) {
    data->texts.assign(1, unit->second);
    data->params[0].pData = data->texts.front().data();
  }
  return data;
}

bool CDspAdvancedConfiguration::AddNodeItem(const std::string& name, bool includeAll) {
  const bool added = CDspTreeTab::AddNodeItem(name, includeAll);
  if (name == kFontTableNode) {
    // Must come before AddFontTableItems, which appends to m_items; afterwards back() would be the
    // last font item.
    if (!m_items.empty()) m_items.back().Flags |= OPTIF_COLLAPSE;
    AddFontTableItems();
  }
  return added;
}

void CDspAdvancedConfiguration::AddFontTableItems() {
  if (!m_fonts) return;
  // A failed enumeration drops partial results, so no font items appear. An empty list is also the
  // sign to enumerate again on the next call.
  if (m_trueTypeFonts.empty() && FAILED(m_fonts->GetTrueTypeFonts(m_trueTypeFonts))) m_trueTypeFonts.clear();
  // One less than the node's layout level, then clamped to fit a BYTE: level 3 gives 2, and level
  // 0 gives -1, which becomes 0 instead of wrapping to 255.
  const int32_t level = m_dataMgr->GetLayoutLevel(kFontTableNode) - 1;
  for (const std::u16string& font : m_trueTypeFonts) {
    OPTITEM item{};
    item.cbSize = kOptItemSize;
    item.Level = static_cast<BYTE>(std::clamp(level, 0, 255));
    item.Flags = OPTIF_CALLBACK;
    item.UserItemID = kFontItemId;
    auto record = std::make_unique<CNodeRecord>();
    record->displayName = font;
    // Runs before GetSubstituteIndex below because it fills m_deviceFonts on first use; in the
    // other order the first font would be looked up in an empty list.
    record->optType = CreateFontComboType();
    // Points into an object the record owns on the heap, so it stays valid when the record itself
    // is moved into AddOptItem.
    item.pOptType = record->optType ? &record->optType->type : nullptr;
    item.Sel = GetSubstituteIndex(font);
    AddOptItem(item, std::move(record));
  }
}

std::unique_ptr<COptTypeData> CDspAdvancedConfiguration::CreateFontComboType() {
  if (m_deviceFonts.empty() && m_fonts && FAILED(m_fonts->GetDeviceFontChoices(m_deviceFonts))) {
    // What the enumeration gave before it failed is still offered.
  }
  auto data = std::make_unique<COptTypeData>();
  // The common UI counts parameters in a WORD.
  const size_t count = std::min<size_t>(m_deviceFonts.size(), 0xFFFF);
  // Without the cap the cast to WORD would wrap: 70000 entries would be announced as 4464, while
  // now the first 65535 are offered. All texts are in place before the loop takes their addresses,
  // as growing the container later could move them.
  data->texts.assign(m_deviceFonts.begin(), std::next(m_deviceFonts.begin(), static_cast<std::ptrdiff_t>(count)));
  data->params.reserve(count);
  for (std::u16string& text : data->texts) {
    OPTPARAM param{};
    param.cbSize = kOptParamSize;
    param.pData = text.data();
    data->params.push_back(param);
  }
  data->type.cbSize = kOptTypeSize;
  data->type.Type = TVOT_COMBOBOX;
  data->type.Count = static_cast<WORD>(count);
  data->type.pOptParam = data->params.empty() ? nullptr : data->params.data();
  return data;
}

// Expects m_deviceFonts to be filled already. A missing table or a failed lookup gives 0, the "do
// not substitute" entry.
int CDspAdvancedConfiguration::GetSubstituteIndex(const std::u16string& trueTypeFont) {
  if (!m_fonts) return 0;
  std::u16string substitute;
  if (FAILED(m_fonts->GetSubstitution(trueTypeFont, substitute))) return 0;
  return SubstituteIndex(m_deviceFonts, substitute);
}

// Bounds are checked because the index comes from an item's Sel: with three entries 0 to 2 are
// valid, while -1 and 3 give an empty string, which makes OnApplyNow skip the item.
std::u16string CDspAdvancedConfiguration::DeviceFontAt(LONG index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_deviceFonts.size()) return {};
  return *std::next(m_deviceFonts.begin(), index);
}

LONG CDspAdvancedConfiguration::OnSelChanged(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  if (!item) return CDspTreeTab::OnSelChanged(param);
  if (IsFontItem(*item)) return CPSUICB_ACTION_NONE;  // written at Apply
  const CNodeRecord* record = RecordOf(*item);
  // Only an extra write, not a replacement: a Sel of 4096 is stored as "4096" and control then
  // falls through to the base handling.
  if (record && record->feature == kUsedPSMemory)
    m_dataMgr->SetCurrentOption(kUsedPSMemory, Kppf::IntToString(item->Sel));
  return CDspTreeTab::OnSelChanged(param);
}

LONG CDspAdvancedConfiguration::OnApplyNow(PCPSUICBPARAM param) {
  if (m_fonts) {
    for (const OPTITEM& item : m_items) {
      // OPTIF_CHANGEONCE marks items the user has changed at least once. Nothing here clears it,
      // so a later Apply writes such an item again with its current selection.
      if (!IsFontItem(item) || !(item.Flags & OPTIF_CHANGEONCE)) continue;
      const CNodeRecord* record = RecordOf(item);
      const std::u16string device = DeviceFontAt(item.Sel);
      if (record && !device.empty()) m_fonts->SetSubstitution(record->displayName, device);
    }
    m_fonts->Save();
  }
  return CDspTreeTab::OnApplyNow(param);
}

bool CDspAdvancedConfiguration::ResetDefaults() {
  bool changed = false;
  if (m_fonts) {
    // The defaults are stored by this call and then read back by Load, so the selections set below
    // come from the reloaded table.
    m_fonts->BuildDefaultTable();
    m_fonts->Load();
    for (OPTITEM& item : m_items) {
      const CNodeRecord* record = RecordOf(item);
      if (!IsFontItem(item) || !record) continue;
      item.Sel = GetSubstituteIndex(record->displayName);
      // OPTIF_CHANGED tells the common UI that the item's content is new. OPTIF_CHANGEONCE is not
      // set, because the restored table is already stored.
      item.Flags |= OPTIF_CHANGED;
      changed = true;
    }
  }
  // The base call stands first on purpose: with the operands swapped, a true `changed` would
  // short-circuit and skip the base reset.
  return CDspTreeTab::ResetDefaults() || changed;
}

// Returning 0 means no lock flags. Only the first attribute value counts, and a failed or empty
// lookup falls back to the base rule: an "EXTERNAL" feature in state 5 gets 0, in state 6 the base
// answer. Font items have no feature name and so take the base rule too.
DWORD CDspAdvancedConfiguration::GetLockFlags(const std::string& feature, int32_t state, BYTE type) {
  if (state < kStateKeptEnabledBelow && !feature.empty()) {
    std::vector<std::string> values;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, kOemDataType, values)) && !values.empty() &&
        values.front() == kExternal)
      return 0;
  }
  return CDspTreeTab::GetLockFlags(feature, state, type);
}

bool CDspAdvancedConfiguration::UpdateOptionStates(OPTITEM& item) {
  if (IsFontItem(item)) return false;
  return CDspTreeTab::UpdateOptionStates(item);
}

LONG CDspAdvancedConfiguration::OnItemFocus(PCPSUICBPARAM param) {
  // Cleared first, so moving from a push-button item to any other kind leaves no old label behind.
  m_buttonSubClass.SetCaption(u"");
  OPTITEM* item = param->pCurItem;
  const CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (record && item->pOptType && item->pOptType->Type == TVOT_PUSHBUTTON) {
    m_buttonSubClass.SetCaption(
        PushButtonLabel(*m_dataMgr, IsSetupLabelledConfigurationItem(record->feature), record->displayName));
    AttachButtonLabels(param->hDlg, m_buttonSubClass, dynamic_cast<CTreeTabSubClass*>(m_dialogSubClass.get()));
  }
  return CDspTreeTab::OnItemFocus(param);
}

void CDspAdvancedConfiguration::CreateDialogSubClass(HWND dialog) {
  auto subClass = std::make_unique<CAdvancedConfigurationTabSubClass>(m_owner, m_dataMgr, m_name, dialog);
  // Attached before the hand-over, because the local pointer is empty after the move.
  subClass->Attach(dialog);
  SetDialogSubClass(std::move(subClass));
}

}  // namespace sheetui
