/*
 * Checks how CSharedFolderPath puts a folder path together from the common documents folder, a
 * shared folder name and a sub-folder name. The two names come from the string table of a
 * strings.dll that each test writes first. The fixture supplies a device description that names
 * this DLL and lies in the driver directory, so a lookup starts at the description, finds the DLL
 * and reads a string by number. Path objects are built only after the table, and where one test
 * uses several tables, the loaded modules are released in between.
 */
#include "framework/model/shared_folder_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::WriteHostFile;

// "*DefaultStringDLL:" names the option "Strings", and that option of RESDLL names the file; both
// are needed to get from the description to strings.dll.
constexpr char kDescription[] =
    "*DefaultStringDLL: Strings\n"
    "*Feature: RESDLL\n{\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n";

class SharedFolderPathTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    description_ = testing::MakeDescription(sys_, kDescription);
    // Leaves SetUp before a null description would be dereferenced below.
    ASSERT_NE(description_, nullptr);
    // Modules load from the driver directory only: the description is taken
    // to lie there.
    description_->SetBaseDirectory(sys_->driverDirectory() + u"\\main.dxd");
  }

  // `table` holds lines of the form `id "text"`, each with its own line end, because END is
  // appended directly behind it.
  void Strings(const std::string& table) {
    WriteHostFile(sys_.Host(sys_->driverDirectory() + u"\\strings.dll"),
                  "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
  }

  // Lives as long as the fixture; the path objects are locals of the test bodies and are handed
  // only the raw pointer, so they go first.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

TEST_F(SharedFolderPathTest, CommonPathJoinsTheFoundParts) {
  struct Case {
    const char* name;
    std::u16string commonDocuments;
    std::string strings;
    UINT folderId;
    // A found name brings its own backslash in front, and a missing or empty one drops out
    // together with it. That is why an empty common folder still gives "\Kp Shared\Forms", while
    // nothing found gives an empty path. Folder id 0 stands for no sub-folder: the row "id 0" has
    // a string numbered 0, yet "Zero" is not appended.
    std::u16string expected;
  } cases[] = {
      {"all parts", u"C:\\Users\\Public\\Documents", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", kFormFolderStringId,
       u"C:\\Users\\Public\\Documents\\Kp Shared\\Forms"},
      {"favorites", u"C:\\Users\\Public\\Documents", "20836 \"Kp Shared\"\n26106 \"Favorites\"\n",
       kFavoritesExportFolderStringId, u"C:\\Users\\Public\\Documents\\Kp Shared\\Favorites"},
      {"phonebook", u"D:\\Docs", "20836 \"Kp\"\n26107 \"Phone Book\"\n", kFaxPhonebookFolderStringId,
       u"D:\\Docs\\Kp\\Phone Book"},
      {"no shared name", u"C:\\Users\\Public\\Documents", "26105 \"Forms\"\n", kFormFolderStringId,
       u"C:\\Users\\Public\\Documents\\Forms"},
      {"empty shared name", u"C:\\Users\\Public\\Documents", "20836 \"\"\n26105 \"Forms\"\n", kFormFolderStringId,
       u"C:\\Users\\Public\\Documents\\Forms"},
      {"no sub-folder string", u"C:\\Users\\Public\\Documents", "20836 \"Kp Shared\"\n", kFormFolderStringId,
       u"C:\\Users\\Public\\Documents\\Kp Shared"},
      {"id 0", u"C:\\Users\\Public\\Documents", "0 \"Zero\"\n20836 \"Kp Shared\"\n", 0,
       u"C:\\Users\\Public\\Documents\\Kp Shared"},
      {"no common documents folder", u"", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", kFormFolderStringId,
       u"\\Kp Shared\\Forms"},
      {"nothing", u"", "1 \"x\"\n", kFormFolderStringId, u""},
  };
  for (const Case& c : cases) {
    // The file has the same name in every row, so the module loaded for the row before must go, or
    // its strings could answer for this one.
    CResourceAccess::ReleaseModules();
    sys_->setCommonDocumentsPath(c.commonDocuments);
    Strings(c.strings);
    CSharedFolderPath folder(description_.get(), c.folderId);
    EXPECT_EQ(folder.GetCommonPath(), c.expected) << c.name;
  }
}

TEST_F(SharedFolderPathTest, PartsAreEmptyWhenNotFound) {
  Strings("20836 \"Kp Shared\"\n26105 \"Forms\"\n");
  CSharedFolderPath folder(description_.get(), kFormFolderStringId);
  // No test value is set for this folder here; it is the default of the test system.
  EXPECT_EQ(folder.GetCommonDocumentsPath(), u"C:\\Users\\Public\\Documents");
  EXPECT_EQ(folder.GetSharedFolderName(), u"Kp Shared");
  EXPECT_EQ(folder.GetSubFolderName(), u"Forms");

  // Without a description no string is found; the shell folders still are.
  CSharedFolderPath bare(nullptr, kFormFolderStringId);
  EXPECT_EQ(bare.GetSharedFolderName(), u"");
  EXPECT_EQ(bare.GetSubFolderName(), u"");
  EXPECT_EQ(bare.GetCommonPath(), u"C:\\Users\\Public\\Documents");
}

// The strings are present and the id is valid, yet neither name is appended to the personal path.
// The second object, with id 0, gives the same result, so the id plays no part either.
TEST_F(SharedFolderPathTest, PersonalPathIsTheUsersDocumentsFolderAlone) {
  Strings("20836 \"Kp Shared\"\n26105 \"Forms\"\n");
  sys_->setUserName(u"dora");
  CSharedFolderPath folder(description_.get(), kFormFolderStringId);
  EXPECT_EQ(folder.GetPersonalPath(), u"C:\\Users\\dora\\Documents");
  CSharedFolderPath personalOnly(description_.get(), 0);
  EXPECT_EQ(personalOnly.GetPersonalPath(), u"C:\\Users\\dora\\Documents");
}

}  // namespace
}  // namespace Kppf
