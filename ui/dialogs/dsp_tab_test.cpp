#include "ui/dialogs/dsp_tab.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/prsht.h"
#include "compat/testing/activation_context.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/settings/vlk_info.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CommonSheetHost;
using compat::testing::MessageKind;
using compat::testing::ModalScript;
using compat::testing::PumpMessages;
using testing::Log;
using testing::Probed;
using ProbedTab = Probed<CDspTab>;

// A queued command that writes its number into the log and makes its
// setting, when it has one.
class SettingCommand : public CUICommand {
 public:
  SettingCommand(Log& log, int number, Kppf::IDataMgr* dataMgr, std::string feature = {}, std::string option = {})
      : log_(log), number_(number), dataMgr_(dataMgr), feature_(std::move(feature)), option_(std::move(option)) {}
  INT_PTR Execute() override {
    log_.push_back("command " + std::to_string(number_));
    if (!feature_.empty()) dataMgr_->SetCurrentOption(feature_, option_);
    return 1;
  }

 private:
  Log& log_;
  int number_;
  Kppf::IDataMgr* dataMgr_;
  std::string feature_, option_;
};

class DspTabTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets()); }

  std::unique_ptr<ProbedTab> Tab(Kppf::CSystemUIInfo* owner, const std::string& name = "TAB_T092_Sheet") {
    return std::make_unique<ProbedTab>(owner, &data_, name, log_, "ST_T092_Probe1", "ST_T092_Probe2");
  }

  // The page's window as a sheet makes it, but below the owner window and
  // outside a sheet: its template, DspPageProc, and the page record whose
  // lParam is the object.
  HWND ShowPage(CDspBasic& page) {
    std::u16string module;
    UINT id = 0;
    EXPECT_TRUE(data_.GetResource(page.GetName(), "Resource", module, id));
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.lParam = reinterpret_cast<LPARAM>(&page);
    const HWND window = CreateDialogParamW(data_.LoadResourceModule(module, id, RT_DIALOG, 0), MAKEINTRESOURCEW(id),
                                           OwnerWindow(), &DspPageProc, reinterpret_cast<LPARAM>(&record));
    EXPECT_NE(window, nullptr);
    return window;
  }

  // The sheet's notification `code` sent to the page: what the sheet reads.
  static LRESULT Notify(HWND page, UINT code) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.code = code;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }

  Log Only(const std::string& what) const {
    Log picked;
    for (const std::string& line : log_)
      if (line.rfind(what, 0) == 0) picked.push_back(line);
    return picked;
  }
};

// The tab is added through the sheet's callback; shown and applied, it
// reports CPSUI_OK for its page handle.
TEST_F(DspTabTest, TheCommonSheetShowsTheTabAndApplyReportsOkThroughItsCallback) {
  CommonSheetHost host;
  auto owner = SheetOwner(host, Kppf::CSystemUIInfo::kDocumentSettings);
  auto tab = Tab(owner.get());
  const INT_PTR handle = tab->Create();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(tab->GetContext(), handle);
  const auto calls = host.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, CPSFUNC_ADD_PROPSHEETPAGEW);
  sys_->uiScript().QueueAnswer(ModalScript::Sheet(u"Printing Preferences").PressOK());
  EXPECT_EQ(host.Run(u"Printing Preferences", OwnerWindow()), CPSUI_OK);
  const auto results = host.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].page, reinterpret_cast<HANDLE>(handle));
  EXPECT_EQ(results[0].result, CPSUI_OK);
  EXPECT_EQ(data_.Option("CurrentDisplay"), "TAB_T092_Sheet");
  // Shown at the activation; left (validated) and applied (validated) at OK.
  EXPECT_EQ(Only("InitDisplay"), (Log{"InitDisplay ST_T092_Probe1", "InitDisplay ST_T092_Probe2"}));
  EXPECT_EQ(Only("OnLeave"), (Log{"OnLeave ST_T092_Probe1", "OnLeave ST_T092_Probe2"}));
  EXPECT_EQ(Only("Validate").size(), 4u);
  const auto modals = sys_->uiScript().Modals();
  ASSERT_EQ(modals.size(), 1u);
  ASSERT_EQ(modals[0].pages.size(), 1u);
  EXPECT_EQ(modals[0].pages[0].title, u"Sheet Tab");
}

// A control that refuses its entry keeps the page when the user goes to
// another, and keeps the sheet open at OK; accepted, the sheet applies.
TEST_F(DspTabTest, AnInvalidEntryKeepsThePageAndTheSheetOpen) {
  CommonSheetHost host;
  auto owner = SheetOwner(host, Kppf::CSystemUIInfo::kDocumentSettings);
  auto tab = Tab(owner.get());
  CDspTab layout(owner.get(), &data_, "TAB_T004_Layout", true);
  ASSERT_NE(tab->Create(), 0);
  ASSERT_NE(layout.Create(), 0);
  HWND current = nullptr;
  const auto look = [&](HWND page) { current = page; };
  sys_->uiScript().QueueAnswer(ModalScript::Sheet()
                                   .Do("refuse", [&](HWND) { tab->probes.at(0)->valid = false; })
                                   .SwitchPage(1)
                                   .Do("where", look)
                                   .Do("check", [&](HWND) { EXPECT_EQ(current, tab->GetWindow()); })
                                   .PressOK()
                                   .Do("where", look)
                                   .Do("accept",
                                       [&](HWND) {
                                         EXPECT_EQ(current, tab->GetWindow());
                                         EXPECT_TRUE(host.Results().empty());
                                         tab->probes.at(0)->valid = true;
                                       })
                                   .PressOK());
  EXPECT_EQ(host.Run(u"Printing Preferences", OwnerWindow()), CPSUI_OK);
  const auto modals = sys_->uiScript().Modals();
  ASSERT_EQ(modals.size(), 1u);
  ASSERT_EQ(modals[0].pages.size(), 2u);
  EXPECT_FALSE(modals[0].pages[1].made);
  EXPECT_EQ(host.Results().size(), 1u);
}

// What the page answers the sheet, notification by notification.
TEST_F(DspTabTest, ThePageAnswersTheSheetsNotifications) {
  CommonSheetHost host;
  auto owner = SheetOwner(host, Kppf::CSystemUIInfo::kDocumentSettings);
  auto tab = Tab(owner.get());
  const INT_PTR handle = tab->Create();
  const HWND page = ShowPage(*tab);
  ASSERT_EQ(tab->GetWindow(), page);
  tab->probes.at(1)->valid = false;
  log_.clear();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_INVALID);
  EXPECT_TRUE(Only("OnLeave").empty());
  EXPECT_TRUE(host.Results().empty());
  tab->probes.at(1)->valid = true;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);
  EXPECT_EQ(Only("OnLeave"), (Log{"OnLeave ST_T092_Probe1", "OnLeave ST_T092_Probe2"}));
  EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
  const auto results = host.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].page, reinterpret_cast<HANDLE>(handle));
  // Cancel is always allowed, after the controls heard they are left.
  log_.clear();
  EXPECT_EQ(Notify(page, PSN_QUERYCANCEL), FALSE);
  EXPECT_EQ(Notify(page, PSN_RESET), 0);
  EXPECT_EQ(log_, (Log{"OnLeave ST_T092_Probe1", "OnLeave ST_T092_Probe2"}));
  // Activation shows the controls after one update.
  log_.clear();
  Notify(page, PSN_SETACTIVE);
  EXPECT_EQ(log_, (Log{"UpdateConstraints", "InitDisplay ST_T092_Probe1", "Refresh ST_T092_Probe1",
                       "InitDisplay ST_T092_Probe2", "Refresh ST_T092_Probe2"}));
  DestroyWindow(page);
}

// A refresh of a tab records it as the current display and marks the sheet
// changed; a page of a dialog-hosted sheet only refreshes.
TEST_F(DspTabTest, ARefreshOfATabMarksTheSheetChangedAndAPageOfADialogSheetDoesNot) {
  auto tab = Tab(owner_.get());
  const HWND page = ShowPage(*tab);
  ASSERT_EQ(data_.SetCurrentOption("CurrentDisplay", "elsewhere"), S_OK);
  sys_->uiScript().ClearTrace();
  log_.clear();
  PostMessageW(page, kMsgRefresh, 0, 0);
  PumpMessages();
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED, OwnerWindow()), 1u);
  const auto trace = sys_->uiScript().Trace();
  for (const auto& message : trace)
    if (message.message == PSM_CHANGED) {
      EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(page));
    }
  EXPECT_EQ(data_.Option("CurrentDisplay"), "TAB_T092_Sheet");
  EXPECT_EQ(Only("Refresh"), (Log{"Refresh ST_T092_Probe1", "Refresh ST_T092_Probe2"}));
  DestroyWindow(page);

  Probed<CDspPropPage> sheetPage(owner_.get(), &data_, "CTAB_C090_First", log_, "ST_C090_Probe1",
                                 "ST_C090_Probe2");
  const HWND inner = ShowPage(sheetPage);
  ASSERT_EQ(data_.SetCurrentOption("CurrentDisplay", "elsewhere"), S_OK);
  sys_->uiScript().ClearTrace();
  log_.clear();
  PostMessageW(inner, kMsgRefresh, 0, 0);
  PumpMessages();
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED), 0u);
  EXPECT_EQ(data_.Option("CurrentDisplay"), "elsewhere");
  EXPECT_EQ(Only("Refresh"), (Log{"Refresh ST_C090_Probe1", "Refresh ST_C090_Probe2"}));
  // Its apply asks the controls only.
  sheetPage.probes.at(0)->valid = false;
  EXPECT_EQ(Notify(inner, PSN_APPLY), PSNRET_INVALID);
  sheetPage.probes.at(0)->valid = true;
  EXPECT_EQ(Notify(inner, PSN_APPLY), PSNRET_NOERROR);
  DestroyWindow(inner);
}

// The context is made at the first Create, kept for the later ones, given
// with the page record, and released with the tab.
TEST_F(DspTabTest, TheActivationContextIsMadeOncePerTabAndReleasedWithIt) {
  auto& contexts = sys_->activationContexts();
  const size_t live = contexts.Live();
  const size_t made = contexts.Made().size();
  {
    CommonSheetHost host;
    auto owner = SheetOwner(host, Kppf::CSystemUIInfo::kDocumentSettings);
    CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
    EXPECT_EQ(tab.GetActivationContext(), INVALID_HANDLE_VALUE);
    ASSERT_NE(tab.Create(), 0);
    const HANDLE context = tab.GetActivationContext();
    EXPECT_NE(context, INVALID_HANDLE_VALUE);
    ASSERT_NE(tab.Create(), 0);
    EXPECT_EQ(tab.GetActivationContext(), context);
    const auto records = contexts.Made();
    ASSERT_EQ(records.size(), made + 1);
    EXPECT_EQ(records.back().flags, ACTCTX_FLAG_RESOURCE_NAME_VALID);
    EXPECT_EQ(records.back().resourceName, u"#2");
    EXPECT_FALSE(records.back().source.empty());
    EXPECT_EQ(contexts.Live(), live + 1);
    // A second tab has one of its own.
    CDspTab other(owner.get(), &data_, "TAB_T004_Layout", true);
    ASSERT_NE(other.Create(), 0);
    EXPECT_NE(other.GetActivationContext(), context);
    EXPECT_EQ(contexts.Live(), live + 2);
  }
  EXPECT_EQ(contexts.Live(), live);
}

// Without the sheet's callback nothing is added: the handle is 0.
TEST_F(DspTabTest, ATabWithoutTheSheetsCallbackIsNotAdded) {
  CDspTab tab(owner_.get(), &data_, "TAB_T092_Sheet", true);
  EXPECT_EQ(tab.Create(), 0);
  EXPECT_EQ(tab.GetContext(), 0);
}

// WM_APP+2 runs the queued commands in order and then checks the job
// type's inputs, which sees what the commands changed: a secure print
// without a user ID posts a refresh.
TEST_F(DspTabTest, RunningTheQueueRunsTheCommandsInOrderThenTheJobTypeCheck) {
  auto tab = Tab(owner_.get());
  const HWND page = ShowPage(*tab);
  // The page's own WM_APP+2 (posted when it prepared the model) runs first.
  PumpMessages();
  // No passcode is asked for (the sample model asks for four digits).
  ASSERT_EQ(data_.SetCurrentOption("MinDigitPasscode", "0"), S_OK);
  tab->AddCommand(std::make_unique<SettingCommand>(log_, 1, &data_, "JobType", "SecurePrint"));
  tab->AddCommand(std::make_unique<SettingCommand>(log_, 2, &data_));
  log_.clear();
  sys_->uiScript().ClearTrace();
  // The missing user ID: its message, owned by the page, then the secure
  // print dialog, cancelled.
  sys_->messageBoxes().Clear();
  sys_->messageBoxes().QueueReply(IDOK);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).PressCancel());
  PostMessageW(page, kMsgRunCommands, 0, 0);
  PumpMessages();
  EXPECT_EQ(tab->CommandCount(), 0u);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page), 1u);
  const std::vector<compat::MessageBoxRecord> boxes = sys_->messageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, page);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
  ASSERT_GE(log_.size(), 2u);
  EXPECT_EQ(log_[0], "command 1");
  EXPECT_EQ(log_[1], "command 2");
  // The user ID given by a command: the check passes, no refresh.
  tab->AddCommand(std::make_unique<SettingCommand>(log_, 3, &data_, "SecurePrintUserID", "alice"));
  sys_->uiScript().ClearTrace();
  PostMessageW(page, kMsgRunCommands, 0, 0);
  PumpMessages();
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page), 0u);
  EXPECT_EQ(log_.back(), "command 3");
  DestroyWindow(page);
}

// The page procedure finds its object in the page record: a null record or
// a record without object is left to the default, as are messages before
// WM_INITDIALOG.
TEST_F(DspTabTest, ThePageProcedureAttachesTheObjectOfThePageRecord) {
  const HWND window = CreateWindowExW(0, kDialogClassName, u"", WS_CHILD, 0, 0, 200, 100, OwnerWindow(), nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CDspTab tab(owner_.get(), &data_, "TAB_T092_Sheet", true);
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  EXPECT_EQ(DspPageProc(window, WM_SETFONT, 0, 0), FALSE);
  EXPECT_EQ(DspPageProc(window, WM_INITDIALOG, 0, 0), FALSE);
  EXPECT_EQ(DspPageProc(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), FALSE);
  EXPECT_EQ(tab.GetWindow(), nullptr);
  // The object itself as lParam is no page record: it is read as one.
  record.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(&tab));
  EXPECT_EQ(DspPageProc(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 1);
  EXPECT_EQ(tab.GetWindow(), window);
  EXPECT_EQ(GetWindowLongPtrW(window, DWLP_USER), reinterpret_cast<LONG_PTR>(static_cast<CDspBasic*>(&tab)));
  DestroyWindow(window);
}

class DspTabSecurityTest : public DspTabTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets("*CapSupport_ENABLE_VLK_INTERACTION: True\n")); }
};

// The security-marking interaction lies outside the driver: even a model
// that enables it keeps its gate closed, so security-marking data keeps no
// page from being applied, on either sheet.
TEST_F(DspTabSecurityTest, SecurityMarkingDataKeepsNoPageFromBeingApplied) {
  struct Case {
    const char* what;
    int32_t mode;
    bool data;
    LRESULT answer;
    size_t results;
  } cases[] = {
      {"document sheet, no data", Kppf::CSystemUIInfo::kDocumentSettings, false, PSNRET_NOERROR, 1},
      {"document sheet, data", Kppf::CSystemUIInfo::kDocumentSettings, true, PSNRET_NOERROR, 1},
      {"device sheet, data", Kppf::CSystemUIInfo::kDeviceSettings, true, PSNRET_NOERROR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.data) {
      Kppf::CVlkInfo info(nullptr);
      info.SetData({1, 2, 3});
      ASSERT_TRUE(info.Save(printer_, Kppf::kVlkPerUser));
    }
    CommonSheetHost host;
    auto owner = SheetOwner(host, c.mode);
    auto tab = Tab(owner.get());
    ASSERT_NE(tab->Create(), 0);
    const HWND page = ShowPage(*tab);
    log_.clear();
    EXPECT_EQ(Notify(page, PSN_APPLY), c.answer);
    EXPECT_EQ(host.Results().size(), c.results);
    EXPECT_EQ(Only("Validate").empty(), c.results == 0);
    DestroyWindow(page);
  }
}

// Without the interaction the data does not matter.
TEST_F(DspTabTest, WithoutTheInteractionSecurityMarkingDataIsNoReason) {
  Kppf::CVlkInfo info(nullptr);
  info.SetData({1, 2, 3});
  ASSERT_TRUE(info.Save(printer_, Kppf::kVlkPerUser));
  CommonSheetHost host;
  auto owner = SheetOwner(host, Kppf::CSystemUIInfo::kDocumentSettings);
  auto tab = Tab(owner.get());
  ASSERT_NE(tab->Create(), 0);
  const HWND page = ShowPage(*tab);
  EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
  EXPECT_EQ(host.Results().size(), 1u);
  DestroyWindow(page);
}

}  // namespace
}  // namespace sheetui
