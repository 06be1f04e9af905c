/*
 * Checks the tray and default source features through a fixture that builds a driver from
 * description text. The tray tests set up a tray and a slot that disagree, trigger a read or a
 * write, and then look at both settings, since either may have been changed. They cover the
 * current settings, a DEVMODE and the Unidrv case, where nothing may move. The last test runs the
 * default source against pairs of public and given DEVMODEs.
 */
#include "framework/settings/feature_paper_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/settings/device_model_plugin.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/plugin_feature_fixture.h"

namespace Kppf {
namespace {

using testing::kResources;
using testing::PlugInFeatureTest;
using testing::Stored;

// ---- InputBin

// Trays in an order other than byte order; "Manual" has no slot.
const std::string kTrays =
    "*Feature: InputBin\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: Tray1\n"
    "*Option: Tray3\n{\n*PPDKeywordMap: Lower\n*GPDKeywordMap: Lower\n}\n"
    "*Option: Tray1\n{\n*PPDKeywordMap: Upper\n*GPDKeywordMap: Upper\n}\n"
    "*Option: Tray2\n{\n*PPDKeywordMap: Lower\n*GPDKeywordMap: Lower\n}\n"
    "*Option: Manual\n}\n";
// Auto is a valid slot to which no tray in kTrays maps, which gives the tests a slot that cannot
// be matched by choosing a tray.
const std::string kSlots = "feature InputSlot\noption Upper\noption Lower\noption Auto\n";
constexpr char kHcfMacro[] = "@CM_InputBin_CannotSelectWhen_HCFTray";

// Covers each outcome of a read under PostScript. With Tray1 stored and slot Lower, Tray1 maps to
// Upper, so the first tray for Lower is taken: Tray2, or Tray3 when Tray2 is excluded. With both
// excluded the tray stays and the slot becomes Upper instead.
TEST_F(PlugInFeatureTest, PostScriptTrayFollowsTheCurrentSlot) {
  struct Case {
    const char* name;
    const char* stored;
    const char* slot;
    // Separates a macro that is defined with an empty list from one that is not defined; both must
    // leave the choice unrestricted.
    bool macro;
    std::vector<std::string> excluded;
    const char* answer;
    const char* storedAfter;
    const char* slotAfter;
  } cases[] = {
      {"consistent", "Tray1", "Upper", false, {}, "Tray1", "Tray1", "Upper"},
      {"first tray in byte order", "Tray1", "Lower", false, {}, "Tray2", "Tray2", "Lower"},
      {"empty exclusion list", "Tray1", "Lower", true, {}, "Tray2", "Tray2", "Lower"},
      {"excluded tray skipped", "Tray1", "Lower", true, {"Tray2"}, "Tray3", "Tray3", "Lower"},
      {"every tray excluded", "Tray1", "Lower", true, {"Tray2", "Tray3"}, "Tray1", "Tray1", "Upper"},
      {"no tray for the slot", "Tray3", "Auto", false, {}, "Tray3", "Tray3", "Lower"},
      {"tray without a slot", "Manual", "Lower", false, {}, "Manual", "Manual", "Lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kTrays, false, "", kSlots);
    ASSERT_NE(dynamic_cast<CFeature_InputBin*>(Feature("InputBin")), nullptr);
    // Removes the list a previous row may have set, so that a row with macro false runs without
    // one.
    engine_.ClearMacro(kHcfMacro, "InputBin");
    if (c.macro) engine_.SetMacro(kHcfMacro, c.excluded, "InputBin");
    SetRaw("InputBin", c.stored);
    // The slot is set after the tray, so the mismatch still stands when the read below starts.
    Set("InputSlot", c.slot);
    // Drops evaluations made during the setup, so that the count below belongs to the reads under
    // test.
    engine_.macroCalls.clear();
    // This read does the repair, so it has to come before the checks of the stored tray and the
    // slot.
    EXPECT_EQ(Current("InputBin"), c.answer);
    EXPECT_EQ(Raw("InputBin"), c.storedAfter);
    EXPECT_EQ(Current("InputSlot"), c.slotAfter);
    // The exclusions are asked for in the feature's own context, only when a
    // tray has to be chosen.
    const bool chooses = std::strcmp(c.stored, "Manual") != 0 && std::strcmp(c.name, "consistent") != 0;
    EXPECT_EQ(engine_.macroCalls.size(), chooses ? 1u : 0u);
    if (!engine_.macroCalls.empty()) {
      EXPECT_EQ(engine_.macroCalls[0], (testing::CstSetting{kHcfMacro, "InputBin"}));
    }
  }
}

TEST_F(PlugInFeatureTest, PostScriptSlotFollowsAWrittenTray) {
  Start(kTrays, false, "", kSlots);
  struct Case {
    const char* tray;
    const char* slotBefore;
    const char* slotAfter;
  } cases[] = {
      {"Tray3", "Upper", "Lower"},
      {"Tray1", "Lower", "Upper"},
      {"Manual", "Auto", "Auto"},  // no slot: InputSlot is left alone
  };
  // The rows share one started driver, so each sets its own slot first instead of relying on what
  // the row before left.
  for (const Case& c : cases) {
    Set("InputSlot", c.slotBefore);
    DWORD result = 7;
    EXPECT_EQ(Feature("InputBin")->SetOption(c.tray, &result), S_OK) << c.tray;
    // Raw looks at the stored tray. Reading through the feature could repair a mismatched pair and
    // so hide a slot that the write failed to update.
    EXPECT_EQ(Raw("InputBin"), c.tray);
    EXPECT_EQ(Current("InputSlot"), c.slotAfter) << c.tray;
  }
  // The pair form too, with the first pair's tray.
  Set("InputSlot", "Upper");
  const PRINT_FEATURE_OPTION pair{"InputBin", "Tray2"};
  DWORD written = 0, result = 0;
  // A null DEVMODE addresses the current settings, so Tray2 must move the current slot from Upper
  // to Lower.
  EXPECT_EQ(Feature("InputBin")->SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), S_OK);
  EXPECT_EQ(Raw("InputBin"), "Tray2");
  EXPECT_EQ(Current("InputSlot"), "Lower");
}

// Tray1 maps to Upper and Tray2 to Lower, so the pairs set here disagree on purpose. Under Unidrv
// neither reading nor writing the tray may bring them together.
TEST_F(PlugInFeatureTest, UnidrvTrayAndSlotAreLeftAsTheyAre) {
  Start(kTrays, true, "", kSlots);
  ASSERT_NE(dynamic_cast<CFeature_InputBin*>(Feature("InputBin")), nullptr);
  SetRaw("InputBin", "Tray1");
  Set("InputSlot", "Lower");
  EXPECT_EQ(Current("InputBin"), "Tray1");
  EXPECT_EQ(Current("InputSlot"), "Lower");
  Set("InputBin", "Tray3");
  Set("InputSlot", "Upper");
  Set("InputBin", "Tray2");
  EXPECT_EQ(Current("InputSlot"), "Upper");
  EXPECT_EQ(Current("InputBin"), "Tray2");
  // Other macros may be evaluated along the way; what must not appear is a call for the tray
  // exclusion macro.
  EXPECT_TRUE(engine_.macroCalls.empty() ||
              std::none_of(engine_.macroCalls.begin(), engine_.macroCalls.end(),
                           [](const testing::CstSetting& call) { return call.first == kHcfMacro; }));
}

TEST_F(PlugInFeatureTest, PostScriptTrayInADevmodeIsWrittenButTheReadTrayAnswered) {
  std::string trays = kTrays;
  // Replaces the storage type, because the tray has to be kept in the DEVMODE's plug-in section
  // for this test.
  trays.replace(trays.find("TEMPORARY"), std::strlen("TEMPORARY"), "OEMDM_MUST\n*DMOrder: 1");
  struct Case {
    const char* name;
    const char* slot;
    const char* trayAfter;
    const char* slotAfter;
  } cases[] = {
      {"a tray for the slot", "Lower", "Tray2", "Lower"},
      {"no tray for the slot", "Auto", "Tray1", "Upper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(trays, false, "", kSlots);
    // A throwaway model tells how many bytes the DEVMODE store needs; the section is that plus its
    // header.
    CDeviceModel_PlugIn sizing(description_.get(), nullptr, printer_);
    const DWORD sectionSize = kPluginDevmodeHeaderSize + sizing.Settings().Store(kStoreDevmode)->GetDataSize();
    std::vector<BYTE> bytes = ps_->MakeDevmode(sectionSize);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    // The plug-in section comes after the public part, dmSize bytes long, and the core driver's
    // private part.
    WriteNewPluginHeader(reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + devmode->dmSize + ps_->PrivateLength()),
                         sectionSize);
    const DWORD size = static_cast<DWORD>(bytes.size());

    ASSERT_EQ(manager_->SetOptionToDevmode(devmode, size, "InputBin", "Tray1"), S_OK);
    // The slot goes in last, since writing Tray1 moves the DEVMODE's slot to Upper and would undo
    // an earlier slot write.
    ASSERT_EQ(manager_->SetOptionToDevmode(devmode, size, "InputSlot", c.slot), S_OK);
    const std::string currentSlot = Current("InputSlot");

    const char* option = nullptr;
    // For Lower this read writes Tray2 into the DEVMODE yet still answers Tray1. For Auto no tray
    // fits, so the slot is written back to Upper.
    ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
    EXPECT_STREQ(option, "Tray1");
    // The DEVMODE now holds a consistent pair; the current settings are
    // untouched.
    auto* bin = dynamic_cast<CFeature_PlugIn*>(Feature("InputBin"));
    // The qualified call skips the override and shows what is stored, without a further repair.
    ASSERT_EQ(bin->CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, &option), S_OK);
    EXPECT_STREQ(option, c.trayAfter);
    ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputSlot", &option), S_OK);
    EXPECT_STREQ(option, c.slotAfter);
    EXPECT_EQ(Current("InputSlot"), currentSlot);
  }
}

// ---- DefaultSource

TEST_F(PlugInFeatureTest, DefaultSourceFollowsTheFormSourceOfTheDevmode) {
  Start(Stored("DefaultSource", {"Tray1", "FormSource", "Tray2"}));
  ASSERT_NE(dynamic_cast<CFeature_DefaultSource*>(Feature("DefaultSource")), nullptr);
  Set("DefaultSource", "Tray2");
  DEVMODEW formSource{};
  formSource.dmSize = sizeof(DEVMODEW);
  formSource.dmDefaultSource = DMBIN_FORMSOURCE;
  DEVMODEW other = formSource;
  other.dmDefaultSource = 7;

  // Each row gives the public DEVMODE, the one passed in, and the answers expected from the
  // DEVMODE read and from the plain read. Size 89 ends one byte short of the end of
  // dmDefaultSource, so the form source in it must be ignored.
  struct Case {
    const char* name;
    DEVMODEW* publicDevmode;
    const DEVMODEW* given;
    DWORD size;
    const char* fromDevmode;
    const char* current;
  } cases[] = {
      {"no DEVMODE at all", nullptr, nullptr, 0, "Tray2", "Tray2"},
      {"public form source", &formSource, nullptr, 0, "FormSource", "FormSource"},
      {"public other source", &other, nullptr, 0, "Tray2", "Tray2"},
      {"given form source", &other, &formSource, sizeof(DEVMODEW), "FormSource", "Tray2"},
      {"given other source wins", &formSource, &other, sizeof(DEVMODEW), "Tray2", "FormSource"},
      {"given without the public one", nullptr, &formSource, sizeof(DEVMODEW), "FormSource", "Tray2"},
      {"given size unknown", nullptr, &formSource, 0, "FormSource", "Tray2"},
      {"given too short for the field", nullptr, &formSource, 89, "Tray2", "Tray2"},
  };
  for (const Case& c : cases) {
    manager_->SetPublicDevmode(c.publicDevmode);
    const char* option = nullptr;
    ASSERT_EQ(Feature("DefaultSource")->GetOptionFromDevmode(c.given, c.size, &option), S_OK) << c.name;
    EXPECT_STREQ(option, c.fromDevmode) << c.name;
    ASSERT_EQ(Feature("DefaultSource")->GetOption(&option), S_OK) << c.name;
    EXPECT_STREQ(option, c.current) << c.name;
  }
  // The DEVMODEs are locals of this test, so the manager must not be left pointing at one of them.
  manager_->SetPublicDevmode(nullptr);
  // FormSource was only ever an answer; the stored value is still the one set at the start.
  EXPECT_EQ(Raw("DefaultSource"), "Tray2");
}

}  // namespace
}  // namespace Kppf
