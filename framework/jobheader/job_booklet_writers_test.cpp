/*
 * Runs the five booklet and folding writers against a model filled from lists of option settings
 * and compares their lines in a shortened form. A test calls Start with its settings, runs one or
 * more writers through the fixture and checks the text that Attrs makes of the output. The tables
 * pair settings with expected results and concentrate on what happens when an option is absent,
 * misspelled or in another case. The last test compares full PJL lines instead, because there the
 * line end of each PDL kind matters too.
 */
#include "framework/jobheader/job_booklet_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::Describe;
using testing::JobSetting;
using testing::JobWriterModelTest;
using testing::LineEnd;

// "CODE=VALUE;" for every attribute line of a PCL job's output, "<out>"
// for a line of any other form.
std::string Attrs(const std::string& out) {
  std::string attrs;
  size_t start = 0;
  const std::string head = "@PJL SET JOBATTR=\"@";
  while (start < out.size()) {
    const size_t lf = out.find('\n', start);
    const std::string line = out.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // Any unexpected line makes the whole output the result, so a failing comparison shows
    // everything that was written. An empty line is caught by the prefix test before back() is
    // reached.
    if (lf == std::string::npos || line.rfind(head, 0) != 0 || line.back() != '"') return "<" + out + ">";
    // The line starts with the head, which ends in "@", and it ends in a quote, so it is at least
    // one character longer than the head and the length cannot wrap below zero.
    attrs += line.substr(head.size(), line.size() - head.size() - 1) + ";";
    start = lf + 1;
  }
  return attrs;
}

class BookletWriterTest : public JobWriterModelTest {
 protected:
  // The lines of BKLT, BKDN and BKSG, in that order, for a PCL job.
  std::string Booklet() {
    // The three outputs are joined before they are parsed, so one expected string covers both
    // which writers spoke and which kept silent.
    return Attrs(Run<CJobAttrWriter_BKLT>(kPdlKindPCL) + Run<CJobAttrWriter_BKDN>(kPdlKindPCL) +
                 Run<CJobAttrWriter_BKSG>(kPdlKindPCL));
  }
  std::string Bktp(const JobPageCounts* counts) { return Attrs(Run<CJobAttrWriter_BKTP>(kPdlKindPCL, counts)); }
  std::string Fold() { return Attrs(Run<CJobAttrWriter_FOLD>(kPdlKindPCL)); }

  struct Case {
    std::vector<JobSetting> settings;
    const char* attrs;
  };
};

TEST_F(BookletWriterTest, BookletFinishingAndDivision) {
  // In the first two rows division, count and edge are all set, yet only BKLT speaks, once because
  // finishing is Off and once because the layout is a poster. The lower-case "booklet" counts as
  // another layout, since values are compared exactly.
  const Case cases[] = {
      {{{"PageLayout", "Booklet"}, {"BookletFinishing", "Off"}, {"Divide", "AutoSubsets"},
        {"MaxBookletNumber", "Max_15"}, {"BindEdge", "LeftTop"}},
       "BKLT=OFF;"},
      {{{"PageLayout", "Poster2x2"}, {"BookletFinishing", "On"}, {"Divide", "CustomSubsets"},
        {"SheetsPerSubsets", "5"}, {"BindEdge", "RightBottom"}},
       "BKLT=OFF;"},
      {{{"PageLayout", "booklet"}, {"Divide", "NoSubsets"}}, "BKLT=OFF;"},
      // Unreadable booklet settings let the writers go on.
      {{{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "5"}}, "BKLT=MANUALDIVIDE;BKDN=5;"},
      {{{"BookletFinishing", "On"}, {"Divide", "NoSubsets"}, {"BindEdge", "LeftTop"}}, "BKLT=NONEDIVIDE;BKSG=LEFT;"},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_15"},
        {"BindEdge", "RightBottom"}},
       "BKLT=AUTODIVIDE;BKDN=15;BKSG=RIGHT;"},
      // Any finishing value but Off keeps booklets on.
      {{{"PageLayout", "Booklet"}, {"BookletFinishing", "off"}, {"Divide", "AutoSubsets"}}, "BKLT=AUTODIVIDE;"},
      // No or an unknown division: no BKLT value and no sheet count.
      {{{"PageLayout", "Booklet"}, {"BindEdge", "LeftTop"}, {"SheetsPerSubsets", "5"}}, "BKSG=LEFT;"},
      {{{"PageLayout", "Booklet"}, {"Divide", "Custom"}, {"SheetsPerSubsets", "5"}}, ""},
      {{{"PageLayout", "Booklet"}, {"BindEdge", "Left"}}, ""},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Booklet(), c.attrs) << Describe(c.settings);
  }
}

TEST_F(BookletWriterTest, AutomaticSheetCountFollowsTheLastUnderscore) {
  // An empty string and null mean different things in the second field: "Max_" gives the line
  // "BKDN=" with nothing behind it, while "Max15" has no underscore and gives no line.
  struct Row {
    const char* option;  // null: no MaxBookletNumber feature
    const char* bkdn;    // null: no line
  } rows[] = {
      {"Max_15", "15"}, {"Booklet_Max_5", "5"}, {"_7", "7"}, {"Max_", ""}, {"Max15", nullptr}, {nullptr, nullptr},
  };
  for (const Row& r : rows) {
    std::vector<JobSetting> settings = {{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}};
    // For the null row the option is left out of the settings altogether, which tests a failed
    // read rather than an empty value.
    if (r.option) settings.push_back({"MaxBookletNumber", r.option});
    Start(settings);
    EXPECT_EQ(Attrs(Run<CJobAttrWriter_BKDN>(kPdlKindPCL)), r.bkdn ? "BKDN=" + std::string(r.bkdn) + ";" : "")
        << Describe(settings);
    // A missing sheet count concerns BKDN alone; the division itself is still announced.
    EXPECT_EQ(Attrs(Run<CJobAttrWriter_BKLT>(kPdlKindPCL)), "BKLT=AUTODIVIDE;") << Describe(settings);
  }
}

TEST_F(BookletWriterTest, CustomSheetCountHasTwoCharacters) {
  struct Row {
    const char* sheets;
    const char* bkdn;  // null: no line
  } rows[] = {
      {"1", "1"}, {"99", "99"}, {"0", "0"}, {"-9", "-9"}, {"100", nullptr}, {"-10", nullptr}, {"123456", nullptr},
  };
  for (const Row& r : rows) {
    const std::vector<JobSetting> settings = {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", r.sheets}};
    Start(settings);
    EXPECT_EQ(Attrs(Run<CJobAttrWriter_BKDN>(kPdlKindPCL)), r.bkdn ? "BKDN=" + std::string(r.bkdn) + ";" : "")
        << Describe(settings);
  }
  // With custom division but no count to read, no line is written, and no default takes its place.
  Start({{"Divide", "CustomSubsets"}});
  EXPECT_EQ(Run<CJobAttrWriter_BKDN>(kPdlKindPCL), "");
}

TEST_F(BookletWriterTest, BookletValueForMultipleBiFolding) {
  // BKTP prints the first number, 12. The second plays no part in these rows.
  const JobPageCounts counts{12, 0xFFFF};
  const Case cases[] = {
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldAndStapleMultiple"}}, "BKTP=12;"},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldMutiple"}}, "BKTP=12;"},
      // Unreadable layout and division do not stop it; booklet finishing is not asked.
      {{{"FoldingType", "BiFoldMutiple"}, {"BookletFinishing", "Off"}}, "BKTP=12;"},
      {{{"PageLayout", "Standard"}, {"FoldingType", "BiFoldMutiple"}}, ""},
      {{{"Divide", "CustomSubsets"}, {"FoldingType", "BiFoldMutiple"}}, ""},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldMultiple"}}, ""},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldSingleInside"}}, ""},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}}, ""},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Bktp(&counts), c.attrs) << Describe(c.settings);
  }
  Start({{"FoldingType", "BiFoldMutiple"}});
  // A negative value must reach the line unchanged, which shows that the writer neither checks nor
  // corrects the count it is given.
  const JobPageCounts negative{-3, 1};
  EXPECT_EQ(Bktp(&negative), "BKTP=-3;");
}

TEST_F(BookletWriterTest, BookletValueWithoutPageCountsIsZero) {
  // The form printer builds its header without page counts.
  Start({{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldAndStapleMultiple"}});
  // Null page counts still give a line with the value 0. The next check shows that a fold kind
  // other than the two multiple ones gives none, with or without counts.
  EXPECT_EQ(Bktp(nullptr), "BKTP=0;");
  Start({{"PageLayout", "Booklet"}, {"FoldingType", "Off"}});
  EXPECT_EQ(Bktp(nullptr), "");
}

// A single fold is named by its kind and the side the fold faces: a bi-fold
// is BIFOLD, a C or Z tri-fold of letter paper LETTERCFOLD or LETTERZFOLD,
// followed by INSIDE or OUTSIDE. A multiple bi-fold, with or without
// staples, always folds outside. The keyword of the plain multiple bi-fold
// is spelled "Mutiple" in the descriptions; the correct spelling is unknown.
TEST_F(BookletWriterTest, FoldKinds) {
  struct Kind {
    const char* option;
    const char* keyword;
  } kinds[] = {{"BiFold", "BIFOLD"}, {"CTriFold", "LETTERCFOLD"}, {"ZTriFold", "LETTERZFOLD"}};
  // The two loops build six options with their results. CTriFold and "Inside", for example, give
  // the option "CTriFoldSingleInside" and the line "FOLD=LETTERCFOLDINSIDE".
  for (const Kind& kind : kinds) {
    for (std::string side : {"Inside", "Outside"}) {
      const std::string option = kind.option + std::string("Single") + side;
      // The option has to be put together before this step, because it needs the mixed-case side
      // while the expected value needs capitals. The unsigned char parameter keeps toupper within
      // the range it is defined for.
      std::transform(side.begin(), side.end(), side.begin(), [](unsigned char c) { return std::toupper(c); });
      Start({{"FoldingType", option}});
      EXPECT_EQ(Fold(), "FOLD=" + std::string(kind.keyword) + side + ";") << option;
    }
  }
  struct Row {
    const char* folding;
    const char* fold;  // null: no line
  } rows[] = {
      {"Off", "OFF"},
      {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
      {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
      {"BiFoldMultiple", nullptr},
      {"off", nullptr},
      {"BiFoldSingle", nullptr},
      {"BiFoldInside", nullptr},
      {"CTriFoldSingleinside", nullptr},
      {"ZTriFoldMultipleOutside", nullptr},
      {"", nullptr},
  };
  for (const Row& r : rows) {
    Start({{"FoldingType", r.folding}});
    EXPECT_EQ(Fold(), r.fold ? "FOLD=" + std::string(r.fold) + ";" : "") << r.folding;
  }
  // With the half-sheet fold off and no FoldingType to read, there is no line, not even
  // "FOLD=OFF".
  Start({{"ZFoldHalfSheet", "Off"}});
  EXPECT_EQ(Run<CJobAttrWriter_FOLD>(kPdlKindPCL), "");
}

TEST_F(BookletWriterTest, HalfSheetZFoldOverridesTheFoldKind) {
  // The first two rows also set a FoldingType that would give a line of its own, so the single
  // result proves that the half-sheet fold replaces it rather than adding a second FOLD line.
  const Case cases[] = {
      {{{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"FoldingType", "BiFoldMutiple"}},
       "FOLD=ZFOLDLEFT;"},
      {{{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "RightBind"}, {"FoldingType", "Off"}},
       "FOLD=ZFOLDRIGHT;"},
      {{{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}}, "FOLD=ZFOLDLEFT;"},
      // Without the orientation, off, or another orientation: the fold kind decides.
      {{{"ZFoldHalfSheet", "On"}, {"FoldingType", "ZTriFoldSingleOutside"}}, "FOLD=LETTERZFOLDOUTSIDE;"},
      {{{"ZFoldHalfSheet", "On"}}, ""},
      {{{"ZFoldHalfSheet", "Off"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"FoldingType", "BiFoldSingleInside"}},
       "FOLD=BIFOLDINSIDE;"},
      {{{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "TopBind"}, {"FoldingType", "Off"}}, "FOLD=OFF;"},
      {{{"ZFoldHalfSheetOrientation", "RightBind"}, {"FoldingType", "Off"}}, "FOLD=OFF;"},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Fold(), c.attrs) << Describe(c.settings);
  }
}

TEST_F(BookletWriterTest, StapledMultipleBiFoldBooklet) {
  // FOLD and BKTP compare the folding option separately, one through its table and one directly.
  // This case holds them together for the stapled kind.
  const JobPageCounts counts{20, 0xFFFF};
  Start({{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldAndStapleMultiple"}});
  EXPECT_EQ(Fold() + Bktp(&counts), "FOLD=BIFOLDMULTIOUTSIDE;BKTP=20;");
}

TEST_F(BookletWriterTest, LeftOutForPostScriptFaxAndFormJobs) {
  // These settings would give four lines for an ordinary PCL job, so an empty PostScript result
  // can only come from the PDL kind.
  const std::vector<JobSetting> settings = {{"PageLayout", "Booklet"},   {"Divide", "CustomSubsets"},
                                            {"SheetsPerSubsets", "4"},   {"BindEdge", "LeftTop"},
                                            {"FoldingType", "BiFoldMutiple"}};
  const JobPageCounts counts{8, 0xFFFF};
  auto all = [&](int32_t pdl) {
    return Run<CJobAttrWriter_BKLT>(pdl) + Run<CJobAttrWriter_BKDN>(pdl) + Run<CJobAttrWriter_BKSG>(pdl) +
           Run<CJobAttrWriter_BKTP>(pdl, &counts) + Run<CJobAttrWriter_FOLD>(pdl);
  };
  Start(settings);
  EXPECT_EQ(all(kPdlKindPS), "");
  for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
    // The line end is asked for each kind because whole lines are compared here, not the shortened
    // form.
    const std::string end = LineEnd(pdl);
    // BKTP needs automatic division: not written here.
    EXPECT_EQ(all(pdl), "@PJL SET JOBATTR=\"@BKLT=MANUALDIVIDE\"" + end + "@PJL SET JOBATTR=\"@BKDN=4\"" + end +
                            "@PJL SET JOBATTR=\"@BKSG=LEFT\"" + end + "@PJL SET JOBATTR=\"@FOLD=BIFOLDMULTIOUTSIDE\"" +
                            end)
        << pdl;
  }
  for (const char* type : {"Fax", "Form"}) {
    // For another job type these settings would give "BKLT=OFF" and "FOLD=ZFOLDLEFT". The empty
    // result therefore shows that the job type is checked before even the OFF line and the
    // half-sheet fold.
    Start({{"FoldingType", "BiFoldMutiple"}, {"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"},
           {"PageLayout", "Standard"}});
    SetJobType(type);
    EXPECT_EQ(all(kPdlKindPCL), "") << type;
  }
}

}  // namespace
}  // namespace Kppf
