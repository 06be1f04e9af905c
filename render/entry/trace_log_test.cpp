#include "render/entry/trace_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/test_system.h"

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

}  // namespace
