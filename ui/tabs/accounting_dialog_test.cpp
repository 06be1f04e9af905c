/*
 * Runs the accounting dialog's controls against a scripted data manager and test windows, and
 * checks what reaches the windows, the display information, the model and the message boxes. The
 * two text functions are tested on plain tables. The other tests share a fixture that makes a
 * dialog with two edits and a title, and whose model binds the layout items to features with small
 * limits. A control is opened or initialised first, then driven by typed text or direct calls.
 * Scripted constraint handlers stand behind the combo boxes where a test needs their answers.
 */
#include "ui/tabs/accounting_dialog.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_fixture.h"
#include "framework/constraints/cst_rule.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_constraint_engine.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using Write = testing::ScriptedDataMgr::Write;

// The limits lie on and just beside character boundaries in code pages with one-byte and two-byte
// characters, because the cut counts encoded bytes and not UTF-16 units.
TEST(LoginName, TheCutKeepsWholeCharactersWithinTheBytes) {
  const struct {
    const char16_t* name;
    UINT codePage;
    uint32_t maxBytes;
    const char16_t* cut;
  } cases[] = {
      {u"\u3042\u3044\u3046", 932, 5, u"\u3042\u3044"},  // a third character would need 6
      {u"\u3042\u3044\u3046", 932, 6, u"\u3042\u3044\u3046"},
      {u"AB\u3042", 932, 3, u"AB"},                       // never half of one
      {u"AB\u3042", 932, 4, u"AB\u3042"},
      {u"\uFF71\uFF72\uFF73", 932, 2, u"\uFF71\uFF72"},   // half-width katakana: one byte each
      {u"administrator", 1252, 5, u"admin"},
      {u"anna", 1252, 0, u""},
      {u"\uD55C\uAE00", 949, 3, u"\uD55C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.name) + " cp " + std::to_string(c.codePage) + " " + std::to_string(c.maxBytes));
    EXPECT_EQ(CutLoginName(c.name, c.codePage, c.maxBytes), c.cut);
  }
}

// The two conditions are crossed: blanks fail although their characters are accepted, and the
// empty text passes only when the character check does.
TEST(OwnerNameText, BlanksAloneAreRefused) {
  const struct {
    const char16_t* text;
    bool characters;
    bool valid;
  } cases[] = {{u"   ", true, false}, {u"\t", true, false}, {u"", true, true},      {u"a b", true, true},
               {u"ann", false, false}, {u"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text));
    EXPECT_EQ(IsValidOwnerNameText(c.text, c.characters), c.valid);
  }
}

// Control IDs that join the model's GetResource to the fixture's windows: a box finds its window
// only if both sides use the same number.
constexpr UINT kBoxItem = 2930;
constexpr UINT kPasswordItem = 2931;
constexpr UINT kPasswordTitle = 2932;

// The accounting variables the boxes are bound to, with their limits.
class AccountingModel : public testing::ScriptedDataMgr {
 public:
  AccountingModel() {
    // All four edits start on kBoxItem. GetResource below moves the billing password to its own
    // window, while the owner-name password shares the first edit; the tests open one box at a
    // time.
    for (const char* item : {"EDT_D001_JobOwnerName", "EDT_D001_BillingID", "EDT_D001_JobOwnerNamePassword",
                             "EDT_D001_BillingIDPassword"})
      resources[item] = kBoxItem;
    itemFeatures["EDT_D001_JobOwnerName"] = "JobOwnerName_User";
    itemFeatures["EDT_D001_BillingID"] = "BillingID_User";
    itemFeatures["EDT_D001_JobOwnerNamePassword"] = "JobOwnerNamePassword_User";
    itemFeatures["EDT_D001_BillingIDPassword"] = "BillingIDPassword_User";
    itemFeatures["CMB_D001_AccountingSystem"] = "AccountingSystem";
    itemFeatures["CMB_D001_SpecifyJobOwnerName"] = "SpecifyJobOwnerName_User";
    // A limit of 8 is short enough that names such as "administrator" are cut. Only the owner-name
    // password also has a minimum here; the billing password's comes from "MinDigitPasscode".
    for (const char* feature : {"JobOwnerName_User", "BillingID_User", "JobOwnerName_LoginName"})
      featureAttributes[{feature, "*MaxLength:"}] = {"8"};
    featureAttributes[{"JobOwnerNamePassword_User", "*MaxLength:"}] = {"8"};
    featureAttributes[{"JobOwnerNamePassword_User", "*MinLength:"}] = {"4"};
    featureAttributes[{"BillingIDPassword_User", "*MaxLength:"}] = {"8"};
    AddOption("AccountingSystem", "None");
    AddOption("AccountingSystem", "Standard");
    AddOption("AccountingSystem", "UseTool");
    // The starting values satisfy the checks, and "UseTool" with "KP" is the one pair for which
    // the tool can stay selected.
    current = {{"JobOwnerName_User", "ann"},          {"BillingID_User", "B100"},
               {"JobOwnerNamePassword_User", "9999"}, {"BillingIDPassword_User", "12345"},
               {"AccountingSystem", "UseTool"},       {"pfsst_FeatureSet", "KP"},
               {"MinDigitPasscode", "4"},             {"AccountMode", "User"}};
  }
  // Listed from itemFeatures, so a test that rebinds an item also changes the features reported.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    for (const auto& [item, feature] : itemFeatures) list.push_back(feature);
    return S_OK;
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module.clear();
    // With withTitle off, the title request falls through to the scripted base, which has no title
    // entry from this model.
    if (item == "EDT_D001_BillingIDPassword" && kind == "Title" && withTitle) {
      id = kPasswordTitle;
      return true;
    }
    if (item == "EDT_D001_BillingIDPassword" && kind == "Resource") {
      id = kPasswordItem;
      return true;
    }
    return ScriptedDataMgr::GetResource(item, kind, module, id);
  }
  // Null until a test sets main. The combo's handler keeps this pointer, so the scripted handler
  // has to outlive the combo.
  Kppf::ICstHandler* GetConstraintSide() override { return main; }
  bool withTitle = true;
  Kppf::ICstHandler* main = nullptr;
};

class AccountingTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    // Every message box is answered with OK at once, so a refused value does not stop the test.
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // The dialog class provides the DWLP_USER slot from which IsUserRule reads the page.
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
    box_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kBoxItem, RECT{0, 0, 100, 20}, u"", u"EDIT");
    password_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasswordItem, RECT{0, 30, 100, 50}, u"", u"EDIT");
    title_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasswordTitle, RECT{0, 60, 100, 80}, u"Password", u"STATIC");
    // The captions tell the messages apart, which lets the tests identify one by its caption
    // alone.
    model_.dllStrings = {{4026, u"caption 55"}, {4027, u"%1 %2"}, {4036, u"caption 75"}, {4037, u"text 75"},
                         {4024, u"caption 54"}, {4025, u"text 54"}};
  }
  void Type(CEditBox& box, HWND window, const std::u16string& text) {
    // The text must be in the window before the notification goes out, because the message carries
    // only the window's handle and the box reads the text from there.
    SetWindowTextW(window, text.c_str());
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_UPDATE), reinterpret_cast<LPARAM>(window),
                    dialog_);
    box.OnCommand(update);
  }
  static std::u16string Shown(HWND window) {
    // Holds 63 characters and the terminator, more than any text these tests show.
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
  }
  // In the order shown since the list was last cleared, so an empty result also proves that no
  // message appeared.
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const auto& box : system_->messageBoxes().Shown()) captions.push_back(box.caption);
    return captions;
  }
  template <class Box>
  void Open(Box& box) {
    // A fatal assertion only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well. Initialize binds the display information that InitDisplay then needs.
    ASSERT_TRUE(box.Initialize(nullptr));
    box.InitDisplay(nullptr);
  }

  HWND dialog_ = nullptr;
  HWND box_ = nullptr;
  HWND password_ = nullptr;
  HWND title_ = nullptr;
  AccountingModel model_;
};

TEST_F(AccountingTest, TheOwnerNamePasswordIsEmptyOrLongEnough) {
  CEditBox_JobOwnerNamePassword box(nullptr, &model_, dialog_, "EDT_D001_JobOwnerNamePassword");
  ASSERT_NO_FATAL_FAILURE(Open(box));
  const struct {
    const char16_t* text;
    // The lengths 3 and 4 lie around the minimum, 8 and 9 around the maximum, and the empty text
    // is the exception to the minimum.
    bool valid;
  } cases[] = {{u"123", false}, {u"", true}, {u"1234", true}, {u"12345678", true}, {u"123456789", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text));
    EXPECT_EQ(box.IsTextValid(c.text), c.valid);
  }
}

// Clearing the billing ID disables its password and title; typing enables
// them; a text past the byte limit is cut.
TEST_F(AccountingTest, TheBillingIdSwitchesItsPassword) {
  CEditBox_BillingID box(nullptr, &model_, dialog_, "EDT_D001_BillingID");
  ASSERT_NO_FATAL_FAILURE(Open(box));
  // The box starts with "B100", so the empty text is a real change. It must also reach the display
  // information, although StoreText only sets that directly for a text that is not empty.
  Type(box, box_, u"");
  EXPECT_FALSE(IsWindowEnabled(password_));
  EXPECT_FALSE(IsWindowEnabled(title_));
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"");
  Type(box, box_, u"B");
  EXPECT_TRUE(IsWindowEnabled(password_));
  EXPECT_TRUE(IsWindowEnabled(title_));
  // Ten bytes against a limit of 8. The window and the display information are both checked, since
  // the cut has to be written to each.
  Type(box, box_, u"B123456789");
  EXPECT_EQ(Shown(box_), u"B1234567");
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"B1234567");
  EXPECT_FALSE(box.IsTextValid(u"   "));
  EXPECT_TRUE(box.IsTextValid(u""));
}

TEST_F(AccountingTest, WithoutThePasswordTitleNothingIsSwitched) {
  // The password is found but its title is not. Both windows start enabled, so still being enabled
  // after the empty text shows that neither was touched.
  model_.withTitle = false;
  CEditBox_BillingID box(nullptr, &model_, dialog_, "EDT_D001_BillingID");
  ASSERT_NO_FATAL_FAILURE(Open(box));
  Type(box, box_, u"");
  EXPECT_TRUE(IsWindowEnabled(password_));
  EXPECT_TRUE(IsWindowEnabled(title_));
}

// With four digits wanted, a typed three-character password is refused
// with message 55 before the dialog can be left, even while the model still
// holds a long one; a disabled password is never refused.
TEST_F(AccountingTest, AShortBillingPasswordIsRefusedUnlessDisabled) {
  CEditBox_BillingIDPassword box(nullptr, &model_, dialog_, "EDT_D001_BillingIDPassword");
  ASSERT_NO_FATAL_FAILURE(Open(box));
  // Confirms that the model's GetResource led the box to the second edit; the focus and text
  // checks below depend on it.
  ASSERT_EQ(box.GetWindow(), password_);
  EnableWindow(password_, TRUE);  // as the billing ID leaves it while it holds text
  EXPECT_TRUE(box.Validate());  // the stored 12345
  // Only the display information takes the three characters, while the model keeps "12345". A
  // check against the model would pass here.
  Type(box, password_, u"123");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"caption 55"});
  EXPECT_EQ(Shown(password_), u"12345");  // the previous text back
  EXPECT_EQ(GetFocus(), password_);
  Type(box, password_, u"1234");
  EXPECT_TRUE(box.Validate());
  // One character is too short, so the pass that follows can only come from the disabled window.
  Type(box, password_, u"1");
  EnableWindow(password_, FALSE);
  EXPECT_TRUE(box.Validate());
  // Still the single message from the first refusal: neither the four-character value nor the
  // disabled field added one.
  EXPECT_EQ(system_->messageBoxes().Shown().size(), 1u);
  // No minimum: anything passes.
  model_.current["MinDigitPasscode"] = "0";
  // Enabled again so that the empty value passes because of the minimum of 0 and not because the
  // window is disabled.
  EnableWindow(password_, TRUE);
  Type(box, password_, u"");
  EXPECT_TRUE(box.Validate());
}

// The login-name box shows the user's name read-only and is always
// accepted; without a name it shows string 13076. Other owner-name boxes
// stay writable and refuse blanks.
TEST_F(AccountingTest, TheLoginNameBoxShowsTheUserCut) {
  // Rebound before the box is made, so that it opens on the login-name feature with the same limit
  // of 8 bytes.
  model_.itemFeatures["EDT_D001_JobOwnerName"] = "JobOwnerName_LoginName";
  model_.current["JobOwnerName_LoginName"] = "";
  model_.strings[kUnknownLoginNameString] = u"(unknown user)";
  const struct {
    const char16_t* user;
    const char16_t* shown;
  } cases[] = {{u"administrator", u"administ"}, {u"ann", u"ann"}, {u"", u"(unknown user)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.user));
    // Set before each new box, because the name is fetched while the box's content is updated and
    // then kept in the box. "administrator" loses its last five letters; the empty name leads to
    // the string.
    system_->setUserName(c.user);
    CEditBox_JobOwnerName_Init box(nullptr, &model_, dialog_, "EDT_D001_JobOwnerName");
    ASSERT_NO_FATAL_FAILURE(Open(box));
    EXPECT_EQ(Shown(box_), c.shown);
    EXPECT_EQ(box.GetDspInfo()->GetText(), c.shown);
    EXPECT_NE(GetWindowLongPtrW(box_, GWL_STYLE) & ES_READONLY, 0);
    // Written past the box, straight into the window. The owner-name rule would refuse these
    // blanks, so the pass shows that the login-name binding skips it.
    SetWindowTextW(box_, u"   ");
    EXPECT_TRUE(box.Validate());
  }
  // The same class on an ordinary feature: it shows the model's value, stays writable, and applies
  // the rule to blanks.
  model_.itemFeatures["EDT_D001_JobOwnerName"] = "JobOwnerName_User";
  CEditBox_JobOwnerName_Init box(nullptr, &model_, dialog_, "EDT_D001_JobOwnerName");
  ASSERT_NO_FATAL_FAILURE(Open(box));
  EXPECT_EQ(Shown(box_), u"ann");
  EXPECT_EQ(GetWindowLongPtrW(box_, GWL_STYLE) & ES_READONLY, 0);
  SetWindowTextW(box_, u"   ");
  // Cleared so that the count below covers this one refusal.
  system_->messageBoxes().Clear();
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(system_->messageBoxes().Shown().size(), 1u);
}

// "UseTool" is offered only with the "KP" feature set and the tool
// installed; otherwise it is hidden and a current "UseTool" becomes "None".
TEST_F(AccountingTest, TheToolIsOfferedOnlyWhenItCanBeUsed) {
  // Each of the last two cases lacks one condition, which shows that neither the feature set nor
  // the installation is enough alone.
  const struct {
    const char* featureSet;
    bool installed;
    bool offered;
  } cases[] = {{"KP", true, true}, {"KP", false, false}, {"VZ", true, false}};
  Kppf::testing::FakeCstScript script;
  // The main handler answers for "Standard" only, so a "UseTool" entry in the result must come
  // from the combo's own handler.
  script.optionStates["AccountingSystem"] = {{"Standard", 0}};
  Kppf::testing::FakeCstHandler main(script, nullptr);
  model_.main = &main;
  int alive = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet) + (c.installed ? " installed" : " not installed"));
    model_.current["pfsst_FeatureSet"] = c.featureSet;
    // Put back for every case, because a case without the tool leaves "None" behind.
    model_.current["AccountingSystem"] = "UseTool";
    // Removes the registration of the case before, or "not installed" would still find the class.
    system_->com().UnregisterClass(Kppf::kAccountingToolClass);
    if (c.installed) {
      system_->com().RegisterClass(Kppf::kAccountingToolClass, CLSCTX_INPROC_SERVER, [&alive](REFIID iid, void** object) {
        auto* tool = new compat::testing::CountedObject(Kppf::kAccountingToolInterface, &alive);
        // A reference is held across QueryInterface and given back afterwards, so that the one
        // handed out in object belongs to the caller.
        tool->AddRef();
        const HRESULT hr = tool->QueryInterface(iid, object);
        tool->Release();
        return hr;
      });
    }
    // A new combo for each case, because the availability is asked once and then fixed in the
    // handler.
    CComboBox_AccountingSystem combo(nullptr, &model_, dialog_, "CMB_D001_AccountingSystem");
    EXPECT_TRUE(combo.Initialize(nullptr));
    ASSERT_NE(combo.GetCstHandler(), nullptr);
    EXPECT_EQ(combo.GetCstHandler()->IsToolAvailable(), c.offered);
    EXPECT_EQ(model_.current["AccountingSystem"], c.offered ? "UseTool" : "None");
    Kppf::CCstOptionsInfo options;
    EXPECT_TRUE(combo.GetCstHandler()->GetConstrainedOptions(nullptr, 0, "AccountingSystem", options));
    std::vector<std::pair<std::string, int32_t>> states;
    for (const auto& entry : options.GetList()) states.emplace_back(entry.option, entry.state);
    std::vector<std::pair<std::string, int32_t>> expected{{"Standard", 0}};
    // The hidden entry comes last, since it is added after the main handler's list. When the tool
    // can be used, the list stays exactly as the main handler gave it.
    if (!c.offered) expected.emplace_back("UseTool", Kppf::kCstActionHide);
    EXPECT_EQ(states, expected);
  }
  // The factory refers to the local counter alive, so it must not stay registered after this test
  // returns.
  system_->com().UnregisterClass(Kppf::kAccountingToolClass);
}

// A change of how the owner name is given is silent and empties the
// owner-name password of the current mode.
TEST_F(AccountingTest, TheOwnerNameSpecificationChangesSilentlyAndEmptiesThePassword) {
  Kppf::testing::FakeCstScript script;
  // Gives the main handler an explanation for this change, so that its evaluation succeeds and the
  // combo's handler gets to set the silent kind.
  script.explanations[{"SpecifyJobOwnerName_User", "UserName"}] = {3, {}, {}};
  Kppf::testing::FakeCstHandler main(script, nullptr);
  model_.main = &main;
  // "Unknown" covers the fallback: a mode that is not "Administrator" counts as the user's.
  const struct {
    const char* mode;
    const char* emptied;
  } cases[] = {{"User", "JobOwnerNamePassword_User"},
               {"Administrator", "JobOwnerNamePassword_Admin"},
               {"Unknown", "JobOwnerNamePassword_User"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    model_.current["AccountMode"] = c.mode;
    CComboBox_SpecifyJobOwnerName combo(nullptr, &model_, dialog_, "CMB_D001_SpecifyJobOwnerName");
    EXPECT_TRUE(combo.Initialize(nullptr));
    auto* handler = combo.GetCstHandler();
    ASSERT_NE(handler, nullptr);
    Kppf::CWhyCstInfo why;
    EXPECT_TRUE(handler->ApplyRulesAndClear(nullptr, 0, "SpecifyJobOwnerName_User", "UserName", why));
    EXPECT_EQ(why.GetKind(), Kppf::kCstSilentChange);
    Kppf::CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler->Solve(nullptr, 0, "SpecifyJobOwnerName_User", "UserName", solutions));
    EXPECT_TRUE(solutions.Contains(c.emptied, ""));
  }
  // The main handler reads the script live, so from here its solving fails. The combo's handler
  // must pass that on and leave the solutions empty, which means no password is emptied.
  script.defaultSolveResult = false;
  CComboBox_SpecifyJobOwnerName combo(nullptr, &model_, dialog_, "CMB_D001_SpecifyJobOwnerName");
  combo.Initialize(nullptr);
  Kppf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(combo.GetCstHandler()->Solve(nullptr, 0, "SpecifyJobOwnerName_User", "UserName", solutions));
  EXPECT_TRUE(solutions.GetSolutions().empty());
}

// OK refuses an empty job owner name only while its field is enabled.
TEST_F(AccountingTest, OkWantsTheEnabledOwnerName) {
  CDlgAccounting dialog(nullptr, &model_, "DLG_D001_Accounting", true);
  // OnOK looks for the owner-name field among the children of this window, so the dialog has to be
  // attached before the calls.
  dialog.AttachWindow(dialog_);
  const struct {
    const char16_t* text;
    bool enabled;
    bool refused;
  } cases[] = {{u"", true, true}, {u"ann", true, false}, {u"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text) + (c.enabled ? " enabled" : " disabled"));
    system_->messageBoxes().Clear();
    SetWindowTextW(box_, c.text);
    EnableWindow(box_, c.enabled ? TRUE : FALSE);
    // The focus starts on the other edit, so finding it on the owner name afterwards shows that
    // the refusal moved it there.
    SetFocus(password_);
    CMsgInfo ok(WM_COMMAND, IDOK, 0, dialog_);
    dialog.OnOK(ok);
    EXPECT_EQ(Captions(), c.refused ? std::vector<std::u16string>{u"caption 75"} : std::vector<std::u16string>{});
    EXPECT_EQ(GetFocus() == box_, c.refused);
  }
}

// In user mode on a page without the property kind, Defaults resets the
// five user options that differ from their defaults and empties the five
// user texts, and nothing else.
TEST_F(AccountingTest, UserDefaultsResetOnlyTheUsersAccountingVariables) {
  const char* options[] = {"AccountPopup_User", "DisplayPreviousAccountSettings_User", "HideJobOwnerName_User",
                           "HideAccountID_User", "SpecifyJobOwnerName_User"};
  // All five start away from their default. The two exceptions below then leave three options to
  // be written.
  for (const char* feature : options) {
    model_.featureAttributes[{feature, "DefaultOption"}] = {"Off"};
    model_.current[feature] = "On";
  }
  model_.current["HideAccountID_User"] = "Off";  // already at its default: not written
  model_.featureAttributes.erase({"AccountPopup_User", "DefaultOption"});  // no default: left
  CDspDlg page(nullptr, &model_, "DLG_D001_Accounting", false);
  // Attaching stores the page with the window, where the button finds it; the button itself is
  // given only the window.
  page.AttachWindow(dialog_);
  CButton_DefaultAccounting button(nullptr, &model_, dialog_, "BTN_D001_Defaults", "DLG_D001_Accounting");
  EXPECT_TRUE(button.IsUserRule());
  // Drops the writes made so far, so that the list below holds only what OnDefault does.
  model_.writes.clear();
  button.OnDefault();
  // The comparison is exact in content and order: three options, then the five texts, which are
  // written without looking at their current value. "AccountID_User" has no current value here and
  // is still written.
  EXPECT_EQ(model_.writes, (std::vector<Write>{{"DisplayPreviousAccountSettings_User", "Off"},
                                               {"HideJobOwnerName_User", "Off"},
                                               {"SpecifyJobOwnerName_User", "Off"},
                                               {"JobOwnerName_User", ""},
                                               {"JobOwnerNamePassword_User", ""},
                                               {"AccountID_User", ""},
                                               {"BillingID_User", ""},
                                               {"BillingIDPassword_User", ""}}));
  // Under the user rule the state comes back as given, without the base button's adjustment.
  EXPECT_EQ(button.AdjustStateForDataType(6), 6);
  // The administrator's mode, or a page with the property kind: the plain
  // button.
  model_.current["AccountMode"] = "Administrator";
  // The same button answers differently at once, because the rule reads the mode at every call.
  EXPECT_FALSE(button.IsUserRule());
  model_.current["AccountMode"] = "User";
  CDspDlg permitted(nullptr, &model_, "DLG_D001_Accounting", true);
  // Takes the place of the first page on the same window. The mode is "User" again, so only the
  // property kind can turn the rule off.
  permitted.AttachWindow(dialog_);
  EXPECT_FALSE(button.IsUserRule());
}

}  // namespace
}  // namespace sheetui
