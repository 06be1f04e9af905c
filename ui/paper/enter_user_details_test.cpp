/*
 * Drives the prompt's dialog, edit boxes and OK button against test windows and a scripted model.
 * The fixture creates the windows under the same control IDs that the model hands out as
 * resources, which is how the code under test finds OK and the password controls. Tests set
 * variables, initialise a control, then type into it or ask its handler, and check the window
 * states or the model. Windows and model last for a whole test, so rows of a case table share them
 * and must set what they depend on.
 */
#include "ui/paper/enter_user_details.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_fixture.h"
#include "framework/testing/fake_constraint_engine.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// These IDs serve twice, in PromptModel's resources and in the windows made by SetUp; the two must
// agree or GetDlgItem finds nothing.
constexpr UINT kOwnerItem = 2940;
constexpr UINT kBillingItem = 2941;
constexpr UINT kAccountItem = 2942;
constexpr UINT kOkItem = 2943;
constexpr UINT kPasswordItem = 2944;
constexpr UINT kPasswordTitle = 2945;

// Extends the scripted model with what the controls look up: for each item a feature, a resource
// ID, a maximum length and an empty current value. Because the values start empty and not absent,
// the popup variables are readable unless a test erases them.
class PromptModel : public testing::ScriptedDataMgr {
 public:
  PromptModel() {
    const struct {
      const char* item;
      const char* feature;
      UINT id;
    } items[] = {{"EDT_D030_JobOwnerName_Popup", "JobOwnerName_Popup", kOwnerItem},
                 {"EDT_D030_BillingID_Popup", "BillingID_Popup", kBillingItem},
                 {"EDT_D030_AccountID_Popup", "AccountID_Popup", kAccountItem},
                 {"BTN_D030_OK", "OK", kOkItem},
                 {"EDT_D030_BillingIDPassword_Popup", "BillingIDPassword_Popup", kPasswordItem}};
    for (const auto& i : items) {
      itemFeatures[i.item] = i.feature;
      resources[i.item] = i.id;
      featureAttributes[{i.feature, "*MaxLength:"}] = {"16"};
      current[i.feature] = "";
    }
  }
  // Lists the features of the items above, so the enumeration cannot drift from the table.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    for (const auto& [item, feature] : itemFeatures) list.push_back(feature);
    return S_OK;
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module.clear();
    // One item has two resources: the "Title" kind gives the label's ID 2945, and other kinds fall
    // through to the scripted ID 2944.
    if (item == "EDT_D030_BillingIDPassword_Popup" && kind == "Title") {
      id = kPasswordTitle;
      return true;
    }
    return ScriptedDataMgr::GetResource(item, kind, module, id);
  }
  Kppf::ICstHandler* GetConstraintSide() override { return main; }
  // Not owned, and null unless a test sets it. CCstHandler_EnterUserDetailsOk fetches it in its
  // constructor, so it has to be set before the button is initialised.
  Kppf::ICstHandler* main = nullptr;
};

class EnterUserDetailsTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    // The dialog window comes first because the others are created as its children.
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
    owner_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kOwnerItem, RECT{0, 0, 100, 20}, u"", u"EDIT");
    billing_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kBillingItem, RECT{0, 30, 100, 50}, u"", u"EDIT");
    account_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kAccountItem, RECT{0, 60, 100, 80}, u"", u"EDIT");
    ok_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kOkItem, RECT{0, 90, 60, 110}, u"OK", u"BUTTON");
    password_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasswordItem, RECT{0, 120, 100, 140}, u"", u"EDIT");
    title_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasswordTitle, RECT{0, 150, 100, 170}, u"", u"STATIC");
  }
  // Puts the text into the window first, then passes the box a hand-built EN_UPDATE, so the store
  // runs without a message loop.
  void Type(CEditBox& box, HWND window, const std::u16string& text) {
    SetWindowTextW(window, text.c_str());
    // For a control notification, WM_COMMAND carries the control ID in the low word, the code in
    // the high word and the window in LPARAM.
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_UPDATE), reinterpret_cast<LPARAM>(window),
                    dialog_);
    box.OnCommand(update);
  }
  // Null erases the variable, which makes it unreadable; "" leaves it readable and empty.
  void Set(const char* feature, const char* value) {
    if (value) model_.current[feature] = value;
    else model_.current.erase(feature);
  }

  HWND dialog_ = nullptr;
  HWND owner_ = nullptr;
  HWND billing_ = nullptr;
  HWND account_ = nullptr;
  HWND ok_ = nullptr;
  HWND password_ = nullptr;
  HWND title_ = nullptr;
  PromptModel model_;
};

// The mode's hide settings mask the boxes; the billing ID follows the owner
// name's setting, not one of its own.
TEST_F(EnterUserDetailsTest, TheHideSettingsOfTheModeMaskTheBoxes) {
  // In the first row the administrator's owner setting masks the owner name, while the account ID
  // stays plain although its user setting is "True", because the mode picks the admin one. In the
  // last row every owner setting is "True", yet nothing is masked as the mode is unreadable.
  const struct {
    const char* mode;  // null: unreadable
    const char* hideOwnerAdmin;
    const char* hideOwnerUser;
    const char* hideAccountUser;
    // `owner` is also the expectation for the billing ID box.
    bool owner, account;
  } cases[] = {
      {"Administrator", "True", "False", "True", true, false},
      {"User", "True", "False", "True", false, true},
      {"User", "False", "True", "False", true, false},
      {nullptr, "True", "True", "True", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "unreadable") + " " + c.hideOwnerAdmin + c.hideOwnerUser);
    Set("AccountMode", c.mode);
    Set("HideJobOwnerName_Admin", c.hideOwnerAdmin);
    Set("HideJobOwnerName_User", c.hideOwnerUser);
    Set("HideAccountID_Admin", "False");
    Set("HideAccountID_User", c.hideAccountUser);
    // The windows are shared by all rows and the boxes never remove a mask, so one left by the
    // previous row has to be cleared here.
    for (HWND window : {owner_, billing_, account_}) SendMessageW(window, EM_SETPASSWORDCHAR, 0, 0);
    CEditBox_JobOwnerName_Popup owner(nullptr, &model_, dialog_, "EDT_D030_JobOwnerName_Popup");
    CEditBox_BillingID_Popup billing(nullptr, &model_, dialog_, "EDT_D030_BillingID_Popup");
    CEditBox_AccountID_Popup account(nullptr, &model_, dialog_, "EDT_D030_AccountID_Popup");
    for (CEditBox* box : std::initializer_list<CEditBox*>{&owner, &billing, &account}) {
      ASSERT_TRUE(box->Initialize(nullptr));
      box->InitDisplay(nullptr);
    }
    // EM_GETPASSWORDCHAR returns 0 when no password character is set.
    EXPECT_EQ(SendMessageW(owner_, EM_GETPASSWORDCHAR, 0, 0), c.owner ? u'*' : 0);
    EXPECT_EQ(SendMessageW(billing_, EM_GETPASSWORDCHAR, 0, 0), c.owner ? u'*' : 0);
    EXPECT_EQ(SendMessageW(account_, EM_GETPASSWORDCHAR, 0, 0), c.account ? u'*' : 0);
  }
}

// The owner name enables OK as it is typed, where the job is identified by
// it and the name is required.
TEST_F(EnterUserDetailsTest, TheOwnerNameEnablesOkWhereItIsRequired) {
  // With "SelectAccountingID" unreadable, an empty name still disables OK. With "AccountSpecify"
  // unreadable, the rule applies all the same because "JobOwnerName_Popup" can be read.
  const struct {
    const char* specify;  // null: unreadable
    const char* select;   // null: unreadable
    const char16_t* text;
    // When false, OK must keep whatever state it had, and `enabled` is not looked at.
    bool applies;
    bool enabled;
  } cases[] = {
      {"JobOwner", "UserID", u"", true, false},    {"JobOwner", "UserID", u"ann", true, true},
      {"JobOwner", "AccountID", u"", true, true},  {"JobOwner", "None", u"", true, true},
      {"JobOwner", nullptr, u"", true, false},     {nullptr, "UserID", u"", true, false},
      {"BillingID", "UserID", u"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.specify ? c.specify : "unreadable") + " " + (c.select ? c.select : "unreadable") +
                 (c.text[0] ? " filled" : " empty"));
    Set("AccountSpecify", c.specify);
    Set("SelectAccountingID", c.select);
    CEditBox_JobOwnerName_Popup box(nullptr, &model_, dialog_, "EDT_D030_JobOwnerName_Popup");
    ASSERT_TRUE(box.Initialize(nullptr));
    box.InitDisplay(nullptr);
    // Starting from both states shows that the box really sets OK: an empty required name must
    // disable an enabled button and leave a disabled one so. Where the rule does not apply, each
    // starting state has to survive the typing.
    for (const BOOL before : {TRUE, FALSE}) {
      EnableWindow(ok_, before);
      Type(box, owner_, c.text);
      EXPECT_EQ(IsWindowEnabled(ok_) != FALSE, c.applies ? c.enabled : before != FALSE);
    }
  }
}

// Under billing-ID identification the billing ID enables OK and its
// password as it holds text.
TEST_F(EnterUserDetailsTest, TheBillingIdEnablesOkAndItsPassword) {
  Set("AccountSpecify", "BillingID");
  CEditBox_BillingID_Popup box(nullptr, &model_, dialog_, "EDT_D030_BillingID_Popup");
  ASSERT_TRUE(box.Initialize(nullptr));
  box.InitDisplay(nullptr);
  // OK and the password start out enabled, so it is the following steps, emptying and refilling
  // the box, that show them being switched.
  Type(box, billing_, u"B1");
  EXPECT_TRUE(IsWindowEnabled(ok_));
  EXPECT_TRUE(IsWindowEnabled(password_));
  Type(box, billing_, u"");
  EXPECT_FALSE(IsWindowEnabled(ok_));
  EXPECT_FALSE(IsWindowEnabled(password_));
  // The label is found through the "Title" resource and follows the password box.
  EXPECT_FALSE(IsWindowEnabled(title_));
  // Identified by the owner name: the billing ID leaves OK alone.
  Set("AccountSpecify", "JobOwner");
  // OK is still disabled from the empty text above. "B2" would enable it if the rule applied; the
  // password follows the text regardless of the identification.
  Type(box, billing_, u"B2");
  EXPECT_FALSE(IsWindowEnabled(ok_));
  EXPECT_TRUE(IsWindowEnabled(password_));
}

// The button's handler dims OK over the main handler's state.
TEST_F(EnterUserDetailsTest, TheOkButtonsHandlerDimsAnEmptyRequiredIdentification) {
  Kppf::testing::FakeCstScript script;
  // The 3 is the main handler's answer and is expected back unchanged whenever the rule does not
  // dim.
  script.featureStates["OK"] = 3;
  // Declared before the button, so it is destroyed after the button's handler that was constructed
  // with it.
  Kppf::testing::FakeCstHandler main(script, nullptr);
  model_.main = &main;
  CButton_EnterUserDetailsOk button(nullptr, &model_, dialog_, "BTN_D030_OK", "DLG_D030_EnterUserDetails");
  EXPECT_TRUE(button.Initialize(nullptr));
  ASSERT_NE(button.GetCstHandler(), nullptr);
  Set("AccountSpecify", "BillingID");
  // "BillingID_Popup" is still the empty string from PromptModel, so the main handler's 3 is
  // replaced by 8, the dimmed state.
  EXPECT_EQ(button.GetCstHandler()->GetFeatureState("OK"), 8);
  Set("BillingID_Popup", "B1");
  // The same handler now answers differently without being initialised again, since it reads the
  // model at each call.
  EXPECT_EQ(button.GetCstHandler()->GetFeatureState("OK"), 3);
  EXPECT_TRUE(button.Initialize(nullptr));  // once
}

// Opening the prompt picks the identification from the account selection
// and, when the previous entries are not to be shown, resets them.
TEST_F(EnterUserDetailsTest, TheOpeningPreparesTheModel) {
  // The reset reaches a feature by way of the layout, the control's bound features and the
  // default, so all three are scripted.
  model_.layout["DLG_D030_EnterUserDetails"] = {"EDT_D030_JobOwnerName_Popup"};
  model_.boundFeatures["EDT_D030_JobOwnerName_Popup"] = {"JobOwnerName_Popup"};
  model_.featureAttributes[{"JobOwnerName_Popup", "DefaultOption"}] = {""};
  Set("JobOwnerName_Popup", "previous");
  Set("AccountMode", "User");
  Set("DisplayPreviousAccountSettings_User", "False");
  Set("AccountIDSelection", "UserID_AccountID");
  // Starts at the other identification, so that "JobOwner" afterwards can only come from the
  // opening.
  Set("AccountSpecify", "BillingID");
  CDlgEnterUserDetails dialog(nullptr, &model_, "DLG_D030_EnterUserDetails", true);
  dialog.AttachWindow(dialog_);
  CMsgInfo init(WM_INITDIALOG, 0, 0, dialog_);
  // Called directly, without a running dialog; the window was attached beforehand.
  dialog.OnInitDialog(init);
  EXPECT_EQ(model_.current["AccountSpecify"], "JobOwner");
  // "previous" gives way to the single empty default because the "User" mode's display setting is
  // "False".
  EXPECT_EQ(model_.current["JobOwnerName_Popup"], "");
}

}  // namespace
}  // namespace sheetui
