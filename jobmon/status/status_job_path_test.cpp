// The job path with a printer node bound to a fake status manager: what the
// manager and the spooler's port status receive over one job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "jobmon/port/job_path.h"
#include "jobmon/registry_keys.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

class StatusJobPathTest : public StatusTest {
 protected:
  void SetUp() override {
    std::u16string key = kMonitorPrintersKey;
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    StatusTest::SetUp();
    // Its bidirectional support is on, so the node keeps publishing when the
    // port's poll thread brings the nodes in line.
    ASSERT_TRUE(sys_->spooler().EditPrinter(
        u"Printer A", [](compat::SpoolerPrinter& p) { p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI; }));
    ports_.SetDeviceId(u"USB001", "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;");
    compat::SpoolerJob job;
    job.document = u"quarterly.pdf";
    job.userName = u"alice";
    jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    EnterPortLock(port_);
    PrinterNode* node = FindOrAddPrinterNode(*port_);
    LeavePortLock(port_);
    ASSERT_NE(node, nullptr);
    fakeA_.Bind(*node);
    fakeA_.Watch(port_->section.get());
    node->modelMask = kSupportedModelMask;
  }

  DWORD jobId_ = 0;
};

TEST_F(StatusJobPathTest, OneJobReachesTheStatusManagerAndThePortStatus) {
  std::u16string printer = u"Printer A", doc = u"quarterly.pdf", type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_TRUE(StartDocPort(h_, printer.data(), jobId_, 1, reinterpret_cast<LPBYTE>(&info)));
  ASSERT_TRUE(port_->job.bidiPath || port_->job.state.Has(kJobHeaderPending));

  // The job bit went out with PrinterStatus and as the port status.
  const std::vector<DWORD> status = fakeA_.LastWords("PrinterStatus");
  ASSERT_EQ(status.size(), 3u);
  EXPECT_TRUE(status[2] & kPrinterStatusJobBit);
  EXPECT_FALSE(PortLog().empty());

  // SendingJobInfo: the job's names and id, freed once sent.
  const std::vector<BYTE> sending = fakeA_.Last("SendingJobInfo");
  ASSERT_EQ(sending.size(), sizeof(SendingJobInfoRecord));
  SendingJobInfoRecord rec;
  std::memcpy(&rec, sending.data(), sizeof rec);
  EXPECT_STREQ(rec.document, "quarterly.pdf");
  EXPECT_STREQ(rec.user, "alice");
  EXPECT_EQ(rec.jobId, jobId_);
  EXPECT_FALSE(Row("SendingJobInfo").data);
  EXPECT_EQ(fakeA_.LastWords("JobStatus"), std::vector<DWORD>{kJobStatusStarted});

  std::string data = "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n\xC0";
  DWORD written = 0;
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(fakeA_.LastWords("JobStatus"), std::vector<DWORD>{0});
  for (const auto& v : fakeA_.accepted()) EXPECT_TRUE(v.lockHeld) << v.name;
}

}  // namespace
}  // namespace jobmon::testing
