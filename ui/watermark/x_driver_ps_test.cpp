// The PostScript driver's text, byte for byte.
#include "ui/watermark/x_driver_ps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/testing/postscript_page_oracle.h"

namespace sheetui::testing {
namespace {

using Kppf::BrushRecord;
using Kppf::CXDriverPS;
using Kppf::PathPoint;
using Kppf::PenRecord;
using Kppf::XDriverContext;
using Kppf::XDriverImage;

// A 24-bit DIB block as a CBitmap keeps it: header, colour slot, rows.
struct Dib {
  // Header, colour slot and rows share one allocation, because Image hands out pointers into it.
  std::vector<BYTE> block;
  // The rows must come already padded to the four-byte stride. Their length is not checked against
  // width and height, which lets a test build a block that is too short for its header.
  Dib(int width, int height, const std::vector<BYTE>& rows, WORD bitCount = 24) : block(44 + rows.size()) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biSizeImage = static_cast<DWORD>(rows.size());
    std::memcpy(block.data(), &h, sizeof h);
    std::copy(rows.begin(), rows.end(), block.begin() + 44);
  }
  // The result points into block, so the Dib has to outlive it. Its last value is the number of
  // row bytes actually held, not the number the header calls for.
  XDriverImage Image() const {
    return {reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.data() + 44, block.size() - 44};
  }
};

// Output returns all the text the sink holds, so a test that wants to check a second draw by
// itself sets used to 0 or attaches the sink again first.
class PsDriverTest : public ::testing::Test {
 protected:
  PsDriverTest() { driver_.AttachBuffer(&sink_); }
  std::string Output() const { return sink_.m_buffer->Text(); }

  Kppf::XDriverSink sink_;
  CXDriverPS driver_;
  XDriverContext context_;
};

const std::vector<PathPoint> kRectangle = {{0, 0, 6}, {100, 0, 2}, {100, 50, 2}, {0, 50, 2 | 1}};

TEST_F(PsDriverTest, AFilledClosedRectangle) {
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &kRectangle, &red));
  EXPECT_EQ(Output(),
            "newpath\r\n"
            "0 0 moveto 100 0 lineto 100 50 lineto 0 50 lineto closepath\r\n"
            "gsave\r\n"
            "initmatrix\r\n"
            "\r\n"
            "[/DeviceRGB] setcolorspace\r\n"
            "255 255 div 0 255 div 0 255 div setcolor\r\n"
            "fill\r\n"
            "grestore\r\n");
}

TEST_F(PsDriverTest, StrokeAndFillFillsAndIgnoresThePen) {
  // Black is the stroke brush and blue the fill brush. The expected text holds blue's components
  // and no stroke or setlinewidth, so mixing up the two brush arguments would show.
  const BrushRecord blue{0, RGB(0, 0, 255), -1}, black{0, 0, -1};
  const PenRecord pen{0, 9};
  ASSERT_TRUE(driver_.StrokeAndFillPath(&context_, &kRectangle, &black, &pen, &blue));
  EXPECT_EQ(Output(),
            "newpath\r\n0 0 moveto 100 0 lineto 100 50 lineto 0 50 lineto closepath\r\n"
            "gsave\r\ninitmatrix\r\n\r\n[/DeviceRGB] setcolorspace\r\n0 255 div 0 255 div 255 255 div setcolor\r\n"
            "fill\r\ngrestore\r\n");
  // Without a brush the fill takes the colour in force.
  sink_.m_buffer->used = 0;
  ASSERT_TRUE(driver_.FillPath(&context_, &kRectangle, nullptr));
  EXPECT_EQ(Output(),
            "newpath\r\n0 0 moveto 100 0 lineto 100 50 lineto 0 50 lineto closepath\r\n"
            "gsave\r\ninitmatrix\r\nfill\r\ngrestore\r\n");
}

TEST_F(PsDriverTest, AStrokeSetsTheJoinTheColourAndTheWidth) {
  const std::vector<PathPoint> line = {{10, 10, 6}, {90, 10, 2}};
  const BrushRecord green{0, RGB(0, 128, 0), -1};
  const PenRecord pen{0, 4};
  ASSERT_TRUE(driver_.StrokePath(&context_, &line, &green, &pen));
  // The stroke is not wrapped in gsave and grestore as a fill is, so its join, colour and width
  // stay in force for the text that follows. They have to come before stroke, which paints with
  // the graphics state current at that moment.
  EXPECT_EQ(Output(),
            "1 setlinejoin\r\n"
            "\r\n[/DeviceRGB] setcolorspace\r\n0 255 div 128 255 div 0 255 div setcolor\r\n"
            "4 setlinewidth\r\n"
            "newpath\r\n10 10 moveto 90 10 lineto stroke\r\n");
  sink_.m_buffer->used = 0;
  // With neither brush nor pen the colour and width lines drop out, while the join is still set.
  ASSERT_TRUE(driver_.StrokePath(&context_, &line, nullptr, nullptr));
  EXPECT_EQ(Output(), "1 setlinejoin\r\nnewpath\r\n10 10 moveto 90 10 lineto stroke\r\n");
}

TEST_F(PsDriverTest, PathsWriteOneStepPerFigurePointOrCurve) {
  struct Case {
    const char* what;
    std::vector<PathPoint> points;
    std::string text;
  };
  // One moveto and twelve linetos make thirteen steps. The line break falls after the twelfth, "11
  // -11 lineto", so the last step starts a new line.
  std::vector<PathPoint> thirteen = {{0, 0, 6}};
  for (int i = 1; i <= 12; ++i) thirteen.push_back({i, -i, 2});
  // One moveto and eleven curves: 34 points but twelve steps, since three points make one curve.
  // The break is written right after the twelfth step even though nothing follows it.
  std::vector<PathPoint> curves = {{0, 0, 6}};
  for (int i = 0; i < 11; ++i) curves.insert(curves.end(), {{1, 1, 4}, {2, 2, 4}, {3, 3, 4}});
  std::string curveText = "newpath\r\n0 0 moveto ";
  for (int i = 0; i < 11; ++i) curveText += "1 1 2 2 3 3 curveto ";
  curveText += "\r\n";
  // In these cases closepath ends its line without waiting for twelve steps. A curve that lacks
  // its third point writes nothing, and a point of type 0 is passed over while the points after it
  // are still written.
  const Case cases[] = {
      {"a curve", {{0, 0, 6}, {10, 20, 4}, {30, 40, 4}, {50, 60, 4 | 1}},
       "newpath\r\n0 0 moveto 10 20 30 40 50 60 curveto closepath\r\n"},
      {"thirteen steps",
       thirteen,
       "newpath\r\n0 0 moveto 1 -1 lineto 2 -2 lineto 3 -3 lineto 4 -4 lineto 5 -5 lineto 6 -6 lineto 7 -7 lineto "
       "8 -8 lineto 9 -9 lineto 10 -10 lineto 11 -11 lineto \r\n12 -12 lineto "},
      {"twelve steps of curves", curves, curveText},
      {"two figures", {{0, 0, 6}, {5, 0, 2 | 1}, {7, 7, 6}, {8, 8, 2 | 1}},
       "newpath\r\n0 0 moveto 5 0 lineto closepath\r\n7 7 moveto 8 8 lineto closepath\r\n"},
      {"a curve cut short", {{0, 0, 6}, {1, 1, 4}, {2, 2, 4}}, "newpath\r\n0 0 moveto "},
      {"a point of no type", {{0, 0, 6}, {1, 1, 0}, {2, 2, 2}}, "newpath\r\n0 0 moveto 2 2 lineto "},
  };
  for (const Case& c : cases) {
    std::string text;
    CXDriverPS::WritePath(c.points, text);
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST_F(PsDriverTest, HatchedBrushesDefineTheirPattern) {
  struct Case {
    int32_t style;
    const char* stencil;
  };
  // Each byte is one row of the 8 x 8 cell, and a set bit is painted. 11 and 88 set two bits of
  // eight, a quarter of the area; AA and 55 set half; EE and 77 set three quarters. Style -1 gives
  // the same full cell as style 3.
  const Case cases[] = {{0, "11 88 11 88 11 88 11 88"}, {1, "AA 55 AA 55 AA 55 AA 55"},
                        {2, "EE 77 EE 77 EE 77 EE 77"}, {3, "FF FF FF FF FF FF FF FF"},
                        {-1, "FF FF FF FF FF FF FF FF"}};
  for (const Case& c : cases) {
    std::string text;
    // PaintType 2 is an uncoloured pattern: the cell supplies just the shape, so the colour
    // components go to setcolor ahead of the pattern.
    CXDriverPS::WriteColor({1, RGB(1, 2, 3), c.style}, text);
    EXPECT_EQ(text, std::string("/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] "
                                "/XStep 8/YStep 8 /PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< ") +
                        c.stencil +
                        " >} imagemask}\r\n>>matrix makepattern} def\r\n[/Pattern /DeviceRGB] setcolorspace\r\n"
                        "1 255 div 2 255 div 3 255 div specialpattern setcolor\r\n")
        << c.style;
  }
  std::string none;
  // Type 0 is a solid brush and type 1 a hatched one. Type 2 writes nothing at all, which leaves
  // the colour in force unchanged.
  CXDriverPS::WriteColor({2, RGB(1, 2, 3), 1}, none);
  EXPECT_EQ(none, "");
}

TEST_F(PsDriverTest, AnImageIsWrittenRowByRowFromTheTop) {
  // 3 x 2, stride 12: the bottom row (1,2,3) (4,5,6) (7,8,9) first, then the
  // top row red, green, (10,20,30), each pixel blue-green-red.
  const Dib dib(3, 2, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0xEE, 0xEE, 0xEE, 0, 0, 255, 0, 255, 0, 30, 20, 10, 0xEE, 0xEE, 0xEE});
  // The origin moves to the right edge, 40, and the top, 20; the scale is 10 - 40 = -30 across and
  // 60 - 20 = 40 down. The negative width mirrors the picture, which undoes the right-to-left
  // order of the pixels in each row. Changing one without the other would flip the image.
  const RECT rect{10, 20, 40, 60};
  // The 9 in the reader is one row without padding, 3 * 3 bytes, and "0 1 2 1 sub" loops over rows
  // 0 and 1. Each row opens its own ASCII85Decode filter, so each needs its own ~> terminator.
  ASSERT_TRUE(driver_.DrawBitmap(&context_, &rect, dib.Image(), SRCCOPY));
  // Each row's pixels right to left, red-green-blue: "10 20 30, 0 255 0,
  // 255 0 0" and "7 8 9, 4 5 6, 1 2 3", each as base64.a85encode gives it.
  EXPECT_EQ(Output(),
            "%%DrawWatermark\r\n"
            "gsave\r\n"
            "/wmstrarray 2 array def\r\n"
            "/loadimage { 0 1 2 1 sub { /imageline exch def\r\n"
            "wmstrarray imageline\r\n"
            "currentfile /ASCII85Decode filter 9  string readstring pop put } for } bind def\r\n"
            "loadimage\r\n"
            "$5=N]rrE'!!!~>#7(V=\"U4u/!r~>\r\n"
            "/line 0 def /imagedata { line 2 lt { wmstrarray line get line 1 add /line exch def } { () } ifelse } "
            "bind def\r\n"
            "/DeviceRGB setcolorspace\r\n"
            "40 20 translate -30 40 scale\r\n"
            "/imageHeight 2 def\r\n"
            "/imageWidth 3 def\r\n"
            "/WMBmpDict 12 dict def\r\n"
            "WMBmpDict begin\r\n"
            "/ImageType 1 def\r\n"
            "/Height imageHeight def\r\n"
            "/Width imageWidth def\r\n"
            "/ImageMatrix [Width 0 0 Height 0 0] def\r\n"
            "/MultipleDataSources false def\r\n"
            "/DataSource { imagedata } cvx def\r\n"
            "/BitsPerComponent 8 def\r\n"
            "/Decode [0 1 0 1 0 1] def\r\n"
            "/Interpolate false def\r\n"
            "end\r\n"
            "WMBmpDict image grestore\r\n");
}

TEST_F(PsDriverTest, ZeroGroupsAreZOnlyWhenWhole) {
  struct Case {
    std::vector<BYTE> bytes;
    const char* text;
  };
  // Four zero bytes shrink to z, but a last group of n bytes takes n + 1 characters and may not
  // use the short form. Six bytes are therefore one z and then two bytes as "!!!".
  const Case cases[] = {
      {std::vector<BYTE>(12, 0), "zzz~>"},       // a zero row of width 4
      {std::vector<BYTE>(3, 0), "!!!!~>"},       // a zero row of width 1: a partial group
      {std::vector<BYTE>(6, 0), "z!!!~>"},       // width 2
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.bytes.size() / 3);
    std::vector<BYTE> row = c.bytes;
    // Three bytes grow to 4 and six to 8, while twelve need no filler. The filler is nonzero so
    // that encoding it would change the text.
    row.resize((c.bytes.size() + 3) / 4 * 4, 0x77);  // padding that must not show
    std::string text;
    Dib dib(width, 1, row);
    CXDriverPS::WriteImageRows(*dib.Image().header, dib.Image().bits, text);
    EXPECT_EQ(text, c.text) << width;
  }
}

// Every length of a last group, and groups of every kind, as Python's
// encoder writes them.
TEST_F(PsDriverTest, Ascii85AgreesWithPython) {
  std::mt19937 random(7);
  // Widths 1 to 9 give 3 to 27 bytes, whose remainders modulo 4 go 3, 2, 1, 0 and round again, so
  // each length of last group occurs. The fixed seed keeps the rows the same from run to run.
  for (int width = 1; width <= 9; ++width) {
    for (int round = 0; round < 4; ++round) {
      std::vector<BYTE> pixels(3 * static_cast<size_t>(width));
      // Round 0 is all zeros, round 1 all 0xFF, the largest group value, round 2 a mix of 0 and 1,
      // and round 3 arbitrary bytes.
      for (BYTE& b : pixels) b = round == 0 ? 0 : round == 1 ? 0xFF : static_cast<BYTE>(random() % (round == 2 ? 2 : 256));
      std::vector<BYTE> row = pixels;
      row.resize((row.size() + 3) / 4 * 4, 0);
      Dib dib(width, 1, row);
      std::string text;
      CXDriverPS::WriteImageRows(*dib.Image().header, dib.Image().bits, text);
      // Reversing the row byte by byte puts the pixels right to left and also turns blue-green-red
      // into red-green-blue. The padding is left out, since pixels was copied before row was
      // resized.
      const std::vector<BYTE> reversed(pixels.rbegin(), pixels.rend());
      std::string error;
      const std::string expected = PythonAscii85(reversed, error);
      ASSERT_EQ(error, "");
      EXPECT_EQ(text, expected + "~>") << "width " << width << " round " << round;
    }
  }
}

// The picture's rows in its text are WriteImageRows' rows, for rows of every
// last-group length, with and without zero groups, bottom up and top down;
// without a sink nothing is written.
TEST_F(PsDriverTest, APictureCarriesTheRowsWriteImageRowsWrites) {
  std::mt19937 random(11);
  const RECT rect{0, 0, 50, 50};
  for (int width = 1; width <= 9; ++width) {
    for (int height : {3, -3}) {
      const size_t stride = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
      std::vector<BYTE> rows(stride * 3);
      // About two bytes in three are zero, so wholly zero groups turn up among the others. Padding
      // bytes are filled the same way, so they are not reliably zero.
      for (BYTE& b : rows) b = random() % 3 == 0 ? static_cast<BYTE>(random()) : 0;
      const Dib dib(width, height, rows);
      std::string expected;
      CXDriverPS::WriteImageRows(*dib.Image().header, dib.Image().bits, expected);
      // The search below takes the first match, so the comparison depends on this attach starting
      // the sink's text afresh for each picture.
      driver_.AttachBuffer(&sink_);
      ASSERT_TRUE(driver_.DrawBitmap(&context_, &rect, dib.Image(), SRCCOPY));
      const std::string text = Output();
      const std::string before = "loadimage\r\n";
      // The definition of loadimage is followed by a brace, not a line end, so the first match is
      // the call, and the encoded rows begin right after it.
      const size_t start = text.find(before);
      ASSERT_NE(start, std::string::npos);
      EXPECT_EQ(text.substr(start + before.size(), expected.size() + 2), expected + "\r\n")
          << "width " << width << " height " << height;
      EXPECT_EQ(text.size(), sink_.m_buffer->used);
    }
  }
  const Dib dib(2, 1, {1, 2, 3, 4, 5, 6, 0, 0});
  driver_.AttachBuffer(nullptr);
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &rect, dib.Image(), SRCCOPY));
}

// A picture, then a path on the same driver: each call writes only its own
// text, as a driver of its own would.
TEST_F(PsDriverTest, EachCallWritesOnlyItsOwnText) {
  std::vector<BYTE> rows(8 * 12, 0x5A);
  const Dib dib(4, 8, rows);
  const RECT rect{0, 0, 40, 80};
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  // Each reference text comes from a new sink and driver, so no state left by an earlier call can
  // be in it. The parameter is auto because each lambda passed in has its own type.
  const auto alone = [&](auto draw) {
    Kppf::XDriverSink sink;
    CXDriverPS driver;
    driver.AttachBuffer(&sink);
    EXPECT_TRUE(draw(driver));
    return sink.m_buffer->Text();
  };
  const std::string picture = alone([&](CXDriverPS& d) { return d.DrawBitmap(&context_, &rect, dib.Image(), SRCCOPY); });
  const std::string path = alone([&](CXDriverPS& d) { return d.FillPath(&context_, &kRectangle, &red); });
  // The path has to be the shorter text: written after the longer picture, it would then expose
  // any leftover picture text that the driver carried over.
  ASSERT_LT(path.size(), picture.size());

  ASSERT_TRUE(driver_.DrawBitmap(&context_, &rect, dib.Image(), SRCCOPY));
  ASSERT_TRUE(driver_.FillPath(&context_, &kRectangle, &red));
  EXPECT_EQ(Output(), picture + path);
}

TEST_F(PsDriverTest, OnlyA24BitImageIsWritten) {
  const Dib dib32(1, 1, {1, 2, 3, 4}, 32);
  const RECT rect{0, 0, 1, 1};
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &rect, dib32.Image(), SRCCOPY));
  // Rows the block does not hold.
  Dib shortRows(4, 2, std::vector<BYTE>(12, 0));
  // A width of 4 at 24 bits needs 12 bytes a row, so two rows need 24, and the block holds 12. The
  // draw must refuse rather than read past the end.
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &rect, shortRows.Image(), SRCCOPY));
  // The temporary Dib lives until the end of the full expression, so the pointers in its image
  // stay valid during the call.
  EXPECT_FALSE(driver_.DrawBitmap(&context_, nullptr, Dib(1, 1, {1, 2, 3, 0}).Image(), SRCCOPY));
  EXPECT_EQ(Output(), "");
  // A refused draw must leave no partial text, since whatever is in the buffer would become part
  // of the output.
  EXPECT_EQ(sink_.m_buffer->used, 0u);
}

TEST_F(PsDriverTest, NothingIsWrittenForAnEmptyPath) {
  const std::vector<PathPoint> none;
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  const PenRecord pen{0, 1};
  EXPECT_FALSE(driver_.FillPath(&context_, &none, &red));
  EXPECT_FALSE(driver_.FillPath(&context_, nullptr, &red));
  // A stroke normally begins with its setlinejoin line, so the path has to be checked before
  // anything is written for used to stay at 0.
  EXPECT_FALSE(driver_.StrokePath(&context_, &none, &red, &pen));
  EXPECT_FALSE(driver_.StrokeAndFillPath(&context_, nullptr, &red, &pen, &red));
  EXPECT_EQ(sink_.m_buffer->used, 0u);
}

TEST_F(PsDriverTest, TheResolutionIsThePrintQuality) {
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 1200;
  XDriverContext withDevmode{nullptr, &devmode, nullptr};
  int32_t x = 0, y = 0;
  // One print quality serves both axes: 1200 comes back as x and as y.
  ASSERT_TRUE(driver_.GetResolution(&withDevmode, x, y));
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 1200);
  x = y = 7;
  // The fixture's context has no DEVMODE set, so the call fails and leaves x at the 7 it was
  // given.
  EXPECT_FALSE(driver_.GetResolution(&context_, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_TRUE(driver_.Close());
}

}  // namespace
}  // namespace sheetui::testing
