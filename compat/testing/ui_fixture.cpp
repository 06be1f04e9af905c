#include "compat/testing/ui_fixture.h"

#include <algorithm>
#include <mutex>

#include "compat/testing/system.h"

namespace compat::testing {
namespace {

void RegisterTestClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kPlainWindowClass;
    RegisterClassW(&wc);
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogWindowClass;
    RegisterClassW(&wc);
  });
}

}  // namespace

ExpectNoUiFailures::~ExpectNoUiFailures() {
  for (const std::string& failure : System::Current().uiScript().TakeFailures())
    ADD_FAILURE() << "scripted user interface: " << failure;
}

UiScriptTest::UiScriptTest() {
  RegisterTestClasses();
  system_->clock().SetVirtual();
  script().SetTracing(true);
}

UiScriptTest::~UiScriptTest() {
  // Newest first, so a child goes before the parent it was made in; IsWindow skips handles that
  // the test already destroyed.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (IsWindow(*it)) DestroyWindow(*it);
}

void UiScriptTest::TearDown() {
  for (const std::string& failure : script().TakeFailures()) ADD_FAILURE() << "scripted user interface: " << failure;
}

HWND UiScriptTest::MakeWindow(HWND parent, DWORD style, int id, const RECT& rect, LPCWSTR title, LPCWSTR className,
                              DWORD exStyle) {
  // CreateWindowExW wants a size, not corners: {10, 20, 110, 50} gives a 100 by 30 window at (10,
  // 20).
  const HWND window =
      CreateWindowExW(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, parent,
                      reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  EXPECT_NE(window, nullptr) << "CreateWindowExW failed with " << GetLastError();
  if (window) made_.push_back(window);
  return window;
}

std::vector<UINT> UiScriptTest::MessagesTo(HWND window, MessageKind kind) {
  std::vector<UINT> out;
  for (const TracedMessage& m : script().Trace())
    if (m.window == window && m.kind == kind) out.push_back(m.message);
  return out;
}

std::vector<TracedMessage> UiScriptTest::Traced(UINT message, MessageKind kind) {
  std::vector<TracedMessage> out;
  for (const TracedMessage& m : script().Trace())
    if (m.message == message && m.kind == kind) out.push_back(m);
  return out;
}

}  // namespace compat::testing
