/*
 * Checks what the special features answer when the locale, the preconfiguration text, other
 * features' options or the registry change. A test generates a small feature description with
 * Stored, starts a manager on it, changes the surroundings and compares the text from Default (the
 * computed default) or Current (the current option). Several defaults are cached in the feature,
 * so the locale has to be set before the first request, and loops over locales call Start again
 * for features with empty caches. Tests of uncached answers reuse one manager for their whole case
 * table. The last test ties feature names to their classes.
 */
#include "framework/settings/feature_special.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/model/paper_info.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

// A stored (TEMPORARY) feature with its options; the first is the default.
std::string Stored(const std::string& name, const std::vector<std::string>& options,
                   const std::string& extra = "") {
  // Stored("Units", {"Inches", "Millimeter"}) gives a block whose default is "Inches", followed by
  // one line per option. `options` must not be empty, because front() is taken unconditionally.
  // `extra` is inserted as it stands, so its lines must bring their own newlines.
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n" +
                     "*DefaultOption: " + options.front() + "\n" + extra;
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

// Tests here often put an option first in a description that differs from the computed answer, so
// that a fall-through to the description shows up as a wrong text.
class SpecialFeatureTest : public testing::FeatureTest {
 protected:
  void SetLocale(DWORD country, DWORD measure = 1) {
    // Copies the present settings and replaces two fields, leaving the rest of the locale as the
    // fixture set it up.
    compat::LocaleSettings locale = sys_->locale();
    locale.country = country;
    locale.measure = measure;
    sys_->setLocale(locale);
  }
  // The feature's "DefaultOption" text ("<error>" on failure); checks the
  // answer's form.
  std::string Default(const char* name) {
    // Problems come back as marker texts instead of fatal failures, so the caller's comparison
    // prints them beside the expected option.
    CFeature* feature = Feature(name);
    if (!feature) return "<no feature>";
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    if (feature->GetFeatureAttribute("DefaultOption", &type, &value, &size) != S_OK || !value) return "<error>";
    const std::string text = static_cast<const char*>(value);
    // The size counts the NUL: "Kai" must come with 4. A mismatch is reported but the text is
    // still returned.
    EXPECT_EQ(size, text.size() + 1) << name;
    return text;
  }
  void Set(const char* feature, const char* option) {
    // A fatal assertion in a helper leaves the helper and not the test, so the caller goes on
    // after a refused option.
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
};

// ---- Country table and the country-dependent defaults

TEST_F(SpecialFeatureTest, CountryTableRowsByValuePair) {
  // The table written a second time, grouped by values instead of by code, so that a changed row
  // disagrees with this list.
  const std::map<std::pair<std::string, std::string>, std::vector<int32_t>> groups = {
      {{"Inch", "Taiwan"}, {1, 2}},
      {{"Legal13", "Taiwan"}, {7,   20,  27,  30,  31,  32,  33,  34,  36,  39,  40,  41,  43,  44,  45,  46,
                               47,  48,  49,  61,  64,  90,  91,  92,  212, 213, 216, 254, 263, 351, 353, 358,
                               359, 420, 421, 961, 962, 963, 965, 966, 967, 968, 971, 972, 973, 974, 981}},
      {{"Legal", "Taiwan"}, {51, 52, 54, 55, 56, 57, 58, 593}},
      {{"Kai", "Taiwan"}, {60, 62, 63, 65, 66, 82, 84, 886}},
      {{"Mm", "Taiwan"}, {81}},
      {{"Kai", "GCO"}, {86, 852}},
  };
  std::set<int32_t> listed;
  for (const auto& [defaults, countries] : groups) {
    for (int32_t country : countries) {
      // Collected for two later checks: the number of distinct codes, and which codes must have no
      // row.
      listed.insert(country);
      const CountryPaperDefaults* row = FindCountryPaperDefaults(country);
      // Fatal because the row is dereferenced next.
      ASSERT_NE(row, nullptr) << country;
      EXPECT_EQ(row->country, country);
      EXPECT_STREQ(row->regionalPaperSetting, defaults.first.c_str()) << country;
      EXPECT_STREQ(row->switchPaperSize, defaults.second.c_str()) << country;
    }
  }
  // The groups hold 2 + 47 + 8 + 8 + 1 + 2 = 68 codes. A code entered in two groups would make the
  // set smaller.
  EXPECT_EQ(listed.size(), 68u);
  // Every other code has no row.
  for (int32_t country = -1; country <= 1000; ++country) {
    // The range covers a negative code, zero, the gaps between rows and the codes after 981, the
    // largest one in the table.
    if (!listed.count(country)) {
      EXPECT_EQ(FindCountryPaperDefaults(country), nullptr) << country;
    }
  }
}

TEST_F(SpecialFeatureTest, PaperDefaultsFollowTheUsersCountry) {
  // One or more countries for each pair of values in the table, plus 999, which has no row and
  // must give the last resorts "Legal13" and "Taiwan".
  struct Case {
    DWORD country;
    const char* regional;
    const char* sw;
  } cases[] = {
      {81, "Mm", "Taiwan"}, {852, "Kai", "GCO"}, {999, "Legal13", "Taiwan"}, {1, "Inch", "Taiwan"},
      {55, "Legal", "Taiwan"}, {886, "Kai", "Taiwan"}, {49, "Legal13", "Taiwan"},
  };
  const std::string text = Stored("RegionalPaperSetting", {"Legal13", "Mm", "Kai", "Legal", "Inch"}) +
                           Stored("SwitchPaperSize", {"Taiwan", "GCO"});
  for (const Case& c : cases) {
    SetLocale(c.country);
    // Starting anew per country is needed because both features keep the first default they
    // compute; otherwise the later countries would see the values of 81.
    Start(text);
    EXPECT_EQ(Default("RegionalPaperSetting"), c.regional) << c.country;
    EXPECT_EQ(Default("SwitchPaperSize"), c.sw) << c.country;
  }
}

TEST_F(SpecialFeatureTest, PreConfigurationDefaultBeatsEnforcedWhichBeatsTheTable) {
  // In the first case default 1 beats enforced 3 and gives "Mm", while the switch feature has no
  // entry and takes "GCO" from the table. The second has enforced entries alone, which beat the
  // table. The third repeats default over enforced for the switch feature. The last has an entry
  // for another feature, which must leave both to the table.
  struct Case {
    const char* cfg;
    const char* regional;
    const char* sw;
  } cases[] = {
      // Country 852 alone would give Kai and GCO.
      {"[DEFAULT]\nPaper_Setting.default=1\nPaper_Setting.enforced=3\n", "Mm", "GCO"},
      {"[DEFAULT]\nPaper_Setting.enforced=3\nPaper_Switch_8K16K.enforced=0\n", "Legal", "Taiwan"},
      {"[DEFAULT]\nPaper_Switch_8K16K.default=0\nPaper_Switch_8K16K.enforced=1\n", "Kai", "Taiwan"},
      {"[DEFAULT]\nDuplex.default=1\n", "Kai", "GCO"},
  };
  const std::string text = Stored("RegionalPaperSetting", {"Legal13", "Mm", "Kai", "Legal", "Inch"}) +
                           Stored("SwitchPaperSize", {"Taiwan", "GCO"});
  // The row of 852 differs from the last resort in both columns, so a result from the table cannot
  // be mistaken for the fallback.
  SetLocale(852);
  for (const Case& c : cases) {
    Start(text, true, c.cfg);
    EXPECT_EQ(Default("RegionalPaperSetting"), c.regional) << c.cfg;
    EXPECT_EQ(Default("SwitchPaperSize"), c.sw) << c.cfg;
  }
}

TEST_F(SpecialFeatureTest, ComputedDefaultsAreKeptOnceFilled) {
  // Country 81 and measure 0 give "Mm" and "Millimeter", neither of which is the first option of
  // its description.
  SetLocale(81, 0);
  Start(Stored("RegionalPaperSetting", {"Legal13", "Mm"}) + Stored("Units", {"Inches", "Millimeter"}));
  EXPECT_EQ(Default("RegionalPaperSetting"), "Mm");
  EXPECT_EQ(Default("Units"), "Millimeter");
  // A fresh computation would now give "Inch" and "Inches", so the unchanged answers below show
  // that the cached texts are used.
  SetLocale(1, 1);
  EXPECT_EQ(Default("RegionalPaperSetting"), "Mm");
  EXPECT_EQ(Default("Units"), "Millimeter");
  // Other attributes are the description's.
  const char* text = nullptr;
  // Goes through the same feature after its default was computed, which shows that the override
  // takes over "DefaultOption" and lets this attribute through.
  ASSERT_EQ(Feature("Units")->GetAttributeText("*OEMDataType:", &text), S_OK);
  EXPECT_STREQ(text, "TEMPORARY");
}

TEST_F(SpecialFeatureTest, UnitsFollowTheMeasurementSystem) {
  // The value 2 is neither metric nor the usual alternative; it pins the rule that anything except
  // 0 means inches.
  for (auto [measure, expected] : {std::pair<DWORD, const char*>{0, "Millimeter"}, {1, "Inches"}, {2, "Inches"}}) {
    SetLocale(1, measure);
    Start(Stored("Units", {"Inches", "Millimeter"}));
    EXPECT_EQ(Default("Units"), expected) << measure;
  }
}

// ---- TrueTypeFont and TTOption

TEST_F(SpecialFeatureTest, TrueTypeDefaultsWhileThePdlIsPcl) {
  // The cases cover both names under the special and the general countries, then a different PDL,
  // then the preconfiguration. The last one has both kinds of entry, and the default option must
  // win over the enforced one.
  struct Case {
    const char* feature;
    DWORD country;
    const char* pdl;
    const char* cfg;
    const char* expected;
  } cases[] = {
      {"TTOption", 30, "PCL", "", "Bitmap"},
      {"TTOption", 359, "PCL", "", "Bitmap"},
      {"TTOption", 1, "PCL", "", "SubDev"},
      {"TrueTypeFont", 7, "PCL", "", "UseTrueTypeFont"},
      {"TrueTypeFont", 81, "PCL", "", "UseTrueTypeFontReplacePrinterFont"},
      // Any other PDL: the description's default.
      {"TTOption", 30, "PS", "", "Described"},
      {"TrueTypeFont", 7, "PS", "", "Described"},
      // The preconfiguration entry of "TrueTypeFont" serves both names.
      {"TTOption", 30, "PCL", "[DEFAULT]\nFont_subst.default=2\n", "UsePrinterFont"},
      {"TrueTypeFont", 30, "PCL", "[DEFAULT]\nFont_subst.enforced=1\n", "UseTrueTypeFont"},
      {"TrueTypeFont", 30, "PCL", "[DEFAULT]\nFont_subst.default=2\nFont_subst.enforced=1\n", "UsePrinterFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::to_string(c.country) + " " + c.pdl + " " + c.cfg);
    SetLocale(c.country);
    // The first option of "PDLKind" is its current one without being set, so placing c.pdl there
    // selects the PDL. "Described" marks an answer taken from the description.
    Start(Stored("PDLKind", {c.pdl, "QWL"}) + Stored(c.feature, {"Described", "Bitmap", "SubDev"}), true, c.cfg);
    // Fatal, since a plain feature of the same name would make the comparison below meaningless.
    ASSERT_NE(dynamic_cast<CFeature_TrueTypeFont*>(Feature(c.feature)), nullptr);
    EXPECT_EQ(Default(c.feature), c.expected);
  }
}

TEST_F(SpecialFeatureTest, TrueTypeDefaultIsOnlyComputedUnderPcl) {
  SetLocale(30);
  Start(Stored("PDLKind", {"PS", "PCL"}) + Stored("TTOption", {"Described", "Bitmap"}));
  // The request under "PS" must not fill the cache, or the next expectation would not see the
  // locale's answer.
  EXPECT_EQ(Default("TTOption"), "Described");
  Set("PDLKind", "PCL");
  EXPECT_EQ(Default("TTOption"), "Bitmap");
  // The cache holds "Bitmap" by now. Getting "Described" again shows that the PDL is tested before
  // the cache is used.
  Set("PDLKind", "PS");
  EXPECT_EQ(Default("TTOption"), "Described");
}

// ---- FunctionSettings

TEST_F(SpecialFeatureTest, FunctionSettingsTakesTheFirstRuleThatHolds) {
  // The first option of each input feature is one that satisfies no rule, so the untouched
  // description gives "FS_Default".
  const std::string text =
      Stored("FunctionSettings", {"FS_Default", "FS_Staple"}) + Stored("Stacker", {"False", "True"}) +
      Stored("OffsetStacking", {"None", "On"}) + Stored("PunchHoleInMenu", {"None", "2Holes"}) +
      Stored("StapleInMenu", {"Off", "Top"}) +
      Stored("FoldingType", {"None", "BiFoldAndStapleMultiple", "BiFoldSingleInside", "BiFoldSingleOutside",
                             "BiFoldMutiple", "CTriFoldSingleInside", "CTriFoldSingleOutside",
                             "ZTriFoldSingleInside", "ZTriFoldSingleOutside"}) +
      Stored("AddFrontCover", {"Off", "On"}) + Stored("FrontCoverTray", {"Tray1", "Interposer"}) +
      Stored("AddBackCover", {"Off", "On"}) + Stored("BackCoverTray", {"Tray1", "Interposer"}) +
      Stored("InsertSeparators", {"False", "True"}) + Stored("SeparatorTray", {"Tray1", "Interposer"});
  using Settings = std::vector<std::pair<const char*, const char*>>;
  // Several cases satisfy two rules at once to pin their order: stacker with offset, punch with
  // staple, staple with fold, and Z-fold with an interposer cover. In each of them the earlier
  // rule must win.
  struct Case {
    Settings settings;
    const char* expected;
  } cases[] = {
      {{}, "FS_Default"},
      {{{"Stacker", "True"}, {"OffsetStacking", "On"}}, "FS_HCStacker"},
      {{{"OffsetStacking", "On"}}, "FS_Offset"},
      {{{"OffsetStacking", "On"}, {"PunchHoleInMenu", "2Holes"}}, "FS_Punch_Offset"},
      {{{"PunchHoleInMenu", "2Holes"}, {"StapleInMenu", "Top"}}, "FS_Punch"},
      {{{"StapleInMenu", "Top"}, {"FoldingType", "BiFoldSingleInside"}}, "FS_Staple"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_SaddleStaple"},
      {{{"FoldingType", "BiFoldSingleOutside"}}, "FS_BiFold"},
      {{{"FoldingType", "BiFoldMutiple"}}, "FS_BiFold"},
      {{{"FoldingType", "CTriFoldSingleInside"}}, "FS_CFold"},
      {{{"FoldingType", "CTriFoldSingleOutside"}}, "FS_CFold"},
      {{{"FoldingType", "ZTriFoldSingleInside"}}, "FS_ZFold"},
      {{{"FoldingType", "ZTriFoldSingleOutside"}, {"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}},
       "FS_ZFold"},
      {{{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"InsertSeparators", "True"}, {"SeparatorTray", "Interposer"}}, "FS_Interposer"},
      // A tray alone, or a cover from another tray, is not the interposer.
      {{{"FrontCoverTray", "Interposer"}, {"AddBackCover", "On"}}, "FS_Default"},
      {{{"InsertSeparators", "True"}, {"BackCoverTray", "Interposer"}}, "FS_Default"},
  };
  // One start serves all cases because the class recomputes its answer on each read and keeps
  // nothing.
  Start(text);
  for (const Case& c : cases) {
    manager_->ResetAllFeatures();
    // Back to the defaults by hand too: the reset may keep stored values.
    for (const char* f : {"Stacker", "OffsetStacking", "PunchHoleInMenu", "StapleInMenu", "FoldingType",
                          "AddFrontCover", "FrontCoverTray", "AddBackCover", "BackCoverTray", "InsertSeparators",
                          "SeparatorTray"}) {
      // The enumeration lists the options in description order, so options[0] is the default that
      // Stored wrote.
      const char** options = nullptr;
      DWORD count = 0;
      ASSERT_EQ(manager_->EnumOptionsA(f, &options, &count, 0), S_OK);
      Set(f, options[0]);
    }
    // Applied after every input is back at its default, so a case sees no setting of the case
    // before it.
    for (const auto& [feature, option] : c.settings) Set(feature, option);
    EXPECT_EQ(Current("FunctionSettings"), c.expected) << c.expected;
  }
}

TEST_F(SpecialFeatureTest, FunctionSettingsWithoutAnyReadFeatureIsTheDefaultFunction) {
  // None of the inputs exists here. The "not equal" rules must stay false for them, otherwise the
  // missing "Stacker" alone would give "FS_HCStacker". "FS_Staple" comes first so that the stored
  // value differs from the computed one.
  Start(Stored("FunctionSettings", {"FS_Staple", "FS_Default"}));
  EXPECT_EQ(Current("FunctionSettings"), "FS_Default");
  // The stored value is what a DEVMODE holds.
  const char* option = nullptr;
  // The class overrides ReadOption alone, so this path must still give the stored option.
  ASSERT_EQ(Feature("FunctionSettings")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
  EXPECT_STREQ(option, "FS_Staple");
}

// ---- wmPreviewInColor

TEST_F(SpecialFeatureTest, PreviewInColorDefaultFollowsTheColourSettings) {
  struct Case {
    const char* colorSwitch;
    const char* outputColor;
    const char* expected;
  } cases[] = {
      {"Mono", "Color", "Off"}, {"Auto", "Gray", "Off"}, {"Auto", "Color", "On"}, {"Mono", "Gray", "Off"},
  };
  // Started once: the answer is recomputed on request, so it has to follow the settings made in
  // the loop.
  Start(Stored("wmPreviewInColor", {"On", "Off"}) + Stored("ColorSwitch", {"Auto", "Mono"}) +
        Stored("OutputColor", {"Color", "Gray"}));
  for (const Case& c : cases) {
    Set("ColorSwitch", c.colorSwitch);
    Set("OutputColor", c.outputColor);
    EXPECT_EQ(Default("wmPreviewInColor"), c.expected) << c.colorSwitch << " " << c.outputColor;
  }
}

TEST_F(SpecialFeatureTest, PreviewInColorWithoutColourFeaturesIsOn) {
  // The description's default is "Off", so "On" can come from the computation alone.
  Start(Stored("wmPreviewInColor", {"Off", "On"}));
  EXPECT_EQ(Default("wmPreviewInColor"), "On");
}

// ---- IndependentScaling

TEST_F(SpecialFeatureTest, IndependentScalingIsOffUnlessThePreConfigurationShowsIt) {
  // An entry for the feature is not enough: display=1 still reads as "Off", and 2 is the value
  // that shows it.
  struct Case {
    const char* cfg;
    const char* expected;
  } cases[] = {
      {"", "Off"},
      {"[DEFAULT]\nIndependentScaling.display=1\n", "Off"},
      {"[DEFAULT]\nIndependentScaling.display=2\n", "On"},
  };
  for (const Case& c : cases) {
    Start(Stored("IndependentScaling", {"Off", "On"}), true, c.cfg);
    // Storing "On" first makes the two outcomes distinct: "Off" then comes from the gate and "On"
    // from the stored value.
    Set("IndependentScaling", "On");
    EXPECT_EQ(Current("IndependentScaling"), c.expected) << c.cfg;
    const char* option = nullptr;
    // Both read paths must pass the same gate.
    ASSERT_EQ(Feature("IndependentScaling")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, c.expected);
  }
}

// ---- MarginShiftPosition

TEST_F(SpecialFeatureTest, MarginShiftPositionReadsAndWritesPastTheCustomisation) {
  // These lines go into both descriptions below and give a fixed customised default that differs
  // from the first option, "NoShift".
  const std::string fixed = "*CustomizeFlag: NotChange\n*CustomizedDefault: Portrait_Left\n";
  const std::vector<std::string> positions = {"NoShift", "Portrait_Left", "Portrait_Top"};
  Start("*CustomizedDriver: True\n" + Stored("MarginShiftPosition", positions, fixed) +
        Stored("Locked", positions, fixed));
  // The customisation rules need a customised driver, so without this the comparison of the two
  // features would prove nothing.
  ASSERT_TRUE(manager_->IsCustomizedDriver());
  CFeature* shift = Feature("MarginShiftPosition");
  // The control: the same description text under a name with no special class.
  CFeature* locked = Feature("Locked");
  ASSERT_TRUE(shift->IsFixed());
  ASSERT_TRUE(locked->IsFixed());
  DWORD result = 0;
  // The plain feature refuses and answers its customised default ...
  EXPECT_EQ(locked->SetOption("Portrait_Top", &result), S_FALSE);
  const char* option = nullptr;
  ASSERT_EQ(locked->GetOption(&option), S_OK);
  EXPECT_STREQ(option, "Portrait_Left");
  // ... the margin shift stores and answers what it is given.
  ASSERT_EQ(shift->GetOption(&option), S_OK);
  // "NoShift" is the stored default; "Portrait_Left" here would mean the customised default had
  // been applied.
  EXPECT_STREQ(option, "NoShift");
  EXPECT_EQ(shift->SetOption("Portrait_Top", &result), S_OK);
  ASSERT_EQ(shift->GetOption(&option), S_OK);
  EXPECT_STREQ(option, "Portrait_Top");
  // The other operations keep the rules.
  ASSERT_EQ(shift->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
  // "Portrait_Top" is stored at this point, so "Portrait_Left" shows that this read still applies
  // the customised default.
  EXPECT_STREQ(option, "Portrait_Left");
  PRINT_FEATURE_OPTION pair{"MarginShiftPosition", "NoShift"};
  DWORD written = 0;
  // S_FALSE is the same refusal the control feature gave to SetOption; writing through pairs does
  // not get the exemption.
  EXPECT_EQ(shift->SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), S_FALSE);
  const BYTE data[1] = {1};
  EXPECT_EQ(shift->SetBinaryValue(data, 1), E_FAIL);
}

// ---- SpecifyZoomValue

// Two papers of the core driver (PostScript answers their geometry) and an
// output paper feature of the plug-in with the same names.
constexpr char kPapers[] =
    "feature PaperSize\noption A4\n"
    "option-attribute PaperDimension size 210000 297000\noption-attribute ImageableArea rect 0 297000 210000 0\n"
    "option A5\n"
    "option-attribute PaperDimension size 148000 210000\noption-attribute ImageableArea rect 0 210000 148000 0\n"
    "option Odd\n"
    "option-attribute PaperDimension size 0 0\noption-attribute ImageableArea rect 0 0 0 0\n";

TEST_F(SpecialFeatureTest, SpecifyZoomValueFitsThePaperOntoTheOutputWhileApplicationZoomIsOff) {
  // Started as PostScript with kPapers as the core driver's text, so "PaperSize" comes from there
  // while "OutputPaperSize" is a feature of the plug-in.
  Start(Stored("SpecifyZoomValue", {"75", "150"}) + Stored("ApplicationZoom", {"Off", "On"}) +
            Stored("OutputPaperSize", {"A4", "A5", "Odd"}) + Stored("PDLKind", {"PS"}),
        false, "", kPapers);
  struct Case {
    const char* paper;
    const char* output;
  } cases[] = {{"A4", "A4"}, {"A4", "A5"}, {"A5", "A4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " onto " + c.output);
    Set("PaperSize", c.paper);
    Set("OutputPaperSize", c.output);
    // The expected number comes from the same function the feature calls, so this loop checks
    // which papers are passed and how the result is written as text, not the formula itself.
    const int32_t zoom = ComputeFitZoomPercent(*manager_, c.paper, c.output);
    // A zoom of 0 would make the feature fail, which is a different case tested further down.
    ASSERT_GT(zoom, 0);
    EXPECT_EQ(Current("SpecifyZoomValue"), std::to_string(zoom));
    // The DEVMODE form takes both papers from the current settings too.
    const char* option = nullptr;
    ASSERT_EQ(Feature("SpecifyZoomValue")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
    EXPECT_EQ(std::string(option), std::to_string(zoom));
  }
  Set("PaperSize", "A4");
  Set("OutputPaperSize", "A4");
  // A fixed expectation independent of the helper: a paper fitted onto its own size is 100
  // percent.
  EXPECT_EQ(Current("SpecifyZoomValue"), "100");
  // A size that cannot be computed gives no zoom.
  Set("OutputPaperSize", "Odd");
  // "Odd" measures 0 by 0. The failure must surface, and neither the earlier "100" nor the stored
  // "75" may be answered.
  EXPECT_EQ(Current("SpecifyZoomValue"), "<error>");
  // Any other ApplicationZoom: the stored value.
  Set("ApplicationZoom", "On");
  // The output paper is still "Odd", so this also shows that the stored path does not compute a
  // zoom.
  EXPECT_EQ(Current("SpecifyZoomValue"), "75");
}

TEST_F(SpecialFeatureTest, SpecifyZoomValueFailsWithoutTheOutputPaper) {
  // The description has no "OutputPaperSize", so reading it fails while "ApplicationZoom" is
  // "Off". The stored "75" must not step in.
  Start(Stored("SpecifyZoomValue", {"75"}) + Stored("ApplicationZoom", {"Off"}), false, "", kPapers);
  EXPECT_EQ(Current("SpecifyZoomValue"), "<error>");
}

// ---- WarningDisplaying

// Spelled out here: the test checks the key's name too.
constexpr char16_t kStore[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

// Prepares the printer's identity and per-printer key path in advance, because the tests build
// registry value names from them before the feature has run.
class WarningDisplayingTest : public SpecialFeatureTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since Start and the printer handle are used right after
    // it.
    SpecialFeatureTest::SetUp();
    Start(Stored("WarningDisplaying", {"Show", "NotShow"}));
    ASSERT_TRUE(GetOrCreatePrinterId(printer_, &identity_));
    ASSERT_TRUE(GetPerPrinterKeyPath(printer_, perPrinterKey_));
  }
  std::map<std::u16string, std::u16string> StoreValues() {
    std::map<std::u16string, std::u16string> values;
    // The map is declared empty and stays so when there is nothing to enumerate, which the test
    // without the per-printer key relies on.
    CCurrentUserRegAccess(kStore).EnumValues(values);
    return values;
  }
  // The value the models keep, past the feature's own reading.
  std::string Kept() {
    const char* option = nullptr;
    // Asks the plug-in model directly. Reading through the feature could itself write to the
    // models and hide the state being checked.
    CDeviceModel* model = manager_->GetModelContainer().GetModel(kModelPlugIn);
    return model && model->GetOption("WarningDisplaying", &option) == S_OK && option ? option : "<error>";
  }
  std::u16string identity_;
  std::u16string perPrinterKey_;
};

TEST_F(WarningDisplayingTest, WithoutThePerPrinterKeyOnlyTheSettingChanges) {
  // The precondition of this test; with the key present, the write would reach the store.
  ASSERT_FALSE(CCurrentUserRegAccess(perPrinterKey_).KeyExists());
  EXPECT_EQ(manager_->SetCurrentOption("WarningDisplaying", "NotShow"), S_OK);
  EXPECT_TRUE(StoreValues().empty());
  // The models do take the option, although the store stays empty and the next read does not
  // return it.
  EXPECT_EQ(Kept(), "NotShow");
  // The store was never initialised: the feature answers its default.
  EXPECT_EQ(Current("WarningDisplaying"), "Show");
}

TEST_F(WarningDisplayingTest, WithThePerPrinterKeyTheShellStoreFollows) {
  // Writing a value creates the key. The feature tests the key's existence alone, so name and
  // number do not matter.
  ASSERT_TRUE(CCurrentUserRegAccess(perPrinterKey_).SetDword(u"Probe", 1));
  EXPECT_EQ(manager_->SetCurrentOption("WarningDisplaying", "NotShow"), S_OK);
  std::map<std::u16string, std::u16string> values = StoreValues();
  EXPECT_EQ(values[identity_], u"no");
  EXPECT_EQ(values[identity_ + u"IsInitialized"], u"On");
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");

  EXPECT_EQ(manager_->SetCurrentOption("WarningDisplaying", "Show"), S_OK);
  values = StoreValues();
  // count() is used because operator[] would insert the missing name. Absence is what has to be
  // shown, since a value of any text means "NotShow".
  EXPECT_EQ(values.count(identity_), 0u);
  // The marker must survive the deletion; it is what makes the following read answer "Show" from
  // the store and not from the default.
  EXPECT_EQ(values[identity_ + u"IsInitialized"], u"On");
  EXPECT_EQ(Current("WarningDisplaying"), "Show");
  EXPECT_EQ(Kept(), "Show");
}

TEST_F(WarningDisplayingTest, ReadingAnInitialisedStoreAlsoStoresTheSetting) {
  // The user chose in the shell not to see the warning again.
  CCurrentUserRegAccess store(kStore);
  // Both values are written straight to the registry, past the feature, so the models know nothing
  // of them yet.
  ASSERT_TRUE(store.SetString(identity_ + u"IsInitialized", u"On"));
  ASSERT_TRUE(store.SetString(identity_, u"no"));
  // Read before the feature is asked, to show that the models still hold the old option.
  EXPECT_EQ(Kept(), "Show");
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
  // The read in the line above caused this change; no option was set in between.
  EXPECT_EQ(Kept(), "NotShow");
  const char* option = nullptr;
  ASSERT_EQ(Feature("WarningDisplaying")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
  EXPECT_STREQ(option, "NotShow");
  EXPECT_EQ(Feature("WarningDisplaying")->ReadOption(nullptr), E_INVALIDARG);
}

TEST_F(WarningDisplayingTest, SetOptionsWritesTheFirstPair) {
  ASSERT_TRUE(CCurrentUserRegAccess(perPrinterKey_).SetDword(u"Probe", 1));
  // The second pair names another feature and an option it does not have. It must be ignored and
  // must not make the call fail.
  PRINT_FEATURE_OPTION pairs[2] = {{"WarningDisplaying", "NotShow"}, {"Other", "X"}};
  DWORD written = 0, result = 0;
  EXPECT_EQ(Feature("WarningDisplaying")->SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(StoreValues()[identity_], u"no");
  // Without a pair there is no option to write, and the call is refused before it reaches the
  // store.
  EXPECT_EQ(Feature("WarningDisplaying")->SetOptions(nullptr, 0, FALSE, nullptr, 0, &written, &result),
            E_INVALIDARG);
}

// ---- The factory makes these classes

TEST_F(SpecialFeatureTest, TheFactoryMakesTheSpecialClasses) {
  std::string text;
  for (const char* name : {"WarningDisplaying", "FunctionSettings", "TrueTypeFont", "TTOption", "SpecifyZoomValue",
                           "IndependentScaling", "wmPreviewInColor", "Units", "RegionalPaperSetting",
                           "SwitchPaperSize", "MarginShiftPosition"})
    text += Stored(name, {"A"});
  // The class chosen for a name can depend on the core driver, so the same description is started
  // under both.
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(text, unidrv);
    EXPECT_NE(dynamic_cast<CFeature_WarningDisplaying*>(Feature("WarningDisplaying")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_FunctionSettings*>(Feature("FunctionSettings")), nullptr);
    // Compares presence with the flag, so it demands the special class under Unidrv and its
    // absence under PostScript. "TTOption" gets the class in both.
    EXPECT_EQ(dynamic_cast<CFeature_TrueTypeFont*>(Feature("TrueTypeFont")) != nullptr, unidrv);
    EXPECT_NE(dynamic_cast<CFeature_TrueTypeFont*>(Feature("TTOption")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_SpecifyZoomValue*>(Feature("SpecifyZoomValue")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_IndependentScaling*>(Feature("IndependentScaling")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_PreviewInColor*>(Feature("wmPreviewInColor")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_Units*>(Feature("Units")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_RegionalPaperSetting*>(Feature("RegionalPaperSetting")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_SwitchPaperSize*>(Feature("SwitchPaperSize")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_MarginShiftPosition*>(Feature("MarginShiftPosition")), nullptr);
  }
}

}  // namespace
}  // namespace Kppf
