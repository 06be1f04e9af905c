#include "render/job/work_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/kernel.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

class WorkFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { sys_->clock().SetVirtual(); }

  compat::testing::TestSystem sys_;
  const std::u16string path_ = u"C:\\Windows\\Temp\\KPP1F.TMP";
};

TEST_F(WorkFilesTest, OpenWorkFileFlagsChooseAccessAndCreation) {
  const struct {
    const char* what;
    DWORD flags;
    bool existing;        // the file is there before the open
    bool writable;        // a write through the handle works
    std::string content;  // the file's bytes after the open
  } kCases[] = {
      {"opens an existing file as it is", 0, true, true, "old data"},
      {"makes a missing file", 0, false, true, ""},
      {"makes an existing file anew", render::kWorkFileCreate, true, true, ""},
      {"read only keeps the file", render::kWorkFileReadOnly, true, false, "old data"},
      {"read only, made anew", render::kWorkFileCreate | render::kWorkFileReadOnly, true, false, ""},
  };
  for (const auto& c : kCases) {
    std::filesystem::remove(sys_.Host(path_));
    if (c.existing) WriteHostFile(sys_.Host(path_), "old data");
    HANDLE file = render::OpenWorkFile(path_.c_str(), c.flags);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(ReadHostFile(sys_.Host(path_)), c.content) << c.what;
    // No sharing: a second open of the file is refused while this one lasts.
    EXPECT_EQ(render::OpenWorkFile(path_.c_str(), render::kWorkFileReadOnly), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.what;
    DWORD written = 99;
    EXPECT_EQ(render::WriteWorkFile(file, "x", 1, &written), c.writable ? TRUE : FALSE) << c.what;
    EXPECT_EQ(written, c.writable ? 1u : 0u) << c.what;
    EXPECT_TRUE(CloseHandle(file));
  }
  EXPECT_EQ(render::OpenWorkFile(nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(render::OpenWorkFile(u"C:\\No such folder\\a.tmp", render::kWorkFileCreate), INVALID_HANDLE_VALUE);
}

TEST_F(WorkFilesTest, WriteSeekAndReadBack) {
  HANDLE file = render::OpenWorkFile(path_.c_str(), render::kWorkFileCreate);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(render::WriteWorkFile(file, "page one;", 9, &written));
  EXPECT_EQ(written, 9u);
  // Back to the start, read, then to the end, where a write appends.
  ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char head[4] = {};
  DWORD read = 0;
  ASSERT_TRUE(render::ReadWorkFile(file, head, 4, &read));
  EXPECT_EQ(std::string(head, read), "page");
  EXPECT_EQ(render::SeekWorkFile(file), 9u);
  ASSERT_TRUE(render::WriteWorkFile(file, "page two;", 9, &written));
  EXPECT_EQ(render::SeekWorkFile(file), 18u);
  // At the end a read succeeds with nothing.
  read = 5;
  EXPECT_TRUE(render::ReadWorkFile(file, head, 4, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(sys_.Host(path_)), "page one;page two;");
}

TEST_F(WorkFilesTest, ReadWriteAndSeekRefuseWhatTheyCannotUse) {
  HANDLE file = render::OpenWorkFile(path_.c_str(), render::kWorkFileCreate);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(render::WriteWorkFile(file, "data", 4, nullptr));
  HANDLE closed = render::OpenWorkFile(u"C:\\Windows\\Temp\\other.tmp", render::kWorkFileCreate);
  ASSERT_TRUE(CloseHandle(closed));
  char buffer[8] = {};
  const struct {
    const char* what;
    HANDLE handle;
    void* buffer;
    DWORD count;
    BOOL read;
    BOOL write;
  } kCases[] = {
      {"a count of 0 does nothing", file, buffer, 0, TRUE, TRUE},
      {"a count of 0 needs no buffer", file, nullptr, 0, TRUE, TRUE},
      {"a count of 0 on no file: the read refuses the handle", INVALID_HANDLE_VALUE, buffer, 0, FALSE, TRUE},
      {"a null buffer", file, nullptr, 4, FALSE, FALSE},
      {"no file", INVALID_HANDLE_VALUE, buffer, 4, FALSE, FALSE},
      {"a closed handle", closed, buffer, 4, FALSE, FALSE},
  };
  for (const auto& c : kCases) {
    DWORD read = 77;
    DWORD written = 77;
    EXPECT_EQ(render::ReadWorkFile(c.handle, c.buffer, c.count, &read), c.read) << c.what;
    EXPECT_EQ(read, 0u) << c.what;
    EXPECT_EQ(render::WriteWorkFile(c.handle, c.buffer, c.count, &written), c.write) << c.what;
    EXPECT_EQ(written, 0u) << c.what;
  }
  EXPECT_EQ(render::SeekWorkFile(INVALID_HANDLE_VALUE), render::kSeekFailed);
  EXPECT_EQ(render::SeekWorkFile(closed), render::kSeekFailed);
  EXPECT_TRUE(CloseHandle(file));
  // None of the refused calls wrote anything.
  EXPECT_EQ(ReadHostFile(sys_.Host(path_)), "data");
}

// Makes `folder` refuse new files while it stays a folder: the name the
// stand-in tries first there (the one it chooses in an empty folder at this
// moment of the frozen clock) is taken by a link to nothing, which can be
// neither created nor found.
void MakeRefuseNewFiles(compat::testing::TestSystem& sys, const std::u16string& folder) {
  const std::u16string probe = u"C:\\Probe";
  ASSERT_TRUE(CreateDirectoryW(probe.c_str(), nullptr));
  WCHAR name[MAX_PATH] = {};
  ASSERT_NE(GetTempFileNameW(probe.c_str(), render::kTempFilePrefix, 0, name), 0u);
  const std::u16string leaf = std::u16string(name).substr(probe.size() + 1);
  std::filesystem::remove_all(sys.Host(probe));
  std::filesystem::create_symlink(sys.Host(u"C:\\Nowhere\\x"), sys.Host(folder + u"\\" + leaf));
  WCHAR again[MAX_PATH] = {};
  ASSERT_EQ(GetTempFileNameW(folder.c_str(), render::kTempFilePrefix, 0, again), 0u) << "the folder still takes files";
}

// Where a temporary name is made. A folder is missing or refuses new files;
// the first of the four that takes one holds the new, empty file.
TEST(MakeTempFileNameTest, FirstFolderThatTakesAFileWins) {
  enum Folder { kTemp, kWindows, kSystem, kCurrent, kNone };
  const struct {
    const char* what;
    bool tempMissing;
    bool windowsRefuses;
    bool windowsMissing;  // with the system directory and the temporary folder in it
    bool currentMissing;
    Folder folder;
  } kCases[] = {
      {"the temporary folder", false, false, false, false, kTemp},
      {"no temporary folder: the Windows directory", true, false, false, false, kWindows},
      {"the Windows directory refuses too: the system directory", true, true, false, false, kSystem},
      {"no Windows directory: the current directory", false, false, true, false, kCurrent},
      {"all four refuse", false, false, true, true, kNone},
  };
  for (const auto& c : kCases) {
    compat::testing::TestSystem sys;
    sys->clock().SetVirtual();
    const std::u16string current = u"C:\\Work";
    ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
    sys->setCurrentDirectory(current);
    if (c.tempMissing) sys->setTempPath(u"C:\\Windows\\Gone\\");
    if (c.windowsRefuses) MakeRefuseNewFiles(sys, sys->windowsDirectory());
    if (c.windowsMissing) std::filesystem::remove_all(sys.Host(sys->windowsDirectory()));
    if (c.currentMissing) std::filesystem::remove_all(sys.Host(current));
    const std::u16string folders[] = {u"C:\\Windows\\Temp\\", sys->windowsDirectory() + u"\\",
                                      sys->systemDirectory() + u"\\", current + u"\\"};

    WCHAR buffer[MAX_PATH];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    if (c.folder == kNone) {
      EXPECT_EQ(render::MakeTempFileName(buffer), 0) << c.what;
      EXPECT_EQ(buffer[0], u'\0') << c.what;
      continue;
    }
    ASSERT_EQ(render::MakeTempFileName(buffer), 1) << c.what;
    const std::u16string name(buffer);
    const std::u16string& folder = folders[c.folder];
    ASSERT_EQ(name.substr(0, folder.size()), folder) << c.what;
    const std::u16string leaf = name.substr(folder.size());
    EXPECT_EQ(leaf.substr(0, 3), u"KPP") << c.what;
    EXPECT_EQ(leaf.find(u'\\'), std::u16string::npos) << c.what;
    EXPECT_EQ(leaf.substr(leaf.size() - 4), u".TMP") << c.what;
    // The file is made, empty, so the name is taken.
    EXPECT_TRUE(std::filesystem::is_regular_file(sys.Host(name))) << c.what;
    EXPECT_EQ(std::filesystem::file_size(sys.Host(name)), 0u) << c.what;
    // A second name in the same moment is another file.
    WCHAR second[MAX_PATH] = {};
    ASSERT_EQ(render::MakeTempFileName(second), 1) << c.what;
    EXPECT_NE(std::u16string(second), name) << c.what;
    EXPECT_EQ(std::u16string(second).substr(0, folder.size()), folder) << c.what;
  }
  EXPECT_EQ(render::MakeTempFileName(nullptr), 0);
}

}  // namespace
