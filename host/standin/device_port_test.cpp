// Jobs through the loaded monitor to a Standard TCP/IP port of the stand-in
// port monitor, with devices that do not take the job as fast as it comes:
// every byte arrives once, a device that stops reading is waited for up to
// the port's time-out, what fails says how far the job got. The system's
// clock is virtual: a test moves it while the device is stalled, and lets the
// device go on when it chooses.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "compat/testing/test_system.h"
#include "compat/winsock_errors.h"
#include "host/standin/device_sim.h"
#include "host/standin/spooler_host.h"

namespace kphost {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kPort[] = u"IP_127.0.0.1";

// Bytes in which a lost, doubled or misplaced piece shows.
std::string Job(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + (i >> 9) * 7 + 3) & 0xFF);
  return s;
}

// More than the loopback connection's buffers hold, so that a device that
// does not read holds the writer back.
constexpr size_t kBigJob = 8 << 20;

class DevicePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host_.InstallMonitor(KP_JOBMON_PATH, &error)) << error;
    ASSERT_TRUE(host_.LoadMonitor(&error)) << error;
    ASSERT_TRUE(device_.Start(&error)) << error;
    ASSERT_TRUE(host_.AddDevicePort(kPort, "127.0.0.1", device_.port(), true));
    port_ = host_.OpenPort(kPort, u"KP Sample");
    ASSERT_NE(port_, nullptr) << GetLastError();
  }
  void TearDown() override {
    device_.Stall(false);
    // A test that stopped half-way does not leave the port reading a slow
    // talk to its end.
    device_.SetReplyPacing(0, 0ms);
    if (sender_.joinable()) sender_.join();
    if (port_) host_.monitor()->pfnClosePort(port_);
  }

  PortMonitor& ports() { return host_.portMonitor(); }
  compat::Clock& clock() { return sys_->clock(); }

  // SendJob of `job` on a thread of its own.
  void StartSending(const std::string& job, SpoolerHost::SendPolicy policy = {}) {
    job_ = job;
    sender_ = std::thread([this, policy] {
      std::string error;
      SpoolerHost::SendStats stats;
      const bool sent = host_.SendJob(port_, u"KP Sample", 7, u"job.prn", job_, &error, &stats, policy);
      std::lock_guard<std::mutex> g(mutex_);
      sent_ = sent;
      error_ = error;
      stats_ = stats;
      done_ = true;
      doneCv_.notify_all();
    });
  }
  bool Done() {
    std::lock_guard<std::mutex> g(mutex_);
    return done_;
  }
  // Waits until the port's write has looked at the stalled device twice
  // more, so that it has seen the clock as it is now; false when the job
  // ended first.
  bool WriterLooked() {
    const size_t n = ports().WriteWaits();
    for (int i = 0; i < 2000; ++i) {  // a guard of 20 s of real time against a hang
      if (ports().WaitForWriteWaits(n + 2, 10ms)) return true;
      if (Done()) return false;
    }
    ADD_FAILURE() << "the write neither waited nor ended";
    return false;
  }
  // Moves the clock forward to `tick`; false when it is there already.
  bool AdvanceTo(uint64_t tick) {
    const uint64_t now = clock().TickMs();
    if (tick <= now) return false;
    clock().Advance(tick - now);
    return true;
  }
  // Waits until `condition()` holds, looking every millisecond (for at most
  // 20 s of real time, a guard against a hang only); false when it did not.
  template <class Condition>
  bool Eventually(Condition condition) {
    for (int i = 0; i < 20000; ++i) {
      if (condition()) return true;
      std::unique_lock<std::mutex> g(mutex_);
      doneCv_.wait_for(g, 1ms, [&] { return done_; });
    }
    return condition();
  }
  void Finish() {
    std::unique_lock<std::mutex> g(mutex_);
    if (!doneCv_.wait_for(g, 60s, [&] { return done_; })) {
      g.unlock();
      ADD_FAILURE() << "the job did not end";
      device_.Stall(false);
    } else {
      g.unlock();
    }
    sender_.join();
  }
  // What the device received on its one connection, once it ended.
  std::string Received() {
    host_.monitor()->pfnClosePort(port_);
    port_ = nullptr;
    device_.Stall(false);
    EXPECT_TRUE(device_.WaitForClosedSessions(1, 20s));
    const auto sessions = device_.Sessions();
    EXPECT_EQ(sessions.size(), 1u);
    return sessions.empty() ? std::string() : sessions[0];
  }

  compat::testing::TestSystem sys_;
  SpoolerHost host_{*sys_};
  DeviceSimulator device_;
  HANDLE port_ = nullptr;
  std::thread sender_;
  std::string job_;
  std::mutex mutex_;
  std::condition_variable doneCv_;
  bool done_ = false;
  bool sent_ = false;
  std::string error_;
  SpoolerHost::SendStats stats_;
};

TEST_F(DevicePortTest, DeviceThatStallsHalfAMinuteGetsEveryByteOnce) {
  const std::string job = Job(kBigJob);
  device_.Stall(true);
  StartSending(job);
  ASSERT_TRUE(WriterLooked());
  clock().Advance(30000);
  ASSERT_TRUE(WriterLooked());  // it has seen the half minute pass and waits on
  EXPECT_FALSE(Done());
  device_.Stall(false);
  Finish();
  EXPECT_TRUE(sent_) << error_;
  EXPECT_EQ(stats_.retries, 0u);
  EXPECT_EQ(stats_.bytesTaken, job.size());
  const std::string got = Received();
  EXPECT_EQ(got.size(), job.size());
  EXPECT_TRUE(got == job);
}

TEST_F(DevicePortTest, SlowReaderThatTakesAPieceAMinuteGetsTheWholeJob) {
  // Each piece comes a minute after the last: many minutes in all, but never
  // the port's time-out without a byte taken.
  const std::string job = Job(kBigJob);
  device_.Stall(true);
  StartSending(job);
  int pieces = 0;
  while (WriterLooked()) {
    clock().Advance(60000);
    ASSERT_TRUE(WriterLooked() || Done());
    device_.AllowRead(1 << 20);
    ++pieces;
  }
  Finish();
  EXPECT_TRUE(sent_) << error_;
  EXPECT_EQ(stats_.retries, 0u);
  EXPECT_GE(pieces, 2);  // the job waited for the reader more than once
  EXPECT_TRUE(Received() == job);
}

TEST_F(DevicePortTest, DeviceThatNeverReadsAgainFailsTheJobAfterTheRetriesWithWhatItTook) {
  SpoolerHost::SendPolicy policy;
  policy.retries = 2;
  policy.retryWaitMs = 5000;
  const std::string job = Job(kBigJob);
  device_.Stall(true);
  StartSending(job, policy);
  // Until the job ends: just short of the time-out nothing fails; at the
  // time-out the write does. (The connection may still take a little now
  // and then as its buffers grow, at a moment of real time: each such piece
  // starts the time-out anew, so it is counted from the last one the writer
  // has seen. One that comes later only puts the time-out off.)
  for (int rounds = 0; WriterLooked(); ++rounds) {
    ASSERT_LT(rounds, 50);
    ASSERT_TRUE(AdvanceTo(ports().WriteTimeoutStart(kPort) + kDefaultPortTimeoutMs - 1000))
        << "the write did not fail at its time-out";
    ASSERT_TRUE(WriterLooked());
    clock().Advance(1000);
  }
  Finish();
  EXPECT_EQ(stats_.failedInARow, 3u);  // the first write and two retries
  EXPECT_FALSE(sent_);
  EXPECT_EQ(stats_.error, ERROR_TIMEOUT);
  EXPECT_GE(stats_.retries, 2u);
  EXPECT_GT(stats_.bytesTaken, 0u);
  EXPECT_LT(stats_.bytesTaken, job.size());
  EXPECT_NE(error_.find("error 1460"), std::string::npos) << error_;
  EXPECT_NE(error_.find(std::to_string(stats_.bytesTaken)), std::string::npos) << error_;
  // What the port took reaches the device once it reads again, nothing more.
  const std::string got = Received();
  EXPECT_EQ(got.size(), stats_.bytesTaken);
  EXPECT_TRUE(got == job.substr(0, got.size()));
}

TEST_F(DevicePortTest, PortTimeoutIsTheDevicePortsSetting) {
  ports().SetPortTimeout(kPort, 5000);
  SpoolerHost::SendPolicy policy;
  policy.retries = 0;
  device_.Stall(true);
  StartSending(Job(kBigJob), policy);
  for (int rounds = 0; WriterLooked(); ++rounds) {
    ASSERT_LT(rounds, 50);
    ASSERT_TRUE(AdvanceTo(ports().WriteTimeoutStart(kPort) + 4900)) << "the write did not fail at its time-out";
    ASSERT_TRUE(WriterLooked());  // not yet
    clock().Advance(100);
  }
  Finish();
  EXPECT_EQ(stats_.failedInARow, 1u);
  EXPECT_FALSE(sent_);
  EXPECT_EQ(stats_.error, ERROR_TIMEOUT);
}

TEST_F(DevicePortTest, DroppedConnectionEndsTheJobAtOnceWithAPrefixOfIt) {
  const std::string job = Job(kBigJob);
  device_.DropAfter(300000);
  std::string error;
  SpoolerHost::SendStats stats;
  EXPECT_FALSE(host_.SendJob(port_, u"KP Sample", 7, u"job.prn", job, &error, &stats));
  EXPECT_EQ(stats.error, static_cast<DWORD>(WSAECONNRESET));
  EXPECT_EQ(stats.retries, 0u);  // the rest sent again would be a job of its own
  EXPECT_GE(stats.bytesTaken, 300000u);
  const std::string got = Received();
  ASSERT_EQ(got.size(), 300000u);
  EXPECT_TRUE(got == job.substr(0, got.size()));
}

TEST_F(DevicePortTest, DeviceThatKeepsTalkingAfterTheJobIsCutOff) {
  // One that floods is cut off by the bytes read, one that talks slowly
  // without end by the time. The slow talker says a byte at each step of the
  // clock, and each step waits until the port has read it: the reading goes
  // on as long as the device talks, whatever real time the steps take. The
  // port waits a minute of real time for a quiet device (a guard against a
  // hang only), so that no pause of a loaded machine ends the reading.
  ports().SetDrainIdleLimit(kPort, 60000);
  constexpr uint64_t kStepMs = 100;
  struct Case {
    const char* name;
    size_t reply;
    size_t piece;
  } cases[] = {{"flood", 16 << 20, 0}, {"slow talker", 64 << 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = Job(100000);
    device_.TalkAfterEnd(true);
    device_.SetReplyPacing(c.piece, 5ms, &clock());
    device_.QueueReply(std::string(c.reply, 'x'));
    const uint64_t drainedBefore = ports().DrainedBytes();
    const uint64_t start = clock().TickMs();
    // Counted before the job starts: its first bytes may arrive at once.
    const size_t receivedBefore = device_.Received().size();
    StartSending(job);
    ASSERT_TRUE(device_.WaitForBytes(receivedBefore + job.size(), 60s));
    if (c.piece) {
      // The end waits until the clock passes the bound of the reading.
      for (uint64_t steps = 0; !Done(); ++steps) {
        ASSERT_LT(steps, 2 * kDrainMaxMs / kStepMs) << "the reading did not end with the clock";
        const uint64_t heard = ports().DrainedBytes();
        clock().Advance(kStepMs);
        ASSERT_TRUE(Eventually([&] { return Done() || ports().DrainedBytes() > heard; }))
            << "the port did not read the device's piece";
      }
    }
    Finish();
    EXPECT_TRUE(sent_) << error_;
    const uint64_t drained = ports().DrainedBytes() - drainedBefore;
    EXPECT_LE(drained, kDrainMaxBytes);
    if (c.piece == 0) {
      EXPECT_EQ(drained, kDrainMaxBytes);
    } else {
      EXPECT_GE(clock().TickMs() - start, kDrainMaxMs);
      // It read the talk all along: a byte at every step before the bound.
      EXPECT_GE(drained, kDrainMaxMs / kStepMs - 1);
      EXPECT_LT(drained, c.reply);
    }
    EXPECT_TRUE(device_.Sessions().back() == job);
    device_.SetReplyPacing(0, 0ms);  // the rest of the slow talk goes out at once
    done_ = false;
    ASSERT_TRUE(device_.WaitForClosedSessions(device_.Sessions().size(), 20s));
  }
}

TEST(FilePortTest, PortAppendsOrAPrintToFilePortWritesTheFileAnew) {
  struct Case {
    bool replace;
    const char* expected;
  } cases[] = {{false, "first job|second job|"}, {true, "second job|"}};
  for (const Case& c : cases) {
    compat::testing::TestSystem sys;
    SpoolerHost host(*sys);
    std::string error;
    ASSERT_TRUE(host.InstallMonitor(KP_JOBMON_PATH, &error)) << error;
    ASSERT_TRUE(host.LoadMonitor(&error)) << error;
    const auto file = sys.Host(u"C:\\out\\port.prn");
    compat::testing::WriteHostFile(file, "there before|");
    ASSERT_TRUE(host.AddFilePort(u"FILE1:", file, c.replace));
    HANDLE port = host.OpenPort(u"FILE1:", u"KP Sample");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(host.SendJob(port, u"KP Sample", 1, u"a", std::string_view("first job|"), &error)) << error;
    ASSERT_TRUE(host.SendJob(port, u"KP Sample", 2, u"b", std::string_view("second job|"), &error)) << error;
    EXPECT_TRUE(host.monitor()->pfnClosePort(port));
    EXPECT_EQ(compat::testing::ReadHostFile(file), (c.replace ? "" : "there before|") + std::string(c.expected))
        << c.replace;
  }
}

}  // namespace
}  // namespace kphost
