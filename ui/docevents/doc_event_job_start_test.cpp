// The job information at STARTDOCPOST on the sample's printer DCs: the
// mailbox tray's output method of the printer's per-user DEVMODE, and the
// hand-off to the document monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/spooler.h"
#include "compat/winddiui.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/docevents/doc_event.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/doc_monitor_install.h"

namespace {

using sheetui::testing::DocEventTest;

// A mailbox tray with two mailbox output methods, in the DEVMODE.
constexpr char kMailboxTrayFeatures[] = R"(*Feature: MailboxTray
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 47
    *DefaultOption: False
    *Option: False
    {
        *Value: 0
    }
    *Option: True
    {
        *Value: 1
    }
}
*Feature: OutputMethod
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 48
    *DefaultOption: Standard
    *Option: Standard
    {
        *Value: 0
    }
    *Option: MailBin1
    {
        *Value: 1
    }
    *Option: MailBin2
    {
        *Value: 2
    }
}
)";

class JobStartTest : public DocEventTest {
 protected:
  // Entry 25 of the job of a one-page document printed with `settings`.
  std::string PrintedOutputMethod(const std::vector<BYTE>& devmode) {
    std::string method = "(none)";
    driver_->beforeEvent = [&](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_ENDDOC) return;
      if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer))
        method = handler->jobInfo().GetString(Kppf::kJobInfoOutputMethod);
    };
    const HDC dc = Create(&devmode);
    EXPECT_GT(StartDocument(dc), 0);
    EndDoc(dc);
    DeleteDC(dc);
    driver_->beforeEvent = nullptr;
    return method;
  }
};

TEST_F(JobStartTest, AMailboxTrayTakesTheOutputMethodOfThePrintersUserDevmode) {
  Prepare(false, kMailboxTrayFeatures);
  const std::vector<BYTE> userDevmode = DevmodeWith({{"OutputMethod", "MailBin2"}});
  struct Case {
    const char* what;
    const char* tray;
    bool userDefault;
    const char* method;
  } cases[] = {
      {"a mailbox tray and the user's default", "True", true, "MailBin2"},
      {"no mailbox tray", "False", true, ""},
      {"a mailbox tray, no default of the user", "True", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->spooler().EditPrinter(sheetui::testing::kSamplePrinterName, [&](compat::SpoolerPrinter& p) {
      p.userDevModes.clear();
      if (c.userDefault) p.userDevModes[compat::UpcaseText(sys_->userName())] = userDevmode;
    });
    EXPECT_EQ(PrintedOutputMethod(DevmodeWith({{"MailboxTray", c.tray}, {"OutputMethod", "Standard"}})), c.method);
  }
}

// A job record that tells the test what the hand-off did with it.
struct MonitorCalls {
  int made = 0, opened = 0, executed = 0, reset = 0;
  bool session = true;
  bool accepted = true;
};

class RecordingMonitorJob : public sheetui::IDocumentMonitorJob {
 public:
  explicit RecordingMonitorJob(MonitorCalls& calls) : calls_(calls) { ++calls_.made; }
  bool Open(Kppf::CJobInfoTable&, Kppf::IDeviceModelMgr&) override {
    ++calls_.opened;
    // The stand-in library's own context stands for the session.
    session_ = calls_.session ? Kppf::JobLensInitialize(0) : nullptr;
    return session_ != nullptr;
  }
  void Execute() override { ++calls_.executed; }
  void* Session() const override { return session_; }
  bool Accepted() const override { return calls_.accepted; }
  void Reset() override {
    ++calls_.reset;
    if (session_) Kppf::JobLensUninitialize(session_);
    session_ = nullptr;
  }

 private:
  MonitorCalls& calls_;
  void* session_ = nullptr;
};

class DocumentMonitorTest : public DocEventTest {
 protected:
  ~DocumentMonitorTest() override {
    sheetui::SetDocumentMonitorJobFactory(nullptr);
    if (monitor_) FreeLibrary(monitor_);
  }
  // Registers the document-monitor product with its stand-in library.
  void InstallMonitor() {
    sheetui::testing::InstallDocumentMonitor(sys_, monitor_);
  }
  int Execs() {
    int inits = 0, uninits = 0, execs = 0;
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(monitor_, "QvdFakeCounts"))(&inits, &uninits, &execs);
    return execs;
  }
  // The records made for a document whose user asked for the monitor.
  int RecordsOfAskedJob() {
    MonitorCalls calls;
    sheetui::SetDocumentMonitorJobFactory([&calls] { return std::make_unique<RecordingMonitorJob>(calls); });
    driver_->beforeEvent = [](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_STARTDOCPOST) return;
      if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer))
        EXPECT_EQ(handler->model().SetCurrentOption("UseDocumentMonitor", "On"), S_OK);
    };
    EXPECT_GT(PrintDocument(), 0);
    driver_->beforeEvent = nullptr;
    sheetui::SetDocumentMonitorJobFactory(nullptr);
    return calls.made;
  }
  HMODULE monitor_ = nullptr;
};

// The hand-off runs only for a model that supports the monitor, with the
// monitor installed, the user's "UseDocumentMonitor" on and a job the
// monitor may take (not a PCL form job); the monitor runs the job only
// when it accepted the record.
TEST_F(DocumentMonitorTest, TheJobIsHandedToTheDocumentMonitorWhenAllowedAndAsked) {
  struct Case {
    const char* what;
    const char* use;
    const char* jobType;
    const char* pdl;
    bool session;
    bool accepted;
    int opened, executed, execs;
  } cases[] = {
      {"asked, accepted", "On", "NormalPrint", "PCL", true, true, 1, 1, 1},
      {"asked, refused", "On", "NormalPrint", "PCL", true, false, 1, 1, 0},
      {"asked, no session", "On", "NormalPrint", "PCL", false, true, 1, 0, 0},
      {"not asked", "Off", "NormalPrint", "PCL", true, true, 0, 0, 0},
      {"a PCL form job", "On", "Form", "PCL", true, true, 0, 0, 0},
      {"a PostScript form job", "On", "Form", "PS", true, true, 1, 1, 1},
  };
  Prepare(false, "*CapSupport_JOBLENS: \"True\"\n");
  InstallMonitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonitorCalls calls;
    calls.session = c.session;
    calls.accepted = c.accepted;
    sheetui::SetDocumentMonitorJobFactory([&calls] { return std::make_unique<RecordingMonitorJob>(calls); });
    driver_->beforeEvent = [&](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_STARTDOCPOST) return;
      sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer);
      ASSERT_NE(handler, nullptr);
      handler->jobInfo().SetString(Kppf::kJobInfoJobType, c.jobType);
      EXPECT_EQ(handler->model().SetCurrentOption("PDLKind", c.pdl), S_OK);
      EXPECT_EQ(handler->model().SetCurrentOption("UseDocumentMonitor", c.use), S_OK);
    };
    const int execsBefore = Execs();
    EXPECT_GT(PrintDocument(), 0);
    driver_->beforeEvent = nullptr;
    EXPECT_EQ(calls.opened, c.opened);
    EXPECT_EQ(calls.executed, c.executed);
    EXPECT_EQ(calls.reset, calls.made) << "every record made is reset";
    EXPECT_EQ(Execs() - execsBefore, c.execs);
  }
}

// In production the hand-off makes the plug-in's own record: the monitor's
// library gets the job's record, filled from the job information, and runs
// the job it accepted.
TEST_F(DocumentMonitorTest, TheMonitorGetsThePlugInsOwnRecordOfTheJob) {
  Prepare(false, "*CapSupport_JOBLENS: \"True\"\n");
  InstallMonitor();
  sheetui::SetDocumentMonitorJobFactory(nullptr);
  driver_->beforeEvent = [](HANDLE printer, int event) {
    if (event != DOCUMENTEVENT_STARTDOCPOST) return;
    if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer))
      EXPECT_EQ(handler->model().SetCurrentOption("UseDocumentMonitor", "On"), S_OK);
  };
  const int execsBefore = Execs();
  EXPECT_GT(PrintDocument(), 0);
  driver_->beforeEvent = nullptr;
  EXPECT_EQ(Execs() - execsBefore, 1) << "the accepted record's job runs";
  std::vector<BYTE> record;
  const void* pointer = nullptr;
  EXPECT_EQ(sheetui::testing::DocumentMonitorLastRecord(monitor_, record, pointer), 2u);
  ASSERT_EQ(record.size(), 608u + 812u);
  const auto text = [&record](size_t at, size_t size) {
    const char* from = reinterpret_cast<const char*>(record.data() + at);
    return std::string(from, strnlen(from, size));
  };
  const auto u32 = [&record](size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, record.data() + at, sizeof value);
    return value;
  };
  EXPECT_EQ(u32(0), 608u);
  EXPECT_EQ(u32(4), 1u) << "one destination";
  EXPECT_EQ(text(276, 256), Kppf::WideToUtf8(sheetui::testing::kSamplePrinterName));
  EXPECT_EQ(u32(608), 812u);
  EXPECT_EQ(text(608 + 272, 64), "JOB-1") << "the library's job id";
  EXPECT_EQ(text(608 + 336, 260), "report") << "the document's name";
}

// A monitor not installed, or a model without its support, makes no record.
TEST_F(DocumentMonitorTest, NoRecordIsMadeWithoutTheMonitor) {
  Prepare(false, "*CapSupport_JOBLENS: \"True\"\n");
  EXPECT_EQ(RecordsOfAskedJob(), 0);
}

TEST_F(DocumentMonitorTest, NoRecordIsMadeWithoutTheModelsSupport) {
  Prepare();
  InstallMonitor();
  EXPECT_EQ(RecordsOfAskedJob(), 0);
}

}  // namespace
