// The state a drawing saves and sets on a device context, and Polygon.
#include <gtest/gtest.h>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::testing::UiScriptTest;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Gives each test a memory DC with a white 40 by 40 bitmap selected, and on the way out checks
// that no pen or font was left alive.
class GdiDcStateTest : public UiScriptTest {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc_ && bitmap_);
    // The bitmap that was selected before is kept so that TearDown can put it back and free ours
    // for deletion.
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 40, 40};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    // A test that forgets to delete its pen or font, or deletes it while still selected, fails
    // here.
    EXPECT_EQ(system_->display().LivePens(), 0u);
    EXPECT_EQ(system_->display().LiveFonts(), 0u);
    UiScriptTest::TearDown();
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(GdiDcStateTest, SetCallsAnswerWhatTheyReplace) {
  EXPECT_EQ(SetMapMode(dc_, MM_LOMETRIC), MM_TEXT);
  EXPECT_EQ(GetMapMode(dc_), MM_LOMETRIC);
  // 99 lies above MM_ANISOTROPIC, the last valid mode.
  EXPECT_EQ(SetMapMode(dc_, 99), 0);
  EXPECT_EQ(SetTextAlign(dc_, TA_BASELINE | TA_CENTER), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetTextAlign(dc_), TA_BASELINE | TA_CENTER);
  EXPECT_EQ(SetROP2(dc_, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc_, 0), 0);
  // Still XORPEN: the refused 0 just before must not have touched the state.
  EXPECT_EQ(GetROP2(dc_), R2_XORPEN);
  // Starts at -1 so that the 0 expected below can only come from the call.
  POINT previous{-1, -1};
  EXPECT_TRUE(SetViewportOrgEx(dc_, 7, 8, &previous));
  EXPECT_EQ(previous.x, 0);
  POINT origin{-1, -1};
  EXPECT_TRUE(GetViewportOrgEx(dc_, &origin));
  EXPECT_EQ(origin.x, 7);
  EXPECT_EQ(origin.y, 8);
  EXPECT_TRUE(GetWindowOrgEx(dc_, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_FALSE(GetWindowOrgEx(dc_, nullptr));
  EXPECT_EQ(SelectClipRgn(dc_, nullptr), NULLREGION);
  // The address of a local is no handle the display gave out. It brings up the two failure values:
  // 0 from SaveDC, GDI_ERROR from SetTextAlign.
  int notADc = 0;
  EXPECT_EQ(SaveDC(reinterpret_cast<HDC>(&notADc)), 0);
  EXPECT_EQ(SetTextAlign(reinterpret_cast<HDC>(&notADc), TA_LEFT), GDI_ERROR);
}

// State 1 holds the defaults; state 2 holds the new font and pen, blue text, transparent
// background and R2_NOP. The test walks back through both.
TEST_F(GdiDcStateTest, RestoreBringsBackTheSavedStateAndLetsGoOfNewObjects) {
  EXPECT_EQ(SaveDC(dc_), 1);
  const HGDIOBJ font = GetCurrentObject(dc_, OBJ_FONT);
  LOGFONTW logical{};
  logical.lfHeight = -20;
  HFONT mine = CreateFontIndirectW(&logical);
  HPEN pen = CreatePen(PS_SOLID, 3, kRed);
  SelectObject(dc_, mine);
  SelectObject(dc_, pen);
  SetTextColor(dc_, kBlue);
  SetBkMode(dc_, TRANSPARENT);
  SetROP2(dc_, R2_NOP);
  EXPECT_EQ(SaveDC(dc_), 2);
  SetTextColor(dc_, kRed);
  // Selected, they cannot go.
  EXPECT_FALSE(DeleteObject(mine));
  EXPECT_TRUE(RestoreDC(dc_, -1));  // the second state
  EXPECT_EQ(GetTextColor(dc_), kBlue);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), mine);
  EXPECT_TRUE(RestoreDC(dc_, 1));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), font);
  EXPECT_EQ(GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc_), OPAQUE);
  EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
  // These deletions succeed only because restoring state 1 took both objects out of the DC.
  EXPECT_TRUE(DeleteObject(mine));
  EXPECT_TRUE(DeleteObject(pen));
  // Nothing left to restore, and depths that were never saved.
  EXPECT_FALSE(RestoreDC(dc_, -1));
  // One state is saved, so depths 2, 0 and -2 are all out of range. The last restore shows that
  // the refused ones did not use it up.
  SaveDC(dc_);
  EXPECT_FALSE(RestoreDC(dc_, 2));
  EXPECT_FALSE(RestoreDC(dc_, 0));
  EXPECT_FALSE(RestoreDC(dc_, -2));
  EXPECT_TRUE(RestoreDC(dc_, 1));
}

TEST_F(GdiDcStateTest, PolygonFillsWithTheBrushAndOutlinesWithThePen) {
  SelectObject(dc_, GetStockObject(DC_BRUSH));
  SetDCBrushColor(dc_, kRed);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  const HGDIOBJ oldPen = SelectObject(dc_, pen);
  const POINT square[4] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}};
  ASSERT_TRUE(Polygon(dc_, square, 4));
  // The square spans 5 to 30 both ways, so 17,17 is inside and 35,35 outside.
  EXPECT_EQ(GetPixel(dc_, 17, 17), kRed);
  EXPECT_EQ(GetPixel(dc_, 5, 17), kBlue);  // the closing side drawn too
  EXPECT_EQ(GetPixel(dc_, 17, 5), kBlue);
  EXPECT_EQ(GetPixel(dc_, 35, 35), kWhite);
  // A single point and a null array are both refused.
  EXPECT_FALSE(Polygon(dc_, square, 1));
  EXPECT_FALSE(Polygon(dc_, nullptr, 4));
  // The pen must leave the DC before it can be deleted, or TearDown would count it as alive.
  SelectObject(dc_, oldPen);
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
}

}  // namespace
