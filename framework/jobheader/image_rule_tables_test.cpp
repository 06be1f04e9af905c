// The constant rule tables against their second transcription in testdata/,
// field by field and rule by rule.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/jobheader/resolution_rules.h"
#include "framework/jobheader/screen_rules.h"
#include "framework/testing/rule_table_text_helpers.h"

namespace Kppf {
namespace {

using testing::MaskValue;
using testing::ReadTextTables;
using testing::TextRule;
using testing::Triple;

// Matching is exact and case-sensitive. ADD_FAILURE does not end the test, so an unknown word is
// reported, -1 comes back and the remaining rules are still compared.
int RenderingCode(const std::string& text) {
  if (text == "RASTER") return kDrdmRaster;
  if (text == "DVHFAST") return kDrdmDvhFast;
  if (text == "DVHQUALITY") return kDrdmDvhQuality;
  if (text == "QRC") return kDrdmQrc;
  ADD_FAILURE() << "unknown rendering mode " << text;
  return -1;
}

// "none" is a word the text must spell out; an empty column counts as unknown and fails.
int QualityCode(const std::string& text) {
  if (text == "none") return kDdqmNone;
  if (text == "STANDARD") return kDdqmStandard;
  if (text == "HIGHQUALITY") return kDdqmHighQuality;
  ADD_FAILURE() << "unknown quality mode " << text;
  return -1;
}

TEST(ResolutionRuleTables, MatchTheTextTablesRuleByRule) {
  const testing::TextTables text = ReadTextTables("resolution_rules.txt", 5);
  const std::vector<std::pair<ResolutionTable, std::string>> tables = {
      {ResolutionTable::Perrin, "Perrin"}, {ResolutionTable::DVH, "DVH"},   {ResolutionTable::ZERO, "ZERO"},
      {ResolutionTable::PerrinV2, "PerrinV2"}, {ResolutionTable::Mono, "Mono"}, {ResolutionTable::SelvaneTRC, "SelvaneTRC"}};
  for (const auto& [table, name] : tables) {
    const std::vector<TextRule>& expected = text.at(name);
    const auto rules = ResolutionRules(table);
    // Fatal on purpose: the loop walks both lists with one index, so a shorter text table would be
    // read past its end. A mismatch here ends the whole test, and later tables are not compared.
    ASSERT_EQ(rules.size(), expected.size()) << name;
    for (size_t i = 0; i < rules.size(); ++i) {
      // Rules are numbered from 1 in failure messages, so index 0 of the first table reads "Perrin
      // rule 1".
      SCOPED_TRACE(name + " rule " + std::to_string(i + 1));
      const ResolutionRule& rule = rules[i];
      const TextRule& want = expected[i];
      // The values are read by fixed index 0 to 3 below, so the count must hold first.
      ASSERT_EQ(want.values.size(), 4u);
      // The mask columns of the text stand in the order quality, colour, halftone, guarantee,
      // smoothing. The screen table has its own order, so the two tests cannot share column
      // indexes.
      EXPECT_EQ(rule.quality, MaskValue(want.masks[0], 255));
      EXPECT_EQ(rule.colour, MaskValue(want.masks[1], 255));
      EXPECT_EQ(rule.halftone, MaskValue(want.masks[2], 255));
      EXPECT_EQ(rule.guarantee, MaskValue(want.masks[3], 255));
      EXPECT_EQ(rule.smoothing, MaskValue(want.masks[4], 255));
      // std::stoul throws on text without a leading number, which fails the test, but it ignores
      // what follows the digits.
      EXPECT_EQ(rule.resolution, std::stoul(want.values[0]));
      EXPECT_EQ(rule.bitsPerPixel, std::stoul(want.values[1]));
      EXPECT_EQ(rule.renderingMode, RenderingCode(want.values[2]));
      EXPECT_EQ(rule.qualityMode, QualityCode(want.values[3]));
    }
  }
}

TEST(ScreenRuleTables, MatchTheTextTablesRuleByRule) {
  const testing::TextTables text = ReadTextTables("screen_rules.txt", 8);
  const std::vector<std::pair<ScreenTable, std::string>> tables = {
      {ScreenTable::Perrin, "Perrin"},         {ScreenTable::DVHLaser, "DVHLaser"},
      {ScreenTable::ZERO, "ZERO"},             {ScreenTable::PerrinV2, "PerrinV2"},
      {ScreenTable::Mono, "Mono"},             {ScreenTable::MonoSelvane, "MonoSelvane"},
      {ScreenTable::SelvaneTRC, "SelvaneTRC"}, {ScreenTable::RedTitle, "RedTitle"}};
  for (const auto& [table, name] : tables) {
    const std::vector<TextRule>& expected = text.at(name);
    const auto rules = ScreenRules(table);
    ASSERT_EQ(rules.size(), expected.size()) << name;
    for (size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(name + " rule " + std::to_string(i + 1));
      const ScreenRule& rule = rules[i];
      const TextRule& want = expected[i];
      // Lists the fields in the column order of the text table, so that one index serves both
      // sides. Reordering this array without the text would compare unrelated masks.
      const uint16_t masks[] = {rule.adjust, rule.colour,    rule.quality,  rule.type,
                                rule.screen, rule.guarantee, rule.halftone, rule.intent};
      for (size_t m = 0; m < 8; ++m) EXPECT_EQ(masks[m], MaskValue(want.masks[m], 0x0FFF)) << "mask " << m + 1;
      const std::vector<unsigned> screens = Triple(want.values.at(0));
      // The second value may be left out of the text; the rule must then hold 0 for all three
      // curves.
      const std::vector<unsigned> curves = want.values.size() > 1 ? Triple(want.values[1]) : std::vector<unsigned>(3, 0);
      // Comparing vectors shows whole triples on failure and also fails when the text does not
      // give exactly three numbers. The extra parentheses keep the macro from splitting its
      // arguments at the commas inside the braces.
      EXPECT_EQ((std::vector<unsigned>{rule.tscr, rule.gscr, rule.iscr}), screens);
      EXPECT_EQ((std::vector<unsigned>{rule.ttrc, rule.gtrc, rule.itrc}), curves);
    }
  }
}

}  // namespace
}  // namespace Kppf
