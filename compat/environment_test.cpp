/*
 * Checks expansion, splitting and the command line through the public calls, with each environment
 * test setting up its own TestSystem whose settings those calls then read. Two helpers wrap the
 * raw buffer and block protocols and check them on every use, so the cases can compare plain
 * strings. The last test covers the LocalAlloc and LocalFree pair that the argument block depends
 * on.
 */
#include "compat/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"

namespace {

// Takes results of up to 511 characters. A longer one leaves the zeroed buffer empty, so the
// length check fails instead of a cut text being compared.
std::u16string Expand(const std::u16string& text) {
  WCHAR buffer[512] = {};
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer, 512);
  EXPECT_GT(n, 0u);
  EXPECT_EQ(n, std::u16string(buffer).size() + 1);
  return buffer;
}

// The variables are looked up in mixed case and follow a changed temp path at once, which shows
// that they are worked out from the settings at lookup and not stored beforehand.
TEST(EnvironmentTest, DerivedVariablesFollowTheSystemSettings) {
  compat::testing::TestSystem sys;
  sys->setUserName(u"alice");
  sys->setTempPath(u"D:\\tmp\\");
  EXPECT_EQ(Expand(u"%windir%|%SystemRoot%"), u"C:\\Windows|C:\\Windows");
  EXPECT_EQ(Expand(u"%TEMP%|%tmp%"), u"D:\\tmp|D:\\tmp");  // no final backslash
  EXPECT_EQ(Expand(u"%USERNAME% %UserProfile%"), u"alice C:\\Users\\alice");
  sys->setTempPath(u"E:\\");
  EXPECT_EQ(Expand(u"%TMP%"), u"E:\\");  // a drive root keeps its backslash
}

TEST(EnvironmentTest, ExpansionLeavesUnknownAndUnclosedReferences) {
  compat::testing::TestSystem sys;
  sys->setEnvironmentVariable(u"Name", u"v");
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"a%NAME%b", u"avb"},
      {u"%name%%NAME%", u"vv"},
      {u"%NOPE%x", u"%NOPE%x"},
      {u"%NOPE%NAME%", u"%NOPE%NAME%"},  // scanning resumes after the unknown one's closing %
      {u"50%", u"50%"},
      {u"%%", u"%%"},
      {u"", u""},
  };
  // The input is narrowed only to label a failure, which is readable because the cases are plain
  // ASCII.
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(EnvironmentTest, RemovedVariablesAndSizeProtocols) {
  compat::testing::TestSystem sys;
  sys->setEnvironmentVariable(u"TMP", std::nullopt);  // removes a derived one
  EXPECT_EQ(Expand(u"%TMP%\\"), u"%TMP%\\");

  sys->setEnvironmentVariable(u"X", u"12345");
  // "[%X%]" expands to "[12345]", 7 characters, and the NUL makes 8.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"[%X%]", nullptr, 0), 8u);
  WCHAR small[4] = {u'#', u'#', u'#', u'#'};
  // A size of 7 would hold the text but not its NUL, so this is the largest size that must be
  // refused; 8 below is the smallest that must pass.
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(nullptr, u"[%X%]", small, 7));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR fits[8] = {};
  EXPECT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, u"[%X%]", fits, 8));
  EXPECT_EQ(std::u16string(fits), u"[12345]");
  // Any non-null pointer serves as a token here, since the call refuses it without looking at what
  // it points to.
  int token = 0;
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(&token, u"x", fits, 8));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Copies the arguments out before freeing, because the pointers and their texts live in the same
// block and one LocalFree ends both. The null after the last pointer is checked each time.
std::vector<std::u16string> Split(const std::u16string& line) {
  int n = -1;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &n);
  EXPECT_NE(argv, nullptr);
  std::vector<std::u16string> out;
  if (!argv) return out;
  for (int i = 0; i < n; ++i) out.emplace_back(argv[i]);
  EXPECT_EQ(argv[n], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);
  return out;
}

TEST(EnvironmentTest, CommandLineSplitsAsTheRuntimeDoes) {
  compat::testing::TestSystem sys;
  using V = std::vector<std::u16string>;
  EXPECT_EQ(Split(u"\"C:\\Program Files\\a.exe\" x"), (V{u"C:\\Program Files\\a.exe", u"x"}));
  EXPECT_EQ(Split(u"C:\\a\\\"b c"), (V{u"C:\\a\\\"b", u"c"}));  // no escapes in the program name
  EXPECT_EQ(Split(u"p  a\tb "), (V{u"p", u"a", u"b"}));
  // Quotes may open and close in the middle of an argument: in c"d e"f they only protect the
  // space, and the pieces join into "cd ef".
  EXPECT_EQ(Split(u"p \"a b\" c\"d e\"f"), (V{u"p", u"a b", u"cd ef"}));
  EXPECT_EQ(Split(u"p a\\\\\"b c\""), (V{u"p", u"a\\b c"}));  // 2n backslashes: n, quote toggles
  EXPECT_EQ(Split(u"p a\\\\\\\"b"), (V{u"p", u"a\\\"b"}));    // 2n+1: n and a literal quote
  EXPECT_EQ(Split(u"p a\\b\\\\ c"), (V{u"p", u"a\\b\\\\", u"c"}));
  EXPECT_EQ(Split(u"p \"a\"\"b\""), (V{u"p", u"a\"b"}));  // "" inside quotes
  EXPECT_EQ(Split(u"p \"\""), (V{u"p", u""}));
  sys->modules().setProgramPath(u"C:\\bin\\host.exe");
  EXPECT_EQ(Split(u""), (V{u"C:\\bin\\host.exe"}));
  EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
}

// The first pointer is read again after the setting changes, so a version that reused one buffer
// for all answers would fail the last check. With no command line set, the expected text is the
// program path in quotes.
TEST(EnvironmentTest, CommandLineIsASettingAndEarlierAnswersStayValid) {
  compat::testing::TestSystem sys;
  sys->modules().setProgramPath(u"C:\\bin\\host.exe");
  LPWSTR first = GetCommandLineW();
  EXPECT_EQ(std::u16string(first), u"\"C:\\bin\\host.exe\"");
  sys->setCommandLine(u"C:\\Windows\\splwow64.exe 8192");
  EXPECT_EQ(std::u16string(GetCommandLineW()), u"C:\\Windows\\splwow64.exe 8192");
  EXPECT_EQ(std::u16string(first), u"\"C:\\bin\\host.exe\"");
}

TEST(MemoryTest, LocalFreeRefusesWhatIsNotALiveBlock) {
  HLOCAL block = LocalAlloc(LPTR, 16);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<BYTE*>(block)[i], 0);
  EXPECT_EQ(LocalFree(block), nullptr);
  // Clears the last error so that the code checked below can only come from the second free.
  SetLastError(0);
  EXPECT_EQ(LocalFree(block), block);  // a second free is refused
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int local = 0;
  // A refused pointer is handed back unchanged, while null counts as success; both results equal
  // the argument, so only the non-null case signals failure.
  EXPECT_EQ(LocalFree(&local), &local);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalAlloc(0x2, 4), nullptr);  // movable blocks are not offered
}

}  // namespace
