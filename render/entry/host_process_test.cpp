#include "render/entry/host_process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "compat/memory.h"
#include "compat/testing/module.h"
#include "compat/testing/peers.h"
#include "compat/testing/test_system.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/scramble_oracle.h"

namespace {

using compat::testing::TestSystem;

// A test program has no plug-in module: the directory is the program's.
TEST(ModuleDirectoryTest, FolderOfTheModuleFileWithItsBackslash) {
  TestSystem sys;
  const struct {
    std::u16string programPath;
    std::u16string directory;  // "" when it cannot be read
  } kCases[] = {
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kp.dll", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"},
      {u"D:\\a.exe", u"D:\\"},
      {u"C:\\Program Files\\kp\\", u"C:\\Program Files\\kp\\"},
      {u"kphost.exe", u""},                                    // no backslash
      // The path of 263 units fits the 264-unit buffer with its NUL, 264 do not.
      {u"C:\\" + std::u16string(254, u'd') + u"\\x.exe", u"C:\\" + std::u16string(254, u'd') + u"\\"},
      {u"C:\\" + std::u16string(255, u'd') + u"\\x.exe", u""},
  };
  for (const auto& c : kCases) {
    sys->modules().setProgramPath(c.programPath);
    WCHAR buffer[render::kModuleDirectoryChars + 8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD n = render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
    EXPECT_EQ(std::u16string(buffer), c.directory) << c.programPath.size();
    EXPECT_EQ(n, c.directory.size());
  }
}

TEST(ModuleDirectoryTest, CopyIsCutAndAlwaysEndsInANul) {
  TestSystem sys;
  sys->modules().setProgramPath(u"C:\\Drivers\\kp.dll");  // "C:\Drivers\" is 11 characters
  const struct {
    DWORD size;
    std::u16string expected;
  } kCases[] = {{64, u"C:\\Drivers\\"}, {12, u"C:\\Drivers\\"}, {11, u"C:\\Drivers"}, {4, u"C:\\"}, {1, u""}};
  for (const auto& c : kCases) {
    WCHAR buffer[72];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(render::GetModuleDirectory(buffer, c.size), c.expected.size()) << c.size;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.size;
    EXPECT_EQ(buffer[c.size - 1], u'\0') << c.size;
    EXPECT_EQ(buffer[c.size], u'#') << c.size;  // nothing written past the size
  }
  EXPECT_EQ(render::GetModuleDirectory(nullptr, 64), 0u);
  WCHAR untouched[2] = {u'#', u'#'};
  EXPECT_EQ(render::GetModuleDirectory(untouched, 0), 0u);
  EXPECT_EQ(untouched[0], u'#');
}

// Without a plug-in module nothing is kept from one call to the next, so a
// later test system's program counts.
TEST(ModuleDirectoryTest, ProgramDirectoryIsNotKeptAcrossSystems) {
  WCHAR buffer[render::kModuleDirectoryChars];
  {
    TestSystem sys;
    sys->modules().setProgramPath(u"C:\\One\\p.exe");
    render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
    EXPECT_EQ(std::u16string(buffer), u"C:\\One\\");
  }
  TestSystem sys;
  sys->modules().setProgramPath(u"E:\\Two\\p.exe");
  render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
  EXPECT_EQ(std::u16string(buffer), u"E:\\Two\\");
}

TEST(DebugLogFolderTest, MakesBothFoldersOnTheWindowsDrive) {
  TestSystem sys;
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(render::EnsureDebugLogFolder(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  EXPECT_TRUE(std::filesystem::is_directory(sys.Host(u"C:\\DEBUG_LOG\\WIN2000")));
  // Existing folders are used as they are, their content kept.
  compat::testing::WriteHostFile(sys.Host(u"C:\\DEBUG_LOG\\WIN2000\\old.txt"), "kept");
  ASSERT_EQ(render::EnsureDebugLogFolder(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  EXPECT_EQ(compat::testing::ReadHostFile(sys.Host(u"C:\\DEBUG_LOG\\WIN2000\\old.txt")), "kept");
  EXPECT_EQ(render::EnsureDebugLogFolder(nullptr), 0);
}

TEST(DebugLogFolderTest, AFileInTheWayOfEitherFolderFails) {
  for (const char16_t* blocker : {u"C:\\DEBUG_LOG", u"C:\\DEBUG_LOG\\WIN2000"}) {
    TestSystem sys;
    compat::testing::WriteHostFile(sys.Host(blocker), "not a folder");
    WCHAR buffer[MAX_PATH] = {u'x'};
    EXPECT_EQ(render::EnsureDebugLogFolder(buffer), 0) << std::u16string_view(blocker).size();
    EXPECT_EQ(buffer[0], u'\0');
  }
}

TEST(HostProgramTest, NameIsTheFileOfTheFirstArgument) {
  TestSystem sys;
  const struct {
    std::u16string commandLine;
    std::u16string name;  // "" when there is none
  } kCases[] = {
      {u"\"C:\\Program Files\\App\\app.exe\" /p file.txt", u"app.exe"},
      {u"C:\\Windows\\splwow64.exe 1234", u"splwow64.exe"},
      {u"notepad", u"notepad"},
      {u"\"C:\\Tools\\\"", u""},  // the first argument ends in a backslash
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    WCHAR* name = render::GetHostExeName();
    EXPECT_EQ(name ? std::u16string(name) : std::u16string(), c.name) << std::string(c.name.begin(), c.name.end());
    if (name) GlobalFree(name);
  }
}

TEST(HostProgramTest, PrintProxyIsRecognisedInAnyCase) {
  TestSystem sys;
  const struct {
    const char16_t* commandLine;
    bool proxy;
  } kCases[] = {
      {u"C:\\Windows\\splwow64.exe", true},  {u"C:\\WINDOWS\\SPLWOW64.EXE", true},
      {u"C:\\Windows\\SplWow64", true},       {u"C:\\Windows\\splwow64.exe.bak", false},
      {u"C:\\Windows\\splwow32.exe", false},  {u"C:\\x\\splwow64.com", false},
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    EXPECT_EQ(render::IsSplwow64Host(), c.proxy) << std::u16string_view(c.commandLine).size();
  }
}

// The 18 bytes a host name is encoded from: its first 8 characters, ASCII
// letters upper-cased, UTF-16 little-endian, then zeros.
std::string HostNameBytes(const std::string& name) {
  std::string bytes(18, '\0');
  for (size_t i = 0; i < name.size() && i < 8; ++i) {
    bytes[2 * i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  return bytes;
}

TEST(HostProgramTest, HostNamesAreEncodedAsTheirScrambledBytesInBase64) {
  for (const std::string name : {"kpimager", "a.exe", "PRINTHOSTPROGRAM"}) {
    const std::string bytes = HostNameBytes(name);
    const std::string expected = Kppf::testing::PythonScramble(bytes, Kppf::kDefaultScrambleKey);
    if (expected.empty()) KP_MISSING_PEER() << "python3 cannot be run";
    char encoded[25] = {};
    int length = 0;
    ASSERT_EQ(render::EncodeHostName(reinterpret_cast<const BYTE*>(bytes.data()), 18, encoded, &length, 25), 0)
        << name;
    EXPECT_EQ(std::string(encoded, static_cast<size_t>(length)), expected) << name;
  }
  char small[10] = {};
  int length = 0;
  const BYTE bytes[18] = {};
  EXPECT_NE(render::EncodeHostName(bytes, 18, small, &length, 10), 0) << "24 characters do not fit";
  EXPECT_NE(render::EncodeHostName(nullptr, 18, small, &length, 10), 0);
}

TEST(HostProgramTest, SpecialHostIsKnownByItsFirstEightCharacters) {
  TestSystem sys;
  const struct {
    const char16_t* commandLine;
    bool special;
  } kCases[] = {
      {u"\"C:\\Tools\\kpimager.exe\"", true},
      {u"D:\\KPIMAGER.EXE /quiet", true},
      {u"D:\\KPImagerPro.exe", true},  // the ninth character on is not looked at
      {u"D:\\kpimage.exe", false},
      {u"D:\\kpimager", true},
      {u"D:\\kpimagex.exe", false},
      {u"C:\\Program Files\\App\\app.exe", false},
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    EXPECT_EQ(render::IsSpecialHostProcess(), c.special) << std::u16string_view(c.commandLine).size();
  }
}

}  // namespace
