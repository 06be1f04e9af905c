/*
 * Runs the form, address, mailbox and fax controls against a scripted data manager and, where a
 * control needs one, real windows. Browse tests queue dialog answers first and then read back the
 * settings and the recorded dialog calls. Address tests change an edit window's text, send the
 * notification by hand and look at the OK button. Fax tests load a fake library and read its log.
 * The callback's data manager outlives a single test, so the fax fixture clears it at the end.
 */
#include "ui/controls/form_address_controls.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/model/fax_library.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/proc_address.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/outside_library_helpers.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;

// Model::GetResource hands out these numbers and AddressTest gives them to its windows, which is
// how a control finds its own. Both OK buttons share kOkId.
constexpr UINT kEditId = 1860;
constexpr UINT kOkId = 1861;
constexpr UINT kUrlEditId = 1862;

// Supplies the settings, names and limits the controls ask for. The limits of 12 and 10 are small
// enough for short test paths to fall on either side of them.
class Model : public testing::ScriptedDataMgr {
 public:
  Model() {
    featureNames["FormBrowseFilter"] = u"*.OVL";
    featureNames["FormBrowseTitle"] = u"Choose a Form";
    strings[kFormFilterString] = u"Forms (%s)";
    current["FormFolder"] = "C:\\Forms";
    current["FormName"] = "OLD";
    current["FormOverlayName"] = "OLDOVL";
    featureAttributes[{"FormFolder", "*MaxLength:"}] = {"12"};
    featureAttributes[{"FormName", "*MaxLength:"}] = {"10"};
    featureAttributes[{"FormOverlayName", "*MaxLength:"}] = {"10"};
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    if (kind != "Resource") return false;
    id = item == "BTN_D027_OK" || item == "BTN_D075_OK" ? kOkId : item == "EDT_D075_SpecifyURL" ? kUrlEditId : kEditId;
    return true;
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    // Only the three address and mailbox items are mapped. The browse buttons work without an
    // entry, since they derive their feature from the button name.
    if (item == "EDT_D027_EMailAddress") feature = "EMailAddress";
    else if (item == "EDT_D075_SpecifyURL") feature = "SpecifyURL";
    else if (item == "EDT_D005_MailboxNumber") feature = "MailboxNumber";
    else return false;
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    list = {"EMailAddress", "SpecifyURL", "MailboxNumber", "FormFolder", "FormName", "FormOverlayName"};
    return S_OK;
  }
};

// Gives each browse test files to choose, a parent window, COM and fresh host detection. The
// detection caches are dropped at both ends because the Windows version decides whether the
// read-only flag is added, and a result kept from another test could change the flags expected
// here.
class FormBrowseTest : public compat::testing::UiScriptTest {
 protected:
  FormBrowseTest() {
    for (const char16_t* file : {u"C:\\Forms\\MYFORM.OVL.BAK", u"C:\\Forms\\PLAIN", u"C:\\Long Folder Name\\A.OVL"})
      compat::testing::WriteHostFile(system_.Host(file), "form");
    dialog_ = MakeWindow(nullptr, WS_POPUP);
    // S_OK rather than S_FALSE shows that COM was not yet initialized on this thread. The
    // destructor's CoUninitialize balances this call.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    Kppf::ResetHostDetectionCaches();
  }
  ~FormBrowseTest() override {
    CoUninitialize();
    Kppf::ResetHostDetectionCaches();
  }
  std::vector<compat::FileDialogCall> Calls() { return system_->fileDialogs().Calls(); }

  HWND dialog_ = nullptr;
  Model model_;
};

// The dialog shows the one form filter, the form folder and the title; the
// choice's folder and name without its last extension are taken.
TEST_F(FormBrowseTest, TakesTheFolderAndTheNameWithoutItsLastExtension) {
  struct Case {
    const char* button;
    const char* feature;
    // 0x1800 is OFN_FILEMUSTEXIST (0x1000) plus OFN_PATHMUSTEXIST (0x800); the overlay button asks
    // for the path alone. OFN_HIDEREADONLY (0x4) is in neither value, so the host has to count as
    // Windows Vista or later.
    DWORD flags;
    const char16_t* path;
    const char* name;
  } cases[] = {
      {"BTN_D047_Browse", "FormName", 0x1800, u"C:\\Forms\\MYFORM.OVL.BAK", "MYFORM.OVL"},
      {"BTN_D053_Browse", "FormOverlayName", 0x800, u"C:\\Forms\\PLAIN", "PLAIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    system_->fileDialogs().ClearCalls();
    CButton_BrowseForm button(nullptr, &model_, dialog_, c.button, "DLG_D047_CreateBackgroundForm");
    // Queued before the click, because Browse shows the dialog inside OnCommand and needs its
    // answer there.
    script().QueueAnswer(ChooseFile(c.path));
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kEditId, BN_CLICKED), 0, dialog_);
    EXPECT_EQ(button.OnCommand(click), 1);
    EXPECT_TRUE(click.IsRefreshPosted());
    // The folder arrives with its trailing backslash, which counts toward the limit: 9 characters
    // of the 12 allowed.
    EXPECT_EQ(model_.current["FormFolder"], "C:\\Forms\\");
    EXPECT_EQ(model_.current[c.feature], c.name);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, c.flags);
    EXPECT_EQ(calls[0].title, u"Choose a Form");
    ASSERT_EQ(calls[0].filters.size(), 1u);
    EXPECT_EQ(calls[0].filters[0].description, u"Forms (*.OVL)");
    EXPECT_EQ(calls[0].filters[0].pattern, u"*.OVL");
    model_.current["FormFolder"] = "C:\\Forms";
  }
}

// A folder longer than "FormFolder" allows opens the dialog again (after
// the warning); a cancel then keeps everything.
TEST_F(FormBrowseTest, AFolderTooLongOpensTheDialogAgainAndACancelKeepsTheSettings) {
  CButton_BrowseForm button(nullptr, &model_, dialog_, "BTN_D047_Browse", "DLG_D047_CreateBackgroundForm");
  // With its backslash this folder has 20 characters, above the limit of 12, so Browse warns and
  // asks again; the next answer cancels.
  script().QueueAnswer(ChooseFile(u"C:\\Long Folder Name\\A.OVL"));
  script().QueueAnswer(CancelFileDialog());
  system_->messageBoxes().QueueReply(compat::MessageBoxReply{});
  button.Browse();
  EXPECT_EQ(Calls().size(), 2u);
  // The warning between the two dialogs.
  EXPECT_EQ(system_->messageBoxes().Shown().size(), 1u);
  // Browse cleared the refused folder and name before the second dialog, so the cancel leaves it
  // nothing to store.
  EXPECT_EQ(model_.current["FormFolder"], "C:\\Forms");
  EXPECT_EQ(model_.current["FormName"], "OLD");
  // The same folder fits once the limit allows it.
  model_.featureAttributes[{"FormFolder", "*MaxLength:"}] = {"30"};
  script().QueueAnswer(ChooseFile(u"C:\\Long Folder Name\\A.OVL"));
  button.Browse();
  // The counts run on from the first half: one more dialog, and no further warning, since 20
  // characters fit within 30.
  EXPECT_EQ(Calls().size(), 3u);
  EXPECT_EQ(system_->messageBoxes().Shown().size(), 1u);
  EXPECT_EQ(model_.current["FormFolder"], "C:\\Long Folder Name\\");
  EXPECT_EQ(model_.current["FormName"], "A");
}

TEST_F(FormBrowseTest, ASelectionIsCheckedAgainstBothLimits) {
  CButton_BrowseForm button(nullptr, &model_, dialog_, "BTN_D047_Browse", "DLG_D047_CreateBackgroundForm");
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    bool valid;
  } cases[] = {
      {u"", u"", true},
      {u"C:\\Forms\\", u"MYFORM", true},
      {u"C:\\Forms\\abc", u"MYFORM", true},      // 12 characters
      {u"C:\\Forms\\abcd", u"MYFORM", false},    // 13
      {u"C:\\Forms\\", u"ABCDEFGHIJ", true},     // 10
      {u"C:\\Forms\\", u"ABCDEFGHIJK", false},   // 11
  };
  for (const Case& c : cases)
    EXPECT_EQ(button.IsSelectionValid(c.folder, c.name), c.valid) << Kppf::WideToUtf8(c.folder + std::u16string(c.name));
  // Without the limits nothing is valid but an empty choice.
  model_.featureAttributes.erase({"FormName", "*MaxLength:"});
  // Only the folder's limit is left in the list, so the size test refuses the choice before a
  // length is compared. The empty choice below returns ahead of that lookup.
  EXPECT_FALSE(button.IsSelectionValid(u"C:\\Forms\\", u"A"));
  EXPECT_TRUE(button.IsSelectionValid(u"", u""));
}

TEST(FormBrowseNames, TheFormFeatureAndTheLastExtension) {
  EXPECT_EQ(FormFeatureOfBrowseButton("BTN_D047_Browse"), "FormName");
  EXPECT_EQ(FormFeatureOfBrowseButton("BTN_D053_Browse"), "FormOverlayName");
  EXPECT_EQ(FormFeatureOfBrowseButton("BTN_T014_Browse"), "");
  EXPECT_EQ(WithoutLastExtension(u"A.B.C"), u"A.B");
  EXPECT_EQ(WithoutLastExtension(u"NAME"), u"NAME");
  EXPECT_EQ(WithoutLastExtension(u".OVL"), u"");
}

// Builds a dialog with real child windows under the IDs the model reports. Each address box has
// its own edit window, but both switch the one OK button.
class AddressTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    edit_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kEditId, RECT{0, 0, 100, 20}, u"", u"EDIT");
    urlEdit_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kUrlEditId, RECT{0, 60, 100, 80}, u"", u"EDIT");
    ok_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kOkId, RECT{0, 30, 50, 50}, u"OK", u"BUTTON");
    model_.featureAttributes[{"EMailAddress", "*MaxLength:"}] = {"64"};
    model_.featureAttributes[{"SpecifyURL", "*MaxLength:"}] = {"64"};
  }
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND urlEdit_ = nullptr;
  HWND ok_ = nullptr;
  Model model_;
};

// Each stored edit enables the OK button exactly while the box holds text.
TEST_F(AddressTest, TheOkButtonIsEnabledOnlyWithAnAddress) {
  model_.current["EMailAddress"] = "";
  model_.current["SpecifyURL"] = "";
  CEditBox_EmailAddress email(nullptr, &model_, dialog_, "EDT_D027_EMailAddress");
  CEditBox_URL url(nullptr, &model_, dialog_, "EDT_D075_SpecifyURL");
  const struct {
    CEditBox* box;
    HWND window;
    UINT id;
    const char* feature;
  } boxes[] = {{&email, edit_, kEditId, "EMailAddress"}, {&url, urlEdit_, kUrlEditId, "SpecifyURL"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.feature);
    ASSERT_TRUE(b.box->Initialize(nullptr));
    b.box->Refresh(nullptr);
    // EN_UPDATE is the notification an edit control sends when its text has changed and is about
    // to be redrawn. It is passed to OnCommand by hand, which leads to StoreText.
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(b.id, EN_UPDATE), 0, dialog_);
    SetWindowTextW(b.window, u"a@example.test");
    b.box->OnCommand(update);
    EXPECT_TRUE(IsWindowEnabled(ok_));
    EXPECT_EQ(b.box->GetDspInfo()->GetText(), u"a@example.test");
    SetWindowTextW(b.window, u"");
    b.box->OnCommand(update);
    // This also leaves the shared button disabled for the URL round, so its enabling there is the
    // URL box's own work.
    EXPECT_FALSE(IsWindowEnabled(ok_));
  }
}

// Mailbox 0 shows as an empty field, an empty field is mailbox 0, a
// letter is refused, and a value out of range loses its last digit.
TEST_F(AddressTest, TheMailboxNumberShowsZeroEmpty) {
  model_.featureAttributes[{"MailboxNumber", "*MinValue:"}] = {"0"};
  model_.featureAttributes[{"MailboxNumber", "*MaxValue:"}] = {"999"};
  model_.current["MailboxNumber"] = "0";
  model_.boundFeatures.clear();
  CEditBox_MailBoxNumber box(nullptr, &model_, dialog_, "EDT_D005_MailboxNumber");
  box.SetText(u"0");
  WCHAR shown[16] = {};
  GetWindowTextW(edit_, shown, 16);
  EXPECT_EQ(std::u16string(shown), u"");
  box.SetText(u"12");
  GetWindowTextW(edit_, shown, 16);
  EXPECT_EQ(std::u16string(shown), u"12");

  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  GetWindowTextW(edit_, shown, 16);
  EXPECT_EQ(std::u16string(shown), u"");  // the stored 0
  struct Case {
    const char16_t* text;
    bool rejected;
    const char16_t* after;
  } cases[] = {
      {u"", false, u""},        {u"7", false, u"7"},       {u"999", false, u"999"}, {u"1a", true, u"1a"},
      {u"-1", true, u"-1"},     {u"1000", true, u"100"},   {u"99999", true, u"9999"},
  };
  for (const Case& c : cases) {
    // A copy, because CheckValueText may rewrite its argument: 1000 / 10 gives 100, while "1a" and
    // "-1" fail the digit test and stay as typed.
    std::u16string text = c.text;
    EXPECT_EQ(box.CheckValueText(text), c.rejected) << Kppf::WideToUtf8(c.text);
    EXPECT_EQ(text, c.after) << Kppf::WideToUtf8(c.text);
  }
}

// The device-model manager the fax library's name is read from.
class FaxModelMgr : public Kppf::testing::StubDeviceModelMgr {
 public:
  explicit FaxModelMgr(Model& model) : model_(model) {}
  // Forwards to the model, so that an entry in its globals such as "*QFaxDLL:" is also seen
  // through the manager and a test has one place to change.
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    return model_.GetGlobalAttribute(keyword, value);
  }

 private:
  Model& model_;
};

class FaxToolTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    model_.modelMgr = &modelMgr_;
    Kppf::testing::InstallDriverLibrary(system_, KP_FAX_FAKE_PATH, u"KPFAX.DLL");
    // The fixture's own load keeps the module in memory after the button's proxy has gone, and
    // lets Log read it in the test where the button binds no library.
    library_ = LoadLibraryW(u"KPFAX.DLL");
    ASSERT_NE(library_, nullptr);
    Kppf::ProcAs<void(BOOL, BOOL, BOOL)>(GetProcAddress(library_, "FaxFakeSet"))(1, 1, 1);
    model_.globals["*QFaxDLL:"] = "KPFAX.DLL";
    dialog_ = MakeWindow(nullptr, WS_POPUP);
  }
  void TearDown() override {
    // Cleared here as well, in case a test ended with the value still set: model_ is about to be
    // destroyed, and later tests share the process.
    Kppf::SetFaxCallbackDataMgr(nullptr);
    if (library_) FreeLibrary(library_);
  }
  std::string Log() {
    char out[4096] = {};
    Kppf::ProcAs<void(char*, DWORD)>(GetProcAddress(library_, "FaxFakeLog"))(out, sizeof(out));
    return out;
  }
  HMODULE library_ = nullptr;
  HWND dialog_ = nullptr;
  Model model_;
  // Declared after model_, which it refers to: members are initialized in order of declaration and
  // destroyed in reverse.
  FaxModelMgr modelMgr_{model_};
  Kppf::CSystemUIInfo owner_{nullptr};
};

// A click registers the address callback over this sheet's data manager;
// once the button is gone the callback finds none and answers failure, so
// a library that kept it reaches nothing freed.
TEST_F(FaxToolTest, TheCallbackFailsOnceTheButtonIsGone) {
  {
    CButton_FaxExeTool button(&owner_, &model_, dialog_, "BTN_T012_FaxExeTool", "TAB_T012_Fax");
    ASSERT_NE(button.GetProxy(), nullptr);
    ASSERT_EQ(button.GetProxy()->Entries().loaded, 1u);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kEditId, BN_CLICKED), 0, dialog_);
    button.OnCommand(click);
    // With position 0, rfind can match only at the start, so this asks whether the registration
    // was the first call logged.
    EXPECT_EQ(Log().rfind("SetupGDPCallbackAio(", 0), 0u) << Log();
    EXPECT_EQ(Kppf::GetFaxCallbackDataMgr(), &model_);
  }
  EXPECT_EQ(Kppf::GetFaxCallbackDataMgr(), nullptr);
  WCHAR text[16] = {};
  // A mark to detect writing: if it is still 9 afterwards, the failing callback left the flag
  // alone.
  WORD flag = 9;
  EXPECT_EQ(Kppf::FaxAddressCallback(&flag, text, 16), FALSE);
  EXPECT_EQ(flag, 9);
}

// Without the library nothing is registered.
TEST_F(FaxToolTest, WithoutTheLibraryNothingIsRegistered) {
  // With no library name the proxy binds nothing, so OnCommand skips its whole fax block,
  // including the step that sets the data manager.
  model_.globals.erase("*QFaxDLL:");
  CButton_FaxExeTool button(&owner_, &model_, dialog_, "BTN_T012_FaxExeTool", "TAB_T012_Fax");
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kEditId, BN_CLICKED), 0, dialog_);
  button.OnCommand(click);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Kppf::GetFaxCallbackDataMgr(), nullptr);
}

}  // namespace
}  // namespace sheetui
