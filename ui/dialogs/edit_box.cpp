/*
 * Runs edit boxes between a dialog window, the stored text of a CDspInfo and the model behind it.
 * A refresh hooks the window's procedure; after that EN_UPDATE copies what is typed into the
 * CDspInfo, and EN_KILLFOCUS checks it and applies it to the model or puts earlier text back. The
 * character-checking boxes replace that last step with one that shows an error and restores the
 * last accepted text, and they can also be validated on request. The summary box takes no typing
 * focus: gaining focus opens a menu instead.
 */
#include "ui/dialogs/edit_box.h"

#include <cwctype>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/hot_key_event.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr UINT kTitleSuffix = 3;
constexpr char kDeltaPosActive[] = "IsDeltaPosActive";
constexpr char kCancelDown[] = "IsDefultCancelBtnDown";
constexpr char kRelatedControl[] = "*RelatedCtrlID:";
constexpr int kMaxWindowText = 1023;
// The dialog items that are Cancel buttons of the dialogs.
constexpr int kCancelItems[] = {IDCANCEL, 3110, 3033};

// The string modules, for the messages.
std::u16string StringModules(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  dataMgr->GetResourceDllName("String", dlls);
  return dlls;
}

}  // namespace

CEditBox::CEditBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

CEditBox::~CEditBox() { Unsubclass(); }

void CEditBox::Unsubclass() {
  if (!m_previous) return;
  // Our procedure is taken off only while it is the one installed. Writing the old one back over a
  // later hook would cut that hook out of the chain.
  if (m_window && IsWindow(m_window) &&
      GetWindowLongPtrW(m_window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  }
  m_previous = nullptr;
}

LRESULT CEditBox::OnLeave(CMsgInfo*) {
  // Makes ShouldCheck pass over the focus loss that follows; InitDisplay clears it again.
  m_leaving = true;
  return 1;
}

LRESULT CEditBox::InitDisplay(CMsgInfo* message) {
  m_leaving = false;
  return Refresh(message);
}

LRESULT CEditBox::Refresh(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::Refresh(message);
  // Safe to repeat at each refresh, since Subclass returns at once while a previous procedure is
  // held.
  Subclass();
  return result;
}

LRESULT CEditBox::OnCommand(CMsgInfo& message) {
  switch (HIWORD(message.GetWParam())) {
    case EN_KILLFOCUS: return OnKillFocus(message);
    case EN_UPDATE: return StoreText(message);
    default: return 0;
  }
}

void CEditBox::UpdateContent(uint32_t, bool) {
  UpdateTitle();
  CDspInfo* info = GetDspInfo();
  // The control applies this limit to typing, not to text set by program, so IsTextValid tests the
  // length again.
  if (m_window && info) SendMessageW(m_window, EM_LIMITTEXT, info->GetMaxLength(), 0);
  m_checker = std::make_unique<Kppf::CCheckStringCode>(m_dataMgr->GetDeviceModelMgr(), GetFeatureName());
}

void CEditBox::UpdateAppearance() {
  if (CDspInfo* info = GetDspInfo()) {
    const std::u16string text = info->GetText();
    if (m_window) SetWindowTextW(m_window, text.c_str());
  }
  UpdateState();
}

LRESULT CEditBox::StoreText(CMsgInfo&) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  const std::u16string text = GetText();
  // Setting the window's text can itself raise EN_UPDATE; comparing first keeps such an echo from
  // being written back as a change.
  if (text != info->GetText()) info->SetText(text);
  return 1;
}

LRESULT CEditBox::OnKillFocus(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  // Reads the stored text, not the window, relying on StoreText having followed every EN_UPDATE.
  const std::u16string text = info->GetText();
  if (!IsTextValid(text)) {
    m_dataMgr->SetCurrentOption(kDeltaPosActive, "False");
    if (m_window) SendMessageW(m_window, EM_UNDO, 0, 0);
    // The text is fetched again because the undo can raise EN_UPDATE and so change what is stored;
    // the length of `text` could put the caret in the wrong place.
    const auto end = static_cast<WPARAM>(info->GetText().size());
    if (m_window) SendMessageW(m_window, EM_SETSEL, end, static_cast<LPARAM>(end));
  } else if (info->ApplyToModel()) {
    message.PostRefresh();
  }
  // Ends the undo history here, so that a later EM_UNDO cannot reach back past this focus loss.
  if (m_window) SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

bool CEditBox::IsTextValid(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  // Both bounds are inclusive and count UTF-16 units: with a minimum of 1 and a maximum of 8,
  // empty text and 9 units fail while 8 pass. Characters are examined only once the length fits.
  return text.size() >= info->GetMinLength() && text.size() <= info->GetMaxLength() && CheckCharacters(text);
}

bool CEditBox::CheckCharacters(const std::u16string&) { return true; }

std::u16string CEditBox::GetText() {
  if (!m_window) return {};
  // One element more than the longest text, for the terminator; anything longer is cut to 1023
  // units.
  WCHAR buffer[kMaxWindowText + 1] = {};
  const int n = GetWindowTextW(m_window, buffer, kMaxWindowText + 1);
  return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

void CEditBox::SetText(const std::u16string& text) {
  if (!m_window) return;
  SetWindowTextW(m_window, text.c_str());
  SendMessageW(m_window, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

bool CEditBox::CheckValueText(std::u16string&) { return false; }

void CEditBox::ShowError() {}

// Turns the related control's name from the layout into a dialog item id and compares that item
// with the focus. A missing name, a failed lookup or an id of 0 counts as not related.
bool CEditBox::IsFocusOnRelated() {
  const std::string related = m_dataMgr->GetLayoutAttrID(kRelatedControl, m_name);
  if (related.empty()) return false;
  std::u16string module;
  UINT id = 0;
  if (!m_dataMgr->GetResource(related, "Resource", module, id) || id == 0) return false;
  const HWND focus = GetFocus();
  return focus && focus == GetDlgItem(m_dialog, static_cast<int>(id));
}

// Only a focus loss can be excused from checking; any other message is checked. The excuses are a
// check already showing its error, a dialog being left, a pending cancel, and focus moving to the
// related control, which still gets a refresh.
bool CEditBox::ShouldCheck(CMsgInfo* message) {
  if (!message) return false;
  if (message->GetMessage() != WM_COMMAND || HIWORD(message->GetWParam()) != EN_KILLFOCUS) return true;
  if (m_checkSuppressed || m_leaving) return false;
  if (IsCancelPending()) return false;
  if (IsFocusOnRelated()) {
    message->PostRefresh();
    return false;
  }
  return true;
}

bool CEditBox::IsCancelPending() {
  const HWND focus = GetFocus();
  if (!focus) return false;
  for (int id : kCancelItems) {
    // `focus` is not null here, so an id the dialog lacks, for which GetDlgItem gives null, never
    // matches.
    if (focus != GetDlgItem(m_dialog, id)) continue;
    std::string down;
    // Focus on one of this dialog's Cancel items is not enough: the option must also read "True".
    // The button is then posted this control's id. The parent's IDCANCEL below needs focus alone.
    if (SUCCEEDED(m_dataMgr->GetCurrentOption(kCancelDown, down)) && down == "True") {
      PostMessageW(focus, kMsgControlPrivate, 0, static_cast<LPARAM>(m_controlId));
      return true;
    }
  }
  const HWND parent = GetParent(m_dialog);
  return parent && focus == GetDlgItem(parent, IDCANCEL);
}

LRESULT CEditBox::WindowProc(CMsgInfo& message) {
  CHotKeyEvent hotKeys(message, m_dataMgr, this, m_window, m_dialog);
  if (hotKeys.Process()) return 0;
  // Both are copied before Unsubclass clears m_previous, so that WM_NCDESTROY still reaches the
  // window's former procedure.
  const HWND window = m_window;
  const WNDPROC previous = m_previous;
  if (message.GetMessage() == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  // An HRESULT as the answer keeps its sign.
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, window, message.GetMessage(), message.GetWParam(), message.GetLParam());
}

void CEditBox::Subclass() {
  if (m_previous || !m_window) return;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  // Stored as a CCtrlBase pointer, so whoever reads it must cast back to exactly that type; a cast
  // straight to a derived class could give a wrong address.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
}

// ---------------------------------------------------------------- character-checking boxes

void CEditBox::ResetLastAccepted() {
  // Sets the text a refusal falls back to before any edit has been accepted; a failed read leaves
  // it empty.
  std::u16string value;
  if (SUCCEEDED(m_dataMgr->GetCurrentOptionW(GetFeatureName(), value))) m_lastAccepted = value;
  else m_lastAccepted.clear();
}

LRESULT CEditBox::CheckedKillFocus(CMsgInfo& message) {
  if (!ShouldCheck(&message)) return 1;
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  // Unlike the plain box, this takes the window's text, and stores it again only after it has
  // passed.
  const std::u16string text = GetText();
  if (IsTextValid(text)) {
    m_lastAccepted = text;
    info->SetText(text);
    info->ApplyToModel();
    message.PostRefresh();
  } else {
    m_dataMgr->SetCurrentOption(kDeltaPosActive, "False");
    ShowError();
    SetText(m_lastAccepted);
    if (m_window) SetFocus(m_window);
  }
  return 1;
}

bool CEditBox::CheckedValidate() {
  CDspInfo* info = GetDspInfo();
  // A box without info, or in any state but normal, passes, so it cannot hold the dialog back.
  if (!info || info->GetState() != kDspStateNormal) return true;
  if (IsTextValid(GetText())) return true;
  // Showing the error can take focus from the box and raise EN_KILLFOCUS. The flag makes
  // ShouldCheck ignore it, which prevents a second error from within the first.
  m_checkSuppressed = true;
  ShowError();
  if (m_window) SetFocus(m_window);
  SetText(m_lastAccepted);
  m_checkSuppressed = false;
  return false;
}

bool CEditBoxSBCS::Validate() { return CheckedValidate(); }

LRESULT CEditBoxSBCS::InitDisplay(CMsgInfo* message) {
  const LRESULT result = CEditBox::InitDisplay(message);
  ResetLastAccepted();
  return result;
}

LRESULT CEditBoxSBCS::OnKillFocus(CMsgInfo& message) { return CheckedKillFocus(message); }

// Without a checker (before the first refresh) no character is refused.
bool CEditBoxSBCS::CheckCharacters(const std::u16string& text) {
  return !m_checker || m_checker->IsValidW(text.c_str(), true);
}

void CEditBoxSBCS::ShowError() {
  Kppf::CCstMessage_54 box(m_dataMgr, StringModules(m_dataMgr), m_dialog, GetFeatureName());
  box.Show();
}

bool CEditBoxMBCS::Validate() { return CheckedValidate(); }

LRESULT CEditBoxMBCS::InitDisplay(CMsgInfo* message) {
  const LRESULT result = CEditBox::InitDisplay(message);
  ResetLastAccepted();
  return result;
}

LRESULT CEditBoxMBCS::OnKillFocus(CMsgInfo& message) { return CheckedKillFocus(message); }

LRESULT CEditBoxMBCS::StoreText(CMsgInfo& message) {
  std::u16string text = GetText();
  // SetText can raise EN_UPDATE and bring control back here before this call ends, so the cut text
  // must be one that LimitBytes leaves alone.
  if (LimitBytes(text)) SetText(text);
  return CEditBox::StoreText(message);
}

bool CEditBoxMBCS::CheckCharacters(const std::u16string& text) {
  return !m_checker || m_checker->IsValidW(text.c_str(), false);
}

void CEditBoxMBCS::ShowError() {
  Kppf::CCstMessage_24 box(m_dataMgr, StringModules(m_dataMgr), m_dialog, GetFeatureName());
  box.Show();
}

// Here the maximum length counts bytes in the model's code page. With a maximum of 8 and two-byte
// characters, five of them pass the unit count in IsTextValid but take 10 bytes.
bool CEditBoxMBCS::LimitBytes(std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
  if (!info || !model) return false;
  return Kppf::TruncateToByteLimit(text, Kppf::GetModelCodePage(*model), info->GetMaxLength());
}

// ---------------------------------------------------------------- summary boxes

LRESULT CSubClass_Summary::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Answered without being passed on, so the edit control's own context menu does not open.
    case WM_CONTEXTMENU:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 1;
    default: return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
}

// The box's procedure was installed after the summary hook, so it comes off first, before the
// members are destroyed. The base destructor then finds nothing to undo.
CEditBox_Summary::~CEditBox_Summary() { Unsubclass(); }

LRESULT CEditBox_Summary::InitDisplay(CMsgInfo* message) {
  // Once: attached again over the box's own procedure, each would hand
  // every message to the other.
  if (m_window && m_summarySubclass.GetWindow() != m_window) m_summarySubclass.Attach(m_window);
  m_leaving = false;
  return Refresh(message);
}

LRESULT CEditBox_Summary::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) != EN_SETFOCUS) return CEditBox::OnCommand(message);
  const HWND next = GetNextDlgTabItem(m_dialog, m_window, FALSE);
  // Focus moves on before the menu opens, so the box does not keep it. If the search finds only
  // the box itself, null drops the keyboard focus altogether.
  SetFocus(next && next != m_window ? next : nullptr);
  if (OpenMenu(GetMenuName())) message.PostRefresh();
  return 1;
}

LRESULT CEditBox_Summary::OnCtlColorStatic(CMsgInfo& message) {
  const auto dc = reinterpret_cast<HDC>(message.GetWParam());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // A system brush, owned by Windows: it must not be deleted. Read-only and disabled edits ask for
  // their colours through this message, and these make them look like an ordinary window.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

std::unique_ptr<CMenuEntry> CEditBox_Summary::CreateMenu(const std::string& name) {
  CCtrCreator creator(m_owner, m_dataMgr);
  return creator.CreateMenu(m_dialog, 24, name, 1);  // a *Menu:, ids from 1
}

bool CEditBox_Summary::OpenMenu(const std::string& name) {
  if (name.empty()) return false;
  std::unique_ptr<CMenuEntry> entry = CreateMenu(name);
  // A null entry or one that is not a CMenu opens nothing, yet the answer is still true: it tells
  // only that a name was given. The entry is destroyed on return.
  if (auto* menu = dynamic_cast<CMenu*>(entry.get())) menu->OpenBelow(m_window);
  return true;
}

// ---------------------------------------------------------------- text routines

std::u16string ConvertLineBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Expects bare "\n": "a\nb" becomes "a\r\nb", but an existing "\r\n" would become "\r\r\n", as
    // the character before is not looked at.
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

bool IsAllWhiteSpace(const std::u16string& text) {
  // Empty text answers false; without this the loop would find no offending character and answer
  // true.
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!std::iswspace(static_cast<wint_t>(c))) return false;
  }
  return true;
}

}  // namespace sheetui
