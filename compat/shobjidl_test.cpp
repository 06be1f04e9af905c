/*
 * Drives the file dialogs and shell items through their COM interfaces and checks both what the
 * caller gets back and what the file-dialog desk recorded. A dialog test sets the dialog up,
 * queues the scripted user's answer, calls Show, which takes that answer, and then compares
 * GetResult with the newest record of Calls(). The answer has to be queued before Show, because
 * Show returns at once with whatever the script holds. The fixture supplies the files, the owner
 * window and the COM initialization that the tests share.
 */
#include "compat/shobjidl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/module.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/module.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::FileDialogCall;
using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;
using compat::testing::WriteHostFile;

// A real cancel, a missing answer and a refused answer all give this one result. The tests tell
// them apart by the failure records: none for a cancel, one for each of the others.
constexpr HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Holds one reference of a COM interface and gives it back at the end.
template <class T>
class Ref {
 public:
  Ref() = default;
  // The pointer is still null when creation failed or was refused. A Ref that is local to a test
  // body is destroyed before the fixture, so its object is released while COM is still
  // initialized.
  ~Ref() {
    if (p_) p_->Release();
  }
  // A copy would hold the same pointer without an AddRef of its own, and the single reference
  // would be released twice.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // Both out() and put() hand over the address of the pointer without releasing what it holds, so
  // a Ref is to be filled only once, while empty. This one suits calls that take an interface ID
  // and a void**, put() those with a typed parameter.
  void** out() { return reinterpret_cast<void**>(&p_); }
  T** put() { return &p_; }

 private:
  T* p_ = nullptr;
};

// The file-system path of an item, through task memory the caller frees.
std::u16string PathOf(IShellItem* item, SIGDN form = SIGDN_FILESYSPATH) {
  LPWSTR text = nullptr;
  // A failed call leaves no text to build a string from. The marker equals no path, so the
  // caller's comparison fails and shows it.
  if (FAILED(item->GetDisplayName(form, &text))) return u"<failed>";
  std::u16string path(text);
  CoTaskMemFree(text);
  return path;
}

// Files and folders named by the tests exist only if the constructor makes them:
// C:\Data\missing.bmp and C:\Nowhere are left out on purpose, for the refusals.
class ShellFileDialogTest : public compat::testing::UiScriptTest {
 protected:
  ShellFileDialogTest() {
    WriteHostFile(system_.Host(u"C:\\Data\\a.bmp"), "BM");
    WriteHostFile(system_.Host(u"C:\\Data\\Sub\\b.bmp"), "BM");
    owner_ = MakeWindow(nullptr, WS_POPUP);
    // Pairs with the CoUninitialize of the destructor. A test that ends COM itself has to start it
    // again before it returns.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
  }
  ~ShellFileDialogTest() override { CoUninitialize(); }

  // Gives a copy of the records as they stand now, so a Show made afterwards is not in a vector
  // fetched earlier.
  std::vector<FileDialogCall> Calls() { return system_->fileDialogs().Calls(); }

  // Points the dialog at a folder as callers do: a shell item of its path.
  static void SetFolder(IFileDialog* dialog, const char16_t* folder) {
    Ref<IShellItem> item;
    // A failed ASSERT leaves only this helper, not the test that called it. The item is released
    // on return, so the dialog has to keep for itself what it needs of the folder.
    ASSERT_EQ(SHCreateItemFromParsingName(folder, nullptr, IID_IShellItem, item.out()), S_OK);
    ASSERT_EQ(dialog->SetFolder(item.get()), S_OK);
  }

  HWND owner_ = nullptr;
};

TEST_F(ShellFileDialogTest, OpenDialogIsRecordedAndAnswersAnItem) {
  Ref<IFileDialog> dialog;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.out()),
            S_OK);
  // Starts at 0, which is not the default, so the comparison below also proves that GetOptions
  // wrote a value.
  FILEOPENDIALOGOPTIONS options = 0;
  ASSERT_EQ(dialog->GetOptions(&options), S_OK);
  EXPECT_EQ(options, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
  const COMDLG_FILTERSPEC types[] = {{u"Bitmaps", u"*.bmp;*.dib"}, {u"All files", u"*.*"}};
  ASSERT_EQ(dialog->SetFileTypes(2, types), S_OK);
  EXPECT_EQ(dialog->SetFileTypes(2, types), E_UNEXPECTED);  // once
  // Type 2 is proposed here and the scripted user picks type 1. With two different numbers the
  // record can show that filterIndex keeps the proposal (2) while chosenFilterIndex and
  // GetFileTypeIndex give the choice (1).
  ASSERT_EQ(dialog->SetFileTypeIndex(2), S_OK);
  SetFolder(dialog.get(), u"C:\\Data");
  ASSERT_EQ(dialog->SetTitle(u"Open Watermark"), S_OK);
  ASSERT_EQ(dialog->SetOptions(options | FOS_FORCEFILESYSTEM), S_OK);
  ASSERT_EQ(dialog->SetOkButtonLabel(u"Use"), S_OK);

  script().QueueAnswer(ChooseFile(u"Sub\\b.bmp", 1));  // from the folder shown
  ASSERT_EQ(dialog->Show(owner_), S_OK);
  Ref<IShellItem> item;
  ASSERT_EQ(dialog->GetResult(item.put()), S_OK);
  EXPECT_EQ(PathOf(item.get()), u"C:\\Data\\Sub\\b.bmp");
  EXPECT_EQ(PathOf(item.get(), SIGDN_NORMALDISPLAY), u"b.bmp");
  UINT index = 0;
  ASSERT_EQ(dialog->GetFileTypeIndex(&index), S_OK);
  EXPECT_EQ(index, 1u);
  LPWSTR name = nullptr;
  ASSERT_EQ(dialog->GetFileName(&name), S_OK);
  // The answer was "Sub\b.bmp", but the name is only the last part of the chosen path.
  EXPECT_EQ(std::u16string(name), u"b.bmp");
  CoTaskMemFree(name);
  EXPECT_EQ(system_->currentDirectory(), u"C:\\");  // FOS_NOCHANGEDIR

  // Kept in a local because `call` below refers to an element of it.
  const std::vector<FileDialogCall> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  const FileDialogCall& call = calls[0];
  EXPECT_EQ(call.function, "IFileOpenDialog::Show");
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.owner, owner_);
  EXPECT_EQ(call.title, u"Open Watermark");
  EXPECT_EQ(call.folder, u"C:\\Data");
  ASSERT_EQ(call.filters.size(), 2u);
  EXPECT_EQ(call.filters[0].pattern, u"*.bmp;*.dib");
  EXPECT_EQ(call.filters[1].description, u"All files");
  EXPECT_EQ(call.filterIndex, 2u);
  EXPECT_EQ(call.flags, options | FOS_FORCEFILESYSTEM);
  EXPECT_EQ(call.okButtonLabel, u"Use");
  EXPECT_EQ(call.path, u"C:\\Data\\Sub\\b.bmp");
  EXPECT_EQ(call.chosenFilterIndex, 1u);
  EXPECT_EQ(call.result, S_OK);
  EXPECT_EQ(script().UsedAnswers().back().takenBy, "IFileOpenDialog::Show: Open Watermark");
}

TEST_F(ShellFileDialogTest, CancelAndAMissingAnswerGiveCancelled) {
  Ref<IFileOpenDialog> dialog;
  ASSERT_EQ(
      CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.out()),
      S_OK);
  script().QueueAnswer(CancelFileDialog());
  EXPECT_EQ(dialog->Show(owner_), kCancelled);
  Ref<IShellItem> item;
  // A cancelled Show chooses nothing, so there is no item to give and the pointer stays null.
  EXPECT_EQ(dialog->GetResult(item.put()), E_UNEXPECTED);
  EXPECT_EQ(item.get(), nullptr);
  EXPECT_TRUE(script().Failures().empty());

  // The one queued answer is used up by now, so this Show finds the script empty.
  EXPECT_EQ(dialog->Show(nullptr), kCancelled);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "IFileOpenDialog::Show: the script has no answer left (a file answer was needed)"});
  // The file must exist by default.
  script().QueueAnswer(ChooseFile(u"C:\\Data\\missing.bmp"));
  EXPECT_EQ(dialog->Show(nullptr), kCancelled);
  // Holds one record, not two, because the TakeFailures above already removed the one about the
  // missing answer.
  const std::vector<std::string> failures = script().TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("names no file that exists"), std::string::npos) << failures[0];

  const std::vector<FileDialogCall> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  // Cancelled and refused calls are recorded too, with an empty path even where the script had
  // named one.
  for (const FileDialogCall& call : calls) {
    EXPECT_EQ(call.result, kCancelled);
    EXPECT_TRUE(call.path.empty());
  }
}

TEST_F(ShellFileDialogTest, SaveDialogAddsTheWholeDefaultExtension) {
  Ref<IFileSaveDialog> dialog;
  ASSERT_EQ(
      CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, dialog.out()),
      S_OK);
  FILEOPENDIALOGOPTIONS options = 0;
  ASSERT_EQ(dialog->GetOptions(&options), S_OK);
  EXPECT_EQ(options, FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  // Four letters, to show that nothing is cut to three: "picture" has no "." and becomes
  // "picture.jpeg". That file need not exist, since the save dialog's options lack
  // FOS_FILEMUSTEXIST.
  ASSERT_EQ(dialog->SetDefaultExtension(u"jpeg"), S_OK);
  ASSERT_EQ(dialog->SetFileName(u"export"), S_OK);
  SetFolder(dialog.get(), u"C:\\Data\\");
  ASSERT_EQ(dialog->SetOptions(FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST), S_OK);  // the folder follows
  script().QueueAnswer(ChooseFile(u"picture"));
  ASSERT_EQ(dialog->Show(owner_), S_OK);
  Ref<IShellItem> item;
  ASSERT_EQ(dialog->GetResult(item.put()), S_OK);
  EXPECT_EQ(PathOf(item.get()), u"C:\\Data\\picture.jpeg");
  EXPECT_EQ(system_->currentDirectory(), u"C:\\Data");
  // A copy, not a reference: the vector that Calls() returns is gone after this statement.
  const FileDialogCall call = Calls().back();
  EXPECT_EQ(call.function, "IFileSaveDialog::Show");
  EXPECT_TRUE(call.save);
  EXPECT_EQ(call.fileName, u"export");
  EXPECT_EQ(call.folder, u"C:\\Data");
  EXPECT_EQ(call.defaultExtension, u"jpeg");

  // A proposed item gives the folder and the name.
  Ref<IShellItem> proposed;
  ASSERT_EQ(SHCreateItemFromParsingName(u"C:\\Data\\Sub\\b.bmp", nullptr, IID_IShellItem, proposed.out()), S_OK);
  // Replaces both the folder C:\Data and the name "export" set earlier. The answer "c.bmp" is then
  // taken from C:\Data\Sub, and as it already has a "." the "jpeg" still set is not appended.
  ASSERT_EQ(dialog->SetSaveAsItem(proposed.get()), S_OK);
  script().QueueAnswer(ChooseFile(u"c.bmp"));
  ASSERT_EQ(dialog->Show(owner_), S_OK);
  EXPECT_EQ(Calls().back().folder, u"C:\\Data\\Sub");
  EXPECT_EQ(Calls().back().fileName, u"b.bmp");
  EXPECT_EQ(Calls().back().path, u"C:\\Data\\Sub\\c.bmp");
  // In a folder that does not exist the save dialog refuses.
  script().QueueAnswer(ChooseFile(u"C:\\Nowhere\\x.bmp"));
  EXPECT_EQ(dialog->Show(owner_), kCancelled);
  EXPECT_EQ(script().TakeFailures().size(), 1u);
}

TEST_F(ShellFileDialogTest, PickingFoldersAnswersAFolder) {
  Ref<IFileDialog> dialog;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.out()),
            S_OK);
  ASSERT_EQ(dialog->SetOptions(FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR), S_OK);
  script().QueueAnswer(ChooseFile(u"C:\\Data\\Sub\\"));
  ASSERT_EQ(dialog->Show(owner_), S_OK);
  Ref<IShellItem> item;
  ASSERT_EQ(dialog->GetResult(item.put()), S_OK);
  EXPECT_EQ(PathOf(item.get()), u"C:\\Data\\Sub");
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));  // a file is no folder
  // The path exists, so only FOS_PICKFOLDERS can be what refuses it.
  EXPECT_EQ(dialog->Show(owner_), kCancelled);
  EXPECT_EQ(script().TakeFailures().size(), 1u);
}

TEST_F(ShellFileDialogTest, EachDialogOffersItsOwnInterfaces) {
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {&CLSID_FileOpenDialog, &IID_IUnknown, S_OK},       {&CLSID_FileOpenDialog, &IID_IModalWindow, S_OK},
      {&CLSID_FileOpenDialog, &IID_IFileDialog, S_OK},    {&CLSID_FileOpenDialog, &IID_IFileOpenDialog, S_OK},
      {&CLSID_FileOpenDialog, &IID_IFileSaveDialog, E_NOINTERFACE},
      {&CLSID_FileSaveDialog, &IID_IFileSaveDialog, S_OK},
      {&CLSID_FileSaveDialog, &IID_IFileOpenDialog, E_NOINTERFACE},
      {&CLSID_FileSaveDialog, &IID_IShellItem, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Ref<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid, object.out()), c.expected);
    // The pointer must be set exactly when the call succeeds. A refused interface leaves null, not
    // an object the caller would have to release.
    EXPECT_EQ(object.get() != nullptr, c.expected == S_OK);
  }
  // In process only.
  Ref<IUnknown> object;
  // The class is registered for CLSCTX_INPROC_SERVER, so asking for a local server finds no class
  // at all, although the same interface succeeds in process.
  EXPECT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_LOCAL_SERVER, IID_IFileDialog, object.out()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ShellFileDialogTest, ShellItemsAreMadeForExistingPaths) {
  struct Case {
    const char16_t* path;
    const IID* iid;
    HRESULT expected;
    const char16_t* itemPath;
  };
  // Finding a path ignores letter case, yet the item keeps the caller's spelling: "c:\data\" gives
  // "c:\data", not "C:\Data". A final "\" goes except at the root "C:\". A null itemPath marks a
  // row that must fail.
  const Case cases[] = {
      {u"C:\\Data", &IID_IShellItem, S_OK, u"C:\\Data"},
      {u"c:\\data\\", &IID_IShellItem, S_OK, u"c:\\data"},
      {u"C:/Data/a.bmp", &IID_IUnknown, S_OK, u"C:\\Data\\a.bmp"},
      {u"C:\\", &IID_IShellItem, S_OK, u"C:\\"},
      {u"C:\\Data\\missing.bmp", &IID_IShellItem, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
      {u"Data", &IID_IShellItem, E_INVALIDARG, nullptr},
      {u"", &IID_IShellItem, E_INVALIDARG, nullptr},
      {nullptr, &IID_IShellItem, E_INVALIDARG, nullptr},
      {u"C:\\Data", &IID_IFileDialog, E_NOINTERFACE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? compat::Utf16ToUtf8(c.path) : "null");
    Ref<IShellItem> item;
    EXPECT_EQ(SHCreateItemFromParsingName(c.path, nullptr, *c.iid, item.out()), c.expected);
    if (c.itemPath) {
      ASSERT_NE(item.get(), nullptr);
      EXPECT_EQ(PathOf(item.get()), c.itemPath);
    } else {
      EXPECT_EQ(item.get(), nullptr);
    }
  }
  EXPECT_EQ(SHCreateItemFromParsingName(u"C:\\Data", nullptr, IID_IShellItem, nullptr), E_POINTER);
  Ref<IShellItem> item;
  ASSERT_EQ(SHCreateItemFromParsingName(u"C:\\Data\\a.bmp", nullptr, IID_IShellItem, item.out()), S_OK);
  // A value that is not null, so that finding null afterwards proves the failing call cleared it.
  LPWSTR text = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(item->GetDisplayName(SIGDN_URL, &text), E_INVALIDARG);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(PathOf(item.get(), SIGDN_PARENTRELATIVEPARSING), u"a.bmp");
}

TEST_F(ShellFileDialogTest, Shell32IsBoundByNameAtRunTime) {
  const HMODULE shell = LoadLibraryW(u"Shell32.dll");
  ASSERT_NE(shell, nullptr);
  const FARPROC proc = GetProcAddress(shell, "SHCreateItemFromParsingName");
  ASSERT_NE(proc, nullptr);
  // GetProcAddress gives an untyped address, so the signature written here must match the exported
  // function exactly; the compiler cannot check it.
  const auto create = compat::ProcAs<HRESULT(LPCWSTR, IBindCtx*, REFIID, void**)>(proc);
  Ref<IShellItem> item;
  ASSERT_EQ(create(u"C:\\Data", nullptr, IID_IShellItem, item.out()), S_OK);
  EXPECT_EQ(PathOf(item.get()), u"C:\\Data");
  EXPECT_TRUE(FreeLibrary(shell));

  // A platform without it: the load fails as for any missing library.
  system_->modules().HideBuiltin("shell32.dll");
  // Clears the thread's last error, so the code read below can only come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"Shell32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ShellFileDialogTest, DialogsNeedCom) {
  // Undoes the fixture's CoInitialize, so the creation below meets a thread without COM.
  CoUninitialize();
  Ref<IFileDialog> dialog;
  EXPECT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.out()),
            CO_E_NOTINITIALIZED);
  // S_OK, where a thread still initialized would give S_FALSE, also shows that the CoUninitialize
  // above really ended COM.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);  // for the fixture's end
}

}  // namespace
