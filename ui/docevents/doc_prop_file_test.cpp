#include "ui/docevents/doc_prop_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/per_user_registry.h"
#include "framework/testing/framework_fixture.h"

namespace sheetui {
namespace {

// One unit of a FILETIME's high word: 2^32 x 100 ns.
constexpr uint64_t kHighUnit = uint64_t{1} << 32;

class DocPropFileTest : public Kppf::testing::FrameworkTest {
 protected:
  DocPropFileTest() {
    sys_->clock().SetVirtual(uint64_t{133500000000000000});  // a day in 2024
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &DefWindowProcW;
      wc.lpszClassName = compat::testing::kPlainWindowClass;
      RegisterClassW(&wc);
      return true;
    }();
    (void)registered;
    // A driver whose description names its per-user registry root.
    const std::u16string description = sys_->driverDirectory() + u"\\TEST.dxd";
    compat::testing::WriteHostFile(sys_.Host(description), "*ModelName: \"Test\"\n*RegSubKey: \"Test\\Docs\"\n");
    printer_ = sys_.OpenNewLocalPrinter(u"Test", u"Test Driver", {description});
    files_ = std::make_unique<CDocPropFile>(printer_);
  }
  ~DocPropFileTest() override {
    files_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  // A top-level window of the module `instance`.
  HWND Window(uintptr_t instance) {
    const HWND window = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"document", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, reinterpret_cast<HINSTANCE>(instance), nullptr);
    EXPECT_NE(window, nullptr);
    return window;
  }

  std::u16string TempFolder() {
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::u16string path = folder;
    if (path.back() != u'\\') path += u'\\';
    return path;
  }

  // Makes `path` last written `ageUnits` high-word units before now (a
  // negative age: after now).
  static void Age(const std::u16string& path, int64_t ageUnits) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t stamp = ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) -
                           static_cast<uint64_t>(ageUnits) * kHighUnit;
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME written{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
  }

  static void MakeFile(const std::u16string& path) {
    Kppf::CKpFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1));
  }

  // The value of `path` as the record holds it: window, then instance.
  void Record(const std::u16string& path, uint64_t window, uint64_t instance) {
    BYTE record[16];
    std::memcpy(record, &window, 8);
    std::memcpy(record + 8, &instance, 8);
    ASSERT_TRUE(Kppf::CCurrentUserRegAccess(files_->GetKeyPath()).SetBinary(path, record, sizeof record));
  }

  std::vector<std::u16string> Recorded() {
    std::vector<std::u16string> names;
    Kppf::CCurrentUserRegAccess(files_->GetKeyPath()).EnumValueNames(names);
    return names;
  }
  bool IsRecorded(const std::u16string& path) {
    const std::vector<std::u16string> names = Recorded();
    return std::find(names.begin(), names.end(), path) != names.end();
  }

  HANDLE printer_ = nullptr;
  std::unique_ptr<CDocPropFile> files_;
};

TEST_F(DocPropFileTest, TheRecordIsUnderTheDriversRegistryRoot) {
  EXPECT_EQ(files_->GetKeyPath(), u"Software\\Test\\Docs\\TempFile");
}

// A file made for a page is "kp<hex>.tmp" in the temporary folder,
// recorded with the page's top-level window and its instance.
TEST_F(DocPropFileTest, ANewFileIsRecordedWithItsTopLevelWindow) {
  const HWND top = Window(0x4000);
  const HWND page = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"page", WS_CHILD, 0, 0, 10, 10, top,
                                    nullptr, nullptr, nullptr);
  std::u16string path = u"old";
  EXPECT_EQ(files_->CreateTempFile(path, page), path);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(CDocPropFile::IsOwnTempFile(path, TempFolder())) << std::string(path.begin(), path.end());
  EXPECT_TRUE(Kppf::FileExists(path.c_str()));
  std::map<std::u16string, TempFileOwner> recorded;
  ASSERT_TRUE(files_->ReadRecordedTempFiles(recorded));
  ASSERT_EQ(recorded.count(path), 1u);
  EXPECT_EQ(recorded[path].window, reinterpret_cast<uintptr_t>(top));
  EXPECT_EQ(recorded[path].instance, 0x4000u);
}

// A file that cannot be recorded (the user's hive cannot be written) is
// deleted at once, and the caller gets no path.
TEST_F(DocPropFileTest, AFileThatCannotBeRecordedIsDeletedAndNoPathIsGiven) {
  const HWND window = Window(0x4000);
  const auto tempFiles = [this] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sys_.Host(TempFolder()), ec))
      names.push_back(entry.path().filename().string());
    return names;
  };
  const std::vector<std::string> before = tempFiles();
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, true);
  std::u16string path = u"old";
  EXPECT_EQ(files_->CreateTempFile(path, window), u"");
  EXPECT_EQ(path, u"");
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, false);
  EXPECT_EQ(tempFiles(), before);
  EXPECT_TRUE(Recorded().empty());
  // Once the hive can be written again the file is made and recorded.
  EXPECT_FALSE(files_->CreateTempFile(path, window).empty());
  EXPECT_TRUE(IsRecorded(path));
  DestroyWindow(window);
}

// The clean-up: the file of a gone window goes once it is old enough; the
// file of a living window stays however old; a window handle that another
// program's window took counts as gone.
TEST_F(DocPropFileTest, TheFilesOfGoneWindowsGoOnceTheyAreOld) {
  struct Case {
    const char* what;
    bool windowAlive;
    bool sameInstance;
    int64_t ageUnits;
    bool deleted;
  };
  const Case cases[] = {
      {"living window, old file", true, true, 5000, false},
      {"gone window, old file", false, true, 1001, true},
      {"gone window, recent file", false, true, 1000, false},
      {"handle of another program's window", true, false, 1001, true},
      {"gone window, file written after now", false, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND window = Window(0x5000);
    std::u16string path;
    files_->CreateTempFile(path, window);
    ASSERT_FALSE(path.empty());
    Age(path, c.ageUnits);
    if (!c.sameInstance) Record(path, reinterpret_cast<uintptr_t>(window), 0x6000);
    if (!c.windowAlive) DestroyWindow(window);
    files_->DeleteStaleFiles();
    EXPECT_EQ(Kppf::FileExists(path.c_str()), !c.deleted);
    EXPECT_EQ(IsRecorded(path), !c.deleted);
    if (c.windowAlive) DestroyWindow(window);
    if (!c.deleted) {
      DeleteFileW(path.c_str());
      files_->ForgetTempFile(path);
    }
  }
}

// A value whose file has gone is removed from the record without any file
// operation; a value that does not hold a 16-byte record is left out.
TEST_F(DocPropFileTest, ValuesWithoutTheirFileAreForgottenAndOtherDataIsLeftAlone) {
  const std::u16string missing = TempFolder() + u"kp1F.tmp";
  Record(missing, 0x123, 0x456);
  const std::u16string odd = TempFolder() + u"kp2A.tmp";
  MakeFile(odd);
  Age(odd, 2000);
  const BYTE shortRecord[8] = {};
  ASSERT_TRUE(Kppf::CCurrentUserRegAccess(files_->GetKeyPath()).SetBinary(odd, shortRecord, sizeof shortRecord));
  std::map<std::u16string, TempFileOwner> recorded;
  EXPECT_FALSE(files_->ReadRecordedTempFiles(recorded));
  EXPECT_TRUE(recorded.empty());
  EXPECT_FALSE(IsRecorded(missing));
  files_->DeleteStaleFiles();
  EXPECT_TRUE(Kppf::FileExists(odd.c_str()));
  EXPECT_TRUE(IsRecorded(odd));
}

// The record is the user's to write: a value that names a file of another
// name or folder, however old and whatever its window, deletes no file; the
// value itself goes.
TEST_F(DocPropFileTest, OnlyFilesOfTheTemporaryFolderAndTheirPatternAreDeleted) {
  const std::u16string folder = TempFolder();
  CreateDirectoryW((folder + u"sub").c_str(), nullptr);
  const std::u16string planted[] = {
      folder + u"report.docx", folder + u"kp12345.tmp", folder + u"kpXY.tmp", folder + u"kp1.tmp.bak",
      folder + u"sub\\kp1.tmp", sys_->driverDirectory() + u"\\kp1.tmp", folder + u"sub\\..\\kp1.TMP",
  };
  for (const std::u16string& path : planted) {
    MakeFile(path);
    Age(path, 5000);
    Record(path, 0x9999, 0x1);  // no such window
  }
  const std::u16string own = folder + u"KP00A.TMP";
  MakeFile(own);
  Age(own, 5000);
  Record(own, 0x9999, 0x1);
  files_->DeleteStaleFiles();
  for (const std::u16string& path : planted) {
    EXPECT_TRUE(Kppf::FileExists(path.c_str())) << std::string(path.begin(), path.end());
    EXPECT_FALSE(IsRecorded(path)) << std::string(path.begin(), path.end());
  }
  EXPECT_FALSE(Kppf::FileExists(own.c_str())) << "a file of the pattern, in any case";
  EXPECT_FALSE(IsRecorded(own));
}

TEST_F(DocPropFileTest, ThePatternIsKpWithOneToFourHexDigitsInTheFolder) {
  const std::u16string folder = u"C:\\Temp\\";
  const struct {
    std::u16string path;
    bool own;
  } cases[] = {
      {u"C:\\Temp\\kp1.tmp", true},     {u"c:\\temp\\KPABCD.TMP", true}, {u"C:\\Temp\\kp.tmp", false},
      {u"C:\\Temp\\kp12345.tmp", false}, {u"C:\\Temp\\kpG1.tmp", false}, {u"C:\\Temp\\xx12.tmp", false},
      {u"C:\\Temp\\kp12.txt", false},   {u"C:\\Temp\\a\\kp12.tmp", false}, {u"C:\\Other\\kp12.tmp", false},
      {u"C:\\Temp\\", false},           {u"kp12.tmp", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDocPropFile::IsOwnTempFile(c.path, folder), c.own) << std::string(c.path.begin(), c.path.end());
  EXPECT_FALSE(CDocPropFile::IsOwnTempFile(u"C:\\Temp\\kp1.tmp", u""));
}

}  // namespace
}  // namespace sheetui
