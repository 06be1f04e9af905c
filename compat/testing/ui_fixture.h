// GoogleTest support for tests of windows and the user-interface stand-ins
// (compat/testing/ui_script.h).
//
// ExpectNoUiFailures turns the scripted user's failure record into test
// failures when it goes out of scope; UiScriptTest is a fixture with a
// System of its own (virtual clock, message trace on) that does the same at
// the end of each test and makes plain windows for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/testing/ui_script.h"
#include "compat/window.h"

namespace compat::testing {

// At its end, each text of the current System's failure record becomes a
// test failure (and the record is emptied): "a script ran out", "the pump
// hit its bound", ... are never lost in a test that does not look.
class ExpectNoUiFailures {
 public:
  ExpectNoUiFailures() = default;
  ~ExpectNoUiFailures();
  ExpectNoUiFailures(const ExpectNoUiFailures&) = delete;
  ExpectNoUiFailures& operator=(const ExpectNoUiFailures&) = delete;
};

// Classes that UiScriptTest registers once per process: both answer every
// message with DefWindowProcW; the dialog one has DLGWINDOWEXTRA extra
// bytes (DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER).
inline constexpr char16_t kPlainWindowClass[] = u"KpPlainWindow";
inline constexpr char16_t kDialogWindowClass[] = u"KpDialogWindow";

class UiScriptTest : public ::testing::Test {
 protected:
  // Makes the System current, its clock virtual and the message trace on.
  UiScriptTest();
  // Destroys the windows MakeWindow made that are left.
  ~UiScriptTest() override;
  // Fails the test for each text of the failure record.
  void TearDown() override;

  UiScript& script() { return system_->uiScript(); }

  // A window of `className` (a plain window unless given), at `rect` (in
  // the parent's client coordinates for a child), with `id` as a child's
  // id. Destroyed at the end of the test unless the test does it.
  HWND MakeWindow(HWND parent, DWORD style, int id = 0, const RECT& rect = RECT{}, LPCWSTR title = u"",
                  LPCWSTR className = kPlainWindowClass, DWORD exStyle = 0);

  // The messages of `kind` traced to `window` so far, in order.
  std::vector<UINT> MessagesTo(HWND window, MessageKind kind = MessageKind::Sent);
  // The traced messages of `kind` whose number is `message`, in order.
  std::vector<TracedMessage> Traced(UINT message, MessageKind kind = MessageKind::Sent);

  TestSystem system_;

 private:
  std::vector<HWND> made_;
};

}  // namespace compat::testing
