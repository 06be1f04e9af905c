#include "render/entry/trace_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/handle_table.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "render/entry/host_process.h"

namespace {

using compat::testing::TestSystem;

// A test system whose program (standing in for the plug-in's module) sits
// in C:\Driver, with the trace log's process-wide state forgotten before
// and after.
class TraceLogTest : public ::testing::Test {
 protected:
  TraceLogTest() {
    render::ForgetTraceState();
    sys_->modules().setProgramPath(u"C:\\Driver\\kphost.exe");
  }
  ~TraceLogTest() override { render::ForgetTraceState(); }

  void WriteSwitchFile(const std::string& text) {
    compat::testing::WriteHostFile(sys_.Host(u"C:\\Driver\\KP6KLAL.CFG"), text);
  }
  std::filesystem::path LogPath() { return sys_.Host(u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"); }
  // The log file's bytes; "" when there is none.
  std::string Log() { return compat::testing::ReadHostFile(LogPath()); }

  TestSystem sys_;
};

TEST_F(TraceLogTest, SwitchValueGivesTheBitsOnlyWhenItIsAShortNumber) {
  const struct {
    const char* file;
    DWORD bits;
  } kCases[] = {
      {"[LOG]\nLog=0x3\n", 0x3},
      {"[log]\r\nlog = 0X80000003\r\n", 0x80000003},
      {"[LOG]\nLog=19\n", 19},
      {"[LOG]\nLog=\"0x11\"\n", 0x11},              // quotes are the profile's
      {"[LOG]\nLog=0xFFFFFFFF\n", 0xFFFFFFFF},       // 10 characters
      {"[LOG]\nLog=4294967295\n", 0xFFFFFFFF},
      {"[LOG]\nLog=00000000003\n", 0},               // 11 characters
      {"[LOG]\nLog=0x000000003\n", 0},
      {"[LOG]\nLog=4294967296\n", 0},                // past 32 bits
      {"[LOG]\nLog=3 \n", 3},                        // blanks are the profile's
      {"[LOG]\nLog=3x\n", 0},
      {"[LOG]\nLog=-1\n", 0},
      {"[LOG]\nLog=0x\n", 0},
      {"[LOG]\nLog=\n", 0},
      {"[LOG]\nLogX=3\n", 0},                        // no key: the default "0"
      {"[OTHER]\nLog=3\n", 0},
      {"", 0},
  };
  for (const auto& c : kCases) {
    WriteSwitchFile(c.file);
    render::ReadTraceSwitch();
    const render::TraceSwitchState state = render::GetTraceSwitchState();
    EXPECT_TRUE(state.read) << c.file;
    EXPECT_EQ(state.bits, c.bits) << c.file;
  }
}

TEST_F(TraceLogTest, NoSwitchFileLeavesTracingOff) {
  render::ReadTraceSwitch();
  EXPECT_TRUE(render::GetTraceSwitchState().read);
  EXPECT_EQ(render::GetTraceSwitchState().bits, 0u);
  // A module directory that cannot be read: no switch file is looked for.
  WriteSwitchFile("[LOG]\nLog=3\n");
  sys_->modules().setProgramPath(u"kphost.exe");
  render::ReadTraceSwitch();
  EXPECT_EQ(render::GetTraceSwitchState().bits, 0u);
}

TEST_F(TraceLogTest, DdmIdLinesAreListedOnceEachInFileOrder) {
  WriteSwitchFile(
      "[LOG]\n"
      "Log=1\n"
      "LOGOUT.DDMID=1832\n"
      "LOGOUT.DDMID=0x10\n"
      "logout.ddmid = 7\n"
      "LOGOUT.DDMID=16\n"      // 0x10 again
      "LOGOUT.DDMID=1832\n"
      "LOGOUT.DDMID=x1\n"      // not a number
      "LOGOUT.DDMID=\n"
      "LOGOUT.DDMIDS=9\n"      // another key
      "[NEXT]\n"
      "LOGOUT.DDMID=99\n");
  render::ReadTraceSwitch();
  EXPECT_EQ(render::GetTraceSwitchState().ddmIds, (std::vector<int32_t>{1832, 16, 7}));

  // Read again, the list is the file's new one; with tracing switched off by
  // a value that is not a number it is empty.
  WriteSwitchFile("[LOG]\nLog=0x1\nLOGOUT.DDMID=5\n");
  render::ReadTraceSwitch();
  EXPECT_EQ(render::GetTraceSwitchState().ddmIds, (std::vector<int32_t>{5}));
  WriteSwitchFile("[LOG]\nLog=on\nLOGOUT.DDMID=5\n");
  render::ReadTraceSwitch();
  EXPECT_TRUE(render::GetTraceSwitchState().ddmIds.empty());
}

TEST_F(TraceLogTest, DdmIdListHoldsAtMost256DistinctIds) {
  std::string file = "[LOG]\nLog=1\n";
  // 300 distinct ids, each line twice: duplicates take no place.
  for (int i = 0; i < 300; ++i) {
    file += "LOGOUT.DDMID=" + std::to_string(1000 + i) + "\n";
    file += "LOGOUT.DDMID=" + std::to_string(1000 + i) + "\n";
  }
  WriteSwitchFile(file);
  render::ReadTraceSwitch();
  const std::vector<int32_t> ids = render::GetTraceSwitchState().ddmIds;
  ASSERT_EQ(ids.size(), 256u);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int32_t>(1000 + i));
}

const std::string kRule(69, '-');

TEST_F(TraceLogTest, CallLinesAndResultLinesGoToTheFileAtItsEnd) {
  WriteSwitchFile("[LOG]\nLog=0x3\n");
  compat::testing::WriteHostFile(LogPath(), "earlier run\n");
  EXPECT_EQ(render::TraceIn(u"DrvStartDoc"), 1);
  EXPECT_EQ(render::TracePrintf(u"DrvStartDoc RetValue = %d", 1), 1);
  EXPECT_EQ(render::TracePrintf(u"%s: %S %ld 0x%08lx", u"DrvBitBlt", "rop", LONG(-1), ULONG(0xCC0020)), 1);
  EXPECT_EQ(render::TraceWrite(u"plain %u", 7u), 1);
  EXPECT_EQ(Log(),
            "earlier run\n"
            "IN <<DrvStartDoc\n"
            "OUT>>DrvStartDoc RetValue = 1\n\n"
            "OUT>>DrvBitBlt: rop -1 0x00cc0020\n\n"
            "plain 7\n");
  EXPECT_TRUE(sys_->debugOutput().Texts().empty());
}

TEST_F(TraceLogTest, DebuggerBitSendsTheLinesToTheDebuggerAndMakesNoFile) {
  WriteSwitchFile("[LOG]\nLog=0x80000003\n");
  EXPECT_EQ(render::TraceIn(u"DrvEndDoc"), 1);
  EXPECT_EQ(render::TracePrintf(u"DrvEndDoc RetValue = %d", 0), 1);
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtEnablePdev, u"<OLD DEVMODE>", nullptr), 1);  // no DEVMODE: nothing
  EXPECT_EQ(render::OpenTraceLog(), FALSE);
  EXPECT_EQ(sys_->debugOutput().Joined(), u"IN <<DrvEndDoc\nOUT>>DrvEndDoc RetValue = 0\n\n");
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG")));
}

// Switches that leave call lines out: the calls answer 1 and write nothing.
TEST_F(TraceLogTest, CallLinesNeedTracingAndTheCallBitFromAShortNumber) {
  const char* kFiles[] = {
      "[LOG]\nLog=0x00000003\n",   // 10 characters: on
      "[LOG]\nLog=0x000000003\n",  // 11 characters: off
      "[LOG]\nLog=3;\n",           // not a number
      "[LOG]\nLog=0x1\n",          // tracing without call lines
      "[LOG]\nLog=0x2\n",          // call lines without tracing
      "[LOG]\nLog=0\n",
      "",
  };
  for (const char* file : kFiles) {
    render::ForgetTraceState();
    std::filesystem::remove(LogPath());
    WriteSwitchFile(file);
    EXPECT_EQ(render::TraceIn(u"DrvStartPage"), 1) << file;
    EXPECT_EQ(render::TracePrintf(u"DrvStartPage RetValue = %d", 1), 1) << file;
    const bool on = file == kFiles[0];
    EXPECT_EQ(Log(), on ? "IN <<DrvStartPage\nOUT>>DrvStartPage RetValue = 1\n\n" : "") << file;
  }
}

TEST_F(TraceLogTest, SwitchIsReadAtTheFirstRequestAndAgainOnlyWhenAsked) {
  WriteSwitchFile("[LOG]\nLog=3\n");
  EXPECT_FALSE(render::GetTraceSwitchState().read);
  render::TraceIn(u"one");
  WriteSwitchFile("[LOG]\nLog=0\n");
  render::TraceIn(u"two");       // the switch read first still holds
  render::ReadTraceSwitch();     // as the device-data code does
  render::TraceIn(u"three");
  EXPECT_EQ(Log(), "IN <<one\nIN <<two\n");
}

TEST_F(TraceLogTest, TextLongerThan508IsRefusedWith0) {
  WriteSwitchFile("[LOG]\nLog=3\n");
  const std::u16string text508(508, u'a');
  const std::u16string text509(509, u'b');
  EXPECT_EQ(render::TracePrintf(u"%s", text509.c_str()), 0);
  EXPECT_EQ(render::TracePrintf(text509.c_str()), 0);
  EXPECT_EQ(render::TracePrintf(u"%s%d", text508.c_str(), 1), 0);  // 509 once formatted
  EXPECT_EQ(render::TraceIn(text509.c_str()), 0);
  EXPECT_EQ(render::TracePrintf(nullptr), 0);
  EXPECT_EQ(render::TraceIn(nullptr), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(render::TracePrintf(u"%s", text508.c_str()), 1);
  EXPECT_EQ(render::TraceIn(text508.c_str()), 1);
  EXPECT_EQ(Log(), "OUT>>" + std::string(508, 'a') + "\n\nIN <<" + std::string(508, 'a') + "\n");
}

TEST_F(TraceLogTest, TraceWriteTakesAtMost513Characters) {
  WriteSwitchFile("[LOG]\nLog=1\n");  // no call bit: TraceWrite needs only tracing
  EXPECT_EQ(render::TraceWrite(std::u16string(514, u'x').c_str()), 0);
  EXPECT_EQ(render::TraceWrite(nullptr), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(render::TraceWrite(u"%s", std::u16string(513, u'y').c_str()), 1);
  EXPECT_EQ(Log(), std::string(513, 'y') + "\n");
}

// A line is converted to the ANSI code page and cut after the last whole
// character that fits in 513 bytes.
TEST_F(TraceLogTest, LinesAreAnsiTextCutAtACharacterBoundary) {
  const std::u16string hiragana(256, u'\u3042');     // 2 bytes each in 932
  const std::u16string accented(256, u'\u00E9');     // 2 bytes each in UTF-8
  std::u16string emoji;                               // 4 bytes each in UTF-8
  for (int i = 0; i < 128; ++i) emoji += u"\U0001F600";
  const std::string sjis = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += "\x82\xA0";
    return s;
  }();
  const struct {
    UINT ansi;
    std::u16string text;
    std::string line;  // without its LF
  } kCases[] = {
      {1252, u"caf\u00E9 \u3042", "caf\xE9 ?"},
      {932, u"a" + hiragana, "a" + sjis},                            // 513 bytes: whole
      {932, u"ab" + hiragana, "ab" + sjis.substr(0, 510)},           // 514: the last one left out
      {65001, u"a" + accented, "a" + compat::Utf16ToUtf8(accented)},
      {65001, u"ab" + accented, "ab" + compat::Utf16ToUtf8(accented.substr(1))},
      {65001, u"a" + emoji, "a" + compat::Utf16ToUtf8(emoji)},
      {65001, u"ab" + emoji, "ab" + compat::Utf16ToUtf8(emoji.substr(2))},  // a pair stays whole
  };
  WriteSwitchFile("[LOG]\nLog=1\n");
  for (const auto& c : kCases) {
    sys_->setAnsiCodePage(c.ansi);
    std::filesystem::remove(LogPath());
    EXPECT_EQ(render::TraceWrite(u"%s", c.text.c_str()), 1) << c.ansi;
    EXPECT_EQ(Log(), c.line + "\n") << c.ansi << " " << c.text.size();
  }
}

TEST_F(TraceLogTest, DumpsOnlyInTheCategoriesTheBitsName) {
  const DEVMODEW devmode{};
  const DWORD kAll[] = {render::kTraceAtEnablePdev, render::kTraceAtResetPdev, render::kTraceAtStartDoc,
                        render::kTraceAtStartPage};
  const struct {
    const char* file;
    std::vector<DWORD> dumped;  // categories that write
  } kCases[] = {
      {"[LOG]\nLog=0x10011\n", {render::kTraceAtEnablePdev}},
      {"[LOG]\nLog=0x1A0021\n", {render::kTraceAtResetPdev, render::kTraceAtStartDoc, render::kTraceAtStartPage}},
      {"[LOG]\nLog=0x11\n", {kAll[0], kAll[1], kAll[2], kAll[3]}},  // no category bit: every one
      {"[LOG]\nLog=0x21\n", {kAll[0], kAll[1], kAll[2], kAll[3]}},
      {"[LOG]\nLog=0x1\nLOGOUT.DDMID=0x720\n", {kAll[0], kAll[1], kAll[2], kAll[3]}},  // a listed id
      {"[LOG]\nLog=0x80001\nLOGOUT.DDMID=1\n", {render::kTraceAtStartDoc}},
      {"[LOG]\nLog=0x1\n", {}},                          // dumps not enabled
      {"[LOG]\nLog=0x10010\nLOGOUT.DDMID=1\n", {}},     // tracing off
  };
  for (const auto& c : kCases) {
    render::ForgetTraceState();
    std::filesystem::remove(LogPath());
    WriteSwitchFile(c.file);
    std::string expected;
    for (DWORD category : kAll) {
      EXPECT_EQ(render::TraceDevmode(category, u"<INPUT  DEVMODE>", &devmode), 1);
      if (std::find(c.dumped.begin(), c.dumped.end(), category) != c.dumped.end())
        expected += "<INPUT  DEVMODE>\n" + kRule + "\n" + kRule + "\n";
    }
    EXPECT_EQ(Log(), expected) << c.file;
  }
}

TEST_F(TraceLogTest, DumpAtEnablePdevWritesItsTitleAndTwoRules) {
  WriteSwitchFile("[LOG]\nLog=0x10011\n");
  const DEVMODEW devmode{};
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtStartDoc, u"<NEW DEVMODE>", &devmode), 1);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtEnablePdev, u"<OUTPUT DEVMODE>", &devmode), 1);
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtEnablePdev, nullptr, &devmode), 1);  // no title line
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtEnablePdev, u"<OLD DEVMODE>", nullptr), 1);
  EXPECT_EQ(Log(), "<OUTPUT DEVMODE>\n" + kRule + "\n" + kRule + "\n" + kRule + "\n" + kRule + "\n");
}

// Whether another opener can take the log file without sharing it: not
// while the trace log holds it.
bool LogFileIsFree(const std::u16string& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST_F(TraceLogTest, NestedOpensHoldTheFileUntilTheLastClose) {
  const std::u16string path = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
  WriteSwitchFile("[LOG]\nLog=3\n");
  ASSERT_EQ(render::OpenTraceLog(), TRUE);
  ASSERT_EQ(render::OpenTraceLog(), TRUE);
  render::TraceIn(u"outer");
  EXPECT_FALSE(LogFileIsFree(path));
  render::CloseTraceLog();
  render::TraceIn(u"inner");
  EXPECT_FALSE(LogFileIsFree(path));
  render::CloseTraceLog();
  EXPECT_TRUE(LogFileIsFree(path));
  render::CloseTraceLog();  // one too many: nothing
  render::TraceIn(u"alone");  // opens and closes for the line
  EXPECT_TRUE(LogFileIsFree(path));
  EXPECT_EQ(Log(), "IN <<outer\nIN <<inner\nIN <<alone\n");
  // With tracing off nothing is opened.
  WriteSwitchFile("[LOG]\nLog=2\n");
  render::ReadTraceSwitch();
  EXPECT_EQ(render::OpenTraceLog(), FALSE);
  EXPECT_TRUE(LogFileIsFree(path));
}

TEST_F(TraceLogTest, AFailedOpenStopsEveryLaterLineOfTheProcess) {
  WriteSwitchFile("[LOG]\nLog=0x10013\n");
  compat::testing::WriteHostFile(sys_.Host(u"C:\\DEBUG_LOG"), "a file where the folder should be");
  EXPECT_EQ(render::TraceIn(u"DrvEnablePDEV"), 0);
  // The folder can be made now, but the log stays shut.
  std::filesystem::remove(sys_.Host(u"C:\\DEBUG_LOG"));
  WCHAR folder[MAX_PATH];
  ASSERT_EQ(render::EnsureDebugLogFolder(folder), 1);
  EXPECT_EQ(render::TraceIn(u"DrvEnablePDEV"), 0);
  EXPECT_EQ(render::TracePrintf(u"DrvEnablePDEV RetValue = %d", 1), 0);
  EXPECT_EQ(render::TraceWrite(u"x"), 0);
  EXPECT_EQ(render::OpenTraceLog(), FALSE);
  const DEVMODEW devmode{};
  EXPECT_EQ(render::TraceDevmode(render::kTraceAtEnablePdev, u"<INPUT  DEVMODE>", &devmode), 1);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  // The debugger still takes lines once the switch sends them there.
  WriteSwitchFile("[LOG]\nLog=0x80000003\n");
  render::ReadTraceSwitch();
  EXPECT_EQ(render::TraceIn(u"DrvDisablePDEV"), 1);
  EXPECT_EQ(sys_->debugOutput().Joined(), u"IN <<DrvDisablePDEV\n");
}

// Hooks of several PDEVs trace from their own threads: every line arrives
// whole.
TEST_F(TraceLogTest, LinesOfSeveralThreadsNeverInterleave) {
  WriteSwitchFile("[LOG]\nLog=3\n");
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::u16string name = u"Hook" + std::u16string(1, char16_t(u'A' + t)) + std::u16string(100, u'.');
      for (int i = 0; i < kLines; ++i) {
        if (i % 10 == 0 && render::OpenTraceLog()) {
          render::TraceIn(name.c_str());
          render::CloseTraceLog();
        } else {
          render::TraceIn(name.c_str());
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::istringstream lines(Log());
  int count[kThreads] = {};
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.size(), 5u + 5 + 100) << line;
    ASSERT_EQ(line.substr(0, 9), "IN <<Hook") << line;
    ASSERT_EQ(line.substr(10), std::string(100, '.')) << line;
    ASSERT_TRUE(line[9] >= 'A' && line[9] < 'A' + kThreads) << line;
    ++count[line[9] - 'A'];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(count[t], kLines) << t;
}

}  // namespace
