// The trial-value overlay over a real device-model manager.
#include "framework/constraints/cst_dmm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <list>
#include <string>
#include <vector>

#include "framework/testing/cst_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

// Gives its tests a small model with known answers, so the overlay's replies can be compared with
// the manager's own and with fixed values.
class CstDMMModelTest : public testing::CstModelTest {
 protected:
  // MediaType A4/Letter/A3 (A4 current), Duplex None/LongEdge, a free-text
  // UserName, one global keyword and a few attributes.
  void StartModel() {
    DescriptionBuilder d;
    d.Global("*DimoutNotAllowPolicy:", "NOTALLOW");
    // Of the options only Letter gets a *MaxLength:, so the same read on A4 covers an option
    // declared without that keyword.
    testing::DescNode& paper = d.Feature("MediaType", {"A4", "Letter", "A3"});
    paper.With("*FactoryDefault:", "A4");
    paper.Find("*Option:", "Letter")->With("*MaxLength:", "8");
    d.Feature("Duplex", {"None", "LongEdge"});
    d.Feature("UserName", {}, "nobody");
    Start(d);
  }
};

TEST_F(CstDMMModelTest, TrialValuesHideTheCommittedOptionWithoutWritingIt) {
  StartModel();
  // The start value must differ from the trial set next, or the checks below could not tell a
  // trial from a committed option.
  ASSERT_EQ(Read("MediaType"), "A4");
  ASSERT_EQ(Overlay().SetTrial("MediaType", "Letter"), S_OK);

  std::string option;
  EXPECT_EQ(Overlay().GetCurrentOption("MediaType", option), S_OK);
  EXPECT_EQ(option, "Letter");
  EXPECT_EQ(Overlay().GetCommittedOption("MediaType", option), S_OK);
  EXPECT_EQ(option, "A4");
  // GetCurrentOptionW does its own lookup in the trial map instead of calling GetCurrentOption, so
  // it needs its own check.
  std::u16string wide;
  EXPECT_EQ(Overlay().GetCurrentOptionW("MediaType", wide), S_OK);
  EXPECT_EQ(wide, u"Letter");
  // The manager itself never saw the trial.
  EXPECT_EQ(Current("MediaType"), "A4");

  // A commit under a trial value stays hidden until the trial goes.
  SetCurrent("MediaType", "A3");
  // The manager holds A3 by now, but the trial map is searched first and still has Letter.
  EXPECT_EQ(Read("MediaType"), "Letter");
  EXPECT_EQ(Overlay().GetCommittedOption("MediaType", option), S_OK);
  EXPECT_EQ(option, "A3");

  // Replacing keeps one value per feature.
  Overlay().SetTrial("MediaType", "A4");
  EXPECT_EQ(Overlay().GetTrials().size(), 1u);
  EXPECT_EQ(Read("MediaType"), "A4");

  // Clearing uncovers the manager's option and restores nothing: the reads below give A3,
  // committed while the trial was set, and not the A4 of the start.
  Overlay().ClearTrials();
  EXPECT_TRUE(Overlay().GetTrials().empty());
  EXPECT_EQ(Read("MediaType"), "A3");
  EXPECT_EQ(Overlay().GetCommittedOption("MediaType", option), S_OK);
  EXPECT_EQ(option, "A3");
  EXPECT_EQ(Overlay().GetCurrentOptionW("MediaType", wide), S_OK);
  EXPECT_EQ(wide, u"A3");
}

TEST_F(CstDMMModelTest, RemovingOneTrialLeavesTheOthers) {
  StartModel();
  Overlay().SetTrial("MediaType", "A3");
  Overlay().SetTrial("Duplex", "LongEdge");
  Overlay().RemoveTrial("MediaType");
  // Erasing a name that has no entry is a no-op, so callers need not check first.
  Overlay().RemoveTrial("NeverSet");
  EXPECT_EQ(Read("MediaType"), "A4");
  EXPECT_EQ(Read("Duplex"), "LongEdge");
  EXPECT_EQ(Overlay().GetTrials().size(), 1u);
}

TEST_F(CstDMMModelTest, ReadsWithoutATrialAreTheManagersAnswers) {
  StartModel();
  SetCurrent("UserName", "Mia");
  // The last two names are not in the model; for them the overlay has to pass on the manager's
  // failure as well.
  for (const std::string feature : {"MediaType", "Duplex", "UserName", "NoSuchFeature", ""}) {
    // Both texts start alike and non-empty, so a side that clears its output on failure while the
    // other leaves it alone shows up as a difference.
    std::string viaOverlay = "stale";
    std::string viaManager = "stale";
    const HRESULT overlayResult = Overlay().GetCurrentOption(feature, viaOverlay);
    EXPECT_EQ(overlayResult, Manager().GetCurrentOption(feature, viaManager)) << feature;
    EXPECT_EQ(viaOverlay, viaManager) << feature;
    std::string committed = "stale";
    // With no trial set, the current and the committed read must agree in result and text.
    EXPECT_EQ(Overlay().GetCommittedOption(feature, committed), overlayResult) << feature;
    EXPECT_EQ(committed, viaOverlay) << feature;

    std::u16string wideOverlay = u"stale";
    std::u16string wideManager = u"stale";
    EXPECT_EQ(Overlay().GetCurrentOptionW(feature, wideOverlay), Manager().GetCurrentOptionW(feature, wideManager))
        << feature;
    EXPECT_EQ(wideOverlay, wideManager) << feature;
  }
  // Fixed values back up the comparisons above: an unknown feature fails and also empties the
  // caller's text.
  std::string option = "stale";
  EXPECT_EQ(Overlay().GetCurrentOption("NoSuchFeature", option), E_FAIL);
  EXPECT_EQ(option, "");
  EXPECT_EQ(Read("UserName"), "Mia");
}

TEST_F(CstDMMModelTest, ATrialValueReadsEvenForAFeatureTheModelLacks) {
  StartModel();
  // SetTrial stores any name without asking the manager, so a feature outside the model can carry
  // a value during a solve.
  Overlay().SetTrial("Printing", "START");
  EXPECT_EQ(Read("Printing"), "START");
  std::string option;
  EXPECT_EQ(Overlay().GetCommittedOption("Printing", option), E_FAIL);
  // Text that is not UTF-8 still reads as a trial value.
  Overlay().SetTrial("Broken", "\xFF\xFE");
  // Only the result is checked here: the trial branch returns S_OK whatever text the conversion
  // makes of the two bytes.
  std::u16string wide;
  EXPECT_EQ(Overlay().GetCurrentOptionW("Broken", wide), S_OK);
}

TEST_F(CstDMMModelTest, PageOrderIsKnownAndOtherNamesFollowTheManagersList) {
  StartModel();
  std::list<std::string> listed;
  ASSERT_EQ(Manager().GetFeatureList(listed), S_OK);
  auto isListed = [&](const std::string& name) {
    for (const std::string& entry : listed) {
      if (entry == name) return true;
    }
    return false;
  };
  // If the manager listed PageOrder itself, the true expected below would no longer prove that
  // IsFeatureKnown answers for that name on its own.
  ASSERT_FALSE(isListed("PageOrder"));
  // Names must match whole and in case: a trailing blank is enough to make PageOrder unknown.
  // Resolution is expected in the list although StartModel does not declare it.
  struct Case {
    const char* feature;
    bool known;
  } cases[] = {
      {"PageOrder", true},  {"MediaType", true},    {"Duplex", true},  {"Resolution", true},
      {"pagesize", false},  {"papersize", false},   {"PageOrder ", false},
      {"Printing", false},  {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlay().IsFeatureKnown(c.feature), c.known) << c.feature;
    // PageOrder is left out because it is the one name here where the overlay's answer and the
    // manager's list differ.
    if (std::string(c.feature) != "PageOrder") {
      EXPECT_EQ(isListed(c.feature), c.known) << c.feature;
    }
  }
  // A trial value does not make a feature known.
  Overlay().SetTrial("Printing", "START");
  EXPECT_FALSE(Overlay().IsFeatureKnown("Printing"));
}

TEST_F(CstDMMModelTest, EnumerationsAndAttributesAreTheManagersAndIgnoreTrials) {
  StartModel();
  // The trials differ from the committed options on purpose, so an enumeration or attribute read
  // that looked at them could give itself away.
  Overlay().SetTrial("MediaType", "Letter");
  Overlay().SetTrial("Duplex", "LongEdge");

  std::vector<std::string> features, managerFeatures;
  EXPECT_EQ(Overlay().EnumFeatures(features), Manager().EnumFeatures(managerFeatures));
  EXPECT_EQ(features, managerFeatures);
  // Two empty lists would also compare equal; finding a declared feature rules that out.
  EXPECT_NE(std::find(features.begin(), features.end(), "MediaType"), features.end());

  for (const std::string feature : {"MediaType", "Duplex", "NoSuchFeature"}) {
    std::vector<std::string> options, managerOptions;
    EXPECT_EQ(Overlay().EnumOptions(feature, options, 0), Manager().EnumOptions(feature, managerOptions, 0))
        << feature;
    EXPECT_EQ(options, managerOptions) << feature;
    std::list<std::string> list, managerList;
    // The list form is forwarded to the manager's GetOptionList, so that is the call to compare
    // with, despite the different name.
    EXPECT_EQ(Overlay().EnumOptionList(feature, list, 0), Manager().GetOptionList(feature, managerList, 0))
        << feature;
    EXPECT_EQ(list, managerList) << feature;
  }
  std::vector<std::string> options;
  ASSERT_EQ(Overlay().EnumOptions("MediaType", options, 0), S_OK);
  // All three options are expected in declaration order, although Letter is the trial value: a
  // trial neither filters nor reorders the list.
  EXPECT_EQ(options, (std::vector<std::string>{"A4", "Letter", "A3"}));

  for (const std::string keyword : {"*DimoutNotAllowPolicy:", "*NoSuchKeyword:"}) {
    std::string text = "stale", managerText = "stale";
    EXPECT_EQ(Overlay().GetGlobalAttribute(keyword, text), Manager().GetGlobalAttribute(keyword, managerText))
        << keyword;
    EXPECT_EQ(text, managerText) << keyword;
  }
  std::string policy;
  ASSERT_EQ(Overlay().GetGlobalAttribute("*DimoutNotAllowPolicy:", policy), S_OK);
  EXPECT_EQ(policy, "NOTALLOW");

  // The cases pair keywords that are present with an undeclared feature, an option without the
  // keyword (A4) and an option the feature lacks (B5).
  struct AttributeCase {
    const char* feature;
    const char* option;  // null: a feature attribute
    const char* keyword;
  } attributes[] = {
      {"MediaType", nullptr, "*FactoryDefault:"}, {"Duplex", nullptr, "*FactoryDefault:"},
      {"NoSuchFeature", nullptr, "*FactoryDefault:"}, {"MediaType", "Letter", "*MaxLength:"},
      {"MediaType", "A4", "*MaxLength:"},          {"MediaType", "B5", "*MaxLength:"},
  };
  for (const AttributeCase& c : attributes) {
    std::vector<std::string> values, managerValues;
    if (c.option == nullptr) {
      EXPECT_EQ(Overlay().GetFeatureAttribute(c.feature, c.keyword, values),
                Manager().GetFeatureAttribute(c.feature, c.keyword, managerValues))
          << c.feature;
    } else {
      EXPECT_EQ(Overlay().GetOptionAttribute(c.feature, c.option, c.keyword, values),
                Manager().GetOptionAttribute(c.feature, c.option, c.keyword, managerValues))
          << c.feature << "." << c.option;
    }
    EXPECT_EQ(values, managerValues) << c.feature << " " << c.keyword;
  }
  std::vector<std::string> values;
  ASSERT_EQ(Overlay().GetFeatureAttribute("MediaType", "*FactoryDefault:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"A4"});
  // Emptied between the reads so that the comparison sees the second answer alone, whether the
  // call appends or replaces.
  values.clear();
  ASSERT_EQ(Overlay().GetOptionAttribute("MediaType", "Letter", "*MaxLength:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"8"});
  EXPECT_EQ(Overlay().GetDeviceModelMgr(), &Manager());
}

TEST_F(CstDMMModelTest, WideTrialValuesAreStoredAsUtf8) {
  StartModel();
  // In the table, the NUL cases pass an explicit length (9 for A4, NUL and Letter), since a plain
  // literal would end at the NUL. The stored bytes of the latin case are split before the e
  // because a hex escape would otherwise take it in as another digit.
  struct Case {
    const char* name;
    std::u16string value;
    HRESULT result;
    std::string stored;  // when set
  } cases[] = {
      {"ascii", u"Letter", S_OK, "Letter"},
      {"latin", u"Gr\u00f6\u00dfe", S_OK, "Gr\xC3\xB6\xC3\x9F" "e"},
      {"cjk", u"\u65e5\u672c", S_OK, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"surrogate pair", u"\U0001F600", S_OK, "\xF0\x9F\x98\x80"},
      {"empty", u"", S_OK, ""},
      {"ends at a NUL", std::u16string(u"A4\0Letter", 9), S_OK, "A4"},
      {"NUL first", std::u16string(u"\0A4", 3), S_OK, ""},
      {"lone high surrogate", std::u16string(1, char16_t(0xD83D)), E_FAIL, ""},
      {"lone low surrogate", u"a" + std::u16string(1, char16_t(0xDE00)), E_FAIL, ""},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    Overlay().ClearTrials();
    // A failed conversion sets nothing: an earlier trial value stays.
    Overlay().SetTrial("UserName", "before");
    EXPECT_EQ(Overlay().SetTrialW("UserName", c.value), c.result) << c.name;
    if (c.result == S_OK) {
      EXPECT_EQ(Read("UserName"), c.stored) << c.name;
      std::u16string wide = u"stale";
      EXPECT_EQ(Overlay().GetCurrentOptionW("UserName", wide), S_OK) << c.name;
      // Without a NUL, find gives npos and substr keeps the whole text; for A4, NUL, Letter it
      // gives 2, so A4 is expected back.
      EXPECT_EQ(wide, c.value.substr(0, c.value.find(u'\0'))) << c.name;
    } else {
      // SetTrialW returns before it reaches SetTrial when the conversion fails, so the earlier
      // value is still there.
      EXPECT_EQ(Read("UserName"), "before") << c.name;
      // Repeated on an empty overlay to show that a failure does not leave an empty entry behind
      // either.
      Overlay().ClearTrials();
      EXPECT_EQ(Overlay().SetTrialW("UserName", c.value), E_FAIL) << c.name;
      EXPECT_TRUE(Overlay().GetTrials().empty()) << c.name;
    }
  }
  // The manager still answers the value the model started with, so none of the writes above went
  // through to it.
  EXPECT_EQ(Current("UserName"), "nobody");
}

TEST_F(CstDMMModelTest, NumericTrialValuesAreDecimalText) {
  StartModel();
  // The two limits matter most: INT32_MIN gives the longest text, a sign and ten digits, which is
  // the bound of 11 checked below.
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"}, {1, "1"}, {-1, "-1"}, {250, "250"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(Overlay().SetTrialInt("Copies", value), S_OK) << value;
    EXPECT_EQ(Read("Copies"), text) << value;
    EXPECT_LE(Read("Copies").size(), 11u) << value;
  }
  // Each call wrote to the same feature name, so the six values leave one entry, the last.
  EXPECT_EQ(Overlay().GetTrials().size(), 1u);
}

TEST_F(CstDMMModelTest, TrialsAreOrderedByTheBytesOfTheFeatureName) {
  StartModel();
  // Set out of order, as the trial map is hashed and promises none. GetTrials copies it into a
  // std::map, which sorts by unsigned bytes: capitals (from 0x41) come before small letters (from
  // 0x61), and 0xC3 comes last.
  for (const char* feature : {"b", "\xC3\xA9t\xC3\xA9", "B", "a", "Z", "ab", "A"}) Overlay().SetTrial(feature, "x");
  std::vector<std::string> order;
  for (const auto& [feature, option] : Overlay().GetTrials()) order.push_back(feature);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "Z", "a", "ab", "b", "\xC3\xA9t\xC3\xA9"}));
}

// The ordered read-out of the trial values, names set in a shuffled order.
TEST(CstDMMTest, TrialsInOrderFollowTheBytesOfTheWholeName) {
  using namespace std::string_literals;
  // The names are std::string and not const char*, so that the s literals can carry NUL bytes
  // inside a name.
  struct Case {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> order;
  };
  // GetTrialsInOrder compares eight-byte keys first and whole names on a tie, and the cases reach
  // both. PaperSiz and the longer PaperSize names share one key and need the whole name, while
  // Paper, padded with zeros, has a smaller key. A and A followed by NUL also tie, and the shorter
  // goes first. F100 comes before F9 because the byte 1 is below 9.
  const Case cases[] = {
      {"case and bytes above 0x7F", {"b", "\xC3\xA9t\xC3\xA9", "B", "a", "Z", "ab", "A"},
       {"A", "B", "Z", "a", "ab", "b", "\xC3\xA9t\xC3\xA9"}},
      {"names alike in their first eight bytes",
       {"PaperSizeB", "PaperSize", "PaperSizeAB", "PaperSiz", "Paper", "PaperSizeA"},
       {"Paper", "PaperSiz", "PaperSize", "PaperSizeA", "PaperSizeAB", "PaperSizeB"}},
      {"bytes above 0x7F among the first eight", {"B", "A\xC3\xA9", "Ab", "A"}, {"A", "Ab", "A\xC3\xA9", "B"}},
      {"a byte above 0x7F after the eighth", {"Resolutio\xC3\xA9", "Resolution", "ResolutioZ"},
       {"ResolutioZ", "Resolution", "Resolutio\xC3\xA9"}},
      {"NUL bytes inside a name", {"A\0B"s, "\xFF", "A\x01", "A", "A\0"s}, {"A", "A\0"s, "A\0B"s, "A\x01", "\xFF"}},
      {"numbers of different lengths", {"F10", "F9", "F100", "F1", "F0", "F99"},
       {"F0", "F1", "F10", "F100", "F9", "F99"}},
  };
  for (const Case& c : cases) {
    // No manager is needed: setting and reading out trials touches the overlay's own map alone.
    CCstDMM overlay(nullptr);
    for (const std::string& feature : c.set) overlay.SetTrial(feature, "old " + feature);
    // The second pass must replace each value in place: a duplicate would upset the names below, a
    // kept value would still read old.
    for (const std::string& feature : c.set) overlay.SetTrial(feature, "new " + feature);
    std::vector<const CCstDMM::Trial*> trials;
    // A second read replaces the first.
    for (int read = 0; read < 2; ++read) overlay.GetTrialsInOrder(trials);
    std::vector<std::string> names, options;
    for (const CCstDMM::Trial* trial : trials) {
      names.push_back(trial->first);
      options.push_back(trial->second);
    }
    EXPECT_EQ(names, c.order) << c.name;
    // Bounded by both sizes because the check of the names does not stop the test when the counts
    // differ.
    for (size_t i = 0; i < options.size() && i < c.order.size(); ++i) {
      EXPECT_EQ(options[i], "new " + c.order[i]) << c.name;
    }
  }
}

// Clearing after many values, then after a few in the grown table, leaves
// none behind.
TEST(CstDMMTest, ClearingRemovesEveryTrialWhateverTheTableHeldBefore) {
  CCstDMM overlay(nullptr);
  std::string option;
  // The order of the counts drives both ways of ClearTrials. After 200 values the table has at
  // least 200 buckets, so with 1 value (1 * 8 = 8) or 5 (40) the entries are erased one by one. In
  // a fresh, small table clear() can be taken instead, and a count of 0 clears an overlay that
  // holds nothing.
  for (const int count : {0, 1, 2, 3, 200, 1, 5, 40, 0, 2}) {
    for (int i = 0; i < count; ++i) overlay.SetTrial("F" + std::to_string(i), "on");
    EXPECT_EQ(overlay.GetTrials().size(), static_cast<size_t>(count));
    overlay.ClearTrials();
    EXPECT_TRUE(overlay.GetTrials().empty()) << count;
    std::vector<const CCstDMM::Trial*> trials;
    overlay.GetTrialsInOrder(trials);
    EXPECT_TRUE(trials.empty()) << count;
    // Looks each name up as well, since an empty read-out does not show that the hashed lookup
    // misses too. With no manager to fall back on, a miss is E_FAIL.
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(overlay.GetCurrentOption("F" + std::to_string(i), option), E_FAIL) << count << " F" << i;
    }
  }
}

TEST(CstDMMTest, WithoutAManagerOnlyTrialValuesAndPageOrderAnswer) {
  CCstDMM overlay(nullptr);
  std::string option = "stale";
  EXPECT_EQ(overlay.GetCurrentOption("MediaType", option), E_FAIL);
  // GetCommittedOption empties the text before it fails, so the stale value does not survive.
  EXPECT_EQ(option, "");
  EXPECT_EQ(overlay.GetCommittedOption("MediaType", option), E_FAIL);
  std::u16string wide;
  // The text is not checked here: without a manager the wide read returns E_FAIL and leaves it as
  // it was.
  EXPECT_EQ(overlay.GetCurrentOptionW("MediaType", wide), E_FAIL);
  std::vector<std::string> values;
  EXPECT_EQ(overlay.EnumFeatures(values), E_FAIL);
  EXPECT_EQ(overlay.EnumOptions("MediaType", values, 0), E_FAIL);
  std::list<std::string> list;
  EXPECT_EQ(overlay.EnumOptionList("MediaType", list, 0), E_FAIL);
  EXPECT_EQ(overlay.GetGlobalAttribute("*ModelID:", option), E_FAIL);
  EXPECT_EQ(overlay.GetFeatureAttribute("MediaType", "*FactoryDefault:", values), E_FAIL);
  EXPECT_EQ(overlay.GetOptionAttribute("MediaType", "A4", "*MaxLength:", values), E_FAIL);
  // IsFeatureKnown tests for PageOrder before it looks at the manager, so this name is known even
  // here.
  EXPECT_TRUE(overlay.IsFeatureKnown("PageOrder"));
  EXPECT_FALSE(overlay.IsFeatureKnown("MediaType"));

  // The trial map is searched before the manager is needed, so setting and reading a trial work
  // without one.
  overlay.SetTrial("MediaType", "A5");
  EXPECT_EQ(overlay.GetCurrentOption("MediaType", option), S_OK);
  EXPECT_EQ(option, "A5");
  // The committed read skips the trial just set and fails as before.
  EXPECT_EQ(overlay.GetCommittedOption("MediaType", option), E_FAIL);
  EXPECT_EQ(overlay.GetDeviceModelMgr(), nullptr);
  EXPECT_EQ(overlay.GetMacroSwitchMap(), nullptr);
}

}  // namespace
}  // namespace Kppf
