/*
 * Checks the PUNCH and PNHN writers over the settings that steer them: mixed sizes, paper,
 * orientation, chosen position and hole menu. Each case starts a model holding just the settings
 * it lists, so leaving one out is how a test makes a feature unreadable. The edge tests go through
 * a helper that cuts the bare value out of the PJL line, while the tests for hole count and job
 * kind compare whole lines.
 */
#include "framework/jobheader/job_punch_writers.h"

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

class PunchTest : public JobWriterModelTest {
 protected:
  // The PUNCH value written for a PCL job, "" for no line, "<n lines>" when
  // more than one line came.
  std::string Edge() {
    const std::string out = Run<CJobAttrWriter_PUNCH>(kPdlKindPCL);
    if (out.empty()) return "";
    const std::string head = "@PJL SET PUNCH=";
    // Searching backwards from position 0 can match only at the start of the text. The first line
    // feed must also be the last character, so a second line, or a line without an end, fails.
    // Such output comes back in angle brackets, which match no expected edge and show the raw text
    // in the failure message.
    if (out.rfind(head, 0) != 0 || out.find('\n') != out.size() - 1) return "<" + out + ">";
    // Drops the head and the closing line feed. For PUNCH=LEFT the line has 20 characters and the
    // head 15, which leaves 20 - 15 - 1 = 4 for "LEFT".
    return out.substr(head.size(), out.size() - head.size() - 1);
  }
};

// Where a case also sets a chosen position, it is P_R_L_B, which would give RIGHT. The mixed-size
// rule has no RIGHT, so a wrong fall back to the position can't pass for a right result.
TEST_F(PunchTest, MixedSizeEdgeFollowsPaperAndOrientation) {
  // The settings are a list and not fixed fields, because an absent feature is a case of its own.
  struct Case {
    std::vector<JobSetting> settings;
    const char* edge;
  } cases[] = {
      // A large mixed size is punched on the left whatever the chosen position.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A3"},
        {"2Staple", "P_R_L_B"}, {"Orientation", "Landscape"}},
       "LEFT"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "3Hole"}, {"MixPageSize_RM", "B4"}}, "LEFT"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "3Hole"}, {"MixPageSize_RM", "Tabloid"}}, "LEFT"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "3Hole"}, {"MixPageSize_RM", "8KAI"}}, "LEFT"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "3Hole"}, {"MixPageSize_RM", "8KAI_GCO"}}, "LEFT"},
      // Second pattern fitted to the orientation: top, also for landscape pages.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"Orientation", "Landscape"},
        {"2Staple", "P_R_L_B"}},
       "TOP"},
      // Otherwise the orientation decides.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"pfsst_MixSizeSettingPattern", "First"}, {"FitToOrientation", "On"}, {"Orientation", "Portrait"},
        {"2Staple", "P_R_L_B"}},
       "TOP"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"pfsst_MixSizeSettingPattern", "First"}, {"FitToOrientation", "On"}, {"Orientation", "Landscape"},
        {"2Staple", "P_R_L_B"}},
       "BOTTOM"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "Off"}, {"Orientation", "Landscape"}},
       "BOTTOM"},
      // The pattern alone (no FitToOrientation feature) does not give TOP.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"pfsst_MixSizeSettingPattern", "Second"}, {"Orientation", "Landscape"}},
       "BOTTOM"},
      // Any other orientation text counts as not portrait.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"Orientation", "portrait"}},
       "BOTTOM"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "None"}, {"MixPageSize_RM", "A3"}}, "NONE"},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Edge(), c.edge) << Describe(c.settings);
  }
}

// Covers the two ways to the chosen position: a mixed-size rule that fails for want of an option,
// and mixed sizes that are not on. With the size missing, Portrait alone would suggest TOP, yet
// P_B_L_L gives BOTTOM. With mixed sizes "False", A3 would mean LEFT, yet P_T_L_R gives TOP. Only
// the exact text "True" switches them on.
TEST_F(PunchTest, MixedSizeReadFailureFallsBackToChosenPosition) {
  struct Case {
    std::vector<JobSetting> settings;
    const char* edge;
  } cases[] = {
      // Orientation unreadable.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"},
        {"2Staple", "P_R_L_B"}},
       "RIGHT"},
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"}}, ""},
      // Mixed size unreadable.
      {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"Orientation", "Portrait"},
        {"2Staple", "P_B_L_L"}},
       "BOTTOM"},
      // Mixed sizes not on: the paper does not matter.
      {{{"EnableMixSizePrint", "False"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A3"},
        {"Orientation", "Portrait"}, {"2Staple", "P_T_L_R"}},
       "TOP"},
      {{{"EnableMixSizePrint", "true"}, {"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A3"},
        {"2Staple", "P_L_L_T"}},
       "LEFT"},
      {{{"PunchHoleInMenu", "2Hole"}, {"MixPageSize_RM", "A4"}, {"Orientation", "Portrait"},
        {"2Staple", "P_R_L_B"}},
       "RIGHT"},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Edge(), c.edge) << Describe(c.settings);
  }
}

// No case sets "EnableMixSizePrint", so the writer goes straight to the chosen position. A
// position without a row, or one in lower case, gives no line; there is no default edge.
TEST_F(PunchTest, ChosenPositionMapsPunchPosition) {
  struct Case {
    const char* position;
    const char* edge;
  } cases[] = {
      {"P_L_L_T", "LEFT"}, {"P_T_L_R", "TOP"}, {"P_B_L_L", "BOTTOM"}, {"P_R_L_B", "RIGHT"},
      {"S_L_L_T", ""},     {"p_l_l_t", ""},
  };
  for (const Case& c : cases) {
    // Any hole option other than "None" would do here, as the number of holes has no part in the
    // edge.
    Start({{"PunchHoleInMenu", "4Hole"}, {"2Staple", c.position}});
    EXPECT_EQ(Edge(), c.edge) << c.position;
  }
  // No holes wins over the position; no punch menu or position writes nothing.
  Start({{"PunchHoleInMenu", "None"}, {"2Staple", "P_L_L_T"}});
  // The position has a row of its own, but the hole menu is looked at first and settles the edge.
  EXPECT_EQ(Edge(), "NONE");
  Start({{"2Staple", "P_L_L_T"}});
  // A missing hole menu is not the same as "None": nothing is written, not even NONE.
  EXPECT_EQ(Edge(), "");
  Start({{"PunchHoleInMenu", "2Hole"}});
  // Holes are chosen but no edge is, so the line is left out.
  EXPECT_EQ(Edge(), "");
}

// A null value marks a case without a line. "None" is one of them, since PNHN has no word for no
// holes.
TEST_F(PunchTest, HoleCountAttribute) {
  struct Case {
    const char* holes;
    const char* value;
  } cases[] = {
      {"2Hole", "TWO"}, {"3Hole", "THREE"}, {"4Hole", "FOUR"}, {"None", nullptr}, {"5Hole", nullptr}, {"2hole", nullptr},
  };
  for (const Case& c : cases) {
    Start({{"PunchHoleInMenu", c.holes}});
    // The null check has to come first, as a std::string may not be built from a null pointer.
    EXPECT_EQ(Run<CJobAttrWriter_PNHN>(kPdlKindPCL),
              c.value ? "@PJL SET JOBATTR=\"@PNHN=" + std::string(c.value) + "\"\n" : "")
        << c.holes;
  }
  Start({{"2Staple", "P_L_L_T"}});
  // The position alone does not bring out a hole count.
  EXPECT_EQ(Run<CJobAttrWriter_PNHN>(kPdlKindPCL), "");
}

// The same settings give both lines for PCL, QWL and TRNL, so the empty results for PostScript,
// fax and form jobs come from the job kind and not from a missing option.
TEST_F(PunchTest, BothLeftOutForPostScriptFaxAndFormJobs) {
  const std::vector<JobSetting> settings = {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_L_L_T"}};
  Start(settings);
  EXPECT_EQ(Run<CJobAttrWriter_PUNCH>(kPdlKindPS), "");
  EXPECT_EQ(Run<CJobAttrWriter_PNHN>(kPdlKindPS), "");
  for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
    // Joins the output of both writers so that one comparison covers the two lines, with the line
    // end looked up for each job language.
    EXPECT_EQ(Run<CJobAttrWriter_PUNCH>(pdl) + Run<CJobAttrWriter_PNHN>(pdl),
              "@PJL SET PUNCH=LEFT" + LineEnd(pdl) + "@PJL SET JOBATTR=\"@PNHN=TWO\"" + LineEnd(pdl))
        << pdl;
  }
  for (const char* type : {"Fax", "Form"}) {
    // The model is started afresh for each type, and the job type is set on top of it.
    Start(settings);
    SetJobType(type);
    EXPECT_EQ(Run<CJobAttrWriter_PUNCH>(kPdlKindPCL), "") << type;
    EXPECT_EQ(Run<CJobAttrWriter_PNHN>(kPdlKindPCL), "") << type;
  }
  Start(settings);
  SetJobType("SecurePrint");
  // Counterpart to the loop: a type set in the same way but not excluded still gets its line.
  EXPECT_EQ(Run<CJobAttrWriter_PUNCH>(kPdlKindPCL), "@PJL SET PUNCH=LEFT\n");
}

}  // namespace
}  // namespace Kppf
