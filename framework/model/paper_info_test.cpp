/*
 * Checks the paper geometry against a scripted device model, from the raw attribute texts up to
 * the fit zoom. The fixture scripts a few papers and a current ticket, and each test then changes
 * the settings it needs in that model before calling the function under test. Most tests walk a
 * table of rows whose settings are written to the same model, so a row must set or erase what the
 * previous one left. Outputs are often preset to a value no success gives, which shows that a
 * failing call wrote nothing. Expected sizes are built from the same truncating unit conversion as
 * the results.
 */
#include "framework/model/paper_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/testing/fake_model_mgr.h"

namespace Kppf {
namespace {

using testing::ScriptedModelMgr;

// Micrometres of 1/1200-inch units, as the origin texts are converted.
constexpr int32_t Inch1200(int32_t units) { return units * 254 / 12; }

// A4 with margins left 4, bottom 6, right 5, top 7 mm (in the manager's
// top, bottom, right, left order) and a printable origin of 120, 240 units;
// A3 with the same margins and origin; a shared custom form "KPC_Form1" of
// 200 x 250 mm whose origin comes from "SpecifySize".
class PaperInfoTest : public ::testing::Test {
 protected:
  // Runs before each test on a newly built fixture, so what one test changes in the model never
  // reaches the next. The papers differ by origin on purpose: A5 has none, KPC_Form1 takes 60 and
  // 120 units from "SpecifySize" (1270 and 2540 micrometres), and WideOrigin's 7000 units become
  // 148166, more than half of its 210000 width. No margin-shift or poster setting is present, so a
  // test that wants one must add it.
  void SetUp() override {
    AddPaper("A4", 210000, 297000, "(120, 240)");
    AddPaper("A3", 297000, 420000, "(120, 240)");
    AddPaper("A5", 148000, 210000, std::nullopt);
    AddPaper("KPC_Form1", 200000, 250000, std::nullopt);
    AddPaper("WideOrigin", 210000, 297000, "(7000, 10)");
    m.rawOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginX:"}] = "60";
    m.rawOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginY:"}] = "120";
    m.current = {{"PaperSize", "A4"}, {"PDLKind", "PCL"}, {"Margins", "Standard"}};
  }

  // Scripts the area from the sheet size with fixed margins. For A5 (148000 x 210000) the texts
  // are top 203000, bottom 6000, right 143000, left 4000, which gives an imageable size of 139000
  // x 197000.
  void AddPaper(const std::string& name, int32_t w, int32_t h, std::optional<std::string> origin) {
    m.optionAttributes[{"PaperSize", name, "PaperDimension"}] = {std::to_string(w), std::to_string(h)};
    m.optionAttributes[{"PaperSize", name, "ImageableArea"}] = {std::to_string(h - 7000), "6000",
                                                                std::to_string(w - 5000), "4000"};
    // Without an origin the key is left out altogether, so that reading it fails and the fallback
    // to the imageable size is reached.
    if (origin) m.rawOptionAttributes[{"PaperSize", name, "*PrintableOrigin:"}] = *origin;
  }

  // Held by value and lent to the code under test by reference, so it outlives each CPaperInfo a
  // test creates.
  ScriptedModelMgr m;
};

// A4's printable size around its origin, and its imageable size.
constexpr int32_t kA4PrintW = 210000 - 2 * Inch1200(120);
// 240 units are 5080 micrometres, taken off at both ends: 297000 - 10160 = 286840. The width works
// out at 204920 in the same way.
constexpr int32_t kA4PrintH = 297000 - 2 * Inch1200(240);
// The imageable size, 201000 x 284000, differs from the origin-based one in both directions, so an
// assertion can tell which rule produced a result.
constexpr int32_t kA4ImageW = 210000 - 4000 - 5000;
constexpr int32_t kA4ImageH = 297000 - 6000 - 7000;

// The last row isolates the margin check: its imageable width is -2000000000 + 2100000000 =
// 100000000, which is valid, but the right margin is 2000000000 + 2000000000, beyond the
// 2147483647 a signed 32-bit field holds. The rejected rows before it break one input each.
TEST_F(PaperInfoTest, FieldsFromDimensionAndImageableArea) {
  struct Case {
    const char* what;
    std::vector<std::string> dimension;  // empty: not readable
    std::vector<std::string> area;       // empty: not readable
    bool ok;
    // Rows that must fail leave these at 0; they are not compared, because the loop moves on when
    // there is no object.
    int32_t w = 0, h = 0, iw = 0, ih = 0, left = 0, bottom = 0, right = 0, top = 0;
  } cases[] = {
      {"plain", {"210000", "297000"}, {"290000", "6000", "205000", "4000"}, true,
       210000, 297000, 201000, 284000, 4000, 6000, 5000, 7000},
      // A paper record left 5, bottom 290, right 205, top 6 mm (measured from
      // the upper-left corner) reaches us as top 290, bottom 6, right 205,
      // left 5: the "top" margin is then the 7 mm at the sheet's lower edge.
      {"paper record order", {"210000", "297000"}, {"290000", "6000", "205000", "5000"}, true,
       210000, 297000, 200000, 284000, 5000, 6000, 5000, 7000},
      {"texts beyond the first are ignored", {"100", "200", "9"}, {"150", "10", "90", "20", "1"}, true,
       100, 200, 70, 140, 20, 10, 10, 50},
      {"no dimension", {}, {"290000", "6000", "205000", "4000"}, false},
      {"no area", {"210000", "297000"}, {}, false},
      {"one dimension text", {"210000"}, {"290000", "6000", "205000", "4000"}, false},
      {"three area texts", {"210000", "297000"}, {"290000", "6000", "205000"}, false},
      {"zero printable width", {"210000", "297000"}, {"290000", "6000", "4000", "4000"}, false},
      {"zero printable height", {"210000", "297000"}, {"6000", "6000", "205000", "4000"}, false},
      {"rectangle upside down", {"210000", "297000"}, {"6000", "290000", "205000", "4000"}, false},
      {"zero paper width", {"0", "297000"}, {"290000", "6000", "205000", "4000"}, false},
      {"text instead of a number", {"wide", "297000"}, {"290000", "6000", "205000", "4000"}, false},
      {"right margin beyond 32 bits", {"2000000000", "200"}, {"150", "10", "-2000000000", "-2100000000"}, false},
  };
  for (const Case& c : cases) {
    // A new manager for each row, so an attribute that a row leaves out is really absent and not
    // inherited from the row before.
    ScriptedModelMgr manager;
    if (!c.dimension.empty()) manager.optionAttributes[{"PaperSize", "P", "PaperDimension"}] = c.dimension;
    if (!c.area.empty()) manager.optionAttributes[{"PaperSize", "P", "ImageableArea"}] = c.area;
    std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, "P");
    // An ASSERT ends the whole test at the first mismatch, which guards the dereferences below
    // against a null object in a row that should have succeeded.
    ASSERT_EQ(info != nullptr, c.ok) << c.what;
    if (!info) continue;
    EXPECT_EQ(info->GetPaperName(), "P");
    EXPECT_EQ(info->GetPaperWidth(), c.w) << c.what;
    EXPECT_EQ(info->GetPaperHeight(), c.h) << c.what;
    EXPECT_EQ(info->GetImageableWidth(), c.iw) << c.what;
    EXPECT_EQ(info->GetImageableHeight(), c.ih) << c.what;
    EXPECT_EQ(info->GetLeftMargin(), c.left) << c.what;
    EXPECT_EQ(info->GetBottomMargin(), c.bottom) << c.what;
    EXPECT_EQ(info->GetRightMargin(), c.right) << c.what;
    EXPECT_EQ(info->GetTopMargin(), c.top) << c.what;
  }
}

// The first, successful call matters: fields start at 0, so a failure on a new object would prove
// nothing. The second call still reads a valid 210000 x 297000 and fails only because right equals
// left, yet the paper width must go back to 0 too.
TEST_F(PaperInfoTest, FailedGeometryClearsEveryField) {
  CPaperInfo info(m, "A4");
  ASSERT_TRUE(info.ComputeGeometry());
  m.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"290000", "6000", "4000", "4000"};
  EXPECT_FALSE(info.ComputeGeometry());
  EXPECT_EQ(info.GetPaperWidth(), 0);
  EXPECT_EQ(info.GetImageableWidth(), 0);
  EXPECT_EQ(info.GetTopMargin(), 0);
}

// Create does the replacement, so the object carries the real name "A3". Once the current paper is
// gone the literal name is kept, no such option is scripted, and the geometry fails.
TEST_F(PaperInfoTest, SameAsPaperSizeTakesTheCurrentPaper) {
  m.current["PaperSize"] = "A3";
  std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(m, "SameAsPaperSize");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetPaperName(), "A3");
  EXPECT_EQ(info->GetPaperHeight(), 420000);

  m.current.erase("PaperSize");
  EXPECT_EQ(CPaperInfo::Create(m, "SameAsPaperSize"), nullptr);
}

// The row with 16909321 guards the width of the intermediate product: times 254 it is 4294967534,
// which would wrap to 238 in 32 bits and give 19 instead of 357913961. The row with 200000000 fits
// as an input but converts to about 4233333333, too large for the result.
TEST_F(PaperInfoTest, PrintableOriginTexts) {
  struct Case {
    std::optional<std::string> text;
    bool ok;
    int32_t x = 0, y = 0;
  } cases[] = {
      {"(120, 240)", true, 2540, 5080},
      {" ( 1 ,13 ) ", true, 21, 275},  // 21.17 and 275.17, truncated
      {"(0,0)", true, 0, 0},
      {"(120 240)", false},
      {"(120, 240", false},
      {"120, 240)", false},
      {"(-12, 240)", false},
      {"(a, 240)", false},
      {"(120,)", false},
      {"(9999999999, 1)", false},
      {"(16909321, 1)", true, 357913961, 21},  // no wrap-around in the conversion
      {"(200000000, 1)", false},  // beyond 32 bits once converted
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The model is shared by the rows, so the text of the previous row must be erased for the row
    // that has none.
    if (c.text)
      m.rawOptionAttributes[{"PaperSize", "A4", "*PrintableOrigin:"}] = *c.text;
    else
      m.rawOptionAttributes.erase({"PaperSize", "A4", "*PrintableOrigin:"});
    // A converted origin is never negative, so -1 still standing afterwards shows that neither
    // coordinate was written, even when only the second one was bad.
    int32_t x = -1, y = -1;
    const std::string label = c.text.value_or("(none)");
    ASSERT_EQ(GetPrintableOrigin(m, "A4", x, y), c.ok) << label;
    EXPECT_EQ(x, c.ok ? c.x : -1) << label;
    EXPECT_EQ(y, c.ok ? c.y : -1) << label;
  }
}

// The origin is reported although 148166 lies past the middle of the sheet: this function converts
// and does not judge. GetPrintableSize is what turns such an origin into a failure.
TEST_F(PaperInfoTest, PrintableOriginOfTheCurrentPaper) {
  m.current["PaperSize"] = "WideOrigin";
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetPrintableOrigin(m, "SameAsPaperSize", x, y));
  EXPECT_EQ(x, Inch1200(7000));
  EXPECT_EQ(y, Inch1200(10));
}

// Covers both ways to fail, a keyword that is not scripted and a text that is no number. The
// closing check on v holds for the two together, since neither may write to it.
TEST_F(PaperInfoTest, CustomPrintableOrigin) {
  int32_t v = -1;
  ASSERT_TRUE(GetCustomPrintableOrigin(m, "*CustPrintableOriginY:", v));
  EXPECT_EQ(v, 2540);
  v = -1;
  EXPECT_FALSE(GetCustomPrintableOrigin(m, "*MaxPrintableWidth:", v));
  m.rawOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginX:"}] = "none";
  EXPECT_FALSE(GetCustomPrintableOrigin(m, "*CustPrintableOriginX:", v));
  EXPECT_EQ(v, -1);
}

// For WideOrigin the width comes to 210000 - 2 * 148166 = -86332, so the call fails; an origin
// that can be read but is too large does not fall back to the imageable size as A5's absent one
// does.
TEST_F(PaperInfoTest, PrintableSizeByLanguageAndMargins) {
  struct Case {
    const char* pdl;
    const char* margins;
    const char* paper;
    bool ok;
    int32_t w = 0, h = 0;
  } cases[] = {
      {"PCL", "Standard", "A4", true, kA4PrintW, kA4PrintH},
      {"PCL", "None", "A4", true, 210000, 297000},
      {"QWL", "None", "A4", true, 210000, 297000},
      {"PS", "Standard", "A4", true, kA4ImageW, kA4ImageH},
      // "Margins" "None" means the whole paper only outside PostScript.
      {"PS", "None", "A4", true, kA4ImageW, kA4ImageH},
      // Under PostScript the name is asked as given, and no option is
      // called "SameAsPaperSize".
      {"PS", "Standard", "SameAsPaperSize", false},
      // A shared custom form's origin is the one of "SpecifySize".
      {"PCL", "Standard", "KPC_Form1", true, 200000 - 2 * Inch1200(60), 250000 - 2 * Inch1200(120)},
      // No origin: the imageable area stands for the printable one.
      {"PCL", "Standard", "A5", true, 148000 - 9000, 210000 - 13000},
      // An origin beyond the middle of the sheet leaves nothing printable.
      {"PCL", "Standard", "WideOrigin", false},
  };
  for (const Case& c : cases) {
    m.current["PDLKind"] = c.pdl;
    m.current["Margins"] = c.margins;
    // Create replaces "SameAsPaperSize" by the current A4 and succeeds, so in that row the failure
    // can only come from GetPrintableSize, which is handed the unresolved name.
    std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(m, c.paper);
    ASSERT_NE(info, nullptr) << c.paper;
    int32_t w = -1, h = -1;
    const std::string label = std::string(c.pdl) + "/" + c.margins + "/" + c.paper;
    ASSERT_EQ(GetPrintableSize(m, c.paper, *info, w, h), c.ok) << label;
    EXPECT_EQ(w, c.ok ? c.w : -1) << label;
    EXPECT_EQ(h, c.ok ? c.h : -1) << label;
  }
}

// A missing column number is accepted as 0, while a missing row number is a failure. A caller
// therefore can't take a true result to mean two positive counts. 65538 keeps its low 16 bits:
// 65538 - 65536 = 2.
TEST_F(PaperInfoTest, PosterTileCounts) {
  struct Case {
    std::optional<std::string> mode;
    bool ok;
    uint16_t columns = 0, rows = 0;
  } cases[] = {
      {"2x3", true, 2, 3},  {"1x2", true, 1, 2},     {"10x12", true, 10, 12}, {"x3", true, 0, 3},
      {"2X2", false},       {"3x", false},           {"Off", false},          {"", false},
      {std::nullopt, false}, {"65538x1", true, 2, 1},  // kept in 16 bits
  };
  for (const Case& c : cases) {
    if (c.mode)
      m.current["PosterMode"] = *c.mode;
    else
      m.current.erase("PosterMode");
    uint16_t columns = 99, rows = 99;
    const std::string label = c.mode.value_or("(none)");
    ASSERT_EQ(GetPosterTileCount(m, columns, rows), c.ok) << label;
    EXPECT_EQ(columns, c.ok ? c.columns : 99) << label;
    EXPECT_EQ(rows, c.ok ? c.rows : 99) << label;
  }
}

// With 1x2 the sides swap: 204920 x 286840 becomes 286840 x 409840, not 204920 x 573680. A mode
// that can't be parsed leaves the size untiled instead of failing the call.
TEST_F(PaperInfoTest, OutputSizeOfPosters) {
  struct Case {
    const char* layout;
    const char* mode;
    int32_t w, h;
  } cases[] = {
      {"Poster", "2x3", 2 * kA4PrintW, 3 * kA4PrintH},
      {"Poster", "1x2", kA4PrintH, 2 * kA4PrintW},
      {"Poster", "2x1", 2 * kA4PrintW, kA4PrintH},
      {"Poster", "2X2", kA4PrintW, kA4PrintH},
      {"Normal", "2x3", kA4PrintW, kA4PrintH},
  };
  for (const Case& c : cases) {
    m.current["PageLayout"] = c.layout;
    m.current["PosterMode"] = c.mode;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetOutputPrintSize(m, "A4", w, h)) << c.layout << " " << c.mode;
    EXPECT_EQ(w, c.w) << c.layout << " " << c.mode;
    EXPECT_EQ(h, c.h) << c.layout << " " << c.mode;
  }

  // A layout whose product leaves 32 bits is no size.
  m.current["PageLayout"] = "Poster";
  // 60000 still fits the 16-bit count, so the limit is met in the product: 204920 * 60000 =
  // 12295200000. The height alone would fit, but a size is handed out whole or not at all.
  m.current["PosterMode"] = "60000x2";
  int32_t w = -1, h = -1;
  EXPECT_FALSE(GetOutputPrintSize(m, "A4", w, h));
  EXPECT_EQ(w, -1);
}

// A side of 80 is a shift of 8000. Under "Landscape_Left" the 6000 bottom margin can't hold it, so
// the height is computed anew from the full sheet as 297000 - 7000 - 8000 = 282000; it is not
// subtracted from the origin-based 286840, and the width stays as it was.
TEST_F(PaperInfoTest, OutputSizeWithMarginShift) {
  // A4 margins: left 4, bottom 6, right 5, top 7 mm.
  struct Case {
    const char* pdl;
    const char* margins;
    const char* autoFit;
    const char* position;
    const char* side;  // tenths of a millimetre
    int32_t w, h;
  } cases[] = {
      {"PCL", "Standard", "On", "Landscape_Left", "80", kA4PrintW, 297000 - 7000 - 8000},
      {"PCL", "Standard", "On", "Portrait_Bottom", "80", kA4PrintW, 297000 - 7000 - 8000},
      {"PCL", "Standard", "On", "Landscape_Right", "80", kA4PrintW, 297000 - 6000 - 8000},
      {"PCL", "Standard", "On", "Portrait_Top", "80", kA4PrintW, 297000 - 6000 - 8000},
      {"PCL", "Standard", "On", "Portrait_Left", "80", 210000 - 5000 - 8000, kA4PrintH},
      {"PCL", "Standard", "On", "Landscape_Top", "80", 210000 - 5000 - 8000, kA4PrintH},
      {"PCL", "Standard", "On", "Portrait_Right", "80", 210000 - 4000 - 8000, kA4PrintH},
      {"PCL", "Standard", "On", "Landscape_Bottom", "80", 210000 - 4000 - 8000, kA4PrintH},
      // The bottom margin (6 mm) already holds 5.5 mm; the right one (5 mm)
      // does not.
      {"PCL", "Standard", "On", "Landscape_Left", "55", kA4PrintW, kA4PrintH},
      {"PCL", "Standard", "On", "Portrait_Right", "55", 210000 - 4000 - 5500, kA4PrintH},
      {"PCL", "Standard", "On", "NoShift", "80", kA4PrintW, kA4PrintH},
      {"PCL", "Standard", "On", "Elsewhere", "80", kA4PrintW, kA4PrintH},
      {"PCL", "Standard", "Off", "Landscape_Left", "80", kA4PrintW, kA4PrintH},
      {"PS", "Standard", "On", "Landscape_Left", "80", kA4ImageW, kA4ImageH},
      {"PS", "Standard", "On", "Portrait_Right", "80", kA4ImageW, kA4ImageH},
      // "Margins" "None": the whole paper, then the shift.
      {"PCL", "None", "On", "Landscape_Left", "80", 210000, 297000 - 7000 - 8000},
      {"PCL", "None", "Off", "Landscape_Left", "80", 210000, 297000},
  };
  for (const Case& c : cases) {
    m.current["PDLKind"] = c.pdl;
    m.current["Margins"] = c.margins;
    m.current["MarginShiftAutoFit"] = c.autoFit;
    m.current["MarginShiftPosition"] = c.position;
    m.current["MarginShiftSide1"] = c.side;
    const std::string label = std::string(c.pdl) + "/" + c.margins + "/" + c.autoFit + "/" + c.position + "/" + c.side;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetOutputPrintSize(m, "A4", w, h)) << label;
    EXPECT_EQ(w, c.w) << label;
    EXPECT_EQ(h, c.h) << label;
  }

  // A shift wider than the paper leaves nothing: a failure, not a negative
  // size.
  m.current = {{"PaperSize", "A4"}, {"PDLKind", "PCL"}, {"Margins", "Standard"}, {"MarginShiftAutoFit", "On"},
               {"MarginShiftPosition", "Portrait_Left"}, {"MarginShiftSide1", "3000"}};
  // 3000 stands for a shift of 300000, so the width would be 210000 - 5000 - 300000 = -95000.
  int32_t w = -1, h = -1;
  EXPECT_FALSE(GetOutputPrintSize(m, "A4", w, h));
  EXPECT_EQ(w, -1);
}

// The output side resolves the name before asking for the printable size. An unknown paper has no
// geometry to start from, so here there is no fallback.
TEST_F(PaperInfoTest, OutputSizeOfTheCurrentPaper) {
  m.current["PaperSize"] = "A3";
  int32_t w = 0, h = 0;
  ASSERT_TRUE(GetOutputPrintSize(m, "SameAsPaperSize", w, h));
  EXPECT_EQ(w, 297000 - 2 * Inch1200(120));
  EXPECT_EQ(h, 420000 - 2 * Inch1200(240));
  EXPECT_FALSE(GetOutputPrintSize(m, "Unknown", w, h));
}

// Paper less margins is 210000 - 4000 - 5000 = 201000, against 204920 around the origin, so the
// rows show which path ran. Each later row changes one setting from the first.
TEST_F(PaperInfoTest, SourceSizeLessTheMarginsOnlyUnderAllFourSettings) {
  struct Case {
    const char* area;
    const char* specify;
    const char* pdl;
    const char* margins;
    int32_t w, h;
  } cases[] = {
      {"On", "On", "QWL", "Standard", kA4ImageW, kA4ImageH},
      {"Off", "On", "QWL", "Standard", kA4PrintW, kA4PrintH},
      {"On", "Off", "QWL", "Standard", kA4PrintW, kA4PrintH},
      {"On", "On", "PCL", "Standard", kA4PrintW, kA4PrintH},
      {"On", "On", "QWL", "Custom", kA4PrintW, kA4PrintH},
      {"On", "On", "QWL", "None", 210000, 297000},
  };
  for (const Case& c : cases) {
    m.current["ImageableAreaSetting"] = c.area;
    m.current["SpecifyMargins"] = c.specify;
    m.current["PDLKind"] = c.pdl;
    m.current["Margins"] = c.margins;
    const std::string label = std::string(c.area) + "/" + c.specify + "/" + c.pdl + "/" + c.margins;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetSourcePrintSize(m, "A4", w, h)) << label;
    EXPECT_EQ(w, c.w) << label;
    EXPECT_EQ(h, c.h) << label;
  }
}

// Three different causes: no geometry at all, a geometry whose origin leaves nothing printable,
// and a name that PostScript looks up unresolved. Unlike the output side, the source side has no
// imageable size to fall back on when GetPrintableSize fails.
TEST_F(PaperInfoTest, SourceSizeFailsWithoutAPrintableSize) {
  int32_t w = -1, h = -1;
  EXPECT_FALSE(GetSourcePrintSize(m, "Unknown", w, h));
  EXPECT_FALSE(GetSourcePrintSize(m, "WideOrigin", w, h));
  m.current["PDLKind"] = "PS";
  EXPECT_FALSE(GetSourcePrintSize(m, "SameAsPaperSize", w, h));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

// For A4 to A3 the width gives 1424.6 + 5, cut to 1429 and divided by 10 as integers to 142; the
// height gives 1428.8 + 5, cut to 1433 and then 143. The smaller one wins so that the page fits
// both ways. For A3 to A4 the axes give 706 and 704, both 70.
TEST_F(PaperInfoTest, FitZoom) {
  struct Case {
    const char* source;
    const char* output;
    int32_t zoom;
  } cases[] = {
      {"A4", "A4", 100},
      // Per axis: 291920 / 204920 gives 142, 409840 / 286840 gives 143.
      {"A4", "A3", 142},
      {"A3", "A4", 70},
      {"A4", "Unknown", 0},
      {"Unknown", "A4", 0},
      // Nothing printable on the source: no zoom instead of a division by 0.
      {"WideOrigin", "A4", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeFitZoomPercent(m, c.source, c.output), c.zoom) << c.source << " -> " << c.output;
}

// Under "PS" the printable size is the imageable one, here the full sheet, so each axis gives 1000
// + 5 = 1005 and, divided as integers, 100. The added 5 also keeps a quotient slightly under 1000
// from dropping to 99.
TEST_F(PaperInfoTest, FitZoomOfEqualSizesIsOneHundred) {
  ScriptedModelMgr manager;
  manager.optionAttributes[{"PaperSize", "S", "PaperDimension"}] = {"210000", "297000"};
  manager.optionAttributes[{"PaperSize", "S", "ImageableArea"}] = {"297000", "0", "210000", "0"};
  manager.current = {{"PDLKind", "PS"}};
  EXPECT_EQ(ComputeFitZoomPercent(manager, "S", "S"), 100);
}

// Neither case nor trailing spaces are evened out. A feature that can't be read counts as no
// match, so a false result does not prove that some other option is set.
TEST_F(PaperInfoTest, ModelCurrentOptionComparesBytes) {
  EXPECT_TRUE(IsModelCurrentOption(m, "PDLKind", "PCL"));
  EXPECT_FALSE(IsModelCurrentOption(m, "PDLKind", "pcl"));
  EXPECT_FALSE(IsModelCurrentOption(m, "PDLKind", "PCL "));
  EXPECT_FALSE(IsModelCurrentOption(m, "Missing", ""));
}

}  // namespace
}  // namespace Kppf
