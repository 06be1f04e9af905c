/*
 * Carries a push button from its caption to its click. ApplyChanges hooks the window through
 * Subclass, so messages pass WindowProc before the window's own procedure, until Unsubclass undoes
 * it. A click arrives in OnCommand, which reads the feature's action values and hands the target
 * to a menu, a dialog or property sheet, or a defaults command. For Cancel and defaults buttons,
 * WindowProc also shares the kCancelDown option and m_pendingEditId with the edit boxes. The
 * derived classes vary only the icon, the menu's anchor and the caption suffix.
 */
#include "ui/dialogs/button.h"

#include <vector>

#include "compat/htmlhelp.h"
#include "compat/icon.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

namespace {

constexpr char kAction[] = "*Action:";
constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kCancelDown[] = "IsDefultCancelBtnDown";
constexpr UINT kActionSuffix = 4;
constexpr WORD kSummaryIcon = 3045;

}  // namespace

CButton::CButton(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                 const std::string& page)
    : CCtrlBase(owner, dataMgr, dialog, name, 0), m_pageName(page) {}

// The window may outlive this object, and its user data would then still point here.
CButton::~CButton() { Unsubclass(); }

void CButton::Unsubclass() {
  // m_previous doubles as the "subclassed" flag, so a second call does nothing.
  if (!m_previous) return;
  if (m_window && IsWindow(m_window) &&
      GetWindowLongPtrW(m_window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  }
  m_previous = nullptr;
}

LRESULT CButton::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CButton::OnCommand(CMsgInfo& message) {
  const std::string feature = GetFeatureName();
  // Tested before the action is read, since Help needs none; this path posts no refresh.
  if (feature == "Help") {
    ShowHelp(message);
    if (m_window) SetFocus(m_window);
    return 0;
  }
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttribute(feature, kAction, values))) return 1;
  // An action without a value only focuses the button.
  const std::string action = values.empty() ? std::string() : values[0];
  // values[0] is the action, values[1] its target; a third value, the start page, matters only to
  // OpenDialogOrSheet.
  const std::string target = values.size() > 1 ? values[1] : std::string();
  if (action == "OpenMenu") {
    OpenMenu(target);
    SetFocus(GetButtonWindow());
  } else if (action == "OpenDialog") {
    OpenDialogOrSheet(target);
    SetFocus(GetButtonWindow());
  } else if (action == "DefaultAll") {
    OnDefaultAll();
    SetFocus(GetButtonWindow());
  } else if (action == "Default") {
    // Focus moves first here, unlike the branches above: SetFocus sends the kill-focus at once, so
    // whatever the field being left does with its text happens before the defaults are set.
    SetFocus(GetButtonWindow());
    OnDefault();
  } else {
    SetFocus(GetButtonWindow());
  }
  message.PostRefresh();
  return 1;
}

void CButton::ApplyChanges(uint32_t flags, bool synced) {
  if (flags & kChangedFeature) UpdateContent(flags, synced);
  UpdateAppearance();
  Subclass();
}

UINT CButton::GetTitleID() { return GetControlID(); }

std::u16string CButton::LoadTitleText() {
  // Cleared on each load, then set again if due. With string 4 as "...", "&More" becomes
  // "&More..." for an OpenDialog button but stays "&More" for OpenVersions.
  SetStringID(0);
  if (HasAction() && GetFeatureName() != "OpenVersions") SetStringID(kActionSuffix);
  return CCtrlBase::LoadTitleText();
}

void CButton::SetTitleFont() {}

int32_t CButton::AdjustStateForDataType(int32_t state) {
  const std::string feature = GetFeatureName();
  if (feature == "OK" || feature == "Cancel" || feature == "Help" || HasAction()) return state;
  return CCtrlBase::AdjustStateForDataType(state);
}

const std::string& CButton::GetPageName() { return m_pageName; }

std::unique_ptr<CMenuEntry> CButton::CreateMenu(const std::string& name) {
  CCtrCreator creator(m_owner, m_dataMgr);
  return creator.CreateMenu(m_dialog, 24, name, 1);  // a *Menu:, ids from 1
}

HWND CButton::GetMenuAnchor() { return GetButtonWindow(); }

void CButton::OpenMenu(const std::string& name) {
  std::unique_ptr<CMenuEntry> entry = CreateMenu(name);
  // The cast gives null both for a missing entry and for one that is no menu. The entry lives
  // until OpenBelow returns.
  if (auto* menu = dynamic_cast<CMenu*>(entry.get())) menu->OpenBelow(GetMenuAnchor());
}

void CButton::OpenDialogOrSheet(const std::string& name) {
  const bool permission = m_owner && m_owner->HasPermission();
  std::unique_ptr<CDspBase> made = CreateDialogByName(m_owner, m_dataMgr, permission, name);
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return;
  dialog->SetParentInfo(m_dialog);
  std::vector<std::string> values;
  // Three values are action, target and start page; an action with only a target has two and runs
  // as a dialog.
  const bool sheet = SUCCEEDED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kAction, values)) && values.size() == 3;
  auto* propSheet = dynamic_cast<CDspPropSheet*>(dialog);
  if (sheet && propSheet) {
    CUICmd_OpenPropSheet(propSheet, m_dataMgr, GetFeatureName()).Execute();
  } else {
    // A dialog that is no property sheet runs as a dialog even when the
    // action names a start page.
    CUICmd_OpenDlg(dialog, m_dataMgr).Execute();
  }
}

void CButton::OnDefault() {
  CUICmd_Default(m_dataMgr, m_owner ? m_owner->GetUIMode() : 0, 0, m_pageName).Execute();
}

// Differs from OnDefault in what it spares: in the tests DefColor returns to "Mono" either way,
// while DefExternal keeps "High" here and drops to "Low" with OnDefault.
void CButton::OnDefaultFuncID1646() {
  CUICmd_Default_FuncID1646(m_dataMgr, m_owner ? m_owner->GetUIMode() : 0, 0, m_pageName).Execute();
}

void CButton::OnDefaultAll() { CUICmd_DefaultAll(m_dataMgr, m_owner ? m_owner->GetUIMode() : 0, 1).Execute(); }

LRESULT CButton::ShowHelp(CMsgInfo& message) {
  std::string pressed;
  // Help asked for by key goes to the control's own help instead of the page's topic.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("IsHelpHotKeyDown", pressed)) && pressed == "True") {
    return CCtrlBase::OnHelp(message);
  }
  std::u16string file;
  if (!m_owner || !m_owner->GetHelpFile(file)) file.clear();
  const std::string topic = m_dataMgr->GetLayoutAttrID(kHelpTopic, m_pageName);
  if (!topic.empty()) {
    // Topic "edits.htm" gives the help file's name followed by "::edits.htm".
    const std::u16string target = file + u"::" + Kppf::Utf8ToWide(topic);
    HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
  }
  return 0;
}

HWND CButton::GetButtonWindow() { return GetWindow(); }

void CButton::Subclass() {
  // Hooking twice would store ControlWindowProc as its own predecessor, and forwarded messages
  // would come back without end.
  if (m_previous || !m_window) return;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  // With two base classes the address depends on the pointer type, so a reader of the user data
  // must cast back to CCtrlBase*.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
}

bool CButton::IsCancelOrDefaults() {
  const std::string feature = GetFeatureName();
  // These are feature names, not actions: a feature BtnDefaultAll whose action is DefaultAll does
  // not count.
  return feature == "Defaults" || feature == "Cancel" || feature == "DefaultAll";
}

LRESULT CButton::WindowProc(CMsgInfo& message) {
  const UINT msg = message.GetMessage();
  if (msg == kMsgControlPrivate) {
    m_pendingEditId = static_cast<UINT>(static_cast<uint64_t>(message.GetLParam()) & 0xFFFFFFFFu);
    return 1;
  }
  if (msg == WM_LBUTTONDOWN && IsCancelOrDefaults()) {
    // Must be set before the message is forwarded: the button's own procedure takes the focus, and
    // the edit box losing it looks at this option.
    m_dataMgr->SetCurrentOption(kCancelDown, "True");
  } else if (msg == WM_LBUTTONUP && IsCancelOrDefaults()) {
    // Reset before the kill-focus is posted below, or the edit box would put off its check again.
    m_dataMgr->SetCurrentOption(kCancelDown, "False");
    const LPARAM point = message.GetLParam();
    // The signed cast keeps positions left of or above the button negative: 0xFFFD is -3, not
    // 65533.
    const int x = static_cast<int16_t>(LOWORD(point));
    const int y = static_cast<int16_t>(HIWORD(point));
    RECT client{};
    GetClientRect(m_window, &client);
    // Right and bottom edges count as outside: at width 50, x = 49 is inside and x = 50 is not.
    const bool outside = x < 0 || y < 0 || x >= client.right - client.left || y >= client.bottom - client.top;
    if (outside && m_pendingEditId != 0) {
      PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(m_pendingEditId, EN_KILLFOCUS), 0);
      // Cleared so that another release outside posts nothing.
      m_pendingEditId = 0;
    }
  }
  const HWND window = m_window;
  // Copied because Unsubclass clears m_previous, yet WM_NCDESTROY must still reach the old
  // procedure.
  const WNDPROC previous = m_previous;
  if (msg == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  if (!previous) return DefWindowProcW(window, msg, message.GetWParam(), message.GetLParam());
  return CallWindowProcW(previous, window, msg, message.GetWParam(), message.GetLParam());
}

// ---------------------------------------------------------------- summary and DOT buttons

CButtonSummary::CButtonSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name, const std::string& page, const std::string& anchor)
    : CButton(owner, dataMgr, dialog, name, page), m_anchorName(anchor) {}

LRESULT CButtonSummary::InitDisplay(CMsgInfo* message) {
  std::u16string dlls;
  if (m_window && m_dataMgr->GetResourceDllName("Layout", dlls)) {
    if (const HMODULE module = m_dataMgr->LoadResourceModule(dlls, kSummaryIcon, RT_GROUP_ICON, 0)) {
      // LR_SHARED leaves the icon to the system, so it is not destroyed here and repeated calls
      // load no further copies.
      if (HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(kSummaryIcon), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE))
        SendMessageW(m_window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
  }
  return Refresh(message);
}

HWND CButtonSummary::GetMenuAnchor() {
  std::u16string module;
  UINT id = 0;
  if (m_dataMgr->GetResource(m_anchorName, "Resource", module, id) && id != 0) {
    // An anchor can have a resource ID and still be no child of the dialog, such as the page
    // itself; the button then serves as anchor.
    if (HWND anchor = GetDlgItem(m_dialog, static_cast<int>(id))) return anchor;
  }
  return GetButtonWindow();
}

std::u16string CButton_DOT::LoadTitleText() {
  // Goes past CButton's version, so HasAction is not asked and a button without an action gets the
  // suffix too.
  SetStringID(kActionSuffix);
  return CCtrlBase::LoadTitleText();
}

}  // namespace sheetui
