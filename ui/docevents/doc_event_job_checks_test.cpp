// The job-time checks on the sample's printer DCs: the job type a document
// prints as reaches the job information, a refused document fails its
// StartDocW, and a too-short secure-print passcode may print normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/message_box.h"
#include "compat/testing/module.h"
#include "compat/testing/process.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/text_conv.h"
#include "compat/testing/spooler.h"
#include "compat/winddiui.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/debug_log.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/scramble_text.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/fake_account_tool_prompt.h"
#include "ui/testing/job_data_block_reader.h"

namespace {

using sheetui::testing::DocEventTest;
using sheetui::testing::FakeRender;
using sheetui::testing::JobDataItem;
using Settings = std::vector<std::pair<std::string, std::string>>;

class JobChecksTest : public DocEventTest {
 protected:
  // A one-page document printed with `settings`: the StartDocW answer, its
  // last error, and entry 17 of the job information sent (nullopt: none).
  struct Printed {
    int job = 0;
    DWORD lastError = 0;
    std::optional<std::string> jobType;
    std::optional<Kppf::JobAccountRecord> account;  // entry 16
    std::string outputMethod;                       // entry 25
  };
  Printed Print(const Settings& settings) {
    const std::vector<BYTE> devmode = DevmodeWith(settings);
    render_.devices.clear();
    const StartedDocument started = PrintOnePage(devmode);
    Printed printed;
    printed.job = started.job;
    printed.lastError = started.lastError;
    if (!render_.devices.empty() && !render_.devices[0].jobData.empty()) {
      std::vector<JobDataItem> items;
      std::string error;
      EXPECT_TRUE(sheetui::testing::ReadJobDataBlock(render_.devices[0].jobData[0], items, error)) << error;
      for (const JobDataItem& item : items) {
        if (item.id != sheetui::kJobDataJobInfo) continue;
        Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
        EXPECT_TRUE(table.Parse(item.data.data(), item.data.size()));
        printed.jobType = table.GetString(Kppf::kJobInfoJobType);
        Kppf::JobAccountRecord record;
        if (table.GetAccountRecord(record)) printed.account = record;
        printed.outputMethod = table.GetString(Kppf::kJobInfoOutputMethod);
      }
    }
    return printed;
  }
};

TEST_F(JobChecksTest, TheJobTypeAndTheSecurePrintDataDecideWhetherAndHowADocumentPrints) {
  const Settings secureShort = {{"HardDisk", "True"},           {"JobType", "SecurePrint"},
                                {"SecurePrintUserID", "u1"},    {"SecurePrintPasscode", "12"},
                                {"MinDigitPasscode", "4"}};
  struct Case {
    const char* what;
    Settings settings;
    std::optional<int> reply;
    bool prints;
    const char* jobType;  // entry 17 of the job that went
    std::vector<UINT> styles;
  } cases[] = {
      {"normal print", {}, std::nullopt, true, "NormalPrint", {}},
      {"secure print complete",
       {{"HardDisk", "True"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", "u1"},
        {"SecurePrintPasscode", "1234"}, {"MinDigitPasscode", "4"}},
       std::nullopt,
       true,
       "SecurePrint",
       {}},
      {"secure print without storage prints normally",
       {{"HardDisk", "False"}, {"RamDisk", "False"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", "u1"},
        {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}},
       std::nullopt,
       true,
       "NormalPrint",
       {}},
      {"short passcode, OK: printed normally", secureShort, IDOK, true, "NormalPrint", {0x41}},
      {"short passcode, Cancel: no job", secureShort, IDCANCEL, false, nullptr, {0x41}},
      {"secure print without a user ID",
       {{"HardDisk", "True"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}, {"SecurePrintPasscode", "1234"}},
       IDOK,
       false,
       nullptr,
       {0x30}},
  };
  Prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(std::nullopt);
    if (c.reply) sys_->messageBoxes().QueueReply(*c.reply);
    const Printed printed = Print(c.settings);
    EXPECT_EQ(printed.job > 0, c.prints);
    if (c.jobType) {
      EXPECT_EQ(printed.jobType, std::optional<std::string>(c.jobType));
    } else {
      EXPECT_EQ(printed.jobType, std::nullopt) << "no job data goes for a refused document";
    }
    std::vector<UINT> styles;
    for (const compat::MessageBoxRecord& r : sys_->messageBoxes().Shown()) styles.push_back(r.type & 0xFFu);
    EXPECT_EQ(styles, c.styles);
    EXPECT_EQ(sys_->messageBoxes().PendingReplies(), 0u);
  }
}

// A form job confirmed by the render plug-in on a shared network printer:
// with a page language other than PCL the user confirms it and the render
// plug-in is told (0x502B with 1), Cancel or a refusing render plug-in
// fails the document; with PCL it is refused. A local printer, or a job the
// render plug-in does not render, passes without a message.
TEST_F(JobChecksTest, AFormJobOnASharedNetworkPrinterIsConfirmedBeforeItGoes) {
  struct Case {
    const char* what;
    DWORD attributes;
    const char* pdl;
    bool confirmed;  // the render plug-in renders the DC
    std::optional<int> reply;
    ULONG escapeAnswer;
    bool prints;
    bool announced;
    std::vector<UINT> styles;
  } cases[] = {
      {"shared network, PS, OK", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, "PS", true, IDOK, 1, true, true,
       {0x41}},
      {"shared network, PS, Cancel", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, "PS", true, IDCANCEL, 1,
       false, false, {0x41}},
      {"shared network, PS, OK, the render plug-in refuses", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK,
       "PS", true, IDOK, 0, false, true, {0x41}},
      {"shared network, PCL", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, "PCL", true, IDOK, 1, false, false,
       {0x30}},
      {"shared only", PRINTER_ATTRIBUTE_SHARED, "PS", true, std::nullopt, 1, true, false, {}},
      {"network only", PRINTER_ATTRIBUTE_NETWORK, "PS", true, std::nullopt, 1, true, false, {}},
      {"local", PRINTER_ATTRIBUTE_LOCAL, "PCL", true, std::nullopt, 1, true, false, {}},
      {"not rendered here", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, "PS", false, std::nullopt, 1, true,
       false, {}},
  };
  Prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(std::nullopt);
    if (c.reply) sys_->messageBoxes().QueueReply(*c.reply);
    sys_->spooler().EditPrinter(sheetui::testing::kSamplePrinterName,
                                [&](compat::SpoolerPrinter& p) { p.attributes = c.attributes; });
    render_.jobDataState = c.confirmed ? 2 : 0;
    int announcements = 0;
    render_.answerOther = [&](ULONG code, ULONG inputSize, const BYTE* input, ULONG, void*) -> std::optional<ULONG> {
      if (code != sheetui::kEscNetworkFormJob) return std::nullopt;
      EXPECT_EQ(inputSize, 4u);
      if (inputSize == 4) EXPECT_EQ(FakeRender::ReadInt(input), 1);
      ++announcements;
      return c.escapeAnswer;
    };
    // The document's job type is a form job and its page language `pdl`.
    driver_->beforeEvent = [&](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_STARTDOCPOST) return;
      sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer);
      ASSERT_NE(handler, nullptr);
      handler->jobInfo().SetString(Kppf::kJobInfoJobType, "Form");
      EXPECT_EQ(handler->model().SetCurrentOption("PDLKind", c.pdl), S_OK);
    };
    render_.devices.clear();
    const HDC dc = Create();
    const int job = StartDocument(dc);
    if (job > 0) EndDoc(dc);
    DeleteDC(dc);
    driver_->beforeEvent = nullptr;
    render_.answerOther = nullptr;
    EXPECT_EQ(job > 0, c.prints);
    EXPECT_EQ(announcements, c.announced ? 1 : 0);
    std::vector<UINT> styles;
    for (const compat::MessageBoxRecord& r : sys_->messageBoxes().Shown()) styles.push_back(r.type & 0xFFu);
    EXPECT_EQ(styles, c.styles);
  }
  render_.jobDataState.reset();
}

// The accounting web page of a printer that launches the browser: opened
// once the job data went, for an http: or https: address only.
constexpr char kWebPageFeatures[] = R"(*Feature: LaunchWebBrowser
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 41
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: SpecifyURL
{
    *OEMDataType: OEMDM_MUST
    *DMOrder: 42
    *DataType: STR(128)
    *InputType: Text
    *MaxLength: 127
    *DefaultOption: ""
}
)";

TEST_F(JobChecksTest, TheAccountingWebPageOpensForTheJobsUserAfterTheJobDataWent) {
  struct Case {
    const char* what;
    Settings settings;
    bool opened;
  } cases[] = {
      {"launching, a web address", {{"LaunchWebBrowser", "On"}, {"SpecifyURL", "http://acct.example/p"}}, true},
      {"not launching", {{"LaunchWebBrowser", "Off"}, {"SpecifyURL", "http://acct.example/p"}}, false},
      {"launching, a file address", {{"LaunchWebBrowser", "On"}, {"SpecifyURL", "file:///etc/passwd"}}, false},
      {"launching, a program", {{"LaunchWebBrowser", "On"}, {"SpecifyURL", "calc.exe"}}, false},
  };
  Prepare(false, kWebPageFeatures);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->processes().Clear();
    const Printed printed = Print(c.settings);
    ASSERT_GT(printed.job, 0);
    const std::vector<compat::ShellExecution> calls = sys_->processes().ShellExecutions();
    ASSERT_EQ(calls.size(), c.opened ? 1u : 0u);
    if (!c.opened) continue;
    EXPECT_EQ(calls[0].verb, u"open");
    EXPECT_EQ(calls[0].file.rfind(u"http://acct.example/p?kpid=", 0), 0u) << Kppf::WideToUtf8(calls[0].file);
    EXPECT_GT(calls[0].file.size(), std::u16string(u"http://acct.example/p?kpid=").size()) << "the user is named";
    EXPECT_EQ(calls[0].parameters, u"");
    EXPECT_EQ(calls[0].showCommand, SW_SHOW);
  }
}

// The accounting system in the DEVMODE, in place of the sample's, which
// the printer's properties keep.
constexpr char kAccountingSystemInDevmode[] = R"(*Feature: AccountingSystem
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 46
    *DefaultOption: Standard
    *Option: None
    {
        *Value: 0
    }
    *Option: Standard
    {
        *Value: 1
    }
    *Option: UseTool
    {
        *Value: 2
    }
}
)";

// The accounting tool's prompt of a printer whose accounting system is the
// outside tool: its answers reach the job's account record, marked as the
// tool's; the user's cancel fails StartDocW with ERROR_PRINT_CANCELLED; a
// printer without the tool prints without asking.
TEST_F(JobChecksTest, TheAccountingToolsAnswersReachTheJobsAccountRecord) {
  const std::string answer = std::string("UserID=tooluser") + '\0' + "Password=pw1234" + '\0' + "AccountID=acct7" +
                             '\0' + '\0';
  struct Case {
    const char* what;
    bool installed;
    HRESULT promptAnswer;
    bool prints;
    DWORD lastError;
    bool fromTool;
  } cases[] = {
      {"confirmed", true, 0, true, 0, true},
      {"cancelled", true, 1, false, ERROR_PRINT_CANCELLED, false},
      {"failed", true, 2, false, 0, false},
      {"no tool installed", false, 0, true, 0, false},
  };
  Prepare(false, kAccountingSystemInDevmode, {"AccountingSystem"});
  char stored[sheetui::kScrambleTextOutput + 1] = {};
  ASSERT_EQ(sheetui::ScrambleText("pw1234", stored), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheetui::testing::FakeAccountToolScript script;
    script.answer = answer;
    script.promptAnswer = c.promptAnswer;
    if (c.installed) sheetui::testing::RegisterFakeAccountTool(*sys_, script);
    const int comBefore = sys_->com().ThreadInitializeCount();
    const Printed printed = Print({{"AccountingSystem", "UseTool"}});
    sys_->com().UnregisterClass(Kppf::kAccountingToolClass);
    EXPECT_EQ(printed.job > 0, c.prints);
    if (!c.prints && c.lastError) EXPECT_EQ(printed.lastError, c.lastError);
    if (!c.prints && !c.lastError) EXPECT_NE(printed.lastError, ERROR_PRINT_CANCELLED);
    EXPECT_EQ(sys_->com().ThreadInitializeCount(), comBefore);
    EXPECT_EQ(script.live, 0);
    if (!c.installed) EXPECT_TRUE(script.calls.empty());
    if (!c.prints) continue;
    ASSERT_TRUE(printed.account);
    const Kppf::JobAccountRecord& record = *printed.account;
    EXPECT_EQ((record.flags & Kppf::JobAccountRecord::kFlagFromPrompt) != 0, c.fromTool);
    if (!c.fromTool) continue;
    EXPECT_EQ(std::u16string(record.ownerName.data()), u"tooluser");
    EXPECT_EQ(std::u16string(record.accountId.data()), u"acct7");
    EXPECT_EQ(Kppf::WideToUtf8(record.ownerPassword.data()), stored) << "the password in its stored form";
    EXPECT_EQ(std::u16string(record.billingId.data()), u"");
    EXPECT_EQ(std::u16string(record.billingPassword.data()), u"");
  }
}

HRESULT AnswerProtected(BOOL* isProtected) {
  *isProtected = TRUE;
  return S_OK;
}

// The user-details prompt of the driver's own accounting: confirmed, what
// the user entered is kept for him (unless a protected-mode browser prints)
// and is the prompt's owner of the job's account record;
// cancelled, message 76 tells it, the settings go back and StartDocW fails
// with ERROR_PRINT_CANCELLED. A job that needs no details is not prompted.
TEST_F(JobChecksTest, TheUserDetailsPromptIsConfirmedOrCancelledBeforeTheJobGoes) {
  constexpr int kPromptTemplate = 216;
  constexpr int kOwnerNameItem = 2520;
  struct Case {
    const char* what;
    const char* popup;
    bool confirm;
    bool protectedMode;
    bool prompted;
    bool prints;
    const char* kept;  // JobOwnerName_Popup as the user's settings hold it afterwards
    std::vector<UINT> styles;
  } cases[] = {
      {"confirmed", "On", true, false, true, true, "carol", {}},
      {"confirmed in a protected-mode browser", "On", true, true, true, true, "", {}},
      {"cancelled", "On", false, false, true, false, "", {0x30}},
      {"no prompt needed", "Off", true, false, false, true, "", {}},
  };
  Prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(std::nullopt);
    if (!c.styles.empty()) sys_->messageBoxes().QueueReply(IDOK);
    sys_->uiScript().ClearModals();
    sys_->modules().HideBuiltin("ieframe.dll", c.protectedMode);
    if (c.protectedMode)
      sys_->modules().AddFakeModule("ieframe.dll",
                                    {{"IEIsProtectedModeProcess", compat::ExportOf(&AnswerProtected)}});
    else
      sys_->modules().RemoveFakeModule("ieframe.dll");
    auto script = compat::testing::ModalScript::Dialog(kPromptTemplate);
    script.Do("owner name", compat::testing::steps::Type(kOwnerNameItem, u"carol"));
    if (c.confirm) script.PressOK();
    else script.PressCancel();
    if (c.prompted) sys_->uiScript().QueueAnswer(script);
    const Printed printed = Print({{"AccountingSystem", "Standard"},
                                   {"AccountPopup_User", c.popup},
                                   {"JobOwnerName_Popup", ""},
                                   {"SelectAccountingID", "AccountID"}});
    EXPECT_EQ(printed.job > 0, c.prints);
    if (!c.prints) EXPECT_EQ(printed.lastError, ERROR_PRINT_CANCELLED);
    EXPECT_EQ(sys_->uiScript().Modals().size(), c.prompted ? 1u : 0u);
    std::vector<UINT> styles;
    for (const compat::MessageBoxRecord& r : sys_->messageBoxes().Shown()) styles.push_back(r.type & 0xFFu);
    EXPECT_EQ(styles, c.styles);
    EXPECT_EQ(KeptOption("JobOwnerName_Popup"), c.kept);
    if (c.prompted && c.prints) {
      ASSERT_TRUE(printed.account);
      EXPECT_EQ(Kppf::AccountFieldText(printed.account->promptOwnerName), u"carol");
      EXPECT_NE(printed.account->flags & Kppf::JobAccountRecord::kFlagPrompt, 0);
    }

  }
  sys_->modules().HideBuiltin("ieframe.dll", false);
  sys_->modules().RemoveFakeModule("ieframe.dll");
}

// With the debug and trace logs on, the clear password the accounting tool
// answered is kept nowhere: not in a log, a file or the debug output; the
// job carries its stored form only.
TEST_F(JobChecksTest, NoLogOrFileKeepsTheAccountingToolsClearPassword) {
  const std::string password = "kq7319pw";
  Prepare(false, kAccountingSystemInDevmode, {"AccountingSystem"});
  const std::filesystem::path config = sys_.Host(u"C:\\data\\log.cfg");
  std::filesystem::create_directories(config.parent_path());
  compat::testing::WriteHostFile(config, "[Log]\r\nLog=0xFFFFFFFF\r\n");
  Kppf::CloseDebugLog();
  Kppf::SetDebugLogConfigPath(u"C:\\data\\log.cfg");
  Kppf::InitDebugLog();
  ASSERT_NE(Kppf::GetDebugLogSwitches(), 0u);
  Kppf::SetTraceLogThreshold(Kppf::kTraceInfo);
  ASSERT_TRUE(Kppf::SetTraceLogBaseName(u"docevents"));
  sheetui::testing::FakeAccountToolScript script;
  script.answer = "UserID=u1" + std::string(1, '\0') + "Password=" + password + '\0' + '\0';
  sheetui::testing::RegisterFakeAccountTool(*sys_, script);
  const Printed printed = Print({{"AccountingSystem", "UseTool"}});
  sys_->com().UnregisterClass(Kppf::kAccountingToolClass);
  Kppf::SetTraceLogThreshold(Kppf::kTraceNone);
  Kppf::CloseDebugLog();
  ASSERT_GT(printed.job, 0);
  ASSERT_TRUE(printed.account);
  EXPECT_NE(Kppf::WideToUtf8(printed.account->ownerPassword.data()), "");
  std::string where;
  EXPECT_FALSE(sheetui::testing::AnyFileHolds(sys_->root(), password, where)) << where;
  const std::u16string debug = sys_->debugOutput().Joined();
  EXPECT_EQ(debug.find(std::u16string(password.begin(), password.end())), std::u16string::npos);
}

}  // namespace
