#include "ui/dialogs/comm_file_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/fileapi.h"
#include "compat/module.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_file_dialog.h"

namespace sheetui {
namespace {

using compat::FileDialogCall;
using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;
using compat::testing::WriteHostFile;

// The folders the shell entry point was asked for, by a fake shell library.
std::vector<std::u16string>* g_parsed = nullptr;
HRESULT RecordingCreateItem(LPCWSTR path, IBindCtx* context, REFIID iid, void** object) {
  if (g_parsed) g_parsed->push_back(path ? path : u"<null>");
  return SHCreateItemFromParsingName(path, context, iid, object);
}
HRESULT FailingCreateItem(LPCWSTR path, IBindCtx*, REFIID, void** object) {
  if (g_parsed) g_parsed->push_back(path ? path : u"<null>");
  if (object) *object = nullptr;
  return E_FAIL;
}

class CommFileDlgTest : public compat::testing::UiScriptTest {
 protected:
  CommFileDlgTest() {
    WriteHostFile(system_.Host(u"C:\\Data\\a.bmp"), "BM");
    WriteHostFile(system_.Host(u"C:\\Work\\Sub\\keep.txt"), "x");
    EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
    owner_ = MakeWindow(nullptr, WS_POPUP);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    Kppf::ResetHostDetectionCaches();
  }
  ~CommFileDlgTest() override {
    CoUninitialize();
    Kppf::ResetHostDetectionCaches();
  }

  void UseWindowsXp() {
    compat::OsVersionSettings xp;
    xp.major = 5;
    xp.minor = 1;
    system_->setOsVersion(xp);
    Kppf::ResetHostDetectionCaches();
  }

  std::vector<FileDialogCall> Calls() { return system_->fileDialogs().Calls(); }
  bool IsFolder(const std::u16string& path) { return std::filesystem::is_directory(system_.Host(path)); }
  std::u16string Documents() {
    const std::u16string documents = system_->personalPath();
    std::filesystem::create_directories(system_.Host(documents));
    return documents;
  }

  HWND owner_ = nullptr;
};

TEST_F(CommFileDlgTest, TheFilterTextIsPairsEndedByTwoNuls) {
  const std::vector<CFileFilter> filters = {{u"Bitmaps", u"*.bmp"}, {u"All", u"*.*"}};
  const std::u16string expected(u"Bitmaps\0*.bmp\0All\0*.*\0\0", 23);
  WCHAR buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  ASSERT_TRUE(BuildFilterText(filters, buffer, 64));
  EXPECT_EQ(std::u16string(buffer, 23), expected);
  // Exactly the size it needs, and one unit less.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  ASSERT_TRUE(BuildFilterText(filters, buffer, 23));
  EXPECT_EQ(std::u16string(buffer, 24), expected + u"#");
  EXPECT_FALSE(BuildFilterText(filters, buffer, 22));
  EXPECT_EQ(buffer[0], 0);
  // No pair: one NUL.
  ASSERT_TRUE(BuildFilterText({}, buffer, 1));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_FALSE(BuildFilterText({}, buffer, 0));
}

TEST_F(CommFileDlgTest, AChosenPathSplitsIntoItsFolderAndName) {
  struct Case {
    std::u16string path;
    bool ok;
    std::u16string folder, file;
  };
  const std::vector<Case> cases = {
      {u"C:\\Data\\a.bmp", true, u"C:\\Data\\", u"a.bmp"},
      {u"C:\\a", true, u"C:\\", u"a"},
      {u"C:\\Data\\Sub\\archive.tar.gz", true, u"C:\\Data\\Sub\\", u"archive.tar.gz"},
      {u"\\\\server\\share\\x.txt", true, u"\\\\server\\share\\", u"x.txt"},
      {u"", false, u"", u""},
      {u"C:\\" + std::u16string(300, u'a'), false, u"", u""},
      {std::u16string(u"C:\\a\0b", 6), false, u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string folder = u"untouched", file = u"untouched";
    EXPECT_EQ(SplitChosenPath(c.path, folder, file), c.ok) << c.path.size();
    EXPECT_EQ(folder, c.ok ? c.folder : u"untouched");
    EXPECT_EQ(file, c.ok ? c.file : u"untouched");
  }
}

// A start folder without a drive is taken from the current directory, with
// its separators made single; one that is no folder gives the current
// directory itself.
TEST_F(CommFileDlgTest, ARelativeStartFolderIsTakenFromTheCurrentDirectory) {
  std::filesystem::create_directories(system_.Host(u"C:\\Work\\Sub\\Deep"));
  const struct {
    std::u16string folder;
    std::u16string resolved;
  } cases[] = {
      {u"Sub", u"C:\\Work\\Sub"},
      {u"Sub//Deep", u"C:\\Work\\Sub\\Deep"},
      {u"Sub\\\\Deep", u"C:\\Work\\Sub\\Deep"},
      {u"/", u"C:\\"},
      {u"Missing", u"C:\\Work"},
      {u"D:\\Elsewhere", u"D:\\Elsewhere"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveStartFolder(c.folder), c.resolved) << Kppf::WideToUtf8(c.folder);
}

// The shell dialog on current systems: its types, title and options, the
// start folder made where it is missing; the choice comes back as folder
// and name, and the current directory stays what it was.
TEST_F(CommFileDlgTest, TheShellOpenDialogShowsTheStartFolderItMadeAndSplitsTheChoice) {
  CCommOpenFileDlg dialog(owner_, nullptr, true);
  dialog.SetTitle(u"Open Picture");
  dialog.AddFilter(u"Bitmaps", u"*.bmp");
  dialog.AddFilter(u"All files", u"*.*");
  dialog.SetStartFolder(u"New\\Pictures");
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));
  std::u16string folder, file;
  ASSERT_TRUE(dialog.Show(folder, file));
  EXPECT_EQ(folder, u"C:\\Data\\");
  EXPECT_EQ(file, u"a.bmp");
  EXPECT_TRUE(IsFolder(u"C:\\Work\\New\\Pictures"));
  EXPECT_EQ(system_->currentDirectory(), u"C:\\Work");
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "IFileOpenDialog::Show");
  EXPECT_EQ(calls[0].owner, owner_);
  EXPECT_EQ(calls[0].title, u"Open Picture");
  EXPECT_EQ(calls[0].folder, u"C:\\Work\\New\\Pictures");
  ASSERT_EQ(calls[0].filters.size(), 2u);
  EXPECT_EQ(calls[0].filters[1].pattern, u"*.*");
  EXPECT_EQ(calls[0].filterIndex, 1u);
  EXPECT_EQ(calls[0].flags, kOpenFileDialogOptions);
}

// Where the start folder cannot be made (a name the file system refuses, a
// file in the way): the documents folder; an open dialog that may not make
// folders shows the current directory.
TEST_F(CommFileDlgTest, AStartFolderThatCannotBeMadeGivesWay) {
  const std::u16string documents = Documents();
  struct Case {
    bool createFolders;
    std::u16string start;
    std::u16string shown;
    std::u16string made;  // a folder that exists after, "" for none
  };
  const std::vector<Case> cases = {
      {true, u"C:\\Work\\Bad|Name\\Sub", documents, u""},
      {true, u"C:\\Data\\a.bmp\\Sub", documents, u""},
      {false, u"C:\\Work\\Bad|Name", u"C:\\Work", u""},
      {false, u"Later\\Folder", u"C:\\Work", u""},
      {true, u"C:\\Work\\Sub", u"C:\\Work\\Sub", u"C:\\Work\\Sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.start));
    system_->fileDialogs().ClearCalls();
    CCommOpenFileDlg dialog(owner_, nullptr, c.createFolders);
    dialog.SetStartFolder(c.start);
    script().QueueAnswer(CancelFileDialog());
    std::u16string folder = u"untouched", file = u"untouched";
    EXPECT_FALSE(dialog.Show(folder, file));
    EXPECT_EQ(folder, u"untouched");
    EXPECT_EQ(file, u"untouched");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folder, c.shown);
    if (!c.made.empty()) EXPECT_TRUE(IsFolder(c.made));
  }
  EXPECT_FALSE(IsFolder(u"C:\\Work\\Later"));
}

// Before Windows Vista the classic dialog: the filter pairs ended by two
// NULs with the first shown, the options as flags; its choice of folder
// does not stay the current directory.
TEST_F(CommFileDlgTest, TheClassicOpenDialogTakesTheSameSettings) {
  UseWindowsXp();
  CCommOpenFileDlg dialog(owner_, nullptr, true);
  dialog.SetTitle(u"Open Picture");
  dialog.AddFilter(u"Bitmaps", u"*.bmp");
  dialog.AddFilter(u"All files", u"*.*");
  dialog.SetStartFolder(u"C:\\Work\\Made");
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));
  std::u16string folder, file;
  ASSERT_TRUE(dialog.Show(folder, file));
  EXPECT_EQ(folder, u"C:\\Data\\");
  EXPECT_EQ(file, u"a.bmp");
  EXPECT_EQ(system_->currentDirectory(), u"C:\\Work");
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "GetOpenFileNameW");
  EXPECT_EQ(calls[0].title, u"Open Picture");
  EXPECT_EQ(calls[0].folder, u"C:\\Work\\Made");
  EXPECT_TRUE(IsFolder(u"C:\\Work\\Made"));
  ASSERT_EQ(calls[0].filters.size(), 2u);
  EXPECT_EQ(calls[0].filters[0].description, u"Bitmaps");
  EXPECT_EQ(calls[0].filters[1].pattern, u"*.*");
  EXPECT_EQ(calls[0].filterIndex, 1u);
  EXPECT_EQ(calls[0].flags, kOpenFileDialogOptions);

  // Cancelled: false, the outs as they were.
  script().QueueAnswer(CancelFileDialog());
  folder = u"untouched";
  EXPECT_FALSE(dialog.Show(folder, file));
  EXPECT_EQ(folder, u"untouched");
}

// Texts the classic dialog's 260-unit buffers cannot hold are refused:
// nothing is shown.
TEST_F(CommFileDlgTest, TextsTooLongForTheClassicBuffersAreRefused) {
  UseWindowsXp();
  const std::u16string longText(300, u'x');
  {
    CCommOpenFileDlg dialog(owner_, nullptr);
    dialog.AddFilter(u"Long", longText);
    std::u16string folder, file;
    EXPECT_FALSE(dialog.Show(folder, file));
  }
  {
    CCommOpenFileDlg dialog(owner_, nullptr);
    dialog.SetTitle(longText);
    std::u16string folder, file;
    EXPECT_FALSE(dialog.Show(folder, file));
  }
  {
    CCommSaveFileDlg dialog(owner_, nullptr);
    dialog.SetFileName(longText);
    std::u16string folder, file;
    EXPECT_FALSE(dialog.Show(folder, file));
  }
  {
    // Two pairs that fit one by one but not together.
    CCommSaveFileDlg dialog(owner_, nullptr);
    dialog.AddFilter(u"A", std::u16string(130, u'a'));
    dialog.AddFilter(u"B", std::u16string(130, u'b'));
    std::u16string folder, file;
    EXPECT_FALSE(dialog.Show(folder, file));
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(script().PendingAnswers(), 0u);
}

// The shell library is loaded by name when the dialog needs a folder item,
// and freed again; without it, or without the dialog class, nothing shows.
TEST_F(CommFileDlgTest, TheShellLibraryIsBoundAtRunTimeAndFreed) {
  const HMODULE shell = LoadLibraryW(u"Shell32.dll");
  ASSERT_NE(shell, nullptr);
  const uint64_t references = compat::ModuleReferenceCount(shell);
  {
    CCommOpenFileDlg dialog(owner_, nullptr);
    dialog.SetStartFolder(u"C:\\Data");
    script().QueueAnswer(ChooseFile(u"a.bmp"));
    std::u16string folder, file;
    ASSERT_TRUE(dialog.Show(folder, file));
    EXPECT_EQ(folder, u"C:\\Data\\");
    EXPECT_EQ(compat::ModuleReferenceCount(shell), references);
  }
  FreeLibrary(shell);

  // A shell library whose entry point fails: the open dialog tries the
  // current directory too, then gives up; the save dialog gives up at once.
  std::vector<std::u16string> parsed;
  g_parsed = &parsed;
  system_->modules().HideBuiltin("SHELL32.dll");
  system_->modules().AddFakeModule("Shell32.dll", {{"SHCreateItemFromParsingName", compat::ExportOf(&FailingCreateItem)}});
  {
    CCommOpenFileDlg open(owner_, nullptr);
    open.SetStartFolder(u"C:\\Data");
    std::u16string folder, file;
    EXPECT_FALSE(open.Show(folder, file));
    EXPECT_EQ(parsed, (std::vector<std::u16string>{u"C:\\Data", u"C:\\Work"}));
    parsed.clear();
    CCommSaveFileDlg save(owner_, nullptr);
    save.SetStartFolder(u"C:\\Data");
    EXPECT_FALSE(save.Show(folder, file));
    EXPECT_EQ(parsed, (std::vector<std::u16string>{u"C:\\Data"}));
  }
  // One that works is the one used.
  parsed.clear();
  system_->modules().AddFakeModule("Shell32.dll",
                                   {{"SHCreateItemFromParsingName", compat::ExportOf(&RecordingCreateItem)}});
  {
    CCommOpenFileDlg open(owner_, nullptr);
    open.SetStartFolder(u"C:\\Data");
    script().QueueAnswer(ChooseFile(u"a.bmp"));
    std::u16string folder, file;
    EXPECT_TRUE(open.Show(folder, file));
    EXPECT_EQ(parsed, (std::vector<std::u16string>{u"C:\\Data"}));
  }
  // No library at all.
  system_->modules().RemoveFakeModule("Shell32.dll");
  {
    CCommOpenFileDlg open(owner_, nullptr);
    std::u16string folder, file;
    EXPECT_FALSE(open.Show(folder, file));
  }
  g_parsed = nullptr;
  system_->modules().HideBuiltin("SHELL32.dll", false);

  // No dialog class.
  system_->com().UnregisterClass(CLSID_FileOpenDialog);
  {
    CCommOpenFileDlg open(owner_, nullptr);
    std::u16string folder, file;
    EXPECT_FALSE(open.Show(folder, file));
  }
  compat::RegisterFileDialogClasses(system_->com());
  EXPECT_EQ(Calls().size(), 2u);
}

// A chosen item whose path cannot be read is no choice.
TEST_F(CommFileDlgTest, AChoiceWhosePathCannotBeReadAnswersFalse) {
  sheetui::testing::UnreadableResultDialogs unreadable;
  CCommOpenFileDlg dialog(owner_, nullptr);
  dialog.SetStartFolder(u"C:\\Data");
  script().QueueAnswer(ChooseFile(u"a.bmp"));
  std::u16string folder = u"untouched", file = u"untouched";
  EXPECT_FALSE(dialog.Show(folder, file));
  EXPECT_EQ(folder, u"untouched");
  EXPECT_EQ(file, u"untouched");
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].path, u"C:\\Data\\a.bmp");
}

// The save dialogs: the proposed name, the default extension and the start
// folder made; the choice split.
TEST_F(CommFileDlgTest, TheSaveDialogsProposeANameAndAnExtension) {
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "shell");
    if (classic) UseWindowsXp();
    system_->fileDialogs().ClearCalls();
    CCommSaveFileDlg dialog(owner_, nullptr);
    dialog.SetTitle(u"Export");
    dialog.SetFileName(u"settings");
    dialog.SetDefaultExtension(u"xml");
    dialog.AddFilter(u"Settings", u"*.xml");
    dialog.SetStartFolder(u"C:\\Out\\Saved");
    script().QueueAnswer(ChooseFile(u"mine"));
    std::u16string folder, file;
    ASSERT_TRUE(dialog.Show(folder, file));
    EXPECT_EQ(folder, u"C:\\Out\\Saved\\");
    EXPECT_EQ(file, u"mine.xml");
    EXPECT_EQ(system_->currentDirectory(), u"C:\\Work");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].save);
    EXPECT_EQ(calls[0].function, classic ? "GetSaveFileNameW" : "IFileSaveDialog::Show");
    EXPECT_EQ(calls[0].title, u"Export");
    EXPECT_EQ(calls[0].fileName, u"settings");
    EXPECT_EQ(calls[0].defaultExtension, u"xml");
    EXPECT_EQ(calls[0].folder, u"C:\\Out\\Saved");
    ASSERT_EQ(calls[0].filters.size(), 1u);
  }
}

// A save folder that cannot be made gives way to the documents folder.
TEST_F(CommFileDlgTest, ASaveFolderThatCannotBeMadeGivesTheDocumentsFolder) {
  const std::u16string documents = Documents();
  CCommSaveFileDlg dialog(owner_, nullptr);
  dialog.SetStartFolder(u"C:\\Data\\a.bmp\\Sub");
  script().QueueAnswer(CancelFileDialog());
  std::u16string folder = u"untouched", file;
  EXPECT_FALSE(dialog.Show(folder, file));
  EXPECT_EQ(folder, u"untouched");
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].folder, documents);
}

}  // namespace
}  // namespace sheetui
