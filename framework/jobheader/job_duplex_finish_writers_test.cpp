/*
 * Runs each header writer against a fake model and compares its output with the exact text
 * expected, line ends and line order included. A test loads the current options with Use, sets the
 * job type where it matters, then calls Run for one writer and one PDL kind. The expected text is
 * put together by Set and Attr. Two further inputs live outside the options: the option
 * attributes, which the trimming and firmware tests fill, and a fake constraint engine, which the
 * offset tests attach. Both outlast a call of Use, so tests that loop over cases or change them
 * midway must reset them themselves.
 */
#include "framework/jobheader/job_duplex_finish_writers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

using Settings = std::map<std::string, std::string>;

// PostScript headers end each line with CR LF and the other kinds with LF alone, so expected text
// built for the wrong kind fails even when the words match.
std::string End(int32_t pdl) { return pdl == kPdlKindPS ? "\r\n" : "\n"; }
// Attr("TRMR", "2940") gives @PJL SET JOBATTR="@TRMR=2940" and the line end. An empty value still
// makes a full line, which the offset tests rely on for OCSN.
std::string Attr(const std::string& code, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"" + End(pdl);
}
// Unlike an attribute, a SET variable carries its value without quotes: Set("DUPLEX", "OFF") gives
// @PJL SET DUPLEX=OFF.
std::string Set(const std::string& name, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET " + name + "=" + value + End(pdl);
}
// Text for failure messages only. The map sorts by feature name, so the order can differ from that
// of the table row.
std::string Describe(const Settings& settings) {
  std::string text;
  for (const auto& [feature, option] : settings) text += feature + "=" + option + " ";
  return text;
}

// The kinds that the applicability and trim tests loop over. The other tests pick one kind per run
// or per row.
constexpr int32_t kPdlKinds[] = {kPdlKindPS, kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL};

// Base of the fixtures below that add a constraint engine or paper dimensions. Tests in the same
// fixture class still get a fresh object each, so nothing set in one reaches the next.
class DuplexFinishWritersTest : public testing::JobHeaderTest {
 protected:
  // Replaces the whole map, so a feature absent from `settings` becomes unreadable instead of
  // keeping the value of the previous case. Job type and option attributes stay as they were.
  void Use(const Settings& settings) { model.current = settings; }
};

// ------------------------------------------------------- applicability

TEST_F(DuplexFinishWritersTest, PdlKindsAndJobTypesOfEachWriter) {
  using RunFn = std::string (DuplexFinishWritersTest::*)(int32_t, const JobPageCounts*);
  // The settings of each row are picked so that the writer has something to write wherever it
  // applies; an empty result can then only mean that PDL kind or job type ruled it out. JOBOFFSET
  // uses BiFold for this reason, because that case writes under PostScript too, where
  // OffsetStacking None would write nothing.
  struct Case {
    const char* name;
    RunFn run;
    Settings settings;
    // Whether the writer also writes for PostScript; the other three kinds are expected of every
    // writer.
    bool postScript;
    // Whether a fax job still gets the line. Form jobs have no such flag, since no writer here
    // serves them.
    bool fax;
  } cases[] = {
      {"DUPLEX", &DuplexFinishWritersTest::Run<CJobAttrWriter_DUPLEX>, {{"Duplex", "None"}}, false, false},
      {"FINISH", &DuplexFinishWritersTest::Run<CJobAttrWriter_FINISH>, {{"Finisher", "None"}}, false, false},
      {"JOBOFFSET", &DuplexFinishWritersTest::Run<CJobAttrWriter_JOBOFFSET>, {{"FoldingType", "BiFold"}}, true,
       false},
      {"SQFD", &DuplexFinishWritersTest::Run<CJobAttrWriter_SQFD>, {{"SquareFold", "Off"}}, true, false},
      {"TRMR", &DuplexFinishWritersTest::Run<CJobAttrWriter_TRMR>, {{"BookletTrim", "Off"}}, true, false},
      {"MDOC", &DuplexFinishWritersTest::Run<CJobAttrWriter_MDOC>,
       {{"ROMVersion", "Tamsin2c"}, {"NumberInSequence", "3"}}, true, false},
      {"MSDA", &DuplexFinishWritersTest::Run<CJobAttrWriter_MSDA>,
       {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "Off"}, {"EnableMixSizePrint", "True"},
        {"BindPosition", "Pattern1"}},
       true, true},
  };
  for (const Case& c : cases) {
    Use(c.settings);
    for (const char* type : {"NormalPrint", "SamplePrint", "PublicMailBox", "Fax", "Form"}) {
      SetJobType(type);
      for (int32_t pdl : kPdlKinds) {
        const std::string jobType = type;
        // PDL kind and job type are separate conditions and both must hold. MSDA is thus expected
        // for a fax job under PostScript, while SQFD is expected for PostScript but not for fax.
        bool applies = pdl != kPdlKindPS || c.postScript;
        if (jobType == "Form" || (jobType == "Fax" && !c.fax)) applies = false;
        // The second argument is spelled out because a call through a member pointer cannot use
        // default arguments. Only the presence of output is compared here; the text is checked in
        // the tests below.
        EXPECT_EQ(!(this->*c.run)(pdl, nullptr).empty(), applies) << c.name << " " << type << " pdl " << pdl;
      }
    }
  }
}

// ---------------------------------------------------------------- DUPLEX

TEST_F(DuplexFinishWritersTest, DuplexAndBinding) {
  // The result shared by plain one-sided printing and by jobs stored to a mailbox. BINDING is
  // written even with duplex off; only manual duplex leaves it out.
  const std::string offLong = Set("DUPLEX", "OFF") + Set("BINDING", "LONGEDGE");
  // Rows that meet several conditions at once fix the order of the tests: manual duplex beats the
  // mailbox, the mailbox beats the booklet, and the booklet beats "Duplex". For example, manual
  // duplex with a booklet stored to a mailbox gives DUPLEX OFF without BINDING. Manual duplex
  // needs both flags True, and a missing device flag counts as not True. Once a booklet is chosen,
  // mixed sizes no longer change the edge to SHORTEDGEADJ.
  struct Case {
    Settings settings;
    const char* jobType;
    // Empty when "Duplex" is missing or holds an unknown option and no earlier condition has
    // settled the result.
    std::string expected;
  } cases[] = {
      {{{"Duplex", "None"}}, "NormalPrint", offLong},
      {{{"Duplex", "DuplexLongEdge"}}, "NormalPrint", Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGE")},
      {{{"Duplex", "DuplexShortEdge"}}, "SecurePrint", Set("DUPLEX", "ON") + Set("BINDING", "SHORTEDGE")},
      {{{"Duplex", "DuplexLongEdge"}, {"EnableMixSizePrint", "True"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGEADJ")},
      {{{"Duplex", "DuplexShortEdge"}, {"EnableMixSizePrint", "True"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "SHORTEDGEADJ")},
      {{{"Duplex", "DuplexLongEdge"}, {"EnableMixSizePrint", "False"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGE")},
      // One-sided printing never binds on an adjusted edge.
      {{{"Duplex", "None"}, {"EnableMixSizePrint", "True"}}, "NormalPrint", offLong},
      {{{"Duplex", "Duplex"}}, "NormalPrint", ""},
      {{}, "NormalPrint", ""},
      // Manual duplex on device and job: DUPLEX OFF alone, whatever Duplex says.
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexLongEdge"}}, "NormalPrint",
       Set("DUPLEX", "OFF")},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"PageLayout", "Booklet"}}, "SaveToMailBox",
       Set("DUPLEX", "OFF")},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "False"}, {"Duplex", "DuplexLongEdge"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGE")},
      {{{"pfsst_ManualDuplex", "False"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexLongEdge"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGE")},
      {{{"ManualDuplex", "True"}, {"Duplex", "DuplexLongEdge"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "LONGEDGE")},
      // Stored to a mailbox: one-sided, even when two sides are asked for.
      {{{"Duplex", "DuplexShortEdge"}, {"PageLayout", "Booklet"}}, "SaveToMailBox", offLong},
      {{}, "SaveToMailBox", offLong},
      // A booklet prints on both sides, bound on the short edge.
      {{{"Duplex", "None"}, {"PageLayout", "Booklet"}}, "NormalPrint", Set("DUPLEX", "ON") + Set("BINDING", "SHORTEDGE")},
      {{{"PageLayout", "Booklet"}, {"EnableMixSizePrint", "True"}}, "NormalPrint",
       Set("DUPLEX", "ON") + Set("BINDING", "SHORTEDGE")},
      {{{"Duplex", "None"}, {"PageLayout", "Poster"}}, "NormalPrint", offLong},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    // The job type carries over from one row to the next, so it must be set every time; otherwise
    // the rows after a SaveToMailBox row would all come out one-sided.
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_DUPLEX>(kPdlKindPCL), c.expected) << Describe(c.settings) << c.jobType;
  }
}

// ---------------------------------------------------------------- FINISH

TEST_F(DuplexFinishWritersTest, FinishWhenAnyFinishingIsAsked) {
  // "Finisher" is judged first: with None a staple request still gives NONE, and without a
  // readable value there is no line at all. After that one request is enough for ON. A request
  // that cannot be read counts as not made, which is why "Finisher" Booklet alone gives NONE.
  struct Case {
    Settings settings;
    // Null stands for no output, which is a different result from the written value NONE.
    const char* value;
  } cases[] = {
      {{{"Finisher", "None"}, {"StapleInMenu", "1Staple"}}, "NONE"},
      {{{"Finisher", "Booklet"}}, "NONE"},
      {{{"Finisher", "Booklet"}, {"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"},
        {"ZFoldHalfSheet", "Off"}},
       "NONE"},
      {{{"Finisher", "Booklet"}, {"StapleInMenu", "1Staple"}}, "ON"},
      {{{"Finisher", "Booklet"}, {"PunchHoleInMenu", "2Holes"}}, "ON"},
      {{{"Finisher", "Booklet"}, {"FoldingType", "BiFold"}}, "ON"},
      {{{"Finisher", "Booklet"}, {"ZFoldHalfSheet", "On"}}, "ON"},
      // Each default belongs to its own feature.
      {{{"Finisher", "Booklet"}, {"StapleInMenu", "None"}}, "ON"},
      {{{"Finisher", "Booklet"}, {"PunchHoleInMenu", "Off"}}, "ON"},
      {{}, nullptr},
      {{{"StapleInMenu", "1Staple"}}, nullptr},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_FINISH>(kPdlKindTRNL), c.value ? Set("FINISH", c.value, kPdlKindTRNL) : "")
        << Describe(c.settings);
  }
}

// ------------------------------------------------------------- JOBOFFSET

constexpr const char* kTypesMacro = "@CM_PaperType_CanOutput_OutputMethod_LargeStack";
// Serves two checks, the paper size and a differing output size, whereas the type macro is asked
// once for the one paper type that applies.
constexpr const char* kSizesMacro = "@CM_PaperSize_CanOutput_OutputMethod_LargeStack";

// Adds the constraint engine that answers the large-stack macros. A macro without a SetMacro call
// cannot be evaluated, which is a different case from one set to an empty list.
class JobOffsetWriterTest : public DuplexFinishWritersTest {
 protected:
  JobOffsetWriterTest() { model.SetConstraintEngine(&engine); }
  // The engine is a member of this class and is destroyed before the base part that holds the
  // model. Detaching it first keeps the model from being left with a pointer to a dead object.
  ~JobOffsetWriterTest() override { model.SetConstraintEngine(nullptr); }
  // What the writer gives when offset stacking is ruled out. The kind has no default, because this
  // pair is written for PostScript as well.
  std::string OffOff(int32_t pdl) { return Set("JOBOFFSET", "OFF", pdl) + Attr("OCSN", "0", pdl); }
  testing::ConstraintEngineFake engine;
};

TEST_F(JobOffsetWriterTest, OffsetStackingChoices) {
  // OCSN goes with PAGES, COPIES and OFF, while SET and ON stand alone. Each counted choice reads
  // its own feature: per collate with "CollateOffset" 2 and "PageOffset" 5 gives 2. If that
  // feature is missing, the OCSN line is still written with an empty value. Under PostScript the
  // choice None writes nothing, yet a job whose folding or booklet finishing rules offset out
  // still gets OFF and 0.
  struct Case {
    Settings settings;
    int32_t pdl;
    std::string expected;
  } cases[] = {
      {{{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "5"}}, kPdlKindPCL,
       Set("JOBOFFSET", "PAGES") + Attr("OCSN", "5")},
      {{{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "5"}}, kPdlKindPS,
       Set("JOBOFFSET", "PAGES", kPdlKindPS) + Attr("OCSN", "5", kPdlKindPS)},
      {{{"OffsetStacking", "OffsetPerPage"}}, kPdlKindPCL, Set("JOBOFFSET", "PAGES") + Attr("OCSN", "")},
      {{{"OffsetStacking", "OffsetPerCollate"}, {"CollateOffset", "2"}, {"PageOffset", "5"}}, kPdlKindQWL,
       Set("JOBOFFSET", "COPIES", kPdlKindQWL) + Attr("OCSN", "2", kPdlKindQWL)},
      {{{"OffsetStacking", "OffsetPerCollate"}, {"CollateOffset", "2"}}, kPdlKindPS,
       Set("JOBOFFSET", "COPIES", kPdlKindPS) + Attr("OCSN", "2", kPdlKindPS)},
      {{{"OffsetStacking", "OffsetPerCollate"}}, kPdlKindTRNL,
       Set("JOBOFFSET", "COPIES", kPdlKindTRNL) + Attr("OCSN", "", kPdlKindTRNL)},
      {{{"OffsetStacking", "None"}}, kPdlKindPCL, Set("JOBOFFSET", "OFF") + Attr("OCSN", "0")},
      {{{"OffsetStacking", "OffsetPerSet"}}, kPdlKindPCL, Set("JOBOFFSET", "SET")},
      {{{"OffsetStacking", "OffsetPerJob"}}, kPdlKindTRNL, Set("JOBOFFSET", "ON", kPdlKindTRNL)},
      {{{"OffsetStacking", "Offset"}}, kPdlKindPCL, ""},
      {{}, kPdlKindPCL, ""},
      // PostScript jobs take only the per-page and per-collate offsets.
      {{{"OffsetStacking", "None"}}, kPdlKindPS, ""},
      {{{"OffsetStacking", "OffsetPerSet"}}, kPdlKindPS, ""},
      {{{"OffsetStacking", "OffsetPerJob"}}, kPdlKindPS, ""},
      // Bi-folding or booklet finishing rule offset out, also for PostScript
      // and without a finisher.
      {{{"FoldingType", "BiFold"}, {"OffsetStacking", "OffsetPerSet"}}, kPdlKindPS, OffOff(kPdlKindPS)},
      {{{"FoldingType", "BiFold"}}, kPdlKindPCL, OffOff(kPdlKindPCL)},
      {{{"BookletFinishing", "On"}, {"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "5"}}, kPdlKindQWL,
       OffOff(kPdlKindQWL)},
      {{{"BookletFinishing", "Off"}, {"FoldingType", "Off"}, {"OffsetStacking", "OffsetPerJob"}}, kPdlKindPCL,
       Set("JOBOFFSET", "ON")},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(c.pdl), c.expected) << Describe(c.settings) << " pdl " << c.pdl;
  }
  // Without a finisher no large-stack macro is asked.
  EXPECT_TRUE(engine.macroCalls.empty());
}

TEST_F(JobOffsetWriterTest, PaperMustReachTheLargeStackOutput) {
  // Both lists stay in force for the whole test, so each row differs from the others only in its
  // settings.
  engine.SetMacro(kTypesMacro, {"Plain", "Recycled"});
  engine.SetMacro(kSizesMacro, {"A4", "Letter"});
  // Passes every check as it stands, so a row that turns offset off does so through its own
  // change. Two values are deliberately absent from the lists: the bypass type Label must not
  // matter while feeding from Tray1, and SameAsPaperSize must not be looked up as a size.
  const Settings base = {{"Finisher", "Staple"}, {"InputBin", "Tray1"}, {"PaperType", "Plain"},
                         {"BypassPaperType", "Label"}, {"PaperSize", "A4"}, {"OutputPaperSize", "SameAsPaperSize"},
                         {"OffsetStacking", "OffsetPerJob"}};
  struct Case {
    Settings changes;  // over `base`; an empty value removes the feature
    // True when the large-stack check passes and OffsetPerJob gives ON; false when the pair OFF
    // and 0 is expected.
    bool offset;
  } cases[] = {
      {{}, true},
      {{{"PaperType", "Label"}}, false},
      {{{"PaperSize", "A3"}}, false},
      {{{"OutputPaperSize", "A3"}}, false},
      {{{"OutputPaperSize", "Letter"}}, true},
      // Bypass feeding is judged by the bypass paper type.
      {{{"InputBin", "Bypass"}}, false},
      {{{"InputBin", "Bypass"}, {"BypassPaperType", "Recycled"}, {"PaperType", "Label"}}, true},
      // A value that cannot be read is not tested.
      {{{"InputBin", ""}, {"PaperType", "Label"}}, true},
      {{{"PaperType", ""}}, true},
      {{{"PaperSize", ""}}, true},
      {{{"OutputPaperSize", ""}}, true},
      // Without a finisher the paper does not matter.
      {{{"Finisher", "None"}, {"PaperType", "Label"}, {"PaperSize", "A3"}}, true},
      {{{"Finisher", ""}, {"PaperType", "Label"}, {"PaperSize", "A3"}}, true},
  };
  for (const auto& c : cases) {
    Settings settings = base;
    for (const auto& [feature, option] : c.changes) {
      // Erasing makes the feature unreadable, which is the case under test. Storing an empty
      // option would be a different input.
      if (option.empty()) {
        settings.erase(feature);
      } else {
        settings[feature] = option;
      }
    }
    Use(settings);
    EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), c.offset ? Set("JOBOFFSET", "ON") : OffOff(kPdlKindPCL))
        << Describe(settings);
  }

  // The macros are asked without a feature context, the paper-size macro
  // once for the paper and once for a different output size.
  engine.macroCalls.clear();
  // Everything here is listed and the output size differs from the paper, so all three lookups are
  // made. The call log was cleared just before, as the rows above filled it too.
  Use({{"Finisher", "Staple"}, {"InputBin", "Tray1"}, {"PaperType", "Plain"}, {"PaperSize", "A4"},
       {"OutputPaperSize", "Letter"}, {"OffsetStacking", "OffsetPerJob"}});
  Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL);
  // Fixes the order as well as the number of calls: type, paper size, output size. The empty
  // second part of each entry is the feature context.
  EXPECT_EQ(engine.macroCalls, (std::vector<testing::CstSetting>{{kTypesMacro, ""}, {kSizesMacro, ""}, {kSizesMacro, ""}}));

  // Each test only clears the flag: a later test that passes does not set
  // it again.
  Use({{"Finisher", "Staple"}, {"InputBin", "Tray1"}, {"PaperType", "Label"}, {"PaperSize", "A4"},
       {"OutputPaperSize", "Letter"}, {"OffsetStacking", "OffsetPerJob"}});
  // Label fails the type check while A4 and Letter pass theirs. If the last check decided alone,
  // this would give ON.
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), OffOff(kPdlKindPCL));
}

TEST_F(JobOffsetWriterTest, MacrosThatCannotBeEvaluatedOrListNothing) {
  // Without "OutputPaperSize" only two checks remain, one type and one size, so each step below
  // can be put down to a single macro.
  const Settings settings = {{"Finisher", "Staple"}, {"InputBin", "Tray1"}, {"PaperType", "Plain"},
                             {"PaperSize", "A4"}, {"OffsetStacking", "OffsetPerSet"}};
  Use(settings);
  // Neither macro can be evaluated: the flag stays as it was.
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), Set("JOBOFFSET", "SET"));
  // The size check now really runs and passes on A4, while the type macro still cannot be
  // evaluated and has no say.
  engine.SetMacro(kSizesMacro, {"A4"});
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), Set("JOBOFFSET", "SET"));
  // An empty list allows nothing.
  engine.SetMacro(kTypesMacro, {});
  // Plain is not in an empty list, so the type check fails. The same paper passed just before,
  // when the list could not be evaluated.
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), OffOff(kPdlKindPCL));
  // The type must pass again first; otherwise the next result would not show that the empty size
  // list clears the flag by itself.
  engine.SetMacro(kTypesMacro, {"Plain"});
  engine.SetMacro(kSizesMacro, {});
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPCL), OffOff(kPdlKindPCL));
  // Under PostScript a cleared flag still writes, while OffsetPerSet alone
  // does not.
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPS), OffOff(kPdlKindPS));
  // With both lists satisfied the flag stays set, and the job falls through to OffsetPerSet, for
  // which PostScript gets no line.
  engine.SetMacro(kSizesMacro, {"A4"});
  EXPECT_EQ(Run<CJobAttrWriter_JOBOFFSET>(kPdlKindPS), "");
}

// ------------------------------------------------------------------ SQFD

TEST_F(DuplexFinishWritersTest, SquareFoldStrength) {
  // "SquareFold" is tested only for Off, and then the strength plays no part. Any other readable
  // value, Auto included, leads on to "Strength". A strength that is missing or not one of the
  // five names gives no line, not a default level.
  struct Case {
    Settings settings;
    // Null where no line is expected, as opposed to the written value OFF.
    const char* value;
  } cases[] = {
      {{{"SquareFold", "Off"}, {"Strength", "Strong"}}, "OFF"},
      {{{"SquareFold", "On"}, {"Strength", "Stronger"}}, "LEVEL5"},
      {{{"SquareFold", "On"}, {"Strength", "Strong"}}, "LEVEL4"},
      {{{"SquareFold", "On"}, {"Strength", "Normal"}}, "LEVEL3"},
      {{{"SquareFold", "On"}, {"Strength", "Weak"}}, "LEVEL2"},
      {{{"SquareFold", "Auto"}, {"Strength", "Weaker"}}, "LEVEL1"},
      {{{"SquareFold", "On"}, {"Strength", "Strongest"}}, nullptr},
      {{{"SquareFold", "On"}}, nullptr},
      {{{"Strength", "Strong"}}, nullptr},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_SQFD>(kPdlKindPS), c.value ? Attr("SQFD", c.value, kPdlKindPS) : "")
        << Describe(c.settings);
  }
}

// ------------------------------------------------------------------ TRMR

class TrimWriterTest : public DuplexFinishWritersTest {
 protected:
  // A booklet trimmed by `trimWidth` on paper `size` of `dimension`, whose
  // size is the current option of "OutputPaperSize".
  void UseTrim(const std::string& trimWidth, const std::vector<std::string>& dimension) {
    // Output size and paper size differ on purpose. Code that measured "PaperSize" instead of the
    // feature named by "StandardPaperSize" would get Letter, whose length of 10 is far from the A4
    // results.
    Use({{"BookletTrim", "On"}, {"StandardPaperSize", "OutputPaperSize"}, {"OutputPaperSize", "A4"},
         {"PaperSize", "Letter"}, {"TrimWidth", trimWidth}});
    // Use leaves the attributes alone, so those of an earlier case have to be dropped here.
    model.optionAttributes.clear();
    // The size comes from "OutputPaperSize", but its dimension is looked up under "PaperSize". The
    // key is feature, option, attribute.
    model.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = dimension;
    model.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {"1000", "1000"};
  }
  // Asks the writer directly, because Write gives no line for 0 or less and so would hide the
  // difference between 0 and -4.
  int32_t TrimmedLength() {
    CJobAttrWriter_TRMR writer(&model, &table);
    return writer.GetTrimmedLength();
  }
};

TEST_F(TrimWriterTest, TrimmedLengthOfTheLongerSide) {
  // First row: (297000 + 50) / 100 is 2970, less 30 gives 2940, whichever side comes first. A
  // negative trim adds: 1050 / 100 is 10, and 10 + 5 is 15. Numbers are read past leading blanks
  // and up to the first other character, so " 6000mm" counts as 6000. A failed measurement gives 0
  // without subtracting the trim, hence 0 and not -10. The huge value is held at 2147483647, and
  // adding 50 must not wrap it to a negative number.
  struct Case {
    const char* trimWidth;
    std::vector<std::string> dimension;
    // Can be 0 or below. A result of 0 may mean a failed read or a trim equal to the length; Write
    // treats both alike.
    int32_t length;
  } cases[] = {
      {"30", {"210000", "297000"}, 2940},
      {"30", {"297000", "210000"}, 2940},
      {"0", {"29649", "100"}, 296},  // rounds half up: 296.49 -> 296
      {"0", {"29650", "100"}, 297},  // 296.50 -> 297
      {"296", {"29649", "100"}, 0},
      {"300", {"29649", "100"}, -4},
      {"-5", {"1000", "900"}, 15},
      // Values after the first two play no part.
      {"10", {"5000", "6000", "900000"}, 50},
      {"10", {" 6000mm", "5000"}, 50},
      // A dimension that does not come as two values measures nothing.
      {"10", {"297000"}, 0},
      {"10", {}, 0},
      // Huge values saturate instead of overflowing.
      {"0", {"99999999999999999999", "1"}, 21474836},
  };
  for (const auto& c : cases) {
    UseTrim(c.trimWidth, c.dimension);
    EXPECT_EQ(TrimmedLength(), c.length) << c.trimWidth << " " << c.dimension.size();
  }
}

TEST_F(TrimWriterTest, TrimLine) {
  UseTrim("30", {"297000", "210000"});
  for (int32_t pdl : kPdlKinds) EXPECT_EQ(Run<CJobAttrWriter_TRMR>(pdl), Attr("TRMR", "2940", pdl)) << pdl;
  // Nothing left after the trim: no line.
  UseTrim("2970", {"297000", "210000"});
  // 2970 - 2970 is 0, the first length that is no longer written. The next two cases bracket it
  // with -30 and 1.
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "");
  UseTrim("3000", {"297000", "210000"});
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "");
  UseTrim("2969", {"297000", "210000"});
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), Attr("TRMR", "1"));

  // Trimming off: "0" without any measuring.
  Use({{"BookletTrim", "Off"}});
  // No trim width or paper size is set here, so the line can only appear if Off is handled before
  // any of those reads.
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), Attr("TRMR", "0"));
  Use({});
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "");

  // Each read of the measuring can fail.
  for (const char* missing : {"StandardPaperSize", "OutputPaperSize", "TrimWidth"}) {
    // Set up afresh in every round, because the erase below would otherwise leave the feature of
    // the previous round missing as well.
    UseTrim("30", {"297000", "210000"});
    model.current.erase(missing);
    EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "") << missing;
  }
  UseTrim("30", {"297000", "210000"});
  // All options remain readable and Letter still has its dimension; only the one that is looked
  // up, A4, has none.
  model.optionAttributes.erase({"PaperSize", "A4", "PaperDimension"});
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "");
  // The size feature is the one StandardPaperSize names.
  UseTrim("30", {"297000", "210000"});
  model.current["StandardPaperSize"] = "PaperSize";
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), "");  // Letter: 10 - 30
  // Now the Letter length is larger than the trim: (1000 + 50) / 100 is 10, less 4 leaves 6.
  model.current["TrimWidth"] = "4";
  EXPECT_EQ(Run<CJobAttrWriter_TRMR>(kPdlKindPCL), Attr("TRMR", "6"));
}

// ------------------------------------------------------------------ MDOC

TEST_F(DuplexFinishWritersTest, NumberInSequenceOnRecentFirmware) {
  using Values = std::vector<std::string>;
  // Support means current value >= reference value, so equal versions pass and two missing values
  // pass as 0 >= 0. An unreadable "ROMVersion" is refused before any comparison, although both
  // values would count as 0 there too.
  struct Case {
    const char* version;  // null: ROMVersion cannot be read
    // Null enters no attribute at all, while a pointer to an empty list enters one without values.
    // Both must count as 0.
    const Values* current;  // *Value: of the current option; null: none
    const Values* reference;  // *Value: of Tamsin2c; null: none
    bool written;
  };
  // `v7b` shows that the first value counts: 7 >= 7 passes, whereas 1 >= 7 would not. `text` is an
  // entry that does not start with a number and is read as 0.
  const Values v5{"5"}, v7{"7"}, v7b{"7", "1"}, v0{"0"}, none{}, text{"new"};
  const Case cases[] = {
      {"Tamsin3", &v7, &v5, true},
      {"Tamsin3", &v5, &v7, false},
      {"Tamsin3", &v7b, &v7, true},
      {"Tamsin3", &v5, &v5, true},
      // A version without a value counts as 0.
      {"Tamsin1", nullptr, &v5, false},
      {"Tamsin1", &none, &v5, false},
      {"Tamsin1", &text, &v5, false},
      {"Tamsin1", nullptr, nullptr, true},
      {"Tamsin1", nullptr, &v0, true},
      {"Tamsin3", &v5, nullptr, true},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    Use({{"NumberInSequence", "12"}});
    // For a null version the feature stays out of the map, which Use has just replaced.
    if (c.version) model.current["ROMVersion"] = c.version;
    // Values from the previous row would otherwise remain, and a row meant to have no value would
    // be compared with an old one.
    model.optionAttributes.clear();
    if (c.current) model.optionAttributes[{"ROMVersion", c.version ? c.version : "", "*Value:"}] = *c.current;
    if (c.reference) model.optionAttributes[{"ROMVersion", "Tamsin2c", "*Value:"}] = *c.reference;
    CJobAttrWriter_MDOC writer(&model, &table);
    // The helper is checked on its own besides the written line, so a failure shows whether the
    // version test or the writing is at fault.
    EXPECT_EQ(writer.IsRomVersionSupported(), c.written) << (c.version ? c.version : "<none>");
    EXPECT_EQ(Run<CJobAttrWriter_MDOC>(kPdlKindPCL), c.written ? Attr("MDOC", "12") : "")
        << (c.version ? c.version : "<none>");
  }
  // The option Tamsin2c itself compares equal.
  Use({{"ROMVersion", "Tamsin2c"}, {"NumberInSequence", "Off"}});
  model.optionAttributes.clear();
  model.optionAttributes[{"ROMVersion", "Tamsin2c", "*Value:"}] = {"20"};
  // The option is written as it stands. Off gets a line like any number; it does not suppress the
  // attribute.
  EXPECT_EQ(Run<CJobAttrWriter_MDOC>(kPdlKindPS), Attr("MDOC", "Off", kPdlKindPS));
  model.current.erase("NumberInSequence");
  // The firmware still passes, so the missing line is due to the unreadable "NumberInSequence"
  // alone.
  EXPECT_EQ(Run<CJobAttrWriter_MDOC>(kPdlKindPS), "");
}

// ------------------------------------------------------------------ MSDA

TEST_F(DuplexFinishWritersTest, MixedSizeRotation) {
  // The state in which "BindPosition" decides the value. Rows change one feature at a time, to
  // show what each does by itself.
  const Settings on = {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"},
                       {"EnableMixSizePrint", "True"}};
  // "BindPosition" matters only when both switches are on: Pattern3 gives no line then, yet gives
  // OFF once "FitToOrientation" is Off. A switch that cannot be read gives no line; it is not
  // taken as Off. A device pattern other than Second also ends the writer, whatever the rest says.
  struct Case {
    Settings changes;  // over `on`; an empty value removes the feature
    const char* bind;  // null: BindPosition cannot be read
    const char* value;
  } cases[] = {
      {{}, "Pattern1", "ROTSEFLAND"},
      {{}, "Pattern2", "ROTLEFPORT"},
      {{}, "Pattern3", nullptr},
      {{{"FitToOrientation", "Off"}}, "Pattern2", "OFF"},
      {{{"EnableMixSizePrint", "False"}}, "Pattern1", "OFF"},
      {{{"FitToOrientation", "Off"}}, "Pattern3", "OFF"},
      {{}, nullptr, nullptr},
      {{{"FitToOrientation", ""}}, "Pattern1", nullptr},
      {{{"EnableMixSizePrint", ""}}, "Pattern1", nullptr},
      {{{"pfsst_MixSizeSettingPattern", "First"}}, "Pattern1", nullptr},
      {{{"pfsst_MixSizeSettingPattern", ""}}, "Pattern1", nullptr},
  };
  for (const auto& c : cases) {
    Settings settings = on;
    if (c.bind) settings["BindPosition"] = c.bind;
    for (const auto& [feature, option] : c.changes) {
      if (option.empty()) {
        settings.erase(feature);
      } else {
        settings[feature] = option;
      }
    }
    Use(settings);
    // Fax jobs must give the same text as normal ones, not merely some output as in the
    // applicability test.
    for (const char* type : {"NormalPrint", "Fax"}) {
      SetJobType(type);
      EXPECT_EQ(Run<CJobAttrWriter_MSDA>(kPdlKindQWL), c.value ? Attr("MSDA", c.value, kPdlKindQWL) : "")
          << Describe(settings) << type;
    }
  }
}

}  // namespace
}  // namespace Kppf
