// The registration button, its file dialog in both kinds and the
// security-marking button, over a scripted data manager, scripted file
// dialogs and message boxes.
#include "ui/paper/form_register.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/dialog.h"
#include "compat/shlwapi.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "ui/controls/watermark_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/docevents/vlk_handler.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

TEST(FormRegisterRulesTest, TheOverlayNameLosesOnlyTheLastExtension) {
  struct Case {
    const char16_t* file;
    const char16_t* name;
  };
  // Covers both ends of the rule: ".frm" has its dot at index 0 and leaves an empty name, while
  // "dot." loses just the dot because nothing follows it.
  for (const Case& c : {Case{u"Invoice.frm", u"Invoice"}, Case{u"Q3.report.v2.frm", u"Q3.report.v2"},
                        Case{u"Plain", u"Plain"}, Case{u".frm", u""}, Case{u"dot.", u"dot"}}) {
    EXPECT_EQ(FormOverlayNameOf(c.file), c.name);
  }
}

TEST(FormRegisterRulesTest, OnlyFullPathsWithoutParentPartsMayBeCreated) {
  struct Case {
    const char16_t* folder;
    bool creatable;
  };
  // The pairs sit close to the limits. "a..b" contains two dots but is not a parent part, "C:\.."
  // ends in one without a closing separator, "C:Forms" lacks the separator after the colon, and
  // three leading backslashes leave no server name.
  for (const Case& c : {Case{u"C:\\Forms\\New", true}, Case{u"d:/forms", true}, Case{u"\\\\server\\share\\f", true},
                        Case{u"C:\\Forms\\a..b", true}, Case{u"forms\\new", false}, Case{u"\\Forms", false},
                        Case{u"C:Forms", false}, Case{u"C:\\Forms\\..\\Windows", false}, Case{u"C:\\..", false},
                        Case{u"\\\\\\x", false}, Case{u"", false}}) {
    EXPECT_EQ(IsCreatableFormFolder(c.folder), c.creatable) << Kppf::WideToUtf8(c.folder);
  }
}

// A command that answers as told and notes its path.
class ScriptedCommand : public CUICommand {
 public:
  // The path is noted on construction, not in Execute, so an entry proves that the button asked
  // for a command, whatever the print then answers.
  ScriptedCommand(INT_PTR answer, std::vector<std::u16string>& paths, std::u16string path) : answer_(answer) {
    paths.push_back(std::move(path));
  }
  INT_PTR Execute() override { return answer_; }

 private:
  INT_PTR answer_;
};

class TestRegisterButton : public CButton_OpenRegisterForm {
 public:
  using CButton_OpenRegisterForm::CButton_OpenRegisterForm;
  // Replaces the real print job. The answer is copied from `printed` here, so a test must set that
  // field before it sends the click.
  std::unique_ptr<CUICommand> CreateRegisterCommand(const std::u16string& path) override {
    return std::make_unique<ScriptedCommand>(printed, paths, path);
  }
  INT_PTR printed = 1;
  std::vector<std::u16string> paths;
};

// Gives each test its own page window, option values and texts, with one form file on the
// simulated disk. The file name holds two dots so that the overlay tests can tell the last
// extension from the first.
class FormRegisterTest : public compat::testing::UiScriptTest {
 protected:
  FormRegisterTest() {
    page_ = MakeWindow(nullptr, WS_VISIBLE);
    button_window_ = MakeWindow(page_, WS_CHILD | WS_VISIBLE, 3930);
    dm_.featureNames = {{"FormBrowseFilter", u"*.frm"}, {"FormBrowseTitle", u"Choose a form"}};
    dm_.strings = {{kFormOkLabelString, u"Register"}, {20413, u"Form files (%s)"}};
    dm_.dllStrings = {{23084, u"Form registered"}, {23085, u"%1 is stored in the printer."}};
    dm_.current = {{"FormFolder", "C:\\Forms"}, {"FormOverlayName", "Old"}};
    compat::testing::WriteHostFile(system_.Host(u"C:\\Forms\\Invoice.v2.frm"), "@PL> PCLXL\nB");
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // The shell dialog is a COM object, so COM has to be initialised on this thread first; the
    // destructor makes the matching CoUninitialize call.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The detection caches its answer, so a version set by an earlier test could otherwise carry
    // over into this one.
    Kppf::ResetHostDetectionCaches();
  }
  ~FormRegisterTest() override {
    CoUninitialize();
    Kppf::ResetHostDetectionCaches();
  }
  // Switches to Windows 5.1, which is before Vista (6.0). The caches are reset after the version
  // is set, or the detection could go on answering for the old one.
  void Classic() {
    compat::OsVersionSettings version;
    version.major = 5;
    version.minor = 1;
    system_->setOsVersion(version);
    Kppf::ResetHostDetectionCaches();
  }
  // Without a recorded call this returns an empty record, so the comparisons in the tests fail
  // normally instead of calling back() on an empty vector.
  compat::FileDialogCall LastDialog() {
    const std::vector<compat::FileDialogCall> calls = system_->fileDialogs().Calls();
    return calls.empty() ? compat::FileDialogCall{} : calls.back();
  }

  HWND page_ = nullptr;
  HWND button_window_ = nullptr;
  testing::ScriptedDataMgr dm_;
};

TEST_F(FormRegisterTest, TheDialogOfEachKindAsksForAnExistingFormFile) {
  struct Case {
    const char* what;
    bool classic;
    const char* function;
    DWORD flags;
    const char16_t* okLabel;
  };
  // 0x1800 is path-must-exist (0x800) with file-must-exist (0x1000). The classic row adds
  // hide-read-only (0x4), Explorer (0x80000) and enable-hook (0x20). Its label is empty because
  // there the hook sets the text, not the record. The classic row must stay last, since Classic()
  // is not undone within the test.
  const Case cases[] = {
      {"the shell dialog from Vista on", false, "IFileOpenDialog::Show", 0x1800, u"Register"},
      {"the classic dialog before, with the hook", true, "GetOpenFileNameW", 0x1804 | 0x80020, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.classic) Classic();
    // The answer has to be queued before SelectFormFile runs, because the dialog is shown inside
    // that call.
    script().QueueAnswer(compat::testing::ChooseFile(u"C:\\Forms\\Invoice.v2.frm"));
    CButton_OpenRegisterForm button(nullptr, &dm_, page_, "BTN_T014_RegisterForm", "TAB_T014_WatermarkForm");
    std::u16string path, file;
    ASSERT_TRUE(button.SelectFormFile(path, file));
    EXPECT_EQ(path, u"C:\\Forms\\Invoice.v2.frm");
    EXPECT_EQ(file, u"Invoice.v2.frm");
    const compat::FileDialogCall call = LastDialog();
    EXPECT_EQ(call.function, c.function);
    EXPECT_EQ(call.flags, c.flags);
    EXPECT_EQ(call.title, u"Choose a form");
    EXPECT_EQ(call.folder, u"C:\\Forms");
    ASSERT_EQ(call.filters.size(), 1u);
    EXPECT_EQ(call.filters[0].description, u"Form files (*.frm)");
    EXPECT_EQ(call.filters[0].pattern, u"*.frm");
    EXPECT_EQ(call.okButtonLabel, c.okLabel);
  }
}

TEST_F(FormRegisterTest, AnEmptyOkLabelKeepsTheStandardOneAndCancelChoosesNothing) {
  dm_.strings[kFormOkLabelString] = u"";
  script().QueueAnswer(compat::testing::CancelFileDialog());
  CButton_OpenRegisterForm button(nullptr, &dm_, page_, "BTN_T014_RegisterForm", "TAB_T014_WatermarkForm");
  // Both strings start with a marker so that a write on the cancel path would show; checking
  // against an empty string could miss it.
  std::u16string path = u"kept", file = u"kept";
  EXPECT_FALSE(button.SelectFormFile(path, file));
  EXPECT_EQ(path, u"kept");
  EXPECT_EQ(LastDialog().function, "IFileOpenDialog::Show");
  EXPECT_EQ(LastDialog().okButtonLabel, u"");
}

TEST_F(FormRegisterTest, AMissingStartFolderIsCreatedOnlyWhenItIsAFullPath) {
  struct Case {
    const char* folder;
    const char16_t* made;  // the folder that must (not) exist afterwards
    bool created;
  };
  // The fixture's file makes C:\Forms exist, so the first row needs two new levels. The last row
  // looks for C:\Escaped, the place its path would resolve to if the parent part were followed.
  const Case cases[] = {
      {"C:\\Forms\\New\\Deep", u"C:\\Forms\\New\\Deep", true},
      {"Relative\\Forms", u"Relative", false},
      {"C:\\Forms\\..\\Escaped", u"C:\\Escaped", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    dm_.current["FormFolder"] = c.folder;
    // Cancelling is enough here, as the start folder is dealt with whether or not a file is
    // chosen.
    script().QueueAnswer(compat::testing::CancelFileDialog());
    CButton_OpenRegisterForm button(nullptr, &dm_, page_, "BTN_T014_RegisterForm", "TAB_T014_WatermarkForm");
    std::u16string path, file;
    EXPECT_FALSE(button.SelectFormFile(path, file));
    EXPECT_EQ(PathIsDirectoryW(c.made) != FALSE, c.created);
  }
}

// Rebuilds the window layout of an Explorer-style dialog by hand: the hook window and the OK
// button are siblings under the dialog, so the label can be reached only through the hook window's
// parent.
TEST_F(FormRegisterTest, TheClassicHookLabelsTheParentsOkButton) {
  const HWND dialog = MakeWindow(nullptr, WS_VISIBLE, 0, RECT{}, u"", kDialogClassName);
  const HWND ok = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, IDOK, RECT{}, u"Open");
  const HWND hook = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 0, RECT{}, u"", kDialogClassName);
  struct Case {
    const char16_t* label;
    const char16_t* shown;
  };
  for (const Case& c : {Case{u"Register", u"Register"}, Case{u"", u"Open"}}) {
    // The first round leaves "Register" on the button, so the text is put back before the empty
    // label is tried; otherwise the second round would compare against the wrong start.
    SetWindowTextW(ok, u"Open");
    dm_.strings[kFormOkLabelString] = c.label;
    // Must stay alive through the hook calls below, because the record carries a raw pointer to
    // it.
    CCommOpenFileDlg_SubmitForm files(page_, &dm_);
    CClassicFileDialogArea area;
    ASSERT_TRUE(files.FillOpenFileName(area));
    EXPECT_EQ(area.record.Flags & kSubmitFormHookFlags, kSubmitFormHookFlags);
    ASSERT_EQ(area.record.lpfnHook, &CCommOpenFileDlg_SubmitForm::HookProc);

    // Sent first, as Windows does: it stores the dialog object in the hook window, and the
    // notifications that follow read it from there.
    EXPECT_EQ(area.record.lpfnHook(hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&area.record)), 0u);
    // Another notification changes nothing.
    NMHDR other{hook, 0, static_cast<UINT>(-602)};
    EXPECT_EQ(area.record.lpfnHook(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 0u);
    WCHAR text[32] = {};
    GetWindowTextW(ok, text, 32);
    EXPECT_EQ(std::u16string(text), u"Open");
    NMHDR done{hook, 0, kFileDialogInitDone};
    // The same call with code -601 instead of -602 now changes the label, which shows that the
    // notification code decides and not the message.
    EXPECT_EQ(area.record.lpfnHook(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&done)), 0u);
    GetWindowTextW(ok, text, 32);
    EXPECT_EQ(std::u16string(text), c.shown);
  }
}

TEST_F(FormRegisterTest, OkInTheCompletionMessageSetsTheOverlayName) {
  struct Case {
    const char* what;
    INT_PTR printed;
    int reply;
    const char* overlay;
    size_t messages;
  };
  // Each row changes one condition of the two that must hold. The third row keeps the reply at OK,
  // so the unchanged overlay name there comes from the failed print alone.
  const Case cases[] = {
      {"registered and taken", 1, IDOK, "Invoice.v2", 1},
      {"registered, cancelled in the message", 1, IDCANCEL, "Old", 1},
      {"the print failed: no message", 0, IDOK, "Old", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm_.current["FormOverlayName"] = "Old";
    // Drops the boxes recorded by the previous row so that the count below belongs to this row;
    // the standing reply is then set for the row.
    system_->messageBoxes().Clear();
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    script().QueueAnswer(compat::testing::ChooseFile(u"C:\\Forms\\Invoice.v2.frm"));
    TestRegisterButton button(nullptr, &dm_, page_, "BTN_T014_RegisterForm", "TAB_T014_WatermarkForm");
    button.printed = c.printed;
    CMsgInfo click(WM_COMMAND, 0, 0, page_);
    EXPECT_EQ(button.OnCommand(click), 0);
    // Holds for the failed print too, since the command is created before its answer is known.
    EXPECT_EQ(button.paths, std::vector<std::u16string>{u"C:\\Forms\\Invoice.v2.frm"});
    EXPECT_EQ(dm_.current["FormOverlayName"], c.overlay);
    EXPECT_EQ(click.IsRefreshPosted(), c.reply == IDOK && c.printed == 1);
    const std::vector<compat::MessageBoxRecord> shown = system_->messageBoxes().Shown();
    // An assertion rather than an expectation, so that a wrong count ends the test before the
    // box's contents are read.
    ASSERT_EQ(shown.size(), c.messages);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].caption, u"Form registered");
      EXPECT_EQ(shown[0].text, u"Invoice.v2.frm is stored in the printer.");
      // 0x41 is OK and Cancel (0x1) with the information icon (0x40). The mask leaves out the
      // higher bits, such as default button and modality.
      EXPECT_EQ(shown[0].type & 0xFFu, 0x41u);
    }
  }
}

TEST_F(FormRegisterTest, ACancelledDialogRegistersNothing) {
  script().QueueAnswer(compat::testing::CancelFileDialog());
  // `printed` keeps its default of 1 and the standing reply is OK, so nothing but the cancelled
  // file dialog can hold back the registration.
  TestRegisterButton button(nullptr, &dm_, page_, "BTN_T014_RegisterForm", "TAB_T014_WatermarkForm");
  CMsgInfo click(WM_COMMAND, 0, 0, page_);
  EXPECT_EQ(button.OnCommand(click), 0);
  EXPECT_TRUE(button.paths.empty());
  EXPECT_FALSE(click.IsRefreshPosted());
  EXPECT_EQ(dm_.current["FormOverlayName"], "Old");
}

// A handler whose interaction and settings answer as told.
class ScriptedVlkHandler : public CVlkHandler {
 public:
  ScriptedVlkHandler(bool enabled, int settings) : CVlkHandler(nullptr, nullptr), enabled_(enabled), settings_(settings) {}
  bool IsInteractionEnabled() override { return enabled_; }
  // Counts its calls so that a test can tell one opening from none or several.
  int OpenSettings() override {
    ++opened;
    return settings_;
  }
  int opened = 0;

 private:
  bool enabled_;
  int settings_;
};

TEST_F(FormRegisterTest, TheSecurityMarkingButtonIsHiddenUnlessTheInteractionIsEnabled) {
  struct Case {
    bool handler;
    bool enabled;
    int32_t state;
    bool visible;
  };
  const HWND window = MakeWindow(page_, WS_CHILD | WS_VISIBLE, 3931);
  // A disabled interaction and a missing handler both hide the button, at every state tried for
  // them. With the interaction enabled the state decides: 0 shows the button and 7 hides it.
  for (const Case& c : {Case{true, false, 0, false}, Case{true, false, 6, false}, Case{true, false, 7, false},
                        Case{false, false, 0, false}, Case{true, true, 0, true}, Case{true, true, 7, false}}) {
    // Makes the window visible again before each row, so a hidden window is the work of this row's
    // SetState and not left over from the one before.
    ShowWindow(window, SW_SHOW);
    std::unique_ptr<CVlkHandler> handler;
    if (c.handler) handler = std::make_unique<ScriptedVlkHandler>(c.enabled, 2);
    CButton_OpenSealmarkSettings button(nullptr, &dm_, page_, "BTN_T014_OpenSealmarkSettings",
                                        "TAB_T014_WatermarkForm", std::move(handler));
    button.SetState(c.state, window);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << c.handler << c.enabled << " " << c.state;
  }
}

TEST_F(FormRegisterTest, TheSecurityMarkingSettingsRefreshThePageWhenTheyAnswerOne) {
  for (int answer : {1, 2}) {
    auto handler = std::make_unique<ScriptedVlkHandler>(true, answer);
    // Taken before the handler is moved into the button, because the unique_ptr is empty
    // afterwards. The checks below rely on the button keeping the handler alive.
    ScriptedVlkHandler* seen = handler.get();
    CButton_OpenSealmarkSettings button(nullptr, &dm_, page_, "BTN_T014_OpenSealmarkSettings",
                                        "TAB_T014_WatermarkForm", std::move(handler));
    CMsgInfo click(WM_COMMAND, 0, 0, page_);
    // The return value is 1 for both answers, so it says nothing about the refresh; that is
    // checked separately on the message.
    EXPECT_EQ(button.OnCommand(click), 1);
    EXPECT_EQ(seen->opened, 1);
    EXPECT_EQ(click.IsRefreshPosted(), answer == 1) << answer;
  }
}

}  // namespace
}  // namespace sheetui
