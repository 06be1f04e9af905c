/*
 * Tests the tooltip wrapper from the outside: tools are added for two buttons or for a rectangle
 * of the parent, the mouse hovers over a point, and the text that shows is compared. Other tests
 * read the window's styles, owner and width, or put a procedure in front of the tooltip's own to
 * see the records it receives. Host detection is reset around each test, since Create picks the
 * record size by the Windows version.
 */
#include "ui/dialogs/tool_tip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/host_detection.h"

namespace sheetui {
namespace {

using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

// The record sizes of the TTM_ADDTOOLW the tooltip got.
WNDPROC g_tooltipProc = nullptr;
// A window procedure gets no pointer to the test, so what it finds goes through globals.
std::vector<UINT> g_sizes;
LRESULT RecordSizes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_ADDTOOLW && lParam) g_sizes.push_back(reinterpret_cast<const TOOLINFOW*>(lParam)->cbSize);
  return CallWindowProcW(g_tooltipProc, window, message, wParam, lParam);
}

class ToolTipTest : public ControlsTest {
 protected:
  void SetUp() override {
    Kppf::ResetHostDetectionCaches();
    // Both buttons lie in the upper left corner, which leaves the parent's area around (210, 210)
    // and (310, 110) free for the rectangle tool.
    button_ = Make(WC_BUTTONW, BS_PUSHBUTTON, 1, RECT{10, 10, 90, 30}, u"Button");
    other_ = Make(WC_BUTTONW, BS_PUSHBUTTON, 2, RECT{10, 40, 90, 60}, u"Other");
  }
  void TearDown() override {
    Kppf::ResetHostDetectionCaches();
    ControlsTest::TearDown();
  }
  void SetWindowsVersion(DWORD major, DWORD minor) {
    compat::OsVersionSettings version;
    version.major = major;
    version.minor = minor;
    system_->setOsVersion(version);
    // The reset follows the new version, so that the next Create detects that one and not a cached
    // answer.
    Kppf::ResetHostDetectionCaches();
  }
  static std::u16string WindowText(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
  }
  // No value means that no tip came up, which is not the same as a tip with an empty text. If
  // several were shown, the first one counts.
  std::optional<std::u16string> HoverText(HWND window, POINT point) {
    const std::vector<std::u16string> shown = user::HoverAt(window, point);
    if (shown.empty()) return std::nullopt;
    return shown.front();
  }

  HWND button_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(ToolTipTest, CreatesATopmostTooltipOwnedByTheParent) {
  // Counted before Create, so that the comparison below shows exactly one new window.
  const size_t before = compat::testing::LiveWindows();
  CToolTip tip;
  ASSERT_TRUE(tip.Create(parent(), 256));
  const HWND window = tip.GetToolTipWindow();
  ASSERT_NE(window, nullptr);
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  EXPECT_EQ(std::u16string(name), TOOLTIPS_CLASSW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & (WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP),
            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(window, GW_OWNER), parent());
  EXPECT_EQ(SendMessageW(window, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  EXPECT_EQ(compat::testing::LiveWindows(), before + 1);
  // The wrapper destroys nothing: the window goes with its owner.
  { CToolTip other; }
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(ToolTipTest, AWidthOfZeroKeepsTheDefault) {
  CToolTip tip;
  ASSERT_TRUE(tip.Create(parent(), 0));
  CToolTip wide;
  ASSERT_TRUE(wide.Create(parent(), 2147483647));
  // For 0 Create sends no width, and the control reports -1, which means none is set. The other
  // width is the largest int32_t and comes back unchanged.
  EXPECT_EQ(SendMessageW(tip.GetToolTipWindow(), TTM_GETMAXTIPWIDTH, 0, 0), -1);
  EXPECT_EQ(SendMessageW(wide.GetToolTipWindow(), TTM_GETMAXTIPWIDTH, 0, 0), 2147483647);
}

// Windows 2000's tooltip takes records only up to lParam; every later
// system gets the whole record.
TEST_F(ToolTipTest, TheRecordSizeFollowsTheSystem) {
  struct Case {
    // Version 5.0 is Windows 2000 and 5.1 the next one, so the first two rows stand on either side
    // of the change; 10.0 is a late system.
    DWORD major, minor;
    UINT size;
  } cases[] = {{5, 0, TTTOOLINFOW_V2_SIZE}, {5, 1, TTTOOLINFOW_V3_SIZE}, {10, 0, TTTOOLINFOW_V3_SIZE}};
  for (const Case& c : cases) {
    // Has to come before Create, which chooses the size once and keeps it for all records of that
    // tooltip.
    SetWindowsVersion(c.major, c.minor);
    CToolTip tip;
    ASSERT_TRUE(tip.Create(parent(), 256));
    // The record is the caller's for the call only: read it then.
    g_tooltipProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        tip.GetToolTipWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordSizes)));
    g_sizes.clear();
    ASSERT_TRUE(tip.AddWindowTool(button_, u"tip"));
    ASSERT_TRUE(tip.AddWindow(other_));
    // Two sizes are expected, one for the tool with a fixed text and one for the tool that asks
    // its parent.
    EXPECT_EQ(g_sizes, (std::vector<UINT>{c.size, c.size})) << c.major << "." << c.minor;
    // Ends this round's window while g_tooltipProc still holds its procedure; the next round
    // overwrites the global.
    DestroyWindow(tip.GetToolTipWindow());
  }
  EXPECT_EQ(TTTOOLINFOW_V3_SIZE, sizeof(TOOLINFOW));
}

TEST_F(ToolTipTest, AWindowToolShowsItsTextAndSetToolTextReplacesIt) {
  CToolTip tip;
  ASSERT_TRUE(tip.Create(parent(), 256));
  ASSERT_TRUE(tip.AddWindowTool(button_, u"First"));
  // No tool was added for this button, so a tip here would mean that tips are not tied to their
  // window.
  EXPECT_EQ(HoverText(other_, POINT{5, 5}), std::nullopt);
  EXPECT_EQ(HoverText(button_, POINT{5, 5}), u"First");
  // The tip is still up from the hover before, so this replaces the text of a visible tip.
  tip.SetToolText(button_, u"Second");
  // The shown tip was asked to update.
  EXPECT_EQ(WindowText(tip.GetToolTipWindow()), u"Second");
  EXPECT_EQ(HoverText(button_, POINT{5, 5}), u"Second");
}

// AddWindow registers the window for TTN_GETDISPINFOW: the parent is asked
// with the tool's window as idFrom each time the tip shows.
TEST_F(ToolTipTest, ACallbackWindowAsksItsParentEachTime) {
  CToolTip tip;
  ASSERT_TRUE(tip.Create(parent(), 256));
  ASSERT_TRUE(tip.AddWindow(button_));
  int asked = 0;
  // The lambda below refers to this string, so a later change alters the next answer, and the
  // buffer outlives the pointer handed to the tooltip.
  std::u16string answerText = u"Asked";
  answer = [&](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
    // Other notices are left unanswered and uncounted, so asked counts requests for the text only.
    if (n.message != WM_NOTIFY || n.code != static_cast<int>(TTN_GETDISPINFOW)) return std::nullopt;
    ++asked;
    EXPECT_EQ(n.idFrom, reinterpret_cast<UINT_PTR>(button_));
    reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = answerText.data();
    return 0;
  };
  EXPECT_EQ(HoverText(button_, POINT{5, 5}), u"Asked");
  answerText = u"Again";
  // "Again" can only show if the tooltip asks anew and does not keep the first answer.
  EXPECT_EQ(HoverText(button_, POINT{6, 6}), u"Again");
  EXPECT_EQ(asked, 2);
}

TEST_F(ToolTipTest, ARectangleToolMovesWithSetToolRect) {
  CToolTip tip;
  ASSERT_TRUE(tip.Create(parent(), 256));
  // The point (210, 210) lies inside this rectangle and (310, 110) outside it; after the move it
  // is the other way round.
  ASSERT_TRUE(tip.AddTool(7, RECT{200, 200, 240, 220}, u"Area"));
  EXPECT_EQ(HoverText(parent(), POINT{210, 210}), u"Area");
  script().ClearTrace();
  tip.SetToolRect(7, RECT{300, 100, 340, 120});
  EXPECT_EQ(Traced(TTM_NEWTOOLRECTW).size(), 1u);
  // A second tool in place of a moved one would still show its tip here.
  EXPECT_EQ(HoverText(parent(), POINT{210, 210}), std::nullopt);
  EXPECT_EQ(HoverText(parent(), POINT{310, 110}), u"Area");
  // Only the text changes: the tip at the new place shows that the moved rectangle is kept.
  tip.SetRectToolText(7, u"Moved");
  EXPECT_EQ(HoverText(parent(), POINT{310, 110}), u"Moved");
}

TEST_F(ToolTipTest, WithoutAWindowNothingIsSent) {
  CToolTip tip;
  script().ClearTrace();
  EXPECT_FALSE(tip.AddWindow(button_));
  EXPECT_FALSE(tip.AddTool(1, RECT{}, u"x"));
  // These two calls return nothing, so the empty trace is what shows that no message went out.
  tip.SetToolText(button_, u"x");
  tip.SetToolRect(1, RECT{});
  EXPECT_TRUE(script().Trace().empty());
}

}  // namespace
}  // namespace sheetui
