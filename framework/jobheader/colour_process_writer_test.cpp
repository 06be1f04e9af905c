/*
 * Checks the rule tables against a text copy of them, then runs the writer on chosen settings and
 * compares the whole output string. For the table runs, the helpers search the possible keys for
 * one that reaches each rule, translate its codes back into option names, and build the expected
 * lines from the text copy, so RuleFits and the constexpr tables take no part in the expectation.
 * The remaining tests set options by name and spell out the numbers. Settings stay in force
 * between Write calls of a test, so the order of the steps matters.
 */
#include "framework/jobheader/colour_process_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/image_writer_fixture.h"
#include "framework/testing/rule_table_text_helpers.h"

namespace Kppf {
namespace {

using testing::AttrLine;
using testing::MaskValue;
using testing::TextRule;
using testing::Triple;

// The tables of colour_process_rules.cpp against their second transcription
// in testdata/, field by field.
TEST(ColourProcessRuleTables, MatchTheTextTablesRuleByRule) {
  const testing::TextTables text = testing::ReadTextTables("colour_process_rules.txt", 6);
  const std::vector<std::pair<ColorProcessTable, std::string>> tables = {
      {ColorProcessTable::Main, "Main"},
      {ColorProcessTable::ZERO, "ZERO"},
      {ColorProcessTable::SelvaneTRC, "SelvaneTRC"},
      {ColorProcessTable::RedTitle, "RedTitle"}};
  for (const auto& [table, name] : tables) {
    const std::vector<TextRule>& expected = text.at(name);
    const auto rules = ColorProcessRules(table);
    // Has to stop the test on a mismatch, because the loop below indexes the text rules with the
    // table's positions.
    ASSERT_EQ(rules.size(), expected.size()) << name;
    for (size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(name + " rule " + std::to_string(i + 1));
      const ColorProcessRule& rule = rules[i];
      const TextRule& want = expected[i];
      const uint16_t masks[] = {rule.adjust, rule.colour, rule.quality, rule.type, rule.guarantee, rule.intent};
      // The *any* mask is written as the literal 0x0FFF here and in TextRuleFits, not taken from
      // kScreenAnyMask. If the constant changes, these places must follow.
      for (size_t m = 0; m < 6; ++m) EXPECT_EQ(masks[m], MaskValue(want.masks[m], 0x0FFF)) << "mask " << m + 1;
      ASSERT_EQ(want.values.size(), 2u);
      // The extra parentheses keep the macro from splitting its argument at the commas inside the
      // braces.
      EXPECT_EQ((std::vector<unsigned>{rule.tcpr, rule.gcpr, rule.icpr}), Triple(want.values[0]));
      EXPECT_EQ((std::vector<unsigned>{rule.tucr, rule.gucr, rule.iucr}), Triple(want.values[1]));
    }
  }
}

class ColourProcessWriterTest : public testing::ImageWriterTest {
 protected:
  std::string Write(int32_t pdlKind = kPdlKindPCL) { return Run<CJobAttrWriter_TCPR>(pdlKind); }
};

// Leaves out zeros as the writer does, so a rule of zeros gives an empty string and 9, 0, 0 gives
// a single line. The values need at least three entries, since the index is not checked.
std::string Lines(const std::array<const char*, 3>& codes, const std::vector<unsigned>& values) {
  std::string out;
  for (size_t i = 0; i < 3; ++i) {
    if (values[i] != 0) out += AttrLine(codes[i], std::to_string(values[i]));
  }
  return out;
}
std::string Process(const std::vector<unsigned>& values) { return Lines({"TCPR", "GCPR", "ICPR"}, values); }
std::string Companion(const std::vector<unsigned>& values) { return Lines({"TUCR", "GUCR", "IUCR"}, values); }
// Process lines come before companion lines, the order in which WriteFirstMatch writes them; the
// comparison is on the whole string, so a change of order there fails the tests.
std::string Expected(const TextRule& rule) {
  return Process(Triple(rule.values.at(0))) + Companion(Triple(rule.values.at(1)));
}

// A colour key by its codes: Adjust, Colour, Quality, Type, Guarantee, Intent.
using Codes = std::array<unsigned, 6>;

// A second implementation of the matching, kept apart from RuleFits so that a mistake there cannot
// hide itself. A code of 0 shares no bit with any mask and so fails.
bool TextRuleFits(const TextRule& rule, const Codes& codes) {
  for (size_t f = 0; f < 6; ++f) {
    if ((MaskValue(rule.masks[f], 0x0FFF) & codes[f]) == 0) return false;
  }
  return true;
}

// Every key the settings of a PCL job can give (Intent other than 64 only
// under the ICM adjustment), with the type codes of `types`.
std::vector<Codes> ReachableKeys(const std::vector<unsigned>& types) {
  std::vector<Codes> keys;
  for (unsigned adjust : {1, 2, 4, 8})
    for (unsigned intent : {1, 2, 4, 8, 64}) {
      // Leaves 8 pairs of adjust and intent: five for adjust 2 and one each for 1, 4 and 8. Times
      // 2 colours, 4 qualities and 2 guarantees that is 128 keys per type code, or 896 for seven
      // types.
      if (adjust != 2 && intent != 64) continue;
      for (unsigned colour : {1, 2})
        for (unsigned quality : {1, 2, 4, 8})
          for (unsigned type : types)
            for (unsigned guarantee : {1, 2}) keys.push_back({adjust, colour, quality, type, guarantee, intent});
    }
  return keys;
}

// For each rule the first reachable key whose first fitting rule it is.
std::vector<std::optional<Codes>> KeysHittingEachRule(const std::vector<TextRule>& rules,
                                                      const std::vector<Codes>& keys) {
  // A rule that no key reaches first keeps an empty optional, which the callers assert against;
  // this is how a rule fully hidden by earlier ones would show up.
  std::vector<std::optional<Codes>> hits(rules.size());
  for (const Codes& codes : keys) {
    for (size_t i = 0; i < rules.size(); ++i) {
      if (!TextRuleFits(rules[i], codes)) continue;
      // Keeps the earliest key. In the main table the first key, 1, 1, 1, 1, 1, 64, belongs to
      // rule 7, and the next one, with guarantee 2, to rule 1.
      if (!hits[i]) hits[i] = codes;
      // Stops at the first fit, as the writer does, so that a key is credited to one rule only.
      break;
    }
  }
  return hits;
}

// Indexed by key field in the order of Codes, then by code. The type map ends at 64, so the higher
// red-title codes cannot be looked up here and at() would throw.
const std::array<std::map<unsigned, std::string>, 6> kOptionOfCode = {{
    {{1, "Recommended"}, {2, "ICMAdjustment"}, {4, "CMSAdjustment"}, {8, "ComplementaryColorConversion"}},
    {{1, "Auto"}, {2, "Gray"}},
    {{1, "Standard"}, {2, "HighQuality"}, {4, "HighResolution"}, {8, "HalfSpeed"}},
    {{1, "Standard"}, {2, "Photo"}, {4, "Presentation"}, {8, "Web"}, {16, "CAD"}, {32, "POP"}, {64, "Off"}},
    {{1, "On"}, {2, "Off"}},
    {{1, "Saturate"}, {2, "Contrast"}, {4, "ColorIMetric"}, {8, "AbsColorIMetric"}, {64, "Perceptual"}},
}};
// Must stay in the same field order as kOptionOfCode, since the tests index both with the same f.
const std::array<const char*, 6> kFeatureOfField = {"ImageAdjustmentMode", "OutputColor",    "ImageQuality",
                                                    "ImageType",           "GuaranteePrint", "ICMIntent"};

TEST_F(ColourProcessWriterTest, EveryRuleOfEveryImagerTableGivesItsValues) {
  const testing::TextTables text = testing::ReadTextTables("colour_process_rules.txt", 6);
  const std::vector<Codes> reachable = ReachableKeys({1, 2, 4, 8, 16, 32, 64});
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"Perrin", "Main"}, {"DVHLED", "Main"},  {"DVHLaser", "Main"},
      {"PerrinV2", "Main"}, {"ZERO", "ZERO"}, {"SelvaneTRC", "SelvaneTRC"}};
  // Expects the same lines on both platforms, companion codes included.
  for (const std::string platform : {"Tamsin", "Selvane"}) {
    for (const auto& [imager, table] : runs) {
      const std::vector<TextRule>& rules = text.at(table);
      const std::vector<std::optional<Codes>> keys = KeysHittingEachRule(rules, reachable);
      Set({{"pfsst_ImagerType", imager}, {"pfsst_DevicePF", platform}});
      for (size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(imager + " on " + platform + " rule " + std::to_string(i + 1));
        ASSERT_TRUE(keys[i].has_value()) << "no setting reaches the rule";
        // Sets all six features for each rule, so nothing of the previous rule's key remains. The
        // lookup is the reverse of what BuildKey does with the option names.
        for (size_t f = 0; f < 6; ++f) SetCurrent(kFeatureOfField[f], kOptionOfCode[f].at((*keys[i])[f]));
        // Rules 6 and 10 of SelvaneTRC hold zeros, so an empty string is expected although the
        // rule is reached.
        EXPECT_EQ(Write(), Expected(rules[i]));
      }
    }
  }
}

TEST_F(ColourProcessWriterTest, EveryRedTitleRuleGivesItsValues) {
  const testing::TextTables text = testing::ReadTextTables("colour_process_rules.txt", 6);
  const std::vector<TextRule>& rules = text.at("RedTitle");
  std::vector<unsigned> types;
  // Ten one-bit codes from 1 to 512, one for each of RT1 to RT10.
  for (unsigned n = 0; n < 10; ++n) types.push_back(1u << n);
  const std::vector<std::optional<Codes>> keys = KeysHittingEachRule(rules, ReachableKeys(types));
  // An imager type without a table: only the red-title table can answer.
  Set({{"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}, {"pfsst_ImagerType", "Laser"},
       {"ImageType", "Poster"}});
  for (size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE("red-title rule " + std::to_string(i + 1));
    ASSERT_TRUE(keys[i].has_value());
    // Field 3, the type, is skipped: ImageType stays at Poster, which has no type code, so a match
    // can only come from ImageType_RedTitle.
    for (size_t f : {0, 1, 2, 4, 5}) SetCurrent(kFeatureOfField[f], kOptionOfCode[f].at((*keys[i])[f]));
    SetCurrent("ImageType_RedTitle", "RT" + std::to_string(i + 1));
    EXPECT_EQ(Write(), Expected(rules[i]));
  }
}

TEST_F(ColourProcessWriterTest, RedTitleNeedsEveryOtherKeyField) {
  // RT4 has type code 8, the fourth bit, which red-title rule 4 takes; its number is 69 + 4 = 73.
  const std::string all73 = Process({73, 73, 73}) + Companion({73, 73, 73});
  Set({{"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}, {"pfsst_ImagerType", "Perrin"},
       {"ImageType_RedTitle", "RT4"}, {"ImageType", "Poster"}});
  EXPECT_EQ(Write(), all73);
  // A key field of 0 fits nothing; the imager table is not tried either.
  const std::vector<std::pair<std::string, std::string>> zeroing = {
      {"ImageAdjustmentMode", "Manual"}, {"OutputColor", "Color"}, {"ImageQuality", "Draft"},
      {"GuaranteePrint", "Partly"}};
  for (const auto& [feature, option] : zeroing) {
    std::string before;
    // The old option is needed to undo the change below. An assertion is used because a failed
    // read would make the restore, and with it the later passes, meaningless.
    ASSERT_EQ(manager_->GetCurrentOption(feature, before), S_OK);
    SetCurrent(feature, option);
    EXPECT_EQ(Write(), "") << feature;
    // Restores the setting so that each pass has a single key field at 0.
    SetCurrent(feature, before);
  }
  EXPECT_EQ(Write(kPdlKindTRNL), "") << "no adjustment for TRNL";
  // RT11 keeps the type of ImageType: Poster fits nothing, Photo is RT2's.
  SetCurrent("ImageType_RedTitle", "RT11");
  EXPECT_EQ(Write(), "");
  SetCurrent("ImageType", "Photo");
  EXPECT_EQ(Write(), Process({71, 71, 71}) + Companion({71, 71, 71}));
  // Red title off, or off a Selvane device: the imager's table (main rule 3).
  SetCurrent("pfsst_RedTitle", "Off");
  // ImageType is still Photo, type code 2, which with guarantee Off is rule 3 of the main table.
  EXPECT_EQ(Write(), Process({22, 22, 22}) + Companion({22, 22, 22}));
  Set({{"pfsst_RedTitle", "On"}, {"pfsst_DevicePF", "Tamsin"}});
  EXPECT_EQ(Write(), Process({22, 22, 22}) + Companion({22, 22, 22}));
  // Without ImageType_RedTitle the type of ImageType stays.
  StartWithout({"ImageType_RedTitle"});
  Set({{"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}, {"ImageType", "Web"}});
  // Web has type code 8, the same bit as RT4, so the number is again 73.
  EXPECT_EQ(Write(), Process({73, 73, 73}) + Companion({73, 73, 73}));
}

TEST_F(ColourProcessWriterTest, PostScriptFaxAndFormJobsGetNothing) {
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}});
  // Shows that these settings do produce lines, so the empty results below come from the PDL kind
  // or the job type.
  ASSERT_EQ(Write(), Process({24, 24, 25}) + Companion({24, 24, 25}));
  // Both barcode settings are tried because Write must turn these jobs away before it reaches the
  // barcode branch, which would otherwise send 14.
  for (const std::string barcode : {"Off", "On"}) {
    SetCurrent("BarcodeMode", barcode);
    EXPECT_EQ(Write(kPdlKindPS), "") << barcode;
    for (const char* type : {"Fax", "Form"}) {
      SetJobType(type);
      EXPECT_EQ(Write(), "") << type << " " << barcode;
    }
    SetJobType("SecurePrint");
    // Back on an ordinary job type the lines return, from the main table with barcode Off and as
    // fixed numbers with On.
    EXPECT_NE(Write(), "") << barcode;
  }
}

TEST_F(ColourProcessWriterTest, BarcodeModeSendsFourteenForColourJobsOnly) {
  const std::string fourteen = Process({14, 14, 14});
  // Red title is on as well, on a Selvane device, to show that the barcode branch goes first.
  Set({{"BarcodeMode", "On"}, {"pfsst_DevicePF", "Selvane"}, {"pfsst_RedTitle", "On"}});
  struct Case {
    std::string colour, expected;
  };
  // Color has no colour code and would fit no rule, yet it gets the fixed numbers: the barcode
  // branch compares the option name with Gray and never builds a key.
  const std::vector<Case> cases = {{"Auto", fourteen}, {"Color", fourteen}, {"Gray", ""}};
  // Mono and Laser have no rule table; barcode lines are expected all the same, because the imager
  // type is read later in Write.
  for (const std::string imager : {"Perrin", "SelvaneTRC", "Mono", "Laser"}) {
    SetCurrent("pfsst_ImagerType", imager);
    for (const Case& c : cases) {
      SetCurrent("OutputColor", c.colour);
      for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
        EXPECT_EQ(Write(pdl), c.expected) << imager << " " << c.colour << " " << pdl;
      }
    }
  }
  // A gray barcode job ends the writer: the SelvaneTRC gray rule is not tried.
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"pfsst_RedTitle", "Off"}, {"OutputColor", "Gray"}});
  EXPECT_EQ(Write(), "");
  SetCurrent("BarcodeMode", "Off");
  // The same settings without barcode mode reach rule 13, so the empty result above is due to the
  // early return.
  EXPECT_EQ(Write(), Process({33, 33, 34}) + Companion({33, 33, 34}));
  // An unreadable colour writes nothing, even though a default would be Auto.
  StartWithout({"OutputColor"});
  Set({{"BarcodeMode", "On"}, {"pfsst_ImagerType", "Perrin"}});
  EXPECT_EQ(Write(), "");
}

TEST_F(ColourProcessWriterTest, GrayAndUnknownColoursFindNoMainOrZeroRule) {
  // Colour masks of the main and ZERO tables are all Auto.
  for (const std::string imager : {"Perrin", "DVHLaser", "ZERO", "PerrinV2"}) {
    SetCurrent("pfsst_ImagerType", imager);
    for (const std::string adjustment : {"Recommended", "ICMAdjustment", "CMSAdjustment"}) {
      SetCurrent("ImageAdjustmentMode", adjustment);
      for (const std::string quality : {"Standard", "HighQuality", "HighResolution"}) {
        for (const std::string guarantee : {"On", "Off"}) {
          // Sets the colour back to Gray on each pass, since the second half of the pass leaves it
          // at Color.
          Set({{"ImageQuality", quality}, {"GuaranteePrint", guarantee}, {"OutputColor", "Gray"}});
          EXPECT_EQ(Write(), "") << imager << " " << adjustment << " " << quality << " " << guarantee;
          SetCurrent("OutputColor", "Color");
          EXPECT_EQ(Write(), "") << imager << " " << adjustment << " " << quality << " " << guarantee;
        }
      }
    }
  }
  // Only SelvaneTRC rule 13 takes a gray job; Color stays without lines there.
  SetCurrent("pfsst_ImagerType", "SelvaneTRC");
  // OutputColor is still Color from the last pass of the loops; its key field is 0, so even the
  // rules that take any adjustment fail.
  EXPECT_EQ(Write(), "");
  SetCurrent("OutputColor", "Gray");
  // CMSAdjustment and HighResolution also remain from the loops. They do not matter, because rule
  // 13 restricts the colour alone.
  EXPECT_EQ(Write(), Process({33, 33, 34}) + Companion({33, 33, 34}));
  // An unreadable colour counts as none here (the screen key takes it as Gray).
  StartWithout({"OutputColor"});
  SetCurrent("pfsst_ImagerType", "SelvaneTRC");
  EXPECT_EQ(Write(), "");
}

TEST_F(ColourProcessWriterTest, MonoAndUnlistedImagersWriteNothing) {
  Set({{"OutputColor", "Auto"}, {"pfsst_ImagerType", "Perrin"}});
  // Makes sure the settings give lines on a listed imager before the unlisted ones are expected to
  // give none.
  ASSERT_NE(Write(), "");
  for (const std::string imager : {"Mono", "Laser"}) {
    for (const std::string colour : {"Auto", "Gray"}) {
      Set({{"pfsst_ImagerType", imager}, {"OutputColor", colour}});
      EXPECT_EQ(Write(), "") << imager << " " << colour;
    }
  }
  StartWithout({"pfsst_ImagerType"});
  SetCurrent("OutputColor", "Auto");
  // The imager type is read without a default, so a missing one ends Write before any table is
  // chosen.
  EXPECT_EQ(Write(), "");
}

TEST_F(ColourProcessWriterTest, UnreadablePlatformStillUsesTheImagerTable) {
  StartWithout({"pfsst_DevicePF"});
  Set({{"pfsst_ImagerType", "ZERO"}, {"pfsst_RedTitle", "On"}, {"OutputColor", "Auto"}});
  // Equal process and companion numbers identify ZERO rule 1; rule 7 has the same process numbers
  // but no companions. Red title is on, yet it has no effect without a readable platform.
  EXPECT_EQ(Write(), Process({3, 3, 4}) + Companion({3, 3, 4}));
}

// Quality mask 11 is 1 + 2 + 8, which is why HalfSpeed, code 8, gets the numbers of rule 1 with
// guarantee Off. The cases with On expect no companion lines because rules 7 and 13 hold zeros
// there. Partly and Draft have no code and leave a 0 in the key.
TEST_F(ColourProcessWriterTest, GuaranteeIsReadWhateverTheQuality) {
  struct Case {
    std::string quality, guarantee, expected;
  };
  // Main table, Adjust 1, colour Auto, Type Standard.
  const std::vector<Case> cases = {
      {"HighQuality", "Off", Process({24, 24, 25}) + Companion({24, 24, 25})},  // rule 1
      {"HighQuality", "On", ""},  // rule 1 needs Off; no rule takes HighQuality with On
      {"HighQuality", "Partly", ""},
      {"Standard", "On", Process({3, 3, 4})},          // rule 7
      {"Standard", "Partly", ""},
      {"HighResolution", "Partly", ""},                // Guarantee 0 fits not even any
      {"HighResolution", "On", Process({3, 3, 4})},    // rule 13
      {"HalfSpeed", "Off", Process({24, 24, 25}) + Companion({24, 24, 25})},
      {"Draft", "Off", ""},
  };
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}});
  for (const Case& c : cases) {
    Set({{"ImageQuality", c.quality}, {"GuaranteePrint", c.guarantee}});
    EXPECT_EQ(Write(), c.expected) << c.quality << " " << c.guarantee;
  }
  // Distinguishes a guarantee that cannot be read, which becomes Off, from one that is read but
  // has no code, such as Partly, which fits nothing.
  StartWithout({"GuaranteePrint"});
  Set({{"pfsst_ImagerType", "Perrin"}, {"OutputColor", "Auto"}});
  EXPECT_EQ(Write(), Process({24, 24, 25}) + Companion({24, 24, 25})) << "unreadable guarantee counts as Off";
}

TEST_F(ColourProcessWriterTest, AdjustmentAndIntentByPdlKind) {
  // The graphics mode decides the QWL cases: with General, ICMAdjustment is expected to give 11,
  // 11, 12, the numbers of adjust 1, while with Expert and Contrast it gives 25, 25, 26 from the
  // ICM rules. The TRNL case has no adjustment at all and so no lines.
  struct Case {
    int32_t pdl;
    std::string graphics, adjustment, intent, expected;
  };
  // Fits this table because each SelvaneTRC rule repeats its process numbers as companions.
  const auto both = [](unsigned t, unsigned g, unsigned i) { return Process({t, g, i}) + Companion({t, g, i}); };
  // SelvaneTRC, colour Auto, Type Standard.
  const std::vector<Case> cases = {
      {kPdlKindPCL, "General", "Recommended", "Contrast", both(11, 11, 12)},
      {kPdlKindPCL, "General", "ICMAdjustment", "Saturate", both(29, 29, 30)},
      {kPdlKindPCL, "General", "ICMAdjustment", "Contrast", both(25, 25, 26)},
      {kPdlKindPCL, "General", "ICMAdjustment", "ColorIMetric", both(27, 27, 28)},
      {kPdlKindPCL, "General", "ICMAdjustment", "AbsColorIMetric", ""},  // rule 10, all zero
      {kPdlKindPCL, "General", "ICMAdjustment", "Perceptual", ""},
      {kPdlKindPCL, "Expert", "CMSAdjustment", "Saturate", both(23, 23, 24)},
      {kPdlKindPCL, "General", "ComplementaryColorConversion", "Saturate", both(31, 31, 31)},
      {kPdlKindPCL, "General", "Manual", "Saturate", ""},
      {kPdlKindQWL, "General", "ICMAdjustment", "Saturate", both(11, 11, 12)},
      {kPdlKindQWL, "Expert", "ICMAdjustment", "Contrast", both(25, 25, 26)},
      {kPdlKindQWL, "Expert", "Recommended", "Saturate", ""},
      {kPdlKindQWL, "Expert", "CMSAdjustment", "Saturate", both(23, 23, 24)},
      {kPdlKindQWL, "Custom", "Recommended", "Saturate", ""},
      {kPdlKindTRNL, "General", "Recommended", "Saturate", ""},
  };
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"OutputColor", "Auto"}});
  for (const Case& c : cases) {
    // Sets all three options for each case, so that a case does not depend on the one before it.
    Set({{"GraphicsMode", c.graphics}, {"ImageAdjustmentMode", c.adjustment}, {"ICMIntent", c.intent}});
    EXPECT_EQ(Write(c.pdl), c.expected) << c.pdl << " " << c.graphics << " " << c.adjustment << " " << c.intent;
  }
  // An unreadable intent after the ICM adjustment stays 64: no ICM rule fits.
  StartWithout({"ICMIntent"});
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"OutputColor", "Auto"}, {"ImageAdjustmentMode", "ICMAdjustment"}});
  EXPECT_EQ(Write(), "");
  // ... while the main table's ICM rules take any intent (rule 19).
  SetCurrent("pfsst_ImagerType", "Perrin");
  // Rule 19 takes any type and any intent, so the type Standard and the intent 64 both pass.
  EXPECT_EQ(Write(), both(29, 29, 22));
}

TEST_F(ColourProcessWriterTest, FirstFittingRuleEndsTheSearchEvenWhenAllZero) {
  constexpr uint16_t any = 0x0FFF;
  // The initialiser is positional: six masks, then the three process numbers and the three
  // companions. The second rule therefore has tcpr 9 and iucr 8.
  const ColorProcessRule zero = {any, any, any, any, any, any, 0, 0, 0, 0, 0, 0};
  const ColorProcessRule second = {any, any, any, any, any, any, 9, 0, 0, 0, 0, 8};
  const std::vector<ColorProcessRule> rules = {zero, second};
  ColorProcessRule key = {1, 1, 1, 1, 1, 64, 0, 0, 0, 0, 0, 0};
  CJobAttrWriter_TCPR writer(manager_.get(), &table_);
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);
  // Discards the lines of the full run, so that the comparisons below see just what the direct
  // calls append.
  out.clear();
  writer.WriteFirstMatch(out, rules.data(), 2, key);
  // The second rule fits the key too and would have written TCPR 9; the rule of zeros before it
  // ended the search.
  EXPECT_EQ(out, "");
  // The companion codes need no Selvane platform (this device is Tamsin).
  writer.WriteFirstMatch(out, rules.data() + 1, 1, key);
  // Only the first and the last code appear: the four zeros between them write nothing.
  EXPECT_EQ(out, AttrLine("TCPR", "9") + AttrLine("IUCR", "8"));
  out.clear();
  writer.WriteFirstMatch(out, rules.data() + 1, 0, key);
  // Count 0, a null table and then a key with intent 0 are run into the same string, so a line
  // from any of the three calls fails the one check at the end.
  writer.WriteFirstMatch(out, nullptr, 1, key);
  key.intent = 0;
  writer.WriteFirstMatch(out, rules.data() + 1, 1, key);
  EXPECT_EQ(out, "");
}

// POP has type code 32 and reaches rule 5, while CAD has 16 and reaches rule 6, which holds zeros.
// The output alone cannot tell that from no match; the rule matters because it is a deliberate end
// of the search.
TEST_F(ColourProcessWriterTest, ZeroValuedSelvaneRuleGivesACadJobNoLines) {
  Set({{"pfsst_ImagerType", "SelvaneTRC"}, {"OutputColor", "Auto"}, {"ImageType", "POP"}});
  EXPECT_EQ(Write(), Process({19, 19, 20}) + Companion({19, 19, 20}));
  SetCurrent("ImageType", "CAD");
  EXPECT_EQ(Write(), "");
}

}  // namespace
}  // namespace Kppf
