/*
 * Checks the DEVMODE rules against back ends that answer from tables. Most tests fill `tables_`
 * with feature values, run one rule through a ScriptedLiteAccess and compare the result, the
 * values left behind and the recorded writes. A feature absent from the table cannot be read and
 * one listed in `refused` cannot be written, which is how failures are staged. `tables_` is
 * emptied between cases, since a leftover value or write would change the next outcome. Paper
 * lookups need a manager, so those tests use PaperManager, which keeps its own values and its own
 * log.
 */
#include "framework/settings/public_devmode_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/fake_lite_access.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using testing::RecordingCoreHelper;
using testing::ScriptedLiteAccess;
using testing::ScriptedLiteTables;
using Values = std::map<std::string, std::string>;

// The core-driver kind is process-wide: the base fixture puts it back to
// Unidrv around each test.
class SyncTest : public testing::FrameworkTest {
 protected:
  // An absent feature gives nullopt, which keeps it apart from one that holds empty text.
  std::optional<std::string> Value(const std::string& feature) {
    auto it = tables_.values.find(feature);
    if (it == tables_.values.end()) return std::nullopt;
    return it->second;
  }
  // `at` throws when "DMFields" is absent, so this is for cases that put it in the table.
  int32_t Fields() { return std::stoi(tables_.values.at("DMFields")); }
  ScriptedLiteTables tables_;
};

TEST_F(SyncTest, TrueTypeOptionBothWays) {
  struct Case {
    const char* target;
    Values values;
    bool result;
    std::optional<std::string> written;  // the target after the rule
    bool writes;
  };
  // The rows with `writes` false and result true already agree, and the rule must then leave the
  // back end alone. The "SubDev" rows show both ways back: "UsePrinterFont" is kept, while
  // "UseTrueTypeFont" becomes the replacing option.
  const Case cases[] = {
      {"TTOption", {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"}}, true, "Bitmap", true},
      {"TTOption", {{"TrueTypeFont", "UseTrueTypeFontReplacePrinterFont"}, {"TTOption", "Bitmap"}}, true, "SubDev", true},
      {"TTOption", {{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "Bitmap"}}, true, "SubDev", true},
      {"TTOption", {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "Bitmap"}}, true, "Bitmap", false},
      {"TrueTypeFont", {{"TTOption", "Bitmap"}, {"TrueTypeFont", "UsePrinterFont"}}, true, "UseTrueTypeFont", true},
      {"TrueTypeFont", {{"TTOption", "SubDev"}, {"TrueTypeFont", "UsePrinterFont"}}, true, "UsePrinterFont", false},
      {"TrueTypeFont",
       {{"TTOption", "SubDev"}, {"TrueTypeFont", "UseTrueTypeFont"}},
       true,
       "UseTrueTypeFontReplacePrinterFont",
       true},
      // The other side cannot be read.
      {"TTOption", {{"TTOption", "SubDev"}}, false, "SubDev", false},
      {"TrueTypeFont", {{"TTOption", "Bitmap"}}, false, std::nullopt, false},
      {"Other", {{"TTOption", "Bitmap"}, {"TrueTypeFont", "UseTrueTypeFont"}, {"Other", "x"}}, false, "x", false},
  };
  for (const Case& c : cases) {
    // Clears the recorded writes as well as the values; an old write would make the check on
    // `writes` below see one that this case did not make.
    tables_ = {};
    tables_.values = c.values;
    ScriptedLiteAccess access(tables_);
    CModifyDevmode rules(nullptr, &access);
    EXPECT_EQ(rules.SyncTrueTypeOption(c.target), c.result) << c.target << " " << c.values.begin()->second;
    EXPECT_EQ(Value(c.target), c.written) << c.target;
    EXPECT_EQ(!tables_.writes.empty(), c.writes) << c.target;
  }
}

TEST_F(SyncTest, TrueTypeWriteFailureIsReported) {
  // The two sides must disagree here. "UseTrueTypeFont" asks for "Bitmap" while the target holds
  // "SubDev", so the rule reaches the refused write; with equal sides it would answer true without
  // trying.
  tables_.values = {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"}};
  tables_.refused = {"TTOption"};
  ScriptedLiteAccess access(tables_);
  EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncTrueTypeOption("TTOption"));
}

TEST_F(SyncTest, TraySource) {
  struct Case {
    const char* target;
    Values values;
    bool result;
    std::string inputBin, defaultSource;  // after the rule
  };
  // The first row shows that "Printer" leaves two different trays as they are and still succeeds.
  // In the last row "DefaultSource" is absent, so the rule fails and the empty expected text
  // stands for a missing value.
  const Case cases[] = {
      {"InputBin", {{"PaperTraySelectionMethod", "Printer"}, {"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}}, true,
       "Tray1", "Tray2"},
      {"InputBin", {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}},
       true, "Tray2", "Tray2"},
      {"DefaultSource",
       {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}}, true, "Tray1",
       "Tray1"},
      // "FormSource" never goes into the public paper source, but comes from it.
      {"InputBin",
       {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}, {"DefaultSource", "FormSource"}}, true,
       "Tray1", "FormSource"},
      {"DefaultSource",
       {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "FormSource"}, {"DefaultSource", "Tray2"}}, true,
       "FormSource", "FormSource"},
      {"InputBin", {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}}, false, "Tray1", ""},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = c.values;
    ScriptedLiteAccess access(tables_);
    EXPECT_EQ(CModifyDevmode(nullptr, &access).SyncTraySource(c.target), c.result) << c.target;
    EXPECT_EQ(Value("InputBin").value_or(""), c.inputBin) << c.target;
    EXPECT_EQ(Value("DefaultSource").value_or(""), c.defaultSource) << c.target;
  }
  // Without the selection method nothing can be decided.
  tables_ = {};
  // The trays differ, so a rule that went on without the method would have something to copy, and
  // the check for no writes would catch it.
  tables_.values = {{"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}};
  ScriptedLiteAccess access(tables_);
  EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncTraySource("InputBin"));
  EXPECT_TRUE(tables_.writes.empty());
}

TEST_F(SyncTest, IcmMethodAndItsFieldBit) {
  struct Case {
    Values values;
    bool result;
    std::string method;
  };
  // Each row starts from "Device", which the rule never produces, so the expected text can only
  // come from its write. The last two rows differ just in "GraphicsMode": "General" forces "None",
  // while "Photo" lets the image adjustment decide and gives "System".
  const Case cases[] = {
      {{{"ICMMethod", "Device"}, {"ImageAdjustmentMode", "ICMAdjustment"}, {"DMFields", "1"}}, true, "System"},
      {{{"ICMMethod", "Device"}, {"ImageAdjustmentMode", "Other"}, {"DMFields", "1"}}, true, "None"},
      {{{"ICMMethod", "Device"}, {"DMFields", "1"}}, true, "None"},
      {{{"ICMMethod", "Device"},
        {"PDLKind", "QWL"},
        {"GraphicsMode", "General"},
        {"ImageAdjustmentMode", "ICMAdjustment"},
        {"DMFields", "1"}},
       true,
       "None"},
      {{{"ICMMethod", "Device"},
        {"PDLKind", "QWL"},
        {"GraphicsMode", "Photo"},
        {"ImageAdjustmentMode", "ICMAdjustment"},
        {"DMFields", "1"}},
       true,
       "System"},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = c.values;
    ScriptedLiteAccess access(tables_);
    EXPECT_EQ(CModifyDevmode(nullptr, &access).SyncIcmMethod(), c.result);
    EXPECT_EQ(Value("ICMMethod"), c.method);
    // Bit 1 was there before the rule and must survive next to the new one.
    EXPECT_EQ(Fields(), static_cast<int32_t>(DM_ICMMETHOD | 1));
  }
  // "ICMMethod" must be readable; a missing "DMFields" fails after the write.
  tables_ = {};
  // With "DMFields" present, the missing "ICMMethod" is what makes the rule fail, and it must do
  // so before writing.
  tables_.values = {{"DMFields", "1"}};
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncIcmMethod());
    EXPECT_TRUE(tables_.writes.empty());
  }
  tables_ = {};
  tables_.values = {{"ICMMethod", "Device"}};
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncIcmMethod());
  }
}

TEST_F(SyncTest, ColorModeFromOutputColor) {
  struct Case {
    const char* name;
    Values values;
    bool result;
    std::string colorMode;
    std::string outputColor;
  };
  // An absent "ApplicationSpecifyDmColor" takes the same path as "Off". In "limited colour" the
  // output is first forced from "Color" to "Gray", and halftone "Off" then gives "Mono". The row
  // with application colour on and a colour output has no "HalftonePrint" at all, which shows that
  // this branch does not read it. "no halftone" fails before the colour mode is written, hence the
  // empty text.
  const Case cases[] = {
      {"gray with halftone", {{"OutputColor", "Gray"}, {"ApplicationSpecifyDmColor", "Off"}, {"HalftonePrint", "On"}},
       true, "Color", "Gray"},
      {"gray without halftone",
       {{"OutputColor", "Gray"}, {"ApplicationSpecifyDmColor", "Off"}, {"HalftonePrint", "Off"}}, true, "Mono", "Gray"},
      {"limited colour", {{"OutputColor", "Color"}, {"LimitColorMode", "On"}, {"HalftonePrint", "Off"}}, true, "Mono",
       "Gray"},
      {"limit off", {{"OutputColor", "Color"}, {"LimitColorMode", "Off"}, {"HalftonePrint", "Off"}}, true, "Color",
       "Color"},
      {"application colour on", {{"OutputColor", "Gray"}, {"ApplicationSpecifyDmColor", "On"}, {"HalftonePrint", "On"}},
       true, "Mono", "Gray"},
      {"application colour on, colour", {{"OutputColor", "Color"}, {"ApplicationSpecifyDmColor", "On"}}, true, "Color",
       "Color"},
      // An unreadable output colour counts as gray.
      {"no output colour", {{"HalftonePrint", "Off"}}, true, "Mono", ""},
      {"no halftone", {{"OutputColor", "Gray"}}, false, "", "Gray"},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = c.values;
    ScriptedLiteAccess access(tables_);
    EXPECT_EQ(CModifyDevmode(nullptr, &access).SyncColorModeFromOutputColor(), c.result) << c.name;
    EXPECT_EQ(Value("ColorMode").value_or(""), c.colorMode) << c.name;
    // For "no output colour" this also checks that treating the missing value as gray does not
    // create the feature.
    EXPECT_EQ(Value("OutputColor").value_or(""), c.outputColor) << c.name;
  }
}

TEST_F(SyncTest, DmColorApplies) {
  struct Case {
    const char* output;
    int32_t fields;
    const char* app;
    const char* whenGray;
    bool applies;
  };
  const int32_t color = static_cast<int32_t>(DM_COLOR);
  // Without the colour bit the answer is false whatever the texts say. Gray needs both switches
  // "On", and either one alone is not enough. The last row adds another bit to show that the
  // fields are masked, not compared as a whole.
  const Case cases[] = {
      {"Color", color, "Off", "Off", true}, {"Gray", color, "Off", "On", false}, {"Gray", color, "On", "On", true},
      {"Gray", color, "On", "Off", false},  {"Color", 0, "On", "On", false},     {"Gray", color | 1, "On", "On", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CModifyDevmode::DmColorApplies(c.output, c.fields, c.app, c.whenGray), c.applies)
        << c.output << " " << c.fields << " " << c.app << " " << c.whenGray;
}

TEST_F(SyncTest, OutputColorFromColorMode) {
  // The tables hold text, so the bit is turned into its decimal form, "2048".
  const std::string color = std::to_string(DM_COLOR);
  struct Case {
    const char* name;
    Values values;
    bool result;
    std::string outputColor, colorMode;
  };
  // The first two rows differ only in "DMFields": with the colour bit "Mono" turns the output
  // gray, without it nothing changes. In the print ticket row, following the output colour instead
  // would leave "Color" on both sides, so the expected "Gray" and "Mono" tell the two paths apart.
  // "limited colour" switches the application setting off, forces gray and then gets "Mono"
  // because halftone is "Off".
  const Case cases[] = {
      {"mono asked by the application",
       {{"ApplicationSpecifyDmColor", "On"}, {"ColorMode", "Mono"}, {"DMFields", color}, {"OutputColor", "Color"}},
       true, "Gray", "Mono"},
      {"no colour bit",
       {{"ApplicationSpecifyDmColor", "On"}, {"ColorMode", "Mono"}, {"DMFields", "0"}, {"OutputColor", "Color"}}, true,
       "Color", "Mono"},
      {"colour while gray with a colour switch",
       {{"ApplicationSpecifyDmColor", "On"},
        {"AppSpecifiedColorWhenOutputColorGray", "On"},
        {"ColorMode", "Color"},
        {"ColorSwitch", "Color"},
        {"DMFields", color},
        {"OutputColor", "Gray"}},
       true, "Auto", "Color"},
      {"colour while gray without a colour switch",
       {{"ApplicationSpecifyDmColor", "On"},
        {"AppSpecifiedColorWhenOutputColorGray", "On"},
        {"ColorMode", "Color"},
        {"ColorSwitch", "Mono"},
        {"DMFields", color},
        {"OutputColor", "Gray"}},
       true, "Gray", "Color"},
      // Application colour off: the colour mode follows the output colour.
      {"application off",
       {{"ApplicationSpecifyDmColor", "Off"},
        {"ColorMode", "Color"},
        {"DMFields", color},
        {"OutputColor", "Gray"},
        {"HalftonePrint", "Off"}},
       true, "Gray", "Mono"},
      // ... unless a print ticket set it and the field applies.
      {"application off by print ticket",
       {{"ApplicationSpecifyDmColor", "Off"},
        {"IsSetByPrintTicket", "True"},
        {"ColorMode", "Mono"},
        {"DMFields", color},
        {"OutputColor", "Color"},
        {"HalftonePrint", "On"}},
       true, "Gray", "Mono"},
      {"limited colour",
       {{"ApplicationSpecifyDmColor", "On"},
        {"LimitColorMode", "On"},
        {"ColorMode", "Color"},
        {"DMFields", color},
        {"OutputColor", "Color"},
        {"HalftonePrint", "Off"}},
       true, "Gray", "Mono"},
      {"no application setting",
       {{"ColorMode", "Color"}, {"OutputColor", "Gray"}, {"HalftonePrint", "Off"}}, true, "Gray", "Mono"},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = c.values;
    ScriptedLiteAccess access(tables_);
    EXPECT_EQ(CModifyDevmode(nullptr, &access).SyncOutputColorFromColorMode(), c.result) << c.name;
    EXPECT_EQ(Value("OutputColor").value_or(""), c.outputColor) << c.name;
    EXPECT_EQ(Value("ColorMode").value_or(""), c.colorMode) << c.name;
  }
  // A limited colour whose application switch cannot be turned off.
  tables_ = {};
  // "OutputColor" and "HalftonePrint" are absent, but the rule never gets to them: the refused
  // switch ends it first.
  tables_.values = {{"ApplicationSpecifyDmColor", "On"}, {"LimitColorMode", "On"}};
  tables_.refused = {"ApplicationSpecifyDmColor"};
  ScriptedLiteAccess access(tables_);
  EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncOutputColorFromColorMode());
}

TEST_F(SyncTest, ZoomField) {
  struct Case {
    const char* zoom;
    int32_t before, after;
  };
  const int32_t scale = static_cast<int32_t>(DM_SCALE);
  // DM_SCALE is 16, so the first two rows go from 1 to 17 and back. The last two ask for the state
  // that is already there and must change nothing.
  const Case cases[] = {{"On", 1, 1 | scale}, {"Off", 1 | scale, 1}, {"Off", 1, 1}, {"On", scale, scale}};
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = {{"ApplyZoomToApplication", c.zoom}, {"DMFields", std::to_string(c.before)}};
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).SyncZoomField()) << c.zoom;
    EXPECT_EQ(Fields(), c.after) << c.zoom << " " << c.before;
  }
  tables_ = {};
  // 16 is DM_SCALE itself. Treating a missing zoom setting as "Off" would clear it, so the value
  // must still be 16 after the failure.
  tables_.values = {{"DMFields", "16"}};
  ScriptedLiteAccess access(tables_);
  EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncZoomField());
  EXPECT_EQ(Fields(), 16);
}

TEST_F(SyncTest, CollateField) {
  const int32_t collate = static_cast<int32_t>(DM_COLLATE);
  // Starts with DM_COLLATE and bit 1 set, 32769 in all, so clearing the collate bit must leave
  // exactly 1.
  const std::string on = std::to_string(collate | 1);
  struct Case {
    const char* name;
    Values values;
    std::optional<std::string> helperSpooling;  // the core's "%MetafileSpooling"; none: no helper
    bool result;
    int32_t fields;
  };
  // The bit survives when spooling is "True", or when device collate and electronic sort are both
  // on. "no spooling, defaults" leaves those two out and loses the bit, since missing counts as
  // off. "collate off" keeps it because the rule returns before looking at spooling. The last row
  // has neither a helper nor "MetafileSpool", so it fails with the fields untouched.
  const Case cases[] = {
      {"spooling by the core", {{"Collate", "On"}, {"DMFields", on}}, "True", true, collate | 1},
      {"no spooling, no device collate",
       {{"Collate", "On"}, {"DMFields", on}, {"DeviceCollate", "False"}, {"ElectronicSort", "On"}}, "False", true, 1},
      {"no spooling, device collate, electronic sort",
       {{"Collate", "On"}, {"DMFields", on}, {"DeviceCollate", "True"}, {"ElectronicSort", "On"}}, "False", true,
       collate | 1},
      {"no spooling, defaults", {{"Collate", "On"}, {"DMFields", on}}, "False", true, 1},
      {"collate off", {{"Collate", "Off"}, {"DMFields", on}}, "False", true, collate | 1},
      {"plug-in spooling", {{"Collate", "On"}, {"DMFields", on}, {"MetafileSpool", "True"}}, std::nullopt, true,
       collate | 1},
      {"plug-in no spooling", {{"Collate", "On"}, {"DMFields", on}, {"MetafileSpool", "False"}}, std::nullopt, true,
       1},
      {"plug-in spooling unreadable", {{"Collate", "On"}, {"DMFields", on}}, std::nullopt, false, collate | 1},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = c.values;
    DEVMODEW devmode{};
    // The rule adds dmSize and dmDriverExtra for the core call; with the rest zeroed the sum is
    // the size of the structure alone.
    devmode.dmSize = sizeof(DEVMODEW);
    ScriptedLiteAccess access(tables_, &devmode);
    RecordingCoreHelper helper;
    if (c.helperSpooling) helper.options["%MetafileSpooling"] = *c.helperSpooling;
    // The helper is passed only when the row has an answer for it; otherwise a null pointer sends
    // the rule to the plug-in's own "MetafileSpool".
    EXPECT_EQ(CModifyDevmode(nullptr, &access).SyncCollateField(c.helperSpooling ? &helper : nullptr), c.result)
        << c.name;
    EXPECT_EQ(Fields(), c.fields) << c.name;
  }
  // The core's answer failing counts as no spooling.
  tables_ = {};
  // "MetafileSpool" is "True" on purpose. If the rule fell back to it after the helper gave no
  // answer, the bit would stay; the expected 1 shows that it does not.
  tables_.values = {{"Collate", "On"}, {"DMFields", on}, {"MetafileSpool", "True"}};
  ScriptedLiteAccess access(tables_);
  RecordingCoreHelper helper;
  EXPECT_TRUE(CModifyDevmode(nullptr, &access).SyncCollateField(&helper));
  EXPECT_EQ(Fields(), 1);
}

TEST_F(SyncTest, PaperSizeWrittenAgain) {
  // 3 has neither of the two paper dimension bits (4 and 8), so their arrival is visible in the
  // Unidrv run.
  tables_.values = {{"PaperSize", "A4"}, {"DMFields", "3"}, {"ChangePaperInfoHandling", "On"}};
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).ReapplyPaperSize());
    const std::vector<std::pair<std::string, std::string>> expected = {{"PaperSize", "A4"}};
    EXPECT_EQ(tables_.writes, expected);
  }
  // Unidrv: the fields read before the paper write, plus the two bits.
  tables_.writes.clear();
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).ReapplyPaperSizeUni());
    // 3 | 4 | 8 = 15. The order is part of the check: the paper goes first and the saved fields
    // after it.
    const std::vector<std::pair<std::string, std::string>> expected = {{"PaperSize", "A4"}, {"DMFields", "15"}};
    EXPECT_EQ(tables_.writes, expected);
  }
  tables_.writes.clear();
  tables_.values["ChangePaperInfoHandling"] = "Off";
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).ReapplyPaperSizeUni());
    // With the handling "Off" the fields are not written at all, not even with an unchanged value.
    const std::vector<std::pair<std::string, std::string>> expected = {{"PaperSize", "A4"}};
    EXPECT_EQ(tables_.writes, expected);
  }
  tables_.writes.clear();
  tables_.values["ChangePaperInfoHandling"] = "On";
  // Put back to 3 because the earlier run stored 15; with 15 a wrong write of the fields after the
  // refused paper would not show.
  tables_.values["DMFields"] = "3";
  tables_.refused = {"PaperSize"};
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_FALSE(CModifyDevmode(nullptr, &access).ReapplyPaperSizeUni());
    EXPECT_EQ(tables_.values["DMFields"], "3");
    EXPECT_FALSE(CModifyDevmode(nullptr, &access).ReapplyPaperSize());
  }
}

TEST_F(SyncTest, CustomPageSize) {
  tables_.values = {{"PaperSize", "SpecifySize"}, {"PaperWidth", "1000"}, {"PaperLength", "1500"}};
  {
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).SyncCustomPageSize());
    EXPECT_EQ(Value("CustomPageWidth"), "1000");
    EXPECT_EQ(Value("CustomPageLength"), "1500");
  }
  // Two ways to have nothing to copy, both a success: the paper is not "SpecifySize", or one of
  // the two sizes is missing. In the second the width is readable, and it must not be copied
  // alone.
  for (const Values& values : {Values{{"PaperSize", "A4"}, {"PaperWidth", "1000"}, {"PaperLength", "1500"}},
                               Values{{"PaperSize", "SpecifySize"}, {"PaperWidth", "1000"}}}) {
    tables_ = {};
    tables_.values = values;
    tables_.refused = {"CustomPageWidth"};
    ScriptedLiteAccess access(tables_);
    EXPECT_TRUE(CModifyDevmode(nullptr, &access).SyncCustomPageSize());
    EXPECT_TRUE(tables_.writes.empty()) << values.begin()->second;
  }
}

TEST_F(SyncTest, WithoutBackEndEverythingFails) {
  CModifyDevmode rules(nullptr, nullptr);
  std::string text;
  int32_t number = 0;
  EXPECT_EQ(rules.GetValue("PaperSize", text), E_FAIL);
  EXPECT_EQ(rules.GetIntValue("DMFields", number), E_FAIL);
  EXPECT_EQ(rules.SetValue("PaperSize", "A4"), E_FAIL);
  EXPECT_EQ(rules.SetIntValue("DMFields", 1), E_FAIL);
  // The lists run through all their rules here, so none of them may need a back end in order to
  // return.
  EXPECT_FALSE(rules.SyncToPublicFields());
  EXPECT_FALSE(rules.SyncToPluginFeatures());
  EXPECT_FALSE(rules.SyncTrueTypeOption("TTOption"));
  EXPECT_FALSE(rules.SyncZoomField());
  EXPECT_FALSE(rules.ReapplyPaperSize());
}

// The lists run every rule even after a failure.
TEST_F(SyncTest, ListsRunEveryRule) {
  // "ICMMethod" and "ChangePaperInfoHandling" are left out on purpose: neither the ICM bit nor the
  // paper bits then reach "DMFields". The "Printer" tray method makes the tray rule succeed
  // without touching any tray.
  tables_.values = {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"},   {"ApplyZoomToApplication", "On"},
                    {"DMFields", "0"},                   {"PaperSize", "Letter"}, {"PaperTraySelectionMethod", "Printer"},
                    {"OutputColor", "Color"},            {"HalftonePrint", "On"}};
  tables_.refused = {"TTOption"};  // the first rule fails
  ScriptedLiteAccess access(tables_);
  CModifyDevmode rules(nullptr, &access);
  EXPECT_FALSE(rules.SyncToPublicFields());
  EXPECT_EQ(Value("ColorMode"), "Color");
  // Starting from 0, only the zoom rule adds a bit. It runs well after the refused first rule, so
  // the bit proves that the list went on.
  EXPECT_EQ(Fields(), static_cast<int32_t>(DM_SCALE));
  bool paperWritten = false;
  for (const auto& w : tables_.writes) paperWritten |= w.first == "PaperSize";
  EXPECT_TRUE(paperWritten);

  // PostScript: collate fails (no "Collate"), the paper is written again.
  PostScriptCoreFlag = kCorePostScript;
  // Drops the writes of the Unidrv run, so the comparison below covers the PostScript run alone.
  tables_.writes.clear();
  EXPECT_FALSE(rules.SyncToPublicFields());
  const std::vector<std::pair<std::string, std::string>> expected = {{"PaperSize", "Letter"}};
  EXPECT_EQ(tables_.writes, expected);

  // Towards the plug-in: the requested paper needs a manager and fails; the
  // custom size and the paper still run.
  tables_.writes.clear();
  // The core is still PostScript, so the font, tray and colour rules are left out and only the
  // three paper rules run.
  tables_.values["PaperSize"] = "SpecifySize";
  tables_.values["PaperWidth"] = "900";
  tables_.values["PaperLength"] = "1200";
  EXPECT_FALSE(rules.SyncToPluginFeatures());
  EXPECT_EQ(Value("CustomPageWidth"), "900");
  EXPECT_EQ(Value("CustomPageLength"), "1200");
  // The paper must be the last write, after the custom sizes; swapping those two rules would leave
  // a custom size at the end.
  EXPECT_EQ(tables_.writes.back(), (std::pair<std::string, std::string>{"PaperSize", "SpecifySize"}));
}

// A manager answering from tables; paper options carry a form number and a
// dimension.
class PaperManager : public CDeviceModelMgr {
 public:
  // The form number is text, as the attribute delivers it, so a case can offer one that does not
  // parse.
  struct Paper {
    std::string name;
    std::string formId;
    int32_t width, length;  // thousandths of a millimetre
  };
  std::map<std::string, std::string> current;
  std::vector<Paper> papers;
  // Every set in call order, including one that repeats the current value. Integer sets pass
  // through SetCurrentOption and land here as decimal text.
  std::vector<std::pair<std::string, std::string>> sets;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    // std::stoi throws on text without a leading number, so a feature read this way must hold one
    // in `current`.
    value = std::stoi(it->second);
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    current[feature] = option;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    if (feature != "PaperSize") return E_FAIL;
    // Options come out in the order of `papers`, and that order decides which of two matching
    // papers is found first.
    for (const Paper& p : papers) options.push_back(p.name);
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    for (const Paper& p : papers)
      if (feature == "PaperSize" && p.name == option && attribute == "FormID") {
        values.push_back(p.formId);
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    for (Paper& p : papers)
      if (std::string(feature) == "PaperSize" && p.name == option && std::string(attribute) == "PaperDimension") {
        // The caller gets a pointer, so the numbers must outlive this call and are kept in a
        // member. The next successful call overwrites them; FindPaperSizeByForm copies them before
        // it asks about another option.
        dimension_[0] = p.width;
        dimension_[1] = p.length;
        *type = kADT_SIZE;
        *data = dimension_;
        *size = sizeof dimension_;
        return S_OK;
      }
    return E_FAIL;
  }

 private:
  int32_t dimension_[2] = {};
};

TEST_F(SyncTest, RequestedPaperSizeFromTheMerge) {
  // The order matters. "Other" has form 9 but 200000 / 100 = 2000 is not the public width 2100.
  // "A4Alt" has the right size but no usable number. "A4" is the first full match, and "A4Too"
  // behind it must not win.
  const std::vector<PaperManager::Paper> papers = {
      {"Other", "9", 200000, 297000},   // the form, another size
      {"A4Alt", "09x", 210000, 297000},  // not a number
      {"A4", "9", 210000, 297000},
      {"A4Too", "9", 210000, 297000},
      {"Letter", "1", 215900, 279400},
  };
  struct Case {
    const char* name;
    int16_t requested;
    int32_t requestedSet;
    std::string current;
    std::optional<std::string> selected;
  };
  // The third row has a different paper but no flag, so the recorded number is ignored. Form 70
  // belongs to no option and selects nothing.
  const Case cases[] = {
      {"same paper", 9, DM_PAPERSIZE, "9", std::nullopt},
      {"another paper", 9, DM_PAPERSIZE, "1", "A4"},
      {"flag not set", 9, 0, "1", std::nullopt},
      {"no such form", 70, DM_PAPERSIZE, "1", std::nullopt},
  };
  for (const Case& c : cases) {
    PaperManager manager;
    manager.papers = papers;
    // The public size is in tenths of a millimetre: 2100 and 2970 match papers of 210000 by
    // 297000.
    manager.current = {{"dmPaperSize", c.current}, {"PaperWidth", "2100"}, {"PaperLength", "2970"}};
    manager.SetRequestedPaperSize(c.requested, c.requestedSet);
    // True is expected in the rows that select nothing as well; whether a paper was chosen shows
    // only in `sets`.
    EXPECT_TRUE(CModifyDevmode(&manager, nullptr).SyncPaperSizeFromDevmode()) << c.name;
    if (c.selected) {
      // ASSERT rather than EXPECT, because the next line reads the first element and an empty log
      // has none.
      ASSERT_EQ(manager.sets.size(), 1u) << c.name;
      EXPECT_EQ(manager.sets[0], (std::pair<std::string, std::string>{"PaperSize", *c.selected})) << c.name;
    } else {
      EXPECT_TRUE(manager.sets.empty()) << c.name;
    }
  }
  // Only the manager records the request.
  tables_.values = {{"dmPaperSize", "1"}};
  ScriptedLiteAccess access(tables_);
  EXPECT_FALSE(CModifyDevmode(nullptr, &access).SyncPaperSizeFromDevmode());
  PaperManager manager;
  EXPECT_FALSE(CModifyDevmode(&manager, nullptr).SyncPaperSizeFromDevmode());
}

TEST_F(SyncTest, PaperByFormNeedsThePublicSize) {
  PaperManager manager;
  manager.papers = {{"A4", "9", 210000, 297000}};
  // The length is missing at first, so the lookup fails although form and width would match.
  manager.current = {{"PaperWidth", "2100"}};
  std::string option;
  EXPECT_FALSE(CModifyDevmode(&manager, nullptr).FindPaperSizeByForm(9, option));
  manager.current["PaperLength"] = "2970";
  EXPECT_TRUE(CModifyDevmode(&manager, nullptr).FindPaperSizeByForm(9, option));
  EXPECT_EQ(option, "A4");
  // 297000 / 100 = 2970, so one tenth of a millimetre more is no match: the comparison has no
  // tolerance.
  manager.current["PaperLength"] = "2971";
  EXPECT_FALSE(CModifyDevmode(&manager, nullptr).FindPaperSizeByForm(9, option));
}

}  // namespace
}  // namespace Kppf
