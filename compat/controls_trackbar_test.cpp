/*
 * Drives a trackbar through window messages and simulated gestures, and checks the scroll
 * notifications recorded for it against the position it ends at. The recorded notices pile up in a
 * list shared by the whole test, so a test that compares them clears it just before the gesture. A
 * gesture that cannot be carried out returns false and leaves one script failure, which the test
 * takes and counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

class TrackbarTest : public ControlsTest {
 protected:
  // 216 wide: the channel of 200 pixels shows every position of 0..100.
  HWND MakeTrackbar(DWORD style = 0, int id = 1080) {
    // Both rectangles are 216 by 30 with the sides swapped, so the channel is equally long in
    // either direction.
    const RECT rect = (style & TBS_VERT) ? RECT{10, 10, 40, 226} : RECT{10, 10, 226, 40};
    return Make(TRACKBAR_CLASSW, style, id, rect);
  }
  // Reduces the notices to pairs of code and position, in order of arrival, so that one comparison
  // covers a whole gesture. A vertical trackbar needs WM_VSCROLL passed here.
  std::vector<std::pair<int, int>> Scrolls(UINT message = WM_HSCROLL) {
    std::vector<std::pair<int, int>> out;
    for (const Notice& n : Of(message)) out.emplace_back(n.code, n.position);
    return out;
  }
  using Scroll = std::vector<std::pair<int, int>>;
};

TEST_F(TrackbarTest, DraggingTheThumbTracksEveryPositionThenTellsWhereItStopped) {
  HWND trackbar = MakeTrackbar();
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 30);
  notices.clear();
  // The repeated 41 moves nothing, so only one TB_THUMBTRACK is expected for it.
  ASSERT_TRUE(user::DragThumb(trackbar, {35, 41, 41, 60}));
  EXPECT_EQ(Scrolls(), (Scroll{{TB_THUMBTRACK, 35},
                               {TB_THUMBTRACK, 41},
                               {TB_THUMBTRACK, 60},
                               {TB_THUMBPOSITION, 60},
                               {TB_ENDTRACK, 0}}));
  // The position has moved when each notification comes.
  const std::vector<Notice> scrolls = Of(WM_HSCROLL);
  EXPECT_EQ(scrolls[0].stateThen, 35);
  EXPECT_EQ(scrolls[1].stateThen, 41);
  for (const Notice& n : scrolls) EXPECT_EQ(n.from, trackbar);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 60);
  // A trackbar too narrow to tell the positions apart cannot be dragged to
  // each of them.
  HWND narrow = Make(TRACKBAR_CLASSW, 0, 2, RECT{10, 50, 60, 80});
  // This one is 50 pixels wide for the 101 positions of the default range.
  EXPECT_FALSE(user::DragThumb(narrow, {1}));
  EXPECT_EQ(script().TakeFailures().size(), 1u);
}

TEST_F(TrackbarTest, PagesAndKeysStepAndEndTheTrack) {
  HWND trackbar = MakeTrackbar(TBS_VERT);
  SendMessageW(trackbar, TBM_SETRANGEMIN, TRUE, 25);
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 400);
  EXPECT_EQ(SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 25), 20);  // the old page size
  // From 390 a page of 25 would reach 415, so the first case has to stop at 400.
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 390);
  struct Case {
    const char* what;
    std::function<bool()> act;
    Scroll told;
    LRESULT end;
  };
  // The cases share one trackbar and each starts where the one before ended: 390, 400, 375, 350,
  // 351, 25, 400. Moving or removing a case changes the ends expected after it.
  const Case cases[] = {
      {"a page towards the maximum, stopped there", [&] { return user::PageTrackbar(trackbar, true); },
       {{TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}}, 400},
      {"a page back", [&] { return user::PageTrackbar(trackbar, false); }, {{TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}, 375},
      {"page up key", [&] { return user::Key(trackbar, VK_PRIOR); }, {{TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}, 350},
      {"arrow", [&] { return user::Key(trackbar, VK_DOWN); }, {{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}}, 351},
      {"home", [&] { return user::Key(trackbar, VK_HOME); }, {{TB_TOP, 0}, {TB_ENDTRACK, 0}}, 25},
      {"end", [&] { return user::Key(trackbar, VK_END); }, {{TB_BOTTOM, 0}, {TB_ENDTRACK, 0}}, 400},
  };
  for (const Case& c : cases) {
    notices.clear();
    ASSERT_TRUE(c.act()) << c.what;
    EXPECT_EQ(Scrolls(WM_VSCROLL), c.told) << c.what;
    // A vertical trackbar tells its steps by WM_VSCROLL alone.
    EXPECT_TRUE(Of(WM_HSCROLL).empty());
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), c.end) << c.what;
  }
  // At the maximum there is no channel left beyond the thumb.
  EXPECT_FALSE(user::PageTrackbar(trackbar, true));
  EXPECT_EQ(script().TakeFailures().size(), 1u);
}

TEST_F(TrackbarTest, RangesKeepThePositionInsideAndTicksFollowTheFrequency) {
  HWND trackbar = MakeTrackbar(TBS_AUTOTICKS);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 100);
  // The position follows a limit that passes it: 100 drops to 50 here, then rises to 60 with the
  // new minimum, although that lies above the maximum.
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 50);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 50);
  SendMessageW(trackbar, TBM_SETRANGEMIN, TRUE, 60);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 60);
  SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(25, 400));
  SendMessageW(trackbar, TBM_SETTICFREQ, 25, 0);
  // A tick every 25 from 25 to 400: both ends and 14 between.
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETNUMTICS, 0, 0), 16);
  // The answer is the line size before the call, 1 by default.
  EXPECT_EQ(SendMessageW(trackbar, TBM_SETLINESIZE, 0, 5), 1);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETLINESIZE, 0, 0), 5);
  HWND plain = MakeTrackbar(TBS_NOTICKS, 2);
  EXPECT_EQ(SendMessageW(plain, TBM_GETNUMTICS, 0, 0), 0);
}

}  // namespace
