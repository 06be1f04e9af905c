// Jobs through the loaded language monitor to the loopback device: what the
// device receives is the job framed with the monitor's PJL header and
// trailer, nothing lost and nothing doubled, however the writes are cut.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "compat/kernel.h"
#include "compat/spooler.h"
#include "compat/testing/clock.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/standin/device_sim.h"
#include "host/standin/spooler_host.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace kphost {
namespace {

using namespace std::chrono_literals;

const std::string kUel = "\x1B%-12345X";
const std::string kDeviceId = "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;";

std::string PageData(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// The job the application printed: UEL, PJL, then PCL XL data.
std::string PrintedJob(size_t dataBytes) {
  return kUel + "@PJL JOB MODE=PRINTER\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + PageData(dataBytes);
}

// What the device must receive for `job` under the JCID `jcid`.
std::string Framed(const std::string& job, const std::string& jcid) {
  return kUel + "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n" +
         "@PJL JOB NAME=\"" + jcid + "\"\r\n" + job.substr(kUel.size()) + "@PJL EOJ NAME=\"" + jcid + "\"\r\n" + kUel;
}

// The JCID of the first NAME field the device received.
std::string JcidOf(const std::string& received) {
  const size_t at = received.find("NAME=\"");
  if (at == std::string::npos) return {};
  return received.substr(at + 6, received.find('"', at + 6) - at - 6);
}

class JobFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host_.InstallMonitor(KP_JOBMON_PATH, &error)) << error;
    ASSERT_TRUE(host_.LoadMonitor(&error)) << error;
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"KP Sendrix TR718 d PCL 6", u"USB001"));
    ASSERT_TRUE(host_.RegisterMonitorDriver(u"Sendrix TR718 d PCL 6"));
    ASSERT_TRUE(host_.AddDevicePort(u"USB001", "127.0.0.1", device_.port(), false));
    host_.portMonitor().SetDeviceId(u"USB001", kDeviceId);
    port_ = host_.OpenPort(u"USB001", u"Printer A");
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    if (port_) host_.monitor()->pfnClosePort(port_);
  }
  DWORD NewJob() {
    compat::SpoolerJob job;
    job.document = u"report";
    job.userName = u"alice";
    return sys_->spooler().AddJob(u"Printer A", job);
  }
  // The last session that carries a job header, once every session the
  // monitor opened so far is closed (the port's poll thread may open its own
  // status sessions beside the jobs').
  std::string LastJobSession() {
    EXPECT_TRUE(device_.WaitForClosedSessions(device_.Sessions().size(), 5s));
    const std::vector<std::string> sessions = device_.Sessions();
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it)
      if (it->find("@PJL JOB NAME=") != std::string::npos) return *it;
    return {};
  }
  size_t Ejected(DWORD jobId) {
    auto p = sys_->spooler().FindPrinter(u"Printer A");
    return std::count_if(p->jobCommands.begin(), p->jobCommands.end(), [&](const compat::SpoolerJobCommand& c) {
      return c.jobId == jobId && c.command == JOB_CONTROL_LAST_PAGE_EJECTED;
    });
  }

  compat::testing::TestSystem sys_;
  jobmon::testing::FakeQstatmgr statusManager_{sys_};  // the printer's status manager binds
  SpoolerHost host_{*sys_};
  DeviceSimulator device_;
  HANDLE port_ = nullptr;
};

TEST_F(JobFramingTest, EveryByteArrivesOnceHoweverTheWritesAreCut) {
  const std::string job = PrintedJob(30000);
  const DWORD limits[] = {0, 1, 7, 1000};
  std::vector<DWORD> ids;
  for (DWORD limit : limits) {
    host_.portMonitor().LimitWrite(u"USB001", limit);
    const DWORD id = NewJob();
    std::string error;
    SpoolerHost::SendStats stats;
    ASSERT_TRUE(host_.SendJob(port_, u"Printer A", id, u"report", job, &error, &stats)) << error;
    const std::string got = LastJobSession();
    const std::string jcid = JcidOf(got);
    EXPECT_EQ(jcid.size(), 24u) << limit;
    EXPECT_TRUE(got == Framed(job, jcid)) << "write limit " << limit << ": " << got.size() << " bytes, expected "
                                          << Framed(job, jcid).size();
    if (limit) {
      EXPECT_GT(stats.shortWrites, 0u);  // the rest was offered again
    }
    // The port's poll thread follows the job, so it stays listed until the
    // device's end is read; here the port's close ends it.
    EXPECT_EQ(Ejected(id), 0u);
    ids.push_back(id);
  }
  ASSERT_TRUE(host_.monitor()->pfnClosePort(port_));
  port_ = nullptr;
  for (DWORD id : ids) EXPECT_EQ(Ejected(id), 1u) << id;
}

TEST_F(JobFramingTest, StalledDeviceHoldsTheJobBackAndLosesNothing) {
  const std::string job = PrintedJob(200000);
  const size_t waitsBefore = host_.portMonitor().WriteWaits();
  device_.Stall(true);
  // The device reads again once a write of the job has found it not
  // reading and waited (the real-time bound only guards against a hang).
  bool held = false;
  std::thread resume([&] {
    held = host_.portMonitor().WaitForWriteWaits(waitsBefore + 1, 30s);
    device_.Stall(false);
  });
  const DWORD id = NewJob();
  std::string error;
  SpoolerHost::SendStats stats;
  const bool sent = host_.SendJob(port_, u"Printer A", id, u"report", job, &error, &stats);
  resume.join();
  EXPECT_TRUE(held);
  ASSERT_TRUE(sent) << error;
  const std::string got = LastJobSession();
  EXPECT_TRUE(got == Framed(job, JcidOf(got))) << got.size();
  EXPECT_GT(stats.shortWrites, 0u);
}

TEST_F(JobFramingTest, DroppedConnectionFailsTheJobWithAPrefixOfItsBytes) {
  const std::string job = PrintedJob(200000);
  device_.DropAfter(50000);
  const DWORD id = NewJob();
  std::string error;
  EXPECT_FALSE(host_.SendJob(port_, u"Printer A", id, u"report", job, &error));
  ASSERT_TRUE(device_.WaitForClosedSessions(1, 5s));
  // The trailer that could not be written stays pending and goes out in the
  // monitor's own document, on a connection of its own.
  const std::string got = device_.Sessions().front();
  ASSERT_EQ(got.size(), 50000u);
  EXPECT_TRUE(Framed(job, JcidOf(got)).compare(0, got.size(), got) == 0);  // nothing doubled or out of order
}

TEST_F(JobFramingTest, PrintingPriorityHoldsForTheJob) {
  const MONITORINIT& init = host_.init();
  const MONITORREG& reg = *init.pMonitorReg;
  HANDLE key = nullptr;
  ASSERT_EQ(reg.fpOpenKey(init.hckRegistry, u"", KEY_ALL_ACCESS, &key, init.hSpooler), ERROR_SUCCESS);
  const DWORD priority = THREAD_PRIORITY_ABOVE_NORMAL;
  ASSERT_EQ(reg.fpSetValue(key, u"PrintingPriority", REG_DWORD, reinterpret_cast<const BYTE*>(&priority),
                           sizeof priority, init.hSpooler),
            ERROR_SUCCESS);
  reg.fpCloseKey(key, init.hSpooler);
  const int before = GetThreadPriority(GetCurrentThread());
  std::u16string printer = u"Printer A", doc = u"report", type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  const DWORD id = NewJob();
  ASSERT_TRUE(host_.monitor()->pfnStartDocPort(port_, printer.data(), id, 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  ASSERT_TRUE(host_.monitor()->pfnEndDocPort(port_));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), before);
}

// The device itself, as a PJL client on loopback sees it.
class DevicePjlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(device_.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  void TearDown() override { ::close(fd_); }
  void Send(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), 0), static_cast<ssize_t>(s.size())); }
  // What one read gives once bytes are there (10 s of real time at most, a
  // guard against a hang only; "" then).
  std::string ReadOnce() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return {};
    char buf[256];
    const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
    return r > 0 ? std::string(buf, static_cast<size_t>(r)) : std::string();
  }
  // Reads until `replies` form feeds arrived (2 s at most); counts the reads.
  std::string Read(size_t replies, size_t* reads = nullptr) {
    std::string got;
    size_t n = 0;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (static_cast<size_t>(std::count(got.begin(), got.end(), '\f')) < replies &&
           std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) break;
      got.append(buf, r);
      ++n;
    }
    if (reads) *reads = n;
    return got;
  }
  compat::Clock clock_;  // before the device, which may pace on it
  DeviceSimulator device_;
  int fd_ = -1;
};

TEST_F(DevicePjlTest, InfoRepliesEndWithAFormFeed) {
  device_.SetStatus(10023, "PRINTING");
  Send(kUel + "@PJL INFO STATUS\r\n@PJL INFO ID\r\n@PJL INFO PAGECOUNT\r\n@PJL INFO NOSUCH\r\n");
  EXPECT_EQ(Read(4), "@PJL INFO STATUS\r\nCODE=10023\r\nDISPLAY=\"PRINTING\"\r\nONLINE=TRUE\r\n\f"
                     "@PJL INFO ID\r\n\"Sendrix TR718 d\"\r\n\f"
                     "@PJL INFO PAGECOUNT\r\n1\r\n\f"
                     "@PJL INFO NOSUCH\r\n?\r\n\f");
}

TEST_F(DevicePjlTest, JobStatusAfterUstatusJobOn) {
  device_.SetPages(3);
  Send("@PJL JOB NAME=\"quiet\"\r\n");  // before USTATUS JOB=ON: no answer
  Send(kUel + "@PJL USTATUS JOB=ON\r\n@PJL JOB NAME=\"J1\"\r\ndata\n@PJL EOJ NAME=\"J1\"\r\n");
  EXPECT_EQ(Read(2), "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"J1\"\r\n\f@PJL USTATUS JOB\r\nEND\r\nNAME=\"J1\"\r\nPAGES=3\r\n\f");
}

TEST_F(DevicePjlTest, SlowRepliesComeInPiecesAsTheClockMoves) {
  // Paced on a virtual clock: the first piece at once, then one each time
  // the clock has moved the delay (an hour, which real time does not pass).
  clock_.SetVirtual();
  device_.SetReplyPacing(5, 1h, &clock_);
  Send("@PJL INFO STATUS\r\n");
  const std::string expected = "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
  std::string got;
  while (got.size() < expected.size()) {
    const std::string piece = ReadOnce();
    ASSERT_EQ(piece.size(), std::min<size_t>(5, expected.size() - got.size())) << "after " << got.size() << " bytes";
    got += piece;
    clock_.Advance(3600000);
  }
  EXPECT_EQ(got, expected);
}

TEST_F(DevicePjlTest, DropConnectionResetsTheClient) {
  Send("@PJL INFO ID\r\n");
  Read(1);
  device_.DropConnection();
  ASSERT_TRUE(device_.WaitForClosedSessions(1, 2s));
  char c;
  pollfd p{fd_, POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 1000), 0);
  EXPECT_LE(::recv(fd_, &c, 1, 0), 0);
}

}  // namespace
}  // namespace kphost
