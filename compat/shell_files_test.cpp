/*
 * Runs OpenFile and SHCreateDirectoryExW through tables of paths and expected answers. Each test
 * sets up its own TestSystem and uses its Host to turn a Windows path into the host path where
 * files are prepared or results checked. The tables cover success as well as the distinct error
 * for each kind of obstacle.
 */
#include "compat/shell_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

TEST(OpenFileExist, TellsWhetherAFileExists) {
  TestSystem sys;
  WriteHostFile(sys.Host(u"C:\\Program Files\\Tool\\tool.exe"), "x");
  std::filesystem::create_directories(sys.Host(u"C:\\Program Files\\Tool\\sub"));
  struct Case {
    const char* path;
    UINT style;
    HFILE result;
    DWORD error;
  } cases[] = {
      {"C:\\Program Files\\Tool\\tool.exe", OF_EXIST, 1, 0},
      {"C:\\Program Files\\Tool\\missing.exe", OF_EXIST, HFILE_ERROR, ERROR_FILE_NOT_FOUND},
      {"C:\\Program Files\\None\\tool.exe", OF_EXIST, HFILE_ERROR, ERROR_PATH_NOT_FOUND},
      {"C:\\Program Files\\Tool\\sub", OF_EXIST, HFILE_ERROR, ERROR_ACCESS_DENIED},
      {"C:\\Program Files\\Tool\\tool.exe", 0, HFILE_ERROR, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    OFSTRUCT info;
    // Filled with a pattern so that leftovers cannot pass for values that OpenFile wrote, such as
    // the zero nErrCode of a success.
    std::memset(&info, 0xEE, sizeof(info));
    EXPECT_EQ(OpenFile(c.path, &info, c.style), c.result) << c.path;
    EXPECT_EQ(info.nErrCode, c.error) << c.path;
    EXPECT_EQ(info.cBytes, sizeof(OFSTRUCT));
    EXPECT_STREQ(info.szPathName, c.path);
    // The last error is compared for failures only, as OpenFile sets none of its own on success.
    if (c.result == HFILE_ERROR) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
  // The structure is optional, and a null path must fail without it too.
  EXPECT_EQ(OpenFile(nullptr, nullptr, OF_EXIST), HFILE_ERROR);
}

TEST(ShCreateDirectoryEx, MakesEveryMissingFolder) {
  TestSystem sys;
  WriteHostFile(sys.Host(u"C:\\Data\\file.txt"), "x");
  // The rows run in order on one system: the first makes a\b\c, which the second and third then
  // find, and "a/d" builds on the same "a".
  struct Case {
    const char16_t* path;
    int result;
    bool existsAfter;
  } cases[] = {
      {u"C:\\Data\\a\\b\\c", ERROR_SUCCESS, true},
      {u"C:\\Data\\a\\b\\c", ERROR_ALREADY_EXISTS, true},
      {u"C:\\Data\\a\\b\\c\\", ERROR_ALREADY_EXISTS, true},
      {u"C:\\Data\\a/d", ERROR_SUCCESS, true},
      {u"C:\\Data\\file.txt", ERROR_FILE_EXISTS, false},
      {u"C:\\Data\\file.txt\\x", ERROR_PATH_NOT_FOUND, false},
      {u"relative\\x", ERROR_BAD_PATHNAME, false},
      {u"", ERROR_BAD_PATHNAME, false},
  };
  for (const auto& c : cases) {
    // Prints the row's index, since the paths are UTF-16 text.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path, nullptr), c.result) << static_cast<int>(&c - cases);
    if (c.existsAfter) {
      EXPECT_TRUE(std::filesystem::is_directory(sys.Host(c.path)));
    }
  }
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, nullptr, nullptr), static_cast<int>(ERROR_BAD_PATHNAME));
}

}  // namespace
