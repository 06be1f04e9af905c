/*
 * Tests the device model manager over a small printer description, a core driver helper and a
 * scripted constraint engine. The setup writes the string module and the description into a driver
 * directory, adds a printer whose driver lists that description, and starts a manager that records
 * option changes. Most reset tests then set options, save them under a numbered settings type,
 * load, and compare the recorded changes with the defaults the manager itself reports. The
 * print-time tests script the handlers that the engine makes and check which rules reach the
 * options. Process-wide caches are emptied around each test, so a manager must be gone before they
 * are released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/fake_constraint_engine.h"
#include "host/standin/core_helper.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The accented letter is spelled as its two UTF-8 bytes, C3 A9. There is no string 4999, which the
// Gothic font refers to, so that reference resolves to nothing.
const char kStrings[] =
    "KPRESOURCE 1\nSTRINGTABLE\n"
    "4000 \"Courier Device \xC3\xA9\"\n4001 \"Courier New\"\nEND\n";

// A small model: every storage kind, the page language, the reset
// candidates (stored outside the DEVMODE so that the stores can save and
// load them), and two device fonts.
const char kDescription[] =
    "*Feature: RESDLL\n{\n*Option: StringRes\n{\n*Name: \"svc.dll\"\n}\n}\n"
    "*Feature: PDLKind\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(8)\n*DefaultOption: PCL\n"
    "*Option: PS\n*Option: PCL\n*Option: QWL\n*Option: TRNL\n*Option: XPS\n}\n"
    "*Feature: SettingName\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: \"\"\n}\n"
    "*Feature: DevmodeEmulation\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(8)\n*DefaultOption: On\n"
    "*Option: On\n*Option: Off\n}\n"
    // Storage kinds.
    "*Feature: ExtBare\n{\n*OEMDataType: EXTERNAL\n}\n"
    "*Feature: ExtPopup\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n}\n"
    "*Feature: ExtPrinter\n{\n*OEMDataType: EXTERNAL\n*Featuretype: PRINTER_PROPERTY\n}\n"
    "*Feature: ExtDoc\n{\n*OEMDataType: EXTERNAL\n*Featuretype: DOC_PROPERTY\n}\n"
    "*Feature: ExtOdd\n{\n*OEMDataType: EXTERNAL\n*Featuretype: SIDEBAR\n}\n"
    "*Feature: DevBare\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n}\n"
    "*Feature: DevComm\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_COMMUNICATION\n}\n"
    "*Feature: DevOptions\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_OPTIONS\n}\n"
    "*Feature: DevOdd\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: NETWORK\n}\n"
    "*Feature: Must\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: BYTE\n*DefaultOption: 0\n}\n"
    "*Feature: Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(8)\n*DefaultOption: \"x\"\n}\n"
    "*Feature: Temp\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(8)\n*DefaultOption: \"t\"\n}\n"
    "*Feature: Public\n{\n*OEMDataType: PUBDM\n}\n"
    "*Feature: Untyped\n{\n*DataType: STR(8)\n}\n"
    "*Feature: PsMirror\n{\n*OEMDataType: OEMDM\n*PPDKeywordMap: Duplex\n*DataType: STR(8)\n"
    "*DefaultOption: None\n}\n"
    "*Feature: GpdMirror\n{\n*OEMDataType: OEMDM\n*GPDKeywordMap: Duplex\n*DataType: STR(8)\n"
    "*DefaultOption: None\n}\n"
    // Reset candidates.
    "*Feature: PaperSize\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: A4\n"
    "*Option: A4\n{\n*dmPaperSize: 1\n}\n*Option: Letter\n{\n*dmPaperSize: 2\n}\n}\n"
    "*Feature: Units\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: Millimeter\n"
    "*Option: Millimeter\n*Option: Inches\n*Option: Points\n}\n"
    "*Feature: RegionalPaperSetting\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: On\n"
    "*Option: On\n*Option: Off\n}\n"
    "*Feature: Staple\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*CustomizeFlag: DefaultOption\n"
    "*DefaultOption: None\n*Option: None\n*Option: Left\n}\n"
    "*Feature: CustomPageWidth\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: Auto\n"
    "*Option: Auto\n*Option: Wide\n}\n"
    "*Feature: MarginsEntry1_PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n}\n"
    "*Feature: OutputBin\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: Main\n"
    "*Option: Main\n*Option: Tray2\n}\n"
    "*Feature: Punch\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: None\n"
    "*Option: None\n*Option: Two\n}\n"
    "*DeviceFont: Courier\n{\n*rcNameID: RESDLL.StringRes.4000\n*Pitch: 10\n"
    "*SubstFont: Arial\n{\n*rcNameID: RESDLL.StringRes.4001\n}\n}\n"
    "*DeviceFont: Gothic\n{\n*SubstFont: Mincho\n{\n*rcNameID: RESDLL.StringRes.4999\n}\n}\n"
    "*DeviceFont: Plain\n{\n*Pitch: 12\n}\n";

// The same model built as a customised driver.
const std::string kCustomizedDescription = std::string("*CustomizedDriver: True\n") + kDescription;


// The core driver: the feature the mirrors name, one that favorites keep
// (the public DEVMODE keeps the duplex mode itself), two font substitutions.
const char kCoreTables[] =
    "feature Duplex\noption None\noption Vertical\n"
    "feature Halftone\noption Coarse\noption Fine\n"
    "font Arial = Courier\nfont Times New Roman = Roman\n";

// The manager under test, with every option change recorded so that a test
// sees what a reset or a rule touched.
class RecordingMgr : public CDeviceModelMgr {
 public:
  // The change is recorded before it is passed on, so a refused one is listed too; the last test
  // relies on this for NoSuchFeature. Changes made by a test's own setup are recorded as well.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    changes.push_back(feature + "=" + option);
    return CDeviceModelMgr::SetCurrentOption(feature, option);
  }
  // Entries of the form "feature=option" in call order. Tests clear it after their setup so that
  // what remains comes from the operation under test.
  std::vector<std::string> changes;
};

// The description file, the resource module and the core driver sit in the
// driver directory; the printer's driver names the description (and, for
// the emulation tests, a preconfiguration file).
class ManagerServicesTest : public ::testing::Test {
 protected:
  // The caches are emptied first so that nothing read by an earlier test survives, and the files
  // are written before a printer or a manager could look for them. A failed assertion skips the
  // test body, but TearDown still runs and copes with a null manager and an empty handle list.
  void SetUp() override {
    CDXDSingleton::ReleaseDescription();
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    CResourceAccess::ReleaseModules();
    // This flag is not a member of the fixture, so it is set for each test instead of keeping
    // whatever value an earlier one left.
    PostScriptCoreFlag = kCoreUnidrv;
    dir_ = sys_->driverDirectory() + u"\\";
    // The paper sizes are spooler forms; the regional paper is A4.
    for (const char16_t* form : {u"A4", u"Letter"}) {
      compat::SpoolerForm spoolerForm;
      spoolerForm.name = form;
      spoolerForm.flags = FORM_BUILTIN;
      // Form sizes are in thousandths of a millimetre, so this is 210 by 297 mm. Letter gets the
      // same size, which does no harm here because the tests tell paper sizes apart by name.
      spoolerForm.size = SIZEL{210000, 297000};
      spoolerForm.imageableArea = RECTL{0, 0, 210000, 297000};
      ASSERT_TRUE(sys_->spooler().AddForm(spoolerForm));
    }
    compat::LocaleSettings locale = sys_->locale();
    // Set before any manager starts, because some features compute their default from the locale;
    // the tests expect PaperSize to fall back to A4.
    locale.country = 49;
    sys_->setLocale(locale);
    WriteHostFile(sys_.Host(dir_ + u"svc.dll"), kStrings);
    WriteHostFile(sys_.Host(dir_ + u"svc.dxd"), kDescription);
    printer_ = AddPrinter(u"Services", {dir_ + u"svc.dxd"});
    ASSERT_NE(printer_, nullptr);
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables(kCoreTables, tables_, error)) << error;
    // The helper is built from the parsed tables, so the parse has to succeed first.
    helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables_);
    description_ = Describe(kDescription);
    mgr_ = Start<RecordingMgr>();
  }
  // The manager goes first, while the printers, the description and the modules it works with
  // still exist. The caches are released last, after the handles are closed.
  void TearDown() override {
    mgr_.reset();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    CResourceAccess::ReleaseModules();
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    CDXDSingleton::ReleaseDescription();
  }

  // A printer named `name` whose driver lists `files`; null on failure.
  HANDLE AddPrinter(const std::u16string& name, std::vector<std::u16string> files) {
    // The printer and driver names both derive from the given name, so each call with a new name
    // gets a driver with its own file list. The handle is kept in printers_ and closed by
    // TearDown; callers must not close it.
    HANDLE handle = sys_.OpenNewLocalPrinter(name + u" Printer", name + u" Driver", std::move(files));
    if (!handle) return nullptr;
    printers_.push_back(handle);
    return handle;
  }
  std::unique_ptr<CDeviceDescription_PlugIn_bin> Describe(const std::string& text) {
    // The base is given as the path of the description file, in the directory where svc.dll also
    // lies. The caller owns the result and must keep it until the manager started on it is gone.
    auto description = testing::MakeDescription(sys_, text);
    description->SetBaseDirectory(dir_ + u"svc.dxd");
    return description;
  }
  // A manager initialised as the UI plug-in does, over the Unidrv core.
  template <class Manager = RecordingMgr>
  std::unique_ptr<Manager> Start(CDeviceDescription_PlugIn* description = nullptr, HANDLE printer = nullptr) {
    // The collaborators are handed over before Initialize, and a null argument selects the
    // fixture's own description or printer. Since the function returns a value, it can only use
    // EXPECT: a manager whose initialisation failed is still returned. With "mgr_ = Start()" the
    // new manager is complete before the old one is destroyed, so both exist for a moment.
    auto mgr = std::make_unique<Manager>();
    mgr->SetConstraintEngine(&engine_);
    mgr->SetDeviceDescription(description ? description : description_.get());
    mgr->SetCoreHelperUni(helper_.get());
    mgr->SetPrinter(printer ? printer : printer_);
    EXPECT_EQ(mgr->Initialize(true), S_OK);
    return mgr;
  }
  // Gives direct access to the plug-in model, so that a test can load settings without the resets
  // that the manager adds to a load.
  CDeviceModel* PlugIn() { return mgr_->GetModelContainer().GetModel(kModelPlugIn); }

  // A failed read marks the test as failed but does not stop it; the caller then compares whatever
  // the string holds, normally an empty one.
  std::string Option(const char* feature) {
    std::string option;
    EXPECT_EQ(mgr_->GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  // The assertion leaves only this helper, so a test goes on after a refused change even though it
  // is marked as failed.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(mgr_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  // "feature=default" of a feature's "DefaultOption" (some features compute
  // theirs from the locale or the preconfiguration file).
  std::string Reset(const char* feature) {
    // The question goes to mgr_, so tests that run a second, local manager compare against the
    // defaults of the fixture's one. With no value the result is just "feature=".
    std::vector<std::string> values;
    EXPECT_EQ(mgr_->GetFeatureAttribute(feature, "DefaultOption", values), S_OK) << feature;
    return std::string(feature) + "=" + (values.empty() ? "" : values.front());
  }
  // What the first job-time load resets under a standard driver: the
  // special features, in description order, that have a default.
  std::vector<std::string> JobLoadResets() {
    // Staple, Punch and CustomPageWidth are absent because a standard driver resets by special
    // name, and theirs are not special. The order matters, since callers compare whole vectors.
    return {Reset("PaperSize"), Reset("Units"), Reset("RegionalPaperSetting"), Reset("MarginsEntry1_PaperSize")};
  }

  // Members are destroyed in reverse order: the manager goes before the engine, the description,
  // the helper and the tables it was given, and the test system goes last. Keep that order when
  // adding members.
  TestSystem sys_;
  std::u16string dir_;
  HANDLE printer_ = nullptr;
  // Holds the fixture's own printer as well as those added by single tests, so one loop in
  // TearDown closes them together.
  std::vector<HANDLE> printers_;
  kphost::CoreTables tables_;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  // Makes no handler unless a test scripts one; outlives the manager, whose
  // handlers keep a pointer to their script.
  testing::ConstraintEngineFake engine_;
  std::unique_ptr<RecordingMgr> mgr_;
};

// ---- Storage kinds.

struct StorageCase {
  const char* pdl;  // current "PDLKind"
  const char* feature;
  // The expected return value of GetStorageKind. In the table, false goes together with kind 9.
  bool found;
  // As the table shows, PRINTERDATA gives 1, OEMDM 5 and TEMPORARY 6. EXTERNAL splits into 2 for
  // document or no sub-kind, 3 for printer and 4 for popup; EXTERNAL_PRINTERDATA into 7 for
  // options or no sub-kind and 8 for communication.
  int32_t kind;
};

// The page language is switched for each row because it decides which mirrored features count.
// Under PS the feature with a PPD keyword map has no kind and the one with a GPD map has 5; under
// PCL it is the other way round. Both mirrors are otherwise plain OEMDM features.
TEST_F(ManagerServicesTest, StorageKindFollowsTheDataTypeAndItsSubKind) {
  const StorageCase cases[] = {
      {"PCL", "ExtBare", true, 2},     {"PCL", "ExtPopup", true, 4},   {"PCL", "ExtPrinter", true, 3},
      {"PCL", "ExtDoc", true, 2},      {"PCL", "ExtOdd", false, 9},    {"PCL", "DevBare", true, 7},
      {"PCL", "DevComm", true, 8},     {"PCL", "DevOptions", true, 7}, {"PCL", "DevOdd", false, 9},
      {"PCL", "Must", false, 9},       {"PCL", "Admin", true, 1},      {"PCL", "PaperSize", true, 5},
      {"PCL", "Temp", true, 6},        {"PCL", "Public", false, 9},    {"PCL", "Untyped", false, 9},
      {"PCL", "NoSuchFeature", false, 9},
      // Features mirrored from the core driver's map of the page language.
      {"PS", "PsMirror", false, 9},    {"PCL", "PsMirror", true, 5},   {"PS", "GpdMirror", true, 5},
      {"PCL", "GpdMirror", false, 9},  {"QWL", "GpdMirror", false, 9}, {"TRNL", "GpdMirror", false, 9},
      {"QWL", "PsMirror", true, 5},    {"TRNL", "Temp", true, 6},      {"PS", "ExtBare", true, 2},
      // A page language of none of the maps: nothing has a kind.
      {"XPS", "Temp", false, 9},       {"XPS", "Admin", false, 9},
  };
  for (const StorageCase& c : cases) {
    Set("PDLKind", c.pdl);
    // Starting from -1 shows that the call writes 9 on failure instead of leaving the variable
    // alone.
    int32_t kind = -1;
    EXPECT_EQ(mgr_->GetStorageKind(kind, c.feature), c.found) << c.pdl << " " << c.feature;
    EXPECT_EQ(kind, c.kind) << c.pdl << " " << c.feature;
  }
}

TEST_F(ManagerServicesTest, StorageKindWithoutAPageLanguageSkipsTheMirrorTest) {
  // Without a readable "PDLKind" neither map hides a feature.
  class NoPdlMgr : public RecordingMgr {
   public:
    // The default page language is PCL, under which GpdMirror would get 9. That it gets 5 here
    // shows that the refusal reaches the storage test and switches the mirror check off.
    HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
      if (feature == "PDLKind") return E_FAIL;
      return RecordingMgr::GetCurrentOption(feature, option);
    }
  };
  auto mgr = Start<NoPdlMgr>();
  for (const char* feature : {"PsMirror", "GpdMirror"}) {
    int32_t kind = -1;
    EXPECT_TRUE(mgr->GetStorageKind(kind, feature)) << feature;
    EXPECT_EQ(kind, 5) << feature;
  }
}

// ---- Special features and resets.

// The special features are those that return to their defaults after a load
// under a standard driver: the paper sizes of the job and of its parts, the
// paper sizes of the margin entries, the accounting system, the watermark's
// preview paper and font, the forms folder and the regional settings.
TEST_F(ManagerServicesTest, SpecialFeaturesAreKnownByTheirExactNames) {
  std::vector<std::string> special = {"PaperSize",   "OutputPaperSize", "BookletOutputPaperSize",
                                      "SPPaperSize", "SPPaperSize2nd",  "wmPreviewPaperSize",
                                      "wmLogfont",   "AccountingSystem", "FormFolder",
                                      "Units",       "RegionalPaperSetting", "SwitchPaperSize"};
  // Margin entries count from 1 to 6; the list further down checks that 0, 7 and 10 fall outside.
  for (int entry = 1; entry <= 6; ++entry) special.push_back("MarginsEntry" + std::to_string(entry) + "_PaperSize");
  for (const std::string& name : special) {
    EXPECT_TRUE(mgr_->IsSpecialFeature(name)) << name;
    // The comparison is exact: no other case, no part of the name, nothing
    // around it.
    std::string lower = name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // For "Units" this tries "units", "Units ", " Units", "nits", "Unit" and "Units2". A special
    // name that is another one plus a trailing "2", or minus an end letter, would break this loop.
    for (const std::string& near : {lower, name + " ", " " + name, name.substr(1), name.substr(0, name.size() - 1),
                                    name + "2"}) {
      EXPECT_FALSE(mgr_->IsSpecialFeature(near)) << "'" << near << "'";
    }
  }
  // "wmLogFont" differs from the special "wmLogfont" in the case of one letter. Staple can be
  // reset under a customised driver, yet that does not make its name special.
  for (const char* name : {"MarginsEntry0_PaperSize", "MarginsEntry7_PaperSize", "MarginsEntry_PaperSize",
                           "MarginsEntry10_PaperSize", "InputBin", "Unit", "wmLogFont", "Staple", ""}) {
    EXPECT_FALSE(mgr_->IsSpecialFeature(name)) << "'" << name << "'";
  }
}

TEST_F(ManagerServicesTest, ResettableNeedsASpecialNameOrACustomisedDefault) {
  // Two independent ways lead to a reset: a special name, or a "*CustomizeFlag: DefaultOption"
  // under a customised driver. Staple has the flag, so its answer changes with the driver; Punch
  // lacks it and stays false even there.
  struct Case {
    bool customized;
    const char* feature;
    bool resettable;
  };
  const Case cases[] = {
      {false, "PaperSize", true},  // special: resettable in a standard driver
      {false, "CustomPageWidth", false},  // a class of its own, but not a special name
      {false, "Staple", false},    // customised default, standard driver
      {true, "Staple", true},      // customised default, customised driver
      {true, "Punch", false},      // no customised default
      {true, "Must", false},       // no storage kind
      {false, "NoSuchFeature", false},
  };
  auto customized = Describe(kCustomizedDescription);
  for (const Case& c : cases) {
    // A new manager for each row means that no feature has been loaded or changed yet, so the
    // answer depends on the name, the flag and the driver alone.
    mgr_ = Start(c.customized ? customized.get() : description_.get());
    ASSERT_EQ(mgr_->IsCustomizedDriver(), c.customized);
    EXPECT_EQ(mgr_->IsResettable(c.feature), c.resettable) << c.customized << " " << c.feature;
  }
  // The fixture's manager may still point to the local customised description, which is destroyed
  // when this function ends, so the manager has to go first. Other tests with a local description
  // end the same way.
  mgr_.reset();
}

// A feature's state records where its value came from. States 0 and 3 allow a reset, while 1 and 2
// mean that somebody chose the value. The loads go to the model directly, because a load through
// the manager could reset PaperSize at once and hide the state.
TEST_F(ManagerServicesTest, ResettableOnlyInAStateWithoutAChosenValue) {
  // Loaded where no location holds a value: from the default (state 0).
  PlugIn()->LoadSettings(printer_, 3);
  EXPECT_EQ(Option("PaperSize"), "A4");
  EXPECT_TRUE(mgr_->IsResettable("PaperSize"));

  // A fresh manager is needed to reach the never-loaded state, since the first one has already
  // gone through a load.
  mgr_ = Start();
  // Never loaded (3): resettable.
  EXPECT_TRUE(mgr_->IsResettable("PaperSize"));
  // Changed (2): kept.
  Set("PaperSize", "Letter");
  EXPECT_FALSE(mgr_->IsResettable("PaperSize"));
  // Loaded from a store location (1): kept.
  ASSERT_TRUE(mgr_->SaveSettings(printer_, 1));
  // Reading back Letter from the location just saved moves the state from changed to loaded, and
  // the answer stays false.
  PlugIn()->LoadSettings(printer_, 1);
  EXPECT_EQ(Option("PaperSize"), "Letter");
  EXPECT_FALSE(mgr_->IsResettable("PaperSize"));
}

// Every option is moved off its default and saved first, so a reset shows both in the recorded
// changes and in the final value.
TEST_F(ManagerServicesTest, TemporaryLoadUnderAStandardDriverResetsSpecialNamesButRegionalPaperSetting) {
  Set("PaperSize", "Letter");
  Set("Units", "Points");
  Set("RegionalPaperSetting", "Off");
  Set("CustomPageWidth", "Wide");  // a class of its own, not a special name
  Set("Staple", "Left");
  ASSERT_TRUE(mgr_->SaveSettings(printer_, 1));
  // Without this the five changes and anything recorded before them would mix with those of the
  // load.
  mgr_->changes.clear();

  mgr_->LoadSettings(printer_, 6, false);
  // Resets come in description order, with RegionalPaperSetting left out. MarginsEntry1_PaperSize
  // is listed although the test never set it: a reset does not first ask whether the value
  // differs.
  EXPECT_EQ(mgr_->changes,
            (std::vector<std::string>{"PaperSize=A4", Reset("Units"), Reset("MarginsEntry1_PaperSize")}));
  EXPECT_EQ(Option("PaperSize"), "A4");
  // The expected text is asked from the manager and not copied from the description, because a
  // feature may compute its default.
  EXPECT_EQ("Units=" + Option("Units"), Reset("Units"));
  EXPECT_EQ(Option("RegionalPaperSetting"), "Off");
  EXPECT_EQ(Option("CustomPageWidth"), "Wide");
  EXPECT_EQ(Option("Staple"), "Left");
  EXPECT_EQ(mgr_->GetLastSettingsType(), 6);
}

// The counterpart of the type 6 load above: type 4 does not spare RegionalPaperSetting, so four
// resets are expected instead of three.
TEST_F(ManagerServicesTest, JobLoadResetsRegionalPaperSettingToo) {
  Set("PaperSize", "Letter");
  Set("RegionalPaperSetting", "Off");
  ASSERT_TRUE(mgr_->SaveSettings(printer_, 1));
  mgr_->changes.clear();

  mgr_->LoadSettings(printer_, 4, true);
  EXPECT_EQ(mgr_->changes, JobLoadResets());
  EXPECT_EQ(Option("PaperSize"), "A4");
  EXPECT_EQ("RegionalPaperSetting=" + Option("RegionalPaperSetting"), Reset("RegionalPaperSetting"));
  // The mark follows the last argument of LoadSettings, not the type. ApplyPrintingConstraints
  // also loads type 4 and leaves the mark unset, while another test gets the mark with type 6.
  EXPECT_TRUE(mgr_->IsJobLoadMarked());
  EXPECT_EQ(mgr_->GetLastSettingsType(), 4);
}

// A customised driver adds Staple to the resets, and RegionalPaperSetting is reset here even with
// type 6, which spares it under a standard driver.
TEST_F(ManagerServicesTest, LoadUnderACustomisedDriverResetsEveryResettableFeature) {
  auto customized = Describe(kCustomizedDescription);
  mgr_ = Start(customized.get());
  ASSERT_TRUE(mgr_->IsCustomizedDriver());
  Set("PaperSize", "Letter");
  Set("RegionalPaperSetting", "Off");
  Set("Staple", "Left");  // customised default
  Set("Punch", "Two");    // plain default: kept
  ASSERT_TRUE(mgr_->SaveSettings(printer_, 1));
  mgr_->changes.clear();

  // Every registered feature is asked, in map order; the temporary type
  // spares no name here.
  mgr_->LoadSettings(printer_, 6, false);
  std::vector<std::string> changes = mgr_->changes;
  // Both lists are sorted because the order of the map differs from that of the description; what
  // counts is the set of resets, each happening once.
  std::sort(changes.begin(), changes.end());
  std::vector<std::string> expected{Reset("PaperSize"), Reset("RegionalPaperSetting"), "Staple=None",
                                    Reset("Units"), Reset("MarginsEntry1_PaperSize")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(Option("Staple"), "None");
  EXPECT_EQ(Option("Punch"), "Two");
  mgr_.reset();
}

// Type 5 is the favorite. Staple under the customised driver is the telling case: a type 6 load
// would return it to None, while here it must keep Left.
TEST_F(ManagerServicesTest, FavoriteLoadResetsNothingWhateverTheDriver) {
  auto customized = Describe(kCustomizedDescription);
  for (bool custom : {false, true}) {
    SCOPED_TRACE(custom);
    mgr_ = Start(custom ? customized.get() : description_.get());
    ASSERT_EQ(mgr_->IsCustomizedDriver(), custom);
    // Each pass saves under its own name, so the second cannot read back the favorite that the
    // first one stored.
    Set("SettingName", custom ? "Fav2" : "Fav1");
    Set("PaperSize", "Letter");
    Set("Staple", "Left");
    ASSERT_TRUE(mgr_->SaveSettings(printer_, 5));
    mgr_->changes.clear();

    mgr_->LoadSettings(printer_, 5, false);
    EXPECT_TRUE(mgr_->changes.empty());
    EXPECT_EQ(Option("PaperSize"), "Letter");
    EXPECT_EQ(Option("Staple"), "Left");
    EXPECT_EQ(mgr_->GetLastSettingsType(), 5);
    EXPECT_FALSE(mgr_->IsJobLoadMarked());
  }
  mgr_.reset();
}

TEST_F(ManagerServicesTest, FavoriteCarriesTheCoreDriverSettingsUnderTheSettingName) {
  CDeviceModel* core = mgr_->GetModelContainer().GetModel(kModelCoreDriver);
  ASSERT_NE(core, nullptr);
  // The lambdas capture the variable core by reference, so assigning it again further down points
  // both at the second manager's model.
  auto setHalftone = [&](const char* option) {
    const PRINT_FEATURE_OPTION pair{"Halftone", option};
    DWORD result = 0;
    ASSERT_EQ(core->SetOption(&pair, &result), S_OK);
  };
  auto halftone = [&] {
    const char* option = nullptr;
    EXPECT_EQ(core->GetOption("Halftone", &option), S_OK);
    // The model hands out a pointer, so the text is copied before any later call; a null pointer
    // becomes an empty string.
    return std::string(option ? option : "");
  };
  Set("SettingName", "Office");
  setHalftone("Fine");
  ASSERT_TRUE(mgr_->SaveSettings(printer_, 5));
  // Moving to the other option after the save makes the next check meaningful: Fine can only come
  // back through the load.
  setHalftone("Coarse");
  mgr_->LoadSettings(printer_, 5, false);
  EXPECT_EQ(halftone(), "Fine");

  // Without a readable setting name the core driver keeps its settings.
  class NoNameMgr : public RecordingMgr {
   public:
    // Only the wide read of the name is refused, so setting SettingName still succeeds. That
    // separates a name that cannot be read from one that was never set.
    HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
      if (feature == "SettingName") return E_FAIL;
      return RecordingMgr::GetCurrentOptionW(feature, option);
    }
  };
  auto mgr = Start<NoNameMgr>();
  ASSERT_EQ(mgr->SetCurrentOption("SettingName", "Office"), S_OK);
  core = mgr->GetModelContainer().GetModel(kModelCoreDriver);
  setHalftone("Coarse");
  mgr->LoadSettings(printer_, 5, false);
  // A favorite "Office" with Fine is already stored by the first manager, so Coarse shows that it
  // was not looked up. The rest of the load goes on, as the recorded type 5 confirms.
  EXPECT_EQ(halftone(), "Coarse");
  EXPECT_EQ(mgr->GetLastSettingsType(), 5);
}

TEST_F(ManagerServicesTest, JobLoadMarkStaysOnceSet) {
  // 7 is what the manager reports before its first load.
  EXPECT_EQ(mgr_->GetLastSettingsType(), 7);
  EXPECT_FALSE(mgr_->IsJobLoadMarked());
  mgr_->LoadSettings(printer_, 3, false);
  EXPECT_FALSE(mgr_->IsJobLoadMarked());
  mgr_->LoadSettings(printer_, 4, true);
  EXPECT_TRUE(mgr_->IsJobLoadMarked());
  mgr_->LoadSettings(printer_, 2, false);
  // This load passes false, which leaves an earlier mark in place instead of clearing it.
  EXPECT_TRUE(mgr_->IsJobLoadMarked());
  EXPECT_EQ(mgr_->GetLastSettingsType(), 2);
}

TEST_F(ManagerServicesTest, ResetWithoutAReadableDefaultChangesNothing) {
  // Special, stored, never loaded, but its default cannot be read (every
  // special feature's class has a default of its own).
  class NoDefaultMgr : public RecordingMgr {
   public:
    // A single pair of feature and attribute is refused, so the other defaults remain readable.
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& values) override {
      if (feature == "MarginsEntry1_PaperSize" && attribute == "DefaultOption") return E_FAIL;
      return RecordingMgr::GetFeatureAttribute(feature, attribute, values);
    }
  };
  auto mgr = Start<NoDefaultMgr>();
  // Checked first so that the empty change list can be put down to the unreadable default and not
  // to a feature that could not be reset anyway.
  ASSERT_TRUE(mgr->IsResettable("MarginsEntry1_PaperSize"));
  mgr->changes.clear();
  mgr->ResetFeatureToDefault("MarginsEntry1_PaperSize");
  mgr->ResetFeatureToDefault("NoSuchFeature");
  EXPECT_TRUE(mgr->changes.empty());
  // With its default readable, the same feature is reset.
  ASSERT_TRUE(mgr_->IsResettable("MarginsEntry1_PaperSize"));
  mgr_->ResetFeatureToDefault("MarginsEntry1_PaperSize");
  EXPECT_EQ(mgr_->changes, std::vector<std::string>{Reset("MarginsEntry1_PaperSize")});
}

TEST_F(ManagerServicesTest, OperationsWithoutTheirModelFail) {
  // This manager has an engine but neither description, printer nor models, so each call must fail
  // by itself instead of using a null model.
  RecordingMgr bare;  // never initialised: no model at all
  bare.SetConstraintEngine(&engine_);
  EXPECT_FALSE(bare.SaveSettings(printer_, 1));
  bare.LoadSettings(printer_, 6, true);  // nothing to load or reset
  EXPECT_TRUE(bare.changes.empty());
  // The type and the mark are recorded even when there was nothing to load.
  EXPECT_EQ(bare.GetLastSettingsType(), 6);
  EXPECT_TRUE(bare.IsJobLoadMarked());
  // The marker entry shows that a failing call neither clears nor extends the caller's vector.
  std::vector<std::string> fonts{"kept"};
  EXPECT_EQ(bare.EnumDeviceFonts(fonts), E_FAIL);
  EXPECT_EQ(fonts, std::vector<std::string>{"kept"});
  std::list<std::u16string> names;
  EXPECT_EQ(bare.GetSubstFontNames("Courier", names), E_FAIL);
  std::vector<std::string> values;
  EXPECT_EQ(bare.GetDeviceFontAttribute("Courier", "*Pitch:", values), E_FAIL);
  EXPECT_TRUE(values.empty());
  const WCHAR* device = nullptr;
  EXPECT_EQ(bare.GetFontSubstitution(u"Arial", &device), E_FAIL);
  EXPECT_EQ(bare.SetFontSubstitution(u"Arial", u"Roman"), E_FAIL);
  EXPECT_FALSE(bare.IsResettable("PaperSize"));
  int32_t kind = -1;
  EXPECT_FALSE(bare.GetStorageKind(kind, "PaperSize"));
  EXPECT_EQ(kind, 9);
  EXPECT_EQ(bare.GetVlkInfo(), nullptr);
  EXPECT_NE(mgr_->GetVlkInfo(), nullptr) << "made by Initialize";
}

// ---- Flags.

TEST_F(ManagerServicesTest, DevmodeEmulationNeedsFormsModeOneAndNoOff) {
  // Emulation takes three things together: a "[DME,1]" section, matched in either case, a
  // formdb.mode whose low byte is 1, and a DevmodeEmulation option other than Off. For 0x101 the
  // low byte is 0x01, so it counts as 1; a mode of 2 or no mode at all does not.
  struct Case {
    const char* config;  // the printer's ".cfg" text; null: the driver has none
    const char* emulation;
    bool active;
  };
  const Case cases[] = {
      {"[DME,1]\nformdb.mode=1\n", "On", true},
      {"[DME,1]\nformdb.mode=1\n", "Off", false},
      {"[dme,1]\nformdb.mode=0x101\n", "On", true},  // its low byte counts
      {"[DME,1]\nformdb.mode=2\n", "On", false},
      {"[DME,1]\n", "On", false},
      {"[Other]\nformdb.mode=1\n", "On", false},
      {nullptr, "On", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "(none)");
    // The index gives each row its own printer, driver and configuration file, Dme0, Dme1 and so
    // on, so no row can see the file of another.
    const std::u16string name = u"Dme" + Utf8ToWide(std::to_string(index++));
    std::vector<std::u16string> files{dir_ + u"svc.dxd"};
    if (c.config != nullptr) {
      files.push_back(dir_ + name + u".cfg");
      WriteHostFile(sys_.Host(files.back()), c.config);
    }
    HANDLE printer = AddPrinter(name, files);
    ASSERT_NE(printer, nullptr);
    // The null description selects the fixture's one, so the rows differ in the printer's files
    // and the option alone.
    mgr_ = Start(nullptr, printer);
    Set("DevmodeEmulation", c.emulation);
    EXPECT_EQ(mgr_->IsDevmodeEmulation(), c.active) << c.emulation;
  }
}

TEST_F(ManagerServicesTest, RequestedPaperSizeRoundTrips) {
  // Starting from -1 shows that the getter writes both values, which are zero until a request is
  // made. The second value is a DEVMODE field flag and not a truth value, as the check against
  // DM_PAPERSIZE shows.
  int16_t paper = -1;
  int32_t set = -1;
  mgr_->GetRequestedPaperSize(paper, set);
  EXPECT_EQ(paper, 0);
  EXPECT_EQ(set, 0);
  mgr_->SetRequestedPaperSize(9, DM_PAPERSIZE);
  mgr_->GetRequestedPaperSize(paper, set);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(set, static_cast<int32_t>(DM_PAPERSIZE));
}

// These are the answers of the base class for calls by numeric id: failure or zero, with the
// caller's vectors left as they were. A derived manager that serves ids has to override them.
TEST_F(ManagerServicesTest, PlainManagerServesNoDdmId) {
  DEVMODEW devmode{};
  int32_t value = 5;
  const WCHAR* text = nullptr;
  char buffer[8] = {};
  DWORD length = sizeof(buffer);
  LOGFONTW wide{};
  LOGFONTA narrow{};
  EXPECT_EQ(mgr_->SetValue(&devmode, sizeof(devmode), 1, 2), E_FAIL);
  EXPECT_EQ(mgr_->GetValue(nullptr, 0, 1, &value), E_FAIL);
  EXPECT_EQ(mgr_->SetStringA(nullptr, 0, 1, "x", 1), E_FAIL);
  EXPECT_EQ(mgr_->GetStringPtr(nullptr, 0, 1, &text), E_FAIL);
  EXPECT_EQ(mgr_->GetStringA(nullptr, 0, 1, buffer, &length), E_FAIL);
  EXPECT_EQ(mgr_->SetLogFontW(1, wide), E_FAIL);
  EXPECT_EQ(mgr_->SetLogFontA(1, narrow), E_FAIL);
  EXPECT_EQ(mgr_->GetLogFontW(1, &wide), E_FAIL);
  EXPECT_EQ(mgr_->GetLogFontA(1, &narrow), E_FAIL);
  std::vector<WORD> ids{7};
  mgr_->GetDdmIds(ids);
  EXPECT_EQ(ids, std::vector<WORD>{7});
  EXPECT_EQ(mgr_->GetValueSize(1, &value), 0u);
  std::vector<int32_t> list{3};
  EXPECT_FALSE(mgr_->GetValueList(1, list));
  EXPECT_EQ(list, std::vector<int32_t>{3});
  // False is the default, so print-time constraints run unless a derived manager opts out.
  EXPECT_FALSE(mgr_->SkipPrintingConstraints());
}

// ---- Fonts.

TEST_F(ManagerServicesTest, DeviceFontsComeFromThePlugInModel) {
  // Results are appended, so callers that reuse a vector or list must clear it themselves.
  std::vector<std::string> fonts{"kept"};
  ASSERT_EQ(mgr_->EnumDeviceFonts(fonts), S_OK);
  EXPECT_EQ(fonts, (std::vector<std::string>{"kept", "Courier", "Gothic", "Plain"}));

  std::list<std::u16string> names{u"kept"};
  ASSERT_EQ(mgr_->GetSubstFontNames("Courier", names), S_OK);
  EXPECT_EQ(names, (std::list<std::u16string>{u"kept", u"Courier New"}));
  // A reference that names no string adds nothing; the node read succeeded.
  EXPECT_EQ(mgr_->GetSubstFontNames("Gothic", names), S_OK);
  // No substitute at all is a failure, unlike Gothic, whose substitute exists but names a string
  // that is not there: that one succeeds and adds nothing.
  EXPECT_EQ(mgr_->GetSubstFontNames("Plain", names), E_FAIL);
  EXPECT_EQ(mgr_->GetSubstFontNames("Missing", names), E_FAIL);
  EXPECT_EQ(names, (std::list<std::u16string>{u"kept", u"Courier New"}));

  struct Case {
    const char* font;
    const char* attribute;
    bool found;
    const char* text;
  };
  // Attributes are asked for by the keyword with its star and colon, except DisplayName, which
  // comes from the name string. Courier's name reference leads to string 4000, and its wide text
  // is converted to UTF-8, so the accented letter is compared as C3 A9.
  const Case cases[] = {
      {"Courier", "*Pitch:", true, "10"},
      {"Courier", "DisplayName", true, "Courier Device \xC3\xA9"},  // a wide answer
      {"Plain", "*Pitch:", true, "12"},
      {"Plain", "*Weight:", false, nullptr},
      {"Missing", "*Pitch:", false, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> values{"kept"};
    const HRESULT hr = mgr_->GetDeviceFontAttribute(c.font, c.attribute, values);
    EXPECT_EQ(SUCCEEDED(hr), c.found) << c.font << " " << c.attribute;
    std::vector<std::string> expected{"kept"};
    // The text is null in the rows that are not found, so it may be used only after this check.
    if (c.found) expected.push_back(c.text);
    EXPECT_EQ(values, expected) << c.font << " " << c.attribute;
  }
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  // This variant returns the data by pointer with its type: the pitch arrives as the text "10",
  // not as a number.
  ASSERT_EQ(mgr_->GetDeviceFontAttributeA("Courier", "*Pitch:", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_STREQ(static_cast<const char*>(data), "10");
}

TEST_F(ManagerServicesTest, FontSubstitutionGoesToTheCoreDriver) {
  const WCHAR* device = nullptr;
  ASSERT_EQ(mgr_->GetFontSubstitution(u"Arial", &device), S_OK);
  // The returned pointer is turned into a string so that the contents are compared and not the
  // addresses.
  EXPECT_EQ(std::u16string(device), u"Courier");
  ASSERT_EQ(mgr_->SetFontSubstitution(u"Arial", u"Roman"), S_OK);
  ASSERT_EQ(mgr_->GetFontSubstitution(u"Arial", &device), S_OK);
  EXPECT_EQ(std::u16string(device), u"Roman");
  // The count shows that the change went through the core helper, once, and was not merely
  // remembered in the manager.
  EXPECT_EQ(helper_->Calls(kphost::CoreCall::kSetFontSubstitution), 1);
}


// ---- Print-time constraints.

using testing::CstSetting;
using testing::FakeCstScript;

// Builds a scripted answer that holds these solutions and leaves the other fields of the outcome
// at their defaults.
FakeCstScript::Outcome Solutions(std::vector<CstSetting> settings) {
  FakeCstScript::Outcome outcome;
  outcome.solutions = std::move(settings);
  return outcome;
}

// The scripts are looked up by the setting a handler is asked about: the output-bin handler under
// this one, the main handler under the next.
const CstSetting kOutputBinRequest{"", ""};
const CstSetting kStartRequest{"Printing", "START"};

// The order is fixed: the job settings are loaded with their four resets, then the single
// output-bin solution is applied, then the START solutions in the order given. A different order
// would let the load undo what the rules set.
TEST_F(ManagerServicesTest, PrintingConstraintsApplyTheOutputBinThenTheStartRules) {
  engine_.mainHandler.create = true;
  engine_.outputBinHandler.create = true;
  engine_.outputBinHandler.outcomes[kOutputBinRequest] = Solutions({{"OutputBin", "Tray2"}});
  engine_.mainHandler.outcomes[kStartRequest] = Solutions({{"Punch", "Two"}, {"Staple", "Left"}});

  EXPECT_TRUE(mgr_->ApplyPrintingConstraints());
  std::vector<std::string> expected = JobLoadResets();
  expected.insert(expected.end(), {"OutputBin=Tray2", "Punch=Two", "Staple=Left"});
  EXPECT_EQ(mgr_->changes, expected);
  EXPECT_EQ(Option("OutputBin"), "Tray2");
  EXPECT_EQ(Option("Staple"), "Left");
  EXPECT_EQ(mgr_->GetLastSettingsType(), 4);
  // The load inside this call does not request the mark, although its type is 4.
  EXPECT_FALSE(mgr_->IsJobLoadMarked());
  // The output-bin handler wraps the main one and is gone afterwards.
  EXPECT_NE(engine_.outputBinHandler.lastMain, nullptr);
  EXPECT_EQ(engine_.outputBinHandler.lastManager, mgr_.get());
  EXPECT_EQ(engine_.outputBinHandler.liveCount, 0);
  EXPECT_EQ(engine_.mainHandler.lastManager, mgr_.get());
  EXPECT_NE(engine_.mainHandler.lastDescription, nullptr);
  // The main handler is asked once, about START alone; the output-bin question goes to the other
  // handler.
  EXPECT_EQ(engine_.mainHandler.solveCalls, std::vector<CstSetting>{kStartRequest});
}

TEST_F(ManagerServicesTest, TwoOutputBinSolutionsStopThePrintingRulesWithoutAChange) {
  engine_.mainHandler.create = true;
  engine_.outputBinHandler.create = true;
  // One solution is accepted from the output-bin handler, as the test above shows. With two,
  // neither is applied, and the main handler's rules are not asked either.
  engine_.outputBinHandler.outcomes[kOutputBinRequest] = Solutions({{"OutputBin", "Tray2"}, {"Staple", "Left"}});
  engine_.mainHandler.outcomes[kStartRequest] = Solutions({{"Punch", "Two"}});

  EXPECT_FALSE(mgr_->ApplyPrintingConstraints());
  EXPECT_EQ(mgr_->changes, JobLoadResets()) << "only the job-time load's resets";
  EXPECT_EQ(Option("OutputBin"), "Main");
  EXPECT_EQ(Option("Staple"), "None");
  EXPECT_EQ(Option("Punch"), "None");
  EXPECT_TRUE(engine_.mainHandler.solveCalls.empty());
  EXPECT_EQ(engine_.outputBinHandler.liveCount, 0);

  // The caller's set stays as it was.
  CFinalSolutionsInfo solutions;
  // The evaluation is now called directly with a set that already holds an entry, to show that
  // giving up neither adds to it nor empties it.
  solutions.SetSolution("Units", "Points");
  EXPECT_FALSE(mgr_->EvaluateStartConstraints(solutions));
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"Units", "Points", 0}}));
}

TEST_F(ManagerServicesTest, PrintingConstraintsNeedBothHandlers) {
  struct Case {
    bool main;
    bool outputBin;
  };
  // These are the three combinations with at least one handler absent; the fourth, with both, is
  // tested above.
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.main << c.outputBin);
    // The old manager must go before the scripts are replaced, since its handlers point to them.
    mgr_.reset();
    engine_.mainHandler = FakeCstScript{};
    engine_.outputBinHandler = FakeCstScript{};
    engine_.mainHandler.create = c.main;
    engine_.outputBinHandler.create = c.outputBin;
    // This rule would show up as a Punch change if the main handler were asked in spite of the
    // absent partner.
    engine_.mainHandler.outcomes[kStartRequest] = Solutions({{"Punch", "Two"}});
    mgr_ = Start();
    EXPECT_FALSE(mgr_->ApplyPrintingConstraints());
    EXPECT_EQ(mgr_->changes, JobLoadResets());
    EXPECT_TRUE(engine_.mainHandler.solveCalls.empty());
    EXPECT_EQ(mgr_->GetLastSettingsType(), 4) << "the job settings load first";
  }
}

TEST_F(ManagerServicesTest, SkippedPrintingConstraintsMakeNoHandler) {
  class SkippingMgr : public RecordingMgr {
   public:
    // Skipping affects the rules alone: the job settings are still loaded and reset, and the
    // choice is made before any handler is created, hence the count of zero.
    bool SkipPrintingConstraints() override { return true; }
  };
  engine_.mainHandler.create = true;
  engine_.outputBinHandler.create = true;
  auto mgr = Start<SkippingMgr>();
  EXPECT_FALSE(mgr->ApplyPrintingConstraints());
  EXPECT_EQ(mgr->changes, JobLoadResets());
  EXPECT_EQ(mgr->GetLastSettingsType(), 4);
  EXPECT_EQ(engine_.mainHandler.createCount, 0);
}

TEST_F(ManagerServicesTest, MainHandlerIsMadeOnceAndKept) {
  engine_.mainHandler.create = true;
  engine_.outputBinHandler.create = true;
  EXPECT_TRUE(mgr_->ApplyPrintingConstraints());
  EXPECT_TRUE(mgr_->RefreshConstraintStates());
  EXPECT_TRUE(mgr_->RefreshConstraintStates());
  // Three calls share one main handler, held by the manager. The refresh count of 2 matches the
  // two explicit refreshes, so applying the constraints does not refresh by itself.
  EXPECT_EQ(engine_.mainHandler.createCount, 1);
  EXPECT_EQ(engine_.mainHandler.refreshCount, 2);
  EXPECT_EQ(engine_.outputBinHandler.createCount, 1);
  mgr_.reset();
  // Destroying the manager destroys the handler it kept.
  EXPECT_EQ(engine_.mainHandler.liveCount, 0);
}

TEST_F(ManagerServicesTest, FeatureSelectableBelowStateEight) {
  engine_.mainHandler.create = true;
  // The limit lies between 7 and 8: Punch at 7 can be selected, Staple at 8 and Units at 9 cannot.
  // A negative state and a feature without a state count as selectable.
  engine_.mainHandler.featureStates = {{"Staple", 8}, {"Punch", 7}, {"Units", 9}, {"PaperSize", -1}};
  const std::pair<const char*, bool> cases[] = {
      {"Staple", false}, {"Punch", true}, {"Units", false}, {"PaperSize", true}, {"NoSuchFeature", true}};
  for (const auto& [feature, selectable] : cases) {
    EXPECT_EQ(mgr_->IsFeatureSelectable(feature), selectable) << feature;
  }
  // The first question made the handler and refreshed it; later ones ask it.
  EXPECT_EQ(engine_.mainHandler.createCount, 1);
  EXPECT_EQ(engine_.mainHandler.refreshCount, 1);
}

TEST_F(ManagerServicesTest, WithoutConstraintHandlingEveryFeatureIsSelectable) {
  EXPECT_TRUE(mgr_->IsFeatureSelectable("Staple"));
  EXPECT_FALSE(mgr_->RefreshConstraintStates());
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(mgr_->EvaluateStartConstraints(solutions));
  EXPECT_FALSE(mgr_->ApplyPrintingConstraints());
  // A failed creation is not remembered, so the four calls above make four attempts. The
  // output-bin handler is not tried once the main one is absent.
  EXPECT_EQ(engine_.mainHandler.createCount, 4) << "each call tries again";
  EXPECT_EQ(engine_.outputBinHandler.createCount, 0);
}

TEST_F(ManagerServicesTest, WithoutADescriptionNoHandlerIsAsked) {
  // A printer whose driver names no description file.
  HANDLE bare = AddPrinter(u"Bare", {});
  ASSERT_NE(bare, nullptr);
  engine_.mainHandler.create = true;
  // The fixture's description is still handed over here; what is lacking is the file that the
  // printer's driver should name. The manager therefore gives up before creating a handler, unlike
  // the test above, where it tried four times.
  mgr_ = Start(nullptr, bare);
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(mgr_->EvaluateStartConstraints(solutions));
  EXPECT_FALSE(mgr_->RefreshConstraintStates());
  EXPECT_TRUE(mgr_->IsFeatureSelectable("Staple"));
  EXPECT_EQ(engine_.mainHandler.createCount, 0);
}

TEST_F(ManagerServicesTest, ApplySolutionsSetsEveryOneInOrder) {
  CFinalSolutionsInfo solutions;
  solutions.SetSolution("Staple", "Left");
  solutions.SetSolution("Punch", "Two");
  solutions.SetSolution("NoSuchFeature", "X");  // a refused change does not stop the rest
  solutions.SetSolution("Units", "Points");
  // The result is true although one change is refused, so callers cannot learn from it whether
  // every solution took effect.
  EXPECT_TRUE(mgr_->ApplySolutions(solutions));
  // The order is that of insertion. The refused entry appears because the recorder notes a change
  // before passing it on, and Units after it shows that the loop went on.
  EXPECT_EQ(mgr_->changes,
            (std::vector<std::string>{"Staple=Left", "Punch=Two", "NoSuchFeature=X", "Units=Points"}));
  EXPECT_EQ(Option("Units"), "Points");
}

}  // namespace
}  // namespace Kppf
