/*
 * Drives an up-down control through window messages and simulated presses, then checks both its
 * position and what its parent was told. The table test follows one press from the UDN_DELTAPOS
 * question, through the parent's answer, to the scroll messages that report the result. The other
 * tests cover a horizontal control with a negative range, and a buddy edit whose text is both
 * output and input for the position. Recorded notices pile up until they are cleared, so a test
 * that counts them clears them first or counts from the control's creation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/controls_internal.h"
#include "compat/system_metrics.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_geometry.h"

namespace {

using compat::controls::WindowText;
using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

class UpDownTest : public ControlsTest {
 protected:
  HWND MakeUpDown(DWORD style = 0, int id = 1070) { return Make(UPDOWN_CLASSW, style, id, RECT{200, 10, 217, 32}); }
  int Position(HWND updown) { return static_cast<int>(SendMessageW(updown, UDM_GETPOS32, 0, 0)); }
};

TEST_F(UpDownTest, ANonZeroAnswerVetoesTheStepAndAZeroOneMovesAndClamps) {
  struct Case {
    const char* what;
    DWORD style;
    int low, high, start;
    int presses;
    LRESULT answer;   // to UDN_DELTAPOS
    int newDelta;     // 0: the parent leaves iDelta
    // The step as the parent is first shown it, before newDelta replaces it: the "larger step" row
    // expects 1 here although the parent then writes 7, which takes 5 to 12 and is clamped to 10.
    int expectedDelta;
    int end;
    bool scrolled;    // SB_THUMBPOSITION reaches the parent
  };
  // With low 10 and high 0, pressing up still moves towards the maximum, so the step is -1 and 5
  // becomes 4. A press at a limit still asks the parent and still reports a thumb position, though
  // the position stays the same.
  const Case cases[] = {
      {"up", 0, 0, 10, 5, 1, 0, 0, 1, 6, true},
      {"down", 0, 0, 10, 5, -1, 0, 0, -1, 4, true},
      {"vetoed", 0, 0, 10, 5, 1, 1, 0, 1, 5, false},
      {"clamped at the maximum", 0, 0, 10, 10, 1, 0, 0, 1, 10, true},
      {"clamped at the minimum", 0, 0, 10, 0, -1, 0, 0, -1, 0, true},
      {"a parent's larger step", 0, 0, 10, 5, 1, 0, 7, 1, 10, true},
      {"up towards a maximum below the minimum", 0, 10, 0, 5, 1, 0, 0, -1, 4, true},
      {"wrapped", UDS_WRAP, 0, 10, 10, 1, 0, 0, 1, 0, true},
  };
  int id = 1070;
  for (const Case& c : cases) {
    // Each row gets a fresh control with its own id, starting at 1071, so the id check below
    // cannot be met by a notice from an earlier row.
    HWND updown = MakeUpDown(c.style, ++id);
    SendMessageW(updown, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
    SendMessageW(updown, UDM_SETPOS32, 0, c.start);
    // Answers only the UDN_DELTAPOS question; nullopt leaves other messages without an answer from
    // the row. The new step is written through lParam into the control's own structure, which is
    // how a parent changes a step.
    answer = [&c](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
      if (n.message != WM_NOTIFY || n.code != static_cast<int>(UDN_DELTAPOS)) return std::nullopt;
      if (c.newDelta) reinterpret_cast<NMUPDOWN*>(lParam)->iDelta = c.newDelta;
      return c.answer;
    };
    // Drops what creating and setting up the control may have sent, so exactly one question is
    // expected from the press.
    notices.clear();
    ASSERT_TRUE(user::Spin(updown, c.presses)) << c.what;
    const std::vector<Notice> asked = Of(WM_NOTIFY, static_cast<int>(UDN_DELTAPOS));
    ASSERT_EQ(asked.size(), 1u) << c.what;
    EXPECT_EQ(asked[0].from, updown);
    EXPECT_EQ(asked[0].id, id);
    EXPECT_EQ(asked[0].updown.iPos, c.start) << c.what;
    EXPECT_EQ(asked[0].updown.iDelta, c.expectedDelta) << c.what;
    EXPECT_EQ(Position(updown), c.end) << c.what;
    std::vector<std::pair<int, int>> scrolls;
    for (const Notice& n : Of(WM_VSCROLL)) scrolls.emplace_back(n.code, n.position);
    std::vector<std::pair<int, int>> expected;
    // A veto suppresses SB_THUMBPOSITION but not SB_ENDSCROLL, so the vetoed row expects a single
    // message that carries the unchanged 5.
    if (c.scrolled) expected.emplace_back(SB_THUMBPOSITION, c.end);
    expected.emplace_back(SB_ENDSCROLL, c.end);
    EXPECT_EQ(scrolls, expected) << c.what;
    for (const Notice& n : Of(WM_VSCROLL)) EXPECT_EQ(n.from, updown);
    // The handler refers to this row, so it is removed before the window is destroyed and before
    // the row and the table go out of scope.
    answer = nullptr;
    DestroyWindow(updown);
  }
}

TEST_F(UpDownTest, AHorizontalUpDownTellsWmHscrollAndRangesReadBack) {
  HWND updown = Make(UPDOWN_CLASSW, UDS_HORZ, 5, RECT{10, 10, 40, 27});
  // A new control goes from 100 down to 0.
  EXPECT_EQ(SendMessageW(updown, UDM_GETRANGE, 0, 0), MAKELRESULT(0, 100));
  // UDM_SETRANGE packs the maximum in the low word and the minimum in the high word. The WORD
  // casts keep the 16-bit patterns of the negative limits, which must come back sign-extended from
  // the 32-bit query.
  SendMessageW(updown, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-20)));
  int low = 0, high = 0;
  SendMessageW(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, -20);
  EXPECT_EQ(high, -5);
  // The old position 0 is returned although it lies outside -20 to -5; the new one, 100, is
  // clamped to -5.
  EXPECT_EQ(SendMessageW(updown, UDM_SETPOS32, 0, 100), 0);  // the old one
  EXPECT_EQ(Position(updown), -5);
  ASSERT_TRUE(user::Spin(updown, -2));
  EXPECT_EQ(Position(updown), -7);
  // Two presses with two messages each, a thumb position and an end of scroll.
  EXPECT_EQ(Of(WM_HSCROLL).size(), 4u);
  EXPECT_TRUE(Of(WM_VSCROLL).empty());
}

TEST_F(UpDownTest, ABuddyShowsThePositionAndIsReadBack) {
  HWND edit = Make(WC_EDITW, 0, 1, RECT{10, 10, 110, 32});
  // UDS_AUTOBUDDY takes the previous window in z-order, so the edit must be created first. The
  // empty rectangle shows that size and place come from the buddy.
  HWND updown = Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 2, RECT{0, 0, 0, 0});
  EXPECT_EQ(SendMessageW(updown, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
  // The up-down sits on the buddy's right edge and the buddy gives way.
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  RECT e{}, u{};
  GetWindowRect(edit, &e);
  GetWindowRect(updown, &u);
  EXPECT_EQ(e.right - e.left, 100 - width);
  EXPECT_EQ(u.left, e.right);
  EXPECT_EQ(u.right - u.left, width);
  EXPECT_EQ(u.bottom - u.top, e.bottom - e.top);
  SendMessageW(updown, UDM_SETRANGE32, 0, 5000);
  struct Case {
    DWORD noThousands;
    int position;
    std::u16string text;
  };
  const Case shown[] = {{0, 1234, u"1,234"}, {0, 999, u"999"}, {UDS_NOTHOUSANDS, 1234, u"1234"}};
  for (const Case& c : shown) {
    SetWindowLongPtrW(updown, GWL_STYLE,
                      static_cast<LONG_PTR>((GetWindowLongPtrW(updown, GWL_STYLE) & ~UDS_NOTHOUSANDS) | c.noThousands));
    SendMessageW(updown, UDM_SETPOS32, 0, c.position);
    EXPECT_EQ(WindowText(edit), c.text);
  }
  struct Read {
    std::u16string text;
    int position;
    BOOL error;
  };
  // The rows depend on their order: "9999" is clamped to 5000 without an error, and the unreadable
  // "x1" then reports an error and keeps that 5000.
  const Read reads[] = {{u"42", 42, FALSE}, {u"2,500", 2500, FALSE}, {u"9999", 5000, FALSE}, {u"x1", 5000, TRUE}};
  for (const Read& r : reads) {
    SetWindowTextW(edit, r.text.c_str());
    // Neither TRUE nor FALSE, so a control that never writes the flag fails the check.
    BOOL error = -1;
    EXPECT_EQ(SendMessageW(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), r.position);
    EXPECT_EQ(error, r.error);
  }
  // A step starts from the buddy's text and writes the new position.
  SetWindowTextW(edit, u"41");
  notices.clear();
  ASSERT_TRUE(user::Spin(updown, 1));
  // The last position was 5000, so 41 can only have come from the edit's text.
  EXPECT_EQ(Of(WM_NOTIFY)[0].updown.iPos, 41);
  EXPECT_EQ(WindowText(edit), u"42");
}

}  // namespace
