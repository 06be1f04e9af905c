#include "framework/settings/feature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/value_scrambler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/device_model_gpdppd.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/device_model_public.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/framework_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using kphost::CoreTables;
using kphost::StandInCoreHelperPS;
using kphost::StandInCoreHelperUni;

// The manager as the features see it: whether the build is customised, and
// the description handed to the constraint engine.
class TestManager : public CDeviceModelMgr {
 public:
  bool IsCustomizedDriver() override { return customized; }
  CDeviceDescription_PlugIn* GetDeviceDescription() override { return description; }

  // Tests that depend on this set it before they create the feature, and the build step of the
  // fixture does not reset it.
  bool customized = false;
  CDeviceDescription_PlugIn* description = nullptr;
};

// The core driver: Duplex has options without a plug-in counterpart
// ("Manual"); Resolution is a printer property under PostScript.
constexpr char kCoreFeatures[] =
    "feature Duplex\n"
    "option None\n"
    "option DuplexTumble\n"
    "option Manual\n"
    "feature Resolution\n"
    "feature-attribute OpenGroupType ascii InstallableOptions\n"
    "option 300dpi\n"
    "option 600dpi\n"
    "default 600dpi\n"
    "feature MediaType\n"
    "option Plain\n";

// Build calls this once for each helper, so the two cores hold separate tables. A parse error is
// recorded as a test failure, but the tables are still returned because a fatal assertion cannot
// be used in a function that returns a value.
CoreTables Tables() {
  CoreTables t;
  std::string error;
  EXPECT_TRUE(kphost::ParseCoreTables(kCoreFeatures, t, error)) << error;
  return t;
}

// A plug-in feature kept in memory, with the options A4, Letter, Legal.
std::string PaperFeature(const std::string& name, const std::string& extra) {
  // The extra text lands inside the braces and ahead of the options, so it is read as feature
  // attributes. Each attribute in it must end with its own newline, or it would run into the first
  // option.
  return "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*InputType: PickOne\n*DefaultOption: A4\n" + extra +
         "*Option: A4\n*Option: Letter\n*Option: Legal\n}\n";
}

// Two-sided printing mirrored on the core's Duplex: "On" and "Flip" both map
// to DuplexTumble ("On" first in the description, "Flip" first in byte
// order); "Booklet" maps to a core option that does not exist.
constexpr char kMirrored[] =
    "*Feature: Sides\n{\n*OEMDataType: TEMPORARY\n*InputType: PickOne\n*GPDKeywordMap: Duplex\n*PPDKeywordMap: Duplex\n"
    "*DefaultOption: Off\n"
    "*Option: Off\n{\n*GPDKeywordMap: None\n*PPDKeywordMap: None\n}\n"
    "*Option: On\n{\n*GPDKeywordMap: DuplexTumble\n*PPDKeywordMap: DuplexTumble\n}\n"
    "*Option: Flip\n{\n*GPDKeywordMap: DuplexTumble\n*PPDKeywordMap: DuplexTumble\n}\n"
    "*Option: Booklet\n{\n*GPDKeywordMap: BookletCore\n*PPDKeywordMap: BookletCore\n}\n"
    "}\n"
    "*Feature: Media\n{\n*OEMDataType: TEMPORARY\n*InputType: PickOne\n*GPDKeywordMap: MediaType\n*PPDKeywordMap: MediaType\n"
    "*DefaultOption: Plain\n}\n";

// kNone builds a container without a core-driver model, which is how the tests reach the failure
// paths of mirrored and core features.
enum class CoreKind { kNone, kUnidrv, kPostScript };

class FeatureTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    printer_ = sys_.OpenNewLocalPrinter(u"Feature Printer", u"Feature Driver");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    // Features hold a raw pointer to the container, and the plug-in model was given the printer
    // handle, so the teardown goes from features to models to printer.
    features_.clear();
    models_.reset();
    ClosePrinter(printer_);
  }

  // A fresh container over `description` and the chosen core driver.
  void Build(const std::string& description, CoreKind core = CoreKind::kUnidrv, DEVMODEW* publicDevmode = nullptr) {
    // The order matters when a test builds more than once: the old features go first, then the old
    // models, and only then the helpers and description those models borrow.
    features_.clear();
    models_ = std::make_unique<CDeviceModelContainer>();
    uni_ = std::make_unique<StandInCoreHelperUni>(Tables());
    ps_ = std::make_unique<StandInCoreHelperPS>(Tables());
    description_ = testing::MakeDescription(sys_, description);
    // The manager keeps a plain pointer, so it has to be refreshed whenever the description object
    // is replaced.
    manager_.description = description_.get();
    // A fatal assertion leaves only this function; the calling test goes on, with no core or
    // public model added.
    ASSERT_TRUE(models_->AddModel(kModelPlugIn,
                                  std::make_unique<CDeviceModel_PlugIn>(description_.get(), nullptr, printer_)));
    if (core == CoreKind::kUnidrv) models_->CreateGpdModel(uni_.get());
    if (core == CoreKind::kPostScript) models_->CreatePpdModel(ps_.get());
    if (publicDevmode != nullptr) models_->CreatePublicModel(publicDevmode);
  }
  DescriptionNodeRef Node(const char* name) {
    DescriptionNodeRef node;
    // A missing name is reported, but the test continues with a default-constructed node.
    EXPECT_EQ(description_->FindChildByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    return node;
  }
  CFeature_PlugIn& PlugIn(const char* name, bool needOptionUpdate = false) {
    // The fixture owns the feature through a pointer, so the returned reference stays valid while
    // the vector grows. It ends at the next Build or at teardown.
    features_.push_back(
        std::make_unique<CFeature_PlugIn>(&manager_, models_.get(), name, Node(name), needOptionUpdate));
    return static_cast<CFeature_PlugIn&>(*features_.back());
  }
  CFeature_GpdPpd& Core(const char* name) {
    features_.push_back(std::make_unique<CFeature_GpdPpd>(&manager_, models_.get(), name));
    return static_cast<CFeature_GpdPpd&>(*features_.back());
  }
  // Dereferences without a check, so the requested kind must have been added by Build and not
  // deleted since.
  CDeviceModel& Model(int32_t kind) { return *models_->GetModel(kind); }

  // The current option a model holds for a feature ("error" on failure).
  std::string Stored(int32_t kind, const char* feature) {
    // Asks the model directly and bypasses the feature, which lets a test tell a stored value from
    // one the feature substitutes, such as a fixed default.
    const char* option = nullptr;
    return Model(kind).GetOption(feature, &option) == S_OK && option ? option : "error";
  }
  static std::string Option(CFeature& feature) {
    const char* option = nullptr;
    return feature.GetOption(&option) == S_OK && option ? option : "error";
  }
  static std::string Attribute(CFeature& feature, const char* name, DWORD* sizeOut = nullptr) {
    DWORD type = 0;
    const void* value = nullptr;
    DWORD size = 0;
    // The size is handed out only on success, so a caller that gets "error" sees its own variable
    // unchanged.
    if (feature.GetFeatureAttribute(name, &type, &value, &size) != S_OK || value == nullptr) return "error";
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII)) << name;
    if (sizeOut) *sizeOut = size;
    return static_cast<const char*>(value);
  }
  static std::vector<std::string> Options(CFeature& feature, HRESULT expected = S_OK) {
    const char** list = nullptr;
    // Starts at a non-zero count so that a failing call which touches neither output is covered
    // too: the null list stops the loop and the result is empty.
    DWORD count = 99;
    EXPECT_EQ(feature.EnumOptions(&list, &count, 0), expected);
    std::vector<std::string> out;
    for (DWORD i = 0; i < count && list; ++i) out.emplace_back(list[i]);
    if (expected == S_OK && count == 0) {
      EXPECT_TRUE(out.empty());
    }
    return out;
  }

  HANDLE printer_ = nullptr;
  TestManager manager_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  // The helpers outlive the models that borrow them.
  std::unique_ptr<StandInCoreHelperUni> uni_;
  std::unique_ptr<StandInCoreHelperPS> ps_;
  std::unique_ptr<CDeviceModelContainer> models_;
  // Declared last and therefore destroyed first, before the container and helpers that the
  // features point into.
  std::vector<std::unique_ptr<CFeature>> features_;
};

// ---- Customisation

TEST_F(FeatureTest, FixedFeatureAnswersItsDefaultAndRefusesOtherOptions) {
  // A fixed feature needs both the NotChange flag and a customised build. The store is given Legal
  // on purpose, so that the answer Letter can only come from the customised default.
  Build(PaperFeature("Paper", "*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n"));
  manager_.customized = true;
  // Stored before the feature exists: the fixed answer does not depend on it.
  PRINT_FEATURE_OPTION legal{"Paper", "Legal"};
  ASSERT_EQ(Model(kModelPlugIn).SetOption(&legal, nullptr), S_OK);
  CFeature_PlugIn& paper = PlugIn("Paper");
  ASSERT_TRUE(paper.IsFixed());

  EXPECT_EQ(Option(paper), "Letter");
  const char* fromDevmode = nullptr;
  EXPECT_EQ(paper.GetOptionFromDevmode(nullptr, 0, &fromDevmode), S_OK);
  EXPECT_STREQ(fromDevmode, "Letter");

  DWORD result = 0;
  // Refusal is S_FALSE, which passes a SUCCEEDED test, so a caller has to compare with S_OK to
  // learn that nothing was written. The store still holding Legal proves that the write did not
  // reach the model.
  EXPECT_EQ(paper.SetOption("A4", &result), S_FALSE);
  EXPECT_EQ(Stored(kModelPlugIn, "Paper"), "Legal");
  PRINT_FEATURE_OPTION a4{"Paper", "A4"};
  EXPECT_EQ(paper.SetOptions(nullptr, 0, FALSE, &a4, 1, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(Stored(kModelPlugIn, "Paper"), "Legal");

  // Writing the fixed value itself is allowed and does go through: the store changes from Legal to
  // Letter.
  EXPECT_EQ(paper.SetOption("Letter", &result), S_OK);
  EXPECT_EQ(Stored(kModelPlugIn, "Paper"), "Letter");

  const BYTE bytes[] = {'A', '4', 0};
  // Binary writes are refused with a real failure code, unlike the S_FALSE of the option setters.
  EXPECT_EQ(paper.SetBinaryValue(bytes, sizeof bytes), E_FAIL);
  EXPECT_EQ(Stored(kModelPlugIn, "Paper"), "Letter");
}

// The fixed answer replaces only a successful read. With the models gone the feature still knows
// Letter, yet it must report E_FAIL.
TEST_F(FeatureTest, ReadFailureOfAFixedFeatureIsNotHidden) {
  Build(PaperFeature("Paper", "*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n"), CoreKind::kNone);
  manager_.customized = true;
  CFeature_PlugIn& paper = PlugIn("Paper");
  // Empties the container but keeps it alive, so the feature's pointer to it remains valid.
  models_->DeleteAllModels();
  const char* option = nullptr;
  EXPECT_EQ(paper.GetOption(&option), E_FAIL);
}

struct CustomizeCase {
  const char* name;
  const char* attributes;  // added to the feature
  bool customizedBuild;
  // In the table 6 goes with a fixed feature, 2 with a customised default the user may still
  // change, 1 with no customisation and 0 with a flag text that is not recognised.
  int32_t flags;
  bool fixed;
  // Unrecognised text comes back unchanged ("Sometimes"), whereas a standard build answers "None"
  // even if the description says NotChange.
  const char* customizeFlagAnswer;
  const char* defaultOption;
  const char* option;  // GetOption with "A4" stored
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const CustomizeCase& c, std::ostream* os) { *os << c.name; }

class CustomizeTest : public FeatureTest, public ::testing::WithParamInterface<CustomizeCase> {};

// Checks one customisation case through the parsed state, the attributes and the current option.
// Attribute sizes include the terminating zero, so "Letter" must report 7.
TEST_P(CustomizeTest, FlagsAndDefaults) {
  const CustomizeCase& c = GetParam();
  Build(PaperFeature("Paper", c.attributes));
  manager_.customized = c.customizedBuild;
  CFeature_PlugIn& paper = PlugIn("Paper");
  EXPECT_EQ(paper.CustomizeInfo().state.GetFlags(), c.flags);
  EXPECT_EQ(paper.IsFixed(), c.fixed);
  DWORD size = 0;
  EXPECT_EQ(Attribute(paper, "*CustomizeFlag:", &size), c.customizeFlagAnswer);
  EXPECT_EQ(size, std::strlen(c.customizeFlagAnswer) + 1);
  EXPECT_EQ(Attribute(paper, "DefaultOption", &size), c.defaultOption);
  EXPECT_EQ(size, std::strlen(c.defaultOption) + 1);
  // The factory default is the description's default whatever the
  // customisation says.
  EXPECT_EQ(Attribute(paper, "*FactoryDefault:"), "A4");
  // Nothing is written beforehand, so A4 is the description's default. Only a fixed feature
  // replaces it: with DefaultOption and Legal the default attribute becomes Legal while the
  // current option stays A4.
  EXPECT_EQ(Option(paper), c.option);
}

// Each pair of rows varies one condition, such as the same NotChange description in a customised
// and a standard build. The names become part of the test names, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomizeTest,
    ::testing::Values(
        CustomizeCase{"NotChangeCustomized", "*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n", true, 6, true,
                      "NotChange", "Letter", "Letter"},
        CustomizeCase{"NotChangeStandardBuild", "*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n", false, 1,
                      false, "None", "A4", "A4"},
        CustomizeCase{"DefaultOptionCustomized", "*CustomizeFlag: DefaultOption\n*CustomizedDefault: Legal\n", true,
                      2, false, "DefaultOption", "Legal", "A4"},
        CustomizeCase{"DefaultOptionWithoutCustomizedDefault", "*CustomizeFlag: DefaultOption\n", true, 2, false,
                      "DefaultOption", "A4", "A4"},
        CustomizeCase{"NotChangeWithoutCustomizedDefault", "*CustomizeFlag: NotChange\n", true, 6, true, "NotChange",
                      "A4", "A4"},
        CustomizeCase{"NoFlagCustomizedBuild", "", true, 1, false, "None", "A4", "A4"},
        CustomizeCase{"UnknownFlagText", "*CustomizeFlag: Sometimes\n", true, 0, false, "Sometimes", "A4", "A4"}),
    [](const ::testing::TestParamInfo<CustomizeCase>& info) { return std::string(info.param.name); });

// Only "Encrypt" makes the customised default go through decoding. With "Plain" or no such
// attribute the encoded text itself becomes the default and the fixed option, although it is not
// one of the feature's options.
TEST_F(FeatureTest, EncryptedCustomizedDefaultIsDecoded) {
  const std::string encoded = EncodeSecureValue("Letter");
  ASSERT_FALSE(encoded.empty());
  // If encoding returned its input, the decoded and undecoded cases would look alike and the loop
  // would prove nothing.
  ASSERT_NE(encoded, "Letter");
  struct Case {
    const char* security;
    std::string expected;
  } cases[] = {{"*Security: Encrypt\n", "Letter"}, {"*Security: Plain\n", encoded}, {"", encoded}};
  for (const Case& c : cases) {
    Build(PaperFeature("Paper", "*CustomizeFlag: NotChange\n*CustomizedDefault: \"" + encoded + "\"\n" +
                                    c.security));
    manager_.customized = true;
    CFeature_PlugIn& paper = PlugIn("Paper");
    EXPECT_EQ(paper.CustomizeInfo().customizedDefault, c.expected) << c.security;
    DWORD size = 0;
    EXPECT_EQ(Attribute(paper, "DefaultOption", &size), c.expected) << c.security;
    EXPECT_EQ(size, c.expected.size() + 1) << c.security;
    EXPECT_EQ(Option(paper), c.expected) << c.security;
  }
}

// The subclass claims NotChange in a customised build, yet the state must be that of a feature
// without a flag. Customisation therefore may not depend on overrides, which a call from a base
// constructor would not reach anyway.
TEST_F(FeatureTest, CustomizationIsReadWithTheBaseFormsOnly) {
  // A derived feature that would answer every attribute lookup itself.
  class Loud : public CFeature_PlugIn {
   public:
    using CFeature_PlugIn::CFeature_PlugIn;
    HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override {
      // The size of 10 is the nine letters of NotChange and the terminating zero, the same
      // convention as for other text attributes.
      if (std::strcmp(attribute, "*CustomizeFlag:") == 0) {
        *type = kADT_ASCII;
        *value = "NotChange";
        *size = 10;
        return S_OK;
      }
      return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
    }
  };
  Build(PaperFeature("Paper", ""));
  manager_.customized = true;
  Loud paper(&manager_, models_.get(), "Paper", Node("Paper"), false);
  EXPECT_EQ(paper.CustomizeInfo().state.GetFlags(), CCustomizeState::kNone);
  EXPECT_FALSE(paper.IsFixed());
}

// The value must be read as a single byte. Code that took it for a four-byte BOOL would read past
// what the reported size covers.
TEST_F(FeatureTest, NeedOptionUpdateIsAOneByteBoolean) {
  Build(PaperFeature("Paper", ""));
  for (bool flag : {true, false}) {
    CFeature_PlugIn& paper = PlugIn("Paper", flag);
    DWORD type = 0;
    const void* value = nullptr;
    DWORD size = 0;
    ASSERT_EQ(paper.GetFeatureAttribute("NeedOptionUpdate", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(*static_cast<const BYTE*>(value), flag ? 1 : 0);
  }
}

// ---- Option lists and the constraint macros

TEST_F(FeatureTest, MacroFiltersTheOptionListInModelOrder) {
  // The macro only selects: its order is ignored, so Letter, A4 yields A4, Letter, and a name the
  // model lacks, such as Tabloid, is dropped. A macro that cannot be evaluated leaves the whole
  // list, which differs from a macro with an empty result.
  struct Case {
    const char* name;
    bool scripted;
    std::vector<std::string> macro;
    std::vector<std::string> expected;
  } cases[] = {
      {"reversed subset", true, {"Letter", "A4"}, {"A4", "Letter"}},
      {"unknown names ignored", true, {"Tabloid", "Legal"}, {"Legal"}},
      {"not evaluable", false, {}, {"A4", "Letter", "Legal"}},
  };
  Build(PaperFeature("Paper", ""));
  for (const Case& c : cases) {
    // Each case gets its own engine, so the call count starts at zero, and its own feature,
    // because an earlier one would answer from the list it kept.
    testing::ConstraintEngineFake engine;
    manager_.SetConstraintEngine(&engine);
    if (c.scripted) engine.SetMacro("@CM_Paper", c.macro);
    CFeature_PlugIn& paper = PlugIn("Paper");
    EXPECT_EQ(Options(paper), c.expected) << c.name;
    ASSERT_EQ(engine.macroCalls.size(), 1u) << c.name;
    EXPECT_EQ(engine.macroCalls[0], testing::CstSetting("@CM_Paper", "")) << c.name;
    // A non-empty list is kept: the macro is not asked again.
    EXPECT_EQ(Options(paper), c.expected) << c.name;
    EXPECT_EQ(engine.macroCalls.size(), 1u) << c.name;
  }
}

// An empty list does not count as kept, so each call asks the engine again: two calls give two
// evaluations, and the third picks up Legal as soon as the macro allows it.
TEST_F(FeatureTest, EmptyMacroResultIsEvaluatedAgainAtTheNextCall) {
  Build(PaperFeature("Paper", ""));
  testing::ConstraintEngineFake engine;
  manager_.SetConstraintEngine(&engine);
  engine.SetMacro("@CM_Paper", {});
  CFeature_PlugIn& paper = PlugIn("Paper");
  EXPECT_TRUE(Options(paper).empty());
  EXPECT_TRUE(Options(paper).empty());
  EXPECT_EQ(engine.macroCalls.size(), 2u);
  engine.SetMacro("@CM_Paper", {"Legal"});
  EXPECT_EQ(Options(paper), std::vector<std::string>{"Legal"});
  EXPECT_EQ(engine.macroCalls.size(), 3u);
}

// The filter takes the other feature's name, puts "@CM_" before it and edits the caller's list in
// place. The entries keep their order, so a macro of C, A turns A, B, C into A, C.
TEST_F(FeatureTest, FilterByAnotherFeaturesMacro) {
  Build(PaperFeature("Paper", ""));
  CFeature_PlugIn& paper = PlugIn("Paper");
  const char* a = "A";
  const char* b = "B";
  const char* c = "C";
  testing::ConstraintEngineFake engine;
  manager_.SetConstraintEngine(&engine);
  std::vector<const char*> list{a, b, c};
  paper.FilterOptionsByMacro("Tray", list);  // not evaluable: unchanged
  EXPECT_EQ(list, (std::vector<const char*>{a, b, c}));
  engine.SetMacro("@CM_Tray", {"C", "A"});
  paper.FilterOptionsByMacro("Tray", list);
  EXPECT_EQ(list, (std::vector<const char*>{a, c}));
  EXPECT_EQ(engine.macroCalls.back(), testing::CstSetting("@CM_Tray", ""));
}

// Both kinds of feature must fail and not report an empty list: the core feature because no core
// driver was built, the plug-in feature because its model was deleted afterwards.
TEST_F(FeatureTest, OptionListFailsWithoutItsModel) {
  Build(PaperFeature("Paper", ""), CoreKind::kNone);
  CFeature_GpdPpd resolution(&manager_, models_.get(), "Resolution");
  Options(resolution, E_FAIL);
  CFeature_PlugIn& paper = PlugIn("Paper");
  models_->DeleteAllModels();
  Options(paper, E_FAIL);
}

// ---- Models asked in turn

// A model that answers from a script and records who was asked.
class ScriptedModel : public CDeviceModel {
 public:
  // The log is held by reference and shared between the models, which is what makes the order
  // across them visible. It must outlive them.
  ScriptedModel(int32_t kind, HRESULT answer, std::vector<int32_t>& log) : kind_(kind), answer_(answer), log_(log) {}
  HRESULT GetOption(const char*, const char** option) override { return Answer(option); }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char** option) override {
    return Answer(option);
  }
  HRESULT SetOption(const PRINT_FEATURE_OPTION*, DWORD*) override { return Answer(nullptr); }
  HRESULT SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override {
    return Answer(nullptr);
  }

 private:
  // Logs the call before answering, so refusals are recorded too. An option is written only with
  // S_OK, and the setters pass null because they have none to return. The kind indexes the names,
  // so it must be 0, 1 or 2.
  HRESULT Answer(const char** option) {
    log_.push_back(kind_);
    if (option && answer_ == S_OK) *option = names_[kind_];
    return answer_;
  }
  static constexpr const char* names_[] = {"zero", "one", "two"};
  int32_t kind_;
  HRESULT answer_;
  std::vector<int32_t>& log_;
};

// The search stops at the first S_OK and skips kinds without a model. S_FALSE does not stop it.
// When no model succeeds, the answer of the last one asked is returned: S_FALSE then E_INVALIDARG
// gives E_INVALIDARG, and the reverse gives S_FALSE. With no models at all the result is E_FAIL.
TEST_F(FeatureTest, ModelsAreAskedInKindOrderUntilOneSucceeds) {
  // A marker that no model is added for this kind; it is never given to a model as an answer.
  constexpr HRESULT kAbsent = 0x7fffffff;
  struct Case {
    HRESULT answers[3];
    std::vector<int32_t> asked;
    HRESULT result;
    const char* option;
  } cases[] = {
      {{S_OK, S_OK, S_OK}, {0}, S_OK, "zero"},
      {{E_FAIL, S_OK, S_OK}, {0, 1}, S_OK, "one"},
      {{kAbsent, E_FAIL, S_OK}, {1, 2}, S_OK, "two"},
      {{E_FAIL, E_INVALIDARG, kAbsent}, {0, 1}, E_INVALIDARG, nullptr},
      {{S_FALSE, kAbsent, E_INVALIDARG}, {0, 2}, E_INVALIDARG, nullptr},
      {{E_INVALIDARG, kAbsent, S_FALSE}, {0, 2}, S_FALSE, nullptr},
      {{kAbsent, kAbsent, kAbsent}, {}, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    // Declared before the container so that it is destroyed after the models that refer to it.
    std::vector<int32_t> log;
    CDeviceModelContainer models;
    for (int32_t kind = 0; kind < 3; ++kind) {
      if (c.answers[kind] != kAbsent) {
        models.AddModel(kind, std::make_unique<ScriptedModel>(kind, c.answers[kind], log));
      }
    }
    // A core-driver feature still asks the plug-in model first.
    CFeature_GpdPpd feature(&manager_, &models, "Anything");
    const std::string label = ::testing::PrintToString(c.asked);
    // Drops whatever creating the feature may have logged, so that only the call under test is
    // compared.
    log.clear();
    const char* option = nullptr;
    EXPECT_EQ(feature.GetOption(&option), c.result) << label;
    if (c.option) {
      EXPECT_STREQ(option, c.option) << label;
    }
    EXPECT_EQ(log, c.asked) << label;
    log.clear();
    EXPECT_EQ(feature.GetOptionFromDevmode(nullptr, 0, &option), c.result) << label;
    EXPECT_EQ(log, c.asked) << label;
    log.clear();
    EXPECT_EQ(feature.SetOption("x", nullptr), c.result) << label;
    EXPECT_EQ(log, c.asked) << label;
    log.clear();
    PRINT_FEATURE_OPTION pair{"Anything", "x"};
    EXPECT_EQ(feature.SetOptions(nullptr, 0, FALSE, &pair, 1, nullptr, nullptr), c.result) << label;
    EXPECT_EQ(log, c.asked) << label;
  }
}

// ---- Mirrored plug-in features

TEST_F(FeatureTest, MirroredFeatureReadsTheCoreOptionMappedBack) {
  for (CoreKind core : {CoreKind::kUnidrv, CoreKind::kPostScript}) {
    Build(kMirrored, core);
    CFeature_PlugIn& sides = PlugIn("Sides");
    ASSERT_TRUE(sides.IsMirrored());
    EXPECT_STREQ(sides.GetCoreKeyword(), "Duplex");
    struct Case {
      const char* coreOption;
      const char* read;
    } cases[] = {
        {"None", "Off"},
        {"DuplexTumble", "Flip"},  // two keys map to it: the first in byte order
        {"Manual", "Manual"},      // no key maps to it
    };
    for (const Case& c : cases) {
      PRINT_FEATURE_OPTION pair{"Duplex", c.coreOption};
      ASSERT_EQ(Model(kModelCoreDriver).SetOption(&pair, nullptr), S_OK) << c.coreOption;
      EXPECT_EQ(Option(sides), c.read) << c.coreOption;
      const char* fromDevmode = nullptr;
      EXPECT_EQ(sides.GetOptionFromDevmode(nullptr, 0, &fromDevmode), S_OK);
      EXPECT_STREQ(fromDevmode, c.read) << c.coreOption;
    }
    std::string mapped;
    EXPECT_TRUE(sides.MapToCoreOption("On", mapped));
    EXPECT_EQ(mapped, "DuplexTumble");
    // On a miss the output still receives the given name, so a caller that ignores the result
    // passes the name on untranslated.
    EXPECT_FALSE(sides.MapToCoreOption("Sideways", mapped));
    EXPECT_EQ(mapped, "Sideways");
  }
}

// A successful write goes to the core only and leaves the plug-in store at "Off". "Booklet" maps
// to an option the core lacks: under Unidrv the plug-in store takes it and the call succeeds,
// while under PostScript the call fails and both stores keep their initial values.
TEST_F(FeatureTest, MirroredWriteFallsBackOnlyUnderUnidrv) {
  struct Case {
    CoreKind kind;
    const char* option;
    HRESULT result;
    const char* core;    // the core's Duplex afterwards
    const char* plugIn;  // the plug-in store afterwards
  } cases[] = {
      {CoreKind::kUnidrv, "On", S_OK, "DuplexTumble", "Off"},
      {CoreKind::kPostScript, "On", S_OK, "DuplexTumble", "Off"},
      // The mapped core option does not exist: the core refuses.
      {CoreKind::kUnidrv, "Booklet", S_OK, "None", "Booklet"},
      {CoreKind::kPostScript, "Booklet", E_INVALIDARG, "None", "Off"},
  };
  for (const Case& c : cases) {
    const bool unidrv = c.kind == CoreKind::kUnidrv;
    for (bool many : {false, true}) {
      // Rebuilt for each variant, so both stores start from their defaults and no earlier write
      // can hide a missing one.
      Build(kMirrored, c.kind);
      CFeature_PlugIn& sides = PlugIn("Sides");
      HRESULT hr;
      if (many) {
        // The second pair names a feature the description does not have. It must not disturb the
        // result, which is expected to equal that of the single write.
        PRINT_FEATURE_OPTION pairs[] = {{"Sides", c.option}, {"Other", "x"}};
        hr = sides.SetOptions(nullptr, 0, FALSE, pairs, 2, nullptr, nullptr);
      } else {
        hr = sides.SetOption(c.option, nullptr);
      }
      const std::string label = std::string(unidrv ? "Unidrv " : "PostScript ") + c.option + (many ? " pairs" : "");
      if (c.result == S_OK) {
        EXPECT_EQ(hr, S_OK) << label;
      } else {
        // Any failure code is accepted here; the table's E_INVALIDARG only marks the row as
        // failing.
        EXPECT_TRUE(FAILED(hr)) << label << " " << std::hex << hr;
      }
      EXPECT_EQ(Stored(kModelCoreDriver, "Duplex"), c.core) << label;
      EXPECT_EQ(Stored(kModelPlugIn, "Sides"), c.plugIn) << label;
    }
  }
}

// An option stays if its mapped name exists in the core. Booklet is dropped, On and Flip both stay
// although they share DuplexTumble, and the core's Manual is not added. Without a core driver the
// listing fails.
TEST_F(FeatureTest, MirroredOptionListKeepsPlugInOptionsTheCoreKnows) {
  for (CoreKind core : {CoreKind::kUnidrv, CoreKind::kPostScript}) {
    Build(kMirrored, core);
    EXPECT_EQ(Options(PlugIn("Sides")), (std::vector<std::string>{"Off", "On", "Flip"}));
    // Without options of its own the feature lists the core's.
    EXPECT_EQ(Options(PlugIn("Media")), std::vector<std::string>{"Plain"});
  }
  Build(kMirrored, CoreKind::kNone);
  Options(PlugIn("Sides"), E_FAIL);
}

TEST_F(FeatureTest, OptionAttributeFallsBackToTheCoreForMirroredFeatures) {
  Build(kMirrored +
            std::string("*Feature: Own\n{\n*OEMDataType: TEMPORARY\n*Option: X\n{\n*Label: \"x\"\n}\n}\n"),
        CoreKind::kPostScript);
  CFeature_PlugIn& sides = PlugIn("Sides");
  DWORD type = 0;
  const void* value = nullptr;
  DWORD size = 0;
  // The description answers this attribute itself, so the value comes from the plug-in side of the
  // mapping.
  EXPECT_EQ(sides.GetOptionAttribute("On", "*PPDKeywordMap:", &type, &value, &size), S_OK);
  EXPECT_STREQ(static_cast<const char*>(value), "DuplexTumble");
  // The core's attributes: none for Duplex in the tables, so both fail, but
  // the core was asked for the mapped option.
  ps_->ResetCalls();
  EXPECT_NE(sides.GetOptionAttribute("On", "Missing", &type, &value, &size), S_OK);
  EXPECT_EQ(ps_->Calls(kphost::CoreCall::kGetOptionAttribute), 1);
  // This feature has no keyword map and so is not mirrored; a missing attribute must end the
  // search without any call to the core.
  CFeature_PlugIn& own = PlugIn("Own");
  ps_->ResetCalls();
  EXPECT_NE(own.GetOptionAttribute("X", "Missing", &type, &value, &size), S_OK);
  EXPECT_EQ(ps_->Calls(kphost::CoreCall::kGetOptionAttribute), 0);
}

// ---- Feature and input types

TEST_F(FeatureTest, PlugInFeatureAndInputTypes) {
  // A given input type outranks an action, so PickOne with an action stays 6, and the action alone
  // gives 8. An unknown type such as Slider falls back to 6, as does no type at all. Without a
  // feature type the result is 1.
  struct Case {
    const char* attributes;
    DWORD featureType;
    BYTE inputType;
  } cases[] = {
      {"*Featuretype: PRINTER_PROPERTY\n", 2, 6},
      {"*Featuretype: DOC_PROPERTY\n*InputType: Integer\n", 1, 2},
      {"*InputType: Text\n", 1, 7},
      {"*InputType: PickOne\n*Action: Open\n", 1, 6},
      {"*InputType: Slider\n", 1, 6},
      {"*Action: Open\n", 1, 8},
      {"", 1, 6},
  };
  for (const Case& c : cases) {
    Build("*Feature: F\n{\n" + std::string(c.attributes) + "*Option: A\n}\n");
    CFeature_PlugIn& feature = PlugIn("F");
    EXPECT_EQ(feature.GetFeatureType(), c.featureType) << c.attributes;
    EXPECT_EQ(feature.GetInputType(), c.inputType) << c.attributes;
  }
}

TEST_F(FeatureTest, CoreFeatureTypes) {
  Build("", CoreKind::kPostScript);
  // Resolution counts as a printer feature because the core tables put it in the
  // InstallableOptions group. MediaType carries no group and falls to the document type.
  EXPECT_EQ(Core("Resolution").GetFeatureType(), kFeatureTypePrinter);
  EXPECT_EQ(Core("MediaType").GetFeatureType(), kFeatureTypeDocument);
  EXPECT_EQ(Core("Resolution").GetInputType(), kInputTypePickOne);
  // The base class knows neither.
  CFeature plain(&manager_, models_.get(), "MediaType", kModelCoreDriver, false);
  EXPECT_EQ(plain.GetFeatureType(), kFeatureTypeUnknown);
  EXPECT_EQ(plain.GetInputType(), kInputTypeUnknown);
}

// ---- DEVMODE fields

TEST_F(FeatureTest, DmFieldSetFromThePublicModel) {
  // One shared bit is enough: a mask of copies and orientation matches a DEVMODE with only
  // orientation set. The last row covers the top bit, which would go wrong in a signed comparison
  // with zero.
  struct Case {
    DWORD fields;
    DWORD mask;
    bool set;
  } cases[] = {
      {0, 0xFFFFFFFFu, false},
      {0, DM_PAPERSIZE, false},
      {DM_PAPERSIZE | DM_ORIENTATION, DM_PAPERSIZE, true},
      {DM_PAPERSIZE | DM_ORIENTATION, DM_COPIES, false},
      {DM_ORIENTATION, DM_COPIES | DM_ORIENTATION, true},
      {0x80000000u, 0x80000000u, true},
  };
  for (const Case& c : cases) {
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = c.fields;
    Build(PaperFeature("Paper", ""), CoreKind::kUnidrv, &devmode);
    CFeature_PlugIn& paper = PlugIn("Paper");
    EXPECT_EQ(paper.IsDmFieldSet(&devmode, sizeof devmode, c.mask), c.set) << c.fields << " & " << c.mask;
  }
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmFields = DM_PAPERSIZE;
  // The bit is set in the DEVMODE passed in, yet the answer is false, because the question is put
  // to the public model and there is none.
  Build(PaperFeature("Paper", ""));  // no public model
  EXPECT_FALSE(PlugIn("Paper").IsDmFieldSet(&devmode, sizeof devmode, DM_PAPERSIZE));
}

// ---- Attribute nodes and binary values

TEST_F(FeatureTest, NodesAndBinaryValuesNeedThePlugInModel) {
  Build(PaperFeature("Paper", "*Group: \"Main\"\n"));
  CFeature_PlugIn& paper = PlugIn("Paper");
  CDDAttribute node;
  EXPECT_EQ(paper.GetFeatureAttributeNode("*Group:", node), S_OK);
  EXPECT_NE(node.Node().index, 0u);
  // Same name and same model kind as above, but of the base class, whose node and binary calls
  // fail even though the model is present.
  CFeature plain(&manager_, models_.get(), "Paper", kModelPlugIn, false);
  EXPECT_EQ(plain.GetFeatureAttributeNode("*Group:", node), E_FAIL);
  EXPECT_EQ(plain.GetOptionAttributeNode("A4", "*Group:", node), E_FAIL);
  BYTE buffer[8];
  DWORD size = sizeof buffer;
  EXPECT_EQ(plain.GetBinaryValue(buffer, &size), E_FAIL);
  EXPECT_EQ(plain.SetBinaryValue(buffer, 1), E_FAIL);
  // The node lookup on this feature succeeded earlier, so its failure now can only come from the
  // missing model.
  models_->DeleteAllModels();
  EXPECT_EQ(paper.GetFeatureAttributeNode("*Group:", node), E_FAIL);
  EXPECT_EQ(paper.GetBinaryValue(buffer, &size), E_FAIL);
  EXPECT_EQ(paper.SetBinaryValue(buffer, 1), E_FAIL);
}

}  // namespace
}  // namespace Kppf
