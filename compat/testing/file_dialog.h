// How tests and the host see file dialogs (compat/commdlg.h,
// compat/shobjidl.h): each System keeps a file-dialog desk
// (System::fileDialogs()) that records every dialog shown, with what it
// was opened with and how it was answered.
//
// The scripted user answers a dialog with a "file" answer
// (compat/testing/ui_script.h), made by the helpers below:
//   ChooseFile(path)            the file `path` (a Windows path; see
//                               compat/commdlg.h for relative names and
//                               default extensions);
//   ChooseFile(path, index)     the same with the file type `index` (1
//                               first) chosen in the dialog;
//   CancelFileDialog()          the dialog cancelled.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "compat/testing/ui_script.h"
#include "compat/win_types.h"

namespace compat {

class ComRuntime;

// One file type offered: its description and pattern.
struct FileFilter {
  std::u16string description;
  std::u16string pattern;
};

// One dialog that was shown.
struct FileDialogCall {
  // "GetOpenFileNameW", "GetSaveFileNameW", "IFileOpenDialog::Show" or
  // "IFileSaveDialog::Show".
  std::string function;
  bool save = false;
  HWND owner = nullptr;
  std::u16string title;       // "" when none was given
  std::u16string folder;      // the start folder; "" when none was given
  std::u16string fileName;    // the proposed file name; "" for none
  std::vector<FileFilter> filters;
  UINT filterIndex = 0;       // the type shown, 1 first
  DWORD flags = 0;            // OFN_ flags of a classic dialog, FOS_ options of a shell one
  std::u16string defaultExtension;
  std::u16string okButtonLabel;   // shell dialogs only
  std::u16string fileNameLabel;   // shell dialogs only
  // The answer: the path chosen (empty when cancelled or refused) and the
  // type chosen with it; what the call answered.
  std::u16string path;
  UINT chosenFilterIndex = 0;
  DWORD extendedError = 0;  // classic dialogs: CommDlgExtendedError after the call
  HRESULT result = S_OK;    // shell dialogs: what Show answered
};

// The record of one System's file dialogs; thread-safe.
class KP_API FileDialogDesk {
 public:
  std::vector<FileDialogCall> Calls() const;
  void ClearCalls();

  // Used by the dialogs.
  void Record(FileDialogCall call);

 private:
  mutable std::mutex mutex_;
  std::vector<FileDialogCall> calls_;
};

// Registers the shell's file-dialog classes (CLSID_FileOpenDialog,
// CLSID_FileSaveDialog) in `com`; every System does it when it is made.
KP_API void RegisterFileDialogClasses(ComRuntime& com);

namespace testing {

// The kind of the scripted user's file-dialog answers.
inline constexpr char kFileAnswer[] = "file";

inline ScriptedAnswer ChooseFile(std::u16string path, UINT filterIndex = 0) {
  return ScriptedAnswer{kFileAnswer, static_cast<LONG_PTR>(filterIndex), std::move(path)};
}
inline ScriptedAnswer CancelFileDialog() { return ScriptedAnswer{kFileAnswer, 0, {}}; }

}  // namespace testing
}  // namespace compat
