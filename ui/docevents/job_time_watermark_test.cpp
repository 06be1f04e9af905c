// The job-time watermark on a printer DC: where its text and bitmap go,
// the offset escape before every tile, the border, the colour at its
// density, the settings it reads, and the DC left as it was on every path.
//
// The stand-in GDI's fonts have fixed metrics: a font of lfHeight -h has a
// cell 4h/3 high and every character 7/16 of the cell wide.
#include "ui/docevents/job_time_watermark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/job_time_drawing_fixture.h"

namespace {

using sheetui::PageOutputState;
using sheetui::testing::Area;
using sheetui::testing::BmpBytes;
using sheetui::testing::BmpFields;
using sheetui::testing::JobTimeDrawingTest;
using Lines = std::vector<std::string>;

LOGFONTW DeviceFont(LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  std::memcpy(font.lfFaceName, u"Arial", sizeof u"Arial");
  return font;
}

class JobTimeWatermarkTest : public JobTimeDrawingTest {
 protected:
  bool Place(const std::u16string& text, const LOGFONTW& font, int16_t alignment, int16_t border, bool single,
             const PageOutputState& state, COLORREF colour = 0) {
    return sheetui::DrawPlacedText(context_, dc_, state, 600, alignment, font, text, colour, border, single);
  }

  // The settings of a text watermark "ABCD" of 3 points, red, at "Center",
  // drawn once.
  void TextWatermarkSettings() {
    settings_.options = {{"wmType", "Text"},     {"wmText", "ABCD"},      {"wmBitmap", ""},
                         {"wmColor", "255"},     {"wmAngle", "0"},        {"wmScale", "100"},
                         {"wmDensity", "100"},   {"wmPosition", "Center"}, {"wmHorizontal", "0"},
                         {"wmVertical", "0"},    {"wmBorder", "Off"},     {"wmRepeatOnWholePage", "Off"},
                         {"WatermarkOptions", "Transparency"}, {"ColorMode", "Color"}};
    LOGFONTW font = DeviceFont(3);
    settings_.binaries["wmLogfont"].assign(reinterpret_cast<const BYTE*>(&font),
                                           reinterpret_cast<const BYTE*>(&font) + sizeof font);
  }
};

TEST_F(JobTimeWatermarkTest, ASingleTextGoesToItsAlignmentWithoutAnOffsetEscape) {
  // "ABCD" at lfHeight -36: 84 x 48.
  struct Case {
    int16_t alignment;
    const char* text;
  } cases[] = {{0x202, "text 458,376 ABCD"}, {0x101, "text 0,0 ABCD"}, {0x303, "text 916,752 ABCD"},
               {0x103, "text 0,752 ABCD"},   {0x201, "text 458,0 ABCD"}};
  for (const Case& c : cases) {
    sys_->display().ClearDrawn();
    EXPECT_TRUE(Place(u"ABCD", DeviceFont(-36), c.alignment, sheetui::kBorderNone, true, Area(1000, 800)));
    EXPECT_EQ(Drawing(), Lines{c.text}) << std::hex << c.alignment;
    ExpectBalanced();
  }
  // The DC's state is set before the text and given back after it.
  std::vector<std::string> names;
  for (const compat::PrinterDcCall& call : Calls()) names.push_back(call.name);
  const std::vector<std::string> expected = {
      "SaveDC",   "SetMapMode",     "SetTextAlign", "SetViewportOrgEx", "SetBkMode", "SelectClipRgn",
      "SelectObject", "DrawTextW",  "GetWindowOrgEx", "SetROP2",        "SetTextColor", "TextOutW",
      "SelectObject", "RestoreDC"};
  EXPECT_EQ(names, expected);
}

TEST_F(JobTimeWatermarkTest, TilesAreAllDrawnAtTheFirstPlaceEachAfterItsOffset) {
  // "ABCDEFG" at lfHeight -75: 7 x 44 by 100, tiled over 1000 x 250: 4 x 3.
  EXPECT_TRUE(Place(u"ABCDEFG", DeviceFont(-75), sheetui::kAlignTiled, sheetui::kBorderNone, false,
                    Area(1000, 250)));
  Lines expected;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      expected.push_back("offset " + std::to_string(308 * column) + "," + std::to_string(100 * row));
      expected.push_back("text 0,0 ABCDEFG");
    }
  EXPECT_EQ(Drawing(), expected);
  ExpectBalanced();
}

TEST_F(JobTimeWatermarkTest, ASingleTextWithoutTheSingleFlagIsMovedByOneOffset) {
  // A footer item at "Bottom" of rectangle B: its place goes in the escape.
  PageOutputState state = Area(1000, 800);
  state.areaA[2] = 10;  // rectangle A is not used
  EXPECT_TRUE(Place(u"ABCD", DeviceFont(-36), 0x203, sheetui::kBorderNone, false, state));
  EXPECT_EQ(Drawing(), (Lines{"offset 458,752", "text 0,0 ABCD"}));
  ExpectBalanced();
}

TEST_F(JobTimeWatermarkTest, BordersAreAPolygonOrAnEllipseInTheTextsColour) {
  // "ABCDEFG" at -75 (308 x 100), pen 0.06 x 75 = 4.5 -> 5 (bold: 5.25 -> 5).
  EXPECT_TRUE(Place(u"ABCDEFG", DeviceFont(-75), 0x202, sheetui::kBorderSquare, true, Area(1000, 800), 0x0000FF));
  const Lines square = Drawing();
  ASSERT_EQ(square.size(), 2u);
  // The box is 5 + 1.2 x 308 by 5 + 1.2 x 100, centred; its corners inset
  // by half the pen.
  EXPECT_EQ(square[1], "polygon 315,340 684,340 684,460 315,460");
  const std::vector<compat::PrinterDcCall> pens = Calls("SelectObject");
  ExpectBalanced();

  sys_->display().ClearDrawn();
  EXPECT_TRUE(Place(u"ABCDEFG", DeviceFont(-75, FW_BOLD), 0x202, sheetui::kBorderCircle, true, Area(1000, 800)));
  const Lines circle = Drawing();
  ASSERT_EQ(circle.size(), 2u);
  // Bold characters are a pixel wider (315 x 100): the circle's diameter is
  // the diagonal (330.5) and two pens (10), inset by half the pen on each
  // side.
  EXPECT_EQ(circle[1].rfind("ellipse ", 0), 0u) << circle[1];
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(circle[1].c_str(), "ellipse %d,%d,%d,%d", &l, &t, &r, &b), 4);
  EXPECT_EQ(r - l, 336);
  EXPECT_EQ(b - t, 336);
  EXPECT_NEAR((l + r) / 2.0, 500, 1);
  ExpectBalanced();

  sys_->display().ClearDrawn();
  EXPECT_TRUE(Place(u"ABCDEFG", DeviceFont(-75), 0x202, sheetui::kBorderNone, true, Area(1000, 800)));
  EXPECT_EQ(Drawing().size(), 1u);
  EXPECT_TRUE(Calls("Polygon").empty() && Calls("Ellipse").empty());
}

TEST_F(JobTimeWatermarkTest, TheRecordsTextIsDrawnAtItsDensityWithTheUsersOffset) {
  TextWatermarkSettings();
  settings_.options["wmDensity"] = "50";
  EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  // 3 points at 600 dpi: lfHeight -25, cell 33, characters 14: 56 x 33.
  EXPECT_EQ(Drawing(), Lines{"text 472,383 ABCD"});
  const std::vector<compat::PrinterDcCall> colours = Calls("SetTextColor");
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].values[0], RGB(255, 127, 127));
  ExpectBalanced();

  // The user's offset over the imageable spans: x 800, y 1000 (exchanged in
  // landscape).
  settings_.options["PaperSize"] = "A4";
  settings_.optionAttributes["PaperSize/A4/ImageableArea"] = {"100000", "0", "80000", "0"};
  settings_.options["wmHorizontal"] = "8";
  settings_.options["wmVertical"] = "10";
  struct Case {
    const char* orientation;
    const char* text;
  } cases[] = {{"Portrait", "text 482,375 ABCD"}, {"Landscape", "text 480,373 ABCD"}};
  for (const Case& c : cases) {
    settings_.options["Orientation"] = c.orientation;
    sys_->display().ClearDrawn();
    EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
    EXPECT_EQ(Drawing(), Lines{c.text}) << c.orientation;
  }
  // Header and footer items take no offset.
  context_.noOffset = 1;
  sys_->display().ClearDrawn();
  EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_EQ(Drawing(), Lines{"text 472,383 ABCD"});
}

TEST_F(JobTimeWatermarkTest, AngleTurnsTheFontAndAFailedReadDrawsNothing) {
  TextWatermarkSettings();
  settings_.options["wmAngle"] = "90";
  const LOGFONTW font = sheetui::BuildWatermarkFont(context_, DeviceFont(3), 600);
  EXPECT_EQ(font.lfHeight, -25);
  EXPECT_EQ(font.lfEscapement, 900);
  EXPECT_EQ(font.lfOrientation, 900);
  settings_.options.erase("wmAngle");
  EXPECT_EQ(sheetui::BuildWatermarkFont(context_, DeviceFont(3), 600).lfEscapement, 0);

  // Without the option the watermark is not drawn at all.
  settings_.options.erase("WatermarkOptions");
  EXPECT_FALSE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_TRUE(Calls().empty());
  // Nor without the watermark's own settings.
  TextWatermarkSettings();
  settings_.options.erase("wmBorder");
  EXPECT_FALSE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_TRUE(Calls().empty());
}

class BitmapWatermarkTest : public JobTimeWatermarkTest {
 protected:
  // A 96 x 96 24-bit bitmap of `ppm` pixels per metre.
  std::u16string Bitmap(int32_t ppm = 3780) {
    BmpFields f;
    f.width = 96;
    f.height = 96;
    f.ppmX = f.ppmY = ppm;
    f.rows = std::string(96 * 96 * 3, '\x40');
    return PutFile(BmpBytes(f));
  }
  bool Draw(const std::u16string& path, int16_t alignment, bool transparent, const PageOutputState& state,
            int32_t scale = 100) {
    return sheetui::DrawPlacedBitmap(context_, dc_, state, 600, alignment, path, transparent, scale, true, false,
                                     100);
  }
};

TEST_F(BitmapWatermarkTest, ASingleBitmapIsScaledToDevicePixelsAndPlaced) {
  // 96 pixels at 3780 per metre are 25.4 mm: 599.9 pixels at 600 dpi.
  EXPECT_TRUE(Draw(Bitmap(), 0x202, false, Area(1000, 800)));
  EXPECT_EQ(Drawing(), Lines{"image 200,100 599x599 rop 0xcc0020"});
  ExpectBalanced();
  sys_->display().ClearDrawn();
  // No resolution in the file counts as 3780; "Transparency" combines.
  EXPECT_TRUE(Draw(Bitmap(0), 0x303, true, Area(1000, 800)));
  EXPECT_EQ(Drawing(), Lines{"image 401,201 599x599 rop 0x8800c6"});
  sys_->display().ClearDrawn();
  EXPECT_TRUE(Draw(Bitmap(), 0x101, false, Area(1000, 800), 50));
  EXPECT_EQ(Drawing(), Lines{"image 0,0 299x299 rop 0xcc0020"});
  // The bitmap itself reaches the device unrotated and whole.
  const std::vector<compat::PrinterDcCall> images = Calls("StretchDIBits");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].infoSize, 40u);
  EXPECT_EQ(images[0].data.size(), 40u + 96 * 96 * 3);
}

TEST_F(BitmapWatermarkTest, TilesFollowTheirOffsetsAndAFailedOffsetEndsTheDrawing) {
  EXPECT_TRUE(Draw(Bitmap(), sheetui::kAlignTiled, false, Area(1000, 700)));
  EXPECT_EQ(Drawing(), (Lines{"offset 0,0", "image 0,0 599x599 rop 0xcc0020", "offset 0,599",
                              "image 0,0 599x599 rop 0xcc0020", "offset 599,0", "image 0,0 599x599 rop 0xcc0020",
                              "offset 599,599", "image 0,0 599x599 rop 0xcc0020"}));
  ExpectBalanced();
  sys_->display().ClearDrawn();
  int answered = 0;
  Answer(sheetui::kEscDrawOffset, [&](ULONG, const BYTE*, ULONG, PVOID) -> ULONG { return ++answered < 2 ? 1 : 0; });
  EXPECT_FALSE(Draw(Bitmap(), sheetui::kAlignTiled, false, Area(1000, 700)));
  EXPECT_EQ(Drawing(), (Lines{"offset 0,0", "image 0,0 599x599 rop 0xcc0020", "offset 0,599"}));
  EXPECT_EQ(Calls().back().name, "RestoreDC");
  ExpectBalanced();
}

TEST_F(BitmapWatermarkTest, AFileThatGivesNoBitmapDrawsNothingAndSucceeds) {
  for (const std::u16string& path : {std::u16string(u"C:\\pictures\\missing.bmp"),
                                     std::u16string(u"\\\\srv\\share\\a.bmp"), PutFile("BM-not-a-bitmap")}) {
    sys_->display().ClearDrawn();
    EXPECT_TRUE(Draw(path, 0x202, false, Area(1000, 800)));
    EXPECT_TRUE(Drawing().empty());
    ExpectBalanced();
  }
}

TEST_F(BitmapWatermarkTest, TheBitmapWatermarkReadsItsSettings) {
  TextWatermarkSettings();
  settings_.options["wmType"] = "Bitmap";
  settings_.texts["wmBitmap"] = Bitmap();
  settings_.options["wmBitmap"] = "";
  settings_.options["WatermarkOptions"] = "Normal";
  EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_EQ(Drawing(), Lines{"image 200,100 599x599 rop 0xcc0020"});
  // Tiled when repeated.
  settings_.options["wmRepeatOnWholePage"] = "On";
  sys_->display().ClearDrawn();
  EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(500, 500)));
  EXPECT_EQ(Drawing(), (Lines{"offset 0,0", "image 0,0 599x599 rop 0xcc0020"}));
  // Without the colour mode nothing is drawn.
  settings_.options.erase("ColorMode");
  sys_->display().ClearDrawn();
  EXPECT_FALSE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_TRUE(Calls().empty());
  // An empty path draws nothing and succeeds.
  settings_.options["ColorMode"] = "Mono";
  settings_.texts["wmBitmap"] = u"";
  EXPECT_TRUE(sheetui::RunJobTimeWatermark(context_, dc_, Area(1000, 800)));
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
