// The PostScript driver's fragments rendered by Ghostscript on a y-down
// page of one unit per pixel: what a printer makes of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/testing/postscript_page_oracle.h"
#include "ui/watermark/x_driver_ps.h"

namespace sheetui::testing {
namespace {

using Kppf::BrushRecord;
using Kppf::CXDriverPS;
using Kppf::PathPoint;
using Kppf::PenRecord;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The driver appends to sink_, and Render rasterises whatever text the sink holds at that moment.
// GoogleTest builds a new fixture for each test, so only a test that draws twice has to reset the
// buffer itself.
class PsRenderTest : public ::testing::Test {
 protected:
  PsRenderTest() { driver_.AttachBuffer(&sink_); }
  RenderedPage Render(int w, int h) { return RenderPostScriptFragment(sink_.m_buffer->Text(), w, h); }

  Kppf::XDriverSink sink_;
  CXDriverPS driver_;
  Kppf::XDriverContext context_;
};

TEST_F(PsRenderTest, AFilledRectangleColoursItsInside) {
  // The third number is the point's type: 6 starts a figure, 2 draws a line, and an added 1 closes
  // the figure, so the last point carries 3.
  const std::vector<PathPoint> rect = {{10, 8, 6}, {50, 8, 2}, {50, 30, 2}, {10, 30, 2 | 1}};
  const BrushRecord red{0, kRed, -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &rect, &red));
  const RenderedPage page = Render(64, 48);
  ASSERT_TRUE(page.ok()) << page.error;
  ASSERT_EQ(page.width, 64);
  ASSERT_EQ(page.height, 48);
  // Count's far bounds are exclusive: 49 - 11 by 29 - 9 gives 38 * 20. The box sits one pixel
  // inside the 10..50 by 8..30 rectangle, and the white bands below stay clear of its edges,
  // because a rasteriser may paint pixels that an edge merely touches.
  EXPECT_EQ(page.Count(11, 9, 49, 29, kRed), 38 * 20);
  EXPECT_EQ(page.Count(0, 0, 64, 7, kWhite), 64 * 7);
  EXPECT_EQ(page.Count(0, 32, 64, 48, kWhite), 64 * 16);
  EXPECT_EQ(page.Count(0, 0, 9, 48, kWhite), 9 * 48);
  EXPECT_EQ(page.Count(52, 0, 64, 48, kWhite), 12 * 48);
}

TEST_F(PsRenderTest, AnImageIsUprightAndNotMirrored) {
  // 3 x 2: top row red, green, blue; bottom row white, black, grey; each
  // pixel drawn 10 x 10.
  std::vector<BYTE> block(44 + 24);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::memcpy(block.data(), &h, sizeof h);
  // Rows run bottom up and each pixel is blue, green, red, so the picture's top row comes second.
  // Three pixels take 9 bytes, padded to the 12-byte stride.
  const BYTE rows[24] = {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0,
                         0,   0,   255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  std::memcpy(block.data() + 44, rows, sizeof rows);
  const Kppf::XDriverImage image{reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.data() + 44, 24};
  // This spreads 3 x 2 pixels over 30 x 20 units: red covers x 10 to 20 and y 5 to 15, hence the
  // first probe at (15, 10).
  const RECT rect{10, 5, 40, 25};
  ASSERT_TRUE(driver_.DrawBitmap(&context_, &rect, image, SRCCOPY));
  const RenderedPage page = Render(50, 30);
  ASSERT_TRUE(page.ok()) << page.error;
  const struct {
    int x, y;
    COLORREF color;
  } probes[] = {{15, 10, kRed},        {25, 10, RGB(0, 255, 0)}, {35, 10, RGB(0, 0, 255)},
                {15, 20, kWhite},      {25, 20, kBlack},         {35, 20, RGB(128, 128, 128)},
                {5, 10, kWhite},       {45, 20, kWhite},         {25, 2, kWhite}, {25, 28, kWhite}};
  for (const auto& p : probes) EXPECT_EQ(page.At(p.x, p.y), p.color) << p.x << "," << p.y;
  // The whole block of each pixel, away from its edges.
  EXPECT_EQ(page.Count(11, 6, 19, 14, kRed), 64);
  EXPECT_EQ(page.Count(31, 16, 39, 24, RGB(128, 128, 128)), 64);
}

TEST_F(PsRenderTest, HatchStyleOneCoversHalfItsArea) {
  const std::vector<PathPoint> rect = {{0, 0, 6}, {64, 0, 2}, {64, 64, 2}, {0, 64, 2 | 1}};
  const BrushRecord hatched{1, kBlack, 1};
  ASSERT_TRUE(driver_.FillPath(&context_, &rect, &hatched));
  const RenderedPage page = Render(64, 64);
  ASSERT_TRUE(page.ok()) << page.error;
  const int black = page.Count(0, 0, 64, 64, kBlack);
  const int white = page.Count(0, 0, 64, 64, kWhite);
  // The sum shows that no third colour appears, so intermediate shades cannot hide behind the half
  // check.
  EXPECT_EQ(black + white, 64 * 64);
  EXPECT_EQ(black, 64 * 64 / 2);
  // A checkerboard: no two neighbours alike.
  for (int x = 1; x < 63; ++x) EXPECT_NE(page.At(x, 30), page.At(x + 1, 30)) << x;
  // Style 3 covers it all.
  sink_.m_buffer->used = 0;
  const BrushRecord solidHatch{1, kBlack, 3};
  ASSERT_TRUE(driver_.FillPath(&context_, &rect, &solidHatch));
  const RenderedPage full = Render(64, 64);
  ASSERT_TRUE(full.ok()) << full.error;
  EXPECT_EQ(full.Count(0, 0, 64, 64, kBlack), 64 * 64);
}

TEST_F(PsRenderTest, AStrokeHasTheWidthItSets) {
  const std::vector<PathPoint> line = {{10, 24, 6}, {54, 24, 2}};
  const BrushRecord black{0, kBlack, -1};
  const PenRecord pen{0, 6};
  ASSERT_TRUE(driver_.StrokePath(&context_, &line, &black, &pen));
  const RenderedPage page = Render(64, 48);
  ASSERT_TRUE(page.ok()) << page.error;
  int dark = 0;
  // Centred on y = 24, a width of 6 runs from 21 to 27. One further row is allowed for a pixel the
  // edge touches.
  for (int y = 0; y < 48; ++y) dark += page.At(32, y) != kWhite;
  EXPECT_GE(dark, 6);
  EXPECT_LE(dark, 7);
  EXPECT_EQ(page.Count(30, 22, 34, 26, kBlack), 16);
  EXPECT_EQ(page.At(32, 18), kWhite);
  EXPECT_EQ(page.At(5, 24), kWhite);
}

}  // namespace
}  // namespace sheetui::testing
