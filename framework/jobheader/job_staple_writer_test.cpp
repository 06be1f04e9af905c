/*
 * Checks the STAPLE writer rule by rule: saddle and off, the single staple that turns with the
 * sheet, fixed positions, mixed sizes with and without fitting, and the excluded job kinds. The
 * tests are tables of settings with the value expected for them. Each case starts its own model,
 * runs the writer and compares the bare value, with an empty string for no line. Many cases also
 * carry settings that the rule under test must ignore, chosen so that using them would change the
 * result.
 */
#include "framework/jobheader/job_staple_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::Describe;
using testing::JobSetting;
using testing::JobWriterModelTest;
using testing::LineEnd;

// Gives the tests two helpers: one that runs the writer for the current model and returns the bare
// value, and one that takes a whole table of cases through it.
class StapleWriterTest : public JobWriterModelTest {
 protected:
  // The STAPLE value written for a PCL job, "" for no line, "<out>" for
  // anything that is not exactly one STAPLE line.
  std::string Staple() {
    const std::string out = Run<CJobAttrWriter_STAPLE>(kPdlKindPCL);
    if (out.empty()) return "";
    const std::string head = "@PJL SET STAPLE=";
    // The text must begin with the head, and its first line feed must be its last character. Two
    // lines or a missing line end therefore come back in angle brackets and match no expected
    // value.
    if (out.rfind(head, 0) != 0 || out.find('\n') != out.size() - 1) return "<" + out + ">";
    // For STAPLE=NONE the line has 21 characters and the head 16, which leaves 21 - 16 - 1 = 4 for
    // "NONE".
    return out.substr(head.size(), out.size() - head.size() - 1);
  }

  struct Case {
    std::vector<JobSetting> settings;
    const char* staple;
  };
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Start(c.settings);
      // A fatal failure inside a called function only leaves that function. Without this check the
      // loop would go on and compare the output of a model that was not set up.
      if (HasFatalFailure()) return;
      EXPECT_EQ(Staple(), c.staple) << Describe(c.settings);
    }
  }
};

// Follows the order of the first checks in Write. The folding wins over "Off" and over a missing
// menu, "Off" wins over a position, and a missing menu or an unknown count leaves no line. An
// unknown count does so with mixed sizes on as well, as the Staple7 case shows.
TEST_F(StapleWriterTest, SaddleNoneAndUnreadableChoice) {
  Check({
      // The bi-fold-and-staple folding is saddle stitched whatever the staple menu says.
      {{{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Off"}}, "SADDLE"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "SADDLE"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, "SADDLE"},
      // Other foldings leave the staple menu to decide.
      {{{"FoldingType", "BiFoldMutiple"}, {"StapleInMenu", "Off"}}, "NONE"},
      {{{"FoldingType", "bifoldandstaplemultiple"}, {"StapleInMenu", "Off"}}, "NONE"},
      {{{"StapleInMenu", "Off"}, {"1Staple", "P_TL_L_TR"}}, "NONE"},
      // No staple menu: no line at all, not even NONE.
      {{{"1Staple", "P_TL_L_TR"}, {"2Staple", "P_L_L_T"}}, ""},
      {{{"FoldingType", "Off"}, {"EnableMixSizePrint", "True"}, {"MixPageSize_RM", "A3"}}, ""},
      // A choice that is no staple count writes nothing.
      {{{"StapleInMenu", "Staple3"}, {"1Staple", "P_TL_L_TR"}, {"2Staple", "P_L_L_T"}}, ""},
      {{{"StapleInMenu", "staple1"}, {"1Staple", "P_TL_L_TR"}}, ""},
      {{{"StapleInMenu", "Staple7"}, {"EnableMixSizePrint", "True"}, {"MixPageSize_RM", "A3"}}, ""},
  });
}

// P_TL_L_TL is the one position that depends on the sheet. Portrait with 2Up is turned once and
// gives BOTTOMLEFT; Landscape with 2Up is turned back and gives TOPLEFT. 4Up, 9Up and 16Up don't
// turn, and neither does "2up", since layout names are matched exactly. In the same way "portrait"
// does not count as Portrait.
TEST_F(StapleWriterTest, SingleStapleTurnsWithTheSheet) {
  struct Turn {
    const char* orientation;  // null: no Orientation feature
    const char* nup;          // null: no MultipleUp feature
    const char* staple;
  } turns[] = {
      {"Portrait", nullptr, "TOPLEFT"},     {"Portrait", "None", "TOPLEFT"},     {"Portrait", "2Up", "BOTTOMLEFT"},
      {"Portrait", "4Up", "TOPLEFT"},       {"Portrait", "6Up", "BOTTOMLEFT"},   {"Portrait", "8Up", "BOTTOMLEFT"},
      {"Portrait", "9Up", "TOPLEFT"},       {"Portrait", "16Up", "TOPLEFT"},     {"Portrait", "32Up", "BOTTOMLEFT"},
      {"Portrait", "2up", "TOPLEFT"},       {"Landscape", nullptr, "BOTTOMLEFT"}, {"Landscape", "2Up", "TOPLEFT"},
      {"Landscape", "4Up", "BOTTOMLEFT"},   {"Landscape", "32Up", "TOPLEFT"},    {"portrait", nullptr, "BOTTOMLEFT"},
      // An unreadable orientation counts as portrait.
      {nullptr, nullptr, "TOPLEFT"},        {nullptr, "8Up", "BOTTOMLEFT"},
  };
  for (const Turn& t : turns) {
    std::vector<JobSetting> settings = {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}};
    // A null leaves the feature out of the model altogether, which is not the same as giving it an
    // unknown option: a missing orientation counts as portrait, an unknown one does not.
    if (t.orientation) settings.push_back({"Orientation", t.orientation});
    if (t.nup) settings.push_back({"MultipleUp", t.nup});
    Start(settings);
    EXPECT_EQ(Staple(), t.staple) << Describe(settings);
  }
}

// Shows which feature each count reads. Staple1 with only "2Staple" set gives no line, and neither
// does Staple2 or Staple4 with only "1Staple". A position that belongs to the other feature has no
// row either, so Staple2 at P_TL_L_TR writes nothing.
TEST_F(StapleWriterTest, FixedSingleAndTwoStaplePositions) {
  struct Position {
    const char* choice;
    const char* feature;
    const char* position;
    const char* staple;
  } positions[] = {
      {"Staple1", "1Staple", "P_TL_L_TR", "TOPLEFT"},    {"Staple1", "1Staple", "P_BL_L_TL", "BOTTOMLEFT"},
      {"Staple1", "1Staple", "P_TR_L_BR", "TOPRIGHT"},   {"Staple1", "1Staple", "P_BR_L_BL", "BOTTOMRIGHT"},
      {"Staple1", "1Staple", "P_L_L_T", ""},             {"Staple1", "2Staple", "P_TL_L_TR", ""},
      {"Staple2", "2Staple", "P_L_L_T", "LEFTDUAL"},     {"Staple2", "2Staple", "P_T_L_R", "TOPDUAL"},
      {"Staple2", "2Staple", "P_B_L_L", "BOTTOMDUAL"},   {"Staple2", "2Staple", "P_R_L_B", "RIGHTDUAL"},
      {"Staple2", "2Staple", "P_TL_L_TR", ""},           {"Staple2", "1Staple", "P_L_L_T", ""},
      // Four staples take the two-staple position.
      {"Staple4", "2Staple", "P_L_L_T", "LEFTQUAD"},     {"Staple4", "2Staple", "P_T_L_R", "TOPQUAD"},
      {"Staple4", "2Staple", "P_B_L_L", "BOTTOMQUAD"},   {"Staple4", "2Staple", "P_R_L_B", "RIGHTQUAD"},
      {"Staple4", "2Staple", "p_r_l_b", ""},             {"Staple4", "1Staple", "P_TL_L_TR", ""},
  };
  // All rows run with Landscape and 2Up, the two settings that act on the turning position, so a
  // fixed position that reacted to either would show.
  for (const Position& p : positions) {
    // The orientation and layout do not move these positions.
    const std::vector<JobSetting> settings = {
        {"StapleInMenu", p.choice}, {p.feature, p.position}, {"Orientation", "Landscape"}, {"MultipleUp", "2Up"}};
    Start(settings);
    EXPECT_EQ(Staple(), p.staple) << Describe(settings);
  }
  // Mixed sizes switched off (or unreadable as True) keep the chosen position.
  Check({
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}, {"EnableMixSizePrint", "False"}, {"MixPageSize_RM", "A3"}},
       "RIGHTDUAL"},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}, {"EnableMixSizePrint", "true"}, {"MixPageSize_RM", "A3"}},
       "RIGHTDUAL"},
  });
}

// One staple goes by the orientation alone, so A3 in Landscape gives BOTTOMLEFT. Two and four
// staples look at the size first: A3 gives the left edge even without an orientation, while A4
// without one gives no line.
TEST_F(StapleWriterTest, MixedSizesFollowPaperAndPlainOrientation) {
  // Both chosen positions lie on the right, which the mixed-size rules have no value for, so
  // falling back to them would be noticed. The 2Up layout would swap TOPLEFT and BOTTOMLEFT if the
  // sheet turn were applied by mistake.
  const std::vector<JobSetting> mixed = {{"EnableMixSizePrint", "True"}, {"1Staple", "P_BR_L_BL"},
                                         {"2Staple", "P_R_L_B"}, {"MultipleUp", "2Up"}};
  struct Row {
    const char* choice;
    const char* size;         // null: no MixPageSize_RM feature
    const char* orientation;  // null: no Orientation feature
    const char* staple;
  } rows[] = {
      // One staple: the orientation alone, without the N-up turn.
      {"Staple1", "A4", "Portrait", "TOPLEFT"},
      {"Staple1", "A3", "Portrait", "TOPLEFT"},
      {"Staple1", "A3", "Landscape", "BOTTOMLEFT"},
      {"Staple1", "A4", nullptr, ""},
      // Two and four staples: large sizes on the left whatever the orientation.
      {"Staple2", "A3", "Portrait", "LEFTDUAL"},
      {"Staple2", "A3", "Landscape", "LEFTDUAL"},
      {"Staple2", "B4", nullptr, "LEFTDUAL"},
      {"Staple2", "Tabloid", "Landscape", "LEFTDUAL"},
      {"Staple2", "8KAI", "Landscape", "LEFTDUAL"},
      {"Staple2", "8KAI_GCO", "Landscape", "LEFTDUAL"},
      {"Staple2", "A4", "Portrait", "TOPDUAL"},
      {"Staple2", "A4", "Landscape", "BOTTOMDUAL"},
      {"Staple2", "a3", "Landscape", "BOTTOMDUAL"},
      {"Staple2", nullptr, "Portrait", "TOPDUAL"},
      {"Staple2", "A4", nullptr, ""},
      {"Staple4", "A3", "Landscape", "LEFTQUAD"},
      {"Staple4", "Tabloid", nullptr, "LEFTQUAD"},
      {"Staple4", "Letter", "Portrait", "TOPQUAD"},
      {"Staple4", "Letter", "Landscape", "BOTTOMQUAD"},
      {"Staple4", "Letter", nullptr, ""},
  };
  for (const Row& r : rows) {
    // Each row works on its own copy, so a size or orientation added for one row can't reach a row
    // that needs it missing.
    std::vector<JobSetting> settings = mixed;
    settings.push_back({"StapleInMenu", r.choice});
    if (r.size) settings.push_back({"MixPageSize_RM", r.size});
    if (r.orientation) settings.push_back({"Orientation", r.orientation});
    Start(settings);
    EXPECT_EQ(Staple(), r.staple) << Describe(settings);
  }
}

// The bind position changes the result for one staple only: on A4 Pattern1 gives TOPRIGHT and
// Pattern2 TOPLEFT, while two or four staples give TOPDUAL with both. The closing cases keep
// Pattern1 but break one condition for fitting, so the plain rules apply: one staple on A4 in
// Landscape gives BOTTOMLEFT where a fitted job would give TOPRIGHT.
TEST_F(StapleWriterTest, MixedSizesFittedToOrientation) {
  // The rows with a null or a lower-case "pattern1" expect the same values as Pattern2, since only
  // the exact text "Pattern1" selects the other branch.
  struct Row {
    const char* bind;  // null: no BindPosition feature
    const char* size;
    const char* choice;
    const char* staple;
  } rows[] = {
      {"Pattern1", "A3", "Staple1", "TOPLEFT"},  {"Pattern1", "A3", "Staple2", "LEFTDUAL"},
      {"Pattern1", "A3", "Staple4", "LEFTDUAL"}, {"Pattern1", "A4", "Staple1", "TOPRIGHT"},
      {"Pattern1", "A4", "Staple2", "TOPDUAL"},  {"Pattern1", "A4", "Staple4", "TOPDUAL"},
      {"Pattern2", "B4", "Staple1", "BOTTOMLEFT"}, {"Pattern2", "B4", "Staple4", "LEFTDUAL"},
      {"Pattern2", "A4", "Staple1", "TOPLEFT"},  {"Pattern2", "A4", "Staple2", "TOPDUAL"},
      {nullptr, "8KAI", "Staple1", "BOTTOMLEFT"}, {nullptr, "A5", "Staple1", "TOPLEFT"},
      {nullptr, "A5", "Staple4", "TOPDUAL"},     {"pattern1", "A5", "Staple1", "TOPLEFT"},
  };
  for (const Row& r : rows) {
    // Landscape with 2-up would turn a sheet; fitted jobs ignore both.
    std::vector<JobSetting> settings = {{"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "Second"},
                                        {"FitToOrientation", "On"},     {"StapleInMenu", r.choice},
                                        {"MixPageSize_RM", r.size},     {"Orientation", "Landscape"},
                                        {"MultipleUp", "2Up"},          {"2Staple", "P_R_L_B"}};
    if (r.bind) settings.push_back({"BindPosition", r.bind});
    Start(settings);
    EXPECT_EQ(Staple(), r.staple) << Describe(settings);
  }
  // Not fitted: the pattern must be Second and FitToOrientation On, both readable.
  Check({
      {{{"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "Off"},
        {"StapleInMenu", "Staple4"}, {"MixPageSize_RM", "A4"}, {"Orientation", "Landscape"}, {"BindPosition", "Pattern1"}},
       "BOTTOMQUAD"},
      {{{"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "First"}, {"FitToOrientation", "On"},
        {"StapleInMenu", "Staple1"}, {"MixPageSize_RM", "A4"}, {"Orientation", "Landscape"}, {"BindPosition", "Pattern1"}},
       "BOTTOMLEFT"},
      {{{"EnableMixSizePrint", "True"}, {"FitToOrientation", "On"}, {"StapleInMenu", "Staple2"},
        {"MixPageSize_RM", "A4"}, {"Orientation", "Portrait"}, {"BindPosition", "Pattern1"}},
       "TOPDUAL"},
      {{{"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "Second"}, {"StapleInMenu", "Staple1"},
        {"MixPageSize_RM", "A4"}, {"Orientation", "Landscape"}, {"BindPosition", "Pattern1"}},
       "BOTTOMLEFT"},
  });
}

// The exclusion comes before the other checks in Write, so no setting can bring out a line for
// these jobs.
TEST_F(StapleWriterTest, LeftOutForPostScriptFaxAndFormJobs) {
  // These settings give TOPDUAL for an accepted job, so an empty result below is due to the job
  // language or type.
  const std::vector<JobSetting> settings = {{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}};
  Start(settings);
  EXPECT_EQ(Run<CJobAttrWriter_STAPLE>(kPdlKindPS), "");
  for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
    // Compares the whole line, with the line end looked up for each job language, where the helper
    // strips it and runs PCL only.
    EXPECT_EQ(Run<CJobAttrWriter_STAPLE>(pdl), "@PJL SET STAPLE=TOPDUAL" + LineEnd(pdl)) << pdl;
  }
  for (const char* type : {"Fax", "Form"}) {
    // Adds the saddle folding, which is decided before the staple menu, to show that even this
    // comes after the check of the job type.
    Start({{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}});
    SetJobType(type);
    EXPECT_EQ(Run<CJobAttrWriter_STAPLE>(kPdlKindPCL), "") << type;
  }
  // Mailbox and secure jobs staple like normal ones. SaveToMailBox changes the APSP paper type but
  // has no effect here.
  for (const char* type : {"SecurePrint", "SaveToMailBox", "PublicMailBox"}) {
    Start(settings);
    SetJobType(type);
    EXPECT_EQ(Staple(), "TOPDUAL") << type;
  }
}

}  // namespace
}  // namespace Kppf
