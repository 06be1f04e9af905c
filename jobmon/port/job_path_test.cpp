#include "jobmon/port/job_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include <thread>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

const std::string kUelText = "\x1B%-12345X";
const std::string kDeviceId = "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;";

// A USB port whose file records what reaches the device, a recognised
// device and a printer of the monitor with one job in the spooler.
class JobPathTest : public PortTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"KP Sendrix TR718 d PCL 6", u"USB001"));
    std::u16string key = kMonitorPrintersKey;
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
    ports_.SetDeviceId(u"USB001", kDeviceId);
    compat::SpoolerJob job;
    job.document = u"doc";
    job.userName = u"alice";
    jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    h_ = Open(u"USB001");
    ASSERT_NE(h_, nullptr);
  }

  // StartDocPort; the poll thread it starts has made its first round and
  // waits when this returns, so a test's changes of the port come after it.
  BOOL Start(DWORD level = 1, bool named = true) {
    DOC_INFO_1W info{named ? doc_.data() : nullptr, nullptr, type_.data()};
    const BOOL ok = StartDocPort(h_, printer_.data(), jobId_, level, reinterpret_cast<LPBYTE>(&info));
    const DWORD error = GetLastError();
    EXPECT_TRUE(sys_->clock().WaitWorkersParked());
    SetLastError(error);
    return ok;
  }
  // The spooler's loop: the rest is offered again while less was written.
  void Send(std::string data, size_t maxCalls = 1000) {
    size_t at = 0;
    for (size_t calls = 0; at < data.size() && calls < maxCalls; ++calls) {
      DWORD written = 0;
      ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data() + at), data.size() - at, &written));
      at += written;
    }
    ASSERT_EQ(at, data.size());
  }
  std::string Device() { return compat::testing::ReadHostFile(sys_.Host(u"C:\\usb.prn")); }
  size_t Ejected() {
    auto p = sys_->spooler().FindPrinter(u"Printer A");
    return std::count_if(p->jobCommands.begin(), p->jobCommands.end(), [&](const compat::SpoolerJobCommand& c) {
      return c.jobId == jobId_ && c.command == JOB_CONTROL_LAST_PAGE_EJECTED;
    });
  }
  std::string Header() {
    return kUelText +
           "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n"
           "@PJL JOB NAME=\"" + std::string(Ctx(h_).job.framing.jcid) + "\"\r\n";
  }
  std::string Trailer() { return "@PJL EOJ NAME=\"" + std::string(Ctx(h_).job.framing.jcid) + "\"\r\n" + kUelText; }
  // While the port's poll thread follows the jobs, a job stays listed after
  // EndDocPort until the device ends it; closing the port ends them all.
  void ExpectListedUntilClose(const std::vector<DWORD>& jobs) {
    ASSERT_TRUE(Ctx(h_).poll.state.Has(kPollRunning));
    for (DWORD id : jobs) EXPECT_EQ(EjectedOf(id), 0u) << id;
    EXPECT_NE(Ctx(h_).jobHead, nullptr);
    Close(h_);
    h_ = nullptr;
    for (DWORD id : jobs) EXPECT_EQ(EjectedOf(id), 1u) << id;
  }
  size_t EjectedOf(DWORD id) {
    auto p = sys_->spooler().FindPrinter(u"Printer A");
    return std::count_if(p->jobCommands.begin(), p->jobCommands.end(), [&](const compat::SpoolerJobCommand& c) {
      return c.jobId == id && c.command == JOB_CONTROL_LAST_PAGE_EJECTED;
    });
  }

  FakeQstatmgr statusManager_{sys_};  // the printer's manager binds
  HANDLE h_ = nullptr;
  DWORD jobId_ = 0;
  std::u16string printer_ = u"Printer A", doc_ = u"doc", type_ = u"RAW";
};

std::string PageFill(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const std::string kJob = kUelText + "@PJL JOB MODE=PRINTER\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + "\xC0\x01PAGEDATA";

TEST_F(JobPathTest, UelLedJobIsFramedAndItsOwnUelDropped) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobHeaderPending));
  ASSERT_EQ(std::string(Ctx(h_).job.framing.jcid).size(), 24u);
  std::string data = kJob;
  DWORD written = 0;
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  EXPECT_EQ(written, 9u);  // the header went out; the job's UEL is not sent
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobHeaderWritten));
  EXPECT_EQ(Ctx(h_).job.framing.language, kLanguagePclXl);
  EXPECT_TRUE(JobStatusOf(Ctx(h_)) & kJobStatusModePrinter);
  Send(data.substr(9));
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), Header() + kJob.substr(9) + Trailer());
  EXPECT_FALSE(Ctx(h_).job.state.Has(kJobActive));
  ExpectListedUntilClose({jobId_});
}

TEST_F(JobPathTest, PartialWritesArePendingAndSentFirst) {
  ports_.LimitWrite(u"USB001", 7);
  ASSERT_TRUE(Start());
  Send(kJob);
  ASSERT_TRUE(EndDocPort(h_));
  // Nothing lost, nothing doubled, in order.
  EXPECT_EQ(Device(), Header() + kJob.substr(9) + Trailer());
  EXPECT_EQ(Ctx(h_).job.output.length, 0u);
  ExpectListedUntilClose({jobId_});
}

TEST_F(JobPathTest, EmptyJobHasNoTrailerAndEndsAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), "");
  EXPECT_EQ(Ctx(h_).jobHead, nullptr);
  EXPECT_GE(Ejected(), 1u);  // a job that never started is told twice
}

TEST_F(JobPathTest, PseudoDocumentDoesNothingElse) {
  ports_.ClearRecords();
  ASSERT_TRUE(Start(3, false));
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobPseudoDoc));
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_FALSE(Ctx(h_).job.state.Has(kJobPseudoDoc));
  EXPECT_TRUE(ports_.Calls().empty());
  EXPECT_EQ(Ejected(), 0u);
}

TEST_F(JobPathTest, UsbStartDocRefusalOpensTheDocumentAtTheFirstWrite) {
  ports_.FailStartDoc(u"USB001", ERROR_NOT_READY);
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Ctx(h_).state.Has(kPortDocOpen));
  ports_.FailStartDoc(u"USB001", 0);
  ports_.ClearRecords();
  Send(kJob);
  ASSERT_EQ(ports_.Docs().size() >= 1, true);
  EXPECT_EQ(ports_.Docs()[0].jobId, jobId_);
  EXPECT_EQ(ports_.Docs()[0].docName, u"doc");
  ASSERT_TRUE(EndDocPort(h_));
  // The device-ID poll of StartDocPort could not open its document either:
  // the device counted as silent, and the job went without PJL framing.
  EXPECT_EQ(Device(), kJob);
}

TEST_F(JobPathTest, SilentUsbDeviceGivesTrueWithNothingWrittenAfterItsWaits) {
  // The device stops answering while the header is still pending: its job
  // is kept (once the header went out, a silent device's jobs are ended).
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ctx(h_).job.state.Has(kJobHeaderPending));
  ports_.SetDeviceId(u"USB001", "");
  ASSERT_FALSE(PollDeviceId(Ctx(h_)));
  EXPECT_TRUE(Ctx(h_).device.state.Has(kDeviceSilent));
  std::string more = "MORE";
  DWORD written = 7;
  const DWORD before = GetTickCount();
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(more.data()), more.size(), &written));
  EXPECT_EQ(written, 0u);
  EXPECT_GE(GetTickCount() - before, 14000u);  // 4,000 and 10,000 ms
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(JobPathTest, BusyDeviceKeepsTheHeaderPending) {
  ports_.FailWrite(u"USB001", ERROR_TIMEOUT);
  ASSERT_TRUE(Start());
  std::string data = kJob;
  DWORD written = 7;
  const DWORD before = GetTickCount();
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  EXPECT_EQ(written, 0u);
  EXPECT_GE(GetTickCount() - before, 49000u);  // 50 attempts a second apart
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobHeaderPending));
  EXPECT_FALSE(Ctx(h_).job.state.Has(kJobHeaderWritten));
  ports_.FailWrite(u"USB001", 0);
  Send(data);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), Header() + kJob.substr(9) + Trailer());
}

TEST_F(JobPathTest, DeletedJobResetsTheDeviceWaitsForItsEndAndSendsNoTrailer) {
  ASSERT_TRUE(Start());
  Send(kJob);
  sys_->spooler().EditPrinter(u"Printer A", [&](compat::SpoolerPrinter& p) {
    for (auto& j : p.jobs)
      if (j.id == jobId_) j.status |= JOB_STATUS_DELETING;
  });
  PortContext& port = Ctx(h_);
  std::atomic<bool> ended{false}, reported{false};
  std::thread device([&] {
    // The device reports the end once the reset reached it and the monitor
    // waits for the end with the port lock released. The lock is only
    // tried (no wait), so that this thread never moves the virtual clock.
    while (!ended) {
      if (AcquirePortLock(port, 0)) {
        const bool waiting = port.job.state.Has(kJobCanceledOnDevice);
        if (waiting) {
          EndJobBookkeeping(port, false);  // as the reply parser does at the device's end of job
          port.job.ended = TRUE;
        }
        ReleasePortLock(port);
        if (waiting) {
          reported = true;
          return;
        }
      }
      std::this_thread::yield();
    }
  });
  const DWORD before = GetTickCount();
  const BOOL ok = EndDocPort(h_);
  ended = true;
  device.join();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(reported);
  EXPECT_GE(GetTickCount() - before, 1000u + 4000u);
  // Ended by the flag, not by the 120 s bound. The device thread is not one
  // of the clock's workers, so on a loaded machine it may see the flag only
  // a few 4 s steps late.
  EXPECT_LT(GetTickCount() - before, 1000u + 120000u);
  EXPECT_EQ(Device(), Header() + kJob.substr(9));  // no trailer
  const auto calls = ports_.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "GetPrinterDataFromPort USB001 " + std::to_string(IOCTL_PAR_SET_INFORMATION)),
            calls.end());
  EXPECT_EQ(Ejected(), 1u);
}

// EndDocPort releases the port lock while it waits for a deleted job's
// end; a thread that takes the lock then and keeps it makes EndDocPort give
// up busy after its 30-second wait for the lock, with the job as it was.
TEST_F(JobPathTest, EndDocPortThatCannotTakeTheLockBackIsBusyAndKeepsTheJob) {
  ASSERT_TRUE(Start());
  // The device takes 7 bytes a write: the rest of the header stays pending.
  ports_.LimitWrite(u"USB001", 7);
  std::string data = kJob;
  DWORD written = 7;
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  ASSERT_EQ(written, 0u);
  PortContext& port = Ctx(h_);
  const DWORD pending = port.job.output.length;
  ASSERT_GT(pending, 0u);
  sys_->spooler().EditPrinter(u"Printer A", [&](compat::SpoolerPrinter& p) {
    for (auto& j : p.jobs)
      if (j.id == jobId_) j.status |= JOB_STATUS_DELETING;
  });
  std::atomic<bool> ended{false}, taken{false}, release{false};
  std::thread other([&] {
    while (!port.job.state.Has(kJobCanceledOnDevice) && !ended) std::this_thread::yield();
    if (ended) return;
    taken = AcquirePortLock(port, INFINITE);
    while (!release) std::this_thread::yield();
    if (taken) ReleasePortLock(port);
  });
  const DWORD before = GetTickCount();
  const BOOL ok = EndDocPort(h_);
  const DWORD error = GetLastError();
  ended = true;
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BUSY));
  EXPECT_TRUE(taken);
  EXPECT_GE(GetTickCount() - before, kPortLockWaitMs);
  // Nothing of the job was lost or ended: the rest of the header still
  // waits, and the job and its document at the port monitor stay open.
  EXPECT_EQ(port.job.output.length, pending);
  EXPECT_TRUE(port.job.state.Has(kJobActive));
  EXPECT_TRUE(port.state.Has(kPortDocOpen));
  EXPECT_EQ(EjectedOf(jobId_), 0u);
  release = true;
  other.join();

  // The next EndDocPort goes on with the job: the rest of the header goes
  // out, a canceled job gets no trailer, and the job is listed until the
  // device (here: the port's close) ends it.
  ports_.LimitWrite(u"USB001", 0);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), Header());
  EXPECT_EQ(port.job.output.length, 0u);
  EXPECT_FALSE(port.job.state.Has(kJobActive));
  ExpectListedUntilClose({jobId_});
}

TEST_F(JobPathTest, PlainPathForAnUnknownDevice) {
  ports_.SetDeviceId(u"USB001", "MFG:Other;MDL:Other 1;");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Ctx(h_).job.bidiPath);
  Send(kJob);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), kJob);
  EXPECT_EQ(PrinterStatusWord(Ctx(h_), 1), 512u);
  EXPECT_EQ(Ejected(), 1u);
}

TEST_F(JobPathTest, TwoJobsOneNotificationEach) {
  std::vector<DWORD> jobs;
  for (int i = 0; i < 2; ++i) {
    if (i == 1) {
      compat::SpoolerJob job;
      job.userName = u"alice";
      jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    }
    jobs.push_back(jobId_);
    ASSERT_TRUE(Start());
    Send(kJob);
    ASSERT_TRUE(EndDocPort(h_));
  }
  ExpectListedUntilClose(jobs);
}

TEST_F(JobPathTest, SecondStartWhileInProgressIsBusy) {
  ASSERT_TRUE(Start());
  Ctx(h_).job.docInProgress = TRUE;
  EXPECT_FALSE(Start());
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  ASSERT_TRUE(EndDocPort(h_));
}

TEST_F(JobPathTest, DeviceThatAnswersAgainGetsTwoSecondsFirst) {
  ASSERT_TRUE(Start());
  Ctx(h_).device.state.Set(kDeviceSilent);  // it did not answer the last poll
  std::string data = kJob;
  DWORD written = 7;
  const DWORD before = GetTickCount();
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  EXPECT_EQ(written, 0u);
  EXPECT_GE(GetTickCount() - before, 2000u);
  EXPECT_FALSE(Ctx(h_).job.state.Has(kJobHeaderWritten));
  Send(data);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), Header() + kJob.substr(9) + Trailer());
}

TEST_F(JobPathTest, JcidOfTheJobStreamNamesTheJob) {
  ASSERT_TRUE(Start());
  const std::string job =
      kUelText + "@PJL SET JOBATTR=\"@JCID=APP-7\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + "\xC0\x01";
  Send(job);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_STREQ(Ctx(h_).job.framing.jcid, "APP-7");
  EXPECT_EQ(Device(), Header() + job.substr(9) + Trailer());
  ASSERT_NE(Ctx(h_).jobTail, nullptr);
  EXPECT_STREQ(Ctx(h_).jobTail->streamJcid, "APP-7");
  EXPECT_STREQ(Ctx(h_).jobTail->sentJcid, "APP-7");
}

TEST_F(JobPathTest, DataOfAJobTheSpoolerDeletesIsReportedWrittenAndDropped) {
  ASSERT_TRUE(Start());
  Send(kJob);
  ports_.LimitWrite(u"USB001", 10);
  std::string rest = PageFill(100);
  DWORD written = 0;
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(rest.data()), rest.size(), &written));
  ASSERT_EQ(written, 10u);  // a partial write: 90 bytes remain
  sys_->spooler().EditPrinter(u"Printer A", [&](compat::SpoolerPrinter& p) {
    for (auto& j : p.jobs)
      if (j.id == jobId_) j.status |= JOB_STATUS_DELETING;
  });
  const std::string before = Device();
  std::string shorter = rest.substr(10, 50);  // below the remaining count: the spooler cut the job
  SetLastError(ERROR_GEN_FAILURE);
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(shorter.data()), shorter.size(), &written));
  EXPECT_EQ(written, shorter.size());
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobSpoolerDeletes));
  EXPECT_EQ(Device(), before);
}

// A Standard TCP/IP port: the JCID goes as a job attribute, and the job is
// ended over the network (no trailer).
class TcpJobPathTest : public JobPathTest {
 protected:
  void SetUp() override {
    JobPathTest::SetUp();
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\usb.prn"));
    ports_.SetDeviceId(u"IP_127.0.0.1", kDeviceId);
    Close(h_);
    h_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(h_, nullptr);
    ASSERT_TRUE(Ctx(h_).endpoint.kind & kKindTcpIp);
  }
};

// Without devquery the device ID of a Standard TCP/IP port cannot be read:
// the device counts as silent and the job goes out without PJL framing.
TEST_F(TcpJobPathTest, WithoutSnmpTheJobGoesUnframed) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Ctx(h_).device.state.Has(kDeviceSilent));
  EXPECT_EQ(PrinterStatusWord(Ctx(h_), 1), kPrinterStatusNoSnmp);
  Send(kJob);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(Device(), kJob);
}


TEST_F(JobPathTest, TakeDataEndsWithTheLastQueuedJob) {
  struct Case {
    bool stillQueued;
    BOOL takeData;
  };
  const Case cases[] = {{true, TRUE}, {false, FALSE}};
  ASSERT_TRUE(sys_->spooler().RemoveJob(u"Printer A", jobId_));  // only the case's job is queued
  for (const Case& c : cases) {
    compat::SpoolerJob job;
    job.document = u"doc";
    jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    ASSERT_TRUE(Start());
    Send(kJob);
    Ctx(h_).device.takeData = TRUE;
    if (!c.stillQueued) {
      ASSERT_TRUE(sys_->spooler().RemoveJob(u"Printer A", jobId_));
    }
    ASSERT_TRUE(EndDocPort(h_));
    EXPECT_EQ(Ctx(h_).device.takeData, c.takeData) << c.stillQueued;
    sys_->spooler().RemoveJob(u"Printer A", jobId_);
  }
}

}  // namespace
}  // namespace jobmon::testing
