/*
 * Checks path joining, the folder test and the current directory. The joining tests work on text
 * alone and need no TestSystem, while the others prepare files in one first. The current-directory
 * test is a sequence in which each successful change is the starting point for the next relative
 * one.
 */
#include "compat/shlwapi.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

TEST(PathCombineTest, JoinsAndMakesCanonical) {
  struct Case {
    const char16_t* dir;
    const char16_t* file;
    const char16_t* expected;
  };
  // The rows cover plain joins, a `file` that replaces `dir` wholly or up to its root, ".." at a
  // root, dropped parts, null or empty inputs and relative paths.
  const Case cases[] = {
      {u"C:\\Users\\user", u"Favorites", u"C:\\Users\\user\\Favorites"},
      {u"C:\\Users\\user\\", u"Favorites", u"C:\\Users\\user\\Favorites"},
      {u"C:\\", u"x.txt", u"C:\\x.txt"},
      {u"C:\\Users\\user", u"D:\\Other\\y", u"D:\\Other\\y"},
      {u"C:\\Users\\user", u"\\\\server\\share\\z", u"\\\\server\\share\\z"},
      {u"C:\\Users\\user", u"\\Windows", u"C:\\Windows"},
      {u"\\\\server\\share\\a", u"\\b", u"\\\\server\\share\\b"},
      {u"C:\\Users\\user", u"..\\..\\..\\..\\Windows", u"C:\\Windows"},  // never above the root
      {u"\\\\server\\share", u"..\\x", u"\\\\server\\share\\x"},     // nor above the share
      {u"C:\\a\\.\\b\\..", u"c", u"C:\\a\\c"},
      {u"C:\\a\\\\b", nullptr, u"C:\\a\\b"},
      {u"C:\\a\\b\\", u"", u"C:\\a\\b\\"},
      {nullptr, u"rel\\x", u"rel\\x"},
      {u"rel", u"x", u"rel\\x"},
      {u"C:\\a", u"b/c", u"C:\\a\\b/c"},  // "/" is part of a name here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compat::Utf16ToUtf8(c.expected));
    // The leading "?" makes an output that was never written differ from the expected text.
    char16_t out[MAX_PATH] = {u'?'};
    ASSERT_EQ(PathCombineW(out, c.dir, c.file), out);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
}

TEST(PathCombineTest, RefusesResultsBeyondMaxPath) {
  char16_t out[MAX_PATH];
  // The drive's root takes 3 units and the name MAX_PATH - 7, or 253. A "\" and "ab" add 3 more
  // for the longest result that fits.
  const std::u16string dir = u"C:\\" + std::u16string(MAX_PATH - 7, u'd');  // 256 units
  EXPECT_EQ(PathCombineW(out, dir.c_str(), u"ab"), out);  // 259 units and the NUL fit
  EXPECT_EQ(std::u16string(out).size(), static_cast<size_t>(MAX_PATH - 1));
  // Reset so that the check for an empty `out` proves that the refusal cleared it.
  out[0] = u'?';
  EXPECT_EQ(PathCombineW(out, dir.c_str(), u"abc"), nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PathCombineW(out, nullptr, nullptr), nullptr);
  EXPECT_EQ(PathCombineW(nullptr, u"C:\\", u"x"), nullptr);
  // Without the limit the same join is whole.
  EXPECT_EQ(compat::CombinePath(dir, u"abc").size(), static_cast<size_t>(MAX_PATH));
}

TEST(PathIsDirectoryTest, FoldersOnly) {
  TestSystem sys;
  WriteHostFile(sys.Host(u"C:\\Data\\a.bmp"), "BM");
  EXPECT_EQ(PathIsDirectoryW(u"C:\\Data"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  // Letter case and a final separator make no difference to the lookup.
  EXPECT_EQ(PathIsDirectoryW(u"c:\\data\\"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(PathIsDirectoryW(u"Data"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));  // from "C:\"
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\Data\\a.bmp"));
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\Missing"));
  EXPECT_FALSE(PathIsDirectoryW(u""));
  EXPECT_FALSE(PathIsDirectoryW(nullptr));
}

TEST(CurrentDirectoryTest, SetToExistingFoldersOnly) {
  TestSystem sys;
  WriteHostFile(sys.Host(u"C:\\Data\\Sub\\a.bmp"), "BM");
  char16_t buffer[MAX_PATH];
  // Builds the text from the returned length, so a wrong count would fail the comparison even with
  // the right units in the buffer.
  const auto current = [&] {
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::u16string(buffer, n);
  };
  EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\Data\\"));
  EXPECT_EQ(current(), u"C:\\Data");
  EXPECT_TRUE(SetCurrentDirectoryW(u"Sub"));  // relative to the current one
  EXPECT_EQ(current(), u"C:\\Data\\Sub");
  EXPECT_TRUE(SetCurrentDirectoryW(u".."));
  EXPECT_EQ(current(), u"C:\\Data");
  // A lone "\" means the root of the current drive.
  EXPECT_TRUE(SetCurrentDirectoryW(u"\\"));
  EXPECT_EQ(current(), u"C:\\");
  struct Case {
    const char16_t* path;
    DWORD error;
  };
  // Each row fails for a different reason or input: a missing folder, a file, a UNC path, an empty
  // text and a null pointer.
  const Case refused[] = {
      {u"C:\\Missing", ERROR_FILE_NOT_FOUND},
      {u"C:\\Data\\Sub\\a.bmp", ERROR_DIRECTORY},
      {u"\\\\server\\share", ERROR_NOT_SUPPORTED},
      {u"", ERROR_INVALID_PARAMETER},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.error);
    // Cleared so that the error read below comes from this call and not from the row before.
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(c.path));
    EXPECT_EQ(GetLastError(), c.error);
    // A refused change must leave the directory where the last successful one put it.
    EXPECT_EQ(current(), u"C:\\");
  }
}

}  // namespace
