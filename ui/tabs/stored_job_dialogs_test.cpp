/*
 * Runs the stored-job dialogs modally against a scripted user and checks how they close, which
 * message boxes appear and what the edits hold afterwards. The fixture loads a sheet description
 * and a resource module with two extra dialog templates, and each test sets model options before
 * it opens a dialog. The script must be queued before Open, because Open returns only when the
 * dialog has ended. Message boxes are recorded by the simulated system and cleared before each
 * opening, so the counts belong to that opening alone.
 */
#include "ui/tabs/stored_job_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_script.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;

// The sample print and private mailbox dialogs with their edits; the
// secure print dialog is the sheets' own (no controls).
constexpr int kUserIdItem = 2901;
constexpr int kPasscodeItem = 2903;
constexpr int kPasscodeTitle = 2904;

// Both dialogs with edits use control 2901 for the user ID, so one constant serves them. The edit
// names share the prefix "EDT_D092_" and differ in the feature name, which the passcode relies on
// to find its user-ID neighbour. The user ID defaults to empty.
const char kDialogEntries[] = R"kp(
*Feature: SecurePrintUserID
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *InputType: Text
    *MaxLength: 8
    *DefaultOption: ""
}
*Dialog: DLG_D003_SamplePrint
{
    *Resource: RESDLL.SheetRes.980
    *EditBox: EDT_D003_SecurePrintUserID
    {
        *Resource: RESDLL.SheetRes.2901
        *Title: RESDLL.SheetRes.2902
        *Feature: SecurePrintUserID
    }
}
*Dialog: DLG_D092_PrivateMailBox
{
    *Resource: RESDLL.SheetRes.981
    *EditBox: EDT_D092_SecurePrintUserID
    {
        *Resource: RESDLL.SheetRes.2901
        *Title: RESDLL.SheetRes.2902
        *Feature: SecurePrintUserID
    }
    *EditBox: EDT_D092_SecurePrintPasscode
    {
        *Resource: RESDLL.SheetRes.2903
        *Title: RESDLL.SheetRes.2904
        *Feature: SecurePrintPasscode
    }
}
*Dialog: DLG_D093_PublicMailBox
{
    *Resource: RESDLL.SheetRes.960
}
)kp";

// The control numbers must agree with the "*Resource" and "*Title" entries above, or the edits
// find no window. Buttons 1 and 2 are IDOK and IDCANCEL, the commands the script presses.
const char kDialogTemplates[] = R"kp(
RESOURCE DIALOG 980 LINES END_DIALOG
DIALOG 0 0 220 90
CAPTION "Sample Print"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
FONT 9 "Segoe UI"
CONTROL 2902 Static "User ID" 7 7 60 8
CONTROL 2901 Edit "" 70 7 100 12 STYLE WS_TABSTOP
CONTROL 1 Button "OK" 109 69 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 163 69 50 14 STYLE WS_TABSTOP
END_DIALOG

RESOURCE DIALOG 981 LINES END_DIALOG
DIALOG 0 0 220 90
CAPTION "Private Mailbox"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
FONT 9 "Segoe UI"
CONTROL 2902 Static "User ID" 7 7 60 8
CONTROL 2901 Edit "" 70 7 100 12 STYLE WS_TABSTOP
CONTROL 2904 Static "Passcode" 7 25 60 8
CONTROL 2903 Edit "" 70 25 100 12 STYLE WS_TABSTOP
CONTROL 1 Button "OK" 109 69 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 163 69 50 14 STYLE WS_TABSTOP
END_DIALOG
)kp";

// "JobType" held at its default by the customisation.
const char kJobTypeLocked[] = R"kp(
*CustomizedDriver: True
*Feature: JobType
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: NormalPrint
}
)kp";

// Shared setup and helpers: a loaded model, message boxes that answer themselves, and dialogs made
// through the factory as the program makes them.
class StoredJobDialogTest : public testing::SheetTest {
 protected:
  // A fatal assertion inside Load returns from Load alone; the wrapper makes it end SetUp too.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Load("")); }
  // Takes further description text, so a derived fixture can add customisation to the same
  // dialogs.
  void Load(const std::string& extra) {
    ASSERT_NO_FATAL_FAILURE(LoadSheets(std::string(kDialogEntries) + extra));
    // The module is written with the fixture's own resources first and the two templates after
    // them, so the sheets' dialogs stay available beside the new ones.
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPSHEET.DLL"),
                                   std::string(testing::kSheetFixtureModule) + kDialogTemplates);
    // Each message box is answered with IDOK at once, so the scripts need no step for it and cover
    // the dialog alone.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }

  // Makes a dialog by its description name and gives it the test's owner window. Null when the
  // factory returns nothing or something that is not a CDspDlg.
  std::unique_ptr<CDspDlg> Make(const char* name) {
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, name);
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    if (!dialog) return nullptr;
    // Ownership moves only after the cast has succeeded; on the early return above, the base
    // pointer still deletes the object.
    made.release();
    dialog->SetParentInfo(OwnerWindow());
    return std::unique_ptr<CDspDlg>(dialog);
  }

  // The string `id` of the model's string modules (not empty, or the test
  // could not tell the messages apart).
  std::u16string String(UINT id) {
    // The results of both calls are not looked at: a failure in either leaves the text empty,
    // which the expectation below reports with the id.
    std::u16string dlls, text;
    data_.GetResourceDllName("String", dlls);
    data_.LoadStringFromDlls(dlls, id, text);
    EXPECT_FALSE(text.empty()) << id;
    return text;
  }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    // Captions come in the order the boxes were shown, which the tests use to tell the first
    // message from a later one.
    for (const auto& box : sys_->messageBoxes().Shown()) captions.push_back(box.caption);
    return captions;
  }
  static std::u16string Text(HWND dialog, int item) {
    // Holds up to 63 characters and the terminator; longer text would be cut.
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, item, text, 64);
    return text;
  }
};

TEST_F(StoredJobDialogTest, TheFactoryMakesTheFourDialogs) {
  // CDlgSamplePrint derives from CDlgSecurePrint, so this cast alone would also accept a sample
  // print dialog; the same holds for the private and public mailbox casts below. Each temporary
  // dialog lives until its comparison is done.
  EXPECT_NE(dynamic_cast<CDlgSecurePrint*>(Make("DLG_D002_SecurePrint").get()), nullptr);
  EXPECT_NE(dynamic_cast<CDlgSamplePrint*>(Make("DLG_D003_SamplePrint").get()), nullptr);
  EXPECT_NE(dynamic_cast<CDlgPrivateMailbox*>(Make("DLG_D092_PrivateMailBox").get()), nullptr);
  EXPECT_NE(dynamic_cast<CDlgPublicMailbox*>(Make("DLG_D093_PublicMailBox").get()), nullptr);
}

// OK with an empty user ID keeps the secure and sample print dialogs open
// only under QWL (message 07); the mailbox dialogs never ask.
TEST_F(StoredJobDialogTest, OkWantsAUserIdOnlyUnderQwl) {
  ASSERT_EQ(data_.SetCurrentOption("MinDigitPasscode", "0"), S_OK);  // no passcode asked for
  // Each row differs from an asking one in a single respect: the PDL, the user ID or the dialog.
  // The private mailbox row also has an empty user ID, which disables its passcode, so the
  // passcode cannot hold the dialog open.
  const struct Case {
    const char* dialog;
    const char* pdl;
    const char* userId;
    bool asks;
  } cases[] = {
      {"DLG_D002_SecurePrint", "QWL", "", true},     {"DLG_D002_SecurePrint", "PCL", "", false},
      {"DLG_D002_SecurePrint", "PS", "", false},     {"DLG_D002_SecurePrint", "QWL", "ann", false},
      {"DLG_D003_SamplePrint", "QWL", "", true},     {"DLG_D003_SamplePrint", "PCL", "", false},
      {"DLG_D093_PublicMailBox", "QWL", "", false},  {"DLG_D092_PrivateMailBox", "QWL", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.pdl + " '" + c.userId + "'");
    ASSERT_EQ(data_.SetCurrentOption("PDLKind", c.pdl), S_OK);
    // Set before opening, since the dialog saves the user ID while it initialises.
    ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", c.userId), S_OK);
    std::unique_ptr<CDspDlg> dialog = Make(c.dialog);
    ASSERT_NE(dialog, nullptr);
    sys_->messageBoxes().Clear();
    ModalScript script = ModalScript::Dialog();
    script.PressOK();
    if (c.asks) script.PressCancel();  // the refused OK leaves the dialog open
    sys_->uiScript().QueueAnswer(script);
    // For ("DLG_D002_SecurePrint", "QWL", "") the first OK is refused and the following Cancel
    // ends the dialog, giving IDCANCEL. Had OK been accepted, the result would be IDOK.
    EXPECT_EQ(dialog->Open(), c.asks ? IDCANCEL : IDOK);
    const std::vector<std::u16string> captions = Captions();
    if (c.asks) {
      ASSERT_FALSE(captions.empty());
      // Only the first caption is compared: the Cancel that follows a refused OK finds the saved
      // user ID empty as well and adds message 16 after this one.
      EXPECT_EQ(captions.front(), String(4011));
    } else {
      EXPECT_TRUE(captions.empty());
    }
  }
}

// Cancel of a dialog opened without a user ID under QWL tells the job type
// goes back to normal print; opened with one, or under another PDL, it
// cancels silently. The dialog itself leaves "JobType" alone.
TEST_F(StoredJobDialogTest, CancelWithoutAUserIdUnderQwlTellsTheJobTypeGoesBack) {
  const struct Case {
    const char* dialog;
    const char* pdl;
    const char* userId;
    bool tells;
  } cases[] = {
      {"DLG_D002_SecurePrint", "QWL", "", true},      {"DLG_D003_SamplePrint", "QWL", "", true},
      {"DLG_D002_SecurePrint", "QWL", "ann", false},  {"DLG_D002_SecurePrint", "PCL", "", false},
      {"DLG_D093_PublicMailBox", "QWL", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.pdl + " '" + c.userId + "'");
    ASSERT_EQ(data_.SetCurrentOption("PDLKind", c.pdl), S_OK);
    ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", c.userId), S_OK);
    // A value other than "NormalPrint", so that a dialog which changed the job type itself would
    // be caught at the end of the case.
    ASSERT_EQ(data_.SetCurrentOption("JobType", "SecurePrint"), S_OK);
    std::unique_ptr<CDspDlg> dialog = Make(c.dialog);
    ASSERT_NE(dialog, nullptr);
    sys_->messageBoxes().Clear();
    sys_->uiScript().QueueAnswer(ModalScript::Dialog().PressCancel());
    EXPECT_EQ(dialog->Open(), IDCANCEL);
    const auto boxes = sys_->messageBoxes().Shown();
    if (c.tells) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, String(4127));
      // Searched for rather than compared whole, because the message also lists the setting that
      // goes back.
      EXPECT_NE(boxes[0].text.find(String(4128)), std::u16string::npos);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(data_.Option("JobType"), "SecurePrint");
  }
}

// The user ID the dialog opened with counts, not the one typed since.
TEST_F(StoredJobDialogTest, CancelLooksAtTheUserIdTheDialogOpenedWith) {
  ASSERT_EQ(data_.SetCurrentOption("PDLKind", "QWL"), S_OK);
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", ""), S_OK);
  std::unique_ptr<CDspDlg> dialog = Make("DLG_D003_SamplePrint");
  ASSERT_NE(dialog, nullptr);
  sys_->messageBoxes().Clear();
  // The saved ID is "" when the dialog opens and stays so while "ann" is typed, so Cancel shows
  // its one message. A decision on the typed text would show none.
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog()
          .Do("type a user ID", [](HWND window) { SetDlgItemTextW(window, kUserIdItem, u"ann"); })
          .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(Captions(), std::vector<std::u16string>{String(4127)});
  // The dialog object outlives its window, so the saved ID can still be read after Open.
  EXPECT_EQ(static_cast<CDlgStoredJob*>(dialog.get())->GetSavedUserId(), u"");
}

class LockedJobTypeTest : public StoredJobDialogTest {
 protected:
  // Calls Load directly in place of the base SetUp, so the description is loaded once, with the
  // lock in it.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Load(kJobTypeLocked)); }
};

// Same options as the first telling row of the cancel test; the locked "JobType" is the one
// difference, so the silence comes from it.
TEST_F(LockedJobTypeTest, AJobTypeThatCannotChangeCancelsSilently) {
  ASSERT_EQ(data_.SetCurrentOption("PDLKind", "QWL"), S_OK);
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", ""), S_OK);
  std::unique_ptr<CDspDlg> dialog = Make("DLG_D002_SecurePrint");
  ASSERT_NE(dialog, nullptr);
  sys_->messageBoxes().Clear();
  sys_->uiScript().QueueAnswer(ModalScript::Dialog().PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
}

// With four digits wanted, a three-digit passcode keeps the dialog open
// with message 54 and its previous text; four digits close it.
TEST_F(StoredJobDialogTest, AShortPasscodeKeepsTheMailboxOpen) {
  ASSERT_EQ(data_.SetCurrentOption("MinDigitPasscode", "4"), S_OK);
  // A user ID is needed here: with an empty one the passcode would be disabled and any length
  // would pass.
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", "ann"), S_OK);
  // The starting text has two digits, itself under the minimum of four. It comes back after the
  // refusal all the same, since the restored text is not checked again.
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintPasscode", "98"), S_OK);
  std::unique_ptr<CDspDlg> dialog = Make("DLG_D092_PrivateMailBox");
  ASSERT_NE(dialog, nullptr);
  sys_->messageBoxes().Clear();
  std::u16string afterRefusal;
  bool focusKept = false;
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog()
          .Do("type three digits", [](HWND window) { SetDlgItemTextW(window, kPasscodeItem, u"123"); })
          .PressOK()
          .Do("look",
              [&](HWND window) {
                // Read while the dialog is open, because its window is gone once Open returns; the
                // expectations below use the captured copies.
                afterRefusal = Text(window, kPasscodeItem);
                focusKept = GetFocus() == GetDlgItem(window, kPasscodeItem);
              })
          .Do("type four digits", [](HWND window) { SetDlgItemTextW(window, kPasscodeItem, u"1234"); })
          .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  // Exactly one message: "123" is refused once, with no second check set off by the returning
  // focus or text, and "1234" passes silently.
  EXPECT_EQ(Captions(), std::vector<std::u16string>{String(4024)});
  EXPECT_EQ(afterRefusal, u"98");
  EXPECT_TRUE(focusKept);
}

// Clearing the user ID empties and disables the passcode and its title; a
// disabled passcode is accepted whatever it holds.
TEST_F(StoredJobDialogTest, ADisabledPasscodePassesAnything) {
  ASSERT_EQ(data_.SetCurrentOption("MinDigitPasscode", "4"), S_OK);
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintUserID", "ann"), S_OK);
  // One digit against a minimum of four, so the passcode would be refused if it were enabled.
  ASSERT_EQ(data_.SetCurrentOption("SecurePrintPasscode", "1"), S_OK);
  std::unique_ptr<CDspDlg> dialog = Make("DLG_D092_PrivateMailBox");
  ASSERT_NE(dialog, nullptr);
  sys_->messageBoxes().Clear();
  bool passcodeEnabled = true;
  bool titleEnabled = true;
  bool accepted = false;
  bool enabledAgain = false;
  sys_->uiScript().QueueAnswer(ModalScript::Dialog()
                                   .Do("clear the user ID",
                                       [&](HWND window) {
                                         // Control 1 is the passcode, second in the description
                                         // after the user ID; its name is checked after the dialog
                                         // has closed.
                                         SetDlgItemTextW(window, kUserIdItem, u"");
                                         // The lock holds over the passcode's refresh.
                                         dialog->GetControl(1)->Refresh(nullptr);
                                         passcodeEnabled = IsWindowEnabled(GetDlgItem(window, kPasscodeItem));
                                         titleEnabled = IsWindowEnabled(GetDlgItem(window, kPasscodeTitle));
                                         // Two digits are still too few, so acceptance can come
                                         // only from the disabled window.
                                         SetDlgItemTextW(window, kPasscodeItem, u"12");
                                         accepted = dialog->GetControl(1)->Validate();
                                         // One character is enough to count as a user ID. The
                                         // refresh then lets the base state enable the edit and
                                         // its title, and nothing disables them again.
                                         SetDlgItemTextW(window, kUserIdItem, u"b");
                                         dialog->GetControl(1)->Refresh(nullptr);
                                         enabledAgain = IsWindowEnabled(GetDlgItem(window, kPasscodeItem)) &&
                                                        IsWindowEnabled(GetDlgItem(window, kPasscodeTitle));
                                       })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(dialog->GetControl(1)->GetName(), "EDT_D092_SecurePrintPasscode");
  EXPECT_FALSE(passcodeEnabled);
  EXPECT_FALSE(titleEnabled);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(enabledAgain);
  // "12" was let through by the check without message 54, not refused and then ignored.
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
}

}  // namespace
}  // namespace sheetui
