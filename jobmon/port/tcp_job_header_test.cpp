// A job on a Standard TCP/IP port with the built devquery loaded: the
// device ID comes over SNMP from Net-SNMP's snmpd on loopback, the device
// is recognised, and the job goes out behind a job-attribute header that
// carries the job's GUID identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "devquery/testing/snmpd_oracle.h"
#include "jobmon/port/job_path.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

using devquery_testing::SnmpdAgent;

// Nine characters long. It must be defined before kJob, which is built from it during static
// initialisation in this order.
const std::string kUelText = "\x1B%-12345X";
constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.32473.9.1.0";
// The agent is given a value for kDeviceIdOid only, so a query for this one finds no object.
constexpr char kMissingOid[] = "1.3.6.1.4.1.32473.9.2.0";
const std::string kDeviceId = "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;";
// Begins with kUelText, which lets the tests cut the first nine bytes off. The bytes after the
// last line end stand for binary page data.
const std::string kJob = kUelText + "@PJL JOB MODE=PRINTER\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + "\xC0\x01PAGEDATA";

// Runs whole jobs through the monitor's entry points against a live SNMP agent and reads back what
// reached the port's output file. SetUp prepares the registry, spooler, printer and query library
// before it opens the port, because opening creates the query client. Tests then call Start, Send
// and EndDocPort in that order.
class TcpJobHeaderTest : public PortTest {
 protected:
  // One agent serves the whole suite; SetUp checks it again for each test.
  static void SetUpTestSuite() {
    SnmpdAgent::Options options;
    options.extraConfig.push_back(std::string("override ") + kDeviceIdOid + " octet_str \"" + kDeviceId + "\"");
    agent_ = new SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(agent_->running()) << agent_->error();
    // Asks the agent directly first, so a wrong agent configuration is not mistaken for a fault in
    // the monitor.
    ASSERT_EQ(agent_->GetValues({kDeviceIdOid}), std::vector<std::string>{kDeviceId});
    SetDeviceIdOid(kDeviceIdOid);
    std::u16string key = kMonitorPrintersKey;
    // The key carries the driver name without its "KP " prefix; the printer added below uses the
    // full name.
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    // Job output goes to a host file, which Device() reads back.
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"KP Sendrix TR718 d PCL 6", u"IP_127.0.0.1"));
    InstallBuiltDevQuery(sys_);
    // The version setting is not tied to a port and would carry over between tests, so it is reset
    // here and again in TearDown.
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    // Directs SNMP queries to the agent's own port. This has to be in place before Open creates
    // the client.
    UseDeviceServices({{agent_->port(), 1000}, {}});
    compat::SpoolerJob job;
    job.document = u"doc";
    job.userName = u"alice";
    jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    h_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(h_, nullptr);
    ASSERT_TRUE(Ctx(h_).endpoint.kind & kKindTcpIp);
    ASSERT_NE(Ctx(h_).endpoint.devQuery, nullptr);
  }
  void TearDown() override {
    // The port's poll thread queries the agent until the port is closed.
    if (h_) Close(h_);
    h_ = nullptr;
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
  }

  void SetDeviceIdOid(const char* oid) {
    HKEY key = nullptr;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating zero, as REG_SZ data should.
    EXPECT_EQ(RegSetValueExA(key, "SNMPDeviceIdOid", 0, REG_SZ, reinterpret_cast<const BYTE*>(oid),
                             static_cast<DWORD>(std::strlen(oid) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The strings are members because the structure takes writable pointers, which must stay valid
  // through the call. Level 1 has to match DOC_INFO_1W.
  BOOL Start() {
    DOC_INFO_1W info{doc_.data(), nullptr, type_.data()};
    return StartDocPort(h_, printer_.data(), jobId_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // WritePort may succeed with fewer bytes than offered, or with none, so the rest is offered
  // again from the new position. The limit of 100 calls turns a port that never accepts data into
  // a failure at the final check instead of an endless loop.
  void Send(std::string data) {
    size_t at = 0;
    for (size_t calls = 0; at < data.size() && calls < 100; ++calls) {
      DWORD written = 0;
      ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data() + at), data.size() - at, &written));
      at += written;
    }
    ASSERT_EQ(at, data.size());
  }
  std::string Device() { return compat::testing::ReadHostFile(sys_.Host(u"C:\\tcp.prn")); }

  static SnmpdAgent* agent_;
  // Built after sys_, which belongs to the base class, and destroyed before it, so its reference
  // to the system stays valid.
  FakeQstatmgr statusManager_{sys_};  // the printer's manager binds
  HANDLE h_ = nullptr;
  DWORD jobId_ = 0;
  std::u16string printer_ = u"Printer A", doc_ = u"doc", type_ = u"RAW";
};
SnmpdAgent* TcpJobHeaderTest::agent_ = nullptr;

TEST_F(TcpJobHeaderTest, RecognisedDeviceGetsTheJobBehindAJobAttributeHeader) {
  ASSERT_TRUE(Start());
  PortContext& port = Ctx(h_);
  EXPECT_TRUE(port.device.state.Has(kDeviceRecognised));
  EXPECT_TRUE(port.job.state.Has(kJobHeaderPending));
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);  // the agent answered the first try
  // Copied now, so the same identifier can be compared with the device output and with the job
  // tail once the job has ended.
  const std::string jcid = port.job.framing.jcid;
  ASSERT_GE(jcid.size(), 24u);  // a GUID in hexadecimal digits
  EXPECT_EQ(jcid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << jcid;

  std::string data = kJob;
  DWORD written = 0;
  ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
  EXPECT_EQ(written, kUelText.size());  // the header's UEL stands for the job's
  // Sending resumes at byte 9, since the first write accepted only the UEL.
  Send(kJob.substr(kUelText.size()));
  ASSERT_TRUE(EndDocPort(h_));
  // No trailer: the device reports the job's end over the network.
  EXPECT_EQ(Device(), kUelText + "@PJL SET JOBATTR=\"@JCID=" + jcid + "\"\r\n" + kJob.substr(kUelText.size()));
  ASSERT_NE(port.jobTail, nullptr);
  // The tail must keep the identifier that was really sent after the document has ended.
  EXPECT_EQ(std::string(port.jobTail->sentJcid), jcid);
}

TEST_F(TcpJobHeaderTest, JobWithItsOwnIdentifierKeepsItsUel) {
  ASSERT_TRUE(Start());
  // The application's own identifier is already in the data. The test expects it to be adopted and
  // no second one to be added.
  const std::string job = kUelText + "@PJL SET JOBATTR=\"@JCID=APP-7\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n\xC0\x01";
  Send(job);
  ASSERT_TRUE(EndDocPort(h_));
  // No header line is due, so nothing stands in for the job's UEL.
  EXPECT_EQ(Device(), job);
  EXPECT_STREQ(Ctx(h_).job.framing.jcid, "APP-7");
  ASSERT_NE(Ctx(h_).jobTail, nullptr);
  EXPECT_STREQ(Ctx(h_).jobTail->sentJcid, "APP-7");
}

TEST_F(TcpJobHeaderTest, DeviceWithoutTheObjectGetsTheJobUnframed) {
  // SetUp has already opened the port, so this works only because the OID is read again by the
  // time the job starts.
  SetDeviceIdOid(kMissingOid);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Ctx(h_).device.state.Has(kDeviceSilent));
  EXPECT_EQ(PrinterStatusWord(Ctx(h_), 1), kPrinterStatusNoSnmp);
  Send(kJob);
  ASSERT_TRUE(EndDocPort(h_));
  // Without a device ID the job must arrive byte for byte, its own UEL included and no header
  // before it.
  EXPECT_EQ(Device(), kJob);
}

}  // namespace
}  // namespace jobmon::testing
