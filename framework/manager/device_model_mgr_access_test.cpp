/*
 * Checks the manager's access functions against fake Unidrv and PostScript core drivers and, where
 * macros matter, a fake constraint engine. Most tests walk a table of rows: each row readies a
 * manager for its core driver, makes the call and compares both the result code and what was
 * stored. Output variables are filled beforehand with a recognisable value, which shows whether a
 * failing call left them alone and whether lists are appended to. The expected values depend on
 * the description and on the core answers that the fixture supplies, so a change there has to be
 * matched in these tables.
 */
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/manager/device_model_mgr.h"
#include "framework/testing/device_model_mgr_fixture.h"
#include "framework/testing/fake_constraint_engine.h"

namespace Kppf {
namespace {

using testing::Core;
using testing::CoreName;
using testing::InspectableManager;
using testing::ManagerListedFeatures;
using testing::ConstraintEngineFake;

using Strings = std::vector<std::string>;

// Put into output variables before a call. If a row expects this text back, the call must not have
// written its output.
constexpr const char* kUntouched = "untouched";

// The fixture base supplies the description, the fake core drivers and Ready, which the tests call
// to get a manager for one core driver.
class ManagerAccessTest : public testing::ManagerTest {
 protected:
  // The manager of a customised build (Paper is fixed to Letter).
  InspectableManager& Customized(Core core) {
    // The line is put in front of the standard description, and this has to happen before Ready,
    // which is called with the new description in place.
    UseDescription(std::string("*CustomizedDriver: True\n") + testing::kManagerDescription);
    return Ready(core);
  }
  static std::string Current(CDeviceModelMgr& m, const char* feature) {
    std::string option;
    // A failed read becomes "<fail>", so it shows up as a mismatch against any option name
    // expected here and not as an empty string.
    return m.GetCurrentOption(feature, option) == S_OK ? option : "<fail>";
  }
};

// The same name is asked under both core drivers. "%PageOrder" has no feature object, so it fails
// under Unidrv and is answered by the core under PostScript, while registered features such as
// "Color" answer under both.
TEST_F(ManagerAccessTest, UnregisteredCurrentOptionsComeFromTheCoreOnlyUnderPostScript) {
  struct Row {
    Core core;
    const char* feature;
    HRESULT hr;
    const char* option;
  };
  // "Stapler" separates the manager's own E_FAIL from an error passed through: under PostScript
  // the core is really asked, and its E_INVALIDARG comes back unchanged.
  const Row rows[] = {
      {Core::kUni, "%PageOrder", E_FAIL, kUntouched},
      {Core::kPS, "%PageOrder", S_OK, "FrontToBack"},
      {Core::kUni, "Stapler", E_FAIL, kUntouched},
      {Core::kPS, "Stapler", E_INVALIDARG, kUntouched},  // the core driver's own answer
      {Core::kUni, "Color", S_OK, "Mono"},
      {Core::kPS, "Color", S_OK, "Mono"},
      {Core::kUni, "Duplex", S_OK, "Off"},  // the core's None, mapped back
      {Core::kPS, "Duplex", S_OK, "Off"},
      {Core::kUni, "Resolution", S_OK, "600dpi"},
      {Core::kPS, "Orientation", S_OK, "Portrait"},
  };
  for (const Row& row : rows) {
    InspectableManager& m = Ready(row.core);
    const std::string where = std::string(CoreName(row.core)) + " " + row.feature;
    const char* option = kUntouched;
    EXPECT_EQ(m.GetCurrentOptionA(row.feature, &option), row.hr) << where;
    EXPECT_STREQ(option, row.option) << where;
    // Reset so that the second call is judged by its own output and not by what the first one
    // stored.
    option = kUntouched;
    // With a null devmode the rows expect the same answers as for the current option, so one table
    // serves both calls.
    EXPECT_EQ(m.GetOptionFromDevmode(nullptr, 0, row.feature, &option), row.hr) << where;
    EXPECT_STREQ(option, row.option) << where;
  }
  InspectableManager& m = Ready(Core::kPS);
  const char* option = nullptr;
  // A missing argument is E_FAIL in these calls, while the list and display name functions answer
  // E_INVALIDARG.
  EXPECT_EQ(m.GetCurrentOptionA(nullptr, &option), E_FAIL);
  EXPECT_EQ(m.GetCurrentOptionA("Color", nullptr), E_FAIL);
  EXPECT_EQ(m.GetOptionFromDevmode(nullptr, 0, nullptr, &option), E_FAIL);
  EXPECT_EQ(m.GetOptionFromDevmode(nullptr, 0, "Color", nullptr), E_FAIL);
}

TEST_F(ManagerAccessTest, UnregisteredChangesGoToTheCoreOnlyUnderPostScript) {
  for (Core core : {Core::kUni, Core::kPS}) {
    InspectableManager& m = Ready(core);
    DWORD result = 77;
    // One expectation serves both ways of changing an option, since SetCurrentOptionPair goes
    // through SetCurrentOptionA.
    const HRESULT expected = core == Core::kPS ? S_OK : E_FAIL;
    EXPECT_EQ(m.SetCurrentOptionA("%PageOrder", "BackToFront", &result), expected) << CoreName(core);
    const PRINT_FEATURE_OPTION pair{"%PageOrder", "FrontToBack"};
    EXPECT_EQ(m.SetCurrentOptionPair(&pair, &result), expected) << CoreName(core);
    const char* option = nullptr;
    if (core == Core::kPS) {
      // Read from the fake core directly and not through the manager, to prove that the change
      // arrived there. The pair was set last, so "FrontToBack" has replaced "BackToFront".
      ASSERT_EQ(ps_->GetOption(nullptr, 0, "%PageOrder", &option), S_OK);
      EXPECT_STREQ(option, "FrontToBack");
      // An option the core does not accept brings back the core's own error, not E_FAIL.
      EXPECT_EQ(m.SetCurrentOptionA("%PageOrder", "Sideways", &result), E_INVALIDARG);
    }
    // SetOptions never falls back.
    DWORD written = 0;
    // The same pair that SetCurrentOptionPair has just set under PostScript is refused here,
    // because SetOptions needs a registered feature.
    EXPECT_EQ(m.SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), E_FAIL) << CoreName(core);
    EXPECT_EQ(m.SetOptionToDevmode(nullptr, 0, "%PageOrder", "BackToFront"), E_FAIL) << CoreName(core);
    EXPECT_EQ(m.SetOptions(nullptr, 0, FALSE, nullptr, 1, &written, &result), E_FAIL);
    EXPECT_EQ(m.SetCurrentOptionPair(nullptr, &result), E_FAIL);
    EXPECT_EQ(m.SetCurrentOptionA(nullptr, "x", &result), E_FAIL);
  }
}

// "Notes" takes free text, so it can hold the odd numbers and the accented characters that these
// conversions need.
TEST_F(ManagerAccessTest, StringFormsOfTheCurrentOptionConvertAndReportFailures) {
  InspectableManager& m = Ready(Core::kUni);
  struct IntRow {
    const char* stored;
    int32_t value;
  };
  // The rows cover trailing text, no digits, leading blanks and both ends of the range.
  // "99999999999" does not fit into 32 bits and has to stop at INT32_MAX instead of wrapping
  // round.
  const IntRow ints[] = {
      {"42", 42}, {"-7x", -7}, {"abc", 0}, {"  12", 12}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const IntRow& row : ints) {
    ASSERT_EQ(m.SetCurrentOption("Notes", row.stored), S_OK) << row.stored;
    // Starts at 5, which no row expects, so a call that stores nothing is noticed.
    int32_t value = 5;
    EXPECT_EQ(m.GetCurrentOptionInt("Notes", value), S_OK) << row.stored;
    EXPECT_EQ(value, row.value) << row.stored;
  }
  int32_t value = 5;
  EXPECT_EQ(m.GetCurrentOptionInt("Nowhere", value), E_FAIL);
  // The failure forms differ and are pinned one by one: the integer becomes 0, the narrow string
  // is emptied, and the wide string further down keeps its text.
  EXPECT_EQ(value, 0);
  std::string text = "kept";
  EXPECT_EQ(m.GetCurrentOption("Nowhere", text), E_FAIL);
  EXPECT_EQ(text, "");

  // The two bytes C3 A9 are one character in UTF-8, so the wide result has four units where the
  // stored text has five bytes.
  ASSERT_EQ(m.SetCurrentOption("Notes", "Caf\xC3\xA9"), S_OK);
  std::u16string wide = u"kept";
  EXPECT_EQ(m.GetCurrentOptionW("Notes", wide), S_OK);
  EXPECT_EQ(wide, u"Caf\u00e9");
  wide = u"kept";
  EXPECT_EQ(m.GetCurrentOptionW("Nowhere", wide), E_FAIL);
  EXPECT_EQ(wide, u"kept");

  EXPECT_EQ(m.SetCurrentOptionW("Notes", u"\u00dcber"), S_OK);
  // The literal is split because a hexadecimal escape takes in all hex digits that follow it, and
  // the "b" of "ber" would be read as one.
  EXPECT_EQ(Current(m, "Notes"), "\xC3\x9C" "ber");
  EXPECT_EQ(m.SetCurrentOptionInt("Notes", -12), S_OK);
  EXPECT_EQ(Current(m, "Notes"), "-12");
  EXPECT_EQ(m.SetCurrentOptionInt("Nowhere", 1), E_FAIL);
  EXPECT_EQ(m.SetCurrentOptionW("Nowhere", u"1"), E_FAIL);
}

// S_FALSE passes as success for SUCCEEDED, so the test pins which forms hand it on and which one
// folds it into E_FAIL.
TEST_F(ManagerAccessTest, AFixedFeatureRefusesWithSFalseWhichTheStringFormTurnsIntoEFail) {
  for (Core core : {Core::kUni, Core::kPS}) {
    InspectableManager& m = Customized(core);
    DWORD result = 0;
    EXPECT_EQ(m.SetCurrentOptionA("Paper", "A4", &result), S_FALSE) << CoreName(core);
    const PRINT_FEATURE_OPTION pair{"Paper", "A4"};
    EXPECT_EQ(m.SetCurrentOptionPair(&pair, &result), S_FALSE) << CoreName(core);
    EXPECT_EQ(m.SetCurrentOption("Paper", "A4"), E_FAIL) << CoreName(core);
    EXPECT_EQ(m.SetOptionToDevmode(nullptr, 0, "Paper", "A4"), S_FALSE) << CoreName(core);
    // The refusals above must also have left the option as it was.
    EXPECT_EQ(Current(m, "Paper"), "Letter") << CoreName(core);
    // Setting the option the feature is fixed to is not refused, and other features of the same
    // build can still be changed.
    EXPECT_EQ(m.SetCurrentOption("Paper", "Letter"), S_OK) << CoreName(core);
    EXPECT_EQ(m.SetCurrentOption("Color", "Color"), S_OK) << CoreName(core);
    EXPECT_EQ(Current(m, "Color"), "Color") << CoreName(core);
  }
}

TEST_F(ManagerAccessTest, OptionsOfAGivenDevmodeLeaveTheCurrentSettingsAlone) {
  for (Core core : {Core::kUni, Core::kPS}) {
    InspectableManager& m = Ready(core);
    // Each fake core driver builds its own devmode, so the buffer has to come from the one the
    // manager is running with.
    std::vector<BYTE> bytes = core == Core::kUni ? uni_->MakeDevmode() : ps_->MakeDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    const DWORD size = static_cast<DWORD>(bytes.size());
    // The change goes into the buffer. Reading it back from there gives "300dpi", while the
    // manager's current option stays at "600dpi".
    EXPECT_EQ(m.SetOptionToDevmode(devmode, size, "Resolution", "300dpi"), S_OK) << CoreName(core);
    const char* option = nullptr;
    ASSERT_EQ(m.GetOptionFromDevmode(devmode, size, "Resolution", &option), S_OK) << CoreName(core);
    EXPECT_STREQ(option, "300dpi") << CoreName(core);
    EXPECT_EQ(Current(m, "Resolution"), "600dpi") << CoreName(core);

    // The pairs name two features but are sent as one batch, which the object of the first,
    // "Resolution", takes as a whole. The count of 2 shows that the second pair was not dropped.
    const PRINT_FEATURE_OPTION pairs[] = {{"Resolution", "300dpi"}, {"Option1", "True"}};
    DWORD written = 0, result = 0;
    // With a null devmode the batch changes the current settings, in contrast to the calls above.
    EXPECT_EQ(m.SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK) << CoreName(core);
    EXPECT_EQ(written, 2u) << CoreName(core);
    EXPECT_EQ(Current(m, "Option1"), "True") << CoreName(core);
  }
}

TEST_F(ManagerAccessTest, ListsAreAppendedAndRefuseMissingArguments) {
  InspectableManager& m = Ready(Core::kPS);
  const char** list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(m.EnumFeaturesA(nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(m.EnumFeaturesA(&list, nullptr), E_INVALIDARG);

  // Starts with one entry to show that the call appends and does not replace.
  Strings features{"first"};
  ASSERT_EQ(m.EnumFeatures(features), S_OK);
  Strings expected{"first"};
  for (const std::string& name : ManagerListedFeatures()) expected.push_back(name);
  // The order is compared as well as the names.
  EXPECT_EQ(features, expected);
  std::list<std::string> linked{"first"};
  ASSERT_EQ(m.GetFeatureList(linked), S_OK);
  EXPECT_EQ(Strings(linked.begin(), linked.end()), expected);

  EXPECT_EQ(m.EnumOptionsA(nullptr, &list, &count, 0), E_INVALIDARG);
  EXPECT_EQ(m.EnumOptionsA("Color", nullptr, &count, 0), E_INVALIDARG);
  EXPECT_EQ(m.EnumOptionsA("Color", &list, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(m.EnumOptionsA("Nowhere", &list, &count, 0), E_FAIL);
  Strings options{"first"};
  ASSERT_EQ(m.EnumOptions("Color", options, 0), S_OK);
  EXPECT_EQ(options, (Strings{"first", "Mono", "Color"}));
  std::list<std::string> linkedOptions;
  ASSERT_EQ(m.GetOptionList("Duplex", linkedOptions, 0), S_OK);
  EXPECT_EQ(Strings(linkedOptions.begin(), linkedOptions.end()), (Strings{"Off", "Book"}));
  EXPECT_EQ(m.EnumOptions("Nowhere", options, 0), E_FAIL);
  EXPECT_EQ(m.GetOptionList("Nowhere", linkedOptions, 0), E_FAIL);
  // Still "first", "Mono" and "Color": the failed calls added nothing.
  EXPECT_EQ(options.size(), 3u);

  InspectableManager fresh;
  // An arbitrary address that is not null and is never read through. With the count of 9 it shows
  // that a manager without features overwrites both outputs and does not merely report success.
  list = reinterpret_cast<const char**>(&fresh);
  count = 9;
  EXPECT_EQ(fresh.EnumFeaturesA(&list, &count), S_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(ManagerAccessTest, AnOptionIndexIsItsPlaceOrTheCountWhenItIsNotListed) {
  InspectableManager& m = Ready(Core::kPS);
  struct Row {
    const char* feature;
    const char* option;
    int index;
  };
  // The count stands for "not listed": "Color" has two options, so "color" in the wrong case and a
  // null option both give 2. "Panel" and the unknown names give 0, the same number as the first
  // option.
  const Row rows[] = {
      {"Color", "Mono", 0},      {"Color", "Color", 1},      {"Color", "color", 2},
      {"Color", nullptr, 2},     {"Resolution", "600dpi", 1}, {"Duplex", "None", 2},  // a core name, not listed
      {"Panel", "5", 0},         // no options at all
      {"Nowhere", "Mono", 0},    {nullptr, "Mono", 0},
  };
  for (const Row& row : rows) {
    const std::string where = std::string(row.feature ? row.feature : "<null>") + "/" +
                              (row.option ? row.option : "<null>");
    EXPECT_EQ(m.GetOptionIndex(row.feature, row.option), row.index) << where;
    // The string form takes std::string arguments, which must not be built from null, so rows with
    // a null are left out.
    if (row.feature && row.option) {
      EXPECT_EQ(m.GetOptionIndexStr(row.feature, row.option), row.index) << where;
    }
  }
}

TEST_F(ManagerAccessTest, TypesComeFromTheFeatureWithDefaultsForUnknownOnes) {
  InspectableManager& m = Ready(Core::kPS);
  struct Row {
    const char* feature;
    int featureType;
    int inputType;
  };
  // "Orientation" is registered and still gives 0 and 11, the same pair as "Nowhere", so these
  // values do not prove that a feature is missing. "%PageOrder" gets them although the PostScript
  // core knows it, because types have no core fallback.
  const Row rows[] = {
      {"Color", 1, 8},       {"Panel", 2, 2},    {"Title", 1, 6},        {"Resolution", 1, 6},
      {"Option1", 2, 6},     {"Orientation", 0, 11}, {"Nowhere", 0, 11}, {"%PageOrder", 0, 11},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(m.GetFeatureType(row.feature), row.featureType) << row.feature;
    EXPECT_EQ(m.GetFeatureTypeStr(row.feature), row.featureType) << row.feature;
    EXPECT_EQ(m.GetInputType(row.feature), row.inputType) << row.feature;
    EXPECT_EQ(m.GetInputTypeStr(row.feature), row.inputType) << row.feature;
  }
  EXPECT_EQ(m.GetFeatureType(nullptr), 0);
  // 11 is the value of kInputTypeUnknown, which the manager returns when it finds no feature.
  EXPECT_EQ(m.GetInputType(nullptr), 11);
}

TEST_F(ManagerAccessTest, DisplayNamesAreWideTextsOfTheFeatureOrOption) {
  struct Row {
    Core core;
    const char* feature;
    const char* option;  // null: the feature's own name
    HRESULT hr;
    const char16_t* text;
  };
  // The "Resolution" rows show why the type is checked: the feature exists and answers, but with
  // narrow text, which must be refused and not read as wide characters.
  const Row rows[] = {
      {Core::kPS, "Color", nullptr, S_OK, u"Colour"},
      {Core::kPS, "Color", "Mono", S_OK, u"Black"},
      {Core::kPS, "Orientation", nullptr, S_OK, u"Orientation"},
      {Core::kPS, "Orientation", "Landscape", S_OK, u"Landscape"},
      {Core::kPS, "Resolution", nullptr, E_FAIL, nullptr},  // the core answers narrow text
      {Core::kUni, "Resolution", nullptr, E_FAIL, nullptr},
      {Core::kPS, "Nowhere", nullptr, E_FAIL, nullptr},
      {Core::kPS, "Nowhere", "Mono", E_FAIL, nullptr},
  };
  for (const Row& row : rows) {
    InspectableManager& m = Ready(row.core);
    const std::string where = std::string(CoreName(row.core)) + " " + row.feature + "/" +
                              (row.option ? row.option : "");
    const WCHAR* name = nullptr;
    std::u16string text = u"kept";
    HRESULT hr;
    // Both forms run for each row, since the pointer form and the copying form make the check
    // separately.
    bool copied;
    if (row.option == nullptr) {
      hr = m.GetFeatureDisplayName(row.feature, &name);
      copied = m.GetFeatureDisplayText(row.feature, text);
    } else {
      hr = m.GetOptionDisplayName(row.feature, row.option, &name);
      copied = m.GetOptionDisplayText(row.feature, row.option, text);
    }
    if (row.hr == S_OK) {
      EXPECT_EQ(hr, S_OK) << where;
      ASSERT_NE(name, nullptr) << where;
      EXPECT_EQ(std::u16string(name), row.text) << where;
      EXPECT_TRUE(copied) << where;
      EXPECT_EQ(text, row.text) << where;
    } else {
      EXPECT_NE(hr, S_OK) << where;
      // A refused answer must not leak out through the pointer, even though the feature did supply
      // data.
      EXPECT_EQ(name, nullptr) << where;
      EXPECT_FALSE(copied) << where;
      EXPECT_EQ(text, u"kept") << where;
    }
  }
  InspectableManager& m = Ready(Core::kPS);
  const WCHAR* name = nullptr;
  EXPECT_EQ(m.GetFeatureDisplayName(nullptr, &name), E_INVALIDARG);
  EXPECT_EQ(m.GetFeatureDisplayName("Color", nullptr), E_INVALIDARG);
  EXPECT_EQ(m.GetOptionDisplayName("Color", nullptr, &name), E_INVALIDARG);
  EXPECT_EQ(m.GetOptionDisplayName(nullptr, "Mono", &name), E_INVALIDARG);
  EXPECT_EQ(m.GetOptionDisplayName("Color", "Mono", nullptr), E_INVALIDARG);
  // The loop above accepts any failure code; this line pins the exact one for an unknown feature.
  EXPECT_EQ(m.GetFeatureDisplayName("Nowhere", &name), E_FAIL);
}

TEST_F(ManagerAccessTest, GlobalAttributesAskThePlugInThenTheCoreThenThePublicModel) {
  ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  engine.SetMacro("@CM_GlobalMode", {"Fast", "Slow"});
  struct Row {
    Core core;
    const char* attribute;
    HRESULT hrA;
    DWORD type;          // of the raw answer (when it succeeds)
    HRESULT hr;          // of the string form
    const char* text;    // what it stores
  };
  // "Product" shows that the first answer is final: the plug-in's binary value makes the string
  // form fail with E_INVALIDARG, and no later model is tried for a text. "*ModeText:" ends as
  // "Fast", the first of the macro's two options.
  const Row rows[] = {
      {Core::kPS, "Product", S_OK, kADT_BINARY, E_INVALIDARG, kUntouched},  // the plug-in answers first
      {Core::kPS, "LanguageLevel", S_OK, kADT_ASCII, S_OK, "3"},
      {Core::kUni, "LanguageLevel", E_FAIL, 0, E_FAIL, kUntouched},  // the public model is asked last
      {Core::kPS, "Speed", S_OK, kADT_DWORD, E_INVALIDARG, kUntouched},
      {Core::kPS, "*ModeText:", S_OK, kADT_ASCII, S_OK, "Fast"},
      {Core::kUni, "*PlainText:", S_OK, kADT_ASCII, S_OK, "plain"},
      {Core::kPS, "Nothing", E_FAIL, 0, E_FAIL, kUntouched},
  };
  for (const Row& row : rows) {
    InspectableManager& m = Ready(row.core);
    const std::string where = std::string(CoreName(row.core)) + " " + row.attribute;
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    EXPECT_EQ(m.GetGlobalAttributeA(row.attribute, &type, &data, &size), row.hrA) << where;
    // The type is compared for successful answers alone, as a failed call need not set it.
    if (row.hrA == S_OK) {
      EXPECT_EQ(type, row.type) << where;
    }
    std::string text = kUntouched;
    EXPECT_EQ(m.GetGlobalAttribute(row.attribute, text), row.hr) << where;
    // A failing string form must leave the caller's text alone, unlike GetCurrentOption, which
    // empties it.
    EXPECT_EQ(text, row.text) << where;
  }
  InspectableManager& m = Ready(Core::kPS);
  CDDAttribute node;
  ASSERT_EQ(m.GetGlobalAttributeNode("*PlainText:", node), S_OK);
  std::string value;
  // This manager has not been made ready, so it has no model to ask and the result is the E_FAIL
  // that the search starts with.
  InspectableManager fresh;
  fresh.SetConstraintEngine(&engine);
  EXPECT_EQ(fresh.GetGlobalAttributeNode("*PlainText:", node), E_FAIL);
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  EXPECT_EQ(fresh.GetGlobalAttributeA("Product", &type, &data, &size), E_FAIL);
}

// Each row runs through one of the reader's special cases or through the plain path with its macro
// expansion. The rows list what is added, not the whole vector.
TEST_F(ManagerAccessTest, FeatureAttributesAreTurnedIntoTexts) {
  ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  engine.SetMacro("@CM_ColorLabel", {"Vivid", "Dull"});
  engine.SetMacro("@CM_ColorTarget", {"DLG_Color"});
  engine.SetMacro("@CM_TitleDefault", {"Untitled"});
  struct Row {
    Core core;
    const char* feature;
    const char* attribute;
    HRESULT hr;
    Strings added;
  };
  // The two "*ErrMsgID:" rows belong together. "Notes" has a code range without that value, so the
  // result is empty; "Title" gives "78", read from the feature itself for want of a code range.
  const Row rows[] = {
      {Core::kPS, "Color", "*Label:", S_OK, {"Vivid"}},
      {Core::kPS, "Color", "*Bitmap:", S_OK, {"pics.dll", "7"}},
      {Core::kPS, "Resolution", "*Bitmap:", S_OK, {"lonely", "lonely"}},
      {Core::kPS, "Color", "*Action:", S_OK, {"OpenDialog", "DLG_Color", "2"}},
      {Core::kPS, "Notes", "*Action:", S_OK, {"OpenMenu", ""}},  // no target, no active page
      {Core::kPS, "Panel", "*Action:", S_OK, {"Toggle"}},
      {Core::kPS, "Notes", "*MinMaxSb:", S_OK, {"0", "31"}},
      {Core::kPS, "Notes", "*ErrMsgID:", S_OK, {}},  // only what the code range holds
      {Core::kPS, "Title", "*ErrMsgID:", S_OK, {"78"}},
      {Core::kPS, "Key", "DefaultOption", S_OK, {"4142"}},  // a byte array's default in hexadecimal
      {Core::kPS, "Notes", "DefaultOption", S_OK, {"note"}},
      {Core::kPS, "Title", "DefaultOption", S_OK, {"Untitled"}},
      {Core::kUni, "Color", "*Missing:", E_INVALIDARG, {}},
      {Core::kPS, "%PageOrder", "OpenGroupType", S_OK, {"General"}},  // unregistered: the core answers
      {Core::kUni, "%PageOrder", "OpenGroupType", E_FAIL, {}},
      {Core::kPS, "Nowhere", "OpenGroupType", E_INVALIDARG, {}},
  };
  for (const Row& row : rows) {
    InspectableManager& m = Ready(row.core);
    const std::string where = std::string(CoreName(row.core)) + " " + row.feature + " " + row.attribute;
    // The entry placed first shows that values are added behind existing ones and that a failing
    // call adds none.
    Strings values{"before"};
    EXPECT_EQ(m.GetFeatureAttribute(row.feature, row.attribute, values), row.hr) << where;
    Strings expected{"before"};
    expected.insert(expected.end(), row.added.begin(), row.added.end());
    EXPECT_EQ(values, expected) << where;
  }
}

TEST_F(ManagerAccessTest, RawFeatureAndOptionAttributesOfUnregisteredNamesGoToTheCore) {
  struct Row {
    Core core;
    HRESULT feature;
    HRESULT option;
  };
  // The raw forms ask the core under both drivers, so the E_FAIL for Unidrv is the core's answer
  // and not a gate in the manager, as it is for current options.
  for (const Row& row : {Row{Core::kUni, E_FAIL, E_FAIL}, Row{Core::kPS, S_OK, S_OK}}) {
    InspectableManager& m = Ready(row.core);
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    EXPECT_EQ(m.GetFeatureAttributeA("%PageOrder", "OpenGroupType", &type, &data, &size), row.feature)
        << CoreName(row.core);
    EXPECT_EQ(m.GetOptionAttributeA("%PageOrder", "FrontToBack", "DisplayName", &type, &data, &size), row.option)
        << CoreName(row.core);
  }
}

TEST_F(ManagerAccessTest, OptionAttributesAreTurnedIntoTexts) {
  ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  engine.SetMacro("@CM_MenuTarget", {"MN_Mono"});
  // A macro that is known but yields nothing. This differs from "@CM_CoreNote", which is never
  // defined here and so cannot be evaluated; in both cases the text stays as it was.
  engine.SetMacro("@CM_Depth", {});
  struct Row {
    Core core;
    const char* feature;
    const char* option;
    const char* attribute;
    HRESULT hr;
    Strings added;
  };
  // The "A4" rectangle is left 1, top 2, right 3, bottom 4, and the values come out as top,
  // bottom, right, left: 2, 4, 3, 1. "Letter" answers the same attribute with text, which is
  // refused by its type.
  const Row rows[] = {
      {Core::kPS, "PageRegion", "A4", "ImageableArea", S_OK, {"2", "4", "3", "1"}},
      {Core::kPS, "PageRegion", "A4", "PaperDimension", S_OK, {"10", "20"}},
      {Core::kPS, "PageRegion", "Letter", "ImageableArea", E_FAIL, {}},  // text, not a rectangle
      {Core::kPS, "PageRegion", "Letter", "PaperDimension", E_FAIL, {}},
      {Core::kUni, "PageRegion", "A4", "ImageableArea", E_FAIL, {}},
      {Core::kPS, "PageRegion", "A4", "Weight", S_OK, {"80"}},
      {Core::kPS, "PageRegion", "A4", "Note", S_OK, {"@CM_CoreNote"}},  // a macro that cannot be evaluated
      {Core::kPS, "PageRegion", "A4", "Caption", S_OK, {"plain"}},
      {Core::kPS, "PageRegion", "A4", "Missing", E_FAIL, {}},
      {Core::kPS, "Color", "Mono", "*Action:", S_OK, {"OpenMenu", "MN_Mono"}},
      {Core::kPS, "Color", "Color", "*Action:", S_OK, {"Show"}},
      {Core::kPS, "Color", "Mono", "*MinMaxSb:", S_OK, {"1", "10"}},
      {Core::kPS, "Color", "Color", "*MinMaxSb:", E_INVALIDARG, {}},  // no code range
      {Core::kPS, "Color", "Mono", "*Depth:", S_OK, {"@CM_Depth"}},  // an empty macro result keeps the text
      {Core::kPS, "Nowhere", "A4", "*Action:", S_OK, {}},
      {Core::kPS, "Nowhere", "A4", "*InhibitCharsSb:", S_OK, {}},
  };
  // The two "Nowhere" rows expect S_OK with nothing added: actions and edit limits of an
  // unregistered feature are an empty success and not an error.
  for (const Row& row : rows) {
    InspectableManager& m = Ready(row.core);
    const std::string where =
        std::string(CoreName(row.core)) + " " + row.feature + "/" + row.option + " " + row.attribute;
    Strings values{"before"};
    EXPECT_EQ(m.GetOptionAttribute(row.feature, row.option, row.attribute, values), row.hr) << where;
    Strings expected{"before"};
    expected.insert(expected.end(), row.added.begin(), row.added.end());
    EXPECT_EQ(values, expected) << where;
  }
}

TEST_F(ManagerAccessTest, MacroValuesBecomeTheFirstOptionTheEngineYields) {
  ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  engine.SetMacro("@CM_Pair", {"B", "A"});
  engine.SetMacro("@CM_Empty", {});
  InspectableManager& m = Ready(Core::kUni);
  // Calls made while the manager was being readied are forgotten, so the list at the end holds
  // those of the loop alone.
  engine.macroCalls.clear();
  struct Row {
    const char* text;
    bool answer;
    const char* result;
  };
  // The answer and the text are separate results: "@CM_Empty" and "@CM_Unknown" both keep their
  // text, but only the unknown macro gives false. In "x@CM_Pair" the "@" is not the first
  // character, so nothing is expanded.
  const Row rows[] = {
      {"plain", true, "plain"},         {"", true, ""},
      {"@CM_Pair", true, "B"},          {"@CM_Empty", true, "@CM_Empty"},
      {"@CM_Unknown", false, "@CM_Unknown"}, {"x@CM_Pair", true, "x@CM_Pair"},
  };
  for (const Row& row : rows) {
    std::string text = row.text;
    EXPECT_EQ(m.ExpandMacroValue(text), row.answer) << row.text;
    EXPECT_EQ(text, row.result) << row.text;
  }
  // Only texts that begin with "@" reach the engine, without a feature context.
  EXPECT_EQ(engine.macroCalls, (std::vector<testing::CstSetting>{
                                   {"@CM_Pair", ""}, {"@CM_Empty", ""}, {"@CM_Unknown", ""}}));
}

// Switches one manager between its own engine and two fakes that give the same macro different
// values, so the expanded text tells which engine was asked.
TEST_F(ManagerAccessTest, MacrosGoToTheEngineTheManagerWasLastGiven) {
  ConstraintEngineFake first;
  ConstraintEngineFake second;
  first.SetMacro("@CM_Pair", {"B", "A"});
  second.SetMacro("@CM_Pair", {"Z"});
  // The description defines no such macro: the manager's own engine cannot
  // evaluate it.
  InspectableManager& m = Ready(Core::kUni);
  struct Step {
    ConstraintEngineFake* engine;  // null: the manager's own
    bool answer;
    const char* expanded;
  };
  // The manager's own engine and the first fake both come up twice, which shows that a switch can
  // be undone and that no earlier result is kept.
  const Step steps[] = {
      {nullptr, false, "@CM_Pair"}, {&first, true, "B"}, {&second, true, "Z"}, {nullptr, false, "@CM_Pair"},
      {&first, true, "B"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    m.SetConstraintEngine(step.engine);
    std::string text = "@CM_Pair";
    EXPECT_EQ(m.ExpandMacroValue(text), step.answer) << i;
    EXPECT_EQ(text, step.expanded) << i;
    std::vector<std::string> options{"kept"};
    EXPECT_EQ(m.EvaluateMacro("@CM_Pair", "", options), step.answer) << i;
    // One entry is there from the start. The first fake adds "B" and "A" for a size of 3, the
    // second adds "Z" for 2, and a failed evaluation leaves 1.
    EXPECT_EQ(options.size(), step.answer ? 1u + (step.engine == &first ? 2u : 1u) : 1u) << i;
  }
  // The fakes are local to this test, so the manager is taken off them before they are destroyed.
  m.SetConstraintEngine(nullptr);
  // Each engine was asked only while it was the manager's.
  const std::vector<testing::CstSetting> twice = {{"@CM_Pair", ""}, {"@CM_Pair", ""}};
  // The first fake served two steps with two calls each, one from ExpandMacroValue and one from
  // EvaluateMacro; the second served one step, hence two calls.
  EXPECT_EQ(first.macroCalls.size(), 4u);
  EXPECT_EQ(second.macroCalls, twice);
}

TEST_F(ManagerAccessTest, RestoringASnapshotSetsOnlyWhatChanged) {
  InspectableManager& m = Ready(Core::kPS);
  std::unique_ptr<SettingsSnapshot> snapshot = m.BackupSettings();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->at("Color"), "Mono");
  EXPECT_EQ(snapshot->at("Duplex"), "Off");
  EXPECT_EQ(snapshot->at("Resolution"), "600dpi");
  EXPECT_EQ(snapshot->count("Orientation"), 0u);  // not listed
  EXPECT_EQ(snapshot->count("Stapler"), 0u);
  // Reading every entry back shows that the snapshot holds what the manager reports, as long as
  // nothing has been changed since.
  for (const auto& [feature, option] : *snapshot) EXPECT_EQ(Current(m, feature.c_str()), option) << feature;

  ASSERT_EQ(m.SetCurrentOption("Color", "Color"), S_OK);
  ASSERT_EQ(m.SetCurrentOption("Resolution", "300dpi"), S_OK);
  // Clears the writes made by the two changes above, so that the count further down belongs to the
  // restore alone.
  ps_->ResetCalls();
  m.RestoreSettings(*snapshot);
  EXPECT_EQ(Current(m, "Color"), "Mono");
  EXPECT_EQ(Current(m, "Resolution"), "600dpi");
  // Of the core's features only Resolution was written back (the mirrored
  // Duplex and Option1 were unchanged).
  EXPECT_EQ(ps_->Calls(kphost::CoreCall::kSetOptions), 1);

  // "Nowhere" can neither be read nor set. The check on "Color" shows that this failure does not
  // keep the other entry from being restored.
  SettingsSnapshot stale{{"Nowhere", "x"}, {"Color", "Color"}};
  m.RestoreSettings(stale);  // an unknown feature is tried and skipped
  EXPECT_EQ(Current(m, "Color"), "Color");
}

}  // namespace
}  // namespace Kppf
