/*
 * Checks splitting and joining of paths with tables of ordinary and edge-case inputs, then with
 * buffers at and just below the size needed. Buffers start with a marker character, so an expected
 * empty text shows that the call wrote a NUL and did not merely leave the buffer alone. One case
 * feeds the split parts back into the join to get a file's folder.
 */
#include "compat/crt_path.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/codepage.h"

namespace {

TEST(SplitPathTest, SplitsIntoDriveFolderNameAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* name;
    const char16_t* ext;
  };
  // The rows fix which separator and dot count: both slashes split folders, a dot inside a folder
  // name is ignored, and only the last dot of a name starts the extension. A share path has no
  // drive, so its leading backslashes belong to the folder.
  const Case cases[] = {
      {u"C:\\Users\\user\\Documents\\wm.bmp", u"C:", u"\\Users\\user\\Documents\\", u"wm", u".bmp"},
      {u"C:/Users/a.b/file", u"C:", u"/Users/a.b/", u"file", u""},
      {u"archive.tar.gz", u"", u"", u"archive.tar", u".gz"},
      {u"\\\\server\\share\\x.txt", u"", u"\\\\server\\share\\", u"x", u".txt"},
      {u"D:", u"D:", u"", u"", u""},
      {u"C:\\dir\\", u"C:", u"\\dir\\", u"", u""},
      {u".profile", u"", u"", u"", u".profile"},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compat::Utf16ToUtf8(c.path));
    // Only the first unit is the marker and the rest are zero, which is enough to notice a part
    // that was never written.
    WCHAR drive[_MAX_DRIVE] = {u'?'};
    WCHAR dir[_MAX_DIR] = {u'?'};
    WCHAR name[_MAX_FNAME] = {u'?'};
    WCHAR ext[_MAX_EXT] = {u'?'};
    ASSERT_EQ(_wsplitpath_s(c.path, drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, ext, _MAX_EXT), 0);
    EXPECT_EQ(std::u16string(drive), c.drive);
    EXPECT_EQ(std::u16string(dir), c.dir);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(ext), c.ext);
  }
}

TEST(SplitPathTest, PartsNotWantedAndBuffersTooSmall) {
  WCHAR dir[8];
  WCHAR ext[8];
  EXPECT_EQ(_wsplitpath_s(u"C:\\a\\b.txt", nullptr, 0, dir, 8, nullptr, 0, ext, 8), 0);
  EXPECT_EQ(std::u16string(dir), u"\\a\\");
  EXPECT_EQ(std::u16string(ext), u".txt");
  // "\a\bcdef\" needs 10 units: every buffer is emptied.
  WCHAR drive[_MAX_DRIVE] = {u'?'};
  // Only the folder is too long for its 8 units; the drive and the extension would fit, yet they
  // must be emptied too.
  EXPECT_EQ(_wsplitpath_s(u"C:\\a\\bcdef\\g.txt", drive, _MAX_DRIVE, dir, 8, nullptr, 0, ext, 8), ERANGE);
  EXPECT_EQ(drive[0], 0);
  EXPECT_EQ(dir[0], 0);
  EXPECT_EQ(ext[0], 0);
  // A buffer without a size, or a size without a buffer.
  ext[0] = u'?';
  // The fault lies in the drive pair alone, but the valid extension buffer is still emptied.
  EXPECT_EQ(_wsplitpath_s(u"C:\\a.txt", nullptr, 3, nullptr, 0, nullptr, 0, ext, 8), EINVAL);
  EXPECT_EQ(ext[0], 0);
  // Only the error is checked: a buffer of size 0 has no room for a NUL, so there is nothing to
  // empty.
  EXPECT_EQ(_wsplitpath_s(u"C:\\a.txt", drive, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
  EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, dir, 8, nullptr, 0, nullptr, 0), EINVAL);
  EXPECT_EQ(dir[0], 0);
}

TEST(MakePathTest, JoinsThePartsWithTheirSeparators) {
  struct Case {
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* name;
    const char16_t* ext;
    const char16_t* expected;
  };
  // The first two rows give the drive with and without its colon. The second also leaves out the
  // folder's closing separator and the extension's dot, both of which must be added, while the
  // third has both and must not get them twice.
  const Case cases[] = {
      {u"C:", u"\\Users\\user\\", nullptr, nullptr, u"C:\\Users\\user\\"},
      {u"C", u"\\Users\\user", u"wm", u"bmp", u"C:\\Users\\user\\wm.bmp"},
      {u"", u"dir/", u"wm", u".bmp", u"dir/wm.bmp"},
      {nullptr, nullptr, u"wm", nullptr, u"wm"},
      {nullptr, nullptr, nullptr, nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compat::Utf16ToUtf8(c.expected));
    WCHAR out[MAX_PATH] = {u'?'};
    ASSERT_EQ(_wmakepath_s(out, MAX_PATH, c.drive, c.dir, c.name, c.ext), 0);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  // Splitting and joining again gives the folder of a file, as callers
  // take it: drive and folder only.
  WCHAR drive[_MAX_DRIVE];
  WCHAR dir[_MAX_DIR];
  WCHAR folder[MAX_PATH];
  // The name and extension are declined with null and 0, the only accepted way to leave a part
  // out.
  ASSERT_EQ(_wsplitpath_s(u"C:\\Data\\wm.bmp", drive, _MAX_DRIVE, dir, _MAX_DIR, nullptr, 0, nullptr, 0), 0);
  ASSERT_EQ(_wmakepath_s(folder, MAX_PATH, drive, dir, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(folder), u"C:\\Data\\");
}

TEST(MakePathTest, ResultsThatDoNotFitAreRefused) {
  WCHAR out[8] = {u'?'};
  EXPECT_EQ(_wmakepath_s(out, 8, u"C", u"\\a", u"cd", nullptr), 0);  // 7 units and the NUL
  EXPECT_EQ(std::u16string(out), u"C:\\a\\cd");
  // The call before left a text here, so the marker is put back to show that the refusal empties
  // the buffer.
  out[0] = u'?';
  EXPECT_EQ(_wmakepath_s(out, 8, u"C", u"\\a", u"c", u"d"), ERANGE);  // "C:\a\c.d" is 8
  EXPECT_EQ(out[0], 0);
  // Size 0 is refused before anything is written, and so is a null path.
  EXPECT_EQ(_wmakepath_s(out, 0, u"C:", nullptr, nullptr, nullptr), EINVAL);
  EXPECT_EQ(_wmakepath_s(nullptr, 8, u"C:", nullptr, nullptr, nullptr), EINVAL);
}

}  // namespace
