// The watermark painter through the real drivers: its PostScript rendered
// by Ghostscript, the screen driver's raster compared with that rendering
// (the preview shows what the job prints), and its PCL XL read back by the
// test-side reader.
#include "ui/watermark/watermark_painter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"
#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/postscript_page_oracle.h"
#include "ui/testing/watermark_painter_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CGraphics;
using Kppf::CWatermarkPainter;
using Kppf::WatermarkRecord;


// The painted pixels of a page: those that are not white.
struct Mask {
  int width = 0, height = 0;
  std::vector<bool> set;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && set[y * width + x]; }
  int Count() const {
    int n = 0;
    for (bool b : set) n += b;
    return n;
  }
  // Whether a painted pixel lies within one pixel of (x, y).
  bool Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy)) return true;
    return false;
  }
};

Mask MaskOf(int width, int height, const std::vector<COLORREF>& pixels) {
  Mask m{width, height, std::vector<bool>(pixels.size())};
  for (size_t i = 0; i < pixels.size(); ++i) m.set[i] = pixels[i] != RGB(255, 255, 255);
  return m;
}

// The smallest block [left, right) x [top, bottom) that holds every painted
// pixel.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

Box BoxOf(const Mask& m) {
  Box b{m.width, m.height, 0, 0};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.At(x, y)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// The runs of painted and unpainted pixels down column `x`: (painted,
// length), from the top.
std::vector<std::pair<bool, int>> ColumnRuns(const Mask& m, int x) {
  std::vector<std::pair<bool, int>> runs;
  for (int y = 0; y < m.height; ++y) {
    const bool painted = m.At(x, y);
    if (runs.empty() || runs.back().first != painted) runs.push_back({painted, 0});
    ++runs.back().second;
  }
  return runs;
}

// A 24-bit picture of w x h in two colours, in halves.
std::string TwoColourBmp(int w, int h) {
  std::vector<COLORREF> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = x < w / 2 ? RGB(0, 0, 200) : RGB(0, 150, 0);
  return Bmp24(w, h, pixels);
}

class PainterRenderTest : public WatermarkPainterTest {
 protected:
  // Paints each record with the operation its type chooses.
  static void Paint(CWatermarkPainter& painter, const std::vector<WatermarkRecord>& records) {
    for (const WatermarkRecord& r : records) {
      painter.m_record = r;
      const bool text = r.type == Kppf::kWatermarkText || r.type == Kppf::kWatermarkTimeStamp;
      EXPECT_TRUE(text ? painter.DrawTextWatermark() : painter.DrawBitmapWatermark());
    }
  }

  // The records through a printer device context of `pdl` at `dpi` over
  // `surface` (the whole page, no margins); what the driver wrote.
  std::string Print(const char* pdl, const std::vector<WatermarkRecord>& records, SIZE surface, int dpi,
                    bool transparent = false) {
    model_.current["PDLKind"] = pdl;
    devmode_.dmPrintQuality = static_cast<short>(dpi);
    const HDC dc = PrintDC();
    Kppf::CPrintDC printDc(dc, &model_, &devmode_);
    printDc.SetSink(&sink_);
    {
      CGraphics graphics(printDc);
      CWatermarkPainter painter(&graphics, dc, surface, {0, 0, surface.cx, surface.cy}, {0, 0, 0, 0});
      painter.m_transparent = transparent;
      Paint(painter, records);
    }
    return Output();
  }

  // The PostScript of the records rendered by Ghostscript on a page of the
  // surface's size in device pixels.
  Mask Render(const std::vector<WatermarkRecord>& records, SIZE surface, int dpi, bool transparent = false) {
    const std::string program = Print("PS", records, surface, dpi, transparent);
    const GDIInfoSize screen = Screen();
    const int w = static_cast<int>(surface.cx * dpi / screen.x), h = static_cast<int>(surface.cy * dpi / screen.y);
    const RenderedPage page = RenderPostScriptFragment(program, w, h);
    EXPECT_TRUE(page.ok()) << page.error;
    if (!page.ok()) return {};
    return MaskOf(page.width, page.height, page.pixels);
  }

  struct GDIInfoSize {
    int x, y;
  };
  static GDIInfoSize Screen() {
    const Kppf::GDIInfo info;
    return {info.m_resolutionX, info.m_resolutionY};
  }
};

// "ABCD" at 36 points: a cell of 80 and characters 28 wide on the 96 x 120
// screen, 112 x 80 design units; at 300 dots per inch 350 x 200 pixels.
WatermarkRecord Abcd() { return TextWatermark(u"ABCD", 36); }

TEST_F(PainterRenderTest, ACentredTextIsCentredOnThePage) {
  // 240 x 300 design units are 750 x 750 pixels.
  const Mask m = Render({Abcd()}, {240, 300}, 300);
  ASSERT_GT(m.Count(), 0);
  const Box b = BoxOf(m);
  EXPECT_NEAR((b.left + b.right - 1) / 2.0, 375, 1);
  EXPECT_NEAR((b.top + b.bottom - 1) / 2.0, 375, 1);
  EXPECT_NEAR(b.Width(), 350, 2);
  EXPECT_NEAR(b.Height(), 200, 2);
}

TEST_F(PainterRenderTest, ASquareAndACircleLeaveAHoleBetweenRingAndText) {
  for (const int32_t border : {Kppf::kBorderCircle, Kppf::kBorderSquare}) {
    WatermarkRecord r = Abcd();
    if (border == Kppf::kBorderCircle) r = TextWatermark(u"AB", 36);
    r.border = border;
    const Mask m = Render({r}, {240, 300}, 300);
    ASSERT_GT(m.Count(), 0) << border;
    // Down the middle: the page, the ring, the hole, the text.
    const std::vector<std::pair<bool, int>> runs = ColumnRuns(m, 375);
    ASSERT_GE(runs.size(), 4u) << border;
    EXPECT_FALSE(runs[0].first) << border;
    EXPECT_TRUE(runs[1].first) << border;
    EXPECT_GE(runs[1].second, 5) << border;   // 3.6 design units of 2.5 pixels
    EXPECT_FALSE(runs[2].first) << border;
    EXPECT_GE(runs[2].second, 10) << border;  // between the ring and the text
    EXPECT_TRUE(runs[3].first) << border;
  }
}

TEST_F(PainterRenderTest, ATransparentWatermarkPaintsHalfItsGlyphs) {
  const int solid = Render({Abcd()}, {240, 300}, 300).Count();
  sink_.m_buffer.reset();
  const Mask hatched = Render({Abcd()}, {240, 300}, 300, true);
  ASSERT_GT(solid, 0);
  const double share = static_cast<double>(hatched.Count()) / solid;
  EXPECT_GT(share, 0.45);
  EXPECT_LT(share, 0.55);
  // A checkerboard: along a row inside the first glyph's border no two
  // neighbours are both painted.
  const Box b = BoxOf(hatched);
  const int y = b.top + 10;
  int both = 0;
  for (int x = b.left; x < b.left + 40; ++x) both += hatched.At(x, y) && hatched.At(x + 1, y);
  EXPECT_EQ(both, 0);
}

TEST_F(PainterRenderTest, ATextTurnedByNinetyDegreesIsTallerThanWide) {
  const Box upright = BoxOf(Render({Abcd()}, {240, 300}, 300));
  EXPECT_GT(upright.Width(), upright.Height());
  sink_.m_buffer.reset();
  WatermarkRecord r = Abcd();
  r.angle = 90;
  const Box turned = BoxOf(Render({r}, {240, 300}, 300));
  EXPECT_GT(turned.Height(), turned.Width());
  EXPECT_NEAR(turned.Width(), 80 * 300 / 96, 2);    // the text's height across
  EXPECT_NEAR(turned.Height(), 112 * 300 / 120, 2);  // its width down
}

TEST_F(PainterRenderTest, APositiveVerticalOffsetMovesTheMarkUp) {
  const Box centred = BoxOf(Render({Abcd()}, {240, 300}, 300));
  sink_.m_buffer.reset();
  WatermarkRecord r = Abcd();
  r.vertical = 100;  // 10 mm: 47.24 design units of 2.5 pixels
  const Box moved = BoxOf(Render({r}, {240, 300}, 300));
  EXPECT_NEAR(centred.top - moved.top, 118.1, 1.5);
  EXPECT_NEAR(centred.bottom - moved.bottom, 118.1, 1.5);
  EXPECT_NEAR(moved.left, centred.left, 1);
}

TEST_F(PainterRenderTest, TheRepeatedTextCoversThePage) {
  WatermarkRecord r = TextWatermark(u"AB", 24);
  r.repeatOnWholePage = 1;
  r.angle = 45;
  r.border = Kppf::kBorderCircle;
  const Mask m = Render({r}, {240, 300}, 300);
  // Every quarter of the page has its tiles.
  for (int qx = 0; qx < 2; ++qx)
    for (int qy = 0; qy < 2; ++qy) {
      int n = 0;
      for (int y = qy * 375; y < (qy + 1) * 375; ++y)
        for (int x = qx * 375; x < (qx + 1) * 375; ++x) n += m.At(x, y);
      EXPECT_GT(n, 375 * 375 / 10) << qx << "," << qy;
    }
}

TEST_F(PainterRenderTest, ThePreviewShowsWhatIsPrinted) {
  // One resolution for both: the screen's 100 x 100 is the printer's. The
  // text is large enough for its ring (4 pixels) and the bands of its
  // glyphs to hold pixel centres all along.
  sys_->display().setDpi(100, 100);
  const SIZE surface{320, 240};
  WatermarkRecord text = TextWatermark(u"AB", 48);
  text.border = Kppf::kBorderCircle;
  text.angle = 30;
  text.position = Kppf::kPositionTop;
  text.vertical = -30;
  text.color = RGB(0, 0, 255);
  WatermarkRecord picture = BitmapWatermark(PutFile(TwoColourBmp(40, 30)));
  picture.position = Kppf::kPositionRightBottom;
  const std::vector<WatermarkRecord> records{text, picture};

  MakeCanvas(surface.cx, surface.cy);
  {
    Kppf::CPaintDC paint(dc_, &model_);
    CGraphics graphics(paint);
    CWatermarkPainter painter(&graphics, dc_, surface, {0, 0, surface.cx, surface.cy}, {0, 0, 0, 0});
    Paint(painter, records);
  }
  const compat::PixelSurface raster = Pixels();
  const Mask screen = MaskOf(raster.width, raster.height, raster.pixels);
  const Mask print = Render(records, surface, 100);
  ASSERT_EQ(print.width, screen.width);
  ASSERT_EQ(print.height, screen.height);
  ASSERT_GT(screen.Count(), 2000);
  // The picture's corner and the text's ring on both.
  int differing = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      if (screen.At(x, y) == print.At(x, y)) continue;
      ++differing;
      // A pixel only one of them paints lies along the other's edge.
      if (screen.At(x, y)) {
        EXPECT_TRUE(print.Near(x, y)) << "painted on the screen only, away from the print: " << x << "," << y;
      } else {
        EXPECT_TRUE(screen.Near(x, y)) << "printed only, away from the preview: " << x << "," << y;
      }
    }
  EXPECT_LT(differing, screen.Count() / 2);
  // Both drew the picture where the other did: its right bottom corner
  // region, 40 x 30 units at 100 dots per inch is 42 x 31.
  const int x = 320 - 21, y = 240 - 15;
  EXPECT_TRUE(screen.At(x, y));
  EXPECT_TRUE(print.At(x, y));
}

// The operators of the PCL XL driver's output, read back in a one-page job.
kphost::pclxl::Job ReadPcl(const std::string& fragment) {
  using kphost::pclxl::testing::FramedJob;
  const std::vector<uint8_t> body(fragment.begin(), fragment.end());
  const std::vector<uint8_t> job = FramedJob({
      {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41},
      {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48},  // OpenDataSource
      {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43},  // BeginPage
      body,
      {0x44, 0x49, 0x42},  // EndPage, CloseDataSource, EndSession
  });
  kphost::pclxl::Job read;
  kphost::pclxl::ReadError error;
  EXPECT_TRUE(kphost::pclxl::ReadJob(job, read, error)) << error.Text();
  EXPECT_EQ(kphost::pclxl::testing::StructureFaults(read), std::vector<std::string>{});
  return read;
}

// Each PaintPath follows its own SetPenWidth 2, SetPenSource and
// SetBrushSource in `color`; answers the number of them.
size_t CheckPaints(const kphost::pclxl::Job& job, const std::vector<double>& color) {
  size_t paints = 0;
  std::optional<int64_t> width;
  std::optional<std::vector<double>> pen, brush;
  for (const kphost::pclxl::Operator& op : job.operators) {
    const std::string name = op.name;
    if (name == "SetPenWidth") width = op.Int("PenWidth");
    if (name == "SetPenSource") pen = op.Array("RGBColor");
    if (name == "SetBrushSource") brush = op.Array("RGBColor");
    if (name != "PaintPath") continue;
    ++paints;
    EXPECT_EQ(width, 2) << paints;
    EXPECT_EQ(pen, color) << paints;
    EXPECT_EQ(brush, color) << paints;
    width.reset();
    pen.reset();
    brush.reset();
  }
  return paints;
}

TEST_F(PainterRenderTest, PclXlPaintsEachFilledPathAfterItsPenAndColour) {
  WatermarkRecord r = Abcd();
  r.border = Kppf::kBorderCircle;
  r.density = 50;
  const kphost::pclxl::Job once = ReadPcl(Print("PCL", {r}, {240, 300}, 600));
  EXPECT_EQ(CheckPaints(once, {255, 127, 127}), 2u);  // the ring, the text
  EXPECT_EQ(once.Count("NewPath"), 2u);

  // Repeated: two paths a tile. The circle's box is the step: int(sqrt(112^2
  // + 80^2) + 3.6) = 141, 2 columns of 3 tiles on 240 x 300.
  sink_.m_buffer.reset();
  r.repeatOnWholePage = 1;
  const kphost::pclxl::Job tiled = ReadPcl(Print("PCL", {r}, {240, 300}, 600));
  EXPECT_EQ(CheckPaints(tiled, {255, 127, 127}), 12u);
}

}  // namespace
}  // namespace sheetui::testing
