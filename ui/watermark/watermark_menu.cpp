/*
 * Carries out the watermark commands of the menus and keeps the summary box and the two watermark
 * tabs in step with the current watermark. Activating a tab first reconciles that watermark with
 * the list, and only then do the controls refresh. The menu items are rebuilt from the list on
 * each update, while the new and edit commands set "IsNewWatermark" before the inherited action
 * opens the editor. The pieces share no state of their own: they meet in the data manager, which
 * holds the current name, and in the watermark list.
 */
#include "ui/watermark/watermark_menu.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/message_box.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/water_mark_user_def.h"
#include "ui/watermark/watermark_preview.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

// A list given by the caller wins over the data manager's own. The result is not owned, and the
// commands test it for null before use.
Kppf::CWaterMarkList* ListOf(Kppf::IDataMgr* dataMgr, Kppf::CWaterMarkList* list) {
  return list ? list : Kppf::CWaterMarkList::GetInstance(dataMgr);
}

// True when the layout's button `name` is enabled in `dialog` or cannot be
// found there.
bool IsButtonEnabledOrMissing(Kppf::IDataMgr* dataMgr, HWND dialog, const char* name) {
  std::u16string module;
  UINT id = 0;
  HWND button = nullptr;
  try {
    // The layout gives the control id for the name; the window is then looked up in the dialog.
    // Without a dialog the button stays null and counts as enabled.
    if (dialog && dataMgr->GetResource(name, "Resource", module, id)) button = GetDlgItem(dialog, static_cast<int>(id));
  } catch (const std::invalid_argument&) {
    // A layout without the button: it cannot be found.
  }
  return !button || IsWindowEnabled(button);
}

// Tells the debugger what the summary `box` shows, the watermark list with
// the entry of the current name marked, and the list's registry store.
void TraceSummary(CCtrlBase& box, Kppf::IDataMgr* dataMgr, const std::u16string& shown) {
  std::string text = box.GetName();
  text.append(", item ").append(std::to_string(box.GetControlID())).append(": ").append(QuotedUtf8(shown));
  text.append("\nlist: ");
  const std::u16string current = CurrentWatermarkName(dataMgr);
  std::vector<std::u16string> names;
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(dataMgr);
  if (list) list->GetNames(names);
  // Counts from 1, with 0 for "no entry matches". For names A and B with B current it becomes 2
  // and the star goes before B; at 0 it goes before the no-watermark text. The search stops at the
  // first match, so at most one entry is marked.
  size_t selected = 0;
  for (size_t k = 0; selected == 0 && k < names.size(); ++k)
    if (!current.empty() && names[k] == current) selected = k + 1;
  text.append(selected == 0 ? "*" : "").append(QuotedUtf8(NoWatermarkText(dataMgr)));
  for (size_t k = 0; k < names.size(); ++k)
    text.append(", ").append(selected == k + 1 ? "*" : "").append(QuotedUtf8(names[k]));
  if (list && list->GetUser()) text.append("\nstore: ").append(Kppf::WideToUtf8(list->GetUser()->GetStorePath()));
  OutputDebugStringW((kWatermarkSummaryTrace + Kppf::Utf8ToWide(text)).c_str());
}

LRESULT ActivateWatermarkTab(CDspTab& tab, Kppf::CWaterMarkList* list, CMsgInfo& message) {
  Kppf::IDataMgr* dataMgr = tab.GetDataMgr();
  // Must come before the tab's own activation, which refreshes the controls: they would otherwise
  // show a watermark that the check is about to change.
  CheckCurrentWatermark(dataMgr, tab.GetWindow(), ListOf(dataMgr, list));
  InitWatermarkPreview(dataMgr);
  // The qualified call bypasses virtual dispatch. A plain tab.OnSetActive would reach the override
  // that called this function and recurse without end.
  return tab.CDspTab::OnSetActive(message);
}

}  // namespace

// Keeps the list as given, null included; Update resolves it each time.
CMenuItems_Watermark::CMenuItems_Watermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                           const std::string& name, uint16_t firstId, Kppf::CWaterMarkList* list)
    : CMenuItems(owner, dataMgr, dialog, name, firstId), m_list(list) {}

void CMenuItems_Watermark::Update() {
  auto info = std::make_unique<CDspInfo_WaterMarkList>(m_dataMgr, nullptr, ListOf(m_dataMgr, m_list));
  // The feature is bound first, as the state, options and selection read next belong to it.
  info->SetFeature(kWatermarkFeature);
  info->UpdateState();
  info->UpdateOptions();
  info->SyncFromModel();
  // Ownership passes to the entry, and `info` is null from here on. The items are built
  // afterwards, so they come from the new information.
  SetDspInfo(std::move(info));
  BuildItems();
}

// Unlike CMenuItems_Watermark, this entry resolves its list once, at construction.
CMenuAction_NewWM::CMenuAction_NewWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                     const std::string& name, uint16_t firstId, Kppf::CWaterMarkList* list)
    : CMenuAction(owner, dataMgr, dialog, name, firstId), m_list(ListOf(dataMgr, list)) {}

bool CMenuAction_NewWM::OnCommand(UINT id) {
  // The base entry's call serves as the test for the entry's own id; the action itself is
  // CMenuAction::OnCommand below.
  if (!CMenuEntry::OnCommand(id)) return false;
  // The comparison is strict: with a capacity of 10, a count of 9 still opens the editor and 10
  // does not. A null list is treated as full, and the message then names a limit of 0.
  if (m_list && m_list->GetTotalCount() < m_list->GetCapacity(m_dataMgr)) {
    m_dataMgr->SetCurrentOption(kIsNewWatermark, "True");
    return CMenuAction::OnCommand(id);
  }
  const DWORD limit = m_list ? m_list->GetMaxUserCount(m_dataMgr) : 0;
  Kppf::CCstMessage_29(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog, kWatermarkFeature, WatermarkMessageCount(limit))
      .Show();
  // The command counts as handled although no editor opened.
  return true;
}

UINT CMenuAction_NewWM::GetItemState() {
  // A missing owner is treated like a missing permission, and the feature's state is then not
  // asked for.
  const int32_t state = m_owner && m_owner->HasPermission() ? GetFeatureState() : kDspStateDisabled;
  return MenuStateFromDisplayState(state);
}

bool CMenuAction_EditWM::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  // Set on each edit, since a "True" left by an earlier new-watermark command would make the
  // editor create instead. There is no test for room here.
  m_dataMgr->SetCurrentOption(kIsNewWatermark, "False");
  return CMenuAction::OnCommand(id);
}

CMenuAction_DelWM::CMenuAction_DelWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                     const std::string& name, uint16_t firstId, Kppf::CWaterMarkList* list)
    : CMenuAction(owner, dataMgr, dialog, name, firstId), m_list(ListOf(dataMgr, list)) {}

bool CMenuAction_DelWM::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  const int answer =
      Kppf::CCstMessage_36(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog, kWatermarkName).ShowWith(CurrentWatermarkName(m_dataMgr));
  // Any answer but OK leaves the watermark alone, and the command still counts as handled.
  if (answer != IDOK) return true;
  // The name is asked for again after the message closes, so the deletion applies to the watermark
  // current at that moment.
  return m_list && SUCCEEDED(m_list->DeleteUser(m_dataMgr, CurrentWatermarkName(m_dataMgr)));
}

UINT CMenuAction_DelWM::GetItemState() {
  int32_t state = GetFeatureState();
  // Only an entry that would otherwise be usable is tested against the list, so a hidden entry is
  // not turned into a disabled one here.
  if (state != kDspStateHidden && state != kDspStateDisabled && m_list && m_list->IsPreDefined(CurrentWatermarkName(m_dataMgr)))
    state = kDspStateDisabled;
  // Comes last and outweighs the rest: without an owner or its permission the entry is disabled,
  // whatever state was found above.
  if (!m_owner || !m_owner->HasPermission()) state = kDspStateDisabled;
  return MenuStateFromDisplayState(state);
}

CEditBox_WatermarkSummary::~CEditBox_WatermarkSummary() = default;

LRESULT CEditBox_WatermarkSummary::Refresh(CMsgInfo* message) {
  // Names CEditBox and so goes past the direct base, CEditBox_Summary.
  CEditBox::Refresh(message);
  const std::u16string text = WatermarkSummaryText(m_dataMgr);
  if (HWND window = GetWindow()) {
    const int length = GetWindowTextLengthW(window);
    // One unit more than the length, for the NUL that GetWindowTextW also writes: a text of 5
    // units needs 6.
    std::u16string shown(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    const int copied = GetWindowTextW(window, shown.data(), length + 1);
    // Cuts the buffer to the units copied. With the NUL left in, the comparison below would find a
    // difference every time.
    shown.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    // Setting an unchanged text would still repaint the box and send its change notifications.
    if (shown != text) SetWindowTextW(window, text.c_str());
    TraceSummary(*this, m_dataMgr, text);
  }
  UpdateState();
  return 1;
}

// An empty name means that a click opens no menu.
std::string CEditBox_WatermarkSummary::GetMenuName() {
  return IsButtonEnabledOrMissing(m_dataMgr, m_dialog, kWatermarkButton) ? kSelectWatermarkMenu : std::string();
}

// The list may be null here; it is resolved anew at each activation.
LRESULT CTabLayoutWatermark::OnSetActive(CMsgInfo& message) { return ActivateWatermarkTab(*this, m_list, message); }

LRESULT CTabWatermarkForm::OnSetActive(CMsgInfo& message) { return ActivateWatermarkTab(*this, m_list, message); }

}  // namespace sheetui
