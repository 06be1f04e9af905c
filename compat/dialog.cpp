/*
 * Builds dialog windows from parsed templates, passes their messages to the dialog procedure, and
 * runs modal dialogs from a scripted user. LoadTemplate parses the resource; Create then makes the
 * window, its font and items and sends WM_INITDIALOG. DefDlgProcW finds the procedure in the
 * window's extra bytes and falls back on DefaultHandling. A locked table shared by all threads
 * maps each dialog to its font, default id and end record. EndDialog only marks that record and
 * hides the window; RunModal notices the mark between actions, and DialogBoxParamW then destroys
 * the dialog.
 */
#include "compat/dialog.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "compat/codepage.h"
#include "compat/dialog_manager.h"
#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/window_geometry.h"
#include "compat/window_manager.h"
#include "compat/window_state.h"

namespace {

using compat::dialog::ModalEnd;
using compat::window::Table;

// Messages whose answer is the dialog procedure's own when it handled them.
constexpr UINT kWmQueryDragIcon = 0x0037;
constexpr UINT kWmCompareItem = 0x0039;
constexpr UINT kWmVKeyToItem = 0x002E;
constexpr UINT kWmCharToItem = 0x002F;
constexpr WORD kBnClicked = 0;

// Lives from WM_NCCREATE until the last running DefDlgProcW call returns after WM_NCDESTROY.
// WM_SETFONT changes only `font`, so a caller's font is not deleted here, and the template's font
// is still deleted after being replaced. `end` is shared with DialogBoxParamW, which reads the
// result after this entry is gone.
struct DialogState {
  HFONT ownedFont = nullptr;  // made from the template's FONT; deleted with the dialog
  HFONT font = nullptr;       // WM_GETFONT
  WORD defId = IDOK;
  std::shared_ptr<ModalEnd> end;
  int depth = 0;      // DefDlgProcW calls running for the dialog
  bool gone = false;  // WM_NCDESTROY came: dropped when the last call returns
};

// The mutex is not recursive and DefDlgProcW takes it for every message, so it must be released
// before anything that can send a message to a dialog.
struct DialogTable {
  std::mutex mutex;
  std::map<HWND, DialogState> states;
};

DialogTable& Dialogs() {
  static auto* table = new DialogTable;  // dialogs may outlive static destructors
  return *table;
}

thread_local std::string lastTemplateError;

// The dialog procedure of the dialog being made on this thread, taken by
// its first message.
thread_local DLGPROC pendingProc = nullptr;
thread_local bool procPending = false;

// The 8 bytes at `index` of the window's extra bytes, read and written
// without touching the last error.
bool ReadSlot(HWND h, int index, LONG_PTR& out) {
  auto& table = Table();
  auto lock = table.Lock();
  const compat::window::Window* w = table.Find(h);
  // All 8 bytes must lie inside the extra bytes: index 8 needs at least 16 of them. A window that
  // is gone or has too few gives false and leaves `out` alone. The bytes need not be aligned for a
  // LONG_PTR, hence memcpy.
  if (!w || index < 0 || w->extra.size() < static_cast<size_t>(index) + sizeof(LONG_PTR)) return false;
  std::memcpy(&out, w->extra.data() + index, sizeof out);
  return true;
}

bool WriteSlot(HWND h, int index, LONG_PTR value) {
  auto& table = Table();
  auto lock = table.Lock();
  compat::window::Window* w = table.Find(h);
  if (!w || index < 0 || w->extra.size() < static_cast<size_t>(index) + sizeof(LONG_PTR)) return false;
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return true;
}

// For these the procedure's return value is itself the answer, such as a brush or an item index.
// Sent through DWLP_MSGRESULT it would be lost, and the caller would normally receive 0.
bool AnswersItself(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == kWmCompareItem || message == kWmVKeyToItem || message == kWmCharToItem ||
         message == kWmQueryDragIcon;
}

// Called at program start and again by each Create, since a dialog made from another file's static
// initializer may come before the one below; call_once registers the class a single time.
void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogClassName;
    RegisterClassW(&wc);
  });
}

// The platform has the dialog class before any program runs, as it has its
// controls' (compat/controls.cpp): a window of that class can be made
// before the first dialog is.
[[maybe_unused]] const bool kDialogClassRegistered = [] {
  RegisterDialogClass();
  return true;
}();

LRESULT DefaultHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: {
      // Closing is only a request: the procedure gets the same WM_COMMAND as from a cancel button
      // and decides whether to end the dialog. If it does nothing, the dialog stays open.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kBnClicked), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      auto& dialogs = Dialogs();
      std::lock_guard lock(dialogs.mutex);
      auto it = dialogs.states.find(dialog);
      return MAKELRESULT(it == dialogs.states.end() ? static_cast<WORD>(IDOK) : it->second.defId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      auto& dialogs = Dialogs();
      std::lock_guard lock(dialogs.mutex);
      auto it = dialogs.states.find(dialog);
      if (it != dialogs.states.end()) it->second.defId = static_cast<WORD>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND to = nullptr;
      if (LOWORD(static_cast<DWORD>(lParam))) {
        to = reinterpret_cast<HWND>(wParam);
      } else {
        HWND focus = GetFocus();
        to = GetNextDlgTabItem(dialog, focus && IsChild(dialog, focus) ? focus : nullptr, wParam != 0);
      }
      if (to && IsChild(dialog, to)) SetFocus(to);
      return 0;
    }
    case WM_SETFOCUS: {
      if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) SetFocus(first);
      return 0;
    }
    case WM_SETFONT: {
      auto& dialogs = Dialogs();
      std::lock_guard lock(dialogs.mutex);
      auto it = dialogs.states.find(dialog);
      if (it != dialogs.states.end()) it->second.font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      auto& dialogs = Dialogs();
      std::lock_guard lock(dialogs.mutex);
      auto it = dialogs.states.find(dialog);
      return it == dialogs.states.end() ? 0 : reinterpret_cast<LRESULT>(it->second.font);
    }
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

// The dialog base units of MapDialogRect (compat/window_geometry.h), for
// a place that is mapped before there is a window.
SIZE BaseUnits() {
  const compat::DisplaySettings display = compat::System::Current().display().settings();
  // MulDiv rounds to nearest: at 144 dpi the 6 by 13 pixels become 9 by 20, the latter from 19.5.
  return SIZE{MulDiv(6, display.dpiX, 96), MulDiv(13, display.dpiY, 96)};
}

RECT UnitsToPixels(const compat::DialogUnits& u) {
  const SIZE base = BaseUnits();
  // The edges are scaled, not the width, so items that touch in units also touch in pixels. With a
  // base width of 6, x 1 and width 1 give left 2 and right 3, one pixel wide, where the width
  // scaled alone would give 2.
  return RECT{MulDiv(u.x, base.cx, 4), MulDiv(u.y, base.cy, 8), MulDiv(u.x + u.width, base.cx, 4),
              MulDiv(u.y + u.height, base.cy, 8)};
}

std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace

namespace compat {

std::string LastDialogTemplateError() { return lastTemplateError; }

}  // namespace compat

namespace compat::dialog {

void SetTemplateError(std::string text) { lastTemplateError = std::move(text); }

std::string TemplateLabel(LPCWSTR templateName) {
  // Tested first because IS_INTRESOURCE also accepts null, which would then be labelled as dialog
  // 0.
  if (!templateName) return "dialog (null)";
  if (IS_INTRESOURCE(templateName))
    return "dialog " + std::to_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(templateName)));
  return "dialog \"" + Utf16ToUtf8(templateName) + "\"";
}

bool LoadTemplate(HINSTANCE instance, LPCWSTR templateName, const std::string& label, DialogTemplate& out) {
  HRSRC resource = templateName ? FindResourceW(instance, templateName, RT_DIALOG) : nullptr;
  if (!resource) {
    // Read before the message is built and put back after it, so nothing in between can change the
    // error the caller sees.
    const DWORD error = templateName ? GetLastError() : ERROR_RESOURCE_NAME_NOT_FOUND;
    SetTemplateError(label + ": no such template");
    SetLastError(error);
    return false;
  }
  HGLOBAL data = LoadResource(instance, resource);
  const auto* bytes = static_cast<const char*>(LockResource(data));
  const DWORD size = SizeofResource(instance, resource);
  std::string error;
  if (!bytes || !ParseDialogTemplate(std::string_view(bytes, size), out, error)) {
    SetTemplateError(label + ": " + (bytes ? error : "the resource cannot be read"));
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// Many steps here run caller code that may destroy the dialog, so IsWindow is asked again before
// going on. The order matters: the font comes before the items so that each can be sent it, and
// the items before WM_INITDIALOG so that the procedure finds them.
HWND Create(const DialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC dialogProc, LPARAM initParam,
            const CreateOptions& options) {
  RegisterDialogClass();
  if (parent == GetDesktopWindow()) parent = nullptr;
  if (parent && !IsWindow(parent)) {
    SetTemplateError(options.label + ": the parent is no window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const DWORD style = options.style.value_or(t.style);
  // The place: dialog units to pixels, from the parent's or owner's
  // client area.
  const RECT pixels = UnitsToPixels(t.units);
  int x = pixels.left, y = pixels.top;
  const int width = pixels.right - pixels.left, height = pixels.bottom - pixels.top;
  if (options.position) {
    x = options.position->x;
    y = options.position->y;
  } else if (!(style & WS_CHILD)) {
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (style & DS_CENTER) {
      RECT area{};
      if (owner) {
        GetWindowRect(owner, &area);
      } else {
        const DisplaySettings display = System::Current().display().settings();
        area = RECT{0, 0, display.screenWidth, display.screenHeight};
      }
      // An owner from 100 to 900 and a dialog 360 wide give 100 + (800 - 360) / 2 = 320. A dialog
      // larger than the area starts outside it, to the left or above.
      x = area.left + (area.right - area.left - width) / 2;
      y = area.top + (area.bottom - area.top - height) / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
      POINT origin{0, 0};
      ClientToScreen(owner, &origin);
      x += origin.x;
      y += origin.y;
    }
  }

  const bool wantVisible = (style & WS_VISIBLE) != 0;
  auto font = std::unique_ptr<std::remove_pointer_t<HFONT>, BOOL (*)(HGDIOBJ)>(nullptr, &DeleteObject);
  if (t.hasFont) {
    LOGFONTW lf{};
    // A negative height means that of the characters, without the leading inside the cell: 9
    // points at 96 dpi give -12.
    lf.lfHeight = -MulDiv(t.pointSize, System::Current().display().settings().dpiY, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, t.faceName.data(), t.faceName.size() * sizeof(char16_t));
    font.reset(CreateFontIndirectW(&lf));
  }

  // CreateWindowExW calls DefDlgProcW before it returns, so the procedure has to be waiting here;
  // WM_NCCREATE moves it into the window. WS_VISIBLE is held back until the items exist and
  // WM_INITDIALOG has run.
  pendingProc = dialogProc;
  procPending = true;
  HWND dialog = CreateWindowExW(t.exStyle, kDialogClassName, t.caption.c_str(), style & ~WS_VISIBLE, x, y, width,
                                height, parent, nullptr, instance, reinterpret_cast<LPVOID>(initParam));
  // Still set when creation failed before WM_NCCREATE; left so, the next window of the class on
  // this thread would take this procedure.
  procPending = false;
  pendingProc = nullptr;
  if (!dialog) {
    SetTemplateError(options.label + ": the dialog window could not be made");
    return nullptr;
  }
  {
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    DialogState& state = dialogs.states[dialog];
    // From here the table owns the font and DefDlgProcW deletes it; before this point a failure
    // leaves that to the unique_ptr.
    state.ownedFont = font.release();
    state.end = options.end;
  }
  HFONT dialogFont = nullptr;
  {
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    dialogFont = dialogs.states[dialog].ownedFont;
  }
  if (dialogFont) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);

  for (const DialogItemTemplate& item : t.items) {
    if (!IsWindow(dialog)) return nullptr;
    const RECT r = UnitsToPixels(item.units);
    HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    if (!control) {
      const DWORD error = GetLastError();
      SetTemplateError(options.label + ": the item " + std::to_string(item.id) + " of class \"" +
                       Utf16ToUtf8(item.className) + "\" (line " + std::to_string(item.line) +
                       ") could not be made" +
                       (error == ERROR_CANNOT_FIND_WND_CLASS ? ": no such class is registered" : ""));
      // Takes the items made so far with it. DestroyWindow may change the last error, so the saved
      // value is set afterwards.
      if (IsWindow(dialog)) DestroyWindow(dialog);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (dialogFont) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
  }
  if (!IsWindow(dialog)) return nullptr;

  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT focusDefault =
      SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dialog)) return nullptr;
  if (focusDefault) {
    // Looked up again, as WM_INITDIALOG may have disabled, hidden or added controls.
    first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first) SetFocus(first);
  }
  // EndDialog called during WM_INITDIALOG has already hidden the dialog; showing it now would undo
  // that.
  const bool ended = options.end && options.end->ended;
  if (wantVisible && !options.hidden && !ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

// Disables the top-level window above `owner` only if it is enabled. When an outer modal dialog
// has disabled it already, this lock changes nothing, and so does not enable it too early.
OwnerLock::OwnerLock(HWND owner) {
  if (!owner || owner == GetDesktopWindow() || !IsWindow(owner)) return;
  top = GetAncestor(owner, GA_ROOT);
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    disabled = true;
  }
}

OwnerLock::~OwnerLock() { Release(); }

void OwnerLock::Release() {
  if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
  disabled = false;
}

// True when the dialog ended, false when it still runs for lack of a fitting step or enough
// actions; DialogBoxParamW turns false into -1. The pump comes first since queued messages may end
// the dialog without using up a step.
bool RunModal(const ModalLoop& loop) {
  testing::UiScript& script = System::Current().uiScript();
  testing::PumpMessages();
  if (loop.ended()) return true;
  // Only looks: a step meant for another dialog stays queued, so it can still serve the one it
  // names.
  if (std::optional<testing::ScriptedAnswer> next = script.PeekAnswer();
      next && next->kind == loop.kind && !loop.accepts(*next)) {
    script.AddFailure(loop.who + ": the script's next " + loop.kind + " step is for " + loop.describe(*next) +
                      "; it stays queued");
    return false;
  }
  // The step leaves the queue before its actions run, so a dialog opened by an action takes the
  // step after it.
  std::optional<testing::ScriptedAnswer> step = script.TakeAnswer(loop.kind, loop.who);
  if (!step) return false;
  const size_t count = step->actions.size();
  for (size_t i = 0; i < count; ++i) {
    if (loop.ended()) {
      // Unused actions are reported, but the dialog did end, so the answer stays true. With three
      // actions and an end during the first, the text names action 2 of 3.
      script.AddFailure(loop.who + ": it ended before action " + std::to_string(i + 1) + " of " +
                        std::to_string(count) + " (" + step->actions[i].what + ") could run");
      return true;
    }
    if (step->actions[i].run) step->actions[i].run(loop.target());
    testing::PumpMessages();
  }
  if (loop.ended()) return true;
  script.AddFailure(loop.who + ": the script's " + std::to_string(count) +
                    (count == 1 ? " action ran" : " actions ran") + " out before it ended");
  return false;
}

}  // namespace compat::dialog

extern "C" {

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (procPending) {
      // Stored before the slot is read below, so WM_NCCREATE itself already reaches the procedure.
      // Clearing the pending pair at once keeps another dialog window made inside the procedure
      // from taking it.
      WriteSlot(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(pendingProc));
      procPending = false;
      pendingProc = nullptr;
    }
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    dialogs.states.try_emplace(dialog);
  }
  LONG_PTR procValue = 0;
  ReadSlot(dialog, DWLP_DLGPROC, procValue);
  const auto proc = reinterpret_cast<DLGPROC>(procValue);
  // This message's own DWLP_MSGRESULT: the value an outer message's handler
  // set comes back when this one is done.
  LONG_PTR outerResult = 0;
  ReadSlot(dialog, DWLP_MSGRESULT, outerResult);
  int depth = 0;
  {
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    auto it = dialogs.states.find(dialog);
    if (it != dialogs.states.end()) depth = it->second.depth++;
  }
  // Say the procedure sets 5 and then sends its dialog a message. The inner call has read 5 above,
  // puts 0 here, and writes 5 back at the end because its depth is 1; the outer call then returns
  // 5. The outermost call restores nothing.
  WriteSlot(dialog, DWLP_MSGRESULT, 0);
  const INT_PTR answer = proc ? proc(dialog, message, wParam, lParam) : FALSE;
  LRESULT result = 0;
  if (answer) {
    if (AnswersItself(message)) {
      result = answer;
    } else {
      LONG_PTR value = 0;
      result = ReadSlot(dialog, DWLP_MSGRESULT, value) ? value : 0;
    }
  } else if (IsWindow(dialog)) {
    result = DefaultHandling(dialog, message, wParam, lParam);
  }
  HFONT orphanFont = nullptr;
  {
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    auto it = dialogs.states.find(dialog);
    if (it != dialogs.states.end()) {
      if (it->second.depth > 0) --it->second.depth;
      if (message == WM_NCDESTROY) it->second.gone = true;
      // When a WM_COMMAND handler destroys its dialog, WM_NCDESTROY arrives nested and leaves the
      // count above 0. The entry stays until WM_COMMAND returns, so the font is not deleted under
      // a running handler.
      if (it->second.gone && it->second.depth == 0) {
        orphanFont = it->second.ownedFont;
        dialogs.states.erase(it);
      }
    }
  }
  if (orphanFont) DeleteObject(orphanFont);
  if (depth > 0) WriteSlot(dialog, DWLP_MSGRESULT, outerResult);
  return result;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
  const std::string label = compat::dialog::TemplateLabel(templateName);
  compat::DialogTemplate t;
  if (!compat::dialog::LoadTemplate(instance, templateName, label, t)) return nullptr;
  compat::dialog::CreateOptions options;
  options.label = label;
  return compat::dialog::Create(t, instance, parent, dialogProc, initParam, options);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
  using compat::testing::ScriptedAnswer;
  const std::string label = compat::dialog::TemplateLabel(templateName);
  compat::DialogTemplate t;
  if (!compat::dialog::LoadTemplate(instance, templateName, label, t)) return -1;
  compat::dialog::OwnerLock ownerLock(owner);
  compat::dialog::CreateOptions options;
  options.label = label;
  options.hidden = true;
  options.end = std::make_shared<ModalEnd>();
  const std::shared_ptr<ModalEnd> end = options.end;
  HWND dialog = compat::dialog::Create(t, instance, owner, dialogProc, initParam, options);
  if (!dialog) return -1;
  // Shown even when the template lacks WS_VISIBLE, a style that Create heeds only without
  // options.hidden.
  if (!end->ended && IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);

  const int templateId =
      IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)) : 0;
  compat::dialog::ModalLoop loop;
  loop.kind = "dialog";
  loop.who = "DialogBoxParamW: " + label + " \"" + compat::Utf16ToUtf8(t.caption) + "\"";
  loop.ended = [&] { return end->ended || !IsWindow(dialog); };
  loop.target = [&] { return compat::testing::ModalTarget{dialog, nullptr}; };
  // A step with value 0 and no text fits any dialog. A template given by name has templateId 0, so
  // only the title can single it out, and a step with a number is refused.
  loop.accepts = [&](const ScriptedAnswer& step) {
    return (step.value == 0 || step.value == templateId) && (step.text.empty() || step.text == WindowText(dialog));
  };
  loop.describe = [](const ScriptedAnswer& step) {
    std::string what = step.value ? "dialog " + std::to_string(step.value) : std::string("a dialog");
    if (!step.text.empty()) what += " titled \"" + compat::Utf16ToUtf8(step.text) + "\"";
    return what;
  };
  const bool scripted = compat::dialog::RunModal(loop);

  compat::testing::ModalRecord record;
  record.kind = "dialog";
  record.templateId = templateId;
  if (!IS_INTRESOURCE(templateName)) record.templateName = templateName;
  record.scripted = scripted;
  const bool alive = IsWindow(dialog) != FALSE;
  record.caption = alive ? WindowText(dialog) : t.caption;
  record.result = !scripted ? -1 : end->ended ? end->result : 0;
  // Comes before DestroyWindow, so code run by the destruction already finds the owner enabled.
  ownerLock.Release();
  if (alive) DestroyWindow(dialog);
  const INT_PTR result = record.result;
  compat::System::Current().uiScript().RecordModal(std::move(record));
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<ModalEnd> end;
  {
    auto& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    auto it = dialogs.states.find(dialog);
    if (it == dialogs.states.end() || !IsWindow(dialog)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // A modeless dialog got no record from Create, so its first EndDialog makes one.
    if (!it->second.end) it->second.end = std::make_shared<ModalEnd>();
    end = it->second.end;
  }
  end->ended = true;
  end->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  const SIZE base = BaseUnits();
  // At 96 dpi, 6 and 13 pack into 0x000D0006.
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}

}  // extern "C"
