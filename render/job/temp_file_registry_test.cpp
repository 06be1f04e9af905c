// The register of temporary files: the entry a registration leaves, and the
// clean-up of a later document, which deletes only this plug-in's own
// temporary files.
#include "render/job/temp_file_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"
#include "render/job/work_files.h"

namespace {

using compat::testing::TestSystem;

constexpr char16_t kBase[] = u"Software\\Kesto Palvane\\KP QWL Printer Driver\\";

// Gives each test its own simulated system, while the registry base belongs to the process and
// would carry over from one test to the next. The base is therefore reset on both sides of a test.
// The helpers build paths, make files and list the entries under the built-in base.
class TempFileRegistryTest : public ::testing::Test {
 protected:
  TempFileRegistryTest() { render::SetTempFileRegistryBase(nullptr); }
  // Undoes a base that a test left replaced, so that tests outside this fixture also start from
  // the built-in one.
  ~TempFileRegistryTest() override { render::SetTempFileRegistryBase(nullptr); }

  std::u16string TempFolder() {
    WCHAR folder[MAX_PATH] = {};
    // GetTempPathW answers the length without the NUL and ends the path with a backslash, so a
    // test appends a file name directly.
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    return std::u16string(folder, n);
  }
  // A new file at `path`; with `keepOpen` it stays open for reading,
  // shared for reading only: it can be opened again to read, not deleted.
  HANDLE MakeFile(const std::u16string& path, bool keepOpen = false) {
    HANDLE file = render::OpenWorkFile(path.c_str(), render::kWorkFileCreate);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
    // OpenWorkFile shares nothing, so this handle has to be closed before the file is opened again
    // below; the second open would otherwise be refused.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!keepOpen) return nullptr;
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    return file;
  }
  bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Looks under the built-in base only, so entries registered under a replaced base do not show up
  // here.
  std::vector<std::u16string> Keys() {
    return sys_->registry().SubKeyNames(HKEY_LOCAL_MACHINE, std::u16string(kBase) + u"TempFile");
  }
  // Spells the key name out separately from the code under test: C:\a\KPP1.TMP becomes
  // C:/a/KPP1.TMP.
  static std::u16string KeyName(std::u16string path) {
    for (auto& c : path)
      if (c == u'\\') c = u'/';
    return path;
  }

  TestSystem sys_;
};

TEST_F(TempFileRegistryTest, ARegistrationStoresTheLocalTimeWithItsNul) {
  // The third field is the day of the week, which SystemTimeToFileTime ignores; the date is 5
  // March 2024, 14:07:09.
  SYSTEMTIME when{2024, 3, 0, 5, 14, 7, 9, 0};
  FILETIME stamp{};
  ASSERT_TRUE(SystemTimeToFileTime(&when, &stamp));
  sys_->clock().SetVirtual((uint64_t{stamp.dwHighDateTime} << 32) | stamp.dwLowDateTime);
  // With no offset the local time equals the clock's time, so the expected text can use the same
  // numbers.
  sys_->clock().SetLocalOffsetMinutes(0);
  const std::u16string file = TempFolder() + u"KPP1A.TMP";
  ASSERT_EQ(render::RegisterTempFile(file.c_str()), 0);
  const std::u16string key = std::u16string(kBase) + u"TempFile\\" + KeyName(file);
  const auto value = sys_->registry().GetValue(HKEY_LOCAL_MACHINE, key, u"");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  const std::u16string text = u"[2024,03/05,14:07:09]";
  // The text has 21 units, so 42 bytes plus 2 for the NUL make 44.
  ASSERT_EQ(value->data.size(), text.size() * 2 + 2) << "the NUL is stored";
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value->data.data()), text.size()), text);
  EXPECT_EQ(value->data[text.size() * 2], 0);
  EXPECT_EQ(render::UnregisterTempFile(file.c_str()), 0);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(render::UnregisterTempFile(file.c_str()), -1) << "nothing left to remove";
  EXPECT_EQ(render::RegisterTempFile(nullptr), -1);
}

TEST_F(TempFileRegistryTest, TheBaseIsProcessWideAndADocumentStartReplacesIt) {
  render::SetTempFileRegistryBase(u"Software\\Vendor\\Driver");
  EXPECT_EQ(render::TempFileRegistryBase(), u"Software\\Vendor\\Driver\\");
  const std::u16string file = TempFolder() + u"KPP2.TMP";
  ASSERT_EQ(render::RegisterTempFile(file.c_str()), 0);
  EXPECT_TRUE(sys_->registry().KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Driver\\TempFile\\" + KeyName(file)));
  EXPECT_TRUE(Keys().empty()) << "nothing under the built-in base";
  render::SetTempFileRegistryBase(nullptr);
  EXPECT_EQ(render::TempFileRegistryBase(), kBase);
}

// Two entries whose files are gone, one in between whose file is in use:
// the walk starts again after each removal, so both gone entries go (an
// index that only moved on would step over the second), the one in use
// stays, and the clean-up still succeeds.
TEST_F(TempFileRegistryTest, GoneFilesLoseTheirEntriesAndAFileInUseKeepsItsOwn) {
  const std::u16string temp = TempFolder();
  const std::u16string gone1 = temp + u"KPP1.TMP", gone2 = temp + u"KPP2.TMP";
  const std::u16string inUse = temp + u"KPP10.TMP", done = temp + u"KPPFFFF.TMP";
  // Sharing for reading lets the clean-up open this file but not delete it, which sets it apart
  // from the two gone ones.
  HANDLE held = MakeFile(inUse, true);
  MakeFile(done);
  for (const auto& f : {gone1, gone2, inUse, done}) ASSERT_EQ(render::RegisterTempFile(f.c_str()), 0);
  EXPECT_EQ(render::DeleteStaleTempFiles(), 0);
  EXPECT_EQ(Keys(), std::vector<std::u16string>{KeyName(inUse)});
  EXPECT_TRUE(Exists(inUse));
  EXPECT_FALSE(Exists(done)) << "an own file that could be deleted is deleted";
  CloseHandle(held);
  // The next document deletes it.
  EXPECT_EQ(render::DeleteStaleTempFiles(), 0);
  EXPECT_TRUE(Keys().empty());
  EXPECT_FALSE(Exists(inUse));
}

// Whoever can write the list must not choose files to delete: only names
// of the temporary-file form directly in a temporary folder are deleted.
TEST_F(TempFileRegistryTest, OnlyOwnTemporaryFilesAreDeletedOtherEntriesJustGo) {
  const std::u16string temp = TempFolder();
  // The four paths break the ownership rule in different ways: this one by folder and name, the
  // lookalike by folder alone, report.doc by name alone, and the last by lying one folder too
  // deep.
  const std::u16string driver = sys_->driverDirectory() + u"\\KPSAMPLE.ddd";
  const std::u16string driverLookalike = sys_->driverDirectory() + u"\\KPP1.TMP";
  const std::u16string otherName = temp + u"report.doc";
  const std::u16string below = temp + u"sub\\KPP3.TMP";
  ASSERT_TRUE(CreateDirectoryW((temp + u"sub").c_str(), nullptr));
  // CREATE_ALWAYS makes a file but no folder, so the driver directory must exist on the host
  // first.
  std::filesystem::create_directories(sys_.Host(sys_->driverDirectory()));
  for (const auto& f : {driver, driverLookalike, otherName, below}) {
    MakeFile(f);
    ASSERT_EQ(render::RegisterTempFile(f.c_str()), 0);
  }
  EXPECT_EQ(render::DeleteStaleTempFiles(), 0);
  EXPECT_TRUE(Keys().empty()) << "every entry is removed";
  for (const auto& f : {driver, driverLookalike, otherName, below})
    EXPECT_TRUE(Exists(f)) << std::string(f.begin(), f.end());
}

TEST_F(TempFileRegistryTest, TheNameFormOfOwnFiles) {
  const std::u16string temp = TempFolder();
  // Lower case counts, and so do four digits (1a2b); no digit, five digits or the non-hexadecimal
  // G do not. The prefix must open the name, the ending must close it, and a bare name lacks the
  // folder.
  struct Case {
    std::u16string path;
    bool own;
  } cases[] = {
      {temp + u"KPP1.TMP", true},
      {temp + u"kpp1a2b.tmp", true},
      {temp + u"KPP.TMP", false},
      {temp + u"KPP12345.TMP", false},
      {temp + u"KPPG.TMP", false},
      {temp + u"KPP1.TMP.exe", false},
      {temp + u"XKPP1.TMP", false},
      {u"KPP1.TMP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(render::IsOwnTempFilePath(c.path), c.own) << std::string(c.path.begin(), c.path.end());
}

TEST_F(TempFileRegistryTest, NoListIsNothingToCleanAndAListThatCannotBeChangedFails) {
  EXPECT_EQ(render::DeleteStaleTempFiles(), 0);
  const std::u16string file = TempFolder() + u"KPP5.TMP";
  ASSERT_EQ(render::RegisterTempFile(file.c_str()), 0);
  // KPP5.TMP was never made, so the clean-up takes its file as gone and tries to remove the entry;
  // the read-only registry makes that removal fail.
  sys_->registry().SetReadOnly(HKEY_LOCAL_MACHINE, true);
  EXPECT_EQ(render::DeleteStaleTempFiles(), -1) << "the entry cannot be removed";
  EXPECT_EQ(render::RegisterTempFile((TempFolder() + u"KPP6.TMP").c_str()), -1);
  sys_->registry().SetReadOnly(HKEY_LOCAL_MACHINE, false);
  // The refused clean-up kept the entry of KPP5.TMP and the refused registration added none.
  EXPECT_EQ(Keys().size(), 1u);
}

}  // namespace
