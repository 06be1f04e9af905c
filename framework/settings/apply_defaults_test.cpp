/*
 * Checks how defaults travel from the section's flags, the customised attributes and the
 * preconfiguration to the core helper and the public DEVMODE. Most tests fill in-memory tables,
 * run an Apply method of a CApplyDefaults subclass whose outside objects read those tables, then
 * compare the recorded core sets, the table values and the raw DEVMODE fields. The step methods
 * work on the access object an Apply call leaves behind, so tests that call a step directly
 * usually run ApplyPublicDevmode first and then clear what it recorded. PostScriptCoreFlag is
 * global state that selects the core, and it has to be set before the tables are filled and the
 * applier runs. The last fixture repeats the main path with the real access object, description
 * and device model over one byte buffer.
 */
#include "framework/settings/apply_defaults.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/platform/preconfig_info.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/public_devmode_sync.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/fake_lite_access.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/store_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf {
namespace {

using testing::RecordingCoreHelper;
using testing::ScriptedLiteAccess;
using testing::ScriptedLiteTables;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A public DEVMODE followed by a bare plug-in section.
struct Buffer {
  // Both parts share one zeroed allocation, with the section directly behind the DEVMODE. dmSize +
  // dmDriverExtra therefore equals the whole buffer, which is the size a test later expects
  // SetOptions to receive.
  Buffer() : bytes(sizeof(DEVMODEW) + kPluginDevmodeHeaderSize, 0) {
    Devmode()->dmSize = sizeof(DEVMODEW);
    Devmode()->dmDriverExtra = kPluginDevmodeHeaderSize;
    WriteNewPluginHeader(Section(), kPluginDevmodeHeaderSize);
  }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // The offset must agree with the dmSize written in the constructor. The pointer is worked out
  // afresh on each call and stays valid as long as the vector is not resized.
  PluginDevmodeHeader* Section() { return reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + sizeof(DEVMODEW)); }
  std::vector<BYTE> bytes;
};

// Every outside object comes from the test's tables.
class TestApplier : public CApplyDefaults {
 public:
  // The description pointer is never followed: every use of it is one of
  // the seams below.
  explicit TestApplier(ScriptedLiteTables& tables)
      : CApplyDefaults(nullptr, reinterpret_cast<CDeviceDescription_PlugIn*>(&tables)), t(tables) {}

  // Held by reference, so the tables must outlive the applier. What the access object writes shows
  // up in the test's own tables, and a test can alter or erase entries between calls.
  ScriptedLiteTables& t;
  std::vector<std::string> preconfigEntries;
  std::map<std::string, std::string> pluginDefaults;
  Pairs pluginSets;
  std::optional<bool> printerDataCustomized;  // none: the value cannot be read
  // Tells a re-pointed access object from a new one: re-pointing leaves the count as it was.
  int accessesMade = 0;

 protected:
  // The scripted access gets the tables and the DEVMODE but neither section nor helper, so a value
  // written through it cannot be mistaken for a core set.
  std::unique_ptr<CDMLiteAccess> CreateAccess(DEVMODEW* devmode, PluginDevmodeHeader*, IPrintCoreHelper*) override {
    ++accessesMade;
    return std::make_unique<ScriptedLiteAccess>(t, devmode);
  }
  // The entries come from the test's list through ParseEntries, not from the path. Each call
  // parses the list anew, so it may be changed up to the moment a step asks for the
  // preconfiguration.
  std::unique_ptr<CPreConfigInfo> CreatePreConfig() override {
    auto info = std::make_unique<CPreConfigInfo>(nullptr, std::u16string(u"C:\\none\\absent.cfg"));
    info->ParseEntries(preconfigEntries);
    return info;
  }
  // On a miss the option string is left untouched, and the caller has to go by the returned false.
  bool PluginDefaultOption(PluginDevmodeHeader*, const std::string& feature, std::string& option) override {
    auto it = pluginDefaults.find(feature);
    if (it == pluginDefaults.end()) return false;
    option = it->second;
    return true;
  }
  // Keeps the calls in order and answers success, so a test can compare the whole list and also
  // notice an extra or repeated set.
  bool SetPluginOption(PluginDevmodeHeader*, const std::string& feature, const std::string& option) override {
    pluginSets.emplace_back(feature, option);
    return true;
  }
  // Three states come out of one optional: no value gives known = false, while a stored false
  // gives known = true with the answer false. The render-side test depends on telling these two
  // apart.
  bool CustomizedByPrinterData(bool& known) override {
    known = printerDataCustomized.has_value();
    return printerDataCustomized.value_or(false);
  }
};

// Shared fixture. A test that does not touch PostScriptCoreFlag counts on the Unidrv core being
// selected when it starts.
class ApplyDefaultsTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Reads the whole locale, changes the country and writes it back, so the other locale settings
  // keep their values.
  void SetCountry(DWORD country) {
    compat::LocaleSettings locale = sys_->locale();
    locale.country = country;
    sys_->setLocale(locale);
  }
  // A customised feature: its flag, its customised default and the maps.
  void Customize(const std::string& feature, const std::string& flag, const std::string& option,
                 const std::string& coreFeature = "", const std::string& coreOption = "") {
    // The flag decides how far the default reaches: "DefaultOption" applies it on first use,
    // "NotChange" also on later merges for features in that list, and "None" not at all.
    tables_.featureAttributes[{feature, "*CustomizeFlag:"}] = {flag};
    tables_.featureAttributes[{feature, "*DefaultOption:"}] = {option};
    // The map attribute is chosen when this helper runs, so PostScriptCoreFlag must already hold
    // the core under test. Under Unidrv, feature PaperSize with option Opt and core pair
    // PaperSize/A5 stores PaperSize under {PaperSize, *GPDKeywordMap:} and A5 under {PaperSize,
    // Opt, *GPDKeywordMap:}.
    const char* map = PostScriptCoreFlag == kCorePostScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
    // An empty name leaves the attribute out instead of storing an empty string, which is how
    // tests reach the fallbacks for unmapped features and options.
    if (!coreFeature.empty()) tables_.featureAttributes[{feature, map}] = {coreFeature};
    if (!coreOption.empty()) tables_.optionAttributes[{feature, option, map}] = {coreOption};
  }
  // Searches the whole record regardless of order. The helper also records sets it refuses, so a
  // match means the core was asked, not that it accepted.
  bool CoreSet(const std::string& feature, const std::string& option) const {
    for (const auto& s : helper_.sets)
      if (s.first == feature && s.second == option) return true;
    return false;
  }

  ScriptedLiteTables tables_;
  RecordingCoreHelper helper_;
  Buffer buffer_;
};

// Runs two merges on one applier. The first does the first-use work and clears the flag, the
// second must then leave both core and DEVMODE alone.
TEST_F(ApplyDefaultsTest, FirstUseUnderUnidrvThenTheNextMergeDoesNotRepeatIt) {
  struct Case {
    BYTE letter;
    const char* paper;
  };
  for (const Case c : {Case{1, "Letter"}, Case{0, "A4"}}) {
    Buffer buffer;
    RecordingCoreHelper helper;
    ScriptedLiteTables tables;
    // DMFields starts at zero, so its final value shows exactly which bits the public-field rules
    // added.
    tables.values = {{"ICMMethod", "None"}, {"DMFields", "0"}, {"ApplyZoomToApplication", "Off"}};
    TestApplier applier(tables);
    buffer.Section()->initialFlag = 1;
    // The paper follows this flag: 1 must give Letter and 0 must give A4.
    buffer.Section()->letterLocaleFlag = c.letter;
    applier.ApplyPublicDevmode(buffer.Devmode(), buffer.Section(), &helper);
    ASSERT_FALSE(helper.sets.empty());
    // The paper size has to be the first pair sent, so the index matters here and not just the
    // presence of the pair.
    EXPECT_EQ(helper.sets[0], (std::pair<std::string, std::string>{"PaperSize", c.paper}));
    EXPECT_EQ(helper.resolveFlags[0], TRUE);
    EXPECT_EQ(helper.sizes[0], sizeof(DEVMODEW) + kPluginDevmodeHeaderSize);
    EXPECT_EQ(buffer.Devmode()->dmICMIntent, 1u);
    EXPECT_EQ(buffer.Section()->initialFlag, 0);
    // The public-field rules ran: the ICM bit is set.
    EXPECT_EQ(tables.values["DMFields"], std::to_string(DM_ICMMETHOD));

    // The next merge: the flag is clear.
    helper.sets.clear();
    // 3 differs from the 1 that first use writes, so repeated first-use work would be visible as a
    // change back to 1.
    buffer.Devmode()->dmICMIntent = 3;
    applier.ApplyPublicDevmode(buffer.Devmode(), buffer.Section(), &helper);
    EXPECT_TRUE(helper.sets.empty());
    EXPECT_EQ(buffer.Devmode()->dmICMIntent, 3u);
    EXPECT_EQ(applier.accessesMade, 1);  // re-pointed, not made again
  }
}

// The PostScript core knows the paper as "PageSize" rather than "PaperSize" and also gets a
// metafile spooling set.
TEST_F(ApplyDefaultsTest, FirstUseUnderPostScript) {
  PostScriptCoreFlag = kCorePostScript;
  tables_.values = {{"Collate", "Off"}};
  TestApplier applier(tables_);
  buffer_.Section()->initialFlag = 1;
  buffer_.Section()->letterLocaleFlag = 0;
  // A non-zero starting intent shows that first use leaves the field alone under PostScript,
  // whereas under Unidrv it becomes 1.
  buffer_.Devmode()->dmICMIntent = 2;
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_TRUE(CoreSet("PageSize", "A4"));
  EXPECT_TRUE(CoreSet("%MetafileSpooling", "False"));
  EXPECT_EQ(buffer_.Devmode()->dmICMIntent, 2u);
}

// Each case goes through the full first-use path and then calls the step directly, because
// ApplyPublicDevmode does not pass on the step's HRESULT.
TEST_F(ApplyDefaultsTest, PreconfiguredDuplex) {
  struct Case {
    const char* entry;  // empty: no preconfiguration
    DWORD core;
    std::optional<std::string> duplex;
    HRESULT result;
  };
  // The same preconfigured number needs a different option name per core: 2 is "DuplexTumble" for
  // PostScript but "HORIZONTAL" for Unidrv. Both 0 and an absent entry set nothing and still count
  // as success.
  const Case cases[] = {
      {"Duplex.default=2", kCorePostScript, "DuplexTumble", S_OK},
      {"Duplex.default=1", kCorePostScript, "DuplexNoTumble", S_OK},
      {"Duplex.default=2", kCoreUnidrv, "HORIZONTAL", S_OK},
      {"Duplex.default=1", kCoreUnidrv, "VERTICAL", S_OK},
      {"Duplex.default=0", kCoreUnidrv, std::nullopt, S_OK},
      {"", kCoreUnidrv, std::nullopt, S_OK},
  };
  for (const Case& c : cases) {
    PostScriptCoreFlag = c.core;
    RecordingCoreHelper helper;
    ScriptedLiteTables tables;
    tables.values = {{"Collate", "Off"}};
    TestApplier applier(tables);
    if (*c.entry) applier.preconfigEntries = {c.entry};
    buffer_.Section()->initialFlag = 1;
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper);
    bool found = false;
    // Each recorded Duplex pair is compared, not just the first, so a second set with another
    // value would fail. Where no duplex is expected, the found check below catches any set at all.
    for (const auto& s : helper.sets)
      if (s.first == "Duplex") {
        found = true;
        EXPECT_EQ(std::optional<std::string>(s.second), c.duplex) << c.entry;
      }
    EXPECT_EQ(found, c.duplex.has_value()) << c.entry;
    EXPECT_EQ(applier.ApplyPreconfiguredDuplex(), c.result) << c.entry;
  }
  // A refused duplex reports the core's failure.
  TestApplier applier(tables_);
  applier.preconfigEntries = {"Duplex.default=1"};
  helper_.refused = {"Duplex"};
  // With the flag clear, the Apply call does no first-use work and serves to make the access
  // object. The refusal is then seen in the direct call's result.
  buffer_.Section()->initialFlag = 0;
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_EQ(applier.ApplyPreconfiguredDuplex(), E_INVALIDARG);
}

// For a PCL default, the country decides both the public TTOption and the plug-in's TrueTypeFont.
// The two must be changed as a pair, so each case checks both.
TEST_F(ApplyDefaultsTest, TrueTypeDefaultForPclByCountry) {
  struct Case {
    DWORD country;
    const char* ttOption;
    const char* trueTypeFont;
  };
  // Countries 30, 7 and 359 pair "Bitmap" with "UseTrueTypeFont". The other two listed take the
  // "SubDev" pair, in which TrueType fonts replace printer fonts.
  const Case cases[] = {{30, "Bitmap", "UseTrueTypeFont"},
                        {7, "Bitmap", "UseTrueTypeFont"},
                        {359, "Bitmap", "UseTrueTypeFont"},
                        {1, "SubDev", "UseTrueTypeFontReplacePrinterFont"},
                        {49, "SubDev", "UseTrueTypeFontReplacePrinterFont"}};
  for (const Case& c : cases) {
    SetCountry(c.country);
    ScriptedLiteTables tables;
    TestApplier applier(tables);
    applier.pluginDefaults = {{"PDLKind", "PCL"}};
    buffer_.Section()->initialFlag = 1;
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
    EXPECT_EQ(tables.values["TTOption"], c.ttOption) << c.country;
    EXPECT_EQ(applier.pluginSets, (Pairs{{"TrueTypeFont", c.trueTypeFont}})) << c.country;
  }
}

// Country 30 would normally give the Bitmap pair. Each case brings in one condition that must stop
// the rule before it writes either side.
TEST_F(ApplyDefaultsTest, TrueTypeDefaultForPclIsLeftAlone) {
  SetCountry(30);
  struct Case {
    const char* name;
    const char* pdl;  // empty: no default
    const char* preconfig;
    bool customized;
  };
  const Case cases[] = {
      {"not PCL", "PostScript", "", false},
      {"no PDL default", "", "", false},
      {"preconfigured default", "PCL", "Font_subst.default=2", false},
      {"preconfigured enforced", "PCL", "Font_subst.enforced=2", false},
      {"customised TrueType", "PCL", "", true},
  };
  for (const Case& c : cases) {
    ScriptedLiteTables tables;
    // Set for the last case alone. It makes the customised TrueTypeFont count, and that customised
    // default must win over the country rule.
    tables.customizedDriver = c.customized;
    TestApplier applier(tables);
    if (*c.pdl) applier.pluginDefaults = {{"PDLKind", c.pdl}};
    if (*c.preconfig) applier.preconfigEntries = {c.preconfig};
    if (c.customized) {
      tables.featureAttributes[{"TrueTypeFont", "*CustomizeFlag:"}] = {"DefaultOption"};
      tables.featureAttributes[{"TrueTypeFont", "*DefaultOption:"}] = {"UsePrinterFont"};
    }
    buffer_.Section()->initialFlag = 1;
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
    // A lookup with count does not create the entry, so it can tell "never written" from "written
    // as empty".
    EXPECT_EQ(tables.values.count("TTOption"), 0u) << c.name;
    EXPECT_TRUE(applier.pluginSets.empty()) << c.name;
  }
}

// When the plug-in itself has a default for TTOption, that option goes to the public DEVMODE and
// the matching TrueTypeFont option is set with it: "DownloadAsSoftFont" goes with
// "UseTrueTypeFontReplacePrinterFont".
TEST_F(ApplyDefaultsTest, TrueTypeOptionDefaultFromThePlugin) {
  TestApplier applier(tables_);
  applier.pluginDefaults = {{"TTOption", "DownloadAsSoftFont"}};
  buffer_.Section()->initialFlag = 1;
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_EQ(tables_.values["TTOption"], "DownloadAsSoftFont");
  EXPECT_EQ(applier.pluginSets, (Pairs{{"TrueTypeFont", "UseTrueTypeFontReplacePrinterFont"}}));
  EXPECT_EQ(applier.accessesMade, 2);  // the handler's and a temporary one

  // The public write refused: the plug-in feature stays.
  ScriptedLiteTables tables;
  // Refusing the public write shows the order of the two steps: the plug-in feature is set after
  // the public write succeeds, so the two sides do not drift apart on a failure.
  tables.refused = {"TTOption"};
  TestApplier refused(tables);
  refused.pluginDefaults = {{"TTOption", "Bitmap"}};
  // The buffer is shared with the first half, where the Apply call cleared the flag. Without
  // setting it again the first-use path would not run and the check would pass for the wrong
  // reason.
  buffer_.Section()->initialFlag = 1;
  refused.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_TRUE(refused.pluginSets.empty());
}

// On first use every customised default of the first list reaches the core
// ("Duplex", "ColorMode"); on later merges only the fixed ones of the second
// list ("ColorMode"), in the UI and in the render plug-in. The public fields
// are restored afterwards.
TEST_F(ApplyDefaultsTest, CustomizedDuplexFixedOrChangeable) {
  struct Case {
    const char* flag;
    bool firstUse, secondMerge;
  };
  // Both features get the same flag in each case, so differences between them come from the lists.
  // With "NotChange", ColorMode is sent again on the second merge while Duplex is not, although
  // both were sent on first use.
  const Case cases[] = {{"NotChange", true, true}, {"DefaultOption", true, false}, {"None", false, false}};
  for (const Case& c : cases) {
    ScriptedLiteTables tables;
    tables.customizedDriver = true;
    tables_ = {};
    TestApplier applier(tables);
    tables.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {c.flag};
    tables.featureAttributes[{"Duplex", "*DefaultOption:"}] = {"LongEdge"};
    tables.featureAttributes[{"Duplex", "*GPDKeywordMap:"}] = {"Duplex"};
    tables.optionAttributes[{"Duplex", "LongEdge", "*GPDKeywordMap:"}] = {"VERTICAL"};
    tables.featureAttributes[{"ColorMode", "*CustomizeFlag:"}] = {c.flag};
    tables.featureAttributes[{"ColorMode", "*DefaultOption:"}] = {"Mono"};
    tables.featureAttributes[{"ColorMode", "*GPDKeywordMap:"}] = {"ColorMode"};
    tables.optionAttributes[{"ColorMode", "Mono", "*GPDKeywordMap:"}] = {"Mono"};
    RecordingCoreHelper helper;
    // An arbitrary bit pattern, so that a dmFields rebuilt from the features and not put back from
    // a saved copy would be noticed.
    buffer_.Devmode()->dmFields = 0x1234;
    buffer_.Section()->initialFlag = 1;
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper);
    // Captures the helper by reference, so after each clear the same lambda looks at the newly
    // recorded sets.
    auto has = [&](const std::string& f, const std::string& o) {
      for (const auto& s : helper.sets)
        if (s.first == f && s.second == o) return true;
      return false;
    };
    EXPECT_EQ(has("Duplex", "VERTICAL"), c.firstUse) << c.flag;
    EXPECT_EQ(has("ColorMode", "Mono"), c.firstUse) << c.flag;
    EXPECT_EQ(buffer_.Devmode()->dmFields, 0x1234u) << c.flag;
    helper.sets.clear();
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper);
    EXPECT_EQ(has("ColorMode", "Mono"), c.secondMerge) << c.flag;
    // Holds for "NotChange" too: a fixed duplex is not forced on later merges, because Duplex
    // belongs to the first-use list alone.
    EXPECT_FALSE(has("Duplex", "VERTICAL")) << c.flag;
    // The render side's every merge.
    helper.sets.clear();
    // The printer data is left unread here, so the tables' customizedDriver decides that the
    // driver is customised. The call answers true even when no feature is fixed and nothing is
    // sent.
    EXPECT_TRUE(applier.ApplyCustomizedSettings(buffer_.Devmode(), buffer_.Section(), &helper)) << c.flag;
    EXPECT_EQ(has("ColorMode", "Mono"), c.secondMerge) << c.flag;
  }
}

TEST_F(ApplyDefaultsTest, DmFieldsRestoredAfterTheCustomisedDefaults) {
  tables_.customizedDriver = true;
  // "Copies" has no keyword map: it reaches the public DEVMODE through the
  // access object, which here changes dmFields the way a field write would.
  Customize("Copies", "DefaultOption", "3");
  // Adds a side effect to a feature write: the DM_COPIES bit appears in dmFields. The plain
  // scripted access changes just its tables, so it could not show whether the restore happens.
  class FieldsAccess : public ScriptedLiteAccess {
   public:
    using ScriptedLiteAccess::ScriptedLiteAccess;
    HRESULT SetValue(const std::string& feature, const std::string& text) override {
      if (GetDevmode()) GetDevmode()->dmFields |= DM_COPIES;
      return ScriptedLiteAccess::SetValue(feature, text);
    }
  };
  class FieldsApplier : public TestApplier {
   public:
    using TestApplier::TestApplier;
    // Swaps in the access object with the side effect. It does not raise accessesMade, so that
    // count means nothing in this test.
    std::unique_ptr<CDMLiteAccess> CreateAccess(DEVMODEW* devmode, PluginDevmodeHeader*,
                                                IPrintCoreHelper*) override {
      return std::make_unique<FieldsAccess>(t, devmode);
    }
  };
  FieldsApplier applier(tables_);
  // Starts with a single bit that is not DM_COPIES. During the step dmFields holds both bits, and
  // afterwards the orientation bit alone must be left, while the value 3 for Copies stays written.
  buffer_.Devmode()->dmFields = DM_ORIENTATION;
  buffer_.Section()->initialFlag = 1;
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_EQ(tables_.values["Copies"], "3");
  EXPECT_EQ(buffer_.Devmode()->dmFields, DM_ORIENTATION);
}

// A customised resolution ends up in two public fields, PrintQuality and YResolution, which must
// carry the same number.
TEST_F(ApplyDefaultsTest, CustomizedResolution) {
  struct Case {
    DWORD core;
    const char* value;
    bool result;
    std::optional<std::string> dpi;
  };
  // The option spelling is tied to the core and is case-sensitive: "dpi600" works under Unidrv and
  // fails under PostScript, which expects "DPI600". "Auto" succeeds without writing, while
  // "dpi500" is not among the accepted names and fails.
  const Case cases[] = {
      {kCoreUnidrv, "dpi600", true, "600"},        {kCoreUnidrv, "dpi200", true, "200"},
      {kCoreUnidrv, "dpi1200", true, "1200"},      {kCoreUnidrv, "Auto", true, std::nullopt},
      {kCoreUnidrv, "dpi500", false, std::nullopt}, {kCorePostScript, "DPI600", true, "600"},
      {kCorePostScript, "DPI1200", true, "1200"},  {kCorePostScript, "dpi600", false, std::nullopt},
  };
  for (const Case& c : cases) {
    PostScriptCoreFlag = c.core;
    tables_ = {};
    tables_.customizedDriver = true;
    // The feature carrying the resolution has a different name for each core.
    const std::string feature = c.core == kCorePostScript ? "Resolution" : "DriverResolution";
    Customize(feature, "DefaultOption", c.value);
    // The option is stored as the current value as well as the customised default, so the step
    // finds the same text wherever it reads.
    tables_.values[feature] = c.value;
    TestApplier applier(tables_);
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);  // makes the access object
    // The Apply call above may already have written both fields. Erasing them makes sure the
    // values checked below come from the direct call.
    tables_.values.erase("PrintQuality");
    tables_.values.erase("YResolution");
    EXPECT_EQ(applier.ApplyCustomizedResolution(true), c.result) << c.value;
    auto read = [&](const char* f) -> std::optional<std::string> {
      auto it = tables_.values.find(f);
      return it == tables_.values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(read("PrintQuality"), c.dpi) << c.value;
    EXPECT_EQ(read("YResolution"), c.dpi) << c.value;
    // Not fixed: nothing on later merges.
    EXPECT_TRUE(applier.ApplyCustomizedResolution(false)) << c.value;
  }
  // One refused write fails the step.
  PostScriptCoreFlag = kCoreUnidrv;
  tables_ = {};
  tables_.customizedDriver = true;
  Customize("DriverResolution", "DefaultOption", "dpi300");
  tables_.values["DriverResolution"] = "dpi300";
  tables_.refused = {"YResolution"};
  TestApplier applier(tables_);
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  EXPECT_FALSE(applier.ApplyCustomizedResolution(true));
  // The failing step does not roll back: PrintQuality holds 300 although YResolution was refused.
  EXPECT_EQ(tables_.values["PrintQuality"], "300");
}

// The customised tray is offered to the core by name first. If the core refuses, the option's
// "*DdmMap:" number goes into the public InputBin instead, and the step fails only when that
// number is absent too.
TEST_F(ApplyDefaultsTest, InputBinFallsBackToItsDdmMapNumber) {
  struct Case {
    const char* name;
    const char* method;
    const char* flag;
    bool refuse;
    const char* ddm;  // empty: none
    bool initial;
    bool result;
    std::optional<std::string> publicBin;
    bool coreAsked;
  };
  // The map may be hexadecimal or decimal, but the public value is decimal text: 0x102 is 256 + 2,
  // so "258" is written, while "7" stays "7". The last two rows return true without asking the
  // core, one because the printer selects the tray, the other because a changeable default is not
  // repeated on later merges.
  const Case cases[] = {
      {"core refuses, hex map", "Application", "DefaultOption", true, "0x102", true, true, "258", true},
      {"core refuses, decimal map", "Application", "NotChange", true, "7", false, true, "7", true},
      {"core refuses, no map", "Application", "DefaultOption", true, "", true, false, std::nullopt, true},
      {"core takes it", "Application", "DefaultOption", false, "7", true, true, std::nullopt, true},
      {"printer selects", "Printer", "NotChange", true, "7", true, true, std::nullopt, false},
      {"changeable on a later merge", "Application", "DefaultOption", true, "7", false, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.values = {{"PaperTraySelectionMethod", c.method}};
    tables_.featureAttributes[{"InputBin", "*CustomizeFlag:"}] = {c.flag};
    tables_.featureAttributes[{"InputBin", "*DefaultOption:"}] = {"Tray3"};
    if (*c.ddm) tables_.optionAttributes[{"InputBin", "Tray3", "*DdmMap:"}] = {c.ddm};
    RecordingCoreHelper helper;
    if (c.refuse) helper.refused = {"InputBin"};
    TestApplier applier(tables_);
    buffer_.Section()->initialFlag = 0;
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper);
    // Drops whatever the Apply call wrote or recorded, so that the checks below see the direct
    // call alone.
    tables_.values.erase("InputBin");
    helper.sets.clear();
    EXPECT_EQ(applier.ApplyTraySelectionDefault(c.initial), c.result) << c.name;
    auto it = tables_.values.find("InputBin");
    EXPECT_EQ(it == tables_.values.end() ? std::nullopt : std::optional<std::string>(it->second), c.publicBin)
        << c.name;
    EXPECT_EQ(helper.sets == (Pairs{{"InputBin", "Tray3"}}), c.coreAsked) << c.name;
  }
  PostScriptCoreFlag = kCorePostScript;
  TestApplier applier(tables_);
  // This applier has had no Apply call and so has no access object. The true answer shows that the
  // core is checked first and that under PostScript this step has nothing to do.
  EXPECT_TRUE(applier.ApplyTraySelectionDefault(true));
}

// Compares two channels separately: pairs sent to the core helper and writes through the access
// object. A value should reach the public DEVMODE only where the core route did not take it and
// the feature permits the fallback.
TEST_F(ApplyDefaultsTest, CustomizedDefaultToCore) {
  struct Case {
    const char* name;
    DWORD core;
    const char* feature;
    const char* coreFeature;  // keyword map of the feature ("" none)
    const char* coreOption;   // keyword map of the option ("" none)
    bool refuse;
    bool postScriptList;
    bool result;
    Pairs coreSets;
    Pairs accessWrites;
  };
  // Without a keyword map the core is asked with two empty strings, and Copies is then written
  // through the access object. A refused PaperType, or a feature of the PostScript list, gets no
  // such write. Under PostScript an option without a map is sent under its own name, "Opt", and
  // InputBin goes out as InputSlot even without a feature map.
  const Case cases[] = {
      {"mapped", kCoreUnidrv, "PaperSize", "PaperSize", "A5", false, false, true, {{"PaperSize", "A5"}}, {}},
      {"no map reaches the public DEVMODE", kCoreUnidrv, "Copies", "", "", false, false, true, {{"", ""}},
       {{"Copies", "Opt"}}},
      {"paper type is not written", kCoreUnidrv, "PaperType", "MediaType", "Plain", true, false, false,
       {{"MediaType", "Plain"}}, {}},
      {"PostScript list is not written", kCorePostScript, "PageOrder", "PageOrder", "", true, true, false,
       {{"PageOrder", "Opt"}}, {}},
      {"PostScript empty option is the option", kCorePostScript, "Orientation", "Orient", "", false, false, true,
       {{"Orient", "Opt"}}, {}},
      {"PostScript input bin is the input slot", kCorePostScript, "InputBin", "", "Upper", true, false, false,
       {{"InputSlot", "Upper"}}, {}},
      {"Unidrv input bin is the default source", kCoreUnidrv, "DefaultSource", "InputBin", "Upper", false, false, true,
       {{"InputBin", "Upper"}}, {}},
  };
  for (const Case& c : cases) {
    PostScriptCoreFlag = c.core;
    tables_ = {};
    tables_.customizedDriver = true;
    Customize(c.feature, "DefaultOption", "Opt", c.coreFeature, c.coreOption);
    RecordingCoreHelper helper;
    // The refused names cover the mapped feature, or InputSlot when there is no map. The two fixed
    // extra names do no harm in the other rows, since a refusal counts only for a feature that is
    // really sent.
    if (c.refuse) helper.refused = {c.coreFeature[0] ? c.coreFeature : "InputSlot", "InputSlot", "PageOrder"};
    TestApplier applier(tables_);
    applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper);
    helper.sets.clear();
    tables_.writes.clear();
    // Under Unidrv the caller asks for "InputBin" while the customisation is stored under
    // "DefaultSource", so this row checks that translation.
    const std::string asked = std::string(c.feature) == "DefaultSource" ? "InputBin" : c.feature;
    EXPECT_EQ(applier.ApplyCustomizedDefaultToCore(asked, true, c.postScriptList), c.result) << c.name;
    EXPECT_EQ(helper.sets, c.coreSets) << c.name;
    EXPECT_EQ(tables_.writes, c.accessWrites) << c.name;
  }
}

// MultipleUp leaves the normal mapping: although a keyword map gives "2Up", the single pair sent
// is %PagePerSheet with the number from "*DdmMap:".
TEST_F(ApplyDefaultsTest, MultipleUpMapsToPagesPerSheet) {
  PostScriptCoreFlag = kCorePostScript;
  tables_.customizedDriver = true;
  Customize("MultipleUp", "DefaultOption", "TwoUp", "MultipleUp", "2Up");
  // 0x4 does not fit the name TwoUp on purpose of the check: the "4" sent can come from this map
  // alone, not from the option's name or from "2Up".
  tables_.optionAttributes[{"MultipleUp", "TwoUp", "*DdmMap:"}] = {"0x4"};
  TestApplier applier(tables_);
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  helper_.sets.clear();
  EXPECT_TRUE(applier.ApplyCustomizedDefaultToCore("MultipleUp", true, true));
  EXPECT_EQ(helper_.sets, (Pairs{{"%PagePerSheet", "4"}}));
}

// Traces the fallback for a mapped tray. The default Cassette maps to Tray2, the core refuses
// InputBin = Tray2, and the number is then looked up under Tray2, the mapped name, and not under
// Cassette. Its 260 is written to DefaultSource.
TEST_F(ApplyDefaultsTest, CoreInputBinFailureUsesTheDdmMapOfTheMatchingOption) {
  tables_.customizedDriver = true;
  Customize("DefaultSource", "DefaultOption", "Cassette", "InputBin", "Tray2");
  tables_.optionAttributes[{"DefaultSource", "Tray2", "*DdmMap:"}] = {"260"};
  helper_.refused = {"InputBin"};
  TestApplier applier(tables_);
  applier.ApplyPublicDevmode(buffer_.Devmode(), buffer_.Section(), &helper_);
  tables_.writes.clear();
  EXPECT_TRUE(applier.ApplyCustomizedDefaultToCore("InputBin", true, false));
  EXPECT_EQ(tables_.writes, (Pairs{{"DefaultSource", "260"}}));
}

// The render plug-in's entry point first settles whether the driver is customised at all, then
// sends the fixed defaults.
TEST_F(ApplyDefaultsTest, CustomizedSettingsOnTheRenderSide) {
  struct Case {
    const char* name;
    std::optional<bool> printerData;
    bool described;
    bool result;
  };
  // A readable printer-data value wins, even against a customised description, as the first row
  // shows. Where it cannot be read, the description's own mark decides.
  const Case cases[] = {
      {"not customised by printer data", false, true, false},
      {"unknown, customised description", std::nullopt, true, true},
      {"unknown, description not customised", std::nullopt, false, false},
      {"customised", true, true, true},
  };
  for (const Case& c : cases) {
    tables_ = {};
    tables_.customizedDriver = c.described;
    // Letting the printer select the tray keeps the tray step away from the core, so ColorMode is
    // the one pair that can be recorded.
    tables_.values = {{"PaperTraySelectionMethod", "Printer"}};
    Customize("ColorMode", "NotChange", "Mono", "ColorMode", "Mono");
    RecordingCoreHelper helper;
    TestApplier applier(tables_);
    applier.printerDataCustomized = c.printerData;
    EXPECT_EQ(applier.ApplyCustomizedSettings(buffer_.Devmode(), buffer_.Section(), &helper), c.result) << c.name;
    EXPECT_EQ(helper.sets == (Pairs{{"ColorMode", "Mono"}}), c.result) << c.name;
  }
  // Under Unidrv the answer is the tray step's.
  tables_ = {};
  tables_.customizedDriver = true;
  tables_.values = {{"PaperTraySelectionMethod", "Application"}};
  tables_.featureAttributes[{"InputBin", "*CustomizeFlag:"}] = {"NotChange"};
  tables_.featureAttributes[{"InputBin", "*DefaultOption:"}] = {"Tray3"};
  RecordingCoreHelper helper;
  // Tray3 has no "*DdmMap:" here, so after the refusal there is no number to fall back on. The
  // tray step fails, and its answer becomes that of the whole call.
  helper.refused = {"InputBin"};
  TestApplier applier(tables_);
  applier.printerDataCustomized = true;
  EXPECT_FALSE(applier.ApplyCustomizedSettings(buffer_.Devmode(), buffer_.Section(), &helper));
}

// The printer's initialisation under PostScript sets the customised
// printer features through the manager.
class DefaultsManager : public testing::StubDeviceModelMgr {
 public:
  std::map<std::pair<std::string, std::string>, std::string> attributes;
  Pairs sets;
  std::set<std::string> refused;
  // Appends to the caller's vector on a hit and leaves it alone on a miss. The printer features
  // are asked for "DefaultOption" without star or colon, unlike the "*DefaultOption:" keys in the
  // scripted access tables.
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    auto it = attributes.find({feature, attribute});
    if (it == attributes.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  // Records before it refuses, so an attempted set appears in the list even when it fails.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    return refused.count(feature) ? E_FAIL : S_OK;
  }
};

// Covers printer-wide features, which go through the device model manager and not through a
// DEVMODE, so no Apply call is needed beforehand.
TEST_F(ApplyDefaultsTest, CustomizedPrinterDefaults) {
  PostScriptCoreFlag = kCorePostScript;
  DefaultsManager manager;
  manager.attributes[{"AddEuro", "*CustomizeFlag:"}] = "DefaultOption";
  manager.attributes[{"AddEuro", "DefaultOption"}] = "True";
  manager.attributes[{"JobTimeOut", "*CustomizeFlag:"}] = "NotChange";
  manager.attributes[{"JobTimeOut", "DefaultOption"}] = "60";
  // "None" must suppress the set even though a default of 300 is present. InstalledMemory is the
  // reverse case: its flag allows a set but it has no default to apply.
  manager.attributes[{"WaitTimeOut", "*CustomizeFlag:"}] = "None";
  manager.attributes[{"WaitTimeOut", "DefaultOption"}] = "300";
  manager.attributes[{"InstalledMemory", "*CustomizeFlag:"}] = "DefaultOption";  // no default option
  TestApplier applier(tables_);
  applier.printerDataCustomized = true;
  EXPECT_TRUE(applier.ApplyCustomizedPrinterDefaults(&manager));
  EXPECT_EQ(manager.sets, (Pairs{{"AddEuro", "True"}, {"JobTimeOut", "60"}}));

  // The answer is the last set's.
  manager.sets.clear();
  // JobTimeOut is set last, so its refusal makes the answer false. Refusing AddEuro below is
  // masked by the JobTimeOut success that follows, and the answer is true.
  manager.refused = {"JobTimeOut"};
  EXPECT_FALSE(applier.ApplyCustomizedPrinterDefaults(&manager));
  manager.refused = {"AddEuro"};
  EXPECT_TRUE(applier.ApplyCustomizedPrinterDefaults(&manager));

  // Not customised, or Unidrv: nothing.
  manager.sets.clear();
  // Having nothing to do counts as success, so true alone does not tell a caller that anything was
  // set.
  applier.printerDataCustomized = false;
  EXPECT_TRUE(applier.ApplyCustomizedPrinterDefaults(&manager));
  applier.printerDataCustomized = true;
  PostScriptCoreFlag = kCoreUnidrv;
  EXPECT_TRUE(applier.ApplyCustomizedPrinterDefaults(&manager));
  EXPECT_TRUE(manager.sets.empty());
}

// A call without DEVMODE or section must return before any side effect: the first-use flag stays
// set for a later valid call, and no access object is made, so a step called afterwards answers
// false.
TEST_F(ApplyDefaultsTest, NothingWithoutDevmodeOrSection) {
  TestApplier applier(tables_);
  buffer_.Section()->initialFlag = 1;
  applier.ApplyPublicDevmode(nullptr, buffer_.Section(), &helper_);
  applier.ApplyPublicDevmode(buffer_.Devmode(), nullptr, &helper_);
  EXPECT_TRUE(helper_.sets.empty());
  EXPECT_EQ(buffer_.Section()->initialFlag, 1);
  EXPECT_EQ(applier.GetAccess(), nullptr);
  EXPECT_FALSE(applier.ApplyCustomizedCoreDefaults(true));
}


// The real objects: a description, the lite access, a plug-in model over the
// section and the stand-in Unidrv core helper.
constexpr char kPclDescription[] =
    "*Feature: PDLKind\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 1\n*DefaultOption: PCL\n"
    "*Option: PCL\n{\n*Value: 0\n}\n*Option: QWL\n{\n*Value: 1\n}\n}\n"
    "*Feature: TrueTypeFont\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 2\n"
    "*DefaultOption: UseTrueTypeFontReplacePrinterFont\n"
    "*Option: UseTrueTypeFontReplacePrinterFont\n{\n*Value: 0\n}\n*Option: UseTrueTypeFont\n{\n*Value: 1\n}\n"
    "*Option: UsePrinterFont\n{\n*Value: 2\n}\n}\n";

// Uses the store fixture's printer handle and description with the unmodified CApplyDefaults, so
// the seams build their real objects.
class ApplyDefaultsRealTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Set after the base set-up and again in TearDown, because the flag is global and would
    // otherwise carry over into tests that run later.
    PostScriptCoreFlag = kCoreUnidrv;
  }
  void TearDown() override {
    PostScriptCoreFlag = kCoreUnidrv;
    StoreTest::TearDown();
  }
};

// Follows first use down to the bytes: paper in the core's part, intent and TrueType option in the
// public part, and TrueTypeFont in the plug-in section.
TEST_F(ApplyDefaultsRealTest, FirstUseOverTheRealAccessAndCore) {
  struct Case {
    DWORD country;
    BYTE letter;
    const char* paper;
    WORD ttOption;
    const char* trueTypeFont;
  };
  const Case cases[] = {{30, 1, "Letter", DMTT_BITMAP, "UseTrueTypeFont"},
                        {49, 0, "A4", DMTT_SUBDEV, "UseTrueTypeFontReplacePrinterFont"}};
  for (const Case& c : cases) {
    UseDescription(kPclDescription);
    compat::LocaleSettings locale = sys_->locale();
    locale.country = c.country;
    sys_->setLocale(locale);
    kphost::CoreTables tables;
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables("feature PaperSize\noption A4\noption Letter\n", tables, error)) << error;
    kphost::StandInCoreHelperUni helper(tables);
    // The description declares two BYTE features, so the section needs its header plus two data
    // bytes.
    const DWORD sectionSize = kPluginDevmodeHeaderSize + 2;
    std::vector<BYTE> bytes = helper.MakeDevmode(sectionSize);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    // The section is found from the end of the buffer, because the core's own data may lie between
    // the public DEVMODE and the section. These pointers need the vector to keep its size.
    auto* section = reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + bytes.size() - sectionSize);
    WriteNewPluginHeader(section, sectionSize);
    // Feature bytes follow DMOrder, so index 1 is TrueTypeFont. Starting at 2 makes both expected
    // results a real change: to 1 for country 30 and to 0 for country 49.
    BYTE* data = PluginFeatureData(section);
    data[1] = 2;  // TrueTypeFont: UsePrinterFont
    section->initialFlag = 1;
    section->letterLocaleFlag = c.letter;

    CApplyDefaults applier(admin_, description_.get());
    applier.ApplyPublicDevmode(devmode, section, &helper);
    const char* option = nullptr;
    ASSERT_EQ(helper.GetOption(devmode, static_cast<DWORD>(bytes.size()), "PaperSize", &option), S_OK);
    EXPECT_STREQ(option, c.paper) << c.country;
    EXPECT_EQ(devmode->dmICMIntent, 1u) << c.country;
    EXPECT_EQ(devmode->dmTTOption, c.ttOption) << c.country;
    EXPECT_EQ(section->initialFlag, 0) << c.country;
    // A second access object reads the result back, which shows that the option was stored in the
    // section itself and not just held inside the applier. Load has to succeed before values can
    // be read.
    CDMLiteAccess check(admin_, description_.get(), devmode, section, &helper);
    ASSERT_TRUE(check.Load());
    std::string text;
    EXPECT_EQ(check.GetValue("TrueTypeFont", text), S_OK);
    EXPECT_EQ(text, c.trueTypeFont) << c.country;
  }
}

// The TrueType rule over the real access and a DEVMODE the
// stand-in core driver filled (its default TrueType option, with a font
// substitution table, is DMTT_SUBDEV).
TEST_F(ApplyDefaultsRealTest, TrueTypeRuleOverTheDevmodeTheCoreFilled) {
  // The section says UseTrueTypeFont while the core's DEVMODE says DMTT_SUBDEV. The rule must
  // settle this conflict in favour of the plug-in feature.
  UseDescription(kPclDescription);
  kphost::CoreTables tables;
  std::string error;
  ASSERT_TRUE(kphost::ParseCoreTables("feature PaperSize\noption A4\noption Letter\nfont Arial = Helvetica\n", tables,
                                      error))
      << error;
  kphost::StandInCoreHelperUni helper(tables);
  const DWORD sectionSize = kPluginDevmodeHeaderSize + 2;
  std::vector<BYTE> bytes = helper.MakeDevmode(sectionSize);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  auto* section = reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + bytes.size() - sectionSize);
  WriteNewPluginHeader(section, sectionSize);
  PluginFeatureData(section)[1] = 1;  // TrueTypeFont: UseTrueTypeFont
  // Guards the starting point: if the core already delivered DMTT_BITMAP or left the field bit
  // clear, the checks below would prove little.
  ASSERT_EQ(devmode->dmTTOption, DMTT_SUBDEV);
  ASSERT_NE(devmode->dmFields & DM_TTOPTION, 0u);

  CDMLiteAccess access(admin_, description_.get(), devmode, section, &helper);
  ASSERT_TRUE(access.Load());
  // The rules object works through the loaded access object, so a change it makes lands directly
  // in the buffer that devmode points into.
  CModifyDevmode rules(nullptr, &access);
  EXPECT_TRUE(rules.SyncTrueTypeOption("TTOption"));
  EXPECT_EQ(devmode->dmTTOption, DMTT_BITMAP);
  // Once in step, the rule changes nothing.
  const std::vector<BYTE> synced = bytes;
  EXPECT_TRUE(rules.SyncTrueTypeOption("TTOption"));
  EXPECT_EQ(bytes, synced);
  // The rest of the filled public part is left as the core driver made it.
  EXPECT_EQ(devmode->dmCopies, 1);
  EXPECT_EQ(devmode->dmScale, 100);
}

}  // namespace
}  // namespace Kppf
