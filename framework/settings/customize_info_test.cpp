/*
 * Checks how customisation data becomes answers about single features and about the whole driver.
 * CCustomizeState turns flag texts into bits, CCustomizeInfo answers per feature, and
 * CDriverCustomizeInfo works out a driver kind of 0, 1 or 2. The questions go to a table-driven
 * manager, to a lite access object over description text, or to a DWORD in the printer's data. A
 * manager wins over the access object, and the stored DWORD serves a reader that has just a
 * printer handle. The driver kind is remembered once read, so the loops over driver kinds build a
 * new object for each case.
 */
#include "framework/settings/customize_info.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/printer_data.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/store_fixture.h"

namespace Kppf {
namespace {

// A manager that answers feature attributes, global attributes and current
// options from tables, under exactly the names it was given; it counts the
// global-attribute questions.
class TableManager : public testing::StubDeviceModelMgr {
 public:
  // Keyed by feature and attribute. An entry with an empty list is still found and answers S_OK
  // without values, unlike a missing key.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureAttributes;
  std::map<std::string, std::string> globals;
  std::map<std::string, std::string> current;
  int globalQuestions = 0;

  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    auto it = featureAttributes.find({feature, attribute});
    if (it == featureAttributes.end()) return E_FAIL;
    // Appends, so values the caller already had stay in front.
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    ++globalQuestions;
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }

  // A feature with an optional flag text and an optional default option.
  void AddFeature(const std::string& feature, std::optional<std::string> flag, std::optional<std::string> def) {
    // Without a flag no entry is made, so the lookup fails instead of giving an empty list.
    if (flag) featureAttributes[{feature, "*CustomizeFlag:"}] = {*flag};
    if (def) featureAttributes[{feature, "DefaultOption"}] = {*def};
  }
};

// Each case feeds its texts to one state in order. NotChange sets two bits, 2 + 4 = 6. Matching is
// exact: another letter case or a trailing space sets nothing, and an unknown text leaves earlier
// bits alone.
TEST(CustomizeStateTest, FlagTextsAppliedInTurn) {
  struct Case {
    std::vector<std::string> texts;
    int32_t flags;
  } cases[] = {
      {{}, 0},
      {{"None"}, CCustomizeState::kNone},
      {{"DefaultOption"}, CCustomizeState::kDefaultCustomized},
      {{"NotChange"}, CCustomizeState::kDefaultCustomized | CCustomizeState::kNotChangeable},
      {{"notchange"}, 0},
      {{"NotChange "}, 0},
      {{""}, 0},
      // "None" replaces whatever was set; the others add to it.
      {{"NotChange", "None"}, CCustomizeState::kNone},
      {{"None", "DefaultOption"}, CCustomizeState::kNone | CCustomizeState::kDefaultCustomized},
      {{"DefaultOption", "Other"}, CCustomizeState::kDefaultCustomized},
  };
  for (const Case& c : cases) {
    CCustomizeState state;
    for (const std::string& t : c.texts) state.Parse(t);
    EXPECT_EQ(state.GetFlags(), c.flags) << ::testing::PrintToString(c.texts);
    // The masks are plain numbers, so this also pins the bit values behind the constants.
    EXPECT_EQ(state.IsDefaultCustomized(), (c.flags & 2) != 0);
    EXPECT_EQ(state.IsNotChangeable(), (c.flags & 4) != 0);
  }
}

// A feature has a state when its flag attribute yields a value, even an unknown one: Odd has a
// state with flags 0, while NoFlag, EmptyFlag and Unknown have none.
TEST(CustomizeInfoTest, FeatureFlagsThroughTheManager) {
  TableManager mgr;
  mgr.AddFeature("Locked", "NotChange", "Letter");
  mgr.AddFeature("Preset", "DefaultOption", "A4");
  mgr.AddFeature("Plain", "None", "A4");
  mgr.AddFeature("Odd", "Sometimes", "A4");
  mgr.AddFeature("NoFlag", std::nullopt, "A4");
  mgr.featureAttributes[{"EmptyFlag", "*CustomizeFlag:"}] = {};
  // Just the first value counts: None gives 1. Applying NotChange after it would give 1 | 6 = 7.
  mgr.featureAttributes[{"TwoFlags", "*CustomizeFlag:"}] = {"None", "NotChange"};
  struct Case {
    const char* feature;
    bool hasState;
    int32_t flags;
  } cases[] = {
      {"Locked", true, 6}, {"Preset", true, 2},    {"Plain", true, 1},     {"Odd", true, 0},
      {"NoFlag", false, 0}, {"EmptyFlag", false, 0}, {"TwoFlags", true, 1}, {"Unknown", false, 0},
  };
  CCustomizeInfo info(&mgr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    CCustomizeState state;
    EXPECT_EQ(info.GetCustomizeState(c.feature, state), c.hasState);
    EXPECT_EQ(state.GetFlags(), c.flags);
    if (!c.hasState) {
      // 0x40 is a bit that no flag text sets, so a reset of the state would show.
      CCustomizeState kept;
      kept.SetFlags(0x40);  // left alone when there is nothing to read
      EXPECT_FALSE(info.GetCustomizeState(c.feature, kept));
      EXPECT_EQ(kept.GetFlags(), 0x40);
    }
    EXPECT_EQ(info.IsDefaultCustomized(c.feature), (c.flags & 2) != 0);
    EXPECT_EQ(info.IsNotChangeable(c.feature), (c.flags & 4) != 0);
  }
}

// Being fixed to an option takes the not-changeable flag and a default equal to that option. Being
// default and current takes a match with both the default and the manager's current option.
// Comparison is case-sensitive, so "letter" fails both for Locked.
TEST(CustomizeInfoTest, DefaultFixedAndCurrentOptions) {
  TableManager mgr;
  mgr.AddFeature("Locked", "NotChange", "Letter");
  mgr.AddFeature("Preset", "DefaultOption", "A4");
  mgr.AddFeature("LockedNoDefault", "NotChange", std::nullopt);
  // Here the default attribute exists but has no values, while LockedNoDefault lacks the
  // attribute. Both make GetDefaultOption fail and leave the caller's text as it was.
  mgr.featureAttributes[{"LockedEmptyDefault", "*CustomizeFlag:"}] = {"NotChange"};
  mgr.featureAttributes[{"LockedEmptyDefault", "DefaultOption"}] = {};
  mgr.current = {{"Locked", "Letter"}, {"Preset", "A3"}, {"LockedNoDefault", "A4"}};
  CCustomizeInfo info(&mgr, nullptr);

  std::string option = "keep";
  EXPECT_TRUE(info.GetDefaultOption("Locked", option));
  EXPECT_EQ(option, "Letter");
  option = "keep";
  EXPECT_FALSE(info.GetDefaultOption("LockedNoDefault", option));
  EXPECT_FALSE(info.GetDefaultOption("LockedEmptyDefault", option));
  EXPECT_EQ(option, "keep");

  struct Case {
    const char* feature;
    const char* option;
    bool fixed;
    bool defaultAndCurrent;
  } cases[] = {
      {"Locked", "Letter", true, true},
      {"Locked", "A4", false, false},
      {"Locked", "letter", false, false},
      {"Preset", "A4", false, false},  // the default, but the current option is A3
      {"Preset", "A3", false, false},  // current, but not the default
      {"LockedNoDefault", "A4", false, false},
      {"LockedEmptyDefault", "", false, false},
      {"Unknown", "A4", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option);
    EXPECT_EQ(info.IsFixedToOption(c.feature, c.option), c.fixed);
    EXPECT_EQ(info.IsDefaultAndCurrentOption(c.feature, c.option), c.defaultAndCurrent);
  }
  // The same info object sees this change, so it asks the manager again instead of keeping an
  // earlier answer.
  mgr.current["Preset"] = "A4";
  EXPECT_TRUE(info.IsDefaultAndCurrentOption("Preset", "A4"));
  EXPECT_FALSE(info.IsFixedToOption("Preset", "A4"));  // customised, but changeable
}

// With neither a manager nor an access object the queries fail. The empty option in the last two
// checks shows that a missing default is not taken for an empty text that matches.
TEST(CustomizeInfoTest, NothingToAskAnswersNothing) {
  CCustomizeInfo info(nullptr, nullptr);
  std::vector<std::string> values;
  EXPECT_EQ(info.GetFeatureAttribute("Locked", "*CustomizeFlag:", values), E_FAIL);
  EXPECT_TRUE(values.empty());
  CCustomizeState state;
  EXPECT_FALSE(info.GetCustomizeState("Locked", state));
  EXPECT_EQ(state.GetFlags(), 0);
  std::string option;
  EXPECT_FALSE(info.GetDefaultOption("Locked", option));
  EXPECT_FALSE(info.IsNotChangeable("Locked"));
  EXPECT_FALSE(info.IsFixedToOption("Locked", ""));
  EXPECT_FALSE(info.IsDefaultAndCurrentOption("Locked", ""));
}

// A non-empty product ID gives kind 1 whatever the flag says. Otherwise a flag of exactly "True"
// gives 2 and other values give 0. For example, KP-0042 with "False" is 1, and an empty ID with
// "true" is 0.
TEST(DriverCustomizeInfoTest, KindFromTheDescriptionThroughTheManager) {
  struct Case {
    std::optional<std::string> productId;
    std::optional<std::string> customized;
    int32_t kind;
  } cases[] = {
      {std::nullopt, std::nullopt, 0},
      {"", "True", 2},
      {std::nullopt, "True", 2},
      {"", "true", 0},
      {"", "False", 0},
      {"", "True ", 0},
      {"KP-0042", std::nullopt, 1},
      {"KP-0042", "True", 1},
      {"KP-0042", "False", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId.value_or("<none>") + " / " + c.customized.value_or("<none>"));
    TableManager mgr;
    if (c.productId) mgr.globals["*PDCTID:"] = *c.productId;
    if (c.customized) mgr.globals["*CustomizedDriver:"] = *c.customized;
    CDriverCustomizeInfo info(&mgr, nullptr, nullptr);
    // With a manager present the read succeeds even when both attributes are missing, so kind 0 is
    // then a known answer.
    EXPECT_TRUE(info.ReadCustomizedDriverFlag());
    EXPECT_EQ(info.GetCustomizedKind(), c.kind);
    bool known = false;
    EXPECT_EQ(info.IsCustomizedDriver(&known), c.kind != 0);
    EXPECT_TRUE(known);
  }
}

// GetCustomizedKind reports the remembered kind without reading, while IsCustomizedDriver reads on
// its first call. Asking for the kind first therefore gives 0 even for a customised driver.
TEST(DriverCustomizeInfoTest, FlagIsReadOnce) {
  TableManager mgr;
  mgr.globals["*CustomizedDriver:"] = "True";
  CDriverCustomizeInfo info(&mgr, nullptr, nullptr);
  EXPECT_EQ(info.GetCustomizedKind(), 0);  // nothing read before the first question
  EXPECT_TRUE(info.IsCustomizedDriver());
  const int asked = mgr.globalQuestions;
  // A fresh read would now give kind 0, so the true answer below has to come from the remembered
  // kind.
  mgr.globals.clear();
  EXPECT_TRUE(info.IsCustomizedDriver());
  EXPECT_EQ(mgr.globalQuestions, asked);
  std::string value;
  EXPECT_EQ(CDriverCustomizeInfo(nullptr, nullptr, nullptr).GetAttribute("*PDCTID:", value), E_FAIL);
}

// The printer-data mirror, on a real printer of the test's system.
class DriverCustomizeMirrorTest : public testing::StoreTest {
 protected:
  // Keeps a failed read (nullopt) apart from a stored 0, which stands for a driver known to be
  // uncustomised.
  std::optional<DWORD> Stored() {
    DWORD v = 0;
    if (!GetPrinterDataDword(admin_, u"", kCustomizedDriverValueName, v)) return std::nullopt;
    return v;
  }
};

// One object stores the kind and another, with just a printer handle, reads it back. The cases
// share a printer, so each write has to replace the value before it: 0, then 2, then 1.
TEST_F(DriverCustomizeMirrorTest, StoredKindIsWhatPrinterOnlyReadersSee) {
  struct Case {
    const char* productId;
    const char* customized;
    DWORD kind;
  } cases[] = {{"", "False", 0}, {"", "True", 2}, {"KP-0042", "True", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TableManager mgr;
    mgr.globals = {{"*PDCTID:", c.productId}, {"*CustomizedDriver:", c.customized}};
    CDriverCustomizeInfo writer(&mgr, nullptr, admin_);
    EXPECT_TRUE(writer.StoreCustomizedDriverFlag());
    EXPECT_EQ(Stored(), c.kind);  // a non-customised driver writes 0, not nothing

    CDriverCustomizeInfo reader(nullptr, nullptr, user_);
    bool known = false;
    EXPECT_EQ(reader.IsCustomizedDriver(&known), c.kind != 0);
    EXPECT_TRUE(known);
    EXPECT_EQ(reader.GetCustomizedKind(), static_cast<int32_t>(c.kind));
  }
}

// The order matters: the printer must start without the value, and the same reader asks before and
// after it appears.
TEST_F(DriverCustomizeMirrorTest, PrinterWithoutTheValueIsNotKnown) {
  ASSERT_FALSE(Stored().has_value());
  CDriverCustomizeInfo reader(nullptr, nullptr, admin_);
  // Starts as true so that the check below proves the call wrote false.
  bool known = true;
  EXPECT_FALSE(reader.IsCustomizedDriver(&known));
  EXPECT_FALSE(known);
  EXPECT_FALSE(reader.ReadCustomizedDriverFlag());
  // Nothing known, nothing stored.
  EXPECT_FALSE(reader.StoreCustomizedDriverFlag());
  EXPECT_FALSE(Stored().has_value());

  // Not knowing is not remembered: a value stored later is found.
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", kCustomizedDriverValueName, 2));
  EXPECT_TRUE(reader.IsCustomizedDriver(&known));
  EXPECT_TRUE(known);

  CDriverCustomizeInfo noPrinter(nullptr, nullptr, nullptr);
  EXPECT_FALSE(noPrinter.IsCustomizedDriver(&known));
  EXPECT_FALSE(known);
}

// Storing can fail although the kind is known: the manager gives kind 1, but user_ is refused and
// a null printer has nowhere to write. A false result therefore says nothing about the driver
// being customised.
TEST_F(DriverCustomizeMirrorTest, RefusedWriteIsReported) {
  TableManager mgr;
  mgr.globals["*PDCTID:"] = "KP-0042";
  CDriverCustomizeInfo writer(&mgr, nullptr, user_);  // may not change printer data
  EXPECT_FALSE(writer.StoreCustomizedDriverFlag());
  EXPECT_FALSE(Stored().has_value());
  CDriverCustomizeInfo noPrinter(&mgr, nullptr, nullptr);
  EXPECT_FALSE(noPrinter.StoreCustomizedDriverFlag());
  EXPECT_TRUE(noPrinter.IsCustomizedDriver());
}


// Without a manager the questions go to a lite access object over the
// printer's description.
class CustomizeThroughLiteAccessTest : public testing::StoreTest {
 protected:
  // Locked and Preset carry a customised default that differs from their plain default, which
  // shows which of the two was answered. NoFlag has neither flag nor default and shows what takes
  // their place.
  static constexpr char kFeatures[] =
      "*Feature: Locked\n{\n*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n*DefaultOption: A4\n"
      "*Option: A4\n*Option: Letter\n}\n"
      "*Feature: Preset\n{\n*CustomizeFlag: DefaultOption\n*CustomizedDefault: B5\n*DefaultOption: A4\n"
      "*Option: A4\n*Option: B5\n}\n"
      "*Feature: NoFlag\n{\n*Option: Off\n*Option: On\n}\n";

  // An access object over a description of `globals` followed by the
  // features above.
  CDMLiteAccess& Access(const std::string& globals) {
    // The description has to be set first, because the next line takes its pointer from
    // description_.
    UseDescription(globals + kFeatures);
    // Replaces and destroys the previous access object, so a reference from an earlier call is
    // dead after the next one.
    access_ = std::make_unique<CDMLiteAccess>(admin_, description_.get(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(access_->Load());
    return *access_;
  }

  std::unique_ptr<CDMLiteAccess> access_;
};

// The kind rules match those of the manager test. A quoted empty ID counts as empty, so the flag
// decides. Empty globals still give a known 0, because the access object is itself a source.
TEST_F(CustomizeThroughLiteAccessTest, DriverKindFromTheDescription) {
  struct Case {
    const char* globals;
    int32_t kind;
  } cases[] = {
      {"", 0},
      {"*CustomizedDriver: True\n", 2},
      {"*PDCTID: \"\"\n*CustomizedDriver: True\n", 2},
      {"*PDCTID: \"\"\n*CustomizedDriver: False\n", 0},
      {"*PDCTID: KP-0042\n*CustomizedDriver: False\n", 1},
      {"*PDCTID: KP-0042\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.globals);
    CDriverCustomizeInfo info(nullptr, &Access(c.globals), admin_);
    bool known = false;
    EXPECT_EQ(info.IsCustomizedDriver(&known), c.kind != 0);
    EXPECT_TRUE(known);
    EXPECT_EQ(info.GetCustomizedKind(), c.kind);
  }
}

// The product ID makes the driver customised, so the flags and customised defaults take effect. A
// missing flag differs from the manager path: there it meant no state, here it gives a state with
// flags 1.
TEST_F(CustomizeThroughLiteAccessTest, CustomisedDriverHoldsLockedFeatures) {
  CCustomizeInfo info(nullptr, &Access("*PDCTID: KP-0042\n"));
  struct Case {
    const char* feature;
    int32_t flags;
    const char* defaultOption;
  } cases[] = {
      {"Locked", 6, "Letter"},
      {"Preset", 2, "B5"},
      {"NoFlag", 1, "Off"},  // no flag reads as "None"; no default is the first option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    CCustomizeState state;
    EXPECT_TRUE(info.GetCustomizeState(c.feature, state));
    EXPECT_EQ(state.GetFlags(), c.flags);
    std::string option;
    EXPECT_TRUE(info.GetDefaultOption(c.feature, option));
    EXPECT_EQ(option, c.defaultOption);
  }
  EXPECT_TRUE(info.IsFixedToOption("Locked", "Letter"));
  EXPECT_FALSE(info.IsFixedToOption("Locked", "A4"));
  // B5 is the default of Preset, but its flags of 2 lack the not-changeable bit 4.
  EXPECT_FALSE(info.IsFixedToOption("Preset", "B5"));
  EXPECT_FALSE(info.IsDefaultAndCurrentOption("Locked", "Letter"));  // needs a manager
}

// An uncustomised driver overrides the flags in the description: Locked, which gives 6 in the test
// above, gives 1 here. The state still exists, so the call returns true.
TEST_F(CustomizeThroughLiteAccessTest, UncustomisedDriverHoldsNothing) {
  CCustomizeInfo info(nullptr, &Access("*CustomizedDriver: False\n"));
  for (const char* feature : {"Locked", "Preset", "NoFlag"}) {
    SCOPED_TRACE(feature);
    CCustomizeState state;
    EXPECT_TRUE(info.GetCustomizeState(feature, state));
    EXPECT_EQ(state.GetFlags(), CCustomizeState::kNone);
    EXPECT_FALSE(info.IsNotChangeable(feature));
    EXPECT_FALSE(info.IsDefaultCustomized(feature));
  }
  std::string option;
  EXPECT_TRUE(info.GetDefaultOption("Locked", option));
  EXPECT_EQ(option, "A4");  // the description's default, not the customised one
  EXPECT_FALSE(info.IsFixedToOption("Locked", "Letter"));
}

// The sources contradict each other: the manager says "None" and "False", the description has
// NotChange and a product ID. The last two checks pass no manager and get the opposite answers
// from the same access object.
TEST_F(CustomizeThroughLiteAccessTest, ManagerIsPreferred) {
  CDMLiteAccess& access = Access("*PDCTID: KP-0042\n");
  TableManager mgr;
  mgr.AddFeature("Locked", "None", "A4");
  mgr.globals["*CustomizedDriver:"] = "False";
  EXPECT_FALSE(CCustomizeInfo(&mgr, &access).IsNotChangeable("Locked"));
  EXPECT_FALSE(CDriverCustomizeInfo(&mgr, &access, admin_).IsCustomizedDriver());
  EXPECT_TRUE(CCustomizeInfo(nullptr, &access).IsNotChangeable("Locked"));
  EXPECT_TRUE(CDriverCustomizeInfo(nullptr, &access, admin_).IsCustomizedDriver());
}

}  // namespace
}  // namespace Kppf
