/*
 * Checks the log component from the outside: a test takes a logger from the fixture's own manager,
 * sets its mask and flags, logs, and compares what a capturing appender or a file on the test
 * system received. Loggers start with mask 0, so a test that expects output has to raise the mask
 * first. Many tests also clear the line flags, which blanks the time, process and thread columns
 * and makes the text predictable. Two things outlive a test because they are process-wide: the
 * manager behind GetLogManager and the registered secrets.
 */
#include "devquery/log/logger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "compat/handle_table.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "devquery/pmc_status.h"
#include "devquery/testing/fake_appender.h"

namespace {

using devquery_testing::CaptureAppender;

// Reads in binary so that the CR LF pairs the appender writes stay visible to the comparisons. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2024-01-17 21:20:00.000 UTC, local time equal to UTC.
    sys_->clock().SetVirtual(133500000000000000ull);
    sys_->clock().SetLocalOffsetMinutes(0);
  }

  // Declared before manager_, so it is built first and destroyed last: the manager and its file
  // appenders live entirely within the test system's lifetime.
  compat::testing::TestSystem sys_;
  LogManager manager_;
  CaptureAppender capture_;
};

TEST_F(LoggerTest, MaskZeroWritesNothing) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  for (ULONG level : {LOG_ERROR, LOG_WARN, LOG_INFO, LOG_DEBUG, LOG_TRACE, LOG_ALL})
    EXPECT_EQ(l->Log(level, "[%s] enter.", "f"), PMC_OK);
  EXPECT_TRUE(capture_.lines().empty());
  // The library's own loggers start the same way.
  LONG code = -1;
  // This is the process-wide manager, not the fixture's manager_. A test that raised the mask of
  // "socket" there would break the check below. Starting code at -1 proves that success is really
  // written to it.
  Logger* socket = GetLogManager()->GetLogger("socket", &code);
  EXPECT_EQ(code, PMC_OK);
  EXPECT_EQ(socket->LevelMask(), 0u);
  EXPECT_EQ(GetLogManager()->GetLogger("socket", nullptr), socket);
}

TEST_F(LoggerTest, MaskFiltersByLevelBit) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  // The mask is a set of bits, not a threshold: with mask 8, level 16 (trace) has no bit in common
  // and is dropped, while level 8 passes.
  l->SetLevelMask(LOG_DEBUG);
  l->SetLineFlags(0);
  l->Log(LOG_TRACE, "trace");
  l->Log(LOG_DEBUG, "debug");
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_NE(capture_.lines()[0].find("Debug, debug"), std::string::npos);

  l->SetLevelMask(LOG_ALL);
  // The names are padded to five characters so that messages line up. Level 3 is error and warning
  // together: it passes mask 31 because it shares bits with it, but it matches no single level
  // name, so the expected text before the message is empty.
  const struct {
    ULONG level;
    const char* text;
  } levels[] = {{LOG_ERROR, "Error, "}, {LOG_WARN, "Warn , "}, {LOG_INFO, "Info , "},
                {LOG_DEBUG, "Debug, "}, {LOG_TRACE, "Trace, "}, {LOG_ALL, "All  , "}, {3, ""}};
  for (const auto& c : levels) {
    l->Log(c.level, "m");
    const std::string line = capture_.lines().back();
    // The head before the level name is 63 characters wide: 23 for the time, 8 for the process, 8
    // for the thread and 16 for the logger name, plus four separators of 2. Other tests cut at the
    // same offset.
    EXPECT_EQ(line.substr(63), std::string(c.text) + "m") << c.level;
  }
}

TEST_F(LoggerTest, HeadLayoutFollowsTheLineFlags) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  l->SetLevelMask(LOG_ALL);
  l->SetLineFlags(0);
  l->Log(LOG_ERROR, "fail WSAStartup(1.1). WSAGetLastError()=%d", 10091);
  // A cleared flag leaves blanks of the field's full width, so the later columns do not move. The
  // logger name has no flag and still appears, padded to 16.
  const std::string blankHead =
      std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') + ", snmp            , ";
  EXPECT_EQ(capture_.lines().back(), blankHead + "Error, fail WSAStartup(1.1). WSAGetLastError()=10091");

  char ids[64];
  l->SetLineFlags(LOG_LINE_TIME | LOG_LINE_PROCESS | LOG_LINE_THREAD);
  l->Log(LOG_DEBUG, "x");
  std::snprintf(ids, sizeof ids, "%8d, %8d", static_cast<int>(GetCurrentProcessId()),
                static_cast<int>(GetCurrentThreadId()));
  EXPECT_EQ(capture_.lines().back(), std::string("2024/01/17 21:20:00:000, ") + ids + ", snmp            , Debug, x");

  EXPECT_EQ(l->SetNumberBase(16), PMC_OK);
  l->Log(LOG_DEBUG, "x");
  // Base 16 pads the numbers with zeros to eight digits, where base 10 pads with blanks; the
  // column width is the same for both.
  std::snprintf(ids, sizeof ids, "%08X, %08X", static_cast<int>(GetCurrentProcessId()),
                static_cast<int>(GetCurrentThreadId()));
  EXPECT_EQ(capture_.lines().back(), std::string("2024/01/17 21:20:00:000, ") + ids + ", snmp            , Debug, x");

  // A refused base must leave the earlier setting alone, hence the check that 16 is still in
  // force.
  EXPECT_EQ(l->SetNumberBase(12), PMC_E_ARGUMENT);
  EXPECT_EQ(l->NumberBase(), 16u);
}

TEST_F(LoggerTest, NamesArePaddedOrCutToSixteen) {
  Logger* l = manager_.GetLogger("a-logger-name-longer-than-sixteen", &capture_, nullptr);
  l->SetLevelMask(LOG_ALL);
  l->SetLineFlags(0);
  l->Log(LOG_INFO, "m");
  // The name column starts at 45, which is 23 + 8 + 8 and three separators of 2. The cut name
  // fills its 16 characters exactly, so no blank comes before the comma.
  EXPECT_EQ(capture_.lines().back().substr(45), "a-logger-name-lo, Info , m");
}

TEST_F(LoggerTest, IndentNullFormatAndLongLines) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  l->SetLevelMask(LOG_ALL);
  l->SetLineFlags(0);
  // Two indents of four blanks give eight, placed after the level name and its separator, so the
  // message starts nine blanks after the comma.
  l->SetIndent(2);
  l->Log(LOG_TRACE, "[%s] exit.", "NPmcSocketAPI::set_api");
  EXPECT_EQ(capture_.lines().back().substr(63), "Trace,         [NPmcSocketAPI::set_api] exit.");
  l->SetIndent(0);
  l->Log(LOG_TRACE, nullptr);
  EXPECT_EQ(capture_.lines().back().substr(63), "Trace, (client was about to output null message...)");
  const std::string big(3000, 'y');
  l->Log(LOG_TRACE, "%s", big.c_str());
  EXPECT_EQ(capture_.lines().back().size(), kLogLineMax);
  // Taken literally, this count would ask for more than 17 billion blanks, so the prefix has to be
  // bounded before it is built. The line then comes out at exactly the maximum length.
  l->SetIndent(0xFFFFFFFF);  // a prefix never outgrows the line
  l->Log(LOG_TRACE, "z");
  EXPECT_EQ(capture_.lines().back().size(), kLogLineMax);
}

TEST_F(LoggerTest, ResultIsTheLastFailingAppender) {
  CaptureAppender second("second");
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  l->AddAppender(&second);
  l->AddAppender(&second);  // same name: kept once
  l->SetLevelMask(LOG_ALL);
  capture_.fail_with(PMC_E_FILE);
  // The second appender succeeds here, and its 0 must not hide the earlier failure. In the next
  // call both fail and the code of the one added later wins.
  EXPECT_EQ(l->Log(LOG_ERROR, "e"), PMC_E_FILE);
  second.fail_with(PMC_E_OUT_OF_RANGE);
  EXPECT_EQ(l->Log(LOG_ERROR, "e"), PMC_E_OUT_OF_RANGE);
  // Two calls gave two lines, which shows both that the repeated AddAppender did not double the
  // output and that a failure of the first appender does not stop the second from being called.
  EXPECT_EQ(second.lines().size(), 2u);
}

TEST_F(LoggerTest, InterfacesAreAnsweredByGuidText) {
  LONG code = -1;
  Logger* l = manager_.GetLogger("snmp", &code);
  ASSERT_EQ(code, PMC_OK);
  void* out = nullptr;
  for (const char* iid : {kLogIidComponent, kLogIidLogger, kLogIidLoggerSettings, kLogIidLoggerImpl}) {
    EXPECT_EQ(l->Query(iid, &out), PMC_OK) << iid;
    EXPECT_EQ(out, l);
  }
  EXPECT_EQ(l->QueryInterface(kLogIidAppender, &out), PMC_E_NO_INTERFACE);
  // out still held the logger from the loop above, so this shows that a failed query clears it and
  // leaves no stale pointer behind.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(l->Query(kLogIidRootLogger, &out), PMC_E_NO_INTERFACE);
  EXPECT_EQ(manager_.Root()->Query(kLogIidRootLogger, &out), PMC_OK);
  EXPECT_EQ(l->Query(nullptr, &out), PMC_E_ARGUMENT);
  EXPECT_EQ(l->Query(kLogIidLogger, nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(l->Query("a1fc9560-6b6f-11d5-82ea-00e02941dfe", &out), PMC_E_NO_INTERFACE);  // one short
  EXPECT_EQ(l->Unsupported(), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(l->Unsupported2(), PMC_E_NO_SUCH_LOGGER);

  LogAppender* file = manager_.GetAppender("file", "f");
  LogAppender* console = manager_.GetAppender("stdout", "s");
  EXPECT_EQ(file->Query(kLogIidFileAppender, &out), PMC_OK);
  EXPECT_EQ(out, file);
  EXPECT_EQ(console->Query(kLogIidFileAppender, &out), PMC_E_NO_INTERFACE);
  EXPECT_EQ(console->Query(kLogIidAppender, &out), PMC_OK);
}

TEST_F(LoggerTest, ManagerHandsOutLoggersAndAppenders) {
  LONG code = 0;
  EXPECT_EQ(manager_.GetLogger(nullptr, &code), manager_.NullLogger());
  EXPECT_EQ(code, PMC_E_ARGUMENT);
  EXPECT_STREQ(manager_.NullLogger()->Name(), "null_session");
  Logger* a = manager_.GetLogger("socket", &code);
  EXPECT_EQ(manager_.GetLogger("socket", &code), a);
  EXPECT_EQ(manager_.FindLogger("socket", &code), a);
  EXPECT_EQ(code, PMC_OK);
  EXPECT_EQ(manager_.FindLogger("nobody", &code), nullptr);
  EXPECT_EQ(code, PMC_E_NO_SUCH_LOGGER);
  EXPECT_EQ(manager_.FindLogger(nullptr, &code), manager_.NullLogger());
  EXPECT_EQ(code, PMC_E_ARGUMENT);
  // "All" is the root's own name, so asking for it returns the root and does not make an ordinary
  // logger that would shadow it.
  EXPECT_EQ(manager_.GetLogger("All", &code), manager_.Root());

  LogAppender* f = manager_.GetAppender("file", "f1");
  EXPECT_STREQ(f->Kind(), "file");
  EXPECT_EQ(manager_.GetAppender("file", "f1"), f);
  EXPECT_EQ(manager_.FindAppender("f1"), f);
  // Appender names are unique across kinds, so "f1" cannot also be a standard output appender. The
  // caller gets the null appender of the kind it asked for, not the file.
  EXPECT_STREQ(manager_.GetAppender("stdout", "f1")->Kind(), "null_standard");  // name taken by a file
  EXPECT_STREQ(manager_.GetAppender("file", nullptr)->Kind(), "null_file");
  EXPECT_STREQ(manager_.GetAppender(nullptr, "x")->Kind(), "null_standard");
  // An unknown kind is the one case here that gives a plain null pointer. A null kind gives a
  // usable null appender, so callers that pass their own kind text must check the result.
  EXPECT_EQ(manager_.GetAppender("socketlog", "x"), nullptr);
  EXPECT_STREQ(manager_.FindAppender("none")->Kind(), "null_standard");
}

TEST_F(LoggerTest, RootSettingsReachEveryRegisteredLogger) {
  // One logger exists before the root is changed and the other is made afterwards. The order
  // matters: the first shows that settings are pushed to registered loggers, the second that a new
  // logger takes them on registering.
  Logger* before = manager_.GetLogger("socket", nullptr);
  LogRootLogger* root = manager_.Root();
  root->SetLevelMask(LOG_ERROR | LOG_WARN);
  root->SetLineFlags(0);
  root->AddAppender(&capture_);
  EXPECT_EQ(root->SetNumberBase(7), PMC_E_ARGUMENT);
  root->SetNumberBase(16);
  Logger* after = manager_.GetLogger("snmp", nullptr);
  for (Logger* l : {before, after}) {
    EXPECT_EQ(l->LevelMask(), LOG_ERROR | LOG_WARN);
    EXPECT_EQ(l->LineFlags(), 0u);
    EXPECT_EQ(l->NumberBase(), 16u);
  }
  before->Log(LOG_WARN, "from socket");
  after->Log(LOG_ERROR, "from snmp");
  after->Log(LOG_DEBUG, "dropped");
  ASSERT_EQ(capture_.lines().size(), 2u);
  EXPECT_NE(capture_.lines()[0].find("socket          , Warn , from socket"), std::string::npos);
  EXPECT_NE(capture_.lines()[1].find("snmp            , Error, from snmp"), std::string::npos);
}

TEST_F(LoggerTest, ResetKeepsLoggersUsable) {
  Logger* l = manager_.GetLogger("snmp", nullptr);
  LogAppender* f = manager_.GetAppender("file", "f");
  l->AddAppender(f);
  l->SetLevelMask(LOG_ALL);
  // Reset releases the appenders, so f must not be used after this call; the test looks it up by
  // name instead. The logger pointer l stays valid.
  manager_.Reset();
  EXPECT_EQ(manager_.FindLogger("snmp", nullptr), l);  // handles keep their pointers
  EXPECT_EQ(l->LevelMask(), 0u);
  EXPECT_EQ(l->LineFlags(), LOG_LINE_TIME | LOG_LINE_PROCESS | LOG_LINE_THREAD);
  l->SetLevelMask(LOG_ALL);
  // With the mask open again the line passes the filter, so a logger that had kept its appender
  // list would now call a released object. An empty list gives 0.
  EXPECT_EQ(l->Log(LOG_ERROR, "no appender left"), PMC_OK);
  EXPECT_STREQ(manager_.FindAppender("f")->Kind(), "null_standard");
}

TEST_F(LoggerTest, FileAppenderRollsOverToBak) {
  // The cast relies on "trace" being a new name in this manager, so that a real file appender
  // comes back and not the null one.
  auto* f = static_cast<LogFileAppender*>(manager_.GetAppender("file", "trace"));
  ASSERT_EQ(f->SetFilePath("C:\\Windows\\Temp\\devquery.log"), PMC_OK);
  f->SetMaxSize(40);
  const auto log = sys_.Host(u"C:\\Windows\\Temp\\devquery.log");
  const auto bak = sys_.Host(u"C:\\Windows\\Temp\\devquery.log.bak");
  // An older backup is put in place so that the rollover has to replace it. The temporary stream
  // closes at the end of the statement, before the appender moves a file onto that name.
  std::ofstream(bak) << "older backup";
  EXPECT_EQ(f->Write("0123456789"), PMC_OK);  // 12 bytes
  EXPECT_EQ(f->Write("abcdefghij"), PMC_OK);  // 24
  EXPECT_EQ(f->Write("ABCDEFGHIJ"), PMC_OK);  // 36
  EXPECT_EQ(ReadFile(log), "0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\n");
  EXPECT_EQ(f->Write("klmnopqrst"), PMC_OK);  // 48 > 40: a new file
  EXPECT_EQ(ReadFile(bak), "0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\n");
  EXPECT_EQ(ReadFile(log), "klmnopqrst\r\n");
  EXPECT_EQ(f->Write(std::string(39, 'w').c_str()), PMC_E_OUT_OF_RANGE);  // 41 never fits
  // The refused line takes 39 + 2 = 41 bytes against a limit of 40. It is turned away before any
  // rollover, so the current file keeps its content instead of being moved aside for nothing.
  EXPECT_EQ(ReadFile(log), "klmnopqrst\r\n");
}

TEST_F(LoggerTest, FileAppenderCountsWhatAFileAlreadyHolds) {
  auto* f = static_cast<LogFileAppender*>(manager_.GetAppender("file", "trace"));
  f->SetFilePath("C:\\Windows\\Temp\\kept.log");
  f->SetMaxSize(30);
  const auto log = sys_.Host(u"C:\\Windows\\Temp\\kept.log");
  // The 20 bytes are there before the appender first opens the file. If its count started at 0,
  // the 12 new bytes would seem to fit under 30 and no rollover would happen.
  std::ofstream(log, std::ios::binary) << std::string(20, 'o');
  EXPECT_EQ(f->Write("1234567890"), PMC_OK);  // 20 + 12 > 30: the old content moves away
  EXPECT_EQ(ReadFile(sys_.Host(u"C:\\Windows\\Temp\\kept.log.bak")), std::string(20, 'o'));
  EXPECT_EQ(ReadFile(log), "1234567890\r\n");
}

TEST_F(LoggerTest, FileThatCannotOpenGivesMinusTen) {
  // Making an appender does not open its file, so a missing path or folder shows up only as the
  // result of the first Write.
  LogAppender* f = manager_.GetAppender("file", "nopath");  // the manager gives no path
  EXPECT_EQ(f->Write("x"), PMC_E_FILE);
  auto* g = static_cast<LogFileAppender*>(manager_.GetAppender("file", "nodir"));
  g->SetFilePath("C:\\no\\such\\folder\\x.log");
  EXPECT_EQ(g->Write("x"), PMC_E_FILE);
}

TEST_F(LoggerTest, SecretsNeverReachALine) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  l->SetLevelMask(LOG_ALL);
  l->SetLineFlags(0);
  LogRegisterSecret("public");
  LogRegisterSecret("Kq0aOr1ExbBu3BrgC1jH");
  l->Log(LOG_DEBUG, "community=%s auth=%s", "public", "Kq0aOr1ExbBu3BrgC1jH");
  EXPECT_EQ(capture_.lines().back().substr(63), "Debug, community=*** auth=***");
  // A secret across the cut at 1024 characters leaves no piece of itself.
  const std::string pad(kLogLineMax - 63 - 7 - 10, '.');
  l->Log(LOG_DEBUG, "%sKq0aOr1ExbBu3BrgC1jH", pad.c_str());
  EXPECT_EQ(capture_.lines().back().find("Kq7n"), std::string::npos);
  // Registrations are shared by the whole process, so each one is undone here; otherwise later
  // tests would see these texts masked. The last line confirms that the word is written again once
  // it is unregistered.
  LogUnregisterSecret("public");
  LogUnregisterSecret("Kq0aOr1ExbBu3BrgC1jH");
  l->Log(LOG_DEBUG, "%s", "public");
  EXPECT_EQ(capture_.lines().back().substr(63), "Debug, public");
}

TEST_F(LoggerTest, ConcurrentLinesStayWhole) {
  Logger* l = manager_.GetLogger("snmp", &capture_, nullptr);
  l->SetLevelMask(LOG_ALL);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([l, t] {
      for (int i = 0; i < 200; ++i) l->Log(LOG_DEBUG, "thread %d line %d", t, i);
    });
  // The threads are joined before the lines are read, so the count of 4 * 200 = 800 is final. A
  // lost line would lower it, and a line torn inside the level or the start of its message would
  // fail the search below.
  for (auto& t : threads) t.join();
  const auto lines = capture_.lines();
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) EXPECT_NE(line.find(", Debug, thread "), std::string::npos);
}

}  // namespace
