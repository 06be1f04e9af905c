/*
 * Keeps a log of help calls, an availability flag and a viewer handle behind one mutex, and serves
 * HtmlHelpW from the desk of the current System. A call is first copied into a record, then opens,
 * finds or closes the viewer if help is available, and is logged last so that the record carries
 * its result. Each desk method locks for itself, and the mutex is not held across window calls.
 */
#include "compat/htmlhelp.h"

#include <mutex>
#include <string>
#include <utility>

#include "compat/testing/html_help.h"
#include "compat/testing/system.h"
#include "compat/window.h"

namespace compat {

std::vector<HtmlHelpCall> HtmlHelpDesk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void HtmlHelpDesk::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool HtmlHelpDesk::available() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void HtmlHelpDesk::setAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

HWND HtmlHelpDesk::viewer() const {
  std::lock_guard lock(mutex_);
  return viewer_;
}

void HtmlHelpDesk::Record(HtmlHelpCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void HtmlHelpDesk::setViewer(HWND viewer) {
  std::lock_guard lock(mutex_);
  viewer_ = viewer;
}

}  // namespace compat

namespace {

constexpr char16_t kViewerClass[] = u"KpHtmlHelpViewer";

// HH_HELP_FINDER has the same value as HH_DISPLAY_TOPIC, so it opens the viewer too.
bool OpensViewer(UINT command) {
  return command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC || command == HH_DISPLAY_INDEX ||
         command == HH_DISPLAY_SEARCH || command == HH_HELP_CONTEXT;
}

HWND OpenViewer(compat::HtmlHelpDesk& desk, const std::u16string& file) {
  HWND viewer = desk.viewer();
  // The stored handle can outlast its window, so it is reused only while IsWindow confirms it;
  // otherwise a new window replaces it.
  if (viewer && IsWindow(viewer)) {
    SetWindowTextW(viewer, file.c_str());
    return viewer;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kViewerClass;
    RegisterClassW(&wc);
  });
  viewer = CreateWindowExW(0, kViewerClass, file.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  desk.setViewer(viewer);
  return viewer;
}

}  // namespace

extern "C" HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  compat::HtmlHelpDesk& desk = compat::System::Current().htmlHelp();
  compat::HtmlHelpCall call;
  call.caller = caller;
  call.file = file ? file : u"";
  call.command = command;
  call.data = data;
  // Only for these two commands is `data` read as a string; for others it may be a plain number,
  // such as a context id, and must not be dereferenced.
  if ((command == HH_GET_WIN_HANDLE || command == HH_DISPLAY_TOPIC) && data)
    call.dataText = reinterpret_cast<LPCWSTR>(data);
  HWND result = nullptr;
  if (desk.available()) {
    if (OpensViewer(command)) {
      if (!call.file.empty()) result = OpenViewer(desk, call.file);
    } else if (command == HH_GET_WIN_HANDLE) {
      const HWND viewer = desk.viewer();
      result = viewer && IsWindow(viewer) ? viewer : nullptr;
    } else if (command == HH_CLOSE_ALL) {
      const HWND viewer = desk.viewer();
      desk.setViewer(nullptr);
      if (viewer && IsWindow(viewer)) DestroyWindow(viewer);
    }
  }
  call.result = result;
  desk.Record(std::move(call));
  return result;
}
