/*
 * Checks how windows are placed, mapped, ordered and hit, and how the RECT helpers compute,
 * through the public window functions. The window tests build small trees with MakeWindow and read
 * positions back with GetWindowRect, MapWindowPoints and GetWindow. The SetWindowPos test also
 * compares the traced messages, so it clears the trace before each call. Its steps act on one
 * window and build on each other, so their order matters. The last test is pure arithmetic and
 * needs no fixture.
 */
#include "compat/window_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_state.h"

// Found by argument-dependent lookup: RECT is a global type.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// Lets a failed comparison print the rectangle's edges; the dialog unit test also streams its
// input through it.
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using compat::testing::MessageKind;
using compat::testing::UiScriptTest;

class WindowGeometryTest : public UiScriptTest {};

TEST_F(WindowGeometryTest, ChildPositionsAreRelativeToTheParentsClientArea) {
  // Each rectangle is relative to its parent's client area, and there are no frames. The control's
  // screen origin is therefore 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76 down.
  HWND top = MakeWindow(nullptr, WS_POPUP, 0, RECT{100, 50, 500, 350});
  HWND page = MakeWindow(top, WS_CHILD, 1, RECT{10, 20, 310, 220});
  HWND control = MakeWindow(page, WS_CHILD, 2, RECT{5, 6, 55, 26});
  struct Case {
    HWND window;
    RECT screen;
    RECT client;
  };
  const Case cases[] = {
      {top, {100, 50, 500, 350}, {0, 0, 400, 300}},
      {page, {110, 70, 410, 270}, {0, 0, 300, 200}},
      {control, {115, 76, 165, 96}, {0, 0, 50, 20}},
      {GetDesktopWindow(), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(GetWindowRect(c.window, &r));
    EXPECT_EQ(r, c.screen);
    ASSERT_TRUE(GetClientRect(c.window, &r));
    EXPECT_EQ(r, c.client);
  }
  // The point goes out through the control's origin (1 + 115 = 116, 2 + 76 = 78) and back in
  // through the page's (116 - 110 = 6, 78 - 70 = 8).
  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(control, &p));
  EXPECT_EQ(p.x, 116);
  EXPECT_EQ(p.y, 78);
  ASSERT_TRUE(ScreenToClient(page, &p));
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 8);
  // MapWindowPoints: a rectangle from a control into its dialog, and the
  // shift it answers in two signed halves.
  POINT corners[2] = {{0, 0}, {50, 20}};
  // Zero is also a valid shift, so only the last error tells it from a failure. Clearing it here
  // means the code read further down was set after this point.
  SetLastError(0);
  const int shift = MapWindowPoints(control, top, corners, 2);
  EXPECT_EQ(corners[0].x, 15);
  EXPECT_EQ(corners[0].y, 26);
  EXPECT_EQ(corners[1].x, 65);
  // The low half is the horizontal shift, 10 + 5, and the high half the vertical one, 20 + 6. The
  // SHORT cast keeps the sign, which the negative case below depends on.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<DWORD>(shift))), 15);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(static_cast<DWORD>(shift))), 26);
  POINT back{0, 0};
  // A null source stands for the screen, so the shift is the control's screen origin negated.
  const int negative = MapWindowPoints(nullptr, control, &back, 1);
  EXPECT_EQ(back.x, -115);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<DWORD>(negative))), -115);
  HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  EXPECT_EQ(MapWindowPoints(gone, top, corners, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(corners[0].x, 15);  // untouched
}

TEST_F(WindowGeometryTest, SetWindowPosLetsTheProcedureChangeTheRequest) {
  // A procedure that keeps the window at least 100 wide and never moves it
  // when asked to show (as a page does).
  struct Proc {
    static LRESULT Limit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_WINDOWPOSCHANGING) {
        // The request is edited in place before it is applied. The size is looked at only without
        // SWP_NOSIZE, since cx means nothing otherwise.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (!(pos->flags & SWP_NOSIZE) && pos->cx < 100) pos->cx = 100;
        if (pos->flags & SWP_SHOWWINDOW) pos->flags |= SWP_NOMOVE;
      }
      // Forwarding is needed: DefWindowProcW turns WM_WINDOWPOSCHANGED into the WM_MOVE and
      // WM_SIZE that the steps expect.
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  HWND top = MakeWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 300, 300});
  HWND w = MakeWindow(top, WS_CHILD, 1, RECT{10, 10, 210, 60});
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Limit));
  struct Step {
    int x, y, cx, cy;
    UINT flags;
    RECT after;              // in the parent's coordinates
    std::vector<UINT> sent;  // after WM_WINDOWPOSCHANGING
  };
  // Each step starts from the previous result. In the second, the width of 50 is raised to 100,
  // giving 20 to 120. In the fourth, showing adds SWP_NOMOVE, so 90, 90 is ignored. The last skips
  // WM_WINDOWPOSCHANGING, so the procedure cannot widen it, and the negative size ends up as zero.
  const Step steps[] = {
      {20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {20, 30, 220, 80}, {WM_WINDOWPOSCHANGED, WM_MOVE}},
      {0, 0, 50, 10, SWP_NOMOVE | SWP_NOZORDER, {20, 30, 120, 40}, {WM_WINDOWPOSCHANGED, WM_SIZE}},
      {5, 5, 150, 20, SWP_NOZORDER, {5, 5, 155, 25}, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
      {90, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW, {5, 5, 155, 25}, {WM_WINDOWPOSCHANGED}},
      {0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, {5, 5, 155, 25},
       {WM_WINDOWPOSCHANGED}},
      {0, 0, -5, -5, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING, {5, 5, 5, 5}, {WM_WINDOWPOSCHANGED, WM_SIZE}},
  };
  for (const Step& s : steps) {
    script().ClearTrace();
    ASSERT_TRUE(SetWindowPos(w, nullptr, s.x, s.y, s.cx, s.cy, s.flags));
    RECT r{};
    GetWindowRect(w, &r);
    // A RECT is laid out as two POINTs, so mapping two points converts both corners from screen to
    // parent coordinates.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r, s.after) << s.flags;
    std::vector<UINT> sent = MessagesTo(w);
    const bool changing = !sent.empty() && sent.front() == WM_WINDOWPOSCHANGING;
    EXPECT_EQ(changing, !(s.flags & SWP_NOSENDCHANGING));
    // The leading request message is checked on its own, so the lists in the steps hold only what
    // follows it.
    if (changing) sent.erase(sent.begin());
    EXPECT_EQ(sent, s.sent) << s.flags;
  }
  // The window was made without WS_VISIBLE; the step with SWP_SHOWWINDOW added it, even though the
  // procedure cancelled the move.
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE);
  // WM_MOVE and WM_SIZE carry the new place and size.
  script().ClearTrace();
  // A negative x shows that the packed coordinate keeps its sign, and 120 is wide enough for the
  // procedure to leave alone.
  MoveWindow(w, -3, 4, 120, 30, TRUE);
  const auto moves = Traced(WM_MOVE);
  const auto sizes = Traced(WM_SIZE);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -3);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 4);
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(sizes[0].lParam)), 120);
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(sizes[0].lParam)), 30);
}

TEST_F(WindowGeometryTest, SetWindowPosReordersSiblingsAndHides) {
  HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
  HWND a = MakeWindow(top, WS_CHILD | WS_VISIBLE, 1);
  HWND b = MakeWindow(top, WS_CHILD | WS_VISIBLE, 2);
  HWND c = MakeWindow(top, WS_CHILD | WS_VISIBLE, 3);
  // Reads the children from the top of the order down, by the same links a caller would follow.
  const auto order = [&] {
    std::vector<HWND> out;
    for (HWND h = GetWindow(top, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  // The second argument is the sibling to be placed behind, so a lands directly after b.
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  // With SWP_NOZORDER the null sibling is ignored: hiding leaves the order as it was.
  SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_FALSE(SetWindowPos(a, top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));  // not a sibling
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(SetWindowPos(GetDesktopWindow(), nullptr, 0, 0, 1, 1, SWP_NOZORDER));
}

TEST_F(WindowGeometryTest, MapDialogRectUsesFixedBaseUnitsScaledByTheDisplay) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
  struct Case {
    int dpi;
    RECT units;
    RECT pixels;
  };
  // The base unit is rounded before the edges are scaled. At 144 dpi the bottom edge is 188 * 20 /
  // 8 = 470, where an unrounded 19.5 would give 458. The left edge is 7 * 9 / 4 = 15.75, so 16.
  const Case cases[] = {
      // 96 dpi: 6 x 13 pixels per 4 x 8 units.
      {96, {0, 0, 4, 8}, {0, 0, 6, 13}},
      {96, {7, 7, 212, 188}, {11, 11, 318, 306}},  // 10.5 and 11.375 round to 11; 305.5 to 306
      {96, {-2, -3, 1, 1}, {-3, -5, 2, 2}},        // halves go away from zero
      // 144 dpi: 9 x 20 (19.5 rounds up).
      {144, {0, 0, 4, 8}, {0, 0, 9, 20}},
      {144, {7, 7, 212, 188}, {16, 18, 477, 470}},
      // 120 dpi: 8 (7.5) x 16 (16.25).
      {120, {0, 0, 4, 8}, {0, 0, 8, 16}},
  };
  for (const Case& c : cases) {
    // The same dialog is reused, so the conversion has to follow the display's current dpi at each
    // call.
    system_->display().setDpi(c.dpi, c.dpi);
    RECT r = c.units;
    ASSERT_TRUE(MapDialogRect(dialog, &r));
    EXPECT_EQ(r, c.pixels) << c.dpi << " dpi, " << c.units;
  }
  EXPECT_FALSE(MapDialogRect(dialog, nullptr));
  HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  RECT r{};
  EXPECT_FALSE(MapDialogRect(gone, &r));
}

TEST_F(WindowGeometryTest, ChildWindowFromPointTakesTheFirstChildThere) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 200, 100});
  // The three children overlap at the origin and each is larger than the one above it, so every
  // skip flag uncovers the next. Only the last one reaches the point 65, 65.
  HWND hidden = MakeWindow(dialog, WS_CHILD, 1, RECT{0, 0, 50, 50});
  HWND disabled = MakeWindow(dialog, WS_CHILD | WS_VISIBLE | WS_DISABLED, 2, RECT{0, 0, 60, 60});
  HWND shown = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 3, RECT{0, 0, 70, 70});
  struct Case {
    POINT point;
    UINT flags;
    HWND expected;
  };
  // A point inside the dialog but on no child answers the dialog itself; a point outside its 200
  // by 100 client area answers null.
  const Case cases[] = {
      {{10, 10}, CWP_ALL, hidden},
      {{10, 10}, CWP_SKIPINVISIBLE, disabled},
      {{10, 10}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED, shown},
      {{65, 65}, CWP_ALL, shown},
      {{70, 70}, CWP_ALL, dialog},  // right and bottom edges are outside
      {{199, 99}, CWP_ALL, dialog},
      {{200, 10}, CWP_ALL, nullptr},
      {{-1, 10}, CWP_ALL, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChildWindowFromPointEx(dialog, c.point, c.flags), c.expected) << c.point.x << "," << c.point.y;
  // The variant without flags skips nothing, so even the hidden child is found.
  EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{1, 1}), hidden);
}

TEST(RectTest, Arithmetic) {
  RECT r{};
  ASSERT_TRUE(SetRect(&r, 1, 2, 11, 22));
  EXPECT_TRUE(OffsetRect(&r, -1, 3));
  EXPECT_EQ(r, (RECT{0, 5, 10, 25}));
  // A negative amount shrinks: top 5 + 5 = 10 and bottom 25 - 5 = 20, while the sides each move
  // out by 2.
  EXPECT_TRUE(InflateRect(&r, 2, -5));
  EXPECT_EQ(r, (RECT{-2, 10, 12, 20}));
  EXPECT_TRUE(PtInRect(&r, POINT{-2, 10}));
  EXPECT_FALSE(PtInRect(&r, POINT{12, 10}));
  EXPECT_FALSE(IsRectEmpty(&r));
  // Zero width is enough to be empty, whatever the height.
  RECT empty{5, 5, 5, 9};
  EXPECT_TRUE(IsRectEmpty(&empty));
  RECT u{};
  EXPECT_TRUE(UnionRect(&u, &r, &empty));
  EXPECT_EQ(u, r);  // an empty rectangle adds nothing
  const RECT other{20, 0, 30, 5};
  EXPECT_TRUE(UnionRect(&u, &r, &other));
  EXPECT_EQ(u, (RECT{-2, 0, 30, 20}));
  EXPECT_FALSE(UnionRect(&u, &empty, &empty));
  EXPECT_TRUE(IsRectEmpty(&u));
  RECT common{};
  // The first rectangle ends at 12 across and the other starts at 20, so they share nothing.
  EXPECT_FALSE(IntersectRect(&common, &r, &other));
  EXPECT_TRUE(CopyRect(&common, &other));
  EXPECT_TRUE(SetRectEmpty(&common));
  EXPECT_EQ(common, (RECT{}));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 0, 0));
  EXPECT_FALSE(EqualRect(nullptr, &r));
}

}  // namespace
