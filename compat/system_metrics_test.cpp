/*
 * Checks the metrics, non-client fonts, colours and brushes against literal values and against
 * each other. Each test makes its own TestSystem before the first call, and a change made through
 * its display shows in the calls that follow. The failure cases check the error code or that the
 * caller's buffer was left alone.
 */
#include "compat/system_metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/test_system.h"

namespace {

TEST(SystemMetricsTest, FixedMetricsAndTheScreensSize) {
  compat::testing::TestSystem sys;
  // The last two pairs cover the default answer: a named index without a value of its own, and a
  // negative one.
  const std::pair<int, int> fixed[] = {
      {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CXMENUCHECK, 15},
      {SM_CYMENUCHECK, 15}, {SM_CXICON, 32}, {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CMONITORS, 1},
      {SM_REMOTESESSION, 0}, {-1, 0},
  };
  for (const auto& [index, value] : fixed) EXPECT_EQ(GetSystemMetrics(index), value) << index;
  // Changes the resolution together with the size, so the two can be told apart below: a small
  // icon scaled from 96 to 144 would be 24, not 16.
  sys->display().setSettings(compat::DisplaySettings{144, 144, 1280, 720});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);  // does not follow the resolution
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1280);
  EXPECT_EQ(work.bottom, 720);
}

TEST(SystemMetricsTest, NonClientMetricsNeedTheirSize) {
  compat::testing::TestSystem sys;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(metrics.cbSize, sizeof metrics);
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(std::u16string(metrics.lfMenuFont.lfFaceName), u"Segoe UI");
  EXPECT_EQ(metrics.lfMenuFont.lfHeight, -12);
  EXPECT_EQ(metrics.lfMenuFont.lfWeight, FW_NORMAL);
  EXPECT_EQ(metrics.iPaddedBorderWidth, 4);
  // The menu font makes a font like any other.
  HFONT menu = CreateFontIndirectW(&metrics.lfMenuFont);
  EXPECT_NE(menu, nullptr);
  EXPECT_TRUE(DeleteObject(menu));
  // Starts zeroed, so a font height of 0 after the call shows that nothing was filled in; success
  // would leave -12.
  NONCLIENTMETRICSW small{};
  small.cbSize = sizeof small - 4;  // an older layout without the padded border
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &small, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(small.lfMenuFont.lfHeight, 0);  // untouched
  // `metrics` still has a valid cbSize from the first call, so the 7 alone causes this failure.
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 7, &metrics, 0));
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &metrics, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SPI_VALUE);
}

TEST(SystemMetricsTest, ColoursAndTheirBrushes) {
  compat::testing::TestSystem sys;
  const std::pair<int, COLORREF> colours[] = {
      {COLOR_WINDOW, RGB(255, 255, 255)},     {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
      {COLOR_GRAYTEXT, RGB(109, 109, 109)},   {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_BTNFACE, RGB(240, 240, 240)},
  };
  for (const auto& [index, colour] : colours) {
    EXPECT_EQ(GetSysColor(index), colour) << index;
    HBRUSH brush = GetSysColorBrush(index);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetSysColorBrush(index), brush);  // one per colour
    // Matches the field order of LOGBRUSH, which GetObjectW fills in for a brush.
    struct {
      UINT style;
      COLORREF color;
      ULONG_PTR hatch;
    } record{};
    ASSERT_GT(GetObjectW(brush, sizeof record, &record), 0);
    EXPECT_EQ(record.color, colour);
    // Deleting reports success, yet the handle must still be a brush afterwards, as other callers
    // share it.
    EXPECT_TRUE(DeleteObject(brush));  // a stock object: it stays
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
  }
  EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColor(99), 0u);
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  EXPECT_EQ(GetSysColorBrush(-1), nullptr);
  // Six colour brushes were handed out above, and stock objects must not show up in this count.
  EXPECT_EQ(sys->display().LiveBrushes(), 0u);
}

}  // namespace
