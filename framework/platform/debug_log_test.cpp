/*
 * Drives both logs through their public functions and compares the files they leave, reached
 * through sys_.Host. The debug log reads its switch word once, so a test writes its configuration
 * before the first query, and one that needs a second reading calls CloseDebugLog and sets the
 * path again. The trace tests fix the clock and the local offset, which lets them compare complete
 * lines, time stamp included. Expected texts are written out byte for byte, so a change to
 * padding, prefixes or line ends shows up here.
 */
#include "framework/platform/debug_log.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

constexpr char16_t kConfig[] = u"C:\\drivers\\KPSAMPLE.cfg";
constexpr char16_t kLogFile[] = u"C:\\DEBUG_LOG\\DEBUG_LOG.txt";

// getline removes the line feed but keeps a carriage return, so trace lines still end in "\r"
// here. A last piece without a line feed counts as a line too.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Setup only names the configuration file. Nothing is read until the test body first asks for the
// word or builds a CLog.
class DebugLogTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    SetDebugLogConfigPath(kConfig);
  }
  void WriteConfig(std::string_view text) { WriteHostFile(sys_.Host(kConfig), text); }
  std::string LogText() { return ReadHostFile(sys_.Host(kLogFile)); }

};

TEST_F(DebugLogTest, SwitchWordIsDecimalOrHex) {
  // 0x1000003 is 0x1000000 + 0x2 + 0x1, and 16777216 is 0x1000000 in decimal. The third case shows
  // that letter case and blanks around the equals sign do not matter; the last two lack the key or
  // the section and fall back to the default of 0.
  struct Case {
    const char* config;
    DWORD want;
  } cases[] = {
      {"[Log]\nLog=0x1000003\n", 0x1000003},
      {"[Log]\nLog=16777216\n", kDebugLogUiMerge},
      {"[log]\nLOG = 0x4000000\n", kDebugLogUiDocumentSheets},
      {"[Log]\nLog=0\n", 0},
      {"[Log]\nOther=1\n", 0},
      {"[Other]\nLog=1\n", 0},
  };
  for (const auto& c : cases) {
    // Without this the word of the previous case would still be cached. It also empties the path,
    // which is why the path is set again before the next read.
    CloseDebugLog();
    SetDebugLogConfigPath(kConfig);
    WriteConfig(c.config);
    EXPECT_EQ(GetDebugLogSwitches(), c.want) << c.config;
  }
}

TEST_F(DebugLogTest, MergeTraceValueSwitchesOnBothDumpsAndOnlyTheMergeTrace) {
  // The word sets bits 0x1, 0x2 and 0x1000000. Bit 0x4, the private DEVMODE, is clear although its
  // neighbours are set.
  WriteConfig("[Log]\nLog=0x1000003\n");
  EXPECT_TRUE(IsDebugLogOn(kDebugLogPublicDevmode));
  EXPECT_TRUE(IsDebugLogOn(kDebugLogDevmodeFields));
  EXPECT_TRUE(IsDebugLogOn(kDebugLogUiMerge));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogUiConvert));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogUiDocumentSheets));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogPrivateDevmode));
}

TEST_F(DebugLogTest, SwitchWordIsReadOncePerProcess) {
  WriteConfig("[Log]\nLog=1\n");
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  // The file changes after the word has been read, so the queries below must still give 1.
  WriteConfig("[Log]\nLog=2\n");
  SetDebugLogConfigPath(u"C:\\other.cfg");  // the first path stays
  EXPECT_EQ(GetDebugLogConfigPath(), kConfig);
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  { CLog log; }
  // Building a CLog also goes through the initialisation, which returns early and does not read
  // the file again.
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  CloseDebugLog();
  SetDebugLogConfigPath(kConfig);
  EXPECT_EQ(GetDebugLogSwitches(), 2u);
}

TEST_F(DebugLogTest, SwitchedOffLogCreatesNothingAndDropsWrites) {
  WriteConfig("[Log]\nLog=0\n");
  {
    CLog log;
    log << "dropped\n";
    log.flush();
    // The stream has no buffer while the log is off, so the insertion and the flush above had
    // nowhere to go.
    EXPECT_TRUE(log.bad());
  }
  // The folder is made on the way to opening the file, and a word of 0 stops before that.
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, MissingConfigurationLeavesTheLogOff) {
  // With no file to read, the profile call hands back its default text, the current word "0".
  EXPECT_EQ(GetDebugLogSwitches(), 0u);
  CLog log;
  EXPECT_TRUE(log.bad());
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, LogFileIsAppendedAtTheDriveRoot) {
  EXPECT_EQ(GetWindowsDriveRoot(), u"C:\\");
  // Earlier content proves that opening does not truncate and that writing starts at the end.
  WriteHostFile(sys_.Host(kLogFile), "earlier\n");
  WriteConfig("[Log]\nLog=0x2000000\n");
  {
    CLog log;
    EXPECT_TRUE(log.good());
    EXPECT_TRUE(log.flags() & std::ios::left);
    // endl flushes, so this line is written while the stream is alive; the tail in the next block
    // depends on the destructor.
    log << "<IOemUI::DevMode OEMDM_CONVERT> in" << std::endl;
  }
  {
    CLog log;
    log << "unflushed tail";  // written when the stream goes
  }
  EXPECT_EQ(LogText(), "earlier\n<IOemUI::DevMode OEMDM_CONVERT> in\nunflushed tail");
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG\\");
}

TEST_F(DebugLogTest, FolderThatCannotBeMadeIsNotCached) {
  // A plain file of the same name makes creating the folder fail, which gives the path without its
  // backslash. Once the file is removed, the same call must try again and succeed.
  WriteHostFile(sys_.Host(u"C:\\DEBUG_LOG"), "a file in the way");
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG");
  std::filesystem::remove(sys_.Host(u"C:\\DEBUG_LOG"));
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG\\");
  EXPECT_TRUE(std::filesystem::is_directory(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, LinesOfConcurrentWritersDoNotInterleave) {
  WriteConfig("[Log]\nLog=3\n");
  constexpr int kLines = 300;
  // Each thread has its own CLog, so the two share just the log's state and its lock. Whichever
  // comes first also runs the initialisation.
  auto writer = [](const char* name) {
    CLog log;
    for (int i = 0; i < kLines; ++i) WriteDumpLine(log, name, std::to_string(i));
  };
  std::thread a(writer, "dmFirstWriter");
  std::thread b(writer, "dmSecondWriter");
  a.join();
  b.join();
  const std::vector<std::string> lines = Lines(LogText());
  // 2 x 300 lines: a lost line or one broken in two would change the count.
  ASSERT_EQ(lines.size(), 2u * kLines);
  // Holds the number expected next for each name. The writers may alternate in any order, but each
  // one's own numbers must run from 0 upwards without a gap.
  std::map<std::string, int> next;
  for (const auto& line : lines) {
    const size_t eq = line.find("=  ");
    // Both names are shorter than 25 characters, so padding puts the equals sign at column 25.
    // Mixed lines would move it.
    ASSERT_EQ(eq, 25u) << line;
    std::string name = line.substr(0, line.find(' '));
    ASSERT_TRUE(name == "dmFirstWriter" || name == "dmSecondWriter") << line;
    EXPECT_EQ(line.substr(eq + 3), std::to_string(next[name]++)) << line;
  }
}

// Dumps -----------------------------------------------------------------

TEST(DumpLineTest, NameIsPaddedToTwentyFiveCharacters) {
  // "dmCopies" has 8 characters and gets 17 spaces. The second name has 32, so it gets none and is
  // not cut. A plain string stream will do, as the function takes any ostream.
  std::ostringstream out;
  WriteDumpLine(out, "dmCopies", "2");
  WriteDumpLine(out, "AVeryLongFeatureNameThatIsLonger", "x");
  EXPECT_EQ(out.str(), "dmCopies                 =  2\nAVeryLongFeatureNameThatIsLonger=  x\n");
}

// Trace log -------------------------------------------------------------

class TraceLogTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    sys_->clock().SetVirtual(133000000000000000ull);  // 2022-06-18 04:26:40 UTC
    // The 60 minutes turn 04:26:40 UTC into the 05:26:40 seen in the expected lines.
    sys_->clock().SetLocalOffsetMinutes(60);
    ASSERT_TRUE(SetTraceLogBaseName(u"kptrace"));
    SetTraceLogThreshold(kTraceError);
  }
  // The trace settings belong to the process and CloseDebugLog does not reset them, so they are
  // switched off here to keep later tests from writing trace lines.
  void TearDown() override {
    SetTraceLogThreshold(0);
    SetTraceLogBaseName(u"");
  }
  std::string TraceText() { return ReadHostFile(sys_.Host(u"C:\\Windows\\Temp\\kptrace.log")); }
};

TEST_F(TraceLogTest, LineCarriesStampLevelFileAndFunction) {
  EXPECT_EQ(WriteTraceLog(kTraceError, "src\\ui\\sheet.cpp", 42, "Apply", "value %d of %s", 7, "x"), 0);
  // An empty file name and a null function drop their parts of the prefix, line number included.
  // The message's own line feed is replaced by CR LF.
  EXPECT_EQ(WriteTraceLog(kTraceAssert, "", 1, nullptr, "plain\n"), 0);
  // 9 passes the threshold of 4 but has no name, so the number itself appears.
  EXPECT_EQ(WriteTraceLog(9, nullptr, 0, "", "odd"), 0);
  EXPECT_EQ(TraceText(),
            "2022/06/18 05:26:40 KPPS[ERROR]: sheet.cpp(42): Apply: value 7 of x\r\n"
            "2022/06/18 05:26:40 KPPS[ASSERT]: plain\r\n"
            "2022/06/18 05:26:40 KPPS[9]: odd\r\n");
}

TEST_F(TraceLogTest, LevelsBelowTheThresholdAndAnOffThresholdWriteNothing) {
  EXPECT_EQ(WriteTraceLog(kTraceInfo, "a.cpp", 1, "f", "quiet"), 0);
  // Warn is 3, just under the threshold of 4.
  EXPECT_EQ(WriteTraceLog(kTraceWarn, "a.cpp", 1, "f", "quiet"), 0);
  SetTraceLogThreshold(0);
  // A threshold of 0 means off, not "everything": even the highest named level is filtered out.
  EXPECT_EQ(WriteTraceLog(kTraceAssert, "a.cpp", 1, "f", "quiet"), 0);
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\kptrace.log")));
  // The null format is checked before the threshold, so it gives -1 even while the log is off.
  EXPECT_EQ(WriteTraceLog(kTraceError, "a.cpp", 1, "f", nullptr), -1);
}

TEST_F(TraceLogTest, LongLinesAreCutTo255) {
  const std::string longText(300, 'm');
  // The prefix "KPPS[ERROR]: long.cpp(7): Fn: " takes 30 bytes, so 225 of the 300 letters remain.
  WriteTraceLog(kTraceError, "c:\\x\\long.cpp", 7, "Fn", "%s", longText.c_str());
  // A UTF-8 sequence across the limit goes whole.
  const std::string prefix = "KPPS[ERROR]: ";
  // The prefix has 13 bytes and 241 letters follow, so the two-byte character sits at offsets 254
  // and 255, across the limit. The cut moves back to 254 and removes both bytes along with the
  // tail.
  const std::string accented = std::string(255 - prefix.size() - 1, 'a') + "\xc3\xa9" + "tail";
  WriteTraceLog(kTraceError, nullptr, 0, nullptr, "%s", accented.c_str());
  const std::vector<std::string> lines = Lines(TraceText());
  ASSERT_EQ(lines.size(), 2u);
  const std::string stamp = "2022/06/18 05:26:40 ";
  // 20 bytes of stamp, 255 of text and the carriage return make 276.
  ASSERT_EQ(lines[0].size(), stamp.size() + 255 + 1);  // + CR
  EXPECT_EQ(lines[0].substr(stamp.size(), 36), "KPPS[ERROR]: long.cpp(7): Fn: mmmmmm");
  EXPECT_EQ(lines[1], stamp + prefix + std::string(255 - prefix.size() - 1, 'a') + "\r");
}

TEST_F(TraceLogTest, AppendsAndDropsOneTrailingLineFeed) {
  EXPECT_TRUE(AppendTraceLine("first\n"));
  EXPECT_TRUE(AppendTraceLine("second"));
  EXPECT_EQ(TraceText(), "2022/06/18 05:26:40 first\r\n2022/06/18 05:26:40 second\r\n");
}

TEST_F(TraceLogTest, FileHeldByAnotherWriterDropsTheLineUntilItIsFree) {
  const std::u16string path = u"C:\\Windows\\Temp\\kptrace.log";
  ASSERT_TRUE(AppendTraceLine("before"));
  // Opened without sharing, this handle stands in for another process: each try inside
  // AppendTraceLine meets a sharing violation.
  HANDLE other = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The call gives up after its retries and does not queue the line, so "lost" is missing from the
  // final text.
  EXPECT_FALSE(AppendTraceLine("lost"));
  CloseHandle(other);
  EXPECT_TRUE(AppendTraceLine("after"));
  EXPECT_EQ(TraceText(), "2022/06/18 05:26:40 before\r\n2022/06/18 05:26:40 after\r\n");
}

TEST_F(TraceLogTest, NoBaseNameOrNoTempFolderWritesNothing) {
  // The backslash gets the name refused, and the name from the setup stays in force.
  EXPECT_FALSE(SetTraceLogBaseName(u"..\\evil"));
  EXPECT_EQ(GetTraceLogBaseName(), u"kptrace");
  // 300 characters exceed the 259 that AppendTraceLine allows for the folder, so it returns before
  // opening a file.
  sys_->setTempPath(std::u16string(300, u'T'));
  EXPECT_FALSE(AppendTraceLine("x"));
  sys_->setTempPath(u"C:\\Windows\\Temp\\");
  ASSERT_TRUE(SetTraceLogBaseName(u""));
  EXPECT_FALSE(AppendTraceLine("x"));
  // An empty base name would otherwise have produced a file called just ".log".
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\.log")));
}

// The UI commands' trace call formats its line and drops it: it answers
// whether the line fits its 260 characters and writes no file, whatever the
// trace log's switches.
TEST_F(TraceLogTest, TheCommandTraceFitsItsLineAndWritesNothing) {
  EXPECT_TRUE(TraceFormat("UICommand:%s returned %d.\n", "Open", 2));
  // 259 characters and the terminator fill the 260-byte line exactly; one more, as in the next
  // call, no longer fits.
  EXPECT_TRUE(TraceFormat("%s", std::string(259, 'x').c_str()));
  EXPECT_FALSE(TraceFormat("%s", std::string(260, 'x').c_str()));
  EXPECT_FALSE(TraceFormat(nullptr));
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\kptrace.log")));
}

}  // namespace
}  // namespace Kppf
