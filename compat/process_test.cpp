/*
 * Exercises CreateProcessW and ShellExecuteW against a test system whose program files are written
 * to the host beforehand. The tests make a call, then compare three views of it: the return value
 * with the last error, the output structure, and what the desk recorded. Desk records are
 * addressed by position, so the table-driven test clears the desk before each case, while the
 * others count launches from the start of the test. Failures come either from real lookup misses
 * or from a value scripted on the desk.
 */
#include "compat/process.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/kernel.h"
#include "compat/shellapi.h"
#include "compat/testing/process.h"
#include "compat/testing/test_system.h"
#include "compat/window_state.h"

namespace {

class CreateProcessTest : public ::testing::Test {
 protected:
  compat::ProcessDesk& desk() { return sys_->processes(); }
  // The content is arbitrary, because the lookup checks just that a regular file exists at the
  // mapped path.
  void Program(const std::u16string& path) { compat::testing::WriteHostFile(sys_.Host(path), "program"); }
  compat::testing::TestSystem sys_;
};

TEST_F(CreateProcessTest, RecordsTheStartAndAnswersTwoHandlesToClose) {
  const std::u16string exe = u"C:\\Program Files\\Vendor\\Monitor App.exe";
  Program(exe);
  // A mutable string, since the command line parameter is a non-const pointer. The quotes keep the
  // path whole despite the blanks in it.
  std::u16string line = u"\"" + exe + u"\" /L:KP Sample";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                             u"C:\\Temp", &startup, &info));
  EXPECT_NE(info.hProcess, nullptr);
  EXPECT_NE(info.hThread, nullptr);
  EXPECT_NE(info.hProcess, info.hThread);
  EXPECT_NE(info.dwProcessId, 0u);
  // This is a snapshot: the second launch further down does not appear in it, so that one is read
  // through a fresh call.
  const auto launches = desk().Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].applicationName, u"");
  EXPECT_EQ(launches[0].commandLine, line);
  EXPECT_EQ(launches[0].program, exe);
  EXPECT_EQ(launches[0].creationFlags, NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(launches[0].startupFlags, STARTF_USESHOWWINDOW);
  EXPECT_EQ(launches[0].showWindow, SW_SHOW);
  EXPECT_EQ(launches[0].currentDirectory, u"C:\\Temp");
  EXPECT_TRUE(launches[0].result);
  EXPECT_EQ(launches[0].processId, info.dwProcessId);
  // Nothing runs: a wait on the process fails.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The handles are closed one at a time, thread first, to show that the two objects live
  // independently: the process stays open until its own handle is closed.
  EXPECT_TRUE(desk().ProcessHandleOpen(0));
  EXPECT_TRUE(desk().ThreadHandleOpen(0));
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(desk().ProcessHandleOpen(0));
  EXPECT_FALSE(desk().ThreadHandleOpen(0));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_FALSE(desk().ProcessHandleOpen(0));
  // Just one launch exists here, so index 1 is out of range and must read as not open.
  EXPECT_FALSE(desk().ProcessHandleOpen(1));

  // A second start is a second process.
  PROCESS_INFORMATION second{};
  // With the application name given, a null command line is accepted.
  ASSERT_TRUE(CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &second));
  EXPECT_NE(second.dwProcessId, info.dwProcessId);
  EXPECT_TRUE(desk().Launches()[1].inheritHandles);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
}

TEST_F(CreateProcessTest, FindsTheProgramOrFails) {
  Program(u"C:\\Windows\\System32\\notepad.exe");
  Program(u"C:\\Work\\tool.exe");
  Program(u"C:\\Work\\plain");
  sys_->setCurrentDirectory(u"C:\\Work");
  // One lookup per row. For `notepad file.txt` the first word is `notepad`; both spellings miss in
  // C:\Work, plain `notepad` misses in the system directory, and `notepad.exe` there matches. The
  // unquoted `C:\Program Files\tool.exe` yields `C:\Program`, which has a folder and so is tried
  // just as given and with `.exe`.
  struct Case {
    const char16_t* application;  // null: none
    const char16_t* line;
    const char16_t* program;  // "" : not found
  } cases[] = {
      {nullptr, u"notepad file.txt", u"C:\\Windows\\System32\\notepad.exe"},
      {nullptr, u"  tool -x", u"C:\\Work\\tool.exe"},
      {nullptr, u"\"C:\\Work\\tool\" -x", u"C:\\Work\\tool.exe"},
      {nullptr, u"plain", u"C:\\Work\\plain"},
      {u"C:\\Work\\tool.exe", u"anything at all", u"C:\\Work\\tool.exe"},
      {nullptr, u"C:\\Program Files\\tool.exe", u""},  // unquoted: the first word is "C:\Program"
      {nullptr, u"\"C:\\Work\\missing.exe\"", u""},
      {nullptr, u"\"C:\\Work\\tool.exe", u"C:\\Work\\tool.exe"},  // no closing quote: the rest
      {nullptr, u"", u""},
  };
  for (const Case& c : cases) {
    // Keeps the current case's launch at index 0.
    desk().Clear();
    std::u16string line = c.line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::u16string program = c.program;
    const BOOL ok = CreateProcessW(c.application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &info);
    // Names the failing row in the output. Narrowing character by character is enough because the
    // lines are plain ASCII.
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    EXPECT_EQ(ok, program.empty() ? FALSE : TRUE);
    // Holds for the failing rows as well, since a missing program is still recorded.
    ASSERT_EQ(desk().Launches().size(), 1u);
    EXPECT_EQ(desk().Launches()[0].program, program);
    if (ok) {
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(desk().Launches()[0].error, ERROR_FILE_NOT_FOUND);
      // The structure was zeroed above, so a null handle shows that the failed call left it
      // untouched.
      EXPECT_EQ(info.hProcess, nullptr);
    }
  }
}

TEST_F(CreateProcessTest, RefusedArgumentsAndAScriptedFailure) {
  Program(u"C:\\Work\\tool.exe");
  std::u16string line = u"C:\\Work\\tool.exe";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, nullptr));
  // The three refusals above return before anything reaches the desk.
  EXPECT_TRUE(desk().Launches().empty());

  // The program file exists, so the error can come from the desk setting alone.
  desk().setFailure(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(desk().Launches().size(), 1u);
  EXPECT_FALSE(desk().Launches()[0].result);
  // The failed launch is at index 0 but had no process object created for it.
  EXPECT_FALSE(desk().ProcessHandleOpen(0));
  // Zero means no scripted failure, so the same arguments now succeed.
  desk().setFailure(0);
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

}  // namespace

namespace {

// ShellExecuteW starts nothing: each call is recorded as given and answers
// what the desk was told to, so a caller's success and failure paths both run.
TEST_F(CreateProcessTest, ShellExecuteRecordsTheCallAndAnswersTheScriptedValue) {
  // An arbitrary non-null value; it is stored and compared, not used as a real window.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  // No result has been set yet, so 42 is what the desk answers by default in this test system. The
  // null verb and directory are recorded as empty strings.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u"C:\\Drivers\\Tool.exe", u"\"KP 1\" -u",
                                                    nullptr, SW_SHOW)),
            42);
  // Affects later calls; the first record keeps the 42 it was answered with, as checked below.
  desk().setShellExecuteResult(SE_ERR_FNF);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", u"https://example.test/", nullptr,
                                                    u"C:\\Work", SW_SHOWNORMAL)),
            SE_ERR_FNF);
  const std::vector<compat::ShellExecution> calls = desk().ShellExecutions();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].window, nullptr);
  EXPECT_EQ(calls[0].verb, u"");
  EXPECT_EQ(calls[0].file, u"C:\\Drivers\\Tool.exe");
  EXPECT_EQ(calls[0].parameters, u"\"KP 1\" -u");
  EXPECT_EQ(calls[0].directory, u"");
  EXPECT_EQ(calls[0].showCommand, SW_SHOW);
  EXPECT_EQ(calls[0].result, 42);
  EXPECT_EQ(calls[1].window, owner);
  EXPECT_EQ(calls[1].verb, u"open");
  EXPECT_EQ(calls[1].parameters, u"");
  EXPECT_EQ(calls[1].directory, u"C:\\Work");
  EXPECT_EQ(calls[1].result, SE_ERR_FNF);
  // No process is started for either.
  EXPECT_TRUE(desk().Launches().empty());
  // One call empties the shell records along with the launches.
  desk().Clear();
  EXPECT_TRUE(desk().ShellExecutions().empty());
}

}  // namespace
