/*
 * Exercises the file wrapper and the two path lookups on a simulated drive. Files are prepared and
 * read back through the host's own file system, so the wrapper is not checked against itself.
 * Whether a handle is still open is seen from outside, by trying to open the same file for
 * writing.
 */
#include "framework/platform/kp_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"

namespace {

namespace fs = std::filesystem;
using compat::testing::TestSystem;
using Kppf::CKpFile;

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

// True when another writer could open `path` now: no handle of ours that
// denies writing is open on it.
bool WritableByOthers(const char16_t* path) {
  // This open shares both reading and writing, so that a refusal comes from the other handle's
  // sharing and not from its own. OPEN_EXISTING keeps the probe from creating the file; a missing
  // one gives false too.
  HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

class KpFileTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Three bytes, the last of them 0xFF, the value that a signed byte would confuse with the end
  // mark -1.
  void SetUp() override { WriteHostFile(sys_.Host(u"C:\\data\\abc.bin"), "ab\xFF"); }
};

TEST_F(KpFileTest, ReadByteGivesEveryByteThenMinusOneAtTheEnd) {
  CKpFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", 0));
  EXPECT_EQ(f.ReadByte(), 'a');
  EXPECT_EQ(f.ReadByte(), 'b');
  EXPECT_EQ(f.ReadByte(), 0xFF);  // unsigned, not -1
  EXPECT_EQ(f.ReadByte(), -1);
  EXPECT_EQ(f.ReadByte(), -1);
}

// The probe goes to the end of the file and back, so each check is followed by a read that would
// show a lost position.
TEST_F(KpFileTest, AtEndProbesWithoutMovingThePointer) {
  CKpFile f;
  EXPECT_EQ(f.AtEnd(), 1);  // closed
  ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", 0));
  EXPECT_EQ(f.AtEnd(), 0);
  EXPECT_EQ(f.ReadByte(), 'a');
  EXPECT_EQ(f.ReadByte(), 'b');
  EXPECT_EQ(f.AtEnd(), 0);  // at the last byte
  EXPECT_EQ(f.ReadByte(), 0xFF);  // the position was restored
  EXPECT_EQ(f.AtEnd(), 1);
  f.Close();
  EXPECT_EQ(f.AtEnd(), 1);

  WriteHostFile(sys_.Host(u"C:\\data\\empty.bin"), "");
  // The same object can be opened again after Close. An empty file is at its end from the start.
  ASSERT_TRUE(f.Open(u"C:\\data\\empty.bin", 0));
  EXPECT_EQ(f.AtEnd(), 1);
  EXPECT_EQ(f.ReadByte(), -1);
}

TEST_F(KpFileTest, GetSizeKeepsThePosition) {
  CKpFile f;
  EXPECT_EQ(f.GetSize(), 0u);
  ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", 0));
  EXPECT_EQ(f.ReadByte(), 'a');
  EXPECT_EQ(f.GetSize(), 3u);
  // Measuring the size moves the file pointer to the end; reading "b" next shows that it was put
  // back after the first byte.
  EXPECT_EQ(f.ReadByte(), 'b');
}

TEST_F(KpFileTest, WriteModeTruncatesAnExistingFile) {
  WriteHostFile(sys_.Host(u"C:\\data\\out.txt"), "a much longer old content");
  CKpFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\out.txt", 1));
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Write("new", 3), 3u);
  EXPECT_EQ(f.Read(nullptr, 0), 0u);
  char b;
  EXPECT_EQ(f.Read(&b, 1), 0u);  // write mode cannot read
  // Closed before the content is compared, so that the file is complete and released.
  f.Close();
  EXPECT_EQ(ReadHostFile(sys_.Host(u"C:\\data\\out.txt")), "new");

  ASSERT_TRUE(f.Open(u"C:\\data\\created.txt", 1));  // and creates a missing one
  EXPECT_EQ(f.Write("x", 1), 1u);
  f.Close();
  EXPECT_EQ(ReadHostFile(sys_.Host(u"C:\\data\\created.txt")), "x");
}

TEST_F(KpFileTest, AnOwnerOnlyFileReplacesAnOldOneAndShutsOutEveryoneElse) {
  const fs::path host = sys_.Host(u"C:\\data\\secret.bin");
  WriteHostFile(host, "an old file anyone could read");
  // The old file is opened to everyone first; if its permissions survived the replacement, the
  // last check on this file would find them.
  fs::permissions(host, fs::perms::all);
  CKpFile f;
  ASSERT_TRUE(f.CreateOwnerOnly(u"C:\\data\\secret.bin"));
  EXPECT_EQ(f.GetSize(), 0u) << "a new file, not the old one truncated";
  // Has to be asked while the file is open, because the refusal comes from the handle's sharing
  // mode and ends with Close.
  EXPECT_FALSE(WritableByOthers(u"C:\\data\\secret.bin")) << "no sharing while it is written";
  EXPECT_EQ(f.Write("pin", 3), 3u);
  f.Close();
  EXPECT_EQ(ReadHostFile(host), "pin");
  // Masks out the owner's bits; no right may be left for the group or for others.
  EXPECT_EQ(fs::status(host).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  // No folder: nothing is made and the wrapper stays closed.
  EXPECT_FALSE(f.CreateOwnerOnly(u"C:\\nodir\\secret.bin"));
  // A write that returns 0 shows that no handle was kept after the failure.
  EXPECT_EQ(f.Write("x", 1), 0u);
}

TEST_F(KpFileTest, EveryModeButOneReadsAnExistingFile) {
  for (int mode : {0, 2, -1, 100}) {
    // Made anew in each round, so the destructor has closed the file before the next mode opens
    // it.
    CKpFile f;
    ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", mode)) << mode;
    EXPECT_EQ(f.Write("zz", 2), 0u) << mode;  // read mode cannot write
    char buf[8];
    EXPECT_EQ(f.Read(buf, sizeof buf), 3u) << mode;
    EXPECT_EQ(std::string(buf, 3), "ab\xFF");
  }
  // The refused writes must have left the content alone.
  EXPECT_EQ(ReadHostFile(sys_.Host(u"C:\\data\\abc.bin")), "ab\xFF");
}

TEST_F(KpFileTest, OpeningAMissingFileForReadingFails) {
  CKpFile f;
  EXPECT_FALSE(f.Open(u"C:\\data\\missing.bin", 0));
  EXPECT_FALSE(fs::exists(sys_.Host(u"C:\\data\\missing.bin")));
  // Mode 1 creates a missing file but not a missing folder.
  EXPECT_FALSE(f.Open(u"C:\\nodir\\x.bin", 1));
  EXPECT_EQ(f.ReadByte(), -1);
  EXPECT_EQ(f.Write("x", 1), 0u);
  EXPECT_EQ(f.AtEnd(), 1);
}

TEST_F(KpFileTest, OpenClosesTheHandleStillOpen) {
  WriteHostFile(sys_.Host(u"C:\\data\\other.bin"), "o");
  CKpFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", 0));
  EXPECT_FALSE(WritableByOthers(u"C:\\data\\abc.bin"));  // the read handle shares reading only
  ASSERT_TRUE(f.Open(u"C:\\data\\other.bin", 0));
  // The first file is free again although Close was never called: the second Open released it.
  EXPECT_TRUE(WritableByOthers(u"C:\\data\\abc.bin"));
  EXPECT_EQ(f.ReadByte(), 'o');

  // A failed open leaves the wrapper closed, the old file released.
  EXPECT_FALSE(f.Open(u"C:\\data\\missing.bin", 0));
  EXPECT_TRUE(WritableByOthers(u"C:\\data\\other.bin"));
  EXPECT_EQ(f.ReadByte(), -1);
}

// The inner block ends the wrapper's life without a call to Close, so only the destructor can have
// released the file.
TEST_F(KpFileTest, TheDestructorClosesTheHandle) {
  {
    CKpFile f;
    ASSERT_TRUE(f.Open(u"C:\\data\\abc.bin", 0));
    EXPECT_FALSE(WritableByOthers(u"C:\\data\\abc.bin"));
  }
  EXPECT_TRUE(WritableByOthers(u"C:\\data\\abc.bin"));
}

TEST_F(KpFileTest, FileExistsAndFindFileSize) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
  struct Case {
    const char16_t* path;
    bool exists;
    DWORD size;
    DWORD attributes;  // checked when it exists
  };
  // The rows show that letter case does not matter, that a folder counts as existing with size 0,
  // and that a pattern reports the file it finds.
  const Case cases[] = {
      {u"C:\\data\\abc.bin", true, 3, FILE_ATTRIBUTE_ARCHIVE},
      {u"c:\\DATA\\ABC.BIN", true, 3, FILE_ATTRIBUTE_ARCHIVE},
      {u"C:\\data\\sub", true, 0, FILE_ATTRIBUTE_DIRECTORY},
      {u"C:\\data", true, 0, FILE_ATTRIBUTE_DIRECTORY},
      {u"C:\\data\\*.bin", true, 3, FILE_ATTRIBUTE_ARCHIVE},  // wildcards are not escaped
      {u"C:\\data\\missing.bin", false, 0, 0},
      {u"C:\\nodir\\missing.bin", false, 0, 0},
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAW d{};
    EXPECT_EQ(Kppf::FileExists(c.path, &d), c.exists);
    EXPECT_EQ(Kppf::FindFileSize(c.path), c.size);
    // The find data are filled in only when something was found, so they are compared only then.
    if (c.exists) {
      EXPECT_EQ(d.dwFileAttributes, c.attributes);
      EXPECT_EQ(d.nFileSizeLow, c.size);
    }
  }
  EXPECT_TRUE(Kppf::FileExists(u"C:\\data\\abc.bin"));  // the find data are optional
}

}  // namespace
