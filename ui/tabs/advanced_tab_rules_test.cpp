/*
 * Checks the rules behind the Advanced tab as plain function calls, with no window or printer
 * data. Layout rules work in dialog units, so a page size is first converted from pixels and the
 * button row is then placed from it. Lookup rules take feature names and answer with a flag, a
 * string id or a list index, where 0 stands for no unit text or no substitution. Title rules turn
 * a format and a printer name into a text of bounded length.
 */
#include "ui/tabs/advanced_tab_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace sheetui {
namespace {

// Two features stay hidden whatever the monitor's state; only UseDocumentMonitor depends on it,
// and any other name is shown.
TEST(AdvancedTabRulesTest, ItemFilterHidesTheResourceFeaturesAndAnUnavailableMonitor) {
  struct Case {
    const char* feature;
    bool monitor;
    bool hidden;
  };
  const Case cases[] = {
      {"RESDLL", true, true},
      {"PageRegion", true, true},
      {"PageRegion", false, true},
      {"UseDocumentMonitor", false, true},
      {"UseDocumentMonitor", true, false},
      {"Copies", false, false},
      {"resdll", true, false},  // names compare exactly
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsHiddenOnAdvancedTab(c.feature, c.monitor), c.hidden) << c.feature << " monitor " << c.monitor;
}

TEST(AdvancedTabRulesTest, DialogUnitsOfThePageAreRounded) {
  // 1000 units are 1500 pixels: 374 pixels are 249.33 units, 375 are 250.
  EXPECT_EQ(PixelsToDialogUnits(374, 1500), 249);
  EXPECT_EQ(PixelsToDialogUnits(376, 1500), 251);  // 250.67
  EXPECT_EQ(PixelsToDialogUnits(375, 1500), 250);
  EXPECT_EQ(PixelsToDialogUnits(0, 1500), 0);
  // A page whose scale measures 0 pixels gives 0 instead of dividing by zero.
  EXPECT_EQ(PixelsToDialogUnits(100, 0), 0);
}

TEST(AdvancedTabRulesTest, ButtonsFollowTheLargestChildIdAlongTheBottom) {
  // On a page of 252 by 218 units, Help starts at 252 - 7 - 68 = 177, Defaults at 177 - 4 - 68 =
  // 105, and the row at 218 - 7 - 14 = 197. Ids count up from the largest child id, 1500, so they
  // clash with no existing control.
  const auto buttons = PlaceAdvancedTabButtons(252, 218, 1500);
  EXPECT_STREQ(buttons[0].name, "BTN_T007_Versions");
  EXPECT_EQ(buttons[0].id, 1501u);
  EXPECT_EQ(buttons[0].x, 7);
  EXPECT_EQ(buttons[0].y, 197);
  EXPECT_STREQ(buttons[1].name, "BTN_T007_Defaults");
  EXPECT_EQ(buttons[1].id, 1502u);
  EXPECT_EQ(buttons[1].x, 105);
  EXPECT_EQ(buttons[1].y, 197);
  EXPECT_STREQ(buttons[2].name, "BTN_T007_Help");
  EXPECT_EQ(buttons[2].id, 1503u);
  EXPECT_EQ(buttons[2].x, 177);
  // Defaults ends where the gap before Help begins.
  EXPECT_EQ(buttons[1].x + kButtonRight + 4, buttons[2].x);
}

TEST(AdvancedTabRulesTest, OnlyALongVersionsTextWidensItsButton) {
  EXPECT_EQ(VersionsButtonWidth(102, 40), 102);
  EXPECT_EQ(VersionsButtonWidth(102, 160), 160);
}

TEST(AdvancedTabRulesTest, SetupLabelledItems) {
  for (const char* feature : {"OpenMargins", "OpenMarginShift", "OpenSealmarkSettings", "OpenTabStockSetup",
                              "OpenTabStockSetupMargin", "OpenSpecifyFont", "OpenOutputOption"}) {
    EXPECT_TRUE(IsSetupLabelledItem(feature)) << feature;
    // The two predicates keep separate sets: a feature listed here must not also match the
    // configuration one.
    EXPECT_FALSE(IsSetupLabelledConfigurationItem(feature)) << feature;
  }
  EXPECT_FALSE(IsSetupLabelledItem("OpenVersions"));
  EXPECT_FALSE(IsSetupLabelledItem("OpenCustomPaperSize"));
  EXPECT_TRUE(IsSetupLabelledConfigurationItem("OpenCustomPaperSize"));
}

// Matching is case-sensitive, and of duplicate entries the first wins. A name not in the list, or
// an empty list, falls back to 0.
TEST(AdvancedTabRulesTest, SubstituteIndexIsTheFirstMatchingEntryOrNoSubstitution) {
  const std::list<std::u16string> fonts = {u"(none)", u"Courier", u"Times", u"Times"};
  struct Case {
    std::u16string substitute;
    int index;
  };
  const Case cases[] = {
      {u"", 0}, {u"Courier", 1}, {u"Times", 2}, {u"Helvetica", 0}, {u"courier", 0}, {u"(none)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteIndex(fonts, c.substitute), c.index);
  EXPECT_EQ(SubstituteIndex({}, u"Times"), 0);
}

TEST(AdvancedTabRulesTest, UnitTexts) {
  EXPECT_EQ(UnitTextStringId("UsedPSMemory"), 35230u);
  EXPECT_EQ(UnitTextStringId("JobTimeOut"), 35231u);
  EXPECT_EQ(UnitTextStringId("WaitTimeOut"), 35231u);
  EXPECT_EQ(UnitTextStringId("MinFontSizeAsOutline"), 35232u);
  EXPECT_EQ(UnitTextStringId("MaxFontSizeAsBitmap"), 35232u);
  EXPECT_EQ(UnitTextStringId("Copies"), 0u);
  // Ties the feature list to the id lookup: a feature added to one without the other fails here.
  for (const char* feature : UnitTextFeatures()) EXPECT_NE(UnitTextStringId(feature), 0u) << feature;
}

// A format that does not qualify comes back unchanged, without the printer name; %% is allowed and
// becomes a single percent sign.
TEST(AdvancedTabRulesTest, PageTitleIsFormattedOnlyWithOneStringPlaceholder) {
  struct Case {
    const char* name;
    std::u16string format;
    std::u16string title;
  };
  const Case cases[] = {
      {"one placeholder", u"%s Configuration", u"Office Printer Configuration"},
      {"a percent sign", u"100%% of %s", u"100% of Office Printer"},
      {"no placeholder", u"Configuration", u"Configuration"},
      {"two placeholders", u"%s and %s", u"%s and %s"},
      {"another conversion", u"%s %d", u"%s %d"},
      {"a trailing percent", u"%s %", u"%s %"},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPageTitle(c.format, u"Office Printer"), c.title) << c.name;
}

TEST(AdvancedTabRulesTest, LongPageTitlesAreCut) {
  const std::u16string name(300, u'p');
  EXPECT_EQ(FormatPageTitle(u"%s", name), std::u16string(kMaxPageTitle, u'p'));
  // A pair of surrogates is never split.
  std::u16string pairs(kMaxPageTitle - 1, u'a');
  // Each symbol takes two UTF-16 units and only one place is left, so the whole pair is dropped
  // and the title ends one unit short of the maximum.
  pairs += u"\U0001F5A8\U0001F5A8";
  const std::u16string cut = FormatPageTitle(u"%s", pairs);
  EXPECT_EQ(cut.size(), kMaxPageTitle - 1);
  EXPECT_EQ(cut, std::u16string(kMaxPageTitle - 1, u'a'));
}

}  // namespace
}  // namespace sheetui
