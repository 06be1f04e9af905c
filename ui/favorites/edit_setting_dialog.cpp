/*
 * Runs the Edit Settings dialog on a working copy of the favourites that its controls share by
 * pointer. A button changes the copy and posts a refresh; the list's display information then
 * compares its options with the names and takes over the selected index. In the other direction, a
 * row picked in the list sets the selected entry, which the buttons act on. OnOK just checks and
 * raises a flag, and OnDestroy writes the copy to the store if the flag is up, so closing in
 * another way commits nothing.
 */
#include "ui/favorites/edit_setting_dialog.h"

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_file_exchange.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {

namespace {

constexpr char kCategory[] = "Favorites";
constexpr char kNameEditItem[] = "EDT_D048_FavoriteNameEdit";
constexpr char kFileReadItem[] = "BTN_D048_FavoriteFileRead";

}  // namespace

// Null stands for a missing dialog, a layout name without a resource, or an ID with no window.
// Callers test for it because SetFocus with null would take the keyboard focus away from every
// window.
HWND EditSettingItem(Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& layoutName) {
  std::u16string module;
  UINT id = 0;
  if (!dialog || !dataMgr->GetResource(layoutName, "Resource", module, id)) return nullptr;
  return GetDlgItem(dialog, static_cast<int>(id));
}

// ---------------------------------------------------------------- the dialog

CDlgEditSetting::CDlgEditSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                 bool permission)
    : CDspDlg(owner, dataMgr, name, permission), m_list(std::make_unique<CFavoriteDataCache>(dataMgr)) {
  SetUserData(reinterpret_cast<LONG_PTR>(m_list.get()));
}

CDlgEditSetting::~CDlgEditSetting() {
  // Cleared before the list is released, so that the user data does not point to freed memory
  // while the base is torn down.
  SetUserData(0);
  m_list.reset();
}

LRESULT CDlgEditSetting::OnOK(CMsgInfo& message) {
  // Two entries of one name would merge into one store entry.
  const int32_t duplicate = FirstDuplicateName(*m_list);
  if (duplicate >= 0) {
    m_list->SetSelectedIndex(duplicate);
    // The index came from the list itself, so there is a selected entry. The name is copied, which
    // keeps the message independent of later changes to the entry.
    const std::u16string name = m_list->GetSelectedEntry()->name;
    message.PostRefresh();
    Kppf::CCstMessage_57(m_dataMgr, StringModuleNames(m_dataMgr), m_window, kCategory, name).Show();
    // Comes after the box has closed, since an open message box holds the focus itself.
    FocusControl(kNameEditItem);
    return 0;
  }
  if (!CanClose()) return 0;
  // Raised after both checks and before the dialog ends, because OnDestroy decides by it whether
  // to commit.
  m_ok = true;
  return EndDialog(m_window, IDOK);
}

LRESULT CDlgEditSetting::OnDestroy(CMsgInfo& message) {
  if (m_ok) {
    CommitFavoriteList(*m_list);
    // Lowered again so that a second call would not commit twice.
    m_ok = false;
  }
  return CDspBasic::OnDestroy(message);
}

void CDlgEditSetting::FocusControl(const std::string& layoutName) {
  if (HWND item = EditSettingItem(m_dataMgr, m_window, layoutName)) SetFocus(item);
}

// ---------------------------------------------------------------- the list

CDspInfo_SelectFavoriteList::CDspInfo_SelectFavoriteList(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                                                         CFavoriteDataCache* list)
    : CDspInfo_Select(dataMgr, cstHandler), m_list(list) {}

bool CDspInfo_SelectFavoriteList::LoadOptions(std::vector<DspOption>& options) {
  if (!m_list) return false;
  for (const std::u16string& name : m_list->GetNames()) options.push_back(DspOption{std::string(), name, 0});
  return true;
}

void CDspInfo_SelectFavoriteList::FillOptions() {
  if (!m_list) return;
  // Adds to the options already there; UpdateOptions clears them first.
  for (const std::u16string& name : m_list->GetNames()) AddOption(std::string(), name, 0);
}

bool CDspInfo_SelectFavoriteList::UpdateOptions() {
  const FavoriteNameList names = m_list ? m_list->GetNames() : FavoriteNameList();
  bool same = names.size() == m_options.size();
  // The sizes are compared first, which keeps the index within m_options. Order counts too: A, B
  // against B, A is a difference and fills the options anew.
  for (size_t i = 0; same && i < names.size(); ++i) same = names[i] == m_options[i].text;
  if (same) return false;
  ClearOptions();
  FillOptions();
  return true;
}

bool CDspInfo_SelectFavoriteList::SyncFromModel() {
  const uint32_t before = m_selected;
  const int32_t index = m_list ? m_list->GetSelectedIndex() : 0;
  // An index outside the options falls back to 0: with five options, both -1 and 9 select the
  // first. The options must therefore be updated before this runs, or a newly appended entry 5
  // would show as entry 0.
  m_selected = index >= 0 && static_cast<size_t>(index) < m_options.size() ? static_cast<uint32_t>(index) : 0;
  return m_selected != before;
}

bool CDspInfo_SelectFavoriteList::ApplyToModel() { return false; }

bool CDspInfo_SelectFavoriteList::SelectIndex(Kppf::CCstMessageCreator*, uint32_t position) {
  const uint32_t index = VisibleToIndex(position);
  if (index >= m_options.size() || index == m_selected) return false;
  // Set here as well as in the list, so that the next SyncFromModel finds both equal and reports
  // no change.
  m_selected = index;
  if (m_list) m_list->SetSelectedIndex(static_cast<int32_t>(index));
  return true;
}

// ---------------------------------------------------------------- the buttons

CButton_FavoriteUp::CButton_FavoriteUp(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                       const std::string& name, const std::string& page, CFavoriteDataCache* list)
    : CButton(owner, dataMgr, dialog, name, page), m_list(list) {}

CButton_FavoriteUp::~CButton_FavoriteUp() {
  // The display information asks the handler: it goes first.
  SetDspInfo(nullptr);
}

bool CButton_FavoriteUp::Initialize(CToolTip* toolTip) {
  // The handler doubles as the mark of a finished first call; later calls go to the base alone and
  // keep the display information.
  if (m_handler) return CButton::Initialize(toolTip);
  const bool shown = CButton::Initialize(toolTip);
  m_handler = std::make_unique<CCstHandler_EditSetting>(m_dataMgr->GetConstraintSide(), m_dataMgr, m_list);
  std::string feature;
  if (!m_dataMgr->GetFeature(GetName(), feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  return shown;
}

void CButton_FavoriteUp::UpdateState() {
  // Checked while the window is still enabled: a disabled window that kept the focus would leave
  // the keyboard without a target. Both zero arguments ask for the next control.
  if (m_window && GetFocus() == m_window && ComputeState() == kDspStateDisabled)
    SendMessageW(m_dialog, WM_NEXTDLGCTL, 0, 0);
  CButton::UpdateState();
}

LRESULT CButton_FavoriteUp::OnCommand(CMsgInfo& message) {
  if (!m_list) return 1;
  const FavoriteEntry* entry = m_list->GetSelectedEntry();
  // IndexOf finds the first entry of a name. With A at 3 and another A selected at 5, it gives 3,
  // so the move is refused.
  if (entry && m_list->IndexOf(entry->name) != m_list->GetSelectedIndex()) {
    if (m_window) SetFocus(m_window);
    return 1;
  }
  MoveSelectedFavorite(*m_list, MovesUp());
  message.PostRefresh();
  return 1;
}

LRESULT CButton_FavoriteDelete::OnCommand(CMsgInfo& message) {
  if (!m_list) return 1;
  const FavoriteEntry* entry = m_list->GetSelectedEntry();
  const std::u16string name = entry ? entry->name : std::u16string();
  // A button not yet initialised has no display information and asks with an empty feature.
  const std::string feature = GetDspInfo() ? GetDspInfo()->GetFeatureName() : std::string();
  Kppf::CCstMessage_36 box(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog, feature);
  if (Kppf::IsCstConfirmButton(box.ShowWith(name))) m_list->DeleteSelected();
  // Posted after a refusal too; the refresh then finds nothing changed.
  message.PostRefresh();
  return 1;
}

LRESULT CButton_FavoriteFileRead::OnCommand(CMsgInfo& message) {
  if (!m_list) return 1;
  const bool added = ReadFavoriteFromFile(m_dataMgr, m_dialog, *m_list);
  message.PostRefresh();
  if (HWND focus = EditSettingItem(m_dataMgr, m_dialog, added ? kFileReadItem : kNameEditItem)) SetFocus(focus);
  return 1;
}

LRESULT CButton_OpenFavoriteFileSave::OnCommand(CMsgInfo& message) {
  if (!m_list) return 1;
  SaveFavoriteToFile(m_dataMgr, m_dialog, *m_list);
  message.PostRefresh();
  if (m_window) SetFocus(m_window);
  return 1;
}

}  // namespace sheetui
