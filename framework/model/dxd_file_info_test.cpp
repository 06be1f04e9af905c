/*
 * Checks the hash arithmetic against worked values and the file selection against drivers
 * installed in a simulated system. Each file test installs a dependent-file list, builds a
 * CDxdFileInfo on the resulting printer and compares order, folder and cache paths.
 */
#include "framework/model/dxd_file_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/testing/description_cache_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace {

using namespace Kppf;

// The u32 case adds 4, 3, 2, 1: 4, then 4 * 137 + 3 = 551, then 75489, then 10341994. For "A" the
// high byte 0 still multiplies once, hence 65 * 137.
TEST(MyHashTest, MultipliesBy137AndAddsBytesLowFirst) {
  struct Case {
    const char* name;
    void (*fill)(CMyHash&);
    DWORD want;
  } cases[] = {
      {"nothing", [](CMyHash&) {}, 0},
      {"bytes", [](CMyHash& h) { h.AddByte(1), h.AddByte(2); }, 139},
      {"byte 255 is unsigned", [](CMyHash& h) { h.AddByte(0xFF); }, 255},
      {"u16 low byte first", [](CMyHash& h) { h.AddU16(0x0102); }, 2 * 137 + 1},
      {"u32 least significant first", [](CMyHash& h) { h.AddU32(0x01020304); }, 10341994},
      {"string without terminator", [](CMyHash& h) { h.AddString(u"A"); }, 65 * 137},
      // Wraps modulo 2^32.
      {"long string", [](CMyHash& h) { h.AddString(u"KPSAMPLE.dxd"); }, 0xDF444F73u},
  };
  for (const auto& c : cases) {
    CMyHash h;
    c.fill(h);
    EXPECT_EQ(h.GetValue(), c.want) << c.name;
  }
}

class DxdFileInfoTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void Install(std::vector<std::u16string> files) {
    Kppf::testing::InstallTestDriver(sys_, std::move(files), printer_);
  }
  void TearDown() override {
    // The handle stays null in a test that never calls Install, so there is nothing to close then.
    if (printer_) ClosePrinter(printer_);
  }

  HANDLE printer_ = nullptr;
};

TEST_F(DxdFileInfoTest, SourcesComeInThreePassesAndTheFolderIsTheFirstOnes) {
  // a.dxd and d.dxdb share the first pass and keep their list order, although b.dxds is listed
  // before both. x.dxd.bak is left out because its extension is ".bak".
  Install({u"C:\\one\\b.dxds", u"C:\\two\\a.dxd", u"C:\\one\\c.DXDT", u"C:\\one\\x.dxd.bak", u"C:\\one\\d.dxdb",
           u"C:\\one\\model.cfg", u"C:\\one\\res.dll"});
  CDxdFileInfo info(printer_);
  ASSERT_EQ(info.GetCount(), 4);
  EXPECT_EQ(info.GetFile(0), u"C:\\two\\a.dxd");
  EXPECT_EQ(info.GetFile(1), u"C:\\one\\d.dxdb");
  EXPECT_EQ(info.GetFile(2), u"C:\\one\\c.DXDT");
  EXPECT_EQ(info.GetFile(3), u"C:\\one\\b.dxds");
  EXPECT_EQ(info.GetFile(4), u"");
  EXPECT_EQ(info.GetFile(-1), u"");
  EXPECT_EQ(info.GetFolder(), u"C:\\two\\");
  EXPECT_EQ(info.GetCacheFolderCount(), 2);
}

TEST_F(DxdFileInfoTest, CacheNameComesFromADxdcFileOrTheDriverName) {
  struct Case {
    std::vector<std::u16string> files;
    std::u16string name;
  } cases[] = {
      {{u"C:\\d\\m.dxd", u"C:\\elsewhere\\Shared.DXDC", u"C:\\d\\second.dxdc"}, u"Shared.DXDC"},
      {{u"C:\\d\\m.dxd"}, u"Test Driver.dxdc"},
  };
  // The user name appears in the expected path of candidate 1.
  sys_->setUserName(u"alice");
  for (const auto& c : cases) {
    // The first case has two .dxdc files: the earlier one wins and keeps its capitals. Its own
    // folder does not count, as candidate 0 still lies beside m.dxd.
    Install(c.files);
    CDxdFileInfo info(printer_);
    EXPECT_EQ(info.GetCacheFileName(), c.name);
    // The same name in both folders; candidate 1 is the user's own.
    EXPECT_EQ(info.GetCachePath(0), u"C:\\d\\" + c.name);
    EXPECT_EQ(info.GetCachePath(1), u"C:\\Users\\alice\\AppData\\Local\\DeviceDescriptionCache\\" + c.name);
    EXPECT_EQ(info.GetCachePath(2), u"");
  }
}

TEST_F(DxdFileInfoTest, ACacheNameThatWouldLeaveItsFolderGivesNoCachePlace) {
  // Cutting after the last '\' leaves "../../x.dxdc", whose '/' rules out both candidates.
  Install({u"C:\\d\\m.dxd", u"C:\\d\\sub/..\\../../x.dxdc"});
  CDxdFileInfo info(printer_);
  EXPECT_EQ(info.GetCacheFileName(), u"../../x.dxdc");
  EXPECT_EQ(info.GetCachePath(0), u"");
  EXPECT_EQ(info.GetCachePath(1), u"");
}

TEST_F(DxdFileInfoTest, WithoutSourcesThereIsNoDescriptionFolder) {
  Install({u"C:\\d\\model.cfg"});
  CDxdFileInfo info(printer_);
  EXPECT_EQ(info.GetCount(), 0);
  EXPECT_EQ(info.GetFolder(), u"");
  // Candidate 0 needs a source file's folder; candidate 1 depends on the user's folder alone.
  EXPECT_EQ(info.GetCachePath(0), u"");
  EXPECT_NE(info.GetCachePath(1), u"");
}

TEST_F(DxdFileInfoTest, AnUnreadableDriverGivesNoSourcesAndAnEmptyDriverName) {
  // A null handle must not throw: the empty driver name still gets the extension appended.
  CDxdFileInfo info(nullptr);
  EXPECT_EQ(info.GetCount(), 0);
  EXPECT_EQ(info.GetCacheFileName(), u".dxdc");
}

}  // namespace
