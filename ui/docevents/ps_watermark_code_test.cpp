// The PostScript watermark code: which piece carries code on which page,
// the blocks' lines, the page geometry and the fit to another paper, over
// a model answering from tables (its settings are not a device-model
// manager of the job, so every drawing is empty and the lines around it
// show).
#include "ui/docevents/ps_watermark_code.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/docevents/ps_watermark_geometry.h"
#include "ui/testing/ps_watermark_fixture.h"

namespace sheetui::testing {
namespace {

using Settings = std::map<std::string, std::string>;

// Fixture of the tests below. model_ holds the feature options and page_ the orientation,
// resolution and paper. Writing "MultipleUp" into the model does not by itself change
// page_.pagesPerSheet, so tests that hand page_ straight to a builder set both.
class PSWatermarkCodeTest : public PSWatermarkTest {
 protected:
  // A model holding only the Text watermark, the page portrait.
  void Reset() {
    // The resolution, paper size and imageable area of page_ are not put back here. A test that
    // changes them has to set them for each case or restore them itself, as ThePiecesTexts does
    // with paperLength and resolution.
    model_ = PSWatermarkModel();
    FillTextWatermark(model_);
    page_.landscape = false;
    page_.pagesPerSheet = 1;
  }
  // Settings are laid over those already in the model, so two calls in a row add up. The mark
  // "<unreadable>" removes the entry and makes the current option missing, which differs from "",
  // an entry that exists and holds an empty option.
  void Apply(const Settings& settings) {
    for (const auto& [feature, option] : settings) {
      if (option == "<unreadable>")
        model_.current.erase(feature);
      else
        model_.current[feature] = option;
    }
  }
  // Per page 0 .. 9: "b" when its end-of-page-set-up piece carries code,
  // "s" when its end-of-set-up piece does, "f" when its showpage piece
  // does, "-" for none; pages joined by blanks.
  std::string CodePages(int pages = 10) {
    std::string seen;
    for (int i = 0; i < pages; ++i) {
      const Pieces p = PiecesOf(static_cast<uint16_t>(i));
      // The letters have a fixed order, so a page whose set-up defines the drawing and whose
      // showpage piece calls it reads "sf", and a background page doing the same before its
      // content reads "bs". The tables below rely on that order.
      std::string mark = std::string(p.endPageSetup.empty() ? "" : "b") + (p.endSetup.empty() ? "" : "s") +
                         (p.showPage.empty() ? "" : "f");
      if (!seen.empty()) seen += ' ';
      seen += mark.empty() ? "-" : mark;
    }
    return seen;
  }
};

// Without a watermark name, or with a resolution of 0 or below, no page gets code, not even the
// definition on the first page. Each case names its resolution because Reset leaves the previous
// one in place.
TEST_F(PSWatermarkCodeTest, NoWatermarkOrNoResolutionGivesThreeEmptyPieces) {
  struct Case {
    const char* name;
    Settings settings;
    int32_t resolution;
  } cases[] = {
      {"no watermark selected", {{"wmName", ""}}, 600},
      {"the name cannot be read", {{"wmName", "<unreadable>"}}, 600},
      {"a device-quality code", {}, -4},
      {"a resolution of 0", {}, 0},
      {"a background one at -4", {{"WatermarkOptions", "Background"}}, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Apply(c.settings);
    page_.resolution = c.resolution;
    EXPECT_EQ(CodePages(3), "- - -");
  }
}

// A foreground text watermark without N-up, drawn once: the first page's
// set-up defines DrawWatermark; every page's showpiece piece calls it in
// the plain foreground block; no end-of-page-set-up piece.
TEST_F(PSWatermarkCodeTest, AForegroundTextDefinesItsDrawingOnceAndEachPageCallsIt) {
  // Worked numbers at 600 dpi: the scale is 72 / 600 = 0.12, the left edge of 4200 micrometres is
  // 99 dots and the right edge of 211700 is 5001, so the clip is 5001 - 99 = 4902 wide. Portrait
  // moves the origin to the top of the 792 point sheet and flips y. Landscape needs no translate:
  // after the quarter turn and the flip, the page's top left corner is the sheet's lower left one.
  struct Case {
    const char* name;
    int32_t resolution;
    bool landscape;
    std::string transform;
  } cases[] = {
      {"portrait 600 dpi", 600, false, "0 792 translate\r\n0.12 -0.12 scale\r\n99 99 4902 6402 rectclip\r\n"},
      {"portrait 300 dpi", 300, false, "0 792 translate\r\n0.24 -0.24 scale\r\n50 50 2450 3200 rectclip\r\n"},
      {"landscape 600 dpi", 600, true, "90 rotate\r\n0.12 -0.12 scale\r\n99 99 6402 4902 rectclip\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_.resolution = c.resolution;
    page_.landscape = c.landscape;
    // The call stands between gsave and grestore, and initclip and initmatrix first drop whatever
    // clip and matrix the page's own content left behind. The transform therefore starts from the
    // bare sheet on each page.
    const std::string show = "gsave\r\ninitclip\r\ninitmatrix\r\n" + c.transform + "DrawWatermark\r\ngrestore\r\n";
    for (uint16_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Pieces p = PiecesOf(i);
      EXPECT_EQ(p.endPageSetup, "");
      // Only page 0 defines the procedure. It goes into globaldict under global allocation, so a
      // restore at the end of a page does not undo it, and the value left by currentglobal is what
      // the last setglobal puts back.
      EXPECT_EQ(p.endSetup, i == 0 ? "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\n"
                                     "grestore} put setglobal\r\n"
                                   : "");
      EXPECT_EQ(p.showPage, show);
    }
  }
}

// Reading the table: "s" is missing where the drawing is not defined as a procedure, as for a
// bitmap, a repeat on N-up sheets or mixed sizes. A background repeated on 4Up has code on pages
// 0, 4 and 8, the first page of each sheet, while a repeated foreground limited to the first page
// has it on pages 0 to 3, which share the first sheet.
TEST_F(PSWatermarkCodeTest, TheConditionsChooseThePagesThatCarryCode) {
  struct Case {
    const char* name;
    Settings settings;
    std::string pages;
  } cases[] = {
      {"text over the page", {}, "sf f f f f f f f f f"},
      {"a bitmap is drawn on every page", {{"wmType", "Bitmap"}}, "f f f f f f f f f f"},
      {"a time stamp as a text", {{"wmType", "TimeStamp"}}, "sf f f f f f f f f f"},
      {"background", {{"WatermarkOptions", "Background"}}, "bs b b b b b b b b b"},
      {"background repeated on 4Up sheets",
       {{"WatermarkOptions", "Background"}, {"wmRepeatOnWholePage", "On"}, {"MultipleUp", "4Up"}},
       "b - - - b - - - b -"},
      {"background on the first page only",
       {{"WatermarkOptions", "Background"}, {"WatermarkFirstPageOnly", "On"}},
       "bs - - - - - - - - -"},
      {"first page only, 4Up repeated",
       {{"WatermarkFirstPageOnly", "On"}, {"wmRepeatOnWholePage", "On"}, {"MultipleUp", "4Up"}},
       "f f f f - - - - - -"},
      {"first page only, 4Up once", {{"WatermarkFirstPageOnly", "On"}, {"MultipleUp", "4Up"}}, "sf - - - - - - - - -"},
      {"first page only, one per sheet", {{"WatermarkFirstPageOnly", "On"}}, "sf - - - - - - - - -"},
      {"4Up over the page", {{"MultipleUp", "4Up"}}, "sf f f f f f f f f f"},
      // 8Up is one page per sheet but not "None": the plain block draws
      // nothing.
      {"8Up", {{"MultipleUp", "8Up"}}, "s - - - - - - - - -"},
      {"mixed sizes never define the drawing", {{"EnableMixSizePrint", "True"}}, "f f f f f f f f f f"},
      {"a repeat of True is neither on nor off",
       {{"wmRepeatOnWholePage", "True"}, {"WatermarkOptions", "Background"}, {"MultipleUp", "4Up"}},
       "b b b b b b b b b b"},
      {"a watermark that cannot be read", {{"wmPosition", "Middle"}}, "- - - - - - - - - -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Apply merges, so without this reset an N-up or repeat setting of one case would still hold
    // in the next and shift its pattern.
    Reset();
    Apply(c.settings);
    EXPECT_EQ(CodePages(), c.pages);
  }
}

// Where the end of the set-up did not define DrawWatermark, a text's block
// carries its own drawing after a comment line naming it.
TEST_F(PSWatermarkCodeTest, WithoutTheProcedureATextIsDrawnAfresh) {
  // The page count is set by hand because the builders are called directly here.
  Apply({{"wmRepeatOnWholePage", "On"}, {"MultipleUp", "4Up"}});
  page_.pagesPerSheet = 4;
  std::string text;
  BuildTextWatermarkBody(page_, text);
  // The drawing itself is empty in this model, so the comment line is followed directly by the
  // line end that closes the drawing.
  EXPECT_EQ(text, "%%DrawWatermark\r\n\r\n");
  text.clear();
  BuildWatermarkBlock(page_, text);
  // The blank after "translate" is what BuildSheetTopTranslate writes. The plain foreground block
  // of the earlier test has none, so the two texts must not be unified without changing one of the
  // expectations.
  EXPECT_EQ(text, "gsave\r\ninitclip\r\ninitmatrix\r\n0 792 translate \r\n0.12 -0.12 scale\r\n99 99 4902 6402 "
                  "rectclip\r\n%%DrawWatermark\r\n\r\ngrestore\r\n");
  // Repeating is off now, but mixed sizes alone are enough to keep the procedure undefined. A call
  // by name would then refer to nothing, so the drawing has to be in the block again.
  Apply({{"wmRepeatOnWholePage", "Off"}, {"EnableMixSizePrint", "True"}});
  text.clear();
  BuildTextWatermarkBody(page_, text);
  EXPECT_EQ(text, "%%DrawWatermark\r\n\r\n");
  Apply({{"EnableMixSizePrint", "False"}});
  text.clear();
  BuildTextWatermarkBody(page_, text);
  // With neither a repeat nor mixed sizes the procedure exists, and the body shrinks to its name.
  EXPECT_EQ(text, "DrawWatermark\r\n");
}

// The option must match one of the known N-up names exactly. "8Up", "32Up", the lower-case "4up"
// and an empty option each count as one page per sheet, which is why a count of 1 does not imply
// that the option is "None".
TEST_F(PSWatermarkCodeTest, PagesPerSheetComeFromTheCurrentNUp) {
  const std::pair<const char*, int32_t> cases[] = {{"None", 1}, {"2Up", 2},  {"4Up", 4},   {"6Up", 6},  {"9Up", 9},
                                                   {"16Up", 16}, {"8Up", 1}, {"32Up", 1}, {"4up", 1}, {"", 1}};
  for (const auto& [option, n] : cases) {
    SCOPED_TRACE(option);
    model_.current["MultipleUp"] = option;
    EXPECT_EQ(GetPagesPerSheet(model_), n);
  }
  // Here the DEVMODE says 4Up and the current option is missing, yet the answer is 1. This differs
  // from the feature tests, which do fall back to the DEVMODE.
  model_.current.erase("MultipleUp");
  model_.devmodeOptions["MultipleUp"] = "4Up";
  EXPECT_EQ(GetPagesPerSheet(model_), 1) << "only the current option counts";
}

// A feature test reads the current option, else the DEVMODE's; an empty
// option is no option.
TEST_F(PSWatermarkCodeTest, AFeatureTestFallsBackToTheDevmode) {
  // The steps build on each other: first no option anywhere, then one in the DEVMODE only, then a
  // current option that overrides it.
  model_.current.erase("WatermarkOptions");
  EXPECT_FALSE(IsBackground(page_));
  model_.devmodeOptions["WatermarkOptions"] = "Background";
  EXPECT_TRUE(IsBackground(page_));
  model_.current["WatermarkOptions"] = "Foreground";
  EXPECT_FALSE(IsBackground(page_));
  model_.current["WatermarkOptions"] = "background";
  EXPECT_FALSE(IsBackground(page_)) << "case counts";
  // An empty option is neither equal to nor different from another, so both tests answer false.
  // Code may therefore not treat IsOtherFeatureOption as the negation of IsFeatureOption.
  model_.current["MultipleUp"] = "";
  EXPECT_FALSE(IsOtherFeatureOption(page_, "MultipleUp", "None"));
  EXPECT_FALSE(IsFeatureOption(page_, "MultipleUp", ""));
}

// ---------------------------------------------------------------------------
// Geometry

TEST_F(PSWatermarkCodeTest, MicronsBecomeDotsRoundedWithTheProductReadAsUnsigned) {
  // Dots are micrometres times resolution over 25400, plus 0.5 and truncated. 21 at 600 dpi gives
  // 0.496 and stays 0, while 42 gives 0.992 and becomes 1. The last two rows fix the 32-bit
  // unsigned product, which wraps for a negative or very large value.
  struct Case {
    int32_t microns, resolution, dots;
  } cases[] = {
      {25400, 300, 300}, {4200, 600, 99},  {211700, 600, 5001}, {21, 600, 0}, {42, 600, 1},
      {0, 600, 0},       {-1, 600, 169093},  // 2^32 - 600 dot-micrometres
      {200000, 32767, 88915},                // 6,553,400,000 wraps to 2,258,432,704
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.microns);
    EXPECT_EQ(MicronsToDots(c.microns, c.resolution), c.dots);
  }
}

// Landscape alone swaps width and height. With 2Up or 6Up repeated over the sheet the rule is
// inverted, because the logical pages lie across the sheet: portrait is swapped and landscape is
// not. Other N-up values, and 2Up drawn once, follow the orientation only.
TEST_F(PSWatermarkCodeTest, TwoAndSixUpRepeatedSwapThePageInPortrait) {
  struct Case {
    const char* name;
    Settings settings;
    bool landscape;
    bool swapped;
  } cases[] = {
      {"None portrait", {}, false, false},
      {"None landscape", {}, true, true},
      {"2Up repeated portrait", {{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}}, false, true},
      {"2Up repeated landscape", {{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}}, true, false},
      {"6Up repeated portrait", {{"MultipleUp", "6Up"}, {"wmRepeatOnWholePage", "On"}}, false, true},
      {"2Up once portrait", {{"MultipleUp", "2Up"}}, false, false},
      {"4Up repeated portrait", {{"MultipleUp", "4Up"}, {"wmRepeatOnWholePage", "On"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Apply(c.settings);
    page_.landscape = c.landscape;
    const SIZE size = GetPaperSizeMicrons(page_);
    // Left and top are both 4200 for this paper, so a swap of the area shows only in the right and
    // bottom edges.
    const RECT area = GetImageableAreaMicrons(page_);
    if (c.swapped) {
      EXPECT_EQ(size.cx, 279400);
      EXPECT_EQ(size.cy, 215900);
      EXPECT_EQ(area.left, 4200);
      EXPECT_EQ(area.right, 275200);
      EXPECT_EQ(area.bottom, 211700);
    } else {
      EXPECT_EQ(size.cx, 215900);
      EXPECT_EQ(size.cy, 279400);
      EXPECT_EQ(area.right, 211700);
      EXPECT_EQ(area.bottom, 275200);
    }
  }
}

// Which of the eight pieces the page transform writes: 1 offset, 2 clip,
// 3 matrix, 4 sheet top, 5 rotate, 6 scale, 7 imageable clip, 8 image
// rotation (a) and mirroring (b).
TEST_F(PSWatermarkCodeTest, ThePageTransformWritesThePiecesItsConditionsCallFor) {
  using Piece = std::function<std::string(const PSWatermarkPageInfo&)>;
  // The list has the same order in which BuildPageTransform appends its pieces. The last
  // expectation of the test joins the texts in this order, so a reordering there has to be
  // repeated here.
  const std::vector<std::pair<const char*, Piece>> pieces = {
      {"1", BuildImageableOffset}, {"2", BuildInitClip},    {"3", BuildInitMatrix},     {"4", BuildSheetTopTranslate},
      {"5", BuildSheetRotate},     {"6", BuildDeviceScale}, {"7", BuildImageableClip},  {"8a", BuildImageRotation},
      {"8b", BuildMirroring}};
  const Settings repeat = {{"wmRepeatOnWholePage", "On"}};
  // Two rows traced: 2Up repeated in portrait counts as turned, since landscape (false) differs
  // from repeat (true), so piece 5 is written in place of 4. With 4Up, mixed sizes and an
  // unreadable repeat, the repeat is neither on nor off, which brings in the offset (1) but not
  // the resets (2, 3) or the clip (7).
  struct Case {
    const char* name;
    Settings settings;
    bool landscape;
    int32_t pagesPerSheet;
    std::string written;
  } cases[] = {
      {"background None", {{"WatermarkOptions", "Background"}, {"ImageRotation", "On"}}, false, 1, "1 7"},
      {"4Up repeated portrait", {{"MultipleUp", "4Up"}, {"wmRepeatOnWholePage", "On"}}, false, 4, "2 3 4 6 7"},
      {"4Up repeated landscape", {{"MultipleUp", "4Up"}, {"wmRepeatOnWholePage", "On"}}, true, 4, "2 3 5 6 7"},
      {"2Up repeated portrait", {{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}}, false, 2, "2 3 5 6 7"},
      {"2Up repeated landscape", {{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}}, true, 2, "2 3 4 6 7"},
      {"2Up once background", {{"MultipleUp", "2Up"}, {"WatermarkOptions", "Background"}}, false, 2, "1"},
      {"2Up once foreground", {{"MultipleUp", "2Up"}}, false, 2, "4 6"},
      {"2Up once foreground landscape", {{"MultipleUp", "2Up"}}, true, 2, "5 6"},
      {"4Up mixed, repeat unreadable",
       {{"MultipleUp", "4Up"}, {"EnableMixSizePrint", "True"}, {"wmRepeatOnWholePage", "<unreadable>"}},
       false, 4, "1 4 6"},
      {"9Up mixed landscape, repeat unreadable",
       {{"MultipleUp", "9Up"}, {"EnableMixSizePrint", "True"}, {"wmRepeatOnWholePage", "<unreadable>"}},
       true, 9, "1 5 6"},
      {"N-up unreadable, repeated", {{"MultipleUp", "<unreadable>"}, {"wmRepeatOnWholePage", "On"}}, false, 1, "7"},
      {"N-up unreadable", {{"MultipleUp", "<unreadable>"}}, false, 1, ""},
      {"rotation on", {{"ImageRotation", "On"}}, false, 1, "1 7 8a"},
      {"rotation Landscape on a portrait page", {{"ImageRotation", "Landscape"}}, false, 1, "1 7"},
      {"rotation Landscape on a landscape page", {{"ImageRotation", "Landscape"}}, true, 1, "1 7 8a"},
      {"rotation Portrait on a landscape page", {{"ImageRotation", "Portrait"}}, true, 1, "1 7"},
      {"rotation Off", {{"ImageRotation", "Off"}}, false, 1, "1 7"},
      {"rotation, background repeated on 4Up",
       {{"ImageRotation", "On"}, {"WatermarkOptions", "Background"}, {"MultipleUp", "4Up"},
        {"wmRepeatOnWholePage", "On"}},
       false, 4, "2 3 4 6 7 8a"},
      {"rotation and mirroring with mixed sizes",
       {{"ImageRotation", "On"}, {"MirroringImage", "True"}, {"EnableMixSizePrint", "True"}}, false, 1, "1 7"},
      {"mirroring", {{"MirroringImage", "True"}}, false, 1, "1 7 8b"},
      {"mirroring False", {{"MirroringImage", "False"}}, false, 1, "1 7"},
      {"mirroring of a background", {{"MirroringImage", "True"}, {"WatermarkOptions", "Background"}}, false, 1, "1 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Apply(c.settings);
    page_.landscape = c.landscape;
    // Among the pieces, BuildImageRotation is the one that looks at this count itself: a
    // background is rotated only with more than one page per sheet and the repeat on. The other
    // pieces go by the "MultipleUp" option.
    page_.pagesPerSheet = c.pagesPerSheet;
    std::string written, joined;
    for (const auto& [name, build] : pieces) {
      const std::string text = build(page_);
      if (text.empty()) continue;
      if (!written.empty()) written += ' ';
      written += name;
      joined += text;
    }
    EXPECT_EQ(written, c.written);
    std::string transform;
    // The transform is appended to the string it is given, so an empty one is passed for the
    // comparison.
    BuildPageTransform(page_, transform);
    EXPECT_EQ(transform, joined) << "the transform is the pieces in order";
  }
}

TEST_F(PSWatermarkCodeTest, ThePiecesTexts) {
  // Letter, whole sheet, not turned: the sheet's height in points, a blank
  // after it.
  Apply({{"MultipleUp", "4Up"}, {"wmRepeatOnWholePage", "On"}});
  // 2794 tenths of a millimetre are 11 inches, so 11 * 72 = 792 points.
  EXPECT_EQ(BuildSheetTopTranslate(page_), "0 792 translate \r\n");
  page_.landscape = true;
  EXPECT_EQ(BuildSheetRotate(page_), "90 rotate \r\n");
  // 2Up repeated in landscape: the paper length; 2Up once in portrait the
  // length too, which the page is.
  Apply({{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "Off"}});
  page_.landscape = false;
  // 2Up drawn once in portrait is not turned, so the top is moved by the paper length as for 4Up.
  EXPECT_EQ(BuildSheetTopTranslate(page_), "0 792 translate \r\n");
  Apply({{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}});
  page_.landscape = true;
  EXPECT_EQ(BuildSheetTopTranslate(page_), "0 792 translate \r\n");
  page_.paperLength = 4200;  // A3's
  // 420 mm / 25.4 * 72 = 1190.55; adding 0.5 and truncating gives 1191.
  EXPECT_EQ(BuildSheetTopTranslate(page_), "0 1191 translate \r\n");
  page_.paperLength = 2794;

  Reset();
  Apply({{"WatermarkOptions", "Background"}});
  page_.landscape = false;
  EXPECT_EQ(BuildImageableOffset(page_), "-99 -99 translate\r\n");
  EXPECT_EQ(BuildImageableClip(page_), "99 99 4902 6402 rectclip\r\n");
  page_.resolution = 300;
  // Without N-up the piece is empty whatever the resolution, while DeviceScaleLine does not ask
  // about the sheet and gives 72 / 300 = 0.24.
  EXPECT_EQ(BuildDeviceScale(page_), "") << "not whole-sheet";
  EXPECT_EQ(DeviceScaleLine(page_), "0.24 -0.24 scale\r\n");
  page_.resolution = 0;
  EXPECT_EQ(DeviceScaleLine(page_), "") << "no scale without a resolution";
  page_.resolution = 600;

  Reset();
  Apply({{"ImageRotation", "On"}, {"MirroringImage", "True"}});
  // Letter at 600 dpi is 5100 by 6600 dots. Moving the origin to the far corner before the half
  // turn sends a point (x, y) to (5100 - x, 6600 - y), so the page stays on its own area.
  EXPECT_EQ(BuildImageRotation(page_), "5100 6600 translate\r\n180 rotate\r\n");
  EXPECT_EQ(BuildMirroring(page_), "5100 0 translate\r\n-1 1 scale\r\n");
  page_.landscape = true;
  EXPECT_EQ(BuildImageRotation(page_), "6600 5100 translate\r\n180 rotate\r\n");
  // In landscape the mirror runs along y in place of x. Either way it crosses the 5100 dot side,
  // which is the same direction on the sheet.
  EXPECT_EQ(BuildMirroring(page_), "0 5100 translate\r\n1 -1 scale\r\n");
}

// ---------------------------------------------------------------------------
// Fit to another paper

class PSWatermarkFitTest : public PSWatermarkCodeTest {
 protected:
  // Runs after the base fixture's set-up and replaces its model, so each test starts from the A4
  // on Letter case.
  PSWatermarkFitTest() { SetUpFit(); }
  // A fresh model of a Text watermark, its A4 page fitted on Letter.
  void SetUpFit() {
    model_ = PSWatermarkModel();
    FillTextWatermark(model_);
    page_.landscape = false;
    // A4 on Letter; ImageableArea is top, bottom, right, left from the
    // lower left corner.
    model_.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    model_.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"292800", "4200", "205800", "4200"};
    model_.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
    model_.optionAttributes[{"PaperSize", "Letter", "ImageableArea"}] = {"275200", "4200", "211700", "4200"};
    model_.optionAttributes[{"OutputPaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
    // The paper names are kept twice on purpose of the lookups: the decision to fit and the zoom
    // read the DEVMODE, while the size and imageable area of the output paper are looked up under
    // the current "OutputPaperSize".
    model_.devmodeOptions["PaperSize"] = "A4";
    model_.devmodeOptions["OutputPaperSize"] = "Letter";
    model_.current["OutputPaperSize"] = "Letter";
    model_.current["FitToNewPage"] = "On";
    model_.current["PaperSize"] = "A4";
    // Paper sides are in tenths of a millimetre but the area is in micrometres, and its order is
    // left, top, right, bottom, unlike the attribute lists above.
    page_.paperWidth = 2100;
    page_.paperLength = 2970;
    page_.area[0] = 4200;
    page_.area[1] = 4200;
    page_.area[2] = 205800;
    page_.area[3] = 292800;
  }
};

// A fit needs two readable and different paper names. With "FitToNewPage" off, the output paper is
// read from "PaperSize" itself, so both names are equal and no fit results. A booklet takes its
// sheet from the signature rules and does not look at "FitToNewPage".
TEST_F(PSWatermarkFitTest, APageIsFittedOnlyToAnotherPaperWithOnePagePerSheet) {
  struct Case {
    const char* name;
    Settings settings;
    std::map<std::string, std::string> devmode;
    int32_t pagesPerSheet;
    bool fit;
  } cases[] = {
      {"A4 on Letter", {}, {}, 1, true},
      {"two pages per sheet", {}, {}, 2, false},
      {"no fit to a new page", {{"FitToNewPage", "Off"}}, {}, 1, false},
      {"the same paper", {}, {{"OutputPaperSize", "A4"}}, 1, false},
      {"the output paper unreadable", {}, {{"OutputPaperSize", ""}}, 1, false},
      // A4 pages on A3 sheets are a listed signature pair: the sheet is
      // the page's own paper.
      {"a booklet of A3 sheets", {{"BookletLayout", "On"}, {"BookletOutputPaperSize", "A3"}, {"BookletFitToNewPage", "On"}},
       {}, 1, false},
      {"a booklet of Letter sheets",
       {{"BookletLayout", "On"}, {"BookletOutputPaperSize", "Letter"}, {"BookletFitToNewPage", "On"}}, {}, 1, true},
      {"a booklet of the page's own paper",
       {{"BookletLayout", "On"}, {"BookletOutputPaperSize", "A4"}, {"BookletFitToNewPage", "On"}}, {}, 1, false},
      {"a booklet without its output paper", {{"BookletLayout", "On"}}, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.settings);
    // The cases share one model and do not call SetUpFit, so what a case changed is put back after
    // its check: the DEVMODE from this copy, the booklet options by erasing them and
    // "FitToNewPage" by setting it to On.
    const std::map<std::string, std::string> saved = model_.devmodeOptions;
    for (const auto& [feature, option] : c.devmode) {
      if (option.empty())
        model_.devmodeOptions.erase(feature);
      else
        model_.devmodeOptions[feature] = option;
    }
    page_.pagesPerSheet = c.pagesPerSheet;
    EXPECT_EQ(IsFitToOutputPaper(page_), c.fit);
    model_.devmodeOptions = saved;
    model_.current.erase("BookletLayout");
    model_.current.erase("BookletOutputPaperSize");
    model_.current.erase("BookletFitToNewPage");
    model_.current["FitToNewPage"] = "On";
  }
}

// The booklet's sheet is the one the signature rules give: Letter sheets
// become A4 where the model cannot print Letter signatures.
TEST_F(PSWatermarkFitTest, TheBookletsSheetFollowsTheSignatureRules) {
  Apply({{"BookletLayout", "On"}, {"BookletOutputPaperSize", "Letter"}, {"BookletFitToNewPage", "On"}});
  std::string paper;
  ASSERT_TRUE(GetBookletOutputPaper(page_, paper));
  EXPECT_EQ(paper, "Letter");
  EXPECT_TRUE(IsFitToOutputPaper(page_));
  // With this capability off, the Letter request becomes A4, which is also the page's own paper.
  // The names then match, so the fit ends although the booklet settings are unchanged.
  model_.globals["*CapSupport_PSSignatureSizeTabloid:"] = "False";
  ASSERT_TRUE(GetBookletOutputPaper(page_, paper));
  EXPECT_EQ(paper, "A4");
  EXPECT_FALSE(IsFitToOutputPaper(page_));
  // More than one page per sheet makes the lookup fail before any option is read.
  page_.pagesPerSheet = 2;
  EXPECT_FALSE(GetBookletOutputPaper(page_, paper));
}

TEST_F(PSWatermarkFitTest, TheFitBlockScalesThePageOntoTheOutputPaper) {
  // 94 agrees with the ratio of the paper heights, 279400 / 297000 = 0.941; the widths would allow
  // more than 100.
  EXPECT_EQ(GetFitZoomPercent(page_), 94);
  RECT output{};
  ASSERT_TRUE(GetOutputImageableAreaPixels(page_, output));
  EXPECT_EQ(output.left, 99);
  EXPECT_EQ(output.top, 99);
  EXPECT_EQ(output.right, 5001);
  EXPECT_EQ(output.bottom, 6501);
  // Once over the page: the procedure of the set-up is called.
  std::string text;
  BuildFitWatermarkBlock(page_, text);
  // The clip is the Letter imageable area of 4902 by 6402 dots seen at page scale: 4902 / 0.94 =
  // 5215 and 6402 / 0.94 = 6811, rounded.
  EXPECT_EQ(text, "gsave\r\n-226 -3 5215 6811 rectclip\r\n-99 -99 translate\r\n0 0 translate \r\nDrawWatermark\r\n"
                  "\r\ngrestore\r\n");
  // Repeated: the drawing of the output paper, scaled back.
  Apply({{"wmRepeatOnWholePage", "On"}});
  text.clear();
  BuildFitWatermarkBlock(page_, text);
  // The scale is 1 / 0.94 = 1.06, which undoes the zoom of the page. The origin agrees with the
  // clip's corner less the 99 dot margin at that scale: 99 / 0.94 = 105.3, so -226 becomes -331
  // and -3 becomes -108.
  EXPECT_EQ(text, "gsave\r\n-226 -3 5215 6811 rectclip\r\n-331 -108 translate\r\n1.06 1.06 scale\r\n\r\ngrestore\r\n");
  SIZE paper{};
  ASSERT_TRUE(GetOutputPaperSizeMicrons(page_, paper));
  EXPECT_EQ(paper.cx, 215900);
  EXPECT_EQ(paper.cy, 279400);
  page_.landscape = true;
  ASSERT_TRUE(GetOutputPaperSizeMicrons(page_, paper));
  // The width is now the longer side: a landscape page gets the output paper's dimensions
  // exchanged.
  EXPECT_EQ(paper.cx, 279400);
  // The pieces of a fitted page: the fit block, over the page.
  page_.landscape = false;
  Apply({{"wmRepeatOnWholePage", "Off"}});
  const Pieces p = PiecesOf(1);
  // Sixteen characters cover "gsave", its line end and the start of the clip line, enough to tell
  // the fit block from the plain one, which goes on with initclip.
  EXPECT_EQ(p.showPage.substr(0, 16), "gsave\r\n-226 -3 5");
}

// A block is written whole or not at all: when a needed value is missing, the text stays empty,
// without even a lone gsave. The paper dimension is needed only for a repeated watermark, so the
// same short list empties one case and leaves the other as it was.
TEST_F(PSWatermarkFitTest, AFitBlockNeedsAZoomAndAReadableOutputPaper) {
  struct Case {
    const char* name;
    Settings settings;
    std::function<void(PSWatermarkModel&)> change;
    std::string text;
  } cases[] = {
      {"no zoom", {}, [](PSWatermarkModel& m) { m.optionAttributes.erase({"PaperSize", "Letter", "PaperDimension"}); },
       ""},
      {"a short imageable area", {},
       [](PSWatermarkModel& m) { m.optionAttributes[{"PaperSize", "Letter", "ImageableArea"}].pop_back(); }, ""},
      {"an imageable area that is no number", {},
       [](PSWatermarkModel& m) { m.optionAttributes[{"PaperSize", "Letter", "ImageableArea"}][2] = "wide"; }, ""},
      {"repeated, a short paper dimension", {{"wmRepeatOnWholePage", "On"}},
       [](PSWatermarkModel& m) { m.optionAttributes[{"OutputPaperSize", "Letter", "PaperDimension"}].pop_back(); },
       ""},
      {"once, a short paper dimension is not read", {},
       [](PSWatermarkModel& m) { m.optionAttributes[{"OutputPaperSize", "Letter", "PaperDimension"}].pop_back(); },
       "gsave\r\n-226 -3 5215 6811 rectclip\r\n-99 -99 translate\r\n0 0 translate \r\nDrawWatermark\r\n\r\ngrestore\r\n"},
      {"a text without the procedure is drawn afresh", {{"EnableMixSizePrint", "True"}}, [](PSWatermarkModel&) {},
       "gsave\r\n-226 -3 5215 6811 rectclip\r\n-99 -99 translate\r\n0 0 translate \r\n%%DrawWatermark\r\n\r\n\r\n"
       "grestore\r\n"},
      {"a bitmap is drawn afresh", {{"wmType", "Bitmap"}}, [](PSWatermarkModel&) {},
       "gsave\r\n-226 -3 5215 6811 rectclip\r\n-99 -99 translate\r\n0 0 translate \r\n\r\ngrestore\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The changes erase or shorten attribute lists, so the full model is rebuilt before each case.
    SetUpFit();
    Apply(c.settings);
    c.change(model_);
    std::string text;
    BuildFitWatermarkBlock(page_, text);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace sheetui::testing
