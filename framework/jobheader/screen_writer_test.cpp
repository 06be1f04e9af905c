/*
 * Checks the writer by comparing its whole output, line order included, with expected text. The
 * two table tests read the rules from screen_rules.txt, list the keys that settings can produce,
 * find for each rule a key that reaches it first, and turn that key back into option names to run
 * the writer with. The remaining tests fix single decisions: red title, barcode mode, job kinds,
 * adjustment and intent, and what unreadable or unknown options lead to. After StartWithout they
 * set again the options they depend on.
 */
#include "framework/jobheader/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/testing/image_writer_fixture.h"
#include "framework/testing/rule_table_text_helpers.h"

namespace Kppf {
namespace {

using testing::AttrLine;
using testing::MaskValue;
using testing::TextRule;
using testing::Triple;

class ScreenWriterTest : public testing::ImageWriterTest {
 protected:
  std::string Write(int32_t pdlKind = kPdlKindPCL) { return Run<CJobAttrWriter_TSCR>(pdlKind); }
};

// Mirrors the writer's rule that a 0 gives no line: {5, 0, 5} yields a TSCR and an ISCR line. The
// loop reads three values, so a shorter vector would be read past its end.
std::string Lines(const std::array<const char*, 3>& codes, const std::vector<unsigned>& values) {
  std::string out;
  for (size_t i = 0; i < 3; ++i) {
    if (values[i] != 0) out += AttrLine(codes[i], std::to_string(values[i]));
  }
  return out;
}
std::string Screens(const std::vector<unsigned>& values) { return Lines({"TSCR", "GSCR", "ISCR"}, values); }
std::string Curves(const std::vector<unsigned>& values) { return Lines({"TTRC", "GTRC", "ITRC"}, values); }
// Curves follow the screens because the writer sends them in that order. This suits rules that use
// the same numbers for both.
std::string Both(unsigned text, unsigned graphics, unsigned image) {
  return Screens({text, graphics, image}) + Curves({text, graphics, image});
}

// A screen key by its codes, in the order Adjust, Colour, Quality, Type,
// Screen, Guarantee, Halftone, Intent.
using Codes = std::array<unsigned, 8>;

// Repeats the fitting test on the text form of a rule, without calling RuleFits, so that the two
// can disagree. Screen mask 13 against code 4 gives 4 and fits; against code 2 it gives 0 and
// rejects the rule.
bool TextRuleFits(const TextRule& rule, const Codes& codes) {
  for (size_t f = 0; f < 8; ++f) {
    if ((MaskValue(rule.masks[f], 0x0FFF) & codes[f]) == 0) return false;
  }
  return true;
}

// Every key the settings of a PCL job can give: Intent other than 64 only
// under the ICM adjustment, Guarantee 2 for high quality and high
// resolution.
std::vector<Codes> ReachableKeys() {
  // The loops give 8 pairs of adjust and intent, 2 colours, 6 pairs of quality and guarantee, 7
  // types, 4 screens and 2 halftones, which makes 5376 keys.
  std::vector<Codes> keys;
  for (unsigned adjust : {1, 2, 4, 8})
    for (unsigned intent : {1, 2, 4, 8, 64}) {
      // Leaves five intents for adjust 2 and only intent 64 for adjust 1, 4 and 8.
      if (adjust != 2 && intent != 64) continue;
      for (unsigned colour : {1, 2})
        for (unsigned quality : {1, 2, 4, 8})
          for (unsigned type : {1, 2, 4, 8, 16, 32, 64})
            for (unsigned screen : {1, 2, 4, 8})
              for (unsigned guarantee : {1, 2}) {
                // BuildKey sets guarantee to Off for these two qualities, so a key with guarantee
                // 1 could not come from any settings.
                if ((quality == 2 || quality == 4) && guarantee != 2) continue;
                for (unsigned halftone : {1, 2})
                  keys.push_back({adjust, colour, quality, type, screen, guarantee, halftone, intent});
              }
    }
  return keys;
}

// For each rule the first reachable key whose first fitting rule it is.
std::vector<std::optional<Codes>> KeysHittingEachRule(const std::vector<TextRule>& rules,
                                                      const std::vector<Codes>& keys) {
  // A rule hidden behind earlier ones keeps an empty entry, which the tests report as unreachable.
  std::vector<std::optional<Codes>> hits(rules.size());
  for (const Codes& codes : keys) {
    for (size_t i = 0; i < rules.size(); ++i) {
      if (!TextRuleFits(rules[i], codes)) continue;
      if (!hits[i]) hits[i] = codes;
      // Leaving at the first fit copies the writer's search; without it a key would also be
      // credited to later rules that the writer does not get to for that key.
      break;
    }
  }
  return hits;
}

// Translates a code back into the option that produces it, one map for each field in the order of
// Codes. A new code in ReachableKeys needs an entry here, since at() throws for a missing one.
const std::array<std::map<unsigned, std::string>, 8> kOptionOfCode = {{
    {{1, "Recommended"}, {2, "ICMAdjustment"}, {4, "CMSAdjustment"}, {8, "ComplementaryColorConversion"}},
    {{1, "Auto"}, {2, "Gray"}},
    {{1, "Standard"}, {2, "HighQuality"}, {4, "HighResolution"}, {8, "HalfSpeed"}},
    {{1, "Standard"}, {2, "Photo"}, {4, "Presentation"}, {8, "Web"}, {16, "CAD"}, {32, "POP"}, {64, "Off"}},
    {{1, "Auto"}, {2, "Fineness"}, {4, "Standard"}, {8, "Gradation"}},
    {{1, "On"}, {2, "Off"}},
    {{1, "On"}, {2, "Off"}},
    {{1, "Saturate"}, {2, "Contrast"}, {4, "ColorIMetric"}, {8, "AbsColorIMetric"}, {64, "Perceptual"}},
}};
// Must stay in the same order as kOptionOfCode, because both are indexed by the field number.
const std::array<const char*, 8> kFeatureOfField = {"ImageAdjustmentMode", "OutputColor", "ImageQuality",
                                                    "ImageType",           "Screen",      "GuaranteePrint",
                                                    "HalftonePrint",       "ICMIntent"};

// Imager and table are kept apart because their names can differ: DVHLED is looked up in the
// Perrin table.
struct TableRun {
  std::string imager;
  std::string platform;
  std::string table;  // in screen_rules.txt
};

TEST_F(ScreenWriterTest, EveryRuleOfEveryTableGivesItsValues) {
  const testing::TextTables text = testing::ReadTextTables("screen_rules.txt", 8);
  const std::vector<Codes> reachable = ReachableKeys();
  // SelvaneTRC runs on both platforms: on Selvane the curves are expected after the screens, on
  // the other one the same rules must give screens alone.
  const std::vector<TableRun> runs = {
      {"Perrin", "Tamsin", "Perrin"},       {"DVHLED", "Tamsin", "Perrin"},    {"DVHLaser", "Tamsin", "DVHLaser"},
      {"ZERO", "Tamsin", "ZERO"},           {"PerrinV2", "Tamsin", "PerrinV2"}, {"SelvaneTRC", "Selvane", "SelvaneTRC"},
      {"SelvaneTRC", "Tamsin", "SelvaneTRC"}};
  for (const TableRun& run : runs) {
    const std::vector<TextRule>& rules = text.at(run.table);
    const std::vector<std::optional<Codes>> keys = KeysHittingEachRule(rules, reachable);
    Set({{"pfsst_ImagerType", run.imager}, {"pfsst_DevicePF", run.platform}});
    for (size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(run.imager + " on " + run.platform + " rule " + std::to_string(i + 1));
      // Stops the test before the empty optional is dereferenced below. It also catches a rule
      // that no combination of settings can reach.
      ASSERT_TRUE(keys[i].has_value()) << "no setting reaches the rule";
      // Sets all eight features for each rule, so nothing is left over from the rule before.
      for (size_t f = 0; f < 8; ++f) SetCurrent(kFeatureOfField[f], kOptionOfCode[f].at((*keys[i])[f]));
      // The first group of values holds the screens, the second, where there is one, the curves.
      std::string expected = Screens(Triple(rules[i].values.at(0)));
      if (run.platform == "Selvane" && rules[i].values.size() > 1) expected += Curves(Triple(rules[i].values[1]));
      EXPECT_EQ(Write(), expected);
    }
  }
}

// Monochrome imagers force Adjust 1, Colour Gray, Type 1 and Intent 64, so
// the key's other four fields pick the rule whatever the colour settings.
TEST_F(ScreenWriterTest, EveryMonoRuleGivesItsValuesWithTheKeyForced) {
  const testing::TextTables text = testing::ReadTextTables("screen_rules.txt", 8);
  std::vector<Codes> reachable;
  for (const Codes& codes : ReachableKeys()) {
    // Keeps only keys that agree with the four forced fields. Of the 5376 keys 48 remain: 6 pairs
    // of quality and guarantee, 4 screens and 2 halftones.
    if (codes[0] == 1 && codes[1] == 2 && codes[3] == 1 && codes[7] == 64) reachable.push_back(codes);
  }
  for (const auto& [platform, table] : std::vector<std::pair<std::string, std::string>>{
           {"Tamsin", "Mono"}, {"Selvane", "MonoSelvane"}}) {
    const std::vector<TextRule>& rules = text.at(table);
    const std::vector<std::optional<Codes>> keys = KeysHittingEachRule(rules, reachable);
    // Colour settings that would fit no rule unless forced.
    Set({{"pfsst_ImagerType", "Mono"}, {"pfsst_DevicePF", platform}, {"ImageAdjustmentMode", "Manual"},
         {"OutputColor", "Color"}, {"ImageType", "Poster"}, {"ICMIntent", "Saturate"}});
    for (size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(table + " rule " + std::to_string(i + 1));
      ASSERT_TRUE(keys[i].has_value());
      // Sets quality, screen, guarantee and halftone only. The other four features keep the
      // settings from above, so a match shows that the writer replaced them.
      for (size_t f : {2, 4, 5, 6}) SetCurrent(kFeatureOfField[f], kOptionOfCode[f].at((*keys[i])[f]));
      std::string expected = Screens(Triple(rules[i].values.at(0)));
      if (platform == "Selvane") expected += Curves(Triple(rules[i].values.at(1)));
      EXPECT_EQ(Write(), expected);
    }
  }
}

TEST_F(ScreenWriterTest, RedTitleRuleOnSelvaneDevices) {
  const testing::TextTables text = testing::ReadTextTables("screen_rules.txt", 8);
  const TextRule& rule = text.at("RedTitle").at(0);
  const std::string all75 = Screens(Triple(rule.values.at(0))) + Curves(Triple(rule.values.at(1)));
  // A key that no imager table fits: only the red-title rule can answer.
  Set({{"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}, {"pfsst_ImagerType", "Laser"},
       {"ImageType", "Poster"}});
  // Poster gives type 0, which would fail the rule, so each of these ten titles must bring a type
  // code of its own.
  for (int n = 1; n <= 10; ++n) {
    SetCurrent("ImageType_RedTitle", "RT" + std::to_string(n));
    EXPECT_EQ(Write(), all75) << n;
  }
  // RT11 keeps the Type of ImageType: 0 for Poster, 1 for Standard.
  SetCurrent("ImageType_RedTitle", "RT11");
  EXPECT_EQ(Write(), "");
  SetCurrent("ImageType", "Standard");
  EXPECT_EQ(Write(), all75);
  // Any key field of 0 fits nothing, not even the red-title rule.
  SetCurrent("OutputColor", "Color");
  EXPECT_EQ(Write(), "");
  // Puts the colour back so that the next empty result can come only from the halftone setting.
  SetCurrent("OutputColor", "Auto");
  SetCurrent("HalftonePrint", "Partly");
  EXPECT_EQ(Write(), "");
  SetCurrent("HalftonePrint", "On");
  // Off a Selvane device the imager table applies (Perrin rule 8 here).
  Set({{"pfsst_DevicePF", "Tamsin"}, {"pfsst_ImagerType", "Perrin"}});
  EXPECT_EQ(Write(), Screens({5, 5, 5}));
  // Without ImageType_RedTitle the Type of ImageType stays.
  StartWithout({"ImageType_RedTitle"});
  // Photo has type code 2, which is enough for the open mask; Poster then brings back the 0 and
  // the empty result.
  Set({{"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}, {"ImageType", "Photo"}});
  EXPECT_EQ(Write(), all75);
  SetCurrent("ImageType", "Poster");
  EXPECT_EQ(Write(), "");
}

TEST_F(ScreenWriterTest, PostScriptFaxAndFormJobsGetNothing) {
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"GuaranteePrint", "On"}});
  // Shows that these settings do produce lines, so the empty results below come from the job kind
  // and not from the key.
  ASSERT_EQ(Write(), Screens({1, 1, 1}));
  // Barcode mode On is tried as well, because the kind and job type must be refused before the
  // fixed screens are sent.
  for (const std::string barcode : {"Off", "On"}) {
    SetCurrent("BarcodeMode", barcode);
    EXPECT_EQ(Write(kPdlKindPS), "") << barcode;
    for (const char* type : {"Fax", "Form"}) {
      SetJobType(type);
      EXPECT_EQ(Write(), "") << type << " " << barcode;
    }
    SetJobType("SamplePrint");
    EXPECT_NE(Write(), "") << barcode;
  }
}

TEST_F(ScreenWriterTest, BarcodeModeSendsScreenTwelveWhateverTheRest) {
  const std::string twelve = Screens({12, 12, 12});
  Set({{"BarcodeMode", "On"}, {"pfsst_DevicePF", "Selvane"}, {"OutputColor", "Color"}});
  // Laser has no table, and colour Color fits no rule, so only the barcode branch can give these
  // lines.
  for (const std::string imager : {"SelvaneTRC", "Mono", "Perrin", "Laser"}) {
    SetCurrent("pfsst_ImagerType", imager);
    for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) EXPECT_EQ(Write(pdl), twelve) << imager << pdl;
  }
  // Barcode mode must also win over red title, which would send 75 on this platform.
  SetCurrent("pfsst_RedTitle", "On");
  EXPECT_EQ(Write(), twelve);
  // The barcode branch comes before the platform and imager are read, so it works without either
  // of them.
  StartWithout({"pfsst_DevicePF", "pfsst_ImagerType", "OutputColor"});
  SetCurrent("BarcodeMode", "On");
  EXPECT_EQ(Write(), twelve);
}

TEST_F(ScreenWriterTest, TrnlJobsHaveNoAdjustmentAndWriteOnlyBarcodeLines) {
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"GuaranteePrint", "On"}});
  ASSERT_EQ(Write(kPdlKindPCL), Screens({1, 1, 1}));
  EXPECT_EQ(Write(kPdlKindTRNL), "");
  // Mono rule 1 below needs screen code 2; with the Auto screen that table would have no rule for
  // standard quality.
  SetCurrent("Screen", "Fineness");
  for (const std::string imager : {"Perrin", "DVHLaser", "ZERO", "PerrinV2", "SelvaneTRC"}) {
    SetCurrent("pfsst_ImagerType", imager);
    EXPECT_EQ(Write(kPdlKindTRNL), "") << imager;
  }
  // Monochrome imagers force Adjust 1, so their rules still apply (Mono rule 1).
  SetCurrent("pfsst_ImagerType", "Mono");
  EXPECT_EQ(Write(kPdlKindTRNL), Screens({2, 2, 2}));
  SetCurrent("BarcodeMode", "On");
  EXPECT_EQ(Write(kPdlKindTRNL), Screens({12, 12, 12}));
}

TEST_F(ScreenWriterTest, AdjustmentAndIntentByPdlKind) {
  struct Case {
    int32_t pdl;
    std::string graphics, adjustment, intent, expected;
  };
  // SelvaneTRC on Selvane, colour Auto, Type Standard, Screen Auto.
  const std::vector<Case> cases = {
      {kPdlKindPCL, "General", "Recommended", "Contrast", Both(11, 11, 12)},
      {kPdlKindPCL, "General", "ICMAdjustment", "Contrast", Both(25, 25, 26)},
      {kPdlKindPCL, "General", "ICMAdjustment", "Saturate", Both(29, 29, 30)},
      {kPdlKindPCL, "General", "ICMAdjustment", "Perceptual", ""},
      {kPdlKindPCL, "Expert", "CMSAdjustment", "Contrast", Both(23, 23, 24)},
      {kPdlKindPCL, "General", "ComplementaryColorConversion", "Contrast", Both(31, 31, 31)},
      {kPdlKindPCL, "General", "Manual", "Contrast", ""},
      {kPdlKindQWL, "General", "ICMAdjustment", "Contrast", Both(11, 11, 12)},
      {kPdlKindQWL, "Expert", "ICMAdjustment", "Saturate", Both(29, 29, 30)},
      {kPdlKindQWL, "Expert", "ICMAdjustment", "Perceptual", ""},
      {kPdlKindQWL, "Expert", "Recommended", "Saturate", ""},
      {kPdlKindQWL, "Expert", "CMSAdjustment", "Saturate", Both(23, 23, 24)},
      {kPdlKindQWL, "Expert", "ComplementaryColorConversion", "Saturate", Both(31, 31, 31)},
      {kPdlKindQWL, "Custom", "ICMAdjustment", "Saturate", ""},
      {kPdlKindTRNL, "General", "Recommended", "Saturate", ""},
  };
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"pfsst_DevicePF", "Selvane"}});
  for (const Case& c : cases) {
    // For PCL the adjustment mode decides whatever the graphics mode is. For QWL the General mode
    // gives adjust 1 even with ICMAdjustment set, hence 11, 11, 12 from rule 5, and Expert lets
    // the adjustment through. Intent Contrast is code 2, so under ICM it picks rule 15 with 25,
    // 25, 26.
    Set({{"GraphicsMode", c.graphics}, {"ImageAdjustmentMode", c.adjustment}, {"ICMIntent", c.intent}});
    EXPECT_EQ(Write(c.pdl), c.expected) << c.pdl << " " << c.graphics << " " << c.adjustment << " " << c.intent;
  }
  // Unreadable intent after the ICM adjustment stays 64; unreadable modes
  // leave Adjust 0.
  const std::vector<std::pair<std::string, int32_t>> missing = {
      {"ICMIntent", kPdlKindPCL}, {"ImageAdjustmentMode", kPdlKindPCL}, {"GraphicsMode", kPdlKindQWL}};
  for (const auto& [feature, pdl] : missing) {
    StartWithout({feature});
    Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"pfsst_DevicePF", "Selvane"}});
    for (const auto& [other, option] : std::map<std::string, std::string>{
             {"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "ICMAdjustment"}, {"ICMIntent", "Saturate"}}) {
      // The removed feature is skipped, since setting it here would make it readable again.
      if (other != feature) SetCurrent(other, option);
    }
    EXPECT_EQ(Write(pdl), "") << feature;
  }
  // The counterpart to the missing intent above: with screen Fineness the code 64 is accepted, so
  // the lines appear.
  StartWithout({"ICMIntent"});
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"pfsst_DevicePF", "Selvane"}, {"Screen", "Fineness"},
       {"ImageAdjustmentMode", "ICMAdjustment"}});
  EXPECT_EQ(Write(), Both(61, 61, 61)) << "rule 18 takes any intent";
}

TEST_F(ScreenWriterTest, ColourSettings) {
  // Perrin rule 4: Adjust 1, Gray, Standard, guarantee On.
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"GuaranteePrint", "On"}});
  EXPECT_EQ(Write(), Screens({1, 1, 1}));
  SetCurrent("OutputColor", "Color");
  // Color is readable but has no code, so the key's colour is 0; the missing option below is
  // treated as Gray instead.
  EXPECT_EQ(Write(), "");
  StartWithout({"OutputColor"});
  Set({{"pfsst_ImagerType", "Perrin"}, {"GuaranteePrint", "On"}});
  EXPECT_EQ(Write(), Screens({1, 1, 1})) << "unreadable colour counts as Gray";
}

TEST_F(ScreenWriterTest, AllZeroRuleEndsTheSearch) {
  // Perrin rule 5 sends nothing; the ZERO table's rule 5 sends 1.
  Set({{"OutputColor", "Gray"}, {"ImageQuality", "Standard"}, {"GuaranteePrint", "Off"}, {"HalftonePrint", "Off"}});
  SetCurrent("pfsst_ImagerType", "Perrin");
  EXPECT_EQ(Write(), "");
  SetCurrent("pfsst_ImagerType", "ZERO");
  EXPECT_EQ(Write(), Screens({1, 1, 1}));

  // Both rules fit the key, and the first holds only zeros. A search that skipped it would send
  // the 9 of the second.
  const ScreenRule any = {0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0, 0, 0, 0, 0, 0};
  ScreenRule second = any;
  second.tscr = second.ttrc = 9;
  const std::vector<ScreenRule> rules = {any, second};
  ScreenRule key = {1, 1, 1, 1, 1, 1, 1, 64, 0, 0, 0, 0, 0, 0};
  CJobAttrWriter_TSCR writer(manager_.get(), &table_);
  std::string out;
  // A full run comes first and its output is thrown away, so the direct calls below use a writer
  // that has already been run for a PCL job.
  writer.RunWithLineEnd(out, kPdlKindPCL);
  out.clear();
  writer.WriteFirstMatch(out, rules.data(), 2, key);
  EXPECT_EQ(out, "");
  // Starting one element further on leaves only the second rule. Its curve number 9 must not show
  // up in the output.
  writer.WriteFirstMatch(out, rules.data() + 1, 1, key);
  EXPECT_EQ(out, AttrLine("TSCR", "9")) << "no tone curve off Selvane";
  out.clear();
  // Neither a count of 0 nor, two lines on, a key with halftone 0 may write, so one check of out
  // covers both calls.
  writer.WriteFirstMatch(out, rules.data() + 1, 0, key);
  key.halftone = 0;
  writer.WriteFirstMatch(out, rules.data() + 1, 1, key);
  EXPECT_EQ(out, "");
}

TEST_F(ScreenWriterTest, LeafwisePrintTurnsAutoScreenIntoFineness) {
  // Perrin rules 1 (screen Auto or Standard) and 2 (Fineness).
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"GuaranteePrint", "Off"}, {"HalftonePrint", "On"}});
  struct Case {
    std::string screen, leafwise, expected;
  };
  // Only Auto is turned into Fineness, moving from rule 1 (5) to rule 2 (3). Coarse has no code,
  // and LeafwisePrint does not rescue it because 0 is not Auto.
  const std::vector<Case> cases = {
      {"Auto", "Off", Screens({5, 5, 5})},     {"Auto", "On", Screens({3, 3, 3})},
      {"Fineness", "Off", Screens({3, 3, 3})}, {"Standard", "On", Screens({5, 5, 5})},
      {"Gradation", "On", Screens({6, 6, 6})}, {"Coarse", "On", ""},
  };
  for (const Case& c : cases) {
    Set({{"Screen", c.screen}, {"LeafwisePrint", c.leafwise}});
    EXPECT_EQ(Write(), c.expected) << c.screen << " " << c.leafwise;
  }
  StartWithout({"Screen"});
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"LeafwisePrint", "On"}, {"HalftonePrint", "On"}});
  EXPECT_EQ(Write(), "") << "without a screen the key's Screen stays 0";
}

TEST_F(ScreenWriterTest, GuaranteeIsOffForHighQualityAndHighResolution) {
  struct Case {
    std::string quality, guarantee, expected;
  };
  // Perrin, colour Auto, Type Standard, Screen Auto.
  const std::vector<Case> cases = {
      {"HighQuality", "On", Screens({5, 5, 5})},      // rule 8 needs guarantee Off
      {"HighQuality", "Partly", Screens({5, 5, 5})},
      {"HighResolution", "Partly", Screens({2, 2, 2})},  // rule 37
      {"Standard", "On", Screens({1, 1, 1})},            // rule 31
      {"Standard", "Off", Screens({5, 5, 5})},           // rule 8
      {"Standard", "Partly", ""},
      {"HalfSpeed", "Partly", ""},
  };
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}});
  for (const Case& c : cases) {
    Set({{"ImageQuality", c.quality}, {"GuaranteePrint", c.guarantee}});
    EXPECT_EQ(Write(), c.expected) << c.quality << " " << c.guarantee;
  }
  // With the option missing, guarantee becomes Off and rule 8 gives 5; read as On it would have
  // been rule 31 with 1.
  StartWithout({"GuaranteePrint"});
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}});
  EXPECT_EQ(Write(), Screens({5, 5, 5})) << "unreadable guarantee counts as Off";
}

TEST_F(ScreenWriterTest, UnreadableOrUnknownDeviceKeysWriteNothing) {
  Set({{"pfsst_ImagerType", "Laser"}, {"OutputColor", "Gray"}, {"GuaranteePrint", "On"}});
  EXPECT_EQ(Write(), "");
  // The first two names stop the writer before any table is searched; the other three leave a 0 in
  // the key, which even an open mask rejects.
  for (const std::string missing : {"pfsst_DevicePF", "pfsst_ImagerType", "ImageQuality", "ImageType",
                                    "HalftonePrint"}) {
    StartWithout({missing});
    Set({{"OutputColor", "Gray"}, {"GuaranteePrint", "On"}});
    // The imager type is set again only when it is not the option under test.
    if (missing != "pfsst_ImagerType") SetCurrent("pfsst_ImagerType", "Perrin");
    EXPECT_EQ(Write(), "") << missing;
  }
}

}  // namespace
}  // namespace Kppf
