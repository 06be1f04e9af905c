#include "ui/tabs/document_tabs.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/prsht.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using compat::testing::PumpMessages;
using testing::Log;
using testing::Probed;

class DocumentTabTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets()); }

  // A document tab over the fixture's tab layout, with its two probes.
  template <class Tab>
  std::unique_ptr<Probed<Tab>> Make() {
    return std::make_unique<Probed<Tab>>(owner_.get(), &data_, "TAB_T092_Sheet", log_, "ST_T092_Probe1",
                                         "ST_T092_Probe2");
  }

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

  static LRESULT Notify(HWND page, UINT code) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.code = code;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
};

// A page whose job type lacks its user ID cannot be left: the message over
// the page, the secure print dialog on its user ID, one refresh.
TEST_F(DocumentTabTest, ALeaveWithAMissingUserIdKeepsThePageAndOpensItsDialog) {
  auto tab = Make<CTabBasic>();
  const HWND page = ShowPage(*tab);
  PumpMessages();
  data_.SetCurrentOption("JobType", "SecurePrint");
  sys_->messageBoxes().Clear();
  sys_->messageBoxes().QueueReply(IDOK);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).PressCancel());
  sys_->uiScript().ClearTrace();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), TRUE);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page), 1u);
  const auto boxes = sys_->messageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, page);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
  // The dialog was cancelled: the job type stays what it was.
  EXPECT_EQ(data_.Option("JobType"), "SecurePrint");

  // With the user ID the page may be left; nothing more is shown.
  data_.SetCurrentOption("SecurePrintUserID", "ann");
  sys_->uiScript().ClearTrace();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page), 0u);
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  DestroyWindow(page);
}

// A control that refuses its entry keeps the page before the check runs.
TEST_F(DocumentTabTest, AFailingControlStopsBeforeTheCheck) {
  auto tab = Make<CTabGeneral>();
  const HWND page = ShowPage(*tab);
  PumpMessages();
  data_.SetCurrentOption("JobType", "SecurePrint");
  tab->probes.at(0)->valid = false;
  sys_->messageBoxes().Clear();
  sys_->uiScript().ClearTrace();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page), 0u);
  DestroyWindow(page);
}

// The basic and general tabs show tooltips whatever "pfsst_UseToolTip"
// says; the paper tab not while it is "Off".
TEST_F(DocumentTabTest, OnlyThePaperTabFollowsTheTooltipSetting) {
  data_.SetCurrentOption("pfsst_UseToolTip", "Off");
  ASSERT_EQ(data_.Option("pfsst_UseToolTip"), "Off");
  EXPECT_FALSE(Make<CTabPaperOutput>()->IsToolTipEnabled());
  EXPECT_TRUE(Make<CTabBasic>()->IsToolTipEnabled());
  EXPECT_TRUE(Make<CTabGeneral>()->IsToolTipEnabled());
}

// ---------------------------------------------------------------- configuration tab

// The configuration tab over a scripted model: the prompt's layout items
// and their features.
class ConfigurationTabTest : public ::testing::Test {
 protected:
  class Data : public testing::ScriptedDataMgr {
   public:
    bool SaveSettings(HANDLE printer, int32_t type) override {
      saves.push_back({printer, type});
      return true;
    }
    std::vector<std::pair<HANDLE, int32_t>> saves;
  };

  void SetUp() override {
    data_.layout["DLG_D030_EnterUserDetails"] = {"EDT_D030_UserName", "EDT_D030_Department", "ST_D030_Note"};
    data_.boundFeatures["EDT_D030_UserName"] = {"AccountUserName", "AccountPassword"};
    data_.boundFeatures["EDT_D030_Department"] = {"AccountDepartment"};
    data_.featureAttributes[{"AccountUserName", "DefaultOption"}] = {"guest"};
    data_.featureAttributes[{"AccountPassword", "DefaultOption"}] = {};
    data_.featureAttributes[{"AccountDepartment", "DefaultOption"}] = {"A", "B"};
    // Neither switch has a value yet: the saved values (empty at first)
    // match them.
    data_.current = {{"AccountUserName", "ann"},
                     {"AccountPassword", "secret"},
                     {"AccountDepartment", "C"}};
    tab_ = std::make_unique<CTabConfiguration>(nullptr, &data_, "TAB_T001_Configuration", true);
  }

  LRESULT Apply() {
    CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
    return tab_->OnApply(message);
  }

  Data data_;
  std::unique_ptr<CTabConfiguration> tab_;
};

TEST_F(ConfigurationTabTest, AChangeOfTheUserSwitchResetsThePromptsSettingsOnce) {
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(data_.writes.empty());
  EXPECT_TRUE(data_.saves.empty());

  data_.current["DisplayPreviousAccountSettings_User"] = "On";
  data_.writes.clear();
  EXPECT_EQ(Apply(), 0);
  // Only the feature with exactly one default is reset.
  EXPECT_EQ(data_.writes, (std::vector<testing::ScriptedDataMgr::Write>{{"AccountUserName", "guest"}}));
  EXPECT_EQ(data_.current["AccountPassword"], "secret");
  EXPECT_EQ(data_.current["AccountDepartment"], "C");
  EXPECT_EQ(data_.saves, (std::vector<std::pair<HANDLE, int32_t>>{{nullptr, 4}}));
  EXPECT_EQ(tab_->GetSavedUserValue(), "On");

  // The next apply without a change resets nothing.
  data_.current["AccountUserName"] = "bob";
  data_.writes.clear();
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(data_.writes.empty());
  EXPECT_EQ(data_.saves.size(), 1u);
}

TEST_F(ConfigurationTabTest, AChangeOfTheAdminSwitchResetsToo) {
  data_.current["DisplayPreviousAccountSettings_Admin"] = "On";
  Apply();
  EXPECT_EQ(data_.current["AccountUserName"], "guest");
  EXPECT_EQ(data_.saves.size(), 1u);
  EXPECT_EQ(tab_->GetSavedAdminValue(), "On");
}

}  // namespace
}  // namespace sheetui
