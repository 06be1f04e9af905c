/*
 * Routes dialog and page messages to the RecordingDialog handed over at WM_INITDIALOG, and gives
 * tests a fixture for resource modules plus helpers that read windows. The object's address is
 * kept in DWLP_USER, where later messages find it; Handle then records each message and passes it
 * to the test's handler. The window holds a plain pointer, so the object must outlive it.
 */
#include "compat/testing/dialog_fixture.h"

#include <mutex>

#include "compat/testing/resource.h"
#include "compat/window_geometry.h"

namespace compat::testing {

INT_PTR RecordingDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = message == WM_INITDIALOG ? reinterpret_cast<RecordingDialog*>(lParam)
                                        : reinterpret_cast<RecordingDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no object yet and are
  // neither recorded nor handled.
  if (!self) return FALSE;
  if (message == WM_INITDIALOG) {
    // Stored before Handle runs, so messages that the handler itself causes already find the
    // object.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window = window;
  }
  return self->Handle(window, message, wParam, lParam);
}

INT_PTR RecordingDialog::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  RecordingDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    // A page gets its PROPSHEETPAGEW here instead of the init parameter, so the object is one step
    // further, in that record's lParam.
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    self = page ? reinterpret_cast<RecordingDialog*>(page->lParam) : nullptr;
    if (self) {
      SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      self->window = window;
    }
  } else {
    self = reinterpret_cast<RecordingDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return self ? self->Handle(window, message, wParam, lParam) : FALSE;
}

INT_PTR RecordingDialog::Handle(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Message m{w, message, wParam, lParam, 0, 0};
  if (message == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    m.code = header->code;
    // The sheet codes count down from PSN_SETACTIVE (0U - 200) to PSN_QUERYCANCEL (0U - 209),
    // which makes the latter the lower bound. Outside this range the record need not be a
    // PSHNOTIFY, and its lParam is not read.
    if (header->code >= PSN_QUERYCANCEL && header->code <= PSN_SETACTIVE)
      m.notifyParam = reinterpret_cast<const PSHNOTIFY*>(lParam)->lParam;
  }
  // Recorded ahead of the handler, so the handler sees its own message in the list and any nested
  // messages follow it.
  messages.push_back(m);
  if (handler) return handler(w, message, wParam, lParam);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::vector<RecordingDialog::Message> RecordingDialog::Of(UINT message) const {
  std::vector<Message> out;
  for (const Message& m : messages)
    if (m.message == message) out.push_back(m);
  return out;
}

std::vector<UINT> RecordingDialog::NotifyCodes() const {
  std::vector<UINT> out;
  for (const Message& m : messages)
    if (m.message == WM_NOTIFY) out.push_back(m.code);
  return out;
}

INT_PTR RecordingDialog::Answer(HWND window, LRESULT result) {
  // A dialog procedure's return value only says whether it handled the message; the sheet takes
  // the result from this slot. A handler therefore ends with `return Answer(window, result)`.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

DialogTest::DialogTest() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kTestItemClass;
    RegisterClassW(&wc);
  });
}

DialogTest::~DialogTest() {
  // One entry was added per successful load, so a module loaded twice is also freed twice.
  for (HMODULE m : modules_) FreeLibrary(m);
}

HMODULE DialogTest::LoadTemplates(std::string_view text, std::u16string_view name) {
  const std::u16string path = u"C:\\Windows\\System32\\" + std::u16string(name);
  std::string error;
  if (!AddFakeResourceModule(system_->modules(), path, text, error)) {
    // Marks the test as failed without stopping it, so the caller still runs on with a null
    // module.
    ADD_FAILURE() << "the resource module is refused: " << error;
    return nullptr;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  EXPECT_NE(module, nullptr);
  if (module) modules_.push_back(module);
  return module;
}

HWND DialogTest::MakeOwner(const RECT& rect) { return MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, rect); }

RECT RectInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // Treats the RECT as two POINTs and maps them from the screen. With the parent's client origin
  // at (100, 50), a left top of (110, 70) becomes (10, 20).
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::u16string TextOf(HWND window) {
  WCHAR buffer[512];
  // Holds at most 511 units and the terminator; longer text comes back cut.
  const int n = GetWindowTextW(window, buffer, 512);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::u16string ClassOf(HWND window) {
  WCHAR buffer[256];
  const int n = GetClassNameW(window, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace compat::testing
