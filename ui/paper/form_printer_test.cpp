/*
 * Runs form registration against a simulated spooler and checks the bytes, job state and job table
 * that result. Print writes a form file to the test host, builds a TestRegisterForm, calls
 * PrintForm and keeps the command for later checks. FixedGenerator supplies known header and
 * trailer texts, and copies the job table into SeenTable while the header is built, since the
 * account record is wiped before PrintForm returns. The accounting and monitor fixtures build on
 * the same Print helper, with a scripted tool prompt or a fake monitor library.
 */
#include "ui/paper/form_printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_script.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/manager/device_model_mgr.h"
#include "ui/docevents/job_settings_checks.h"
#include "ui/paper/doc_monitor_job.h"
#include "ui/paper/form_file.h"
#include "ui/testing/doc_monitor_install.h"
#include "ui/testing/fake_account_tool_prompt.h"
#include "ui/testing/sample_model_fixture.h"

namespace {

using compat::testing::WriteHostFile;
using Kppf::CJobInfoTable;
using Kppf::JobAccountRecord;
using sheetui::CKpFormFile;
using sheetui::CUICmd_RegisterForm;

// Nine bytes: the escape character and the eight characters after it. The hex escape stops at '%',
// which is not a hex digit.
const std::string kUel = "\x1b%-12345X";
// With this line after the EOJ line a file counts as kind 3 in these tests; a file of the same
// shape without it gets the generated trailer.
const std::string kEnd = "@PJL COMMENT KPJOBINFO END";
constexpr char16_t kPrinterName[] = u"KP Sample";

// What the fixed generator saw of the job-information table when the
// header was asked for.
struct SeenTable {
  int headers = 0;
  int trailers = 0;
  // A copy, taken before the command zeroes the record in its own table.
  JobAccountRecord account;
  std::string jobType, document, storage, printer, port;
  int16_t pagesPerSheet = 0;
  // Tells a value that was read from an entry that could not be read, which would leave
  // pagesPerSheet at its initial 0.
  bool pagesPerSheetRead = false;
};

// A generator with fixed texts.
class FixedGenerator : public Kppf::CJobHeaderGeneratorBase {
 public:
  // Keeps references to the command's table and SeenTable, so it must not outlive the command.
  // PrintForm holds the generator in a local, which ensures that.
  FixedGenerator(CJobInfoTable& table, SeenTable& seen, std::string header, std::string trailer)
      : table_(table), seen_(seen), header_(std::move(header)), trailer_(std::move(trailer)) {}
  bool BuildHeader(std::string& out) override {
    ++seen_.headers;
    table_.GetAccountRecord(seen_.account);
    seen_.jobType = table_.GetString(Kppf::kJobInfoJobType);
    seen_.document = table_.GetString(Kppf::kJobInfoDocumentName);
    seen_.storage = table_.GetString(Kppf::kJobInfoStorageTarget);
    seen_.printer = table_.GetString(Kppf::kJobInfoPrinterName);
    seen_.port = table_.GetString(Kppf::kJobInfoPortName);
    seen_.pagesPerSheetRead = table_.GetInt16(Kppf::kJobInfoPagesPerSheet, seen_.pagesPerSheet);
    // Appends to the caller's string, which WriteHeader passes in empty.
    out += header_;
    return true;
  }
  bool BuildTrailer(std::string& out) override {
    ++seen_.trailers;
    out += trailer_;
    return true;
  }

 private:
  CJobInfoTable& table_;
  SeenTable& seen_;
  std::string header_;
  std::string trailer_;
};

// The command with the fixed generator, or with the real one when
// `realGenerator` is set.
class TestRegisterForm : public CUICmd_RegisterForm {
 public:
  using CUICmd_RegisterForm::CUICmd_RegisterForm;
  // The only point where the tests step into the command; the rest of PrintForm runs as in
  // production.
  std::unique_ptr<Kppf::CJobHeaderGeneratorBase> MakeHeaderGenerator(Kppf::IDeviceModelMgr* model) override {
    if (realGenerator) return CUICmd_RegisterForm::MakeHeaderGenerator(model);
    return std::make_unique<FixedGenerator>(JobInfo(), seen, header, trailer);
  }
  bool realGenerator = false;
  std::string header = "<HEADER>";
  std::string trailer = "<TRAILER>";
  SeenTable seen;
};

class FormPrinterTest : public sheetui::testing::SampleModelTest {
 protected:
  // Loads the sample model without extra lines; FormMonitorTest replaces this step to add a
  // capability.
  void SetUp() override {
    SampleModelTest::SetUp();
    Load();
  }

  // Writes `bytes` as C:\forms\<name> and prints it; the command stays for
  // the checks.
  int Print(const std::string& bytes, const char16_t* name = u"Invoice.frm",
            const std::function<void(TestRegisterForm&)>& prepare = {}) {
    // Each call builds a new command, so no answers or table entries carry over from an earlier
    // print.
    const std::u16string path = std::u16string(u"C:\\forms\\") + name;
    WriteHostFile(sys_.Host(path.c_str()), bytes);
    command_ = std::make_unique<TestRegisterForm>(&dataMgr_, nullptr, path);
    command_->realGenerator = realGenerator_;
    // Runs before PrintForm, so a test can put entries into the job table that the print then
    // finds.
    if (prepare) prepare(*command_);
    CKpFormFile form;
    form.OpenWithExtension(path.c_str(), 0, u".frm");
    // Goes past Execute, so the extension is given here and not taken from the browse filter.
    const int answer = command_->PrintForm(manager_.get(), form);
    seen_ = command_->seen;
    return answer;
  }

  // Returns a copy, so a caller can remove jobs from the spooler while it walks the list. The
  // printer has to exist, because the lookup result is dereferenced unchecked.
  std::vector<compat::SpoolerJob> Jobs() { return sys_->spooler().FindPrinter(kPrinterName)->jobs; }
  static std::string Data(const compat::SpoolerJob& job) { return std::string(job.data.begin(), job.data.end()); }

  // A failed ASSERT_TRUE leaves only this helper; the calling test goes on with its next
  // statement.
  void Faults(const compat::SpoolerDocumentFaults& faults) {
    ASSERT_TRUE(sys_->spooler().SetDocumentFaults(kPrinterName, faults));
  }

  std::unique_ptr<TestRegisterForm> command_;
  SeenTable seen_;
  bool realGenerator_ = false;
};

TEST_F(FormPrinterTest, EachFrameKindSpoolsHeaderBodyAndTrailerAsOneEndedJob) {
  struct Case {
    const char* what;
    std::string file;
    std::string spooled;
    int trailers;
  };
  // In the first case 14 bytes of PJL line and 11 bytes of language line are cut, so the body is
  // the 6 bytes from offset 25 up to the exit sequence at 31. In the second, the exit sequence
  // between A and B is part of the body, because only the last one ends it.
  const Case cases[] = {
      {"kind 1: PJL lines before the language line are cut, the file's trailer replaced",
       "@PJL SET X=1\r\n@PL> PCLXL\nBODY1\n" + kUel + "@PJL EOJ\n", "<HEADER>BODY1\n<TRAILER>", 1},
      {"kind 2: the body ends before the last exit sequence",
       kUel + "@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\nA" + kUel + "B" + kUel, "<HEADER>A" + kUel + "B<TRAILER>", 1},
      {"kind 3: the file's own trailer goes along, no generated one",
       "@PL> PCLXL\nBODY3" + kUel + "@PJL EOJ\n" + kEnd + "\n",
       "<HEADER>BODY3" + kUel + "@PJL EOJ\n" + kEnd + "\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An ended job stays in the simulated queue, so the previous case's job is removed to let the
    // count of one hold.
    for (const compat::SpoolerJob& job : Jobs()) sys_->spooler().RemoveJob(kPrinterName, job.id);
    ASSERT_EQ(Print(c.file), 0);
    const std::vector<compat::SpoolerJob> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(Data(jobs[0]), c.spooled);
    EXPECT_EQ(jobs[0].document, u"Invoice");
    EXPECT_TRUE(jobs[0].documentEnded);
    EXPECT_EQ(jobs[0].pagesEnded, 1u);
    // Zero for kind 3 shows that the generator is not even asked for a trailer, not merely that
    // its text was left out.
    EXPECT_EQ(seen_.trailers, c.trailers);
  }
}

TEST_F(FormPrinterTest, TheBodyGoesInPiecesOfAtMost512Bytes) {
  std::string body(1300, 'x');
  // A repeating alphabet makes lost or swapped pieces visible: 512 is not a multiple of 26, so the
  // second piece starts with 's' and not with 'a'.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(Print("@PL> PCLXL\n" + body + kUel), 0);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // 8 bytes of "<HEADER>", then 1300 = 512 + 512 + 276, then 9 bytes of "<TRAILER>". Header and
  // trailer are each a single write, and the body is not merged with either.
  EXPECT_EQ(jobs[0].writeSizes, (std::vector<DWORD>{8, 512, 512, 276, 9}));
  EXPECT_EQ(Data(jobs[0]), "<HEADER>" + body + "<TRAILER>");
}

TEST_F(FormPrinterTest, TheRealGeneratorFramesTheBody) {
  realGenerator_ = true;
  ASSERT_EQ(Print("@PL> PCLXL\nFORMBODY" + kUel + "@PJL EOJ\n"), 0);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const std::string data = Data(jobs[0]);
  const size_t body = data.find("FORMBODY");
  ASSERT_NE(body, std::string::npos);
  // A PJL header before it, with the job's language switch as its last line.
  EXPECT_EQ(data.compare(0, kUel.size(), kUel), 0);
  // Searches backwards from the body, so a language switch counts only if it stands before the
  // form data.
  EXPECT_NE(data.rfind("@PJL ENTER LANGUAGE", body), std::string::npos);
  // FORMBODY and "@PJL EOJ" are 8 bytes each, so this compares the 17 bytes directly behind the
  // body.
  EXPECT_EQ(data.substr(body + 8, kUel.size() + 8), kUel + "@PJL EOJ");
  EXPECT_EQ(data.find("@PJL EOJ"), body + 8 + kUel.size()) << "the file's own trailer is not sent";
}

// The values are those the generator saw at header time, when the table has to be complete. The
// file name without its extension serves as both the document and the storage name.
TEST_F(FormPrinterTest, TheJobInformationIsThatOfAFormJobOnThePrinter) {
  ASSERT_EQ(Print("@PL> PCLXL\nB" + kUel, u"Quarterly.frm"), 0);
  EXPECT_EQ(seen_.jobType, "Form");
  EXPECT_EQ(seen_.document, "Quarterly");
  EXPECT_EQ(seen_.storage, "Quarterly");
  EXPECT_EQ(seen_.printer, "KP Sample");
  EXPECT_EQ(seen_.port, "LPT1:");
  // Checked first, because a failed read would say nothing about the value compared below.
  ASSERT_TRUE(seen_.pagesPerSheetRead);
  EXPECT_EQ(seen_.pagesPerSheet, 1);
}

TEST_F(FormPrinterTest, EveryFailureAbortsTheJobAndLeavesNothingQueued) {
  // The 700-byte body goes out as pieces of 512 and 188, so a good job makes four writes: header,
  // two pieces, trailer. The fault counts below rely on this.
  const std::string good = "@PL> PCLXL\n" + std::string(700, 'b') + kUel;
  struct Case {
    const char* what;
    std::string file;
    compat::SpoolerDocumentFaults faults;
    // The defaults let most rows leave out the texts; only the empty-header and empty-trailer rows
    // set them.
    std::string header = "<HEADER>";
    std::string trailer = "<TRAILER>";
  };
  compat::SpoolerDocumentFaults none;
  compat::SpoolerDocumentFaults startDoc;
  startDoc.startDocError = ERROR_DISK_FULL;
  compat::SpoolerDocumentFaults startPage;
  startPage.startPageError = ERROR_DISK_FULL;
  compat::SpoolerDocumentFaults shortBody;
  // The header passes, then the first body piece has 100 of its 512 bytes taken, which WriteAll
  // counts as a failure.
  shortBody.writesBeforeFault = 1;
  shortBody.shortWrite = 100;
  compat::SpoolerDocumentFaults failedTrailer;
  // Header and both body pieces pass; the fourth write, the trailer, is the one that fails.
  failedTrailer.writesBeforeFault = 3;
  failedTrailer.writeError = ERROR_DISK_FULL;
  compat::SpoolerDocumentFaults endPage;
  endPage.endPageError = ERROR_DISK_FULL;
  compat::SpoolerDocumentFaults endDoc;
  endDoc.endDocError = ERROR_DISK_FULL;
  // The first three rows fail in WriteBody, when the header is already spooled, so they check that
  // a partly written job disappears. The two empty texts are refused by WriteText without a
  // spooler write.
  const Case cases[] = {
      {"the last exit sequence before the language line", kUel + "@PL> PCLXL\nBODY", none},
      {"an empty body", "@PL> PCLXL\n" + kUel, none},
      {"no language line", "@PJL JOB\n" + kUel, none},
      {"an empty header", good, none, ""},
      {"an empty trailer", good, none, "<HEADER>", ""},
      {"the document does not start", good, startDoc},
      {"the page does not start", good, startPage},
      {"a short write of the body", good, shortBody},
      {"the trailer's write fails", good, failedTrailer},
      {"the page end fails", good, endPage},
      {"the document end fails", good, endDoc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Faults(c.faults);
    const std::u16string path = u"C:\\forms\\Invoice.frm";
    WriteHostFile(sys_.Host(path.c_str()), c.file);
    TestRegisterForm command(&dataMgr_, nullptr, path);
    command.header = c.header;
    command.trailer = c.trailer;
    CKpFormFile form;
    // The file itself opens in each row, so the -1 below comes from the print and not from a
    // missing file.
    ASSERT_TRUE(form.OpenWithExtension(path.c_str(), 0, u".frm"));
    EXPECT_EQ(command.PrintForm(manager_.get(), form), -1);
    EXPECT_TRUE(Jobs().empty());
  }
  // A printer without faults takes the next registration: no handle kept a
  // document open.
  Faults(none);
  EXPECT_EQ(Print(good), 0);
  EXPECT_EQ(Jobs().size(), 1u);
}

// The failed open is not reported to PrintForm; the print starts as usual and stops when WriteBody
// finds no frame.
TEST_F(FormPrinterTest, AnUnreadableFormFileFailsAfterTheHeaderAndIsAborted) {
  TestRegisterForm command(&dataMgr_, nullptr, u"C:\\forms\\missing.frm");
  CKpFormFile form;
  EXPECT_FALSE(form.OpenWithExtension(u"C:\\forms\\missing.frm", 0, u".frm"));
  EXPECT_EQ(command.PrintForm(manager_.get(), form), -1);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(FormPrinterTest, ExecuteTakesTheExtensionFromTheBrowseFilter) {
  // The sample's filter pattern "*.frm" gives the extension ".frm": the
  // document name loses it.
  WriteHostFile(sys_.Host(u"C:\\forms\\Letter.frm"), "@PL> PCLXL\nL" + kUel);
  // Uses the production command, so the real header generator and the file opening inside Execute
  // are covered as well.
  CUICmd_RegisterForm command(&dataMgr_, nullptr, u"C:\\forms\\Letter.frm");
  EXPECT_EQ(command.Execute(), 1);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"Letter");

  CUICmd_RegisterForm missing(&dataMgr_, nullptr, u"C:\\forms\\None.frm");
  EXPECT_EQ(missing.Execute(), 0);
  // The one job is still Letter's; the failed registration added none.
  EXPECT_EQ(Jobs().size(), 1u);
}

class FormAccountingTest : public FormPrinterTest {};

// With no tool registered, CheckAccounting lets the print go on and leaves the tool flag unset.
// FillJobInfo then skips both of its record passes, and the owner name from the settings stays in
// the record.
TEST_F(FormAccountingTest, ToolSystemWithoutTheToolPrintsAndKeepsTheAccountRecord) {
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountingSystem", "UseTool"), S_OK);
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountMode", "User"), S_OK);
  ASSERT_EQ(dataMgr_.SetCurrentOptionW("JobOwnerName_User", u"carol"), S_OK);
  ASSERT_EQ(Print("@PL> PCLXL\nB" + kUel), 0);
  EXPECT_FALSE(command_->UsedAccountingTool());
  EXPECT_EQ(seen_.account.flags & JobAccountRecord::kFlagFromPrompt, 0);
  EXPECT_EQ(Kppf::AccountFieldText(seen_.account.ownerName), u"carol");
  EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(FormAccountingTest, TheToolsAnswersGoIntoTheRecordAndAreWipedAfterTheJob) {
  sheetui::testing::FakeAccountToolScript script;
  sheetui::testing::RegisterFakeAccountTool(*sys_, script);
  // The length is given because the text contains nulls that would otherwise end it: 13 + 14 + 13
  // bytes for the three terminated entries and 1 for the closing null make 41.
  script.answer = std::string("UserID=alice\0Password=pw12\0AccountID=77\0\0", 41);
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountingSystem", "UseTool"), S_OK);

  // Texts the record held before: the billing ones go, the others are
  // replaced by the tool's answers.
  ASSERT_EQ(Print("@PL> PCLXL\nB" + kUel, u"Invoice.frm", [](TestRegisterForm& command) {
              // FillJobInfo leaves an empty account entry alone, so a record is put in beforehand
              // for its passes to change.
              JobAccountRecord before;
              before.ownerName[0] = u'z';
              before.billingId[0] = u'b';
              before.billingPassword[0] = u'p';
              ASSERT_TRUE(command.JobInfo().SetAccountRecord(before));
            }),
            0);
  EXPECT_TRUE(command_->UsedAccountingTool());
  EXPECT_NE(seen_.account.flags & JobAccountRecord::kFlagFromPrompt, 0);
  EXPECT_EQ(Kppf::AccountFieldText(seen_.account.ownerName), u"alice");
  EXPECT_EQ(Kppf::AccountFieldText(seen_.account.accountId), u"77");
  EXPECT_FALSE(Kppf::AccountFieldText(seen_.account.ownerPassword).empty());
  EXPECT_TRUE(Kppf::AccountFieldText(seen_.account.billingId).empty());
  EXPECT_TRUE(Kppf::AccountFieldText(seen_.account.billingPassword).empty());

  // Nothing of the answers is left in the command or its table.
  const sheetui::AccountAnswers& answers = command_->Answers();
  EXPECT_EQ(Kppf::AccountFieldText(answers.userId), u"");
  EXPECT_EQ(Kppf::AccountFieldText(answers.password), u"");
  EXPECT_EQ(Kppf::AccountFieldText(answers.accountId), u"");
  JobAccountRecord after;
  ASSERT_TRUE(command_->JobInfo().GetAccountRecord(after));
  // The entry still exists after the wipe, but its contents equal those of a default record.
  EXPECT_EQ(after, JobAccountRecord{});
}

TEST_F(FormAccountingTest, ACancelledPromptPrintsNothing) {
  sheetui::testing::FakeAccountToolScript script;
  sheetui::testing::RegisterFakeAccountTool(*sys_, script);
  script.promptAnswer = 1;
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountingSystem", "UseTool"), S_OK);
  EXPECT_EQ(Print("@PL> PCLXL\nB" + kUel), -1);
  EXPECT_FALSE(command_->UsedAccountingTool());
  EXPECT_TRUE(Jobs().empty());
  // The generator was not asked for a header, so the print stopped at the prompt, before a
  // document was started.
  EXPECT_EQ(seen_.headers, 0);
}

TEST_F(FormAccountingTest, CancelledUserDetailsPrintNothing) {
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountingSystem", "Standard"), S_OK);
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountMode", "User"), S_OK);
  ASSERT_EQ(dataMgr_.SetCurrentOption("AccountPopup_User", "On"), S_OK);
  // Guards the setup: if no details were required, the dialog would not open and the queued answer
  // would go unused.
  ASSERT_TRUE(sheetui::IsAccountPopupRequired(&dataMgr_, "Form")) << "the sample asks for the details";
  // Queued before Print, because the dialog opens and has to be answered inside that call.
  sys_->uiScript().QueueAnswer(compat::testing::ModalScript::Dialog().PressCancel());
  EXPECT_EQ(Print("@PL> PCLXL\nB" + kUel), -1);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(seen_.headers, 0);
}

// The document monitor follows a form job only when the model supports it
// and the setting asks for it.
class FormMonitorTest : public FormPrinterTest {
 protected:
  // Calls the sample fixture's SetUp directly and passes over FormPrinterTest's, whose Load would
  // bring in the model without the capability line.
  void SetUp() override {
    sheetui::testing::SampleModelTest::SetUp();
    sheetui::testing::InstallDocumentMonitor(sys_, monitor_);
    Load("*CapSupport_JOBLENS: True\n");
  }
  void TearDown() override {
    FormPrinterTest::TearDown();
    if (monitor_) FreeLibrary(monitor_);
  }
  // The counts are running totals over all jobs of a test, so later checks compare them with
  // earlier values.
  void Counts(int& inits, int& uninits, int& execs) {
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(monitor_, "QvdFakeCounts"))(&inits, &uninits, &execs);
  }
  // The job kind of the record the library last got (0 when none).
  uint32_t LastRecordKind() {
    std::vector<BYTE> data(1 << 16, 0);
    DWORD got = 0;
    const void* pointer = nullptr;
    compat::ProcAs<DWORD(BYTE*, DWORD, DWORD*, const void**)>(GetProcAddress(monitor_, "QvdFakeLast"))(
        data.data(), static_cast<DWORD>(data.size()), &got, &pointer);
    // The kind is the four bytes at offset 612, so fewer than 616 bytes cannot hold it and count
    // as no record.
    if (got < 608 + 8) return 0;
    uint32_t kind = 0;
    // Copied bytewise, because the buffer gives no typed or aligned access to a uint32_t.
    std::memcpy(&kind, data.data() + 608 + 4, 4);
    return kind;
  }
  // Held for the whole test, so the library and its counts outlast the sessions that each print
  // opens and closes.
  HMODULE monitor_ = nullptr;
};

TEST_F(FormMonitorTest, TheMonitorRecordsAFormJobUnlessItIsOff) {
  ASSERT_EQ(dataMgr_.SetCurrentOption("UseDocumentMonitor", "On"), S_OK);
  EXPECT_TRUE(sheetui::IsDocumentMonitorWanted(manager_.get()));
  ASSERT_EQ(Print("@PL> PCLXL\nB" + kUel), 0);
  int inits = 0, uninits = 0, execs = 0;
  Counts(inits, uninits, execs);
  EXPECT_EQ(execs, 1);
  // Includes the sessions IsDocumentMonitorWanted opens as a probe, here and inside PrintForm, so
  // each of those has to be closed as well.
  EXPECT_EQ(inits, uninits);
  EXPECT_EQ(LastRecordKind(), sheetui::kDocMonitorKindForm);

  ASSERT_EQ(dataMgr_.SetCurrentOption("UseDocumentMonitor", "Off"), S_OK);
  EXPECT_FALSE(sheetui::IsDocumentMonitorWanted(manager_.get()));
  ASSERT_EQ(Print("@PL> PCLXL\nB" + kUel), 0);
  int inits2 = 0, uninits2 = 0, execs2 = 0;
  Counts(inits2, uninits2, execs2);
  // With the option "Off", IsDocumentMonitorWanted returns before it starts the library, so not
  // even a probe session is added. The execution total stays at the 1 from the first print.
  EXPECT_EQ(inits2, inits) << "no session for a monitor that is off";
  EXPECT_EQ(execs2, 1);
}

}  // namespace
