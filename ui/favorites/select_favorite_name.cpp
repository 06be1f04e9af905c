/*
 * Fills a combo box with the stored favorites, applies the one that is picked and tracks whether
 * the settings still match it. The display information turns the store's names into options and
 * finds the selected index by name. A pick goes through ApplyFavorite, then the name is recorded
 * and a refresh is posted. Refresh recomputes IsFavoriteChanged, which BuildItemText reads when
 * the selection field is painted, so the flag has to be settled before the paint.
 */
#include "ui/favorites/select_favorite_name.h"

#include <memory>
#include <new>
#include <vector>

#include "compat/codepage.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/favorites/favorite_from_reg.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kCurrentSelName[] = "FavoriteCurrentSelName";
constexpr char kIsChanged[] = "IsFavoriteChanged";

// A failed read yields an empty string, even if the call left something in the buffer, so callers
// treat unread and empty alike.
std::u16string ReadW(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::u16string value;
  if (FAILED(dataMgr->GetCurrentOptionW(feature, value))) value.clear();
  return value;
}

bool Reads(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* expected) {
  std::string value;
  return SUCCEEDED(dataMgr->GetCurrentOption(feature, value)) && value == expected;
}

}  // namespace

// ---------------------------------------------------------------- display information

bool CDspInfo_SelectFavoriteName::SetFeature(const std::string& name) {
  if (!CDspInfo::SetFeature(name)) return false;
  ClearOptions();
  FillOptions();
  return true;
}

// Appends without clearing, so callers empty the options first or the names would appear twice.
// The keyword is empty, which leaves the text as the option's only identity.
void CDspInfo_SelectFavoriteName::FillOptions() {
  CUICmd_Favorite store(m_dataMgr);
  FavoriteNameList names;
  store.ReadNames(names);
  for (const std::u16string& name : names) AddOption(std::string(), name, kOptionStateNormal);
}

bool CDspInfo_SelectFavoriteName::UpdateOptions() {
  CUICmd_Favorite store(m_dataMgr);
  FavoriteNameList names;
  store.ReadNames(names);
  // The sizes are compared first, which keeps the index into m_options in range. A rename leaves
  // the count alone and is caught by the text comparison.
  bool same = names.size() == m_options.size();
  for (size_t i = 0; same && i < names.size(); ++i) same = names[i] == m_options[i].text;
  if (same) return false;
  ClearOptions();
  FillOptions();
  return true;
}

// The selection is looked up by text and not kept by position, so it follows a favorite whose
// place in the list has moved.
bool CDspInfo_SelectFavoriteName::SyncFromModel() {
  std::u16string name = ReadW(m_dataMgr, kCurrentSelName);
  if (name.empty()) {
    std::vector<std::string> defaults;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(CUICmd_Favorite::kDefaultListFeature, "DefaultOption", defaults)) &&
        !defaults.empty()) {
      // A built-in without a display name is named by its keyword, as the
      // store names it.
      if (!m_dataMgr->GetOptionDisplayName(CUICmd_Favorite::kDefaultListFeature, defaults[0], name))
        name = Kppf::Utf8ToWide(defaults[0]);
      // Stored back so that CurrentFavoriteName, and with it the changed flag and the tooltip, use
      // the same name as the selection.
      if (!name.empty()) m_dataMgr->SetCurrentOptionW(kCurrentSelName, name);
    }
  }
  // Index 0 stands when nothing matches. The variable keeps the unknown name; only the selection
  // falls back.
  uint32_t index = 0;
  for (uint32_t i = 0; i < m_options.size(); ++i) {
    if (m_options[i].text == name) {
      index = i;
      break;
    }
  }
  const bool changed = index != m_selected;
  m_selected = index;
  return changed;
}

// ---------------------------------------------------------------- the combo box

CComboBox_SelectFavoriteName::CComboBox_SelectFavoriteName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                           HWND dialog, const std::string& name)
    : CComboBox(owner, dataMgr, dialog, name), m_favorite(dataMgr) {}

bool CComboBox_SelectFavoriteName::Initialize(CToolTip* toolTip) {
  // The early return also keeps the coil-punch offset below from being applied a second time.
  if (HasDspInfo()) return true;
  SetDspInfo(std::unique_ptr<CDspInfo>(new (std::nothrow) CDspInfo_SelectFavoriteName(m_dataMgr, nullptr)));
  // Set before AddToolTip, which reads the member and does nothing while it is null.
  m_toolTip = toolTip;
  AddToolTip();
  CoilPunchOffset offset;
  if (GetCoilPunchControlOffset(m_dataMgr, offset)) {
    ShiftWindow(ToShift(offset), GetWindow());
    if (GetTitleID() != 0) ShiftWindow(ToShift(offset), GetTitleWindow());
  }
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

// SyncFromModel may fill in an empty current name, so it runs before UpdateChangedFlag compares
// against that name. The redraw does not depend on a new index, because the marker can come or go
// while the selection stays. RedrawWindow only invalidates here; the painting follows later and
// finds the new flag.
LRESULT CComboBox_SelectFavoriteName::Refresh(CMsgInfo*) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const uint32_t flags = CollectChanges();
  const bool synced = info->SyncFromModel();
  UpdateChangedFlag();
  if (m_window) RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOFRAME);
  ApplyChanges(flags, synced);
  UpdateToolTip();
  return 0;
}

LRESULT CComboBox_SelectFavoriteName::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 1;
  const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when no row is selected; the test comes before the cast, which would
  // turn it into a huge position.
  if (position < 0) return 1;
  const std::u16string name = info->GetOptionText(info->VisibleToIndex(static_cast<uint32_t>(position)));
  ApplyFavorite(name);
  // The choice is the current favorite even when it was not applied.
  m_dataMgr->SetCurrentOptionW(kCurrentSelName, name);
  // Posted after the name is stored, so that the refresh compares with the new favorite and not
  // the previous one.
  message.PostRefresh();
  return 1;
}

// Works in stages: set the saved values, let the engine settle them in two queries, write its
// corrections to the model, then tell the user. The model is already corrected when a message
// appears, so the answer decides only what happens to the stored entry.
void CComboBox_SelectFavoriteName::ApplyFavorite(const std::u16string& name) {
  if (!m_favorite.HasEntry(name)) return;
  FeatureList features = m_favorite.GetSavedFeatures();
  m_favorite.RemoveHeaderFooterFeatures(features);

  bool conflict = false;
  for (const std::string& feature : features) {
    std::u16string value;
    bool usedDefault = false;
    m_favorite.ReadValue(name, feature, value, usedDefault);
    if (Kppf::CanSelectOptionWithoutConflict(*m_dataMgr, feature, Kppf::WideToUtf8(value))) {
      m_dataMgr->SetCurrentOptionW(feature, value);
    } else {
      // The loop goes on after a refused value, so the remaining features are still set; the
      // message waits until the end.
      conflict = true;
    }
  }

  // The values are set as they are; the engine's answers follow.
  Kppf::CFinalSolutionsInfo resolution;
  std::string driverResolution;
  if (FAILED(m_dataMgr->GetCurrentOption("DriverResolution", driverResolution))) driverResolution.clear();
  m_dataMgr->SolveWithLayoutRules(nullptr, 0, "DriverResolution", driverResolution, resolution);
  for (const Kppf::CstSolution& s : resolution.GetSolutions()) m_dataMgr->SetCurrentOption(s.feature, s.option);

  Kppf::CFinalSolutionsInfo opening;
  m_dataMgr->SolveWithLayoutRules(nullptr, 0, "DocProp", "OPEN", opening);
  // Copied before CollectHeaderFooterChanges receives the solutions object, so that only the
  // engine's own corrections are written back to the entry further down.
  const std::vector<Kppf::CstSolution> corrections = opening.GetSolutions();

  CFavoriteFromReg source(name, m_dataMgr);
  FeatureList changedKeys;
  bool changed = false;
  m_favorite.CollectHeaderFooterChanges(source, opening, changedKeys, changed);
  // Each solution is written, relevant or not; relevance decides only whether the user is told.
  // DeviceCollate alone is set silently.
  for (const Kppf::CstSolution& s : opening.GetSolutions()) {
    m_dataMgr->SetCurrentOption(s.feature, s.option);
    if (!changed && IsFavoriteRelevantFeature(s.feature)) changed = true;
  }

  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  // A refused value takes precedence: even if there were corrections as well, message 112 is the
  // only one and the entry stays untouched.
  if (conflict) {
    Kppf::CCstMessage_112(m_dataMgr, dlls, m_dialog).Show();
    return;
  }
  if (!changed) return;
  const std::string feature = GetFeatureName();
  // ContainsName holds for built-ins, not for user entries. A built-in is not rewritten, so the
  // answer to message 60 is not used.
  if (m_favorite.ContainsName(name)) {
    Kppf::CCstMessage_60(m_dataMgr, dlls, m_dialog, feature, name).ConfirmChanges(opening.GetSolutions());
    return;
  }
  // On a refusal the model and the entry part ways: with Copies saved as 3 and corrected to 1, the
  // model keeps 1, the entry keeps 3, and the next refresh marks the favorite as changed.
  if (!Kppf::CCstMessage_59(m_dataMgr, dlls, m_dialog, feature, name).ConfirmChanges(opening.GetSolutions())) return;
  for (const std::string& key : changedKeys) source.RemoveValue(key);
  for (const Kppf::CstSolution& s : corrections) {
    // DocProp is the trigger of the query, not a setting of the favorite.
    if (s.feature == "DocProp") continue;
    const std::u16string value = Kppf::Utf8ToWide(s.option);
    if (s.feature == "PaperSize") m_favorite.WritePaperSizeValue(name, s.feature, value);
    m_favorite.WriteValue(name, s.feature, value);
  }
}

void CComboBox_SelectFavoriteName::UpdateChangedFlag() {
  // Written first so that running through the whole loop leaves "False"; the first difference
  // overwrites it and ends the search.
  m_dataMgr->SetCurrentOptionW(kIsChanged, u"False");
  const std::u16string name = CurrentFavoriteName();
  const FeatureList features = m_favorite.GetSavedFeatures();
  const bool pcl = Reads(m_dataMgr, "PDLKind", "PCL");
  for (const std::string& feature : features) {
    if (IsFavoriteCompareExclusion(feature)) continue;
    if (pcl && feature == "WarningDisplaying") continue;
    const std::u16string current = ReadW(m_dataMgr, feature);
    std::u16string saved;
    bool usedDefault = false;
    // A vanished entry compares with the defaults.
    if (!m_favorite.ReadValue(name, feature, saved, usedDefault) && !usedDefault)
      saved = m_favorite.GetDefaultValue(feature);
    if (current == saved) continue;
    // An empty saved font stands for the default font, so a model that holds the default's name
    // does not count as changed.
    if (feature == "HFFont" && saved.empty()) {
      std::u16string defaultFont;
      if (m_dataMgr->LoadString(kDefaultHeaderFooterFont, defaultFont) && current == defaultFont) continue;
    }
    m_dataMgr->SetCurrentOptionW(kIsChanged, u"True");
    return;
  }
}

std::u16string CComboBox_SelectFavoriteName::FitToMaxLength(const std::u16string& text) {
  std::vector<std::string> values;
  uint32_t limit = 0;
  if (FAILED(m_dataMgr->GetFeatureAttribute(kCurrentSelName, "*MaxLength:", values)) || values.empty() ||
      !Kppf::ParseUnsignedDecimal(values[0].c_str(), limit)) {
    return text;
  }
  std::u16string fitted = text;
  Kppf::TruncateToByteLimit(fitted, GetACP(), limit);
  return fitted;
}

std::u16string CComboBox_SelectFavoriteName::BuildItemText(uint32_t index, bool selectionField) {
  CDspInfo* info = GetDspInfo();
  if (!info) return std::u16string();
  const std::u16string& name = info->GetOptionText(index);
  if (!selectionField || !Reads(m_dataMgr, kIsChanged, "True")) return name;
  std::u16string marker;
  if (!m_dataMgr->LoadString(kFavoriteChangedMarker, marker)) marker.clear();
  // The marker goes in front before the cut, so a long name loses its end and the marker survives.
  return FitToMaxLength(marker + name);
}

UINT FavoriteIconId(Kppf::IDataMgr* dataMgr, CUICmd_Favorite& favorite, const std::u16string& name) {
  if (!favorite.ContainsName(name)) return kFavoriteUserIcon;
  std::string option;
  std::vector<std::string> values;
  if (!favorite.FindDefaultListOption(name, option) ||
      FAILED(dataMgr->GetOptionAttribute(CUICmd_Favorite::kDefaultListFeature, option, "*Bitmap:", values)) ||
      values.empty()) {
    return 0;
  }
  // The number itself, or the picture of a module reference ("module=id").
  int32_t number = ParseDecimal(values[0]);
  // With "20511" first, that number is used. With "KPLAYOUT.DLL" and "20512" the first value gives
  // no positive number and the second is taken.
  if (number <= 0 && values.size() > 1) number = ParseDecimal(values[1]);
  // Resource ids are 16 bits wide; without the upper bound the WORD cast in LoadFavoriteIcon would
  // turn 65537 into 1.
  return number > 0 && number <= 0xFFFF ? static_cast<UINT>(number) : 0;
}

HICON LoadFavoriteIcon(Kppf::IDataMgr* dataMgr, UINT id) {
  if (id == 0) return nullptr;
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("Layout", dlls)) return nullptr;
  // The module is picked by the icon group and not by `id`, so an id that this module lacks gives
  // null.
  const HMODULE module = dataMgr->LoadResourceModule(dlls, kFavoriteIconGroup, RT_GROUP_ICON, 0);
  if (!module) return nullptr;
  return LoadIconW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

UINT CComboBox_SelectFavoriteName::GetItemIconId(const std::u16string& name) {
  return FavoriteIconId(m_dataMgr, m_favorite, name);
}

void CComboBox_SelectFavoriteName::DrawItemIcons(DRAWITEMSTRUCT* item) { DrawItemIcon(item); }

void CComboBox_SelectFavoriteName::DrawItemIcon(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  if (!item || !info || info->GetOptionCount() == 0) return;
  // A shared icon: not destroyed.
  const HICON icon = LoadFavoriteIcon(m_dataMgr, GetItemIconId(info->GetOptionText(OptionOfRow(item))));
  if (!icon) return;
  DrawIconEx(item->hDC, item->rcItem.left - 1, item->rcItem.top - 1, icon, GetSystemMetrics(SM_CXICON),
             GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
}

void CComboBox_SelectFavoriteName::DrawItemText(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  if (!item || !info) return;
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  // ODS_COMBOBOXEDIT is set when the selection field is drawn, not a row of the dropped list, so
  // only the field can carry the marker.
  const std::u16string text = BuildItemText(OptionOfRow(item), (item->itemState & ODS_COMBOBOXEDIT) != 0);
  RECT rect = item->rcItem;
  SetTextLeft(item->hDC, rect);
  // DT_NOPREFIX keeps an ampersand in a name visible, as in "R&D", where it would otherwise
  // underline the next letter.
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // SetBkMode returns 0 on failure, in which case there is no earlier mode to restore.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

std::u16string CComboBox_SelectFavoriteName::CurrentFavoriteName() { return ReadW(m_dataMgr, kCurrentSelName); }

void CComboBox_SelectFavoriteName::AddToolTip() {
  if (!m_toolTip || !m_window) return;
  m_comment.clear();
  m_favorite.GetComment(CurrentFavoriteName(), m_comment);
  // The text lives in a member, so the pointer passed on stays valid after this call, until the
  // next update changes the string.
  m_toolTip->AddWindowTool(m_window, m_comment.c_str());
}

void CComboBox_SelectFavoriteName::UpdateToolTip() {
  if (!m_toolTip || !m_window) return;
  m_comment.clear();
  m_favorite.GetComment(CurrentFavoriteName(), m_comment);
  m_toolTip->SetToolText(m_window, m_comment.c_str());
}

void CComboBox_SelectFavoriteName::UpdateToolTipText() { UpdateToolTip(); }

}  // namespace sheetui
