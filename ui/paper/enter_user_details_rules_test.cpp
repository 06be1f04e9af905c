/*
 * Runs the three model rules against a scripted data manager, without windows. Each test walks a
 * table of cases, builds a fresh model for every row so that no value leaks into the next, calls
 * one rule and compares the outcome. A null in a row stands for a variable that cannot be read,
 * which the rules treat differently from an empty one.
 */
#include "ui/paper/enter_user_details_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;

constexpr int32_t kShown = Kppf::kCstActionShow;
constexpr int32_t kDim = Kppf::kCstActionDimOut;
constexpr const char* kUnread = nullptr;  // the variable cannot be read

// A null `value` removes the entry instead of storing "", so a row can tell unreadable from empty.
void Put(ScriptedDataMgr& dm, const char* feature, const char* value) {
  if (value) dm.current[feature] = value;
  else dm.current.erase(feature);
}

TEST(EnterUserDetailsRules, PreviousEntriesGoBackToTheirDefaultsOnlyWhenNotToBeShown) {
  constexpr char kDialog[] = "DLG_D030_EnterUserDetails";
  // The two flags mostly hold opposite values, so consulting the wrong mode's flag would turn the
  // expected result round. In the last row the user flag is unreadable while the admin one is
  // "False": nothing is reset, so there is no falling back to the other flag.
  struct Case {
    const char* mode;
    const char* adminFlag;
    const char* userFlag;
    bool reset;
  } cases[] = {
      {"User", "True", "False", true},         {"User", "False", "True", false},
      {"Administrator", "False", "True", true}, {"Administrator", "True", "False", false},
      {kUnread, "False", "False", false},       {"User", "False", kUnread, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "(unread)"));
    ScriptedDataMgr dm;
    Put(dm, "AccountMode", c.mode);
    Put(dm, "DisplayPreviousAccountSettings_Admin", c.adminFlag);
    Put(dm, "DisplayPreviousAccountSettings_User", c.userFlag);
    // The note is given no bound features, so the walk also meets a control with nothing to reset.
    dm.layout[kDialog] = {"EDT_D030_JobOwnerName_Popup", "EDT_D030_BillingID_Popup", "ST_D030_Note"};
    dm.boundFeatures["EDT_D030_JobOwnerName_Popup"] = {"JobOwnerName_Popup", "Twice"};
    dm.boundFeatures["EDT_D030_BillingID_Popup"] = {"BillingID_Popup", "NoDefault"};
    // An empty default is still one value: "Ann" must become "", not be kept.
    dm.featureAttributes[{"JobOwnerName_Popup", "DefaultOption"}] = {""};
    dm.featureAttributes[{"BillingID_Popup", "DefaultOption"}] = {"0"};
    dm.featureAttributes[{"Twice", "DefaultOption"}] = {"A", "B"};  // not one default: kept
    dm.current["JobOwnerName_Popup"] = "Ann";
    dm.current["BillingID_Popup"] = "42";
    dm.current["Twice"] = "C";
    // This feature is bound to a control but has no "DefaultOption" scripted, so its value must
    // survive the reset.
    dm.current["NoDefault"] = "D";
    ResetUserDetailsToDefaults(&dm, kDialog);
    EXPECT_EQ(dm.current["JobOwnerName_Popup"], c.reset ? "" : "Ann");
    EXPECT_EQ(dm.current["BillingID_Popup"], c.reset ? "0" : "42");
    // Expected in every row, including those that reset the other features of the same controls.
    EXPECT_EQ(dm.current["Twice"], "C");
    EXPECT_EQ(dm.current["NoDefault"], "D");
  }
}

TEST(EnterUserDetailsRules, TheIdentificationFollowsTheAccountSelection) {
  // `before` is chosen so that a write shows: the first row starts at "BillingID" to see it become
  // "JobOwner", and the rows that must change nothing start at "JobOwner", where a stray
  // "BillingID" would be noticed.
  struct Case {
    const char* selection;
    const char* selectId;
    const char* before;
    const char* after;
  } cases[] = {
      {"UserID_AccountID", "BillingID", "BillingID", "JobOwner"},
      {"BillingID", "None", "JobOwner", "BillingID"},
      {"UseAll", "None", "JobOwner", "BillingID"},
      {"UseAll", "AccountID", "JobOwner", "JobOwner"},
      {"UseAll", kUnread, "JobOwner", "JobOwner"},
      {"AccountID", "None", "JobOwner", "JobOwner"},
      {kUnread, "None", "JobOwner", "JobOwner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selection ? c.selection : "(unread)") + " " + (c.selectId ? c.selectId : "(unread)"));
    ScriptedDataMgr dm;
    Put(dm, "AccountIDSelection", c.selection);
    Put(dm, "SelectAccountingID", c.selectId);
    dm.current["AccountSpecify"] = c.before;
    ChooseAccountSpecify(&dm);
    EXPECT_EQ(dm.current["AccountSpecify"], c.after);
  }
}

TEST(EnterUserDetailsRules, TheOkStateByIdentificationAndTexts) {
  // Texts of the identification not in use are filled or emptied on purpose. In the first row the
  // billing ID "x" does not make up for the empty owner name, so the state is dimmed; in the
  // second the empty billing ID does not matter because "Ann" is given.
  struct Case {
    const char* specify;
    const char* selectId;
    const char* owner;
    const char* billing;
    int32_t state;
  } cases[] = {
      // The owner name is required unless the account ID or nothing is used.
      {"JobOwner", "JobOwnerName", "", "x", kDim},
      {"JobOwner", "JobOwnerName", "Ann", "", kShown},
      {"JobOwner", "AccountID", "", "", kShown},
      {"JobOwner", "None", "", "", kShown},
      {"JobOwner", kUnread, "", "", kShown},
      {"JobOwner", "JobOwnerName", kUnread, "", kShown},
      // The billing ID counts only when it can be read.
      {"BillingID", "None", "", "", kDim},
      {"BillingID", "None", "", "42", kShown},
      {"BillingID", "None", "", kUnread, kShown},
      // Without an identification the owner name decides, else the billing ID.
      {kUnread, "JobOwnerName", "", "42", kDim},
      {kUnread, "JobOwnerName", "Ann", "", kShown},
      {kUnread, "JobOwnerName", kUnread, "", kDim},
      {kUnread, "JobOwnerName", kUnread, "42", kShown},
      {kUnread, "JobOwnerName", kUnread, kUnread, kShown},
      // Any other identification keeps the state.
      {"Other", "JobOwnerName", "", "", kShown},
  };
  for (const Case& c : cases) {
    // The trace names all four inputs, since several rows differ in just one of them.
    SCOPED_TRACE(std::string(c.specify ? c.specify : "(unread)") + " / " + (c.selectId ? c.selectId : "(unread)") +
                 " / " + (c.owner ? c.owner : "(unread)") + " / " + (c.billing ? c.billing : "(unread)"));
    ScriptedDataMgr dm;
    Put(dm, "AccountSpecify", c.specify);
    Put(dm, "SelectAccountingID", c.selectId);
    Put(dm, "JobOwnerName_Popup", c.owner);
    Put(dm, "BillingID_Popup", c.billing);
    // The incoming state is the shown one, so an expected kShown means "passed through" and kDim
    // means the rule stepped in.
    EXPECT_EQ(EnterUserDetailsOkState(&dm, kShown), c.state);
  }
  // A state the main handler set is kept where the rule does not dim.
  ScriptedDataMgr dm;
  dm.current["AccountSpecify"] = "BillingID";
  dm.current["BillingID_Popup"] = "42";
  // Hidden goes in and must come out: with "42" the text state is 2, and the rule returns its
  // argument rather than a fixed shown state.
  EXPECT_EQ(EnterUserDetailsOkState(&dm, Kppf::kCstActionHide), Kppf::kCstActionHide);
}

}  // namespace
}  // namespace sheetui
