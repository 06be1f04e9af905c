/*
 * Wraps one tooltip control. Create makes the window and fixes the record size; the tool methods
 * then fill a TOOLINFOW through Record and pass it on through Send. Create has to succeed first,
 * because without a window Send answers 0 and tools are refused. The control finds a tool again by
 * parent and id, so an update must use the id its tool was added with: the caller's number for a
 * rectangle, the window handle for a window.
 */
#include "ui/dialogs/tool_tip.h"

#include "compat/commctrl.h"
#include "compat/common_controls.h"
#include "framework/platform/host_detection.h"
#include "ui/entry/dll_entry.h"

namespace sheetui {

namespace {

// "&" shown as it is, and tips also over windows that are not active.
constexpr DWORD kToolTipStyle = WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP;

}  // namespace

CToolTip::~CToolTip() = default;

bool CToolTip::Create(HWND parent, int32_t maxTipWidth) {
  m_parent = parent;
  // Windows 2000's tooltip refuses the record's later fields.
  m_recordSize = Kppf::GetWindowsVersionClass() == Kppf::kWindows2000 ? TTTOOLINFOW_V2_SIZE : TTTOOLINFOW_V3_SIZE;
  const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  // The common controls have to register the tooltip class before CreateWindowExW can use its
  // name.
  InitCommonControlsEx(&init);
  m_toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, kToolTipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, ModuleHandle(), nullptr);
  if (!m_toolTip) return false;
  if (maxTipWidth != 0) SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, static_cast<LPARAM>(maxTipWidth));
  return true;
}

TOOLINFOW CToolTip::Record(UINT flags, UINT_PTR id) const {
  TOOLINFOW record{};
  record.cbSize = m_recordSize;
  record.uFlags = flags;
  record.hwnd = m_parent;
  record.uId = id;
  return record;
}

LRESULT CToolTip::Send(UINT message, WPARAM wParam, TOOLINFOW& record) const {
  if (!m_toolTip) return 0;
  return SendMessageW(m_toolTip, message, wParam, reinterpret_cast<LPARAM>(&record));
}

bool CToolTip::AddTool(UINT_PTR id, const RECT& rect, LPCWSTR text) {
  // With TTF_SUBCLASS the tooltip watches the mouse messages of the tool's window itself, so
  // nobody has to relay them.
  TOOLINFOW record = Record(TTF_SUBCLASS, id);
  record.rect = rect;
  record.lpszText = const_cast<LPWSTR>(text);
  return Send(TTM_ADDTOOLW, 0, record) != 0;
}

bool CToolTip::AddWindowTool(HWND window, LPCWSTR text) {
  // TTF_IDISHWND makes the control read uId as a window handle and take the whole window as the
  // tool, so the rectangle stays zero.
  TOOLINFOW record = Record(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  record.lpszText = const_cast<LPWSTR>(text);
  return Send(TTM_ADDTOOLW, 0, record) != 0;
}

bool CToolTip::AddWindow(HWND window) {
  TOOLINFOW record = Record(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  record.hinst = ModuleHandle();
  // This value is a marker and not a text: the window in the record's hwnd, the parent, is asked
  // for the words.
  record.lpszText = LPSTR_TEXTCALLBACKW;
  return Send(TTM_ADDTOOLW, 0, record) != 0;
}

void CToolTip::SetToolText(HWND window, LPCWSTR text) {
  TOOLINFOW record = Record(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  record.hinst = ModuleHandle();
  record.lpszText = const_cast<LPWSTR>(text);
  Send(TTM_UPDATETIPTEXTW, 0, record);
  // TTM_UPDATE carries no record and goes past Send, so it needs its own check for the window.
  if (m_toolTip) SendMessageW(m_toolTip, TTM_UPDATE, 0, 0);
}

void CToolTip::SetRectToolText(UINT_PTR id, LPCWSTR text) {
  TOOLINFOW record = Record(TTF_SUBCLASS, id);
  record.lpszText = const_cast<LPWSTR>(text);
  Send(TTM_UPDATETIPTEXTW, 0, record);
}

void CToolTip::SetToolRect(UINT_PTR id, const RECT& rect) {
  // No text is set, because TTM_NEWTOOLRECTW uses the record only to find the tool and to read its
  // new rectangle.
  TOOLINFOW record = Record(TTF_SUBCLASS, id);
  record.rect = rect;
  Send(TTM_NEWTOOLRECTW, 0, record);
}

}  // namespace sheetui
