/*
 * Checks the mark codes, the A3 rule and the booklet sheet size against tables of option values.
 * Each row gets a fresh scripted manager, has its options set or erased, calls one function and
 * compares the result, so no row influences another. An empty optional stands for an option that
 * cannot be read. The rows for staple and punch positions run twice, on a portrait sheet and on
 * one turned by a 2-up layout, since one position text names an edge for each.
 */
#include "framework/model/finishing_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compat/locale.h"
#include "compat/testing/test_system.h"
#include "framework/testing/fake_model_mgr.h"

namespace Kppf {
namespace {

using testing::ScriptedModelMgr;

// Sets a current option, or makes the feature unreadable.
void Put(ScriptedModelMgr& m, const std::string& feature, std::optional<std::string> option) {
  // Erasing matters for managers from FinishingModel, which already carry values: leaving the old
  // one in place would test a readable option.
  if (option)
    m.current[feature] = *option;
  else
    m.current.erase(feature);
}

// A turning layout swaps the sheet both ways: landscape with 2Up comes out as portrait.
// Orientation texts compare exactly, so lower-case "portrait" counts as landscape.
TEST(FinishingMarksTest, SheetOrientationTurnsWithTheTurningLayouts) {
  struct Case {
    std::optional<std::string> orientation, nup;
    const char* sheet;
  } cases[] = {
      {"Portrait", "None", "Portrait"},      {"Portrait", "4Up", "Portrait"},
      {"Portrait", "9Up", "Portrait"},       {"Portrait", "16Up", "Portrait"},
      {"Portrait", "2Up", "Landscape"},      {"Portrait", "6Up", "Landscape"},
      {"Landscape", "None", "Landscape"},    {"Landscape", "2Up", "Portrait"},
      {"RotatedLandscape", "None", "Landscape"},
      {std::nullopt, "None", "Landscape"},   // an unreadable orientation is not portrait
      {"Portrait", std::nullopt, "Landscape"},  // nor is an unreadable layout one that keeps it
      {"portrait", "None", "Landscape"},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "Orientation", c.orientation);
    Put(m, "MultipleUp", c.nup);
    EXPECT_EQ(GetSheetOrientation(m), c.sheet) << c.orientation.value_or("-") << "/" << c.nup.value_or("-");
  }
}

// A manager on single-size printing with a portrait document; `turned`
// makes the sheet landscape through a 2-up layout.
ScriptedModelMgr FinishingModel(bool turned) {
  ScriptedModelMgr m;
  // EnableMixSizePrint has to be "False" here: left out, the staple rule would assume mixed sizes
  // and return 9 or 10 without looking at a position.
  m.current = {{"Orientation", "Portrait"}, {"MultipleUp", turned ? "2Up" : "None"},
               {"EnableMixSizePrint", "False"}, {"FoldingType", "Off"}};
  return m;
}

// In P_TL_L_TR the portrait sheet uses TL, code 2, and the landscape sheet TR, code 4. Rows that
// set the position feature of the other staple kind leave the needed one unreadable and so pin the
// fallbacks: 6 and 8 for Staple1, 5 and 7 for Staple2.
TEST(FinishingMarksTest, StaplePositions) {
  struct Case {
    const char* staple;
    const char* feature;  // the position feature the row sets
    const char* position;
    MarkCode portrait, landscape;
  } cases[] = {
      {"Staple1", "1Staple", "P_TL_L_TL", 2, 2},  {"Staple1", "1Staple", "P_TL_L_TR", 2, 4},
      {"Staple1", "1Staple", "P_BL_L_TL", 8, 2},  {"Staple1", "1Staple", "P_TR_L_BR", 4, 6},
      {"Staple1", "1Staple", "P_BR_L_BL", 6, 8},  {"Staple1", "2Staple", "P_L_L_T", 6, 8},
      {"Staple2", "2Staple", "P_L_L_T", 1, 3},    {"Staple2", "2Staple", "P_T_L_R", 3, 5},
      {"Staple2", "2Staple", "P_B_L_L", 7, 1},    {"Staple2", "2Staple", "P_R_L_B", 5, 7},
      {"Staple2", "1Staple", "P_TL_L_TL", 5, 7},  {"StapleEco", "2Staple", "P_L_L_T", 12, 13},
      {"StapleEco", "2Staple", "P_T_L_R", 13, 14}, {"StapleEco", "2Staple", "P_B_L_L", 15, 12},
      {"StapleEco", "2Staple", "P_R_L_B", 14, 15}, {"Off", "1Staple", "P_TL_L_TR", 0, 0},
  };
  for (const Case& c : cases) {
    for (bool turned : {false, true}) {
      ScriptedModelMgr m = FinishingModel(turned);
      m.current["StapleInMenu"] = c.staple;
      m.current[c.feature] = c.position;
      EXPECT_EQ(GetStapleMarkType(m), turned ? c.landscape : c.portrait)
          << c.staple << " " << c.feature << "=" << c.position << (turned ? " landscape" : " portrait");
    }
  }
}

// The rows fix the order of the rules: an unreadable staple gives 0 even with saddle stitch,
// saddle stitch beats "Off" and mixed sizes, and mixed sizes beat the position.
TEST(FinishingMarksTest, StapleOnMixedSizesSaddleStitchAndUnreadableStaple) {
  struct Case {
    std::optional<std::string> mixed, staple, folding;
    MarkCode code;
  } cases[] = {
      {"True", "Off", "Off", 0},
      {"True", "Staple1", "Off", 9},
      {"True", "Staple2", "Off", 10},
      {"True", "StapleEco", "Off", 10},
      // Anything but "False" means mixed sizes, an unreadable value too.
      {std::nullopt, "Staple1", "Off", 9},
      {"", "Staple2", "Off", 10},
      {"false", "Staple1", "Off", 9},
      {"False", "Staple1", "Off", 2},
      // Saddle stitch whatever the staple option.
      {"False", "Off", "BiFoldAndStapleMultiple", 11},
      {"True", "Staple1", "BiFoldAndStapleMultiple", 11},
      {"False", "Staple1", "BiFoldMutiple", 2},
      // No staple option: no mark, not even a saddle stitch.
      {"False", std::nullopt, "BiFoldAndStapleMultiple", 0},
      {"True", std::nullopt, "Off", 0},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m = FinishingModel(false);
    Put(m, "EnableMixSizePrint", c.mixed);
    Put(m, "StapleInMenu", c.staple);
    Put(m, "FoldingType", c.folding);
    // A fixed position, worth 2 on this portrait sheet, so a row that reaches the position rule is
    // told apart from 9, 10 and 11.
    m.current["1Staple"] = "P_TL_L_TR";
    EXPECT_EQ(GetStapleMarkType(m), c.code)
        << c.mixed.value_or("-") << "/" << c.staple.value_or("-") << "/" << c.folding.value_or("-");
  }
}

// The edge comes from "2Staple" although no staple option is set. When that is unreadable the
// fallback is right (3), or bottom (4) on the turned sheet. "None" wins over mixed sizes, which
// give 5 in either orientation.
TEST(FinishingMarksTest, PunchEdges) {
  struct Case {
    std::optional<std::string> mixed, punch;
    std::optional<std::string> position;
    MarkCode portrait, landscape;
  } cases[] = {
      {"False", "2Holes", "P_L_L_T", 1, 2},
      {"False", "2Holes", "P_T_L_R", 2, 3},
      {"False", "2Holes", "P_B_L_L", 4, 1},
      {"False", "2Holes", "P_R_L_B", 3, 4},
      {"False", "2Holes", std::nullopt, 3, 4},
      // Only "True" means mixed sizes here: an unreadable value does not.
      {std::nullopt, "2Holes", "P_T_L_R", 2, 3},
      {"", "3Holes", "P_B_L_L", 4, 1},
      {"True", "2Holes", "P_L_L_T", 5, 5},
      {"True", "None", "P_L_L_T", 0, 0},
      {"False", "None", "P_L_L_T", 0, 0},
      {"True", std::nullopt, "P_L_L_T", 0, 0},
  };
  for (const Case& c : cases) {
    for (bool turned : {false, true}) {
      ScriptedModelMgr m = FinishingModel(turned);
      Put(m, "EnableMixSizePrint", c.mixed);
      Put(m, "PunchHoleInMenu", c.punch);
      Put(m, "2Staple", c.position);
      EXPECT_EQ(GetPunchMarkType(m), turned ? c.landscape : c.portrait)
          << c.mixed.value_or("-") << "/" << c.punch.value_or("-") << "/" << c.position.value_or("-")
          << (turned ? " landscape" : " portrait");
    }
  }
}

// Codes 1 and 6 need only "ZFoldHalfSheet" to be "On". The other codes ignore mixed sizes, as the
// C-fold and Z-fold rows with "True" show.
TEST(FinishingMarksTest, FoldCodes) {
  struct Case {
    std::optional<std::string> folding, halfSheet, mixed;
    MarkCode code;
  } cases[] = {
      {"BiFoldSingleInside", "Off", "False", 4},
      {"BiFoldSingleOutside", "Off", "False", 4},
      {"BiFoldMutiple", "Off", "False", 5},
      {"BiFoldMultiple", "Off", "False", 0},  // not the option's spelling
      {"BiFoldAndStapleMultiple", "Off", "False", 5},
      {"CTriFoldSingleInside", "Off", "False", 3},
      {"CTriFoldSingleOutside", std::nullopt, "True", 3},
      {"ZTriFoldSingleInside", "Off", "False", 2},
      {"ZTriFoldSingleOutside", "Off", "True", 2},
      {"Off", "Off", "False", 0},
      {std::nullopt, std::nullopt, std::nullopt, 0},
      // Half-sheet Z-folds win over the folding type.
      {"CTriFoldSingleInside", "On", "False", 1},
      {"CTriFoldSingleInside", "On", "True", 6},
      {"Off", "On", std::nullopt, 1},
      {std::nullopt, "On", "True", 6},
  };
  for (const Case& c : cases) {
    // A bare manager will do, because each option the fold rule reads is set or erased below.
    ScriptedModelMgr m;
    Put(m, "FoldingType", c.folding);
    Put(m, "ZFoldHalfSheet", c.halfSheet);
    Put(m, "EnableMixSizePrint", c.mixed);
    EXPECT_EQ(GetFoldMarkType(m), c.code)
        << c.folding.value_or("-") << "/" << c.halfSheet.value_or("-") << "/" << c.mixed.value_or("-");
  }
}

// Only the exact text "False" makes a device without A3; the lower-case spelling and an unreadable
// feature both count as A3.
TEST(FinishingMarksTest, A3DeviceUnlessFalse) {
  struct Case {
    std::optional<std::string> option;
    bool a3;
  } cases[] = {{"False", false}, {"True", true}, {std::nullopt, true}, {"false", true}};
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "pfsst_A3Device", c.option);
    EXPECT_EQ(IsA3Device(m), c.a3) << c.option.value_or("-");
  }
}

// The order within a pair counts: A4 on A3 is listed for an A3 device, A3 on A4 is not. The
// same-size A4 and Letter pairs belong to the other device only.
TEST(FinishingMarksTest, SignaturePairsOfTheDevice) {
  struct Case {
    bool a3;
    const char* paper;
    const char* output;
    bool listed;
  } cases[] = {
      {true, "A3", "A3", true},          {true, "A4", "A3", true},        {true, "A5", "A4", true},
      {true, "B4", "B4", true},          {true, "B5", "B4", true},        {true, "Tabloid", "Tabloid", true},
      {true, "Letter", "Tabloid", true}, {true, "Statement", "Letter", true},
      {true, "A4", "A4", false},         {true, "Letter", "Letter", false}, {true, "A3", "A4", false},
      {false, "A4", "A4", true},         {false, "A5", "A4", true},       {false, "Letter", "Letter", true},
      {false, "Statement", "Letter", true}, {false, "A4", "A3", false},   {false, "B5", "B4", false},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    m.current["pfsst_A3Device"] = c.a3 ? "True" : "False";
    EXPECT_EQ(IsSignaturePairListed(m, c.paper, c.output), c.listed)
        << (c.a3 ? "A3 device " : "other device ") << c.paper << "/" << c.output;
  }
}

// In the row "Tabloid capped", Legal is no listed document paper, country 1 makes Tabloid the
// default on an A3 device, and the "False" cap then turns it into A4. Fitting to an unlisted pair
// takes the output paper, so A4 with A3 gives A3 even on a device without A3.
TEST(FinishingMarksTest, SignaturePaperSize) {
  struct Case {
    const char* what;
    bool a3;
    std::optional<std::string> fit;
    const char* paper;
    const char* output;
    // Matters only when the paper falls back to the regional default: in these rows 1 gives the
    // Letter sizes and 49 the A sizes.
    DWORD country;
    // Empty means that the attribute is not set at all, which caps nothing.
    std::optional<std::string> tabloidCap, letterCap;
    const char* result;
  } cases[] = {
      {"fit, listed pair", true, "On", "A4", "A3", 49, {}, {}, "A4"},
      {"fit, unlisted pair", false, "On", "A4", "A3", 49, {}, {}, "A3"},
      {"fit unreadable counts as on", false, std::nullopt, "A4", "A3", 49, {}, {}, "A3"},
      {"fit, output from a tray", true, "On", "B5", "PaperFromTray2", 49, {}, {}, "B5"},
      {"no fit, listed paper", true, "Off", "B5", "A3", 49, {}, {}, "B5"},
      {"no fit, unlisted paper", false, "Off", "B5", "A3", 49, {}, {}, "A4"},
      {"no fit, unlisted paper, A3 device", true, "Off", "Legal", "A3", 49, {}, {}, "A3"},
      {"no fit, unlisted paper, Letter region", false, "Off", "B5", "A3", 1, {}, {}, "Letter"},
      {"no fit, Letter region, A3 device", true, "Off", "Legal", "A3", 1, {}, {}, "Tabloid"},
      {"Letter capped by the Tabloid cap", false, "On", "Letter", "Letter", 49, "False", {}, "A4"},
      {"Tabloid capped", true, "Off", "Legal", "A3", 1, "False", {}, "A4"},
      {"Tabloid allowed", true, "Off", "Legal", "A3", 1, "True", "False", "Tabloid"},
      {"Letter is not capped by the Letter cap", false, "On", "Letter", "Letter", 49, {}, "False", "Letter"},
      {"Statement capped by the Letter cap", false, "Off", "Statement", "A4", 49, {}, "False", "A4"},
      {"Statement kept", false, "Off", "Statement", "A4", 49, "False", {}, "Statement"},
      {"A3 never capped", true, "On", "A3", "A3", 49, "False", "False", "A3"},
  };
  for (const Case& c : cases) {
    compat::testing::TestSystem sys;
    compat::LocaleSettings locale;
    locale.country = c.country;
    // The locale must be in place before the call, since the regional default is chosen by
    // country.
    sys->setLocale(locale);
    ScriptedModelMgr m;
    m.current["pfsst_A3Device"] = c.a3 ? "True" : "False";
    Put(m, "BookletFitToNewPage", c.fit);
    if (c.tabloidCap) m.globals["*CapSupport_PSSignatureSizeTabloid:"] = *c.tabloidCap;
    if (c.letterCap) m.globals["*CapSupport_PSSignatureSizeLetter:"] = *c.letterCap;
    // No expected size equals this text, so a call that leaves the result untouched fails the row.
    std::string result = "stale";
    EXPECT_TRUE(GetSignaturePaperSize(m, c.paper, c.output, result)) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

}  // namespace
}  // namespace Kppf
