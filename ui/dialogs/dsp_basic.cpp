/*
 * Connects a page's window messages to its control objects and to the option model behind
 * m_dataMgr. Construction reads only layout data; AttachWindow must then come before
 * CreateControls and InitControls, because both use m_window. From there HandleMessage either
 * routes a message through FindControl to a single control or walks the whole of m_controls, as
 * refresh and mnemonic collection do. The order of that vector matters throughout: it decides who
 * claims a message first, who is refreshed first and where validation stops.
 */
#include "ui/dialogs/dsp_basic.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "compat/common_controls.h"
#include "compat/htmlhelp.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kHotKeyTable[] = "HotKeyTable";
constexpr char kDeltaPosActive[] = "IsDeltaPosActive";
constexpr char kUnits[] = "Units";
constexpr char kDefaultOption[] = "DefaultOption";
// The HTML Help window type of the sheet's help.
constexpr WCHAR kHelpWindowType[] = u"main";

}  // namespace

CDspBasic::CDspBasic(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
    : CDspBase(owner, dataMgr, name, permission) {
  std::u16string module;
  UINT id = 0;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) m_resourceId = id;
  m_helpTopic = m_dataMgr->GetLayoutAttrID(kHelpTopic, m_name);
  // Both variables serve again as out-parameters, so they are cleared to keep the template's
  // values out of the title lookup.
  module.clear();
  id = 0;
  if (m_dataMgr->GetResource(m_name, "Name", module, id)) m_dataMgr->LoadStringFromDlls(module, id, m_title);
}

CDspBasic::~CDspBasic() {
  // The standard does not fix the order in which a vector destroys its elements, so this loop
  // enforces creation order. m_toolTip is still alive while the controls go.
  for (auto& control : m_controls) control.reset();
  m_controls.clear();
}

void CDspBasic::SetFocusControl(const std::string& name) { m_focusControl = name; }
HWND CDspBasic::GetWindow() { return m_window; }
UINT CDspBasic::GetResourceID() { return m_resourceId; }
const std::u16string& CDspBasic::GetTitle() { return m_title; }
LONG_PTR CDspBasic::GetUserData() { return m_userData; }
void CDspBasic::SetUserData(LONG_PTR data) { m_userData = data; }

// A control joins m_controls only after Initialize succeeds, so FindControl cannot return it while
// it is still initializing. The tooltip passed on is a member of the page, so its address holds
// for as long as the page does.
void CDspBasic::AddControl(std::unique_ptr<CCtrlBase> control) {
  if (!control) return;
  CToolTip* toolTip = control->IsToolTipEnabled() ? &m_toolTip : nullptr;
  if (!control->Initialize(toolTip)) return;  // hidden already; deleted here
  m_controls.push_back(std::move(control));
}

// DWLP_USER receives a CDspBasic pointer, so whoever reads it back must cast to exactly that type.
// The tooltip is created here because AddControl hands it to controls during their initialization.
void CDspBasic::AttachWindow(HWND window) {
  m_window = window;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  m_toolTip.Create(window, kMaxTipWidth);
}

LRESULT CDspBasic::HandleMessage(CMsgInfo& message) {
  switch (message.GetMessage()) {
    case WM_DESTROY: return OnDestroy(message);
    case WM_DRAWITEM: return OnDrawItem(message);
    case WM_NOTIFY: return OnNotify(message);
    case WM_HELP: return OnHelp(message);
    case WM_CONTEXTMENU: return OnContextMenu(message);
    case WM_COMMAND: OnCommand(message); return 0;
    case WM_HSCROLL: OnHScroll(message); return 0;
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(message);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case kMsgRefresh: return OnRefresh(message);
    case kMsgCollectMnemonics:
      OnCollectMnemonics(message);
      OnNotify(message);
      return 0;
    default: return 0;
  }
}

// Constraints are recomputed before the loop so that the controls read the new states. One nonzero
// answer makes the result nonzero; a page without controls answers 0.
LRESULT CDspBasic::OnRefresh(CMsgInfo& message) {
  m_dataMgr->UpdateConstraints();
  LRESULT result = 0;
  // By index: a control's refresh may send messages that reach the page.
  for (size_t i = 0; i < m_controls.size(); ++i) result |= m_controls[i]->Refresh(&message);
  return result;
}

// The table is rebuilt and overwritten each time, and repeated keys stay in it: "L", "P", "l" and
// three times "P" give "LPlPPP". A control that returns an empty mnemonic leaves no gap.
LRESULT CDspBasic::OnCollectMnemonics(CMsgInfo&) {
  std::string table;
  for (size_t i = 0; i < m_controls.size(); ++i) table += m_controls[i]->GetMnemonic();
  m_dataMgr->SetCurrentOption(kHotKeyTable, table);
  return 1;
}

// HandleMessage does not dispatch WM_INITDIALOG, so this runs only when called directly.
LRESULT CDspBasic::OnInitDialog(CMsgInfo&) { return 0; }

LRESULT CDspBasic::OnNotify(CMsgInfo& message) {
  // HandleMessage also calls this for kMsgCollectMnemonics, whose lParam is no NMHDR, so the
  // message must be checked before the cast.
  if (message.GetMessage() != WM_NOTIFY) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(message.GetLParam());
  if (!header) return 0;
  switch (header->code) {
    case NM_CLICK: return OnClick(message);
    case NM_DBLCLK: return OnDoubleClick(message);
    case LVN_ITEMCHANGED: return OnItemChanged(message);
    case LVN_KEYDOWN: return OnKeyDown(message);
    case TTN_GETDISPINFOW: return OnGetToolTipText(message);
    case UDN_DELTAPOS: return OnDeltaPos(message);
    case DTN_DATETIMECHANGE: return OnDateTimeChange(message);
    default: return 0;
  }
}

LRESULT CDspBasic::OnDrawItem(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(message.GetLParam())) : 0;
}

LRESULT CDspBasic::OnCommand(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnCommand(message) : 0;
}

// FindControl derives no item ID from WM_HSCROLL, so only the target window can select the
// control.
LRESULT CDspBasic::OnHScroll(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnHScroll(message) : 0;
}

LRESULT CDspBasic::OnDateTimeChange(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnDateTimeChange(message) : 0;
}

// The flag lives in the model, not in the page, so arming it through one spin control arms it for
// the others on the page too. Starting from "False", the first notification sets "True" and stops
// here, and the second reaches the control. A notification that no control claims leaves the flag
// alone.
LRESULT CDspBasic::OnDeltaPos(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  if (!control) return 0;
  if (IsDeltaPosActive()) return control->OnDeltaPos(message);
  m_dataMgr->SetCurrentOption(kDeltaPosActive, "True");
  return 0;
}

// A failed read counts as not active, and the comparison is case-sensitive.
bool CDspBasic::IsDeltaPosActive() {
  std::string option;
  return SUCCEEDED(m_dataMgr->GetCurrentOption(kDeltaPosActive, option)) && option == "True";
}

LRESULT CDspBasic::OnClick(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnClick(message) : 0;
}

LRESULT CDspBasic::OnDoubleClick(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnDoubleClick(message) : 0;
}

LRESULT CDspBasic::OnItemChanged(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnItemChanged(message) : 0;
}

LRESULT CDspBasic::OnKeyDown(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnKeyDown(message) : 0;
}

LRESULT CDspBasic::OnGetToolTipText(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnGetToolTipText(message) : 0;
}

LRESULT CDspBasic::OnCtlColorStatic(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  return control ? control->OnCtlColorStatic(message) : 0;
}

LRESULT CDspBasic::InitControls(CMsgInfo& message) {
  for (size_t i = 0; i < m_controls.size(); ++i) m_controls[i]->InitDisplay(&message);
  // Answering 1 leaves the initial focus to the dialog manager, while 0 tells it that the focus
  // has been set here.
  if (m_focusControl.empty()) return 1;
  std::u16string module;
  UINT id = 0;
  try {
    // False means the item has no dialog resource, whereas an unknown name throws; both end in 1.
    // Other exception types pass through.
    if (!m_dataMgr->GetResource(m_focusControl, "Resource", module, id)) return 1;
  } catch (const std::invalid_argument&) {
    // A focus control the layout does not hold: the focus stays.
    return 1;
  }
  SetFocus(GetDlgItem(m_window, static_cast<int>(id)));
  return 0;
}

LRESULT CDspBasic::OnDestroy(CMsgInfo&) {
  std::u16string file;
  // The window query comes first so that HH_CLOSE_ALL, which is not limited to this help file, is
  // sent only when this file's window exists.
  if (m_owner && m_owner->GetHelpFile(file) && !file.empty() &&
      HtmlHelpW(GetDesktopWindow(), file.c_str(), HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(kHelpWindowType))) {
    HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  }
  return 0;
}

LRESULT CDspBasic::OnContextMenu(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  // Titles are searched second, so a control's own window wins over another control's title.
  if (!control) control = FindControlByTitle(message);
  return control ? control->OnContextMenu(message) : 0;
}

LRESULT CDspBasic::OnHelp(CMsgInfo& message) {
  CCtrlBase* control = FindControl(message);
  if (!control) control = FindControlByTitle(message);
  return control ? control->OnHelp(message) : 0;
}

bool CDspBasic::ValidateAll() {
  for (size_t i = 0; i < m_controls.size(); ++i)
    if (!m_controls[i]->Validate()) return false;
  return true;
}

// ValidateAll is virtual, so overriding it changes this answer as well.
bool CDspBasic::CanClose() { return ValidateAll(); }

// The controls' answers are ignored, so none of them can keep the page from being left.
bool CDspBasic::NotifyLeave(CMsgInfo& message) {
  for (size_t i = 0; i < m_controls.size(); ++i) m_controls[i]->OnLeave(&message);
  return true;
}

// Each control is tested by window and then by ID before the next one is tried, so an earlier ID
// match beats a later window match. With ID 911 and the window of item 913, the control for 911 is
// returned if it was added first.
CCtrlBase* CDspBasic::FindControl(CMsgInfo& message) {
  UINT_PTR id = 0;
  switch (message.GetMessage()) {
    case WM_DRAWITEM: id = message.GetWParam(); break;
    case WM_NOTIFY:
      if (const auto* header = reinterpret_cast<const NMHDR*>(message.GetLParam())) id = header->idFrom;
      break;
    // The high word carries the notification code and would spoil the comparison.
    case WM_COMMAND: id = LOWORD(message.GetWParam()); break;
    default: break;
  }
  const HWND target = message.GetTargetWindow();
  for (size_t i = 0; i < m_controls.size(); ++i) {
    CCtrlBase* control = m_controls[i].get();
    if (target && control->IsControlWindow(target)) return control;
    // Zero stands for "no ID", so a command with ID 0 and no window is claimed by nobody.
    if (id != 0 && control->IsControlID(id)) return control;
  }
  return nullptr;
}

CCtrlBase* CDspBasic::FindControlByTitle(CMsgInfo& message) {
  const HWND target = message.GetTargetWindow();
  for (size_t i = 0; i < m_controls.size(); ++i)
    if (m_controls[i]->IsTitleWindow(target)) return m_controls[i].get();
  return nullptr;
}

// Set the user data beforehand, since the factory receives it here. Names for which the factory
// returns null are dropped by AddControl. Controls are appended to those already held.
void CDspBasic::CreateControls() {
  std::list<std::string> names;
  m_dataMgr->EnumLayout(m_name, names, false);
  CCtrCreator creator(m_owner, m_dataMgr);
  for (const std::string& name : names) AddControl(creator.CreateControl(name, m_window, m_name, m_userData));
}

// Only the first listed default counts: with "Inches" first and "Point" current, "Inches" is
// written. If either read fails or the list is empty, the option stays as it is.
void CDspBasic::SyncUnitsDefault() {
  std::vector<std::string> defaults;
  if (FAILED(m_dataMgr->GetFeatureAttribute(kUnits, kDefaultOption, defaults)) || defaults.empty()) return;
  std::string current;
  if (FAILED(m_dataMgr->GetCurrentOption(kUnits, current))) return;
  if (current != defaults.front()) m_dataMgr->SetCurrentOption(kUnits, defaults.front());
}

}  // namespace sheetui
