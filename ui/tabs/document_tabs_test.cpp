#include "ui/tabs/document_tabs.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/prsht.h"
#include "compat/testing/menu.h"
#include "compat/testing/process.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/dsp_creator.h"
#include "ui/entry/prop_sheet.h"
#include "ui/tabs/job_type_inputs.h"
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
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets(ExtraEntries())); }
  // Description entries a test's model adds to the sheets'.
  virtual std::string ExtraEntries() { return ""; }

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
  // No passcode is asked for (the sample model asks for four digits).
  ASSERT_EQ(data_.SetCurrentOption("MinDigitPasscode", "0"), S_OK);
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

// ---------------------------------------------------------------- opening, the job-type command, the finishing menu

// The model of the tests below: the "VZ" feature set with its
// bidirectional-communication feature, the page language QWL, a customised
// default secure print, and the paper tab with its finishing button and
// summary box (template 970 of the sheets' module) and the button's menu.
class DocumentTabModelTest : public DocumentTabTest {
 protected:
  void SetUp() override {
    DocumentTabTest::SetUp();
    if (HasFatalFailure()) return;
    const auto module = sys_.Host(dir_ + u"KPSHEET.DLL");
    compat::testing::WriteHostFile(module, compat::testing::ReadHostFile(module) + R"kp(
RESOURCE DIALOG 970 LINES END_DIALOG
DIALOG 0 0 250 200
STYLE DS_CONTROL | WS_CHILD | WS_CAPTION
FONT 9 "Segoe UI"
CONTROL 971 Button "Finishing" 7 7 60 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 972 Edit "" 7 40 200 30 STYLE ES_MULTILINE | ES_READONLY | WS_BORDER
END_DIALOG
)kp");
  }
  std::string ExtraEntries() override {
    return R"kp(
*BidiEXE: KPSTATUS.EXE
*Feature: pfsst_FeatureSet
{
    *Option: VZ
    {
    }
}
*Feature: BiDirectionalCommunication
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: JobType
{
    *DefaultOption: SecurePrint
}
*Feature: FinishingMenuButton
{
    *OEMDataType: TEMPORARY
    *Action: OpenMenu
    {
        *Target: MN_T003_Finishing
    }
}
*Tab: TAB_T003_PaperOutput
{
    *Resource: RESDLL.SheetRes.970
    *rcNameID: RESDLL.SheetRes.7001
    *PushButton: BTN_T003_SelectFinishing
    {
        *Resource: RESDLL.SheetRes.971
        *Feature: FinishingMenuButton
    }
    *EditBox: EDT_T003_FinishingSummary
    {
        *Resource: RESDLL.SheetRes.972
        *Feature: LabelText
    }
}
*Feature: FinishingPick
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: One
    *Option: One
    {
    }
    *Option: Two
    {
    }
}
*Menu: MN_T003_Finishing
{
    *MenuItem: MI_T003_Pick
    {
        *Feature: FinishingPick
    }
}
)kp";
  }

  // A page window, destroyed before the page object that it calls.
  struct PageWindow {
    HWND window;
    operator HWND() const { return window; }
    ~PageWindow() {
      if (IsWindow(window)) DestroyWindow(window);
    }
  };
};

// Opening the page starts the status tool (the model's "*BidiEXE:") only
// with bidirectional communication on and the feature set "VZ".
TEST_F(DocumentTabModelTest, OpeningThePageStartsTheStatusToolOnlyOnABidirectionalVzDevice) {
  const struct {
    const char* featureSet;
    const char* bidiFeature;
    bool starts;
  } cases[] = {
      {"KP", "GetTrayInfomation", false},  // bidirectional, but not the "VZ" set
      {"VZ", nullptr, false},              // the "VZ" set with its communication off
      {"VZ", "BiDirectionalCommunication", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet) + " " + (c.bidiFeature ? c.bidiFeature : "off"));
    ASSERT_NO_FATAL_FAILURE(Set({{"pfsst_FeatureSet", c.featureSet}}));
    if (c.bidiFeature) ASSERT_NO_FATAL_FAILURE(Set({{c.bidiFeature, "On"}}));
    const size_t launches = sys_->processes().ShellExecutions().size();
    auto tab = Make<CTabBasic>();
    const PageWindow page{ShowPage(*tab)};
    PumpMessages();
    EXPECT_EQ(sys_->processes().ShellExecutions().size() - launches, c.starts ? 1u : 0u);
  }
}

// Under QWL with a secure print that is the default and the current job
// type, the dialog opened for the missing user ID runs through the
// job-type command: its Cancel makes the job a normal print. Under PCL the
// plain command's Cancel keeps the secure print.
TEST_F(DocumentTabModelTest, CancellingTheSecurePrintDialogUnderQwlMakesANormalPrint) {
  const struct {
    const char* pdl;
    const char* jobTypeAfter;
  } cases[] = {{"QWL", "NormalPrint"}, {"PCL", "SecurePrint"}};
  std::vector<std::string> defaults;
  ASSERT_EQ(data_.GetFeatureAttribute("JobType", "DefaultOption", defaults), S_OK);
  ASSERT_EQ(defaults, (std::vector<std::string>{"SecurePrint"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdl);
    auto tab = Make<CTabBasic>();
    const PageWindow page{ShowPage(*tab)};
    PumpMessages();
    // After the page's preparation of the model.
    ASSERT_NO_FATAL_FAILURE(Set({{"PDLKind", c.pdl}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}}));
    sys_->messageBoxes().QueueReply(IDOK);
    // Under QWL the dialog's Cancel also tells the job type goes back.
    if (std::string(c.pdl) == "QWL") sys_->messageBoxes().QueueReply(IDOK);
    sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).PressCancel());
    EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
    EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
    EXPECT_EQ(data_.Option("JobType"), c.jobTypeAfter);
  }
}

// The paper tab's finishing button opens its menu below the finishing
// summary box, below the button itself when the box is not on the page.
TEST_F(DocumentTabModelTest, TheFinishingButtonOpensItsMenuBelowTheSummaryBox) {
  CTabPaperOutput tab(owner_.get(), &data_, "TAB_T003_PaperOutput", true);
  const PageWindow page{ShowPage(tab)};
  ShowWindow(page, SW_SHOW);
  Notify(page, PSN_SETACTIVE);
  PumpMessages();
  const auto lastMenu = [&] {
    const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
    return tracked.empty() ? POINT{-1, -1} : POINT{tracked.back().x, tracked.back().y};
  };
  const HWND button = GetDlgItem(page, 971);
  ASSERT_NE(button, nullptr);
  RECT box{};
  GetWindowRect(GetDlgItem(page, 972), &box);
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  ASSERT_TRUE(compat::testing::user::Click(button));
  EXPECT_EQ(lastMenu().x, box.left);
  EXPECT_EQ(lastMenu().y, box.bottom);

  DestroyWindow(GetDlgItem(page, 972));
  RECT own{};
  GetWindowRect(button, &own);
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  ASSERT_TRUE(compat::testing::user::Click(button));
  EXPECT_EQ(lastMenu().x, own.left);
  EXPECT_EQ(lastMenu().y, own.bottom);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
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
