/*
 * Checks the image-quality writers at three levels. Most tests set options in the fixture's model,
 * run a single writer for a given PDL kind and compare its exact text with lines built by Attr and
 * Var. One test builds whole headers through CJobHeaderGenerator to check which lines appear and
 * in what order. ImageQualityConstraintTest repeats the gated writers over a real manager, where
 * the selectable state comes from constraint rules instead of a list in the model.
 */
#include "framework/jobheader/image_quality_writers.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/jobheader/colour_process_writer.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/cst_fixture.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// The expected JOBATTR line: Attr("TRAP", "ON") gives @PJL SET JOBATTR="@TRAP=ON" and a bare line
// feed. The tests compare whole strings, so a change in quoting or line end shows up in nearly all
// of them.
std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}
// The expected line of a plain PJL variable, without quotes or an at sign; RET and RENDERMODE are
// sent this way.
std::string Var(const std::string& name, const std::string& value) { return "@PJL SET " + name + "=" + value + "\n"; }

class ImageQualityWritersTest : public testing::JobHeaderTest {
 protected:
  using Runner = std::function<std::string(int32_t pdl)>;
  // Hides the writer class behind one function type, so that writers of different classes can
  // share a case table. The lambda runs the writer only when called and so sees the model as it is
  // then; it captures `this` and must not outlive the test.
  template <class W>
  Runner Writer() {
    return [this](int32_t pdl) { return Run<W>(pdl); };
  }
};

// Runs the five macro-made writers through the same options. The lower-case "on" and the empty
// option show that matching is exact and that a readable but unlisted option gives no line.
TEST_F(ImageQualityWritersTest, OnOffWritersSendOnAndOffOnly) {
  struct Case {
    const char* feature;
    const char* code;
    Runner run;
  };
  const std::vector<Case> writers = {
      {"TextSmoothing", "TGRT", Writer<CJobAttrWriter_TGRT>()},
      {"LineSmoothing", "GGRT", Writer<CJobAttrWriter_GGRT>()},
      {"MTFCorrection", "DSHP", Writer<CJobAttrWriter_DSHP>()},
      {"BarcodeMode", "AOTB", Writer<CJobAttrWriter_AOTB>()},
      {"PrintingPeelingPreventionMode", "UNPP", Writer<CJobAttrWriter_UNPP>()},
  };
  for (const Case& w : writers) {
    // Empties the model first, so that the feature is unreadable and no option of the previous
    // writer remains.
    model.current.clear();
    EXPECT_EQ(w.run(kPdlKindPCL), "") << w.code << " unreadable";
    for (const auto& [option, expected] : std::vector<std::pair<std::string, std::string>>{
             {"On", Attr(w.code, "ON")}, {"Off", Attr(w.code, "OFF")}, {"on", ""}, {"Auto", ""}, {"", ""}}) {
      model.current[w.feature] = option;
      EXPECT_EQ(w.run(kPdlKindPCL), expected) << w.code << " " << option;
    }
    // Not a gated writer: a feature the rules disable still sends its value.
    model.current[w.feature] = "On";
    model.notSelectable = {w.feature};
    EXPECT_EQ(w.run(kPdlKindTRNL), Attr(w.code, "ON")) << w.code;
    // Cleared so that the next writer starts with its feature selectable.
    model.notSelectable.clear();
  }
}

// Separates the two reasons for leaving a line out, PDL kind and job type, and marks with `faxToo`
// the two writers that still serve fax jobs.
TEST_F(ImageQualityWritersTest, PostScriptAndFormJobsGetNoLineFaxJobsSome) {
  // Gives each writer an option that yields a line, so an empty result below can come only from
  // the PDL kind or the job type. Trapping is On without a device platform, which keeps the
  // Selvane exception out of play.
  model.current = {{"TextSmoothing", "On"},  {"LineSmoothing", "On"}, {"MTFCorrection", "On"},
                   {"BarcodeMode", "On"},    {"PrintingPeelingPreventionMode", "On"},
                   {"PrintAsGray", "On"},    {"ImageEnhancement", "On"},  {"BitmapSmoothing", "On"},
                   {"OutputColor", "Auto"},  {"TransparentProcessing", "ROP"}, {"Trapping", "On"},
                   {"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Perrin"}, {"AdjustColorBalance", "On"},
                   {"ColorSwitch", "Mono"}};
  struct Case {
    const char* name;
    Runner run;
    bool faxToo;
  };
  const std::vector<Case> writers = {
      {"TGRT", Writer<CJobAttrWriter_TGRT>(), false},
      {"GGRT", Writer<CJobAttrWriter_GGRT>(), false},
      {"DSHP", Writer<CJobAttrWriter_DSHP>(), false},
      {"AOTB", Writer<CJobAttrWriter_AOTB>(), false},
      {"UNPP", Writer<CJobAttrWriter_UNPP>(), false},
      {"PBLK", Writer<CJobAttrWriter_PBLK>(), false},
      {"RET", Writer<CJobAttrWriter_RET>(), false},
      {"IREC", Writer<CJobAttrWriter_IREC>(), false},
      {"RENDERMODE", Writer<CJobAttrWriter_RENDERMODE>(), false},
      {"TRAP", Writer<CJobAttrWriter_TRAP>(), false},
      {"GRGU", Writer<CJobAttrWriter_GRGU>(), false},
      {"FSCM", Writer<CJobAttrWriter_FSCM>(), true},
      {"AdjustColorBalance", Writer<CJobAttrWriter_AdjustColorBalance>(), true},
  };
  for (const Case& w : writers) {
    SetJobType("NormalPrint");
    EXPECT_EQ(w.run(kPdlKindPS), "") << w.name;
    // The three other kinds are accepted by the writers themselves, PBLK included; that PBLK
    // stands in QWL headers only is tested on whole headers further down.
    for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
      const std::string lines = w.run(pdl);
      EXPECT_NE(lines, "") << w.name << " " << pdl;
      EXPECT_EQ(lines.find('\r'), std::string::npos) << w.name;
    }
    // Lower-case "form" is not taken for the form job type, so it still gets lines, while "Form"
    // below gets none.
    for (const char* type : {"SecurePrint", "SaveToMailBox", "form"}) {
      SetJobType(type);
      EXPECT_NE(w.run(kPdlKindPCL), "") << w.name << " " << type;
    }
    SetJobType("Form");
    EXPECT_EQ(w.run(kPdlKindPCL), "") << w.name;
    SetJobType("Fax");
    // Compares only whether there is any output. Of the thirteen writers, FSCM and the colour
    // balance are the ones that answer for fax jobs.
    EXPECT_EQ(w.run(kPdlKindPCL) != "", w.faxToo) << w.name;
  }
}

// PBLK and RET share GatedOnOff, so one case table serves both, and only the line format differs.
// Selectability changes the result for On alone: Off stays OFF, and an unlisted option gives no
// line either way.
TEST_F(ImageQualityWritersTest, PrintAsGrayAndImageEnhancementFollowTheConstraintState) {
  struct Case {
    std::string option;
    bool selectable;
    std::string value;  // "" for no line
  };
  const std::vector<Case> cases = {
      {"On", true, "ON"}, {"On", false, "OFF"}, {"Off", true, "OFF"}, {"Off", false, "OFF"},
      {"Auto", true, ""}, {"Auto", false, ""},
  };
  for (const Case& c : cases) {
    // The whole map is replaced and the disabled list cleared for each case, so that no case
    // depends on the one before.
    model.current = {{"PrintAsGray", c.option}, {"ImageEnhancement", c.option}};
    model.notSelectable.clear();
    if (!c.selectable) model.notSelectable = {"PrintAsGray", "ImageEnhancement"};
    EXPECT_EQ(Run<CJobAttrWriter_PBLK>(kPdlKindQWL), c.value.empty() ? "" : Attr("PBLK", c.value))
        << c.option << " " << c.selectable;
    EXPECT_EQ(Run<CJobAttrWriter_RET>(kPdlKindPCL), c.value.empty() ? "" : Var("RET", c.value))
        << c.option << " " << c.selectable;
  }
  // Each asks about its own feature only.
  model.current = {{"PrintAsGray", "On"}, {"ImageEnhancement", "On"}};
  // Only ImageEnhancement is disabled, so RET falls to OFF while PBLK, asking about PrintAsGray,
  // stays ON.
  model.notSelectable = {"ImageEnhancement"};
  EXPECT_EQ(Run<CJobAttrWriter_PBLK>(kPdlKindQWL), Attr("PBLK", "ON"));
  EXPECT_EQ(Run<CJobAttrWriter_RET>(kPdlKindQWL), Var("RET", "OFF"));
  model.current.clear();
  EXPECT_EQ(Run<CJobAttrWriter_PBLK>(kPdlKindQWL), "");
  EXPECT_EQ(Run<CJobAttrWriter_RET>(kPdlKindQWL), "");
}

// Shows where IREC parts from PBLK and RET: an option that can be read but is not On, even an
// empty one, gives OFF instead of no line. Only a failed read sends nothing.
TEST_F(ImageQualityWritersTest, BitmapSmoothingIsOffForEveryOtherValue) {
  struct Case {
    std::string option;
    bool selectable;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"On", true, Attr("IREC", "ON")},      {"On", false, Attr("IREC", "OFF")},
      {"Off", true, Attr("IREC", "OFF")},    {"Auto", true, Attr("IREC", "OFF")},
      {"", true, Attr("IREC", "OFF")},       {"on", true, Attr("IREC", "OFF")},
  };
  for (const Case& c : cases) {
    model.current = {{"BitmapSmoothing", c.option}};
    model.notSelectable.clear();
    if (!c.selectable) model.notSelectable = {"BitmapSmoothing"};
    EXPECT_EQ(Run<CJobAttrWriter_IREC>(kPdlKindPCL), c.expected) << c.option << " " << c.selectable;
  }
  model.current.clear();
  EXPECT_EQ(Run<CJobAttrWriter_IREC>(kPdlKindPCL), "") << "unreadable";
}

// An unlisted colour such as "Color" or "gray" gives no line, but an unreadable one gives
// GRAYSCALE, so the two cases must stay apart in the writer.
TEST_F(ImageQualityWritersTest, RenderModeOfTheOutputColour) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Auto", Var("RENDERMODE", "COLOR")}, {"Gray", Var("RENDERMODE", "GRAYSCALE")}, {"Color", ""}, {"gray", ""}};
  for (const auto& [option, expected] : cases) {
    model.current = {{"OutputColor", option}};
    EXPECT_EQ(Run<CJobAttrWriter_RENDERMODE>(kPdlKindPCL), expected) << option;
  }
  model.current.clear();
  EXPECT_EQ(Run<CJobAttrWriter_RENDERMODE>(kPdlKindQWL), Var("RENDERMODE", "GRAYSCALE")) << "unreadable";
}

// Automatic is sent as BOTH, so the option and the device keyword do not always match; "rop" shows
// that the lookup is case-sensitive.
TEST_F(ImageQualityWritersTest, TransparencyProcessing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Standard", Attr("FSCM", "NORMAL")}, {"ROP", Attr("FSCM", "ROP")}, {"Automatic", Attr("FSCM", "BOTH")},
      {"Off", ""}, {"rop", ""}};
  for (const auto& [option, expected] : cases) {
    model.current = {{"TransparentProcessing", option}};
    EXPECT_EQ(Run<CJobAttrWriter_FSCM>(kPdlKindPCL), expected) << option;
  }
  model.current.clear();
  EXPECT_EQ(Run<CJobAttrWriter_FSCM>(kPdlKindPCL), "");
}

// Each of the three exceptions is tried alone on Selvane, which shows that one is enough to drop
// the line. All three together on Tamsin still give ON, as they do not count on other platforms,
// and the first case shows that Off is sent before the platform matters.
TEST_F(ImageQualityWritersTest, TrappingOnSelvaneDevicesSkipsGrayHighResolutionAndSmoothedJobs) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string expected;
  };
  const std::string on = Attr("TRAP", "ON");
  const std::vector<Case> cases = {
      {{{"Trapping", "Off"}, {"pfsst_DevicePF", "Selvane"}, {"OutputColor", "Gray"}}, Attr("TRAP", "OFF")},
      {{{"Trapping", "Auto"}}, ""},
      {{{"pfsst_DevicePF", "Tamsin"}}, ""},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Selvane"}}, on},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Selvane"}, {"OutputColor", "Auto"}, {"ImageQuality", "Standard"},
        {"BitmapTextSmoothing", "Off"}},
       on},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Selvane"}, {"OutputColor", "Gray"}}, ""},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Selvane"}, {"ImageQuality", "HighResolution"}}, ""},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Selvane"}, {"BitmapTextSmoothing", "On"}}, ""},
      {{{"Trapping", "On"}, {"pfsst_DevicePF", "Tamsin"}, {"OutputColor", "Gray"}, {"ImageQuality", "HighResolution"},
        {"BitmapTextSmoothing", "On"}},
       on},
      {{{"Trapping", "On"}, {"OutputColor", "Gray"}, {"ImageQuality", "HighResolution"}}, on},  // platform unreadable
  };
  for (const Case& c : cases) {
    model.current = c.settings;
    std::string text;
    // Lists the case's settings for the failure message, since the cases carry no name.
    for (const auto& [feature, option] : c.settings) text += feature + "=" + option + " ";
    EXPECT_EQ(Run<CJobAttrWriter_TRAP>(kPdlKindPCL), c.expected) << text;
  }
}

// Covers the order of decisions in GRGU: the guarantee setting must be readable, the imager must
// be one of the four, and only then can the DVHLED and gray overrides turn the value to Off. So
// "Other" on Perrin gives no line in colour but OFF for a gray job, while a gray job on another
// imager still gives none.
TEST_F(ImageQualityWritersTest, GrayGuaranteeByImagerAndColour) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}}, Attr("GRGU", "TEXT")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}}, Attr("GRGU", "OFF")},
      {{{"GrayGuaranteed", "GraphicOnly"}, {"pfsst_ImagerType", "PerrinV2"}}, Attr("GRGU", "GRAPHICS")},
      {{{"GrayGuaranteed", "TextGraphic"}, {"pfsst_ImagerType", "ZERO"}}, Attr("GRGU", "TEXTGRAPHICS")},
      {{{"GrayGuaranteed", "Off"}, {"pfsst_ImagerType", "DVHLED"}}, Attr("GRGU", "OFF")},
      {{{"GrayGuaranteed", "Other"}, {"pfsst_ImagerType", "Perrin"}}, ""},
      {{{"GrayGuaranteed", "Other"}, {"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}}, Attr("GRGU", "OFF")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Mono"}, {"OutputColor", "Gray"}}, ""},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLaser"}}, ""},
      {{{"GrayGuaranteed", "TextOnly"}}, ""},  // imager type unreadable
      {{{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}}, ""},  // no guarantee setting
      // DVHLED turns it off for standard jobs without guarantee printing and
      // for high-quality jobs.
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLED"}, {"ImageQuality", "Standard"},
        {"GuaranteePrint", "Off"}},
       Attr("GRGU", "OFF")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLED"}, {"ImageQuality", "Standard"},
        {"GuaranteePrint", "On"}},
       Attr("GRGU", "TEXT")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLED"}, {"ImageQuality", "Standard"}},
       Attr("GRGU", "TEXT")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLED"}, {"ImageQuality", "HighQuality"},
        {"GuaranteePrint", "On"}},
       Attr("GRGU", "OFF")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "DVHLED"}, {"ImageQuality", "HighResolution"},
        {"GuaranteePrint", "Off"}},
       Attr("GRGU", "TEXT")},
      {{{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Perrin"}, {"ImageQuality", "HighQuality"}},
       Attr("GRGU", "TEXT")},
  };
  // Assigning the whole map leaves settings absent from a case unreadable. That is how the DVHLED
  // case without GuaranteePrint is made, and it keeps TEXT because a failed read does not count as
  // Off.
  for (const Case& c : cases) {
    model.current = c.settings;
    std::string text;
    for (const auto& [feature, option] : c.settings) text += feature + "=" + option + " ";
    EXPECT_EQ(Run<CJobAttrWriter_GRGU>(kPdlKindPCL), c.expected) << text;
  }
}

// Checks presence and order in complete headers. The options are chosen so that each listed writer
// has something to send, and ColorSwitch Mono makes AJKH the first colour-balance line.
TEST_F(ImageQualityWritersTest, LinesStandAtTheirPlacesInTheHeader) {
  model.current = {{"OutputColor", "Auto"},     {"ImageEnhancement", "On"},  {"AdjustColorBalance", "On"},
                   {"ColorSwitch", "Mono"},     {"BitmapSmoothing", "Off"},  {"Trapping", "Off"},
                   {"MTFCorrection", "On"},     {"TextSmoothing", "On"},     {"LineSmoothing", "Off"},
                   {"BarcodeMode", "Off"},      {"PrintAsGray", "Off"},      {"pfsst_ImagerType", "Perrin"},
                   {"GrayGuaranteed", "TextOnly"}, {"TransparentProcessing", "Automatic"},
                   {"PrintingPeelingPreventionMode", "On"}, {"ImageAdjustmentMode", "Recommended"},
                   {"GraphicsMode", "General"}, {"ImageQuality", "Standard"}, {"ImageType", "Standard"},
                   {"GuaranteePrint", "Off"}};
  // In header order; PBLK for QWL jobs only. TCPR 24 is the main table's rule 1.
  const std::vector<std::string> lines = {
      Var("RENDERMODE", "COLOR"), Var("RET", "ON"),        Attr("AJKH", "3"),     Attr("IREC", "OFF"),
      Attr("TRAP", "OFF"),        Attr("DSHP", "ON"),      Attr("TGRT", "ON"),    Attr("GGRT", "OFF"),
      Attr("AOTB", "OFF"),        Attr("PBLK", "OFF"),     Attr("TCPR", "24"),    Attr("GRGU", "TEXT"),
      Attr("FSCM", "BOTH"),       Attr("UNPP", "ON")};
  for (const std::string kind : {"QWL", "PCL", "TRNL", "PS"}) {
    // The generator is not handed a PDL kind here, so the kind is set as an option in the model.
    model.current["PDLKind"] = kind;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    std::string header;
    ASSERT_TRUE(generator.BuildHeader(header));
    size_t last = 0;
    for (const std::string& line : lines) {
      // Searching with a leading line feed matches only at the start of a line. `at` is then the
      // position of that line feed, which for neighbouring lines is the one ending the previous
      // line, so positions still rise strictly.
      const size_t at = header.find("\n" + line);
      // TRNL jobs have no adjustment, so no colour-processing rule fits.
      if (kind == "PS" || (kind != "QWL" && line == Attr("PBLK", "OFF")) ||
          (kind == "TRNL" && line == Attr("TCPR", "24"))) {
        EXPECT_EQ(at, std::string::npos) << kind << " " << line;
        // Leaves `last` alone, so the next line is compared with the last one that was found.
        continue;
      }
      // Must stop the test on a miss: npos is the largest size_t, so the order check would pass
      // and every later line would then fail against it.
      ASSERT_NE(at, std::string::npos) << kind << " " << line;
      EXPECT_GT(at, last) << kind << " " << line;
      last = at;
    }
  }
}

// The gated writers over a real manager: a rule that dims the feature while
// the job is gray makes its constraint state disabled.
class ImageQualityConstraintTest : public testing::CstModelTest {
 protected:
  void SetUp() override {
    testing::CstModelTest::SetUp();
    testing::DescriptionBuilder d;
    d.Feature("OutputColor", {"Auto", "Gray"});
    for (const char* feature : {"PrintAsGray", "ImageEnhancement", "BitmapSmoothing"}) {
      d.Feature(feature, {"Off", "On"});
      // Each feature gets a rule set under its own name, such as DimPrintAsGray, but all three
      // hang on the same condition, OutputColor Gray. One change of colour therefore disables all
      // of them together.
      d.Rules(std::string("Dim") + feature,
              {"LIST(" + std::string(feature) + ",DIMOUT,NONE)", "LIST(OutputColor.LIST(Gray),NORMAL,NONE)"});
    }
    Start(d);
    // The table gets the same manager that Run hands to the writers, so both of a writer's sources
    // describe one job.
    table_.SetModel(manager_.get());
  }
  template <class W>
  std::string Run(int32_t pdl) {
    // Refreshed before each run so that the gated writers see states that match the options set
    // last. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(manager_->RefreshConstraintStates());
    W writer(manager_.get(), &table_);
    std::string out;
    writer.RunWithLineEnd(out, pdl);
    return out;
  }
  CJobInfoTable table_;
};

// The three features stay On throughout and only the colour changes, so the move from ON to OFF
// comes from the constraint state and not from the options.
TEST_F(ImageQualityConstraintTest, DisabledFeaturesSendOff) {
  for (const char* feature : {"PrintAsGray", "ImageEnhancement", "BitmapSmoothing"}) SetCurrent(feature, "On");
  SetCurrent("OutputColor", "Auto");
  ASSERT_TRUE(manager_->RefreshConstraintStates());
  // Checks the rule itself before the writers, so that a failure here points to the constraint
  // setup and not to the mapping.
  ASSERT_TRUE(manager_->IsFeatureSelectable("PrintAsGray"));
  EXPECT_EQ(Run<CJobAttrWriter_PBLK>(kPdlKindQWL), Attr("PBLK", "ON"));
  EXPECT_EQ(Run<CJobAttrWriter_RET>(kPdlKindQWL), Var("RET", "ON"));
  EXPECT_EQ(Run<CJobAttrWriter_IREC>(kPdlKindQWL), Attr("IREC", "ON"));
  SetCurrent("OutputColor", "Gray");
  ASSERT_TRUE(manager_->RefreshConstraintStates());
  ASSERT_FALSE(manager_->IsFeatureSelectable("PrintAsGray"));
  EXPECT_EQ(Run<CJobAttrWriter_PBLK>(kPdlKindQWL), Attr("PBLK", "OFF"));
  EXPECT_EQ(Run<CJobAttrWriter_RET>(kPdlKindQWL), Var("RET", "OFF"));
  EXPECT_EQ(Run<CJobAttrWriter_IREC>(kPdlKindQWL), Attr("IREC", "OFF"));
}

// Starts each test from a job that sends all twelve rows with value 3: the switch is On, the
// densities are 0 and ColorSwitch is absent, so the job does not count as monochrome.
class ColourBalanceWriterTest : public testing::JobHeaderTest {
 protected:
  // Also called inside a test to restore the baseline. It resets the switch and the twelve
  // densities but leaves other options, such as ColorSwitch, as they are.
  void SetUp() override {
    model.current["AdjustColorBalance"] = "On";
    for (const ColorBalanceRow& row : kColorBalanceTable) model.current[row.feature] = "0";
  }
  std::string Write() { return Run<CJobAttrWriter_AdjustColorBalance>(kPdlKindPCL); }
  // The lines of rows first .. last, each with `value` unless `values` names it.
  static std::string Rows(int first, int last, const std::map<int, int>& values = {}) {
    std::string out;
    for (int row = first; row <= last; ++row) {
      auto it = values.find(row);
      out += Attr(kColorBalanceTable[row].code, std::to_string(it == values.end() ? 3 : it->second));
    }
    return out;
  }
};

// Tries both ends of the accepted range. Density -3 in row 0 is sent as 0, 2 in row 7 as 5 and 3
// in row 11 as 6, while the other rows stay at 3.
TEST_F(ColourBalanceWriterTest, AllRowsInTableOrder) {
  EXPECT_EQ(Write(), Rows(0, 11));
  model.current["HighDensity_Cyan"] = "-3";
  model.current["MiddleDensity_Yellow"] = "2";
  model.current["LowDensity_Black"] = "3";
  EXPECT_EQ(Write(), Rows(0, 11, {{0, 0}, {7, 5}, {11, 6}}));
}

// The writer stops at the bad row, so `lastWritten` is the row before it: LowDensity_Magenta is
// row 5 and gives 4, HighDensity_Black is row 9 and gives 8, HighDensity_Cyan is row 0 and gives
// -1. 2147483647 would overflow if 3 were added before the range check.
TEST_F(ColourBalanceWriterTest, StopsAtTheFirstDensityOutOfRange) {
  struct Case {
    const char* feature;
    const char* density;
    int lastWritten;  // -1 for no line
  };
  const std::vector<Case> cases = {
      {"LowDensity_Magenta", "4", 4},   {"LowDensity_Magenta", "-4", 4}, {"HighDensity_Cyan", "7", -1},
      {"LowDensity_Black", "-100", 10}, {"HighDensity_Black", "2147483647", 8},
      {"MiddleDensity_Cyan", "-2147483648", 0},
  };
  for (const Case& c : cases) {
    // Puts back the density that the previous case spoiled; otherwise its row could stop the loop
    // before the one under test.
    SetUp();
    model.current[c.feature] = c.density;
    EXPECT_EQ(Write(), c.lastWritten < 0 ? "" : Rows(0, c.lastWritten)) << c.feature << " " << c.density;
  }
}

// The 9 in row 0 acts as a probe: read, it would end the loop at once. A monochrome job starts at
// row 9 and does not meet it, whereas the same model with ColorSwitch Color sends nothing. Density
// -1 in row 10 is sent as 2.
TEST_F(ColourBalanceWriterTest, MonochromeJobsSendTheBlackRows) {
  model.current["ColorSwitch"] = "Mono";
  model.current["HighDensity_Cyan"] = "9";  // never read
  model.current["MiddleDensity_Black"] = "-1";
  EXPECT_EQ(Write(), Rows(9, 11, {{10, 2}}));
  model.current["ColorSwitch"] = "Color";
  EXPECT_EQ(Write(), "");
  model.current["HighDensity_Cyan"] = "0";
  EXPECT_EQ(Write(), Rows(0, 11, {{10, 2}}));
}

// The colour rows hold 9, which would stop the loop if read, yet a fax job sends them as 3. Black
// rows are still read and checked: density 1 in row 9 gives 4, and 5 in row 11 ends the output
// after row 10. Mono moves the start to row 9 for fax jobs as well.
TEST_F(ColourBalanceWriterTest, FaxJobsSendThreeForTheColourRows) {
  SetJobType("Fax");
  for (int row = 0; row < kColorBalanceFirstBlackRow; ++row) model.current[kColorBalanceTable[row].feature] = "9";
  model.current["HighDensity_Black"] = "1";
  EXPECT_EQ(Write(), Rows(0, 11, {{9, 4}}));
  model.current["LowDensity_Black"] = "5";
  EXPECT_EQ(Write(), Rows(0, 10, {{9, 4}})) << "the black rows are read";
  model.current["ColorSwitch"] = "Mono";
  EXPECT_EQ(Write(), Rows(9, 10, {{9, 4}}));
}

// The densities are all valid here, so only the switch can hold the lines back. It must read
// exactly "On"; a missing switch counts like any other option.
TEST_F(ColourBalanceWriterTest, NothingUnlessAdjustColorBalanceIsOn) {
  for (const char* option : {"Off", "on", ""}) {
    model.current["AdjustColorBalance"] = option;
    EXPECT_EQ(Write(), "") << option;
  }
  model.current.erase("AdjustColorBalance");
  EXPECT_EQ(Write(), "");
}

// A missing density neither ends the output nor skips its row, unlike one out of range. Rows 2 and
// 9 are sent as 3, so the result equals that of the untouched baseline.
TEST_F(ColourBalanceWriterTest, UnreadableDensitiesCountAsZero) {
  model.current.erase("LowDensity_Cyan");
  model.current.erase("HighDensity_Black");
  EXPECT_EQ(Write(), Rows(0, 11));
}

}  // namespace
}  // namespace Kppf
