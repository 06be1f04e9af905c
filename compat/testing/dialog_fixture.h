// GoogleTest support for tests of dialogs and property sheets: a fixture
// that loads a resource module of templates, a class for the items of test
// templates, and a dialog procedure that records what it gets and answers
// through a handler the test sets.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/dialog.h"
#include "compat/prsht.h"
#include "compat/testing/ui_fixture.h"

namespace compat::testing {

// A class for the items of test templates (DefWindowProcW), registered by
// DialogTest: the platform's control classes come from other stand-ins.
inline constexpr char16_t kTestItemClass[] = u"KpTestItem";

// A dialog procedure with memory. Hand the object to DialogBoxParamW or
// CreateDialogParamW as the init parameter with DialogProc, or as a
// PROPSHEETPAGEW's lParam with PageProc: from WM_INITDIALOG on, each message
// is recorded and handed to `handler` (when set), whose answer is the
// procedure's; without a handler the procedure answers FALSE, except TRUE
// for WM_INITDIALOG.
class RecordingDialog {
 public:
  struct Message {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT code = 0;        // WM_NOTIFY: the NMHDR's code
    LPARAM notifyParam = 0;  // WM_NOTIFY of a sheet: PSHNOTIFY's lParam
  };
  using Handler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The messages of number `message` recorded so far.
  std::vector<Message> Of(UINT message) const;
  // The codes of the WM_NOTIFY messages recorded so far, in order.
  std::vector<UINT> NotifyCodes() const;
  // Answers a notification with `result` through DWLP_MSGRESULT (TRUE).
  static INT_PTR Answer(HWND window, LRESULT result);

  Handler handler;
  std::vector<Message> messages;
  HWND window = nullptr;  // set at WM_INITDIALOG

 private:
  INT_PTR Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

class DialogTest : public UiScriptTest {
 protected:
  DialogTest();
  ~DialogTest() override;

  // Registers the resource module `text` (compat/resource.h) as a fake
  // system module and loads it; null (with a test failure) when it is
  // refused.
  HMODULE LoadTemplates(std::string_view text, std::u16string_view name = u"kpdialogs.dll");

  // A top-level window to own dialogs and sheets.
  HWND MakeOwner(const RECT& rect = RECT{100, 50, 700, 550});

 private:
  std::vector<HMODULE> modules_;
};

// The rectangle of `window` in the client coordinates of its parent.
RECT RectInParent(HWND window);
// The text and class name of a window.
std::u16string TextOf(HWND window);
std::u16string ClassOf(HWND window);

}  // namespace compat::testing
