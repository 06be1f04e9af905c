/*
 * Runs the special plug-in features against small description texts and compares what they answer
 * with what is really stored. A test builds a description, starts it with a PostScript or Unidrv
 * core, puts the settings into a chosen state, and then reads or writes through the public calls.
 * Raw access through the base class sits beside those calls, so a value corrected on reading can
 * be told from one that was corrected in the store. The string module, the public DEVMODE, the
 * constraint engine and the registered accounting class are shared state, so tests set them per
 * case. The string module has to be placed after the start, because it goes beside the started
 * description.
 */
#include "framework/settings/feature_plugin_extra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"
#include "framework/constraints/constraint_engine_fake.h"
#include "framework/model/device_model_plugin.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/feature_test_fixture.h"
#include "framework/settings/printer_driver_settings.h"

namespace Kppf {
namespace {

// The driver's string module and the description lines that name it.
constexpr char kResources[] =
    "*DefaultStringDLL: Strings\n"
    "*Feature: RESDLL\n{\n*OEMDataType: TEMPORARY\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n";

// A stored feature with its options; the first is the default.
std::string Stored(const std::string& name, const std::vector<std::string>& options, const std::string& extra = "",
                   const std::string& kind = "TEMPORARY") {
  // `extra` goes in ahead of the options. If it brings its own "*DataType:" the STR(32) line is
  // left out, so the feature never gets two data types. An empty option list gives neither a
  // default nor an option line, which is how a feature without a described default is made.
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: " + kind + "\n" + extra;
  if (extra.find("*DataType:") == std::string::npos) text += "*DataType: STR(32)\n";
  if (!options.empty()) text += "*DefaultOption: " + options.front() + "\n";
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

// Adds to the common feature fixture the raw access, the string module and the default lookup that
// the tests below share. The helpers that use ASSERT macros return only from themselves on
// failure; the calling test goes on.
class PlugInExtraFeatureTest : public testing::FeatureTest {
 protected:
  // The resource cache belongs to the process, not to the fixture, so it is cleared on both sides
  // of a test; strings loaded by one test would otherwise be answered in the next.
  void SetUp() override {
    FeatureTest::SetUp();
    CResourceAccess::ResetForTesting();
  }
  void TearDown() override {
    FeatureTest::TearDown();
    CResourceAccess::ResetForTesting();
  }

  // The string module beside the last started description; the process's
  // resource cache starts afresh so that the module is found.
  void UseStrings(const std::string& table) {
    // Call this after Start, since it needs the current `dir_` and `description_`. The reset comes
    // before SetFolder so that the folder is set on the fresh cache; the other way round the reset
    // would come after the setting.
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"strings.dll"), "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
    description_->SetBaseDirectory(dir_ + u"feature.dxd");
    CResourceAccess::ResetForTesting();
    CResourceAccess::Instance().SetFolder(dir_);
  }

  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }

  // The feature's stored value, read past the class's own rules.
  std::string Raw(const char* name) {
    // The qualified call switches off virtual dispatch. An ordinary read of a tray could repair
    // the tray or the slot, and of a font could answer the default, so it would hide what is
    // stored.
    auto* feature = dynamic_cast<CFeature_PlugIn*>(Feature(name));
    const char* option = nullptr;
    if (!feature || feature->CFeature_PlugIn::ReadOption(&option) != S_OK || !option) return "<error>";
    return option;
  }
  // Writes without the class's own rules: a tray stored this way does not move "InputSlot", and an
  // unset font text is not replaced by the default.
  void SetRaw(const char* name, const char* option) {
    auto* feature = dynamic_cast<CFeature_PlugIn*>(Feature(name));
    ASSERT_NE(feature, nullptr) << name;
    DWORD result = 0;
    ASSERT_EQ(feature->CFeature_PlugIn::WriteOption(option, &result), S_OK) << name << "=" << option;
  }

  // The answered "DefaultOption" of a feature.
  struct Attribute {
    HRESULT hr = E_FAIL;
    DWORD type = 0;
    std::string bytes;  // `size` bytes of the value
  };
  // A missing feature leaves E_FAIL in the result. For text values the size counts the closing
  // NUL, so expected strings are compared with '\0' appended.
  Attribute Default(const char* name) {
    Attribute a;
    CFeature* feature = Feature(name);
    if (!feature) return a;
    const void* value = nullptr;
    DWORD size = 0;
    a.hr = feature->GetFeatureAttribute("DefaultOption", &a.type, &value, &size);
    if (value) a.bytes.assign(static_cast<const char*>(value), size);
    return a;
  }

  // Built with the fixture and kept for the whole test, so macros and recorded calls carry over
  // from one table row to the next unless they are cleared.
  testing::ScopedConstraintEngineFake engine_;
};

// ---- InputBin

// Trays in an order other than byte order; "Manual" has no slot.
const std::string kTrays =
    "*Feature: InputBin\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: Tray1\n"
    "*Option: Tray3\n{\n*PPDKeywordMap: Lower\n*GPDKeywordMap: Lower\n}\n"
    "*Option: Tray1\n{\n*PPDKeywordMap: Upper\n*GPDKeywordMap: Upper\n}\n"
    "*Option: Tray2\n{\n*PPDKeywordMap: Lower\n*GPDKeywordMap: Lower\n}\n"
    "*Option: Manual\n}\n";
// "Auto" is a slot that no tray of the map names, which gives the rows where no tray can be
// chosen.
const std::string kSlots = "feature InputSlot\noption Upper\noption Lower\noption Auto\n";
constexpr char kHcfMacro[] = "@CM_InputBin_CannotSelectWhen_HCFTray";

// Each row stores a tray and a slot, reads the tray once, and checks the answer and both stored
// values. With Tray1 stored and slot Lower, Tray1 maps to Upper, so another tray is sought: Tray2
// and Tray3 both map to Lower, and Tray2 wins by byte order although Tray3 is described first.
// With both excluded no tray is left, so Tray1 stays and the slot moves to Upper.
TEST_F(PlugInExtraFeatureTest, PostScriptTrayFollowsTheCurrentSlot) {
  struct Case {
    const char* name;
    const char* stored;
    const char* slot;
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
    // The engine outlives the restart, so a macro from the row before must go. A row without the
    // macro and a row with an empty list are different cases with the same expected tray.
    engine_.ClearMacro(kHcfMacro, "InputBin");
    if (c.macro) engine_.SetMacro(kHcfMacro, c.excluded, "InputBin");
    // The raw write leaves the slot alone, so the following line can set up a pair that does not
    // agree.
    SetRaw("InputBin", c.stored);
    Set("InputSlot", c.slot);
    // Setting up may already have asked for macros; only the calls made by the read below are to
    // be counted.
    engine_.macroCalls.clear();
    // This read has to come first: it is the one that repairs the pair, and the two checks after
    // it look at the outcome.
    EXPECT_EQ(Current("InputBin"), c.answer);
    EXPECT_EQ(Raw("InputBin"), c.storedAfter);
    EXPECT_EQ(Current("InputSlot"), c.slotAfter);
    // The exclusions are asked for in the feature's own context, only when a
    // tray has to be chosen.
    const bool chooses = std::strcmp(c.stored, "Manual") != 0 && std::strcmp(c.name, "consistent") != 0;
    // One query serves the whole choice, not one per tray. It is made even when the macro is
    // undefined or no tray maps to the slot, as in the "Auto" row. "Manual" has no mapping and
    // counts as consistent, so nothing is asked.
    EXPECT_EQ(engine_.macroCalls.size(), chooses ? 1u : 0u);
    if (!engine_.macroCalls.empty()) {
      EXPECT_EQ(engine_.macroCalls[0], (testing::CstSetting{kHcfMacro, "InputBin"}));
    }
  }
}

TEST_F(PlugInExtraFeatureTest, PostScriptSlotFollowsAWrittenTray) {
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
  for (const Case& c : cases) {
    // The slot before the write differs from the one the tray maps to, so a slot that failed to
    // follow would be noticed. For "Manual" it differs from the Upper left by the row before, so
    // "left alone" is also told from an old value.
    Set("InputSlot", c.slotBefore);
    DWORD result = 7;
    EXPECT_EQ(Feature("InputBin")->SetOption(c.tray, &result), S_OK) << c.tray;
    EXPECT_EQ(Raw("InputBin"), c.tray);
    EXPECT_EQ(Current("InputSlot"), c.slotAfter) << c.tray;
  }
  // The pair form too, with the first pair's tray.
  Set("InputSlot", "Upper");
  // With a null DEVMODE the write goes to the current settings, so it is the current "InputSlot"
  // that must go from Upper to Lower.
  const PRINT_FEATURE_OPTION pair{"InputBin", "Tray2"};
  DWORD written = 0, result = 0;
  EXPECT_EQ(Feature("InputBin")->SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), S_OK);
  EXPECT_EQ(Raw("InputBin"), "Tray2");
  EXPECT_EQ(Current("InputSlot"), "Lower");
}

// The same trays and slots as in the PostScript tests, including their maps, but under Unidrv
// neither side may move the other. Tray1 with Lower and Tray2 with Upper both disagree with the
// map and must both survive reading and writing.
TEST_F(PlugInExtraFeatureTest, UnidrvTrayAndSlotAreLeftAsTheyAre) {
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
  // Other macros may be asked for on the way; only the one used for choosing a tray must not
  // appear.
  EXPECT_TRUE(engine_.macroCalls.empty() ||
              std::none_of(engine_.macroCalls.begin(), engine_.macroCalls.end(),
                           [](const testing::CstSetting& call) { return call.first == kHcfMacro; }));
}

// Reading a tray from a DEVMODE answers the tray that was read but corrects the DEVMODE. With
// Tray1 and slot Lower the caller gets Tray1 while Tray2 is written; with slot Auto no tray fits,
// so the slot becomes Upper. A second read therefore need not give the same tray as the first.
TEST_F(PlugInExtraFeatureTest, PostScriptTrayInADevmodeIsWrittenButTheReadTrayAnswered) {
  std::string trays = kTrays;
  // A tray with the TEMPORARY kind is replaced by one that has a kind and an order for the
  // DEVMODE, as this test needs the tray to be held there. The text contains TEMPORARY once, so
  // the first match is the right one.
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
    // A second model of the same description serves only to measure the DEVMODE store; the header
    // size is added to get the whole plug-in section.
    CDeviceModel_PlugIn sizing(description_.get(), nullptr, printer_);
    const DWORD sectionSize = kPluginDevmodeHeaderSize + sizing.Settings().Store(kStoreDevmode)->GetDataSize();
    std::vector<BYTE> bytes = ps_->MakeDevmode(sectionSize);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    // The plug-in section starts behind the public part, whose length is `dmSize`, and the core
    // driver's private part, so both lengths are added to find its header.
    WriteNewPluginHeader(reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + devmode->dmSize + ps_->PrivateLength()),
                         sectionSize);
    const DWORD size = static_cast<DWORD>(bytes.size());

    // The tray must be written before the slot. Writing a tray makes the DEVMODE's slot follow it,
    // so the reverse order would undo the slot of the row and leave a pair that already agrees.
    ASSERT_EQ(manager_->SetOptionToDevmode(devmode, size, "InputBin", "Tray1"), S_OK);
    ASSERT_EQ(manager_->SetOptionToDevmode(devmode, size, "InputSlot", c.slot), S_OK);
    const std::string currentSlot = Current("InputSlot");

    const char* option = nullptr;
    ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
    EXPECT_STREQ(option, "Tray1");
    // The DEVMODE now holds a consistent pair; the current settings are
    // untouched.
    auto* bin = dynamic_cast<CFeature_PlugIn*>(Feature("InputBin"));
    // Read through the base class, because another ordinary read would itself correct the DEVMODE
    // and could hide that the first one had not.
    ASSERT_EQ(bin->CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, &option), S_OK);
    EXPECT_STREQ(option, c.trayAfter);
    ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputSlot", &option), S_OK);
    EXPECT_STREQ(option, c.slotAfter);
    EXPECT_EQ(Current("InputSlot"), currentSlot);
  }
}

// ---- DefaultSource

TEST_F(PlugInExtraFeatureTest, DefaultSourceFollowsTheFormSourceOfTheDevmode) {
  Start(Stored("DefaultSource", {"Tray1", "FormSource", "Tray2"}));
  ASSERT_NE(dynamic_cast<CFeature_DefaultSource*>(Feature("DefaultSource")), nullptr);
  // Tray2 is neither the described default nor "FormSource", so the stored value cannot be
  // mistaken for either answer.
  Set("DefaultSource", "Tray2");
  DEVMODEW formSource{};
  formSource.dmSize = sizeof(DEVMODEW);
  formSource.dmDefaultSource = DMBIN_FORMSOURCE;
  DEVMODEW other = formSource;
  other.dmDefaultSource = 7;

  // `fromDevmode` is the answer with the given DEVMODE, `current` the answer without one. A given
  // DEVMODE decides alone: if it names another source, a public one with the form source does not
  // count. In the last row 89 bytes are one too few, because dmDefaultSource takes bytes 88 and 89
  // of a DEVMODEW and needs a size of at least 90.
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
  // The public DEVMODEs are locals of this test, so the manager is given null before they go out
  // of scope.
  manager_->SetPublicDevmode(nullptr);
  // "FormSource" was only answered; no read has written it over the stored tray.
  EXPECT_EQ(Raw("DefaultSource"), "Tray2");
}

// ---- AccountingSystem

void InstallAccountingTool(compat::System& system, bool installed) {
  // The class is always unregistered first, so the function can be called repeatedly, in either
  // direction, without registering it twice.
  system.com().UnregisterClass(kAccountingToolClass);
  if (!installed) return;
  system.com().RegisterClass(kAccountingToolClass, CLSCTX_INPROC_SERVER,
                             compat::testing::CountedObjectFactory(kAccountingToolInterface, nullptr));
}

// "Managed" is the first option and so the described default. It stays only with "KP" and the tool
// present, or when there is no feature set at all, in which case the tool makes no difference. Any
// other feature set gives "Standard" even with the tool.
TEST_F(PlugInExtraFeatureTest, AccountingDefaultDependsOnTheFeatureSetAndTheTool) {
  struct Case {
    const char* featureSet;  // null: no such feature
    bool tool;
    const char* expected;
  } cases[] = {
      {"KP", true, "Managed"},     {"KP", false, "Standard"}, {"Other", true, "Standard"},
      {"Other", false, "Standard"}, {nullptr, false, "Managed"}, {nullptr, true, "Managed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet ? c.featureSet : "(none)") + (c.tool ? " with tool" : " without tool"));
    std::string text = Stored("AccountingSystem", {"Managed", "Standard"});
    // No option is set afterwards, so the first one, `featureSet`, is the current value as the
    // default.
    if (c.featureSet) text += Stored("pfsst_FeatureSet", {c.featureSet, "Spare"});
    InstallAccountingTool(*sys_, c.tool);
    Start(text);
    ASSERT_NE(dynamic_cast<CFeature_AccountingSystem*>(Feature("AccountingSystem")), nullptr);
    const Attribute a = Default("AccountingSystem");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(a.bytes, std::string(c.expected) + '\0');
    // Other attributes are the description's alone.
    const char* kind = nullptr;
    ASSERT_EQ(Feature("AccountingSystem")->GetAttributeText("*OEMDataType:", &kind), S_OK);
    EXPECT_STREQ(kind, "TEMPORARY");
  }
  // The tool is asked at every request.
  std::string text = Stored("AccountingSystem", {"Managed", "Standard"}) + Stored("pfsst_FeatureSet", {"KP"});
  InstallAccountingTool(*sys_, true);
  Start(text);
  EXPECT_EQ(Default("AccountingSystem").bytes, std::string("Managed") + '\0');
  // The same started feature is asked again after the tool has gone, so an answer kept from the
  // first request would show up here.
  InstallAccountingTool(*sys_, false);
  EXPECT_EQ(Default("AccountingSystem").bytes, std::string("Standard") + '\0');
  // Asking for the tool must leave the thread's COM initialisation count at zero.
  EXPECT_EQ(sys_->com().ThreadInitializeCount(), 0);
}

// The replacement of the value and the result of the lookup are independent: a caller can get a
// failure code together with a usable "Standard".
TEST_F(PlugInExtraFeatureTest, AccountingKeepsTheLookupsResult) {
  // Without any option the description has no default to give.
  Start(Stored("AccountingSystem", {}) + Stored("pfsst_FeatureSet", {"Other"}));
  auto* feature = Feature("AccountingSystem");
  ASSERT_NE(feature, nullptr);
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // The failed lookup is reported although the value was replaced.
  EXPECT_TRUE(FAILED(feature->ReadFeatureAttribute("DefaultOption", &type, &value, &size)));
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(static_cast<const char*>(value), "Standard");
  // Eight letters and the closing NUL.
  EXPECT_EQ(size, 9u);
  // A name the description lacks fails and is not replaced.
  value = nullptr;
  EXPECT_TRUE(FAILED(feature->ReadFeatureAttribute("*NoSuchKey:", &type, &value, &size)));
  EXPECT_EQ(value, nullptr);
}

// ---- FormFolder

TEST_F(PlugInExtraFeatureTest, FormFolderDefaultIsBelowTheCommonDocuments) {
  // The path is the common documents folder, string 20836 and string 26105, joined by backslashes.
  // An empty shared name is left out together with its separator, while an empty documents folder
  // still leaves the leading backslash. The UTF-8 row expects the two bytes of the umlaut to come
  // through unchanged.
  struct Case {
    const char* name;
    std::string strings;
    std::u16string commonDocuments;
    std::string expected;
  } cases[] = {
      {"all parts", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", u"C:\\Users\\Public\\Documents",
       "C:\\Users\\Public\\Documents\\Kp Shared\\Forms"},
      {"empty shared name", "20836 \"\"\n26105 \"Forms\"\n", u"C:\\Users\\Public\\Documents",
       "C:\\Users\\Public\\Documents\\Forms"},
      {"UTF-8", "20836 \"Gemeinsam\"\n26105 \"Formul\xC3\xA4re\"\n", u"C:\\Users\\Public\\Dokumente",
       "C:\\Users\\Public\\Dokumente\\Gemeinsam\\Formul\xC3\xA4re"},
      {"no common documents folder", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", u"", "\\Kp Shared\\Forms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_->setCommonDocumentsPath(c.commonDocuments);
    // "Described" is the default that the description gives; seeing it in the answer would mean
    // that the computed folder was not used. The restart also gives each row a feature that has
    // not yet kept a folder.
    Start(std::string(kResources) + Stored("FormFolder", {"Described"}));
    ASSERT_NE(dynamic_cast<CFeature_FormFolder*>(Feature("FormFolder")), nullptr);
    UseStrings(c.strings);
    const Attribute a = Default("FormFolder");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(a.bytes, c.expected + '\0');
  }
}

TEST_F(PlugInExtraFeatureTest, FormFolderDefaultIsKeptOnceComputed) {
  Start(std::string(kResources) + Stored("FormFolder", {"Described"}));
  UseStrings("20836 \"Kp Shared\"\n26105 \"Forms\"\n");
  EXPECT_EQ(Default("FormFolder").bytes, std::string("C:\\Users\\Public\\Documents\\Kp Shared\\Forms") + '\0');
  sys_->setCommonDocumentsPath(u"D:\\Elsewhere");
  // Both sources of the path have now changed and the resource cache is fresh, so the old path can
  // only come from the feature itself.
  UseStrings("20836 \"Other\"\n26105 \"Place\"\n");
  EXPECT_EQ(Default("FormFolder").bytes, std::string("C:\\Users\\Public\\Documents\\Kp Shared\\Forms") + '\0');
  const char* kind = nullptr;
  ASSERT_EQ(Feature("FormFolder")->GetAttributeText("*OEMDataType:", &kind), S_OK);
  EXPECT_STREQ(kind, "TEMPORARY");
}

// ---- wmLogfont

// The text form of a stored LOGFONT: 184 lower-case hexadecimal digits.
std::string Hex(const LOGFONTW& font) {
  // Bytes are taken in memory order, high digit first, so 92 bytes give 184 digits. A height of 72
  // is stored as 48 00 00 00 and becomes "48000000".
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const BYTE*>(&font);
  std::string text;
  for (size_t i = 0; i < sizeof font; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Starts "wmLogfont" with a string module. String 21090 is the character set as decimal text and
// string 50109 the face name.
class LogFontTest : public PlugInExtraFeatureTest {
 protected:
  void StartFont(const std::string& strings = "21090 \"128\"\n50109 \"Kp Gothic\"\n") {
    // The data type is widened to STR(200) because a font takes 184 digits. The described default
    // "0" is one of the texts that count as unset.
    Start(std::string(kResources) + Stored("wmLogfont", {"0"}, "*DataType: STR(200)\n"));
    ASSERT_NE(dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")), nullptr);
    UseStrings(strings);
  }
  CFeature_LogFont* Font() { return dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")); }
  // The expected default for a character set and a face name.
  static LOGFONTW Expected(BYTE charSet, const std::u16string& face) {
    LOGFONTW font;
    // The expected font is compared over all 92 bytes, including the unused end of the face name,
    // so every byte has to be zero before the fields are filled.
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 72;
    font.lfWeight = 400;
    font.lfCharSet = charSet;
    font.lfQuality = 2;
    // The field has 32 characters; copying at most 31 keeps the last one as the closing NUL.
    for (size_t i = 0; i < face.size() && i < 31; ++i) font.lfFaceName[i] = face[i];
    return font;
  }
};

// Missing strings give character set 0 and an empty face, but height, weight and quality are still
// set, so the default is not itself an all-zero font. The long name is cut to 31 characters: 26
// capitals and "abcde".
TEST_F(LogFontTest, DefaultIsMadeFromTheResourceStrings) {
  struct Case {
    const char* name;
    std::string strings;
    BYTE charSet;
    std::u16string face;
  } cases[] = {
      {"Japanese", "21090 \"128\"\n50109 \"Kp Gothic\"\n", 128, u"Kp Gothic"},
      {"Western", "21090 \"0\"\n50109 \"Arial\"\n", 0, u"Arial"},
      {"missing strings", "1 \"unused\"\n", 0, u""},
      {"long face name", "21090 \"1\"\n50109 \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\"\n", 1,
       u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFont(c.strings);
    const LOGFONTW expected = Expected(c.charSet, c.face);
    const Attribute a = Default("wmLogfont");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BINARY));
    ASSERT_EQ(a.bytes.size(), 92u);
    EXPECT_EQ(std::memcmp(a.bytes.data(), &expected, 92), 0);
    // The face name starts at byte 28 and its characters take two bytes, so byte 90 is the low
    // byte of the 32nd character.
    EXPECT_EQ(a.bytes[28 + 2 * 31], 0);  // the face name ends inside its field
    EXPECT_STREQ(Font()->DefaultText(), Hex(expected).c_str());
  }
}

TEST_F(LogFontTest, TextFormOfTheDefault) {
  StartFont();
  const std::string text = Font()->DefaultText();
  ASSERT_EQ(text.size(), 184u);
  // A digit position is twice the byte offset of the field: the weight at byte 16 starts at digit
  // 32, the face name at byte 28 at digit 56. Numbers appear low byte first, so 400, which is
  // 0x190, reads "90010000".
  EXPECT_EQ(text.substr(0, 8), "48000000");    // height 72
  EXPECT_EQ(text.substr(32, 8), "90010000");   // weight 400
  EXPECT_EQ(text.substr(40, 16), "0000008000000200");  // flags, character set 128, quality 2
  EXPECT_EQ(text.substr(56, 8), "4b007000");   // "Kp" in UTF-16LE
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(LogFontTest, UnsetTextsReadAsTheDefault) {
  StartFont();
  LOGFONTW real = Expected(0, u"Real");
  real.lfHeight = 30;
  const std::string realText = Hex(real);
  // What makes a text unset is that it has no character other than "0", not its length. "00a0" and
  // "10" are far too short for a font but hold another digit, so they are answered as stored.
  struct Case {
    std::string stored;
    bool unset;
  } cases[] = {
      {"", true}, {"0", true}, {std::string(184, '0'), true}, {realText, false}, {"00a0", false}, {"10", false},
  };
  for (const Case& c : cases) {
    SetRaw("wmLogfont", c.stored.c_str());
    const std::string expected = c.unset ? Font()->DefaultText() : c.stored;
    EXPECT_EQ(Current("wmLogfont"), expected) << "'" << c.stored << "'";
    const char* option = nullptr;
    ASSERT_EQ(Feature("wmLogfont")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, expected.c_str()) << "'" << c.stored << "'";
  }
}

TEST_F(LogFontTest, UnsetTextsAreWrittenAsTheDefault) {
  StartFont();
  const std::string realText = Hex(Expected(0, u"Real"));
  struct Case {
    std::string written;
    bool unset;
  } cases[] = {{"", true}, {std::string(184, '0'), true}, {realText, false}, {"01", false}};
  for (const Case& c : cases) {
    const std::string expected = c.unset ? Font()->DefaultText() : c.written;
    // "ff" is neither unset nor any expected text, so a write that did nothing would be seen. It
    // is stored again before the pair form for the same reason.
    SetRaw("wmLogfont", "ff");
    Set("wmLogfont", c.written.c_str());
    EXPECT_EQ(Raw("wmLogfont"), expected) << "'" << c.written << "'";
    SetRaw("wmLogfont", "ff");
    const PRINT_FEATURE_OPTION pairs[] = {{"wmLogfont", c.written.c_str()}};
    DWORD written = 0, result = 0;
    EXPECT_EQ(Feature("wmLogfont")->SetOptions(nullptr, 0, FALSE, pairs, 1, &written, &result), S_OK);
    EXPECT_EQ(Raw("wmLogfont"), expected) << "'" << c.written << "'";
    // The caller's pair is not changed.
    EXPECT_EQ(pairs[0].pszOption, c.written.c_str());
  }
}

TEST_F(LogFontTest, BinaryValuesStandForTheDefaultWhenAllZero) {
  StartFont();
  const std::string defaultText = Font()->DefaultText();
  // Zero data of up to 92 bytes is replaced by the same number of default bytes: ten bytes are
  // stored as the first 20 digits. At 93 bytes the data no longer counts as unset and is stored as
  // 186 zeros.
  struct Case {
    const char* name;
    std::vector<BYTE> data;
    std::string stored;
  } cases[] = {
      {"a whole zero font", std::vector<BYTE>(92, 0), defaultText},
      {"a short zero value keeps its size", std::vector<BYTE>(10, 0), defaultText.substr(0, 20)},
      {"longer than a font", std::vector<BYTE>(93, 0), std::string(186, '0')},
      {"not zero", {0, 0, 1}, "000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->SetBinaryValue("wmLogfont", c.data.data(), static_cast<DWORD>(c.data.size())), S_OK)
        << c.name;
    EXPECT_EQ(Raw("wmLogfont"), c.stored) << c.name;
  }

  const LOGFONTW& font = Font()->DefaultLogFont();
  const auto* defaultBytes = reinterpret_cast<const BYTE*>(&font);
  // `capacity` goes in as the buffer size and `size` is what must come back. An unset value fills
  // a 40-byte buffer with the first 40 default bytes, while "0102" gives only its own two bytes
  // however large the buffer is.
  struct Read {
    const char* name;
    std::string stored;
    DWORD capacity;
    DWORD size;
    bool isDefault;
  } reads[] = {
      {"empty", "", 92, 92, true},
      {"zeros", std::string(184, '0'), 92, 92, true},
      {"a small buffer is not overrun", "", 40, 40, true},
      {"a value", "0102", 92, 2, false},
  };
  for (const Read& r : reads) {
    SetRaw("wmLogfont", r.stored.c_str());
    // The buffer is larger than any capacity used and filled with 0xEE, so a write past the stated
    // capacity shows up in the loop at the end.
    std::vector<BYTE> buffer(100, 0xEE);
    DWORD size = r.capacity;
    ASSERT_EQ(Feature("wmLogfont")->GetBinaryValue(buffer.data(), &size), S_OK) << r.name;
    EXPECT_EQ(size, r.size) << r.name;
    if (r.isDefault) {
      EXPECT_EQ(std::memcmp(buffer.data(), defaultBytes, r.size), 0) << r.name;
    } else {
      EXPECT_EQ(buffer[0], 1) << r.name;
      EXPECT_EQ(buffer[1], 2) << r.name;
    }
    for (size_t i = r.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << r.name << " at " << i;
  }
}

TEST_F(LogFontTest, ResetAfterALoadStoresTheDefaultFont) {
  StartFont();
  // A value never stored is reset to the default after a load: the whole
  // font, not the text up to its first zero byte.
  manager_->ResetSpecialFeatures(4);
  // The second byte of the default font is already zero, since height 72 is 48 00 00 00. A reset
  // that treated the binary default as text would keep one byte of it.
  EXPECT_EQ(Raw("wmLogfont"), Font()->DefaultText());
  EXPECT_EQ(Current("wmLogfont"), Font()->DefaultText());
}

// ---- SpecialPagesSummary

TEST_F(PlugInExtraFeatureTest, SummarySizeComesFromTheDataType) {
  // The size is the first number in the brackets: blanks around it are ignored and "STR(16,2)"
  // gives 16. No brackets, no data type, zero, a negative number, a non-number, or a value too
  // large for a DWORD such as 99999999999 all fall back to 8283.
  struct Case {
    const char* dataType;  // null: no "*DataType:"
    DWORD size;
  } cases[] = {
      {"BYTE(4096)", 4096}, {"BYTE( 4096 )", 4096}, {"STR(16,2)", 16},
      {"BYTE", 8283},       {"BYTE(0)", 8283},      {nullptr, 8283},
      {"BYTE(x)", 8283},    {"BYTE(-3)", 8283},     {"BYTE(99999999999)", 8283},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType ? c.dataType : "(none)");
    // Written out here because Stored would add a "*DataType:" line of its own, and the row
    // without one could not be made.
    std::string text = "*Feature: SpecialPagesSummary\n{\n*OEMDataType: TEMPORARY\n*DefaultOption: None\n";
    if (c.dataType) text += std::string("*DataType: ") + c.dataType + "\n";
    Start(text + "*Option: None\n}\n");
    auto* summary = dynamic_cast<CFeature_SpecialPageSummary*>(Feature("SpecialPagesSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->ValueSize(), c.size);
    const Attribute a = Default("SpecialPagesSummary");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BINARY));
    EXPECT_EQ(a.bytes.size(), c.size);
    EXPECT_EQ(a.bytes.find_first_not_of('\0'), std::string::npos);
  }
}

// ---- Factory rows

TEST_F(PlugInExtraFeatureTest, FactoryMakesTheseClassesUnderBothCores) {
  // The name is matched with its exact case: "inputbin" is described too but must not become the
  // tray class.
  const std::string text = Stored("InputBin", {"A"}) + Stored("DefaultSource", {"A"}) +
                           Stored("AccountingSystem", {"A"}) + Stored("FormFolder", {"A"}) +
                           Stored("wmLogfont", {"A"}) + Stored("SpecialPagesSummary", {"A"}) +
                           Stored("inputbin", {"A"});
  // InputBin keeps its class under Unidrv as well, where it behaves like a plain plug-in feature;
  // the core is looked at by the object, not when the class is chosen.
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(text, unidrv);
    EXPECT_NE(dynamic_cast<CFeature_InputBin*>(Feature("InputBin")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_DefaultSource*>(Feature("DefaultSource")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_AccountingSystem*>(Feature("AccountingSystem")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_FormFolder*>(Feature("FormFolder")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_SpecialPageSummary*>(Feature("SpecialPagesSummary")), nullptr);
    EXPECT_EQ(dynamic_cast<CFeature_InputBin*>(Feature("inputbin")), nullptr);
  }
}

}  // namespace
}  // namespace Kppf
