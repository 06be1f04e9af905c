/*
 * Compares the resolution writer's whole output with lines worked out from a text form of the rule
 * tables and from hand-written cases. For the tables, each rule is first given a key that reaches
 * it; the key is turned back into option names, set on the model, and the output must equal the
 * lines derived from the text rule and the platform. TextRuleFits and ExpectedLines repeat the
 * writer's matching and its IMAGEADAPT choice independently, so a change to either must be made in
 * both places. The remaining tests cover barcode jobs, excluded jobs, unreadable or unknown
 * settings, and the matcher alone.
 */
#include "framework/jobheader/resolution_writer.h"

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
using testing::SetLine;
using testing::TextRule;

class ResolutionWriterTest : public testing::ImageWriterTest {
 protected:
  std::string Write(int32_t pdlKind = kPdlKindPCL) { return Run<CJobAttrWriter_RESOLUTION>(pdlKind); }
};

// A key of the five settings by their codes, in the order Quality, Colour,
// Halftone, Guarantee, Smoothing.
using Codes = std::array<unsigned, 5>;

// Gives the option name for a code, by key field and then by code. Its field order must agree with
// kFeatureOfField and Codes, since one index runs through all three.
const std::array<std::map<unsigned, std::string>, 5> kOptionOfCode = {{
    {{1, "Standard"}, {2, "HighQuality"}, {4, "HighResolution"}, {8, "HalfSpeed"}},
    {{1, "Auto"}, {2, "Gray"}},
    {{1, "On"}, {2, "Off"}},
    {{1, "On"}, {2, "Off"}},
    {{1, "On"}, {2, "Off"}},
}};
const std::array<const char*, 5> kFeatureOfField = {"ImageQuality", "OutputColor", "HalftonePrint", "GuaranteePrint",
                                                    "BitmapTextSmoothing"};

bool TextRuleFits(const TextRule& rule, const Codes& codes) {
  for (size_t f = 0; f < 5; ++f) {
    // One field without a common bit rules the whole rule out: mask 255 with code 8 gives 8 and
    // passes, mask 2 with code 1 gives 0 and fails.
    if ((MaskValue(rule.masks[f], 255) & codes[f]) == 0) return false;
  }
  return true;
}

// For each rule of a text table the first key (in a fixed enumeration of
// every code combination) whose first fitting rule it is.
std::vector<std::optional<Codes>> KeysHittingEachRule(const std::vector<TextRule>& rules) {
  // An entry stays empty when earlier rules take every key that would fit its rule; the caller
  // treats that as a failure.
  std::vector<std::optional<Codes>> keys(rules.size());
  // Four qualities and two values for each other field make 4 * 2 * 2 * 2 * 2 = 64 keys, with
  // smoothing changing fastest.
  for (unsigned q : {1, 2, 4, 8})
    for (unsigned c : {1, 2})
      for (unsigned h : {1, 2})
        for (unsigned g : {1, 2})
          for (unsigned s : {1, 2}) {
            const Codes codes = {q, c, h, g, s};
            for (size_t i = 0; i < rules.size(); ++i) {
              if (!TextRuleFits(rules[i], codes)) continue;
              if (!keys[i]) keys[i] = codes;
              // Leaves after the first fit even if that rule already has a key, so that no later
              // rule is credited with a key it would never get. With Perrin's rules {1, 1, 1, 1,
              // 1} goes to the second rule, as the first wants guarantee 2.
              break;
            }
          }
  return keys;
}

// The lines a fitting rule writes on a platform, from the text table.
std::string ExpectedLines(const TextRule& rule, const Codes& codes, const std::string& platform) {
  std::string out;
  if (rule.values[0] != "0") out += SetLine("RESOLUTION", rule.values[0]);
  if (rule.values[1] != "0") out += SetLine("BITSPERPIXEL", rule.values[1]);
  // The indexes are 0 for quality, 3 for guarantee and 4 for smoothing. Off Selvane, quality 2
  // with guarantee 1 gives ON, and quality 1 with guarantee 1 gives OFF, the same outcome as the
  // writer's longer chain.
  if (platform == "Selvane") {
    if (codes[4] == 1) out += SetLine("IMAGEADAPT", "OFF");
  } else if (codes[0] == 2 || codes[3] == 2) {
    out += SetLine("IMAGEADAPT", "ON");
  } else if (codes[3] == 1) {
    out += SetLine("IMAGEADAPT", "OFF");
  }
  out += AttrLine("DRDM", rule.values[2]);
  if (rule.values[3] != "none") out += AttrLine("DDQM", rule.values[3]);
  return out;
}

TEST_F(ResolutionWriterTest, EveryRuleOfEveryTableGivesItsValues) {
  const testing::TextTables text = testing::ReadTextTables("resolution_rules.txt", 5);
  const std::vector<std::pair<std::string, std::string>> imagers = {
      {"Perrin", "Perrin"}, {"DVHLED", "DVH"},   {"DVHLaser", "DVH"},          {"ZERO", "ZERO"},
      {"PerrinV2", "PerrinV2"}, {"Mono", "Mono"}, {"SelvaneTRC", "SelvaneTRC"}};
  for (const auto& [imager, tableName] : imagers) {
    const std::vector<TextRule>& rules = text.at(tableName);
    const std::vector<std::optional<Codes>> keys = KeysHittingEachRule(rules);
    for (size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(imager + " rule " + std::to_string(i + 1));
      // A fatal check, because the optional is dereferenced below.
      ASSERT_TRUE(keys[i].has_value()) << "no key reaches the rule";
      // The writer compares the platform with "Selvane" only, so one other name stands for all the
      // rest.
      for (const std::string platform : {"Tamsin", "Selvane"}) {
        SCOPED_TRACE(platform);
        Set({{"pfsst_ImagerType", imager}, {"pfsst_DevicePF", platform}});
        // Sets all five features for each rule, so nothing carries over from the rule before.
        for (size_t f = 0; f < 5; ++f) SetCurrent(kFeatureOfField[f], kOptionOfCode[f].at((*keys[i])[f]));
        EXPECT_EQ(Write(), ExpectedLines(rules[i], *keys[i], platform));
      }
    }
  }
}

TEST_F(ResolutionWriterTest, BarcodeModeSendsFixedValuesWhateverTheImageSettings) {
  const std::string common = SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "1") +
                             SetLine("IMAGEADAPT", "ON") + AttrLine("DRDM", "RASTER");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Perrin", common},  {"DVHLaser", common}, {"Mono", common}, {"SelvaneTRC", common},
      {"Laser", common},  // an imager type without a table
      {"ZERO", common + AttrLine("DDQM", "STANDARD")},
      {"PerrinV2", common + AttrLine("DDQM", "STANDARD")}};
  // Settings that fit no rule of any table.
  Set({{"BarcodeMode", "On"}, {"OutputColor", "Color"}, {"ImageQuality", "Draft"}, {"HalftonePrint", "Partly"}});
  for (const auto& [imager, expected] : cases) {
    SetCurrent("pfsst_ImagerType", imager);
    EXPECT_EQ(Write(), expected) << imager;
  }
  // The barcode branch returns before it reads either of these features, so their absence changes
  // nothing. On the table path a missing HalftonePrint would leave no lines at all.
  StartWithout({"pfsst_DevicePF", "HalftonePrint"});
  Set({{"BarcodeMode", "On"}, {"pfsst_ImagerType", "ZERO"}});
  EXPECT_EQ(Write(), common + AttrLine("DDQM", "STANDARD"));
}

TEST_F(ResolutionWriterTest, PostScriptFaxAndFormJobsGetNothing) {
  Set({{"pfsst_ImagerType", "Perrin"}});
  // Shows that these settings do produce lines, so the empty results below come from the job kind
  // or type.
  ASSERT_NE(Write(), "");
  for (const std::string barcode : {"Off", "On"}) {
    SetCurrent("BarcodeMode", barcode);
    EXPECT_EQ(Write(kPdlKindPS), "") << barcode;
    for (const char* type : {"Fax", "Form"}) {
      SetJobType(type);
      EXPECT_EQ(Write(), "") << type << " " << barcode;
    }
    // Replaces the type Form left by the loop, which would keep the next two outputs empty.
    SetJobType("SecurePrint");
    EXPECT_NE(Write(kPdlKindQWL), "") << barcode;
    EXPECT_NE(Write(kPdlKindTRNL), "") << barcode;
  }
}

TEST_F(ResolutionWriterTest, PerrinStandardColourJob) {
  // Codes to quality 1, colour 1 and guarantee 2, which is Perrin's first rule. IMAGEADAPT is ON
  // because the guarantee is Off, and that needs a fixture platform other than Selvane.
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}, {"ImageQuality", "Standard"},
       {"GuaranteePrint", "Off"}, {"HalftonePrint", "On"}});
  EXPECT_EQ(Write(), SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "8") + SetLine("IMAGEADAPT", "ON") +
                         AttrLine("DRDM", "RASTER"));
  // High resolution whatever the colour.
  SetCurrent("ImageQuality", "HighResolution");
  // The quality 4 rule accepts both colours, and the guarantee is still Off from above, so
  // IMAGEADAPT stays ON.
  for (const std::string colour : {"Auto", "Gray"}) {
    SetCurrent("OutputColor", colour);
    EXPECT_EQ(Write(), SetLine("RESOLUTION", "1200") + SetLine("BITSPERPIXEL", "1") + SetLine("IMAGEADAPT", "ON") +
                           AttrLine("DRDM", "RASTER"))
        << colour;
  }
}

// Settings whose code is 0 fit no rule, even one that takes any code there.
TEST_F(ResolutionWriterTest, AKeyFieldOfZeroFitsNoRule) {
  Set({{"pfsst_ImagerType", "Perrin"}, {"ImageQuality", "HighResolution"}});
  ASSERT_NE(Write(), "");
  const std::vector<std::pair<std::string, std::string>> zeroing = {
      {"OutputColor", "Color"}, {"HalftonePrint", "Partly"}, {"GuaranteePrint", "Partly"},
      {"BitmapTextSmoothing", "Partly"}, {"ImageQuality", "Draft"}};
  for (const auto& [feature, option] : zeroing) {
    // The old option is kept and put back after the check, so just one field is 0 at a time and
    // each empty result belongs to the feature named in the message.
    const std::string before = Read(feature);
    SetCurrent(feature, option);
    EXPECT_EQ(Write(), "") << feature;
    SetCurrent(feature, before);
  }
  SetCurrent("pfsst_ImagerType", "Mono");
  // Mono's last rule takes quality 4 with either colour, so the quality has to leave
  // HighResolution before a colour job can miss every rule.
  SetCurrent("ImageQuality", "Standard");
  SetCurrent("OutputColor", "Auto");
  EXPECT_EQ(Write(), "") << "Mono has no rule for colour jobs";
}

TEST_F(ResolutionWriterTest, UnreadableSettings) {
  struct Case {
    std::string missing;
    std::map<std::string, std::string> settings;
    std::string expected;
  };
  // Each row removes one feature and sets what its outcome depends on; the other settings are the
  // fixture's. The row without pfsst_ImagerType turns BarcodeMode on to show that the imager type
  // is needed even there.
  const std::vector<Case> cases = {
      // No HalftonePrint: no rule of any table fits.
      {"HalftonePrint", {{"pfsst_ImagerType", "Perrin"}, {"ImageQuality", "HighResolution"}}, ""},
      {"HalftonePrint", {{"pfsst_ImagerType", "SelvaneTRC"}, {"ImageQuality", "Standard"}}, ""},
      {"pfsst_ImagerType", {{"BarcodeMode", "On"}}, ""},
      // Unreadable colour counts as Gray (Perrin rule 3, guarantee Off).
      {"OutputColor",
       {{"pfsst_ImagerType", "Perrin"}, {"ImageQuality", "Standard"}, {"HalftonePrint", "On"}},
       SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "8") + SetLine("IMAGEADAPT", "ON") +
           AttrLine("DRDM", "RASTER")},
      // Unreadable guarantee counts as Off (Perrin rule 1, not rule 2).
      {"GuaranteePrint",
       {{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}},
       SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "8") + SetLine("IMAGEADAPT", "ON") +
           AttrLine("DRDM", "RASTER")},
      // Unreadable smoothing counts as Off (SelvaneTRC rule 1, not rule 2).
      {"BitmapTextSmoothing",
       {{"pfsst_ImagerType", "SelvaneTRC"}, {"OutputColor", "Auto"}, {"pfsst_DevicePF", "Selvane"}},
       SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "8") + AttrLine("DRDM", "QRC")},
      // Unreadable quality fits nothing.
      {"ImageQuality", {{"pfsst_ImagerType", "Perrin"}}, ""},
      // Without a platform there is no IMAGEADAPT line.
      {"pfsst_DevicePF",
       {{"pfsst_ImagerType", "ZERO"}, {"ImageQuality", "HalfSpeed"}},
       SetLine("RESOLUTION", "600") + SetLine("BITSPERPIXEL", "8") + AttrLine("DRDM", "RASTER") +
           AttrLine("DDQM", "HIGHQUALITY")},
  };
  for (const Case& c : cases) {
    StartWithout({c.missing});
    Set(c.settings);
    EXPECT_EQ(Write(), c.expected) << c.missing;
  }
}

TEST_F(ResolutionWriterTest, ImageAdaptFollowsQualityGuaranteeAndPlatform) {
  struct Case {
    std::string platform, quality, guarantee, smoothing, imageAdapt;  // "" for no line
  };
  // The first row shows quality outweighing the guarantee. HighResolution does not count as high
  // quality, so there guarantee On gives OFF. In the Selvane rows smoothing alone decides: On
  // gives OFF, Off gives no line whatever the quality or guarantee.
  const std::vector<Case> cases = {
      {"Tamsin", "HighQuality", "On", "On", "ON"},
      {"Tamsin", "Standard", "On", "On", "OFF"},
      {"Tamsin", "Standard", "Off", "On", "ON"},
      {"Tamsin", "HighResolution", "On", "Off", "OFF"},
      {"Selvane", "Standard", "Off", "On", "OFF"},
      {"Selvane", "Standard", "On", "Off", ""},
      {"Selvane", "HighQuality", "Off", "Off", ""},
  };
  for (const Case& c : cases) {
    // With Gray and HalftonePrint Off, Perrin has a fitting rule for every quality and guarantee
    // used above. Without a fit there would be no lines at all, and the cases expecting no
    // IMAGEADAPT would pass for the wrong reason.
    Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Gray"}, {"HalftonePrint", "Off"},
         {"pfsst_DevicePF", c.platform}, {"ImageQuality", c.quality}, {"GuaranteePrint", c.guarantee},
         {"BitmapTextSmoothing", c.smoothing}});
    const std::string out = Write();
    // When no line is expected the bare name is searched for, so that a line with either value
    // would be found and fail the case.
    const std::string line = c.imageAdapt.empty() ? "IMAGEADAPT" : SetLine("IMAGEADAPT", c.imageAdapt);
    EXPECT_EQ(out.find(line) != std::string::npos, !c.imageAdapt.empty())
        << c.platform << " " << c.quality << " " << c.guarantee << " " << c.smoothing << "\n" << out;
  }
}

TEST_F(ResolutionWriterTest, TheMatcherTakesOnlyTheFirstFittingRule) {
  const std::vector<ResolutionRule> rules = {
      {2, 255, 255, 255, 255, 300, 0, 99, 0},         // does not fit
      {1, 255, 255, 255, 255, 0, 24, kDrdmQrc, 7},    // fits: no RESOLUTION, no DDQM
      {1, 255, 255, 255, 255, 600, 8, kDrdmRaster, kDdqmStandard},
  };
  ResolutionKey key;
  key.quality = 1;
  // The value 4 is neither On nor Off but is not 0, so it passes the 255 masks, and as the
  // smoothing code it keeps IMAGEADAPT out on Selvane.
  key.colour = key.halftone = key.guarantee = key.smoothing = 4;
  SetCurrent("pfsst_DevicePF", "Selvane");
  CJobAttrWriter_RESOLUTION writer(manager_.get(), &table_);
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);  // sets the line end
  // Drops what that run wrote, so the comparison sees the matcher's lines alone.
  out.clear();
  writer.WriteFirstMatch(out, rules.data(), static_cast<int>(rules.size()), key);
  // Rule 1 fails as 2 & 1 is 0. Rule 2 fits: resolution 0 is skipped, 24 is written, and quality
  // code 7 has no text. Rule 3 would fit too but is not reached.
  EXPECT_EQ(out, SetLine("BITSPERPIXEL", "24") + AttrLine("DRDM", "QRC"));
  out.clear();
  // Counts 0 and -1 return at once, and count 1 shows only the rule that does not fit, though the
  // next one would. The text is not cleared in between, so one check covers all three calls.
  writer.WriteFirstMatch(out, rules.data(), 0, key);
  writer.WriteFirstMatch(out, rules.data(), -1, key);
  writer.WriteFirstMatch(out, rules.data(), 1, key);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace Kppf
