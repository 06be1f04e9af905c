// The custom paper-size dialog's model routines and the rules of its add,
// share, delete and size controls over the two form stores.
#include "ui/paper/custom_form_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_constraint_engine.h"
#include "ui/testing/fake_forms.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using Kppf::CstSolution;
using Kppf::FormRecord;

// The extra 49 and 99 micrometres show how loading rounds: 297099 / 100 must give 2970, where
// rounding to nearest would give 2971.
FormRecord Record(const char* key, const char16_t* name, uint32_t type, uint32_t flags = 0) {
  FormRecord r;
  r.OptionName = key;
  r.FormName = name;
  r.FormType = type;
  r.FormFlags = flags;
  r.PaperDimension = {210049, 297099};
  r.ImageableArea = {0, 297099, 210049, 0};
  r.DisplayText = std::u16string(name) + u" (210 x 297 mm)";
  return r;
}

// Runs the rules against scripted fakes: dm_ holds the model options as text, forms_ the store
// counts, rights and records, and script_ what the wrapped handler main_ answers. script_ must be
// declared before main_, which is constructed from it.
class CustomFormRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default share text outlives a test, so it is reset here and again in TearDown; an "Off"
    // left behind could change later tests.
    SetDefaultShareText("On");
    dm_.dllStrings[kNewCustomFormNameId] = u"New form";
    dm_.current["ShareCustomForm"] = "On";
    dm_.current["AddCustomForm"] = "Off";
    dm_.current["CustomFormListView"] = "None";
    // Tests address these by index: 0 is a plain shared form, 1 a printer form, 2 a per-user form.
    forms_.records = {Record("KPC_1", u"Shared", Kppf::kFormTypeCommon),
                      Record("KPC_2", u"Printer", Kppf::kFormTypeCommon, FORM_PRINTER),
                      Record("KPL_1", u"Mine", Kppf::kFormTypeLocal)};
  }
  void TearDown() override { SetDefaultShareText("On"); }

  testing::ScriptedDataMgr dm_;
  testing::FakeForms forms_;
  Kppf::testing::FakeCstScript script_;
  Kppf::testing::FakeCstHandler main_{script_, nullptr};
};

// Each row sets counts, rights and the share option and checks the whole answer of the add rule.
// In these rows 12 shared and 8 per-user forms fill the stores, while 2 and 3 leave room.
TEST_F(CustomFormRulesTest, AddRuleKeepsANewFormWithinTheStoresAndRights) {
  struct Case {
    const char* name;
    DWORD shared, local, level;
    const char* share;
    // 0 leaves why untouched, 1 is the silent change, 4 the offer to choose, 5 the refusal.
    int32_t kind;
    const char* text;
    std::vector<CstSolution> results;
    const char* defaultShare;
  } cases[] = {
      {"shared full, offered the per-user store", 12, 3, 3, "On", 4, "WARNING_99",
       {{"ShareCustomForm", "Off", 4}}, "Off"},
      {"shared full, already per user", 12, 3, 3, "Off", 0, "", {}, "Off"},
      {"both full, sharing", 12, 8, 3, "On", 5, "WARNING_100", {}, "On"},
      {"both full, per user", 12, 8, 3, "Off", 5, "WARNING_100", {}, "On"},
      {"per-user full, per user", 2, 8, 3, "Off", 5, "WARNING_100", {}, "On"},
      {"room, full rights", 2, 3, 3, "On", 0, "", {}, "On"},
      {"room, no shared rights", 2, 3, 1, "On", 1, "", {{"ShareCustomForm", "Off", 1}}, "On"},
      {"per-user full, sharing without rights", 2, 8, 1, "On", 1, "", {{"ShareCustomForm", "Off", 1}}, "On"},
      {"shared over its limit", 13, 3, 3, "On", 4, "WARNING_99", {{"ShareCustomForm", "Off", 4}}, "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultShareText("On");
    forms_.shared = c.shared;
    forms_.local = c.local;
    forms_.accessLevel = c.level;
    dm_.current["ShareCustomForm"] = c.share;
    CCstHandler_AddCustomForm handler(&main_, &dm_, &forms_);
    Kppf::CWhyCstInfo why;
    EXPECT_FALSE(handler.ApplyRulesAndClear(nullptr, 0, "AddCustomForm", "On", why));
    EXPECT_EQ(why.GetKind(), c.kind);
    EXPECT_EQ(why.GetText(), c.text);
    EXPECT_EQ(why.GetResults(), c.results);
    EXPECT_EQ(DefaultShareText(), c.defaultShare);
  }
  // Turning "add" off has nothing to check.
  dm_.current["AddCustomForm"] = "On";
  // Both stores are full, so a rule that still checked them would refuse; true shows that the "On"
  // already in the model ends the check.
  forms_.shared = 12;
  forms_.local = 8;
  CCstHandler_AddCustomForm handler(&main_, &dm_, &forms_);
  Kppf::CWhyCstInfo why;
  EXPECT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, "AddCustomForm", "Off", why));
  EXPECT_EQ(why.GetKind(), 0);
  // The wrapped handler's rules run first.
  EXPECT_EQ(script_.applyCalls.size(), std::size(cases) + 1);
}

// Checks the solution for several mixes of counts, rights and share option. With 9 per-user forms
// against a limit of 8, 9 <= 8 fails and nothing is set, though the shared store is full.
TEST_F(CustomFormRulesTest, AddSolveTurnsSharingOffWhereTheRuleAsksForIt) {
  script_.defaultSolveResult = true;
  struct Case {
    DWORD shared, local, level;
    const char* share;
    // Compared only against zero, so the last row, where both conditions of Solve hold, still says
    // 1.
    size_t offs;
  } cases[] = {
      {12, 3, 3, "On", 1}, {12, 8, 3, "On", 1},  // L <= ML: the limit itself counts
      {12, 9, 3, "On", 0}, {12, 3, 3, "Off", 0}, {2, 3, 3, "On", 0}, {2, 3, 1, "Off", 1}, {12, 3, 1, "On", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shared) + " " + std::to_string(c.local) + " " + c.share);
    forms_.shared = c.shared;
    forms_.local = c.local;
    forms_.accessLevel = c.level;
    dm_.current["ShareCustomForm"] = c.share;
    CCstHandler_AddCustomForm handler(&main_, &dm_, &forms_);
    Kppf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.Solve(nullptr, 0, "AddCustomForm", "On", solutions));
    EXPECT_EQ(solutions.Contains("ShareCustomForm", "Off"), c.offs > 0);
  }
  // A failed solve of the wrapped handler is passed on with nothing added.
  script_.defaultSolveResult = false;
  // At level 1 a successful solve would add "Off" whatever the counts, so its absence proves the
  // early return.
  forms_.accessLevel = 1;
  CCstHandler_AddCustomForm handler(&main_, &dm_, &forms_);
  Kppf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(handler.Solve(nullptr, 0, "AddCustomForm", "On", solutions));
  EXPECT_FALSE(solutions.Contains("ShareCustomForm", "Off"));
}

TEST_F(CustomFormRulesTest, ShareBoxIsDimmedWithoutRightsOrRoom) {
  struct Case {
    DWORD shared, local, level;
    const char* add;
    // base is the wrapped handler's state and state the merged one: 0 with a dimming rule gives 8,
    // 9 stays 9, and 5 stays 5 where nothing dims.
    int32_t base, state;
  } cases[] = {
      {2, 3, 1, "Off", 0, 8},   {2, 3, 3, "Off", 0, 0},  {12, 3, 3, "On", 0, 8}, {12, 3, 3, "Off", 0, 0},
      {12, 8, 3, "On", 0, 0},   {2, 3, 3, "On", 0, 0},   {2, 3, 1, "Off", 9, 9}, {2, 3, 3, "Off", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shared) + " " + std::to_string(c.local) + " level " + std::to_string(c.level) +
                 " add " + c.add);
    forms_.shared = c.shared;
    forms_.local = c.local;
    forms_.accessLevel = c.level;
    dm_.current["AddCustomForm"] = c.add;
    script_.featureStates["ShareCustomForm"] = c.base;
    // Starting from "Off" proves that each query puts the text back to "On", dimmed or not.
    SetDefaultShareText("Off");
    // This handler and the size handler take the forms before the data manager; the add and delete
    // handlers take them the other way round.
    CCstHandler_ShareCustomForm handler(&main_, &forms_, &dm_);
    EXPECT_EQ(handler.GetFeatureState("ShareCustomForm"), c.state);
    EXPECT_EQ(DefaultShareText(), "On");
  }
}

// Runs both rules on the same selection, since they part at level 2: the plain shared form KPC_1
// can be deleted there but its size is locked.
TEST_F(CustomFormRulesTest, DeleteAndSizeStatesFollowTheSelectedForm) {
  struct Case {
    // KPC_9 is in no record, so the lookup fails and, like "None", it leaves the wrapped state of
    // 0.
    const char* key;
    DWORD level;
    int32_t deleteState, sizeState;
  } cases[] = {
      {"KPC_1", 1, 8, 8}, {"KPC_1", 2, 0, 8}, {"KPC_1", 3, 0, 0}, {"KPC_2", 2, 8, 8}, {"KPC_2", 3, 0, 0},
      {"KPC_2", 1, 8, 8}, {"KPL_1", 1, 0, 0}, {"KPL_1", 2, 0, 0}, {"None", 1, 0, 0}, {"KPC_9", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " level " + std::to_string(c.level));
    dm_.current["CustomFormListView"] = c.key;
    forms_.accessLevel = c.level;
    CCstHandler_DeleteCustomForm deleteHandler(&main_, &dm_, &forms_);
    CCstHandler_Decimal_CustomForm sizeHandler(&main_, &forms_, &dm_);
    EXPECT_EQ(deleteHandler.GetFeatureState("DeleteCustomForm"), c.deleteState);
    EXPECT_EQ(sizeHandler.GetFeatureState("CustomFormWidth"), c.sizeState);
  }
  // A form the store never lets change keeps the boxes dimmed at full
  // rights; a higher state of the wrapped handler stays.
  forms_.fixed.insert(u"Shared");
  forms_.accessLevel = 3;
  dm_.current["CustomFormListView"] = "KPC_1";
  CCstHandler_Decimal_CustomForm sizeHandler(&main_, &forms_, &dm_);
  EXPECT_EQ(sizeHandler.GetFeatureState("CustomFormWidth"), 8);
  script_.featureStates["CustomFormWidth"] = 9;
  EXPECT_EQ(sizeHandler.GetFeatureState("CustomFormWidth"), 9);
  dm_.current.erase("CustomFormListView");
  CCstHandler_DeleteCustomForm deleteHandler(&main_, &dm_, &forms_);
  EXPECT_EQ(deleteHandler.GetFeatureState("DeleteCustomForm"), 0);
}

TEST_F(CustomFormRulesTest, RecordLoadsIntoTheModelInTenthsOfAMillimetre) {
  // Both start at the opposite of what loading writes, so a skipped write would show.
  dm_.current["SaveCustomForm"] = "Enable";
  dm_.current["AddCustomForm"] = "On";
  LoadCustomFormFromRecord(&dm_, forms_.records[0]);
  EXPECT_EQ(dm_.current["CustomFormName"], "Shared");
  EXPECT_EQ(dm_.current["CustomFormWidth"], "2100");
  EXPECT_EQ(dm_.current["CustomFormLength"], "2970");
  EXPECT_EQ(dm_.current["ShareCustomForm"], "On");
  EXPECT_EQ(dm_.current["CustomFormListView"], "KPC_1");
  EXPECT_EQ(dm_.current["CustomFormSizeInfo"], "Shared (210 x 297 mm)");
  EXPECT_EQ(dm_.current["SaveCustomForm"], "Disable");
  EXPECT_EQ(dm_.current["AddCustomForm"], "Off");
  LoadCustomFormFromRecord(&dm_, forms_.records[2]);
  EXPECT_EQ(dm_.current["ShareCustomForm"], "Off");
  EXPECT_EQ(dm_.current["CustomFormListView"], "KPL_1");
}

TEST_F(CustomFormRulesTest, ResetStartsANewFormWithTheDefaultShareText) {
  // Fills the name, selection and size text first, so that the reset has something to replace.
  LoadCustomFormFromRecord(&dm_, forms_.records[0]);
  dm_.current["AddCustomForm"] = "On";
  dm_.current["SaveCustomForm"] = "Enable";
  // Takes the place of the add rule having found room only per user.
  SetDefaultShareText("Off");
  ResetCustomFormForNew(&dm_);
  EXPECT_EQ(dm_.current["CustomFormName"], "New form");
  EXPECT_EQ(dm_.current["CustomFormWidth"], "2100");
  EXPECT_EQ(dm_.current["CustomFormLength"], "2970");
  EXPECT_EQ(dm_.current["ShareCustomForm"], "Off");
  EXPECT_EQ(dm_.current["CustomFormListView"], "None");
  EXPECT_EQ(dm_.current["CustomFormSizeInfo"], "");
  EXPECT_EQ(dm_.current["SaveCustomForm"], "Disable");
  EXPECT_EQ(dm_.current["AddCustomForm"], "On");  // left as it was
}

TEST_F(CustomFormRulesTest, BuiltRecordIsTheWholeSheetInMicrometres) {
  dm_.current["CustomFormName"] = "Label";
  // Width and length differ, so a swap of the two in the imageable area would show: 1005 gives
  // 100500 in third place.
  dm_.current["CustomFormWidth"] = "1005";
  dm_.current["CustomFormLength"] = "2970";
  for (const char* share : {"On", "Off"}) {
    dm_.current["ShareCustomForm"] = share;
    FormRecord record = forms_.records[1];  // every field is replaced
    BuildCustomFormRecord(&dm_, record);
    // Left at its defaults elsewhere, it also checks that the printer form's key and flags are
    // gone.
    FormRecord expected;
    expected.FormName = u"Label";
    expected.PaperDimension = {100500, 297000};
    expected.ImageableArea = {0, 297000, 100500, 0};
    expected.FormType = std::string(share) == "On" ? Kppf::kFormTypeCommon : Kppf::kFormTypeLocal;
    EXPECT_EQ(record, expected) << share;
    EXPECT_EQ(record.DisplayText, u"");
  }
  // Sizes beyond 32 bits of micrometres are held at the limit.
  dm_.current["CustomFormWidth"] = "2147483647";
  // -2147483648 * 100 lies below the 32-bit range, which tests the lower limit as the width tests
  // the upper.
  dm_.current["CustomFormLength"] = "-2147483648";
  FormRecord record;
  BuildCustomFormRecord(&dm_, record);
  EXPECT_EQ(record.PaperDimension.width, INT32_MAX);
  EXPECT_EQ(record.PaperDimension.length, INT32_MIN);
}

TEST_F(CustomFormRulesTest, OpeningShowsTheStoredFormOrANewOneOfTheJobsSize) {
  // Both sides differ from the default 2100 x 2970, so a row's expected size shows whether the
  // job's own size was used; the "A4" rows must ignore it.
  dm_.current["CustomPageWidth"] = "1480";
  dm_.current["CustomPageLength"] = "2100";
  struct Case {
    const char* paper;
    bool document;
    // In document mode a count of 12 fills the shared store and keeps adding off, while level 1
    // leaves adding on but turns sharing off.
    DWORD shared, level;
    const char* name;
    const char* width;
    const char* length;
    const char* share;
    const char* add;
    const char* listView;
  } cases[] = {
      {"KPC_1", true, 2, 3, "Shared", "2100", "2970", "On", "Off", "KPC_1"},
      {"KPL_1", true, 2, 3, "Mine", "2100", "2970", "Off", "Off", "KPL_1"},
      {"SpecifySize", true, 2, 3, "New form", "1480", "2100", "On", "On", "None"},
      {"A4", true, 2, 3, "New form", "2100", "2970", "On", "On", "None"},
      {"A4", true, 12, 3, "New form", "2100", "2970", "On", "Off", "None"},
      {"A4", true, 2, 1, "New form", "2100", "2970", "Off", "On", "None"},
      {"SpecifySize", false, 2, 1, "New form", "1480", "2100", "On", "Off", "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + (c.document ? " document" : " device"));
    dm_.current["PaperSize"] = c.paper;
    dm_.current["AddCustomForm"] = "Off";
    forms_.shared = c.shared;
    forms_.accessLevel = c.level;
    PrepareCustomFormModel(&dm_, &forms_, c.document);
    EXPECT_EQ(dm_.current["CustomFormName"], c.name);
    EXPECT_EQ(dm_.current["CustomFormWidth"], c.width);
    EXPECT_EQ(dm_.current["CustomFormLength"], c.length);
    EXPECT_EQ(dm_.current["ShareCustomForm"], c.share);
    EXPECT_EQ(dm_.current["AddCustomForm"], c.add);
    EXPECT_EQ(dm_.current["CustomFormListView"], c.listView);
  }
}

TEST_F(CustomFormRulesTest, ListIsRefilledOnlyWhenTheStoresChanged) {
  const std::vector<FormRecord> shown = forms_.records;
  EXPECT_FALSE(CustomFormListChanged(shown, forms_.records));
  EXPECT_FALSE(CustomFormListChanged({}, {}));
  std::vector<FormRecord> stored = shown;
  stored.pop_back();
  EXPECT_TRUE(CustomFormListChanged(shown, stored));
  // Any one field of any record, the size text too.
  const std::vector<void (*)(FormRecord&)> edits = {
      [](FormRecord& r) { r.FormName += u"x"; },       [](FormRecord& r) { r.OptionName += "x"; },
      [](FormRecord& r) { r.PaperDimension.width++; }, [](FormRecord& r) { r.ImageableArea.top++; },
      [](FormRecord& r) { r.FormFlags ^= 1; },         [](FormRecord& r) { r.FormType = 3; },
      [](FormRecord& r) { r.FormID++; },               [](FormRecord& r) { r.DisplayText += u"x"; },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    // A fresh copy for each edit keeps an earlier change from hiding a field that is not compared.
    stored = shown;
    edits[i](stored[1]);
    EXPECT_TRUE(CustomFormListChanged(shown, stored)) << i;
  }
  // The same records in another order are another list.
  stored = shown;
  // The lists still hold the same three records, so a comparison that ignored order would find
  // them equal.
  std::swap(stored[0], stored[2]);
  EXPECT_TRUE(CustomFormListChanged(shown, stored));
}

// No fixture is needed, as the function depends on its argument alone. The rows set inner or
// trailing blanks and inner backslashes, which pass, against leading ones, which do not.
TEST(CustomFormName, RefusesEmptyNamesAndLeadingBlanksOrBackslashes) {
  struct Case {
    const char16_t* name;
    bool accepted;
  } cases[] = {
      {u"Label", true},   {u"L abel ", true}, {u"La\\bel", true}, {u"(1)", true}, {u"", false},
      {u" Label", false}, {u"\\Label", false}, {u"\\", false},   {u" ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableCustomFormName(c.name), c.accepted) << Kppf::WideToUtf8(c.name);
}

// The kinds are those the add rule sends with these keys; the key makes the choice, as the two
// messages of kind 5 show.
TEST_F(CustomFormRulesTest, MessageCreatorMakesTheLimitMessages) {
  CCstMessageCreator_AddCustomForm creator(&dm_, u"", nullptr);
  auto m99 = creator.CreateByKind(4, "WARNING_99");
  auto m100 = creator.CreateByKind(5, "WARNING_100");
  auto other = creator.CreateByKind(5, "WARNING_101");
  EXPECT_NE(dynamic_cast<Kppf::CCstMessage_99*>(m99.get()), nullptr);
  EXPECT_NE(dynamic_cast<Kppf::CCstMessage_100*>(m100.get()), nullptr);
  // Needed before the casts: on a null pointer both would give null and pass without a message
  // having been made.
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(dynamic_cast<Kppf::CCstMessage_99*>(other.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Kppf::CCstMessage_100*>(other.get()), nullptr);
}

}  // namespace
}  // namespace sheetui
