// GoogleTest fixture for tests of the controls (compat/controls.h,
// compat/common_controls.h): a shown top-level parent window that records
// every notification its controls send it, with copies of the records they
// point to (valid only during the message), and answers them as the test
// says.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "compat/common_controls.h"
#include "compat/controls.h"
#include "compat/testing/ui_fixture.h"

namespace compat::testing {

// One message a control sent its parent.
struct Notice {
  UINT message = 0;
  HWND from = nullptr;  // the control: lParam, hwndFrom or hwndItem
  int id = 0;
  UINT_PTR idFrom = 0;  // WM_NOTIFY: the NMHDR's, whole
  // WM_COMMAND: the notification code; WM_NOTIFY: the NMHDR code (signed);
  // WM_HSCROLL and WM_VSCROLL: the scroll code.
  int code = 0;
  int position = 0;  // WM_HSCROLL, WM_VSCROLL: the high word of wParam
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Copies of what lParam pointed to, by message and code.
  DRAWITEMSTRUCT draw{};
  MEASUREITEMSTRUCT measure{};
  DELETEITEMSTRUCT deleted{};
  NMUPDOWN updown{};
  NMLISTVIEW listView{};
  NMITEMACTIVATE activate{};
  NMLVKEYDOWN key{};
  NMTREEVIEWW tree{};
  NMDATETIMECHANGE dateTime{};
  // BM_GETCHECK, CB_GETCURSEL, LB_GETCURSEL or TBM_GETPOS of the control
  // while the parent had the message: what the control had already done
  // when it told.
  LRESULT stateThen = 0;
};

// The parent's class; every message it does not record goes to
// DefWindowProcW.
inline constexpr char16_t kControlParentClass[] = u"KpControlParent";

class ControlsTest : public UiScriptTest {
 protected:
  ControlsTest();
  ~ControlsTest() override;

  // The parent: a shown WS_POPUP window at (100, 100), 400 by 300.
  HWND parent() const { return parent_; }
  // A shown child of the parent (or of `owner` when given).
  HWND Make(LPCWSTR className, DWORD style, int id, const RECT& rect, LPCWSTR text = u"", HWND owner = nullptr,
            DWORD exStyle = 0);

  // The notices so far, oldest first.
  std::vector<Notice> notices;
  // The codes of `message` notices, from `from` when it is given.
  std::vector<int> Codes(UINT message, HWND from = nullptr) const;
  // The notices of `message` (and `code`, when given).
  std::vector<Notice> Of(UINT message, std::optional<int> code = std::nullopt) const;

  // The parent's answer to a notice; nullopt: the default (0, or
  // DefWindowProcW's for what it answers, as WM_CTLCOLORSTATIC). The raw
  // lParam lets an answer write into the record (TTN_GETDISPINFOW).
  std::function<std::optional<LRESULT>(const Notice& notice, LPARAM lParam)> answer;

 private:
  static LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static ControlsTest* current_;
  HWND parent_ = nullptr;
};

}  // namespace compat::testing
