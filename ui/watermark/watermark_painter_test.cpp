// The watermark painter's arithmetic and placement, through a driver that
// records every drawing with the world transform it was made under. The
// screen is 96 x 120 dots per inch and the driver 600 x 300, so design units
// become 6.25 device pixels across and 2.5 down: an axis mixed up shows.
//
// The font model of the stand-in GDI (compat/gdi.h) makes text sizes known:
// 9 points at 120 dots per inch is a character height of 15 pixels, a cell
// of 20, each character 7 wide (8 from weight 600 on).
#include "ui/watermark/watermark_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/watermark_painter_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CWatermarkPainter;
using Kppf::WatermarkPoint;
using Kppf::WatermarkRecord;

// A 24-bit .bmp file of w x h pixels of one colour at the given pixels per
// metre.
std::string PlainBmp(int w, int h, int ppmX = 3780, int ppmY = 3780, COLORREF color = RGB(0, 0, 0)) {
  BmpFields f;
  f.width = w;
  f.height = h;
  f.ppmX = ppmX;
  f.ppmY = ppmY;
  const size_t stride = (3 * static_cast<size_t>(w) + 3) / 4 * 4;
  std::string row(stride, '\0');
  for (int x = 0; x < w; ++x) {
    row[3 * x] = static_cast<char>(GetBValue(color));
    row[3 * x + 1] = static_cast<char>(GetGValue(color));
    row[3 * x + 2] = static_cast<char>(GetRValue(color));
  }
  f.rows.reserve(stride * h);
  for (int y = 0; y < h; ++y) f.rows += row;
  return BmpBytes(f);
}

// The signed area of a figure (y down: positive is clockwise on the
// screen), its control points taken as corners.
double SignedArea(const std::vector<Kppf::PathPoint>& p, size_t from, size_t to) {
  double a = 0;
  for (size_t i = from; i < to; ++i) {
    const Kppf::PathPoint& u = p[i];
    const Kppf::PathPoint& v = p[i + 1 < to ? i + 1 : from];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a / 2;
}

// Where each figure of `points` begins.
std::vector<size_t> Figures(const std::vector<Kppf::PathPoint>& points) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < points.size(); ++i)
    if ((points[i].type & ~Kppf::kPathClose) == Kppf::kPathMoveTo) starts.push_back(i);
  return starts;
}

int MinY(const std::vector<Kppf::PathPoint>& points) {
  int y = points.front().y;
  for (const Kppf::PathPoint& p : points) y = std::min<int>(y, p.y);
  return y;
}

using PainterTest = WatermarkPainterTest;

TEST_F(PainterTest, TheScaledFontTakesEachAxisAtItsOwnResolution) {
  const struct {
    LONG height, width;
    float fontScale;
    LONG wantHeight, wantWidth;
  } cases[] = {
      {9, 0, 1, -15, 0},                // MulDiv(9, 120, 72)
      {36, 10, 1, -60, -13},            // the width with 96: MulDiv(10, 96, 72) = 13.3
      {10, 6, 1.5f, -25, -12},          // int(15.5) = 15 and int(9.5) = 9, then MulDiv
      {10, 0, 0.33333334f, -5, 0},      // int(3.83) = 3
      {-9, 0, 1, 13, 0},                // int(-8.5) = -8, MulDiv(-8, 120, 72) = -13
      {1, 1, 0, 0, 0},                  // int(0.5) = 0
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record = TextWatermark(u"A");
    painter_->m_record.font.lfHeight = c.height;
    painter_->m_record.font.lfWidth = c.width;
    painter_->m_record.font.lfWeight = FW_BOLD;
    painter_->m_record.font.lfItalic = 1;
    painter_->m_fontScale = c.fontScale;
    const LOGFONTW f = painter_->GetScaledFont();
    EXPECT_EQ(f.lfHeight, c.wantHeight) << c.height << " x " << c.fontScale;
    EXPECT_EQ(f.lfWidth, c.wantWidth) << c.width << " x " << c.fontScale;
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(std::u16string(f.lfFaceName), u"Arial");
  }
}

TEST_F(PainterTest, TheBorderIsSevenHundredthsOfABoldFontsHeightAndSixOfAnyOther) {
  const struct {
    int32_t type;
    LONG weight;
    float scale;
    float want;
  } cases[] = {
      {Kppf::kWatermarkText, FW_BOLD, 1, 1.05f},       // 15 x 0.07
      {Kppf::kWatermarkText, FW_NORMAL, 1, 0.9f},      // 15 x 0.06
      {Kppf::kWatermarkText, FW_SEMIBOLD, 1, 0.9f},    // only exactly 700 is bold here
      {Kppf::kWatermarkText, 800, 1, 0.9f},
      {Kppf::kWatermarkTimeStamp, FW_BOLD, 0.5f, 0.525f},  // times the painter's scale
      {Kppf::kWatermarkBitmap, FW_BOLD, 1, 0},
      {7, FW_BOLD, 1, 0},
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record = TextWatermark(u"A");
    painter_->m_record.type = c.type;
    painter_->m_record.font.lfWeight = c.weight;
    painter_->m_scale = c.scale;
    EXPECT_NEAR(painter_->GetBorderWidth(), c.want, 1e-5) << c.type << " " << c.weight << " " << c.scale;
  }
}

TEST_F(PainterTest, TextIsMeasuredWithTheScaledFontAndWidenedWhenItalic) {
  const struct {
    std::u16string text;
    LONG points, weight;
    BYTE italic;
    float fontScale;
    LONG w, h;
  } cases[] = {
      {u"ABCDE", 9, FW_NORMAL, 0, 1, 35, 20},
      {u"ABCDE", 9, FW_NORMAL, 1, 1, 40, 20},  // + int(20 x 0.2679492) = 5
      {u"ABCDE", 9, FW_NORMAL, 2, 1, 35, 20},  // only an italic flag of exactly 1
      {u"ABCDE", 9, FW_BOLD, 0, 1, 40, 20},
      {u"A&B", 9, FW_NORMAL, 0, 1, 21, 20},    // no prefix: the ampersand is drawn
      {u"AB", 18, FW_NORMAL, 0, 1, 28, 40},
      {u"AB", 9, FW_NORMAL, 0, 2, 28, 40},     // the font scale doubles the points
      {u"", 9, FW_NORMAL, 0, 1, 0, 20},        // one empty line
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record = TextWatermark(c.text, c.points);
    painter_->m_record.font.lfWeight = c.weight;
    painter_->m_record.font.lfItalic = c.italic;
    painter_->m_fontScale = c.fontScale;
    const SIZE s = painter_->MeasureText();
    EXPECT_EQ(s.cx, c.w) << std::string(c.text.begin(), c.text.end()) << " italic " << int{c.italic};
    EXPECT_EQ(s.cy, c.h) << std::string(c.text.begin(), c.text.end());
  }
  // The font made for measuring is given back.
  EXPECT_EQ(sys_->display().LiveFonts(), 0u);
}

TEST_F(PainterTest, AnItalicTextOfOneHundredByTwentyIsTakenAsOneHundredAndFiveWide) {
  // At 96 dots per inch both ways 11 points is a cell of 20 and a bold
  // character 10 wide.
  sys_->display().setDpi(96, 96);
  Start({1000, 800});
  painter_->m_record = TextWatermark(u"ABCDEFGHIJ", 11);
  painter_->m_record.font.lfWeight = FW_BOLD;
  painter_->m_record.font.lfItalic = 0;
  const SIZE upright = painter_->MeasureText();
  ASSERT_EQ(upright.cx, 100);
  ASSERT_EQ(upright.cy, 20);
  painter_->m_record.font.lfItalic = 1;
  EXPECT_EQ(painter_->MeasureText().cx, 105);  // 100 + int(5.36)
}

TEST_F(PainterTest, TheTextBoxOfEachBorder) {
  const struct {
    int32_t border;
    SIZE text;
    float b;
    SIZE want;
  } cases[] = {
      {Kppf::kBorderOff, {100, 20}, 1.05f, {100, 20}},
      {Kppf::kBorderSquare, {100, 20}, 1.05f, {121, 25}},  // int(120 + b) x int(24 + b)
      {Kppf::kBorderSquare, {35, 20}, 0.9f, {42, 24}},     // int(42.9), int(24.9)
      {Kppf::kBorderCircle, {100, 20}, 0.9f, {102, 102}},  // int(101.98 + 0.9)
      {Kppf::kBorderCircle, {30, 40}, 0, {50, 50}},
      {5, {30, 40}, 0.5f, {50, 50}},                       // any other code is a circle
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record.border = c.border;
    const SIZE s = painter_->GetTextBox(c.text, c.b);
    EXPECT_EQ(s.cx, c.want.cx) << c.border << " " << c.text.cx << " x " << c.text.cy;
    EXPECT_EQ(s.cy, c.want.cy) << c.border << " " << c.text.cx << " x " << c.text.cy;
  }
}

TEST_F(PainterTest, TheRotatedExtentFoldsTheAngleIntoTheFirstQuarter) {
  const struct {
    int16_t angle;
    SIZE want;
  } cases[] = {
      {0, {100, 20}},
      {30, {96, 67}},   // 86.6 + 10, 50 + 17.3
      {90, {20, 100}},
      {120, {67, 96}},  // folded to 60
      {180, {100, 20}},
      {200, {100, 52}},  // folded to 20: 93.97 + 6.84, 34.20 + 18.79
      {270, {20, 100}},
      {300, {67, 96}},  // folded to 60
      {359, {100, 21}},
      // Taken round to 0 .. 359 first: a box turned back measures as one
      // turned forward by as much.
      {-30, {96, 67}},
      {-90, {20, 100}},
      {390, {96, 67}},
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record.angle = c.angle;
    const SIZE s = painter_->GetRotatedExtent({100, 20});
    EXPECT_EQ(s.cx, c.want.cx) << c.angle;
    EXPECT_EQ(s.cy, c.want.cy) << c.angle;
  }
}

TEST_F(PainterTest, ThePaintColourIsLightenedByTheDensityAndGreyedWithoutColour) {
  const struct {
    COLORREF color;
    int16_t density;
    bool colour;
    COLORREF want;
  } cases[] = {
      {RGB(0, 0, 0), 50, true, RGB(127, 127, 127)},  // 0 + 255 x 50 / 100
      {RGB(255, 0, 0), 100, false, RGB(76, 76, 76)},  // int(76.5)
      {RGB(255, 0, 0), 100, true, RGB(255, 0, 0)},
      {RGB(10, 100, 200), 80, true, RGB(59, 131, 211)},
      {RGB(10, 100, 200), 80, false, RGB(117, 117, 117)},  // the grey of the lightened colour
      {RGB(10, 100, 200), 0, true, RGB(255, 255, 255)},
      {RGB(255, 255, 255), 100, false, RGB(255, 255, 255)},  // white stays white
      {RGB(10, 100, 200), 150, true, RGB(0, 23, 173)},  // above 100 darkens, held at 0
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record.color = c.color;
    painter_->m_record.density = c.density;
    painter_->m_color = c.colour;
    EXPECT_EQ(painter_->GetPaintColor(), c.want) << std::hex << c.color << std::dec << " " << c.density;
  }
}

TEST_F(PainterTest, TheBitmapSizeIsItsPhysicalSizeAtTheScreensResolution) {
  const struct {
    int w, h, ppmX, ppmY;
    int16_t scale;
    SIZE want;
  } cases[] = {
      {96, 120, 3780, 3780, 100, {96, 150}},  // 96 pixels of 3780 per metre are an inch less 0.01%
      {96, 120, 0, 0, 100, {96, 150}},        // a resolution of 0 is 3780
      {100, 100, 3937, 3937, 100, {96, 120}},
      {100, 100, 3937, 1969, 50, {48, 120}},  // each axis its own resolution, then half
      {1, 1, 3780, 3780, 1, {0, 0}},          // rounds to 0
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    const std::u16string path = PutFile(PlainBmp(c.w, c.h, c.ppmX, c.ppmY));
    Kppf::CBitmap bitmap(path);
    ASSERT_TRUE(bitmap.Load());
    const SIZE s = painter_->GetBitmapSize(bitmap, c.scale);
    EXPECT_EQ(s.cx, c.want.cx) << c.w << " x " << c.h << " at " << c.ppmX << " x " << c.ppmY;
    EXPECT_EQ(s.cy, c.want.cy) << c.w << " x " << c.h << " at " << c.ppmX << " x " << c.ppmY;
  }
}

TEST_F(PainterTest, TheAnchorOfEachPosition) {
  // A page of 1000 x 600; the item 200 x 100 with a border of 2 (a = 1).
  const struct {
    int32_t position;
    RECT margins;  // left, top, right, bottom
    int32_t horizontal, vertical;
    SIZE item;
    float border;
    float x, y;
  } cases[] = {
      {4, {0, 0, 0, 0}, 0, 0, {200, 100}, 2, 0, 0},
      {4, {10, 0, 0, 0}, 0, 0, {200, 100}, 2, 10, 0},  // 10 right, not 5
      {4, {10, 0, 4, 0}, 0, 0, {200, 100}, 2, 6, 0},
      {4, {0, 6, 0, 2}, 0, 0, {200, 100}, 2, 0, -4},
      {4, {0, 0, 0, 0}, 100, 0, {200, 100}, 2, 37.795277f, 0},  // 100 x 0.03937008 x 96 / 10
      {4, {0, 0, 0, 0}, 0, 100, {200, 100}, 2, 0, 47.244096f},  // with 120: up
      {0, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, -379, 219},
      {1, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, -20, 219},
      {2, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, 359, 219},
      {3, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, -379, -20},
      {5, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, 359, -20},
      {6, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, -379, -239},
      {7, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, -20, -239},
      {8, {20, 30, 40, 10}, 0, 0, {200, 100}, 2, 359, -239},
      {8, {20, 30, 40, 10}, 0, 0, {201, 101}, 2, 359, -239},  // halves truncate
      {8, {20, 30, 40, 10}, -100, 0, {200, 100}, 0, 360 - 37.795277f, -240},
      {9, {20, 30, 40, 10}, 100, -50, {200, 100}, 2, 37.795277f, -23.622048f},
      {-1, {20, 30, 40, 10}, 100, -50, {200, 100}, 2, 37.795277f, -23.622048f},
  };
  for (const RECT& page : {RECT{0, 0, 1000, 600}, RECT{100, 50, 1100, 650}}) {
    Start({1200, 700}, page);
    for (const auto& c : cases) {
      painter_->m_margins = c.margins;
      painter_->m_record.position = c.position;
      painter_->m_record.horizontal = c.horizontal;
      painter_->m_record.vertical = c.vertical;
      const WatermarkPoint p = painter_->ComputeOrigin(c.item, c.border);
      EXPECT_NEAR(p.x, c.x, 1e-4) << "position " << c.position << " page left " << page.left;
      EXPECT_NEAR(p.y, c.y, 1e-4) << "position " << c.position << " page left " << page.left;
    }
  }
}

// The eight steps of a placement applied to a point one after the other.
struct Placement {
  double ox, oy, x, y, angle, scale;
  double cx, cy, deviceX, deviceY, screenX, screenY;

  void Map(double px, double py, double& outX, double& outY) const {
    const double t = angle / 180 * 3.1415925;
    double u = px + ox, v = py + oy;                               // 1. the item's top left
    v = -v;                                                        // 2. y up
    const double ru = u * std::cos(t) - v * std::sin(t), rv = u * std::sin(t) + v * std::cos(t);
    u = ru * scale;                                                // 3. the turn, 4. the scale
    v = rv * scale;
    u += x;                                                        // 5. the anchor
    v += y;
    v = -v;                                                        // 6. y down
    u += cx / 2;                                                   // 7. the surface's centre
    v += cy / 2;
    outX = u * deviceX / screenX;                                  // 8. device pixels
    outY = v * deviceY / screenY;
  }
};

TEST_F(PainterTest, APlacementMultipliesItsEightStepsInOrder) {
  // Every step but the scale after the turn changes the picture when it
  // trades places with a neighbour: the numbers below are chosen so.
  const Placement cases[] = {
      {-50, -10, 30, -20, 30, 0.5, 1000, 800, 600, 300, 96, 120},
      {-17, -10, -120, 45, 120, 1, 1000, 800, 600, 300, 96, 120},
      {-40, -25, 300, 200, -45, 0.33333334, 640, 480, 600, 300, 96, 120},
  };
  const double points[][2] = {{0, 0}, {100, 0}, {0, 20}, {100, 20}, {50, 10}};
  for (const Placement& c : cases) {
    Start({static_cast<LONG>(c.cx), static_cast<LONG>(c.cy)});
    painter_->m_scale = static_cast<float>(c.scale);
    graphics_->TranslateTransform(1000, 1000);  // the placement starts afresh
    painter_->SetPlacement({static_cast<float>(c.ox), static_cast<float>(c.oy)},
                           {static_cast<float>(c.x), static_cast<float>(c.y)}, static_cast<float>(c.angle));
    for (const auto& p : points) {
      double wantX, wantY, gotX, gotY;
      c.Map(p[0], p[1], wantX, wantY);
      MapPoint(graphics_->m_transform, p[0], p[1], gotX, gotY);
      EXPECT_NEAR(gotX, wantX, 0.02) << "angle " << c.angle << " point " << p[0] << "," << p[1];
      EXPECT_NEAR(gotY, wantY, 0.02) << "angle " << c.angle << " point " << p[0] << "," << p[1];
    }
  }
}

TEST_F(PainterTest, EachItemIsPlacedWithTheWorldTransformOfItsAnchorAndTurnsAboutItsCentre) {
  // "ABCDE" is 35 x 20: its top left lies at (-17, -10) from its centre.
  // Centred, 100 tenths of a millimetre to the right: the centre goes to
  // (500 + 37.795, 400) of the 1000 x 800 surface.
  for (const int16_t angle : {0, 30, 120, 270, -45}) {
    Start({1000, 800});
    painter_->m_record = TextWatermark(u"ABCDE");
    painter_->m_record.angle = angle;
    painter_->m_record.horizontal = 100;
    ASSERT_TRUE(painter_->DrawTextWatermark());
    ASSERT_EQ(Calls().size(), 1u) << angle;  // the text; no border
    const DriverCall& text = Calls()[0];
    ASSERT_EQ(text.kind, DriverCall::kFill);
    double x, y;
    MapPoint(text.transform, 17, 10, x, y);
    EXPECT_NEAR(x, (500 + 37.795277) * 6.25, 0.05) << angle;
    EXPECT_NEAR(y, 400 * 2.5, 0.05) << angle;
    // Counter-clockwise on the page, each axis scaled to its device pixels.
    const double t = angle / 180.0 * 3.1415925;
    EXPECT_NEAR(text.transform.eM11, std::cos(t) * 6.25, 1e-4) << angle;
    EXPECT_NEAR(text.transform.eM12, -std::sin(t) * 2.5, 1e-4) << angle;
    EXPECT_NEAR(text.transform.eM21, std::sin(t) * 6.25, 1e-4) << angle;
    EXPECT_NEAR(text.transform.eM22, std::cos(t) * 2.5, 1e-4) << angle;
    EXPECT_EQ(text.brush.color, RGB(255, 0, 0));
    EXPECT_EQ(text.brush.kind, Kppf::kBrushSolid);
  }
}

TEST_F(PainterTest, TheAnchorOfARotatedTextUsesItsExtentAndOfACircledOneItsBox) {
  // Top left, angle 30: the text box 35 x 20 measures 40 x 34 turned (its
  // centre 20 right of the page's left and 17 below its top); within a
  // circle the box itself counts, 41 x 41 for a border of 0.9.
  const struct {
    int32_t border;
    double centreX, centreY;  // design units on the surface, y down
  } cases[] = {
      {Kppf::kBorderOff, 20 + 0.45, 17 + 0.45},
      {Kppf::kBorderCircle, 20 + 0.45, 20 + 0.45},
  };
  for (const auto& c : cases) {
    Start({1000, 800});
    painter_->m_record = TextWatermark(u"ABCDE");
    painter_->m_record.angle = 30;
    painter_->m_record.position = Kppf::kPositionLeftTop;
    painter_->m_record.border = c.border;
    ASSERT_TRUE(painter_->DrawTextWatermark());
    ASSERT_FALSE(Calls().empty());
    const SIZE box = painter_->GetTextBox(painter_->MeasureText(), painter_->GetBorderWidth());
    double x, y;
    MapPoint(Calls().back().transform, box.cx / 2, box.cy / 2, x, y);
    EXPECT_NEAR(x / 6.25, c.centreX, 0.01) << c.border;
    EXPECT_NEAR(y / 2.5, c.centreY, 0.01) << c.border;
  }
}

TEST_F(PainterTest, TheRingIsTheReversedOuterFigureAndTheInnerOne) {
  for (const int32_t border : {Kppf::kBorderCircle, Kppf::kBorderSquare}) {
    Start({1000, 800});
    painter_->m_record = TextWatermark(u"ABCDE", 36);
    painter_->m_record.border = border;
    ASSERT_TRUE(painter_->DrawTextWatermark());
    ASSERT_EQ(Calls().size(), 2u) << border;  // the ring, then the text
    const std::vector<Kppf::PathPoint>& ring = Calls()[0].points;
    const std::vector<size_t> figures = Figures(ring);
    ASSERT_EQ(figures.size(), 2u) << border;
    const double outer = SignedArea(ring, 0, figures[1]), inner = SignedArea(ring, figures[1], ring.size());
    // The first figure is the outer one, run the other way round.
    EXPECT_GT(std::abs(outer), std::abs(inner)) << border;
    EXPECT_LT(outer, 0) << border;
    EXPECT_GT(inner, 0) << border;
    EXPECT_EQ(Calls()[0].brush.color, Calls()[1].brush.color);
  }
}

TEST_F(PainterTest, TheTextOriginInASquare) {
  // "ABCDE", 35 x 20, border 0.9: the text starts int(3.5 + 0.9 + 0.5) = 4
  // and int(2 + 0.9 + 0.5) = 3 inside the box; tiled, without the 0.5: 4
  // and 2. On a driver of the screen's resolution design units are pixels.
  for (const bool tiled : {false, true}) {
    Start({42, 24}, {0, 0, 0, 0}, {0, 0, 0, 0}, 96, 120);  // one tile of 42 x 24
    painter_->m_record = TextWatermark(u"ABCDE");
    painter_->m_record.border = Kppf::kBorderSquare;
    painter_->m_record.repeatOnWholePage = tiled;
    ASSERT_TRUE(painter_->DrawTextWatermark());
    ASSERT_EQ(Calls().size(), 2u) << tiled;
    // The ring's top is the box's top (int(0.5 - 0.45) and int(0.45 + 0.5)
    // are both 0).
    EXPECT_EQ(MinY(Calls()[1].points) - MinY(Calls()[0].points), tiled ? 2 : 3);
  }
}

TEST_F(PainterTest, TheTileGridRunsColumnByColumn) {
  Start({1000, 500});
  const std::vector<POINT> corners = painter_->GetTileOrigins({300, 100});
  std::vector<POINT> want;
  for (LONG x : {0, 300, 600, 900})
    for (LONG y : {0, 100, 200, 300, 400}) want.push_back({x, y});
  ASSERT_EQ(corners.size(), 20u);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(corners[i].x, want[i].x) << i;
    EXPECT_EQ(corners[i].y, want[i].y) << i;
  }
}

TEST_F(PainterTest, AGridWithoutAStepOfAtLeastOneUnitHasNoCorners) {
  const struct {
    SIZE surface, step;
  } cases[] = {
      {{1000, 500}, {0, 5}},  {{1000, 500}, {5, 0}},  {{1000, 500}, {-3, 5}},
      {{1000, 500}, {5, -1}}, {{0, 500}, {5, 5}},     {{1000, 0}, {5, 5}},
  };
  for (const auto& c : cases) {
    Start(c.surface);
    EXPECT_TRUE(painter_->GetTileOrigins(c.step).empty()) << c.step.cx << " x " << c.step.cy;
  }
  Start({3, 2});
  EXPECT_EQ(painter_->GetTileOrigins({1, 1}).size(), 6u);
}

TEST_F(PainterTest, TiledTextTurnsEachTileAboutItsOwnCentre) {
  // "ABCDE" at 30 degrees measures 40 x 34 turned: 10 columns of 9 tiles on
  // 400 x 300; the centre of the tile at (tx, ty) is (tx + 20, ty + 17).
  Start({400, 300});
  painter_->m_record = TextWatermark(u"ABCDE");
  painter_->m_record.angle = 30;
  painter_->m_record.repeatOnWholePage = 1;
  ASSERT_TRUE(painter_->DrawTextWatermark());
  ASSERT_EQ(Calls().size(), 90u);
  for (size_t i = 0; i < Calls().size(); ++i) {
    const DriverCall& c = Calls()[i];
    const double tx = 40.0 * static_cast<double>(i / 9), ty = 34.0 * static_cast<double>(i % 9);
    double x, y;
    MapPoint(c.transform, 17, 10, x, y);
    EXPECT_NEAR(x, (tx + 20) * 6.25, 0.05) << i;
    EXPECT_NEAR(y, (ty + 17) * 2.5, 0.05) << i;
    EXPECT_NEAR(c.transform.eM12, -0.5 * 2.5, 1e-4) << i;
    EXPECT_EQ(c.points.size(), Calls()[0].points.size()) << i;
  }
}

TEST_F(PainterTest, TiledTextReversesItsInnerFigureAndMovesTilesInByHalfTheBorder) {
  // A bold 36-point "AB" in a circle: border 0.07 x 60 = 4.2, so k = 2.
  Start({600, 400});
  painter_->m_record = TextWatermark(u"AB", 36);
  painter_->m_record.font.lfWeight = FW_BOLD;
  painter_->m_record.border = Kppf::kBorderCircle;
  painter_->m_record.repeatOnWholePage = 1;
  ASSERT_TRUE(painter_->DrawTextWatermark());
  const SIZE box = painter_->GetTextBox(painter_->MeasureText(), painter_->GetBorderWidth());
  ASSERT_GT(box.cx, 0);
  const size_t columns = (600 + box.cx - 1) / box.cx, rows = (400 + box.cy - 1) / box.cy;
  ASSERT_EQ(Calls().size(), 2 * columns * rows);
  const std::vector<Kppf::PathPoint>& ring = Calls()[0].points;
  const std::vector<size_t> figures = Figures(ring);
  ASSERT_EQ(figures.size(), 2u);
  const double first = SignedArea(ring, 0, figures[1]), second = SignedArea(ring, figures[1], ring.size());
  EXPECT_LT(std::abs(first), std::abs(second));  // the inner figure first
  EXPECT_LT(first, 0);
  EXPECT_GT(second, 0);
  // The second tile of the first column: its centre at (k + box / 2, box +
  // k + box / 2).
  double x, y;
  MapPoint(Calls()[2].transform, box.cx / 2, box.cy / 2, x, y);
  EXPECT_NEAR(x / 6.25, 2 + box.cx / 2, 0.01);
  EXPECT_NEAR(y / 2.5, box.cy + 2 + box.cy / 2, 0.01);
}

TEST_F(PainterTest, ATransparentWatermarkFillsWithTheCheckerboardHatch) {
  Start({1000, 800});
  painter_->m_record = TextWatermark(u"AB");
  painter_->m_record.border = Kppf::kBorderSquare;
  painter_->m_record.density = 50;
  painter_->m_transparent = true;
  ASSERT_TRUE(painter_->DrawTextWatermark());
  ASSERT_EQ(Calls().size(), 2u);
  for (const DriverCall& c : Calls()) {
    EXPECT_EQ(c.brush.kind, Kppf::kBrushHatched);
    EXPECT_EQ(c.brush.hatchStyle, 1);
    EXPECT_EQ(c.brush.color, RGB(255, 127, 127));
  }
}

TEST_F(PainterTest, BitmapsAreNeverTurned) {
  // 96 x 96 pixels at 3780 per metre: 96 x 120 design units, its top left
  // (-48, -60) from the centre (500, 400).
  Start({1000, 800});
  painter_->m_record = BitmapWatermark(PutFile(PlainBmp(96, 96)));
  painter_->m_record.angle = 45;
  ASSERT_TRUE(painter_->DrawBitmapWatermark());
  ASSERT_EQ(Calls().size(), 1u);
  const DriverCall& c = Calls()[0];
  ASSERT_EQ(c.kind, DriverCall::kBitmap);
  EXPECT_EQ(c.transform.eM12, 0.0f);
  EXPECT_EQ(c.transform.eM21, 0.0f);
  EXPECT_EQ(c.rect.left, 452 * 25 / 4);
  EXPECT_EQ(c.rect.top, 340 * 5 / 2);
  EXPECT_EQ(c.rect.right, 548 * 25 / 4);
  EXPECT_EQ(c.rect.bottom, 460 * 5 / 2);
  EXPECT_EQ(c.imageWidth, 96);
  EXPECT_EQ(c.imageHeight, 96);
}

TEST_F(PainterTest, ABitmapIsLightenedAndGreyedBeforeItIsDrawn) {
  const struct {
    COLORREF color;
    int16_t density;
    bool colour;
    COLORREF want;
  } cases[] = {
      {RGB(0, 0, 0), 50, true, RGB(127, 127, 127)},
      {RGB(0, 0, 0), 100, true, RGB(0, 0, 0)},
      // The picture's grey weighs its bytes in memory order, blue first.
      {RGB(255, 0, 0), 100, false, RGB(25, 25, 25)},
  };
  for (const auto& c : cases) {
    Start({1000, 800});
    painter_->m_record = BitmapWatermark(PutFile(PlainBmp(4, 4, 3780, 3780, c.color)));
    painter_->m_record.density = c.density;
    painter_->m_color = c.colour;
    ASSERT_TRUE(painter_->DrawBitmapWatermark());
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].firstPixel, c.want) << std::hex << c.color;
  }
}

TEST_F(PainterTest, WhatTheDrawingsAnswer) {
  const struct {
    const char* what;
    std::function<void(WatermarkRecord&, std::u16string)> set;
    bool text;
    bool answer;
    size_t calls;
  } cases[] = {
      {"an empty text", [](WatermarkRecord& r, std::u16string) { r = TextWatermark(u""); }, true, true, 0},
      {"a text", [](WatermarkRecord& r, std::u16string) { r = TextWatermark(u"A"); }, true, true, 1},
      {"a time stamp", [](WatermarkRecord& r, std::u16string) {
         r = TextWatermark(u"12:00");
         r.type = Kppf::kWatermarkTimeStamp;
       }, true, true, 1},
      {"an empty bitmap path", [](WatermarkRecord& r, std::u16string) { r = BitmapWatermark(u""); }, false, true, 0},
      {"a bitmap", [](WatermarkRecord& r, std::u16string p) { r = BitmapWatermark(p); }, false, true, 1},
      {"a missing file", [](WatermarkRecord& r, std::u16string) { r = BitmapWatermark(u"C:\\pictures\\none.bmp"); },
       false, false, 0},
      {"no picture", [](WatermarkRecord& r, std::u16string) { r = BitmapWatermark(u"C:\\pictures\\not.bmp"); },
       false, false, 0},
      {"a scale of 0", [](WatermarkRecord& r, std::u16string p) {
         r = BitmapWatermark(p);
         r.scale = 0;
       }, false, false, 0},
  };
  for (const auto& c : cases) {
    Start({1000, 800});
    const std::u16string path = PutFile(PlainBmp(8, 8));
    PutFile("not a picture", u"not.bmp");
    c.set(painter_->m_record, path);
    const bool answer = c.text ? painter_->DrawTextWatermark() : painter_->DrawBitmapWatermark();
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(Calls().size(), c.calls) << c.what;
  }
}

TEST_F(PainterTest, ATiledBitmapIsReducedToThePixelBudgetAndKeepsItsDrawnSize) {
  // 2000 x 2000 pixels at 20 %: 400 x 500 design units, 3 columns of 2
  // tiles on 1000 x 1000. 15 copies would be 60,000,000 pixels, so each is
  // reduced by sqrt(13791008 / (4,000,000 x 6)) = 0.758: 1516 pixels a side.
  Start({1000, 1000});
  painter_->m_record = BitmapWatermark(PutFile(PlainBmp(2000, 2000)));
  painter_->m_record.scale = 20;
  painter_->m_record.repeatOnWholePage = 1;
  ASSERT_TRUE(painter_->DrawBitmapWatermark());
  ASSERT_EQ(Calls().size(), 6u);
  for (size_t i = 0; i < Calls().size(); ++i) {
    const DriverCall& c = Calls()[i];
    EXPECT_EQ(c.imageWidth, 1516) << i;
    EXPECT_EQ(c.imageHeight, 1516) << i;
    EXPECT_EQ(c.rect.right - c.rect.left, 400 * 25 / 4) << i;
    EXPECT_EQ(c.rect.bottom - c.rect.top, 500 * 5 / 2) << i;
    // Column by column, each tile's top left at its corner.
    EXPECT_EQ(c.rect.left, static_cast<LONG>(400 * (i / 2)) * 25 / 4) << i;
    EXPECT_EQ(c.rect.top, static_cast<LONG>(500 * (i % 2)) * 5 / 2) << i;
    EXPECT_EQ(c.transform.eM12, 0.0f) << i;
  }
}

TEST(TiledBitmapReduction, TheBudgetFormula) {
  const double limit = 13791008;
  const struct {
    const char* what;
    int32_t w, h, scale;
    size_t n;
    double want;
  } cases[] = {
      {"15 copies over the budget", 2000, 2000, 100, 4, std::sqrt(limit / (4e6 * 4))},
      {"one tile may grow (taken as 1)", 2000, 2000, 100, 1, std::sqrt(limit / 4e6)},
      {"15 copies within it", 100, 100, 100, 4, std::sqrt(15.0 / 4)},
      {"more tiles than copies, all within", 100, 100, 100, 30, 1},
      {"more tiles than copies, the tiles' share capped", 900, 900, 100, 30, std::sqrt(limit / (810000.0 * 30))},
      {"more tiles than copies, below the cap", 600, 600, 100, 50, std::sqrt(15.0 / 50)},
      {"all tiles exactly at the budget", 77, 5597, 100, 32, 1},  // 77 x 5597 x 32 = 13,791,008
      {"one row of pixels over it", 77, 5598, 100, 32, std::sqrt(15.0 / 32)},
      {"a small scale keeps 15 copies", 100, 100, 10, 30, std::sqrt(15.0 / 30)},
      {"no tile", 100, 100, 100, 0, 1},
      {"no picture", 0, 100, 100, 4, 1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CWatermarkPainter::GetTileReduction(c.w, c.h, c.scale, c.n), c.want, 1e-5) << c.what;
}

TEST_F(PainterTest, ATileStepBelowOneUnitDrawsNothingAndAnswersFalse) {
  // A text of height 0 repeated over the page.
  Start({1000, 800});
  painter_->m_record = TextWatermark(u"ABC");
  painter_->m_record.repeatOnWholePage = 1;
  EXPECT_FALSE(painter_->DrawTiledText({120, 0}));
  EXPECT_FALSE(painter_->DrawTiledText({0, 0}));
  EXPECT_TRUE(Calls().empty());
  // A text measured without a device context has no size at all.
  Kppf::CWatermarkPainter unmeasured(graphics_.get(), nullptr, {1000, 800}, {0, 0, 1000, 800}, {0, 0, 0, 0});
  unmeasured.m_record = painter_->m_record;
  EXPECT_FALSE(unmeasured.DrawTextWatermark());
  EXPECT_TRUE(Calls().empty());
  // A bitmap whose drawn size rounds to 0.
  painter_->m_record = BitmapWatermark(PutFile(PlainBmp(1, 1)));
  painter_->m_record.scale = 1;
  painter_->m_record.repeatOnWholePage = 1;
  EXPECT_FALSE(painter_->DrawBitmapWatermark());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PainterTest, TheExtentIsWhatWouldBeDrawnUntiled) {
  const std::u16string picture = PutFile(PlainBmp(96, 96));
  const struct {
    const char* what;
    std::function<void(WatermarkRecord&)> set;
    bool answer;
    RECT want;
  } cases[] = {
      {"a text", [](WatermarkRecord& r) { r = TextWatermark(u"ABCDE"); }, true, {0, 0, 35, 20}},
      {"a turned text", [](WatermarkRecord& r) {
         r = TextWatermark(u"ABCDE");
         r.angle = 90;
       }, true, {0, 0, 20, 35}},
      {"a turned text in a circle", [](WatermarkRecord& r) {
         r = TextWatermark(u"ABCDE");
         r.angle = 90;
         r.border = Kppf::kBorderCircle;
       }, true, {0, 0, 41, 41}},  // int(40.31 + 0.9)
      {"a repeated text", [](WatermarkRecord& r) {
         r = TextWatermark(u"ABCDE");
         r.repeatOnWholePage = 1;
       }, true, {0, 0, 35, 20}},
      {"a bitmap, neither lightened nor greyed", [&](WatermarkRecord& r) {
         r = BitmapWatermark(picture);
         r.scale = 50;
         r.density = 10;
       }, true, {0, 0, 48, 60}},
      {"a bitmap that does not load", [](WatermarkRecord& r) { r = BitmapWatermark(u"C:\\pictures\\none.bmp"); },
       false, {}},
      {"no bitmap path", [](WatermarkRecord& r) { r = BitmapWatermark(u""); }, false, {}},
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    c.set(painter_->m_record);
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(painter_->GetExtent(&r), c.answer) << c.what;
    if (c.answer) {
      EXPECT_EQ(r.left, c.want.left) << c.what;
      EXPECT_EQ(r.top, c.want.top) << c.what;
      EXPECT_EQ(r.right, c.want.right) << c.what;
      EXPECT_EQ(r.bottom, c.want.bottom) << c.what;
    }
  }
  EXPECT_FALSE(painter_->GetExtent(nullptr));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PainterTest, TheBoundsAreTheExtentAtItsAnchorOnTheSurfaceYDown) {
  const struct {
    const char* what;
    std::function<void(WatermarkRecord&)> set;
    float scale;
    bool answer;
    RECT want;
  } cases[] = {
      // 35 x 20, centred, 37.8 right: X = 500 + 37.8 - 17, Y = 400 - 10.
      {"right", [](WatermarkRecord& r) { r.horizontal = 100; }, 1, true, {520, 390, 555, 410}},
      // 47.2 up: Y = 400 - 47.2 - 10.
      {"up", [](WatermarkRecord& r) { r.vertical = 100; }, 1, true, {483, 342, 518, 362}},
      // Not scaled by the painter's scale.
      {"drag image", [](WatermarkRecord& r) { r.vertical = 100; }, 1.0f / 3, true, {483, 342, 518, 362}},
      // A bold 36-point "ABCDE" (145 x 80) in a circle: 169 x 169 with a
      // border of 4.2 (e = 2), at the right, half the border in from the
      // page's edge: X = 500 + 413.9 - 84; 4.7 down: Y = 400 + 4.7 - 84.
      {"a circle at the right", [](WatermarkRecord& r) {
         r = TextWatermark(u"ABCDE", 36);
         r.font.lfWeight = FW_BOLD;
         r.border = Kppf::kBorderCircle;
         r.position = Kppf::kPositionRight;
         r.vertical = -10;
       }, 1, true, {827, 318, 1000, 491}},
      {"no offsets", [](WatermarkRecord&) {}, 1, false, {}},
      {"repeated", [](WatermarkRecord& r) {
         r.horizontal = 100;
         r.repeatOnWholePage = 1;
       }, 1, false, {}},
      {"a bitmap that does not load", [](WatermarkRecord& r) {
         r = BitmapWatermark(u"C:\\pictures\\none.bmp");
         r.horizontal = 100;
       }, 1, false, {}},
  };
  Start({1000, 800});
  for (const auto& c : cases) {
    painter_->m_record = TextWatermark(u"ABCDE");
    c.set(painter_->m_record);
    painter_->m_scale = c.scale;
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(painter_->GetBounds(&r), c.answer) << c.what;
    if (c.answer) {
      EXPECT_EQ(r.left, c.want.left) << c.what;
      EXPECT_EQ(r.top, c.want.top) << c.what;
      EXPECT_EQ(r.right, c.want.right) << c.what;
      EXPECT_EQ(r.bottom, c.want.bottom) << c.what;
    } else {
      EXPECT_EQ(r.left, -1) << c.what;
    }
  }
  painter_->m_record.horizontal = 100;
  EXPECT_FALSE(painter_->GetBounds(nullptr));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PainterTest, TheHighlightIsDrawnOnlyForTheDragImage) {
  Start({1000, 800});
  painter_->m_record = TextWatermark(u"ABCDE");
  painter_->m_record.border = Kppf::kBorderSquare;
  EXPECT_FALSE(painter_->DrawHighlight());  // the painter's scale is 1
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(painter_->m_record.color, RGB(255, 0, 0));
}

TEST_F(PainterTest, TheHighlightIsAGreyShadowThenTheOutlineAtTheCentre) {
  // A bold "ABCDE" (40 x 20) in a square: the border 1.05 at scale 1, 0.35
  // at a third; the box int(48 + 0.35) x int(24 + 0.35) = 48 x 24.
  Start({1000, 800});
  painter_->m_record = TextWatermark(u"ABCDE");
  painter_->m_record.font.lfWeight = FW_BOLD;
  painter_->m_record.border = Kppf::kBorderSquare;
  painter_->m_record.angle = 30;
  painter_->m_record.position = Kppf::kPositionRightBottom;  // not used: at the centre
  painter_->m_record.horizontal = 300;
  painter_->m_scale = 1.0f / 3;
  ASSERT_TRUE(painter_->DrawHighlight());
  ASSERT_EQ(Calls().size(), 4u);
  const double b = 1.05 / 3;
  const struct {
    DriverCall::Kind kind;
    COLORREF color;
    double x, y;  // where the box's centre goes, design units y down
  } want[] = {
      {DriverCall::kStroke, 0xC8C8C8, 500 + b * 3, 400 + b * 3},  // right and down by b / s
      {DriverCall::kFill, 0xC8C8C8, 500 + b * 3, 400 + b * 3},
      {DriverCall::kStroke, 0xFF0000, 500, 400},
      {DriverCall::kFill, 0xFF0000, 500, 400},
  };
  for (size_t i = 0; i < 4; ++i) {
    const DriverCall& c = Calls()[i];
    EXPECT_EQ(c.kind, want[i].kind) << i;
    EXPECT_EQ(c.brush.color, want[i].color) << i;
    double x, y;
    MapPoint(c.transform, 24, 12, x, y);
    EXPECT_NEAR(x / 6.25, want[i].x, 0.01) << i;
    EXPECT_NEAR(y / 2.5, want[i].y, 0.01) << i;
    EXPECT_NEAR(c.transform.eM12, -0.5 * 2.5 / 3, 1e-4) << i;  // turned, and a third the size
  }
  // The frame is the box itself, stroked int(300 x 0.35 / 120 + 0.5) = 1
  // pixel wide.
  EXPECT_EQ(Calls()[0].pen.width, 1);
  EXPECT_EQ(Calls()[0].points.size(), 4u);
  // The last colour stays in the record.
  EXPECT_EQ(painter_->m_record.color, 0xFF0000u);
}

TEST_F(PainterTest, TheHighlightOfABitmapIsCentredAndNeverTiled) {
  Start({1000, 800});
  painter_->m_record = BitmapWatermark(PutFile(PlainBmp(96, 96)));
  painter_->m_record.position = Kppf::kPositionLeftTop;
  painter_->m_record.repeatOnWholePage = 1;
  painter_->m_scale = 1.0f / 3;
  ASSERT_TRUE(painter_->DrawHighlight());
  ASSERT_EQ(Calls().size(), 1u);
  // 96 x 120 units, a third of that in pixels, about the centre.
  const RECT& r = Calls()[0].rect;
  EXPECT_NEAR((r.left + r.right) / 2.0, 500 * 6.25, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 400 * 2.5, 1);
  EXPECT_NEAR(r.right - r.left, 96 * 6.25 / 3, 1);
  EXPECT_NEAR(r.bottom - r.top, 120 * 2.5 / 3, 1);
  // An empty text or bitmap path draws nothing and answers true.
  painter_->m_record = TextWatermark(u"");
  EXPECT_TRUE(painter_->DrawHighlight());
  painter_->m_record = BitmapWatermark(u"");
  EXPECT_TRUE(painter_->DrawHighlight());
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(PainterTest, WithoutGraphicsNothingIsDrawn) {
  Kppf::CWatermarkPainter none(nullptr, nullptr, {100, 100}, {0, 0, 100, 100}, {0, 0, 0, 0});
  none.m_record = TextWatermark(u"A");
  EXPECT_FALSE(none.DrawTextWatermark());
  none.m_record = BitmapWatermark(u"C:\\pictures\\a.bmp");
  EXPECT_FALSE(none.DrawBitmapWatermark());
}

}  // namespace
}  // namespace sheetui::testing
