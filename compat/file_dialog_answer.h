// What the classic and the shell file dialogs (compat/commdlg.h,
// compat/shobjidl.h) share: taking the scripted user's answer and checking
// it as the dialog would before it closes. Not for callers outside this
// library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "compat/testing/file_dialog.h"

namespace compat::filedialog {

// What the dialog checks of a chosen path.
struct Rules {
  size_t extensionLimit = std::u16string::npos;  // units of the default extension appended
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool pickFolders = false;
};

struct Choice {
  std::u16string path;  // full, canonical
  UINT filterIndex = 0;
};

// Takes the scripted user's next "file" answer for the dialog `call`
// describes (its function, title, start folder, filters and default
// extension are read). A relative name is taken from `folder` (itself
// taken from the current directory when relative; the current directory
// when empty). nullopt when the dialog was cancelled, and, with a failure
// record, when the script had no answer or one the dialog refuses.
std::optional<Choice> Ask(const FileDialogCall& call, std::u16string_view folder, const Rules& rules);

// The name of `path` (after its last "\").
std::u16string_view NameOf(std::u16string_view path);

// Sets what CommDlgExtendedError answers on the calling thread (the
// choosers of compat/choose_dialogs.cpp share it with the file dialogs).
void SetExtendedError(DWORD error);

// Makes the folder of `path` the current directory (nothing when it is
// no folder).
void ChangeToFolderOf(std::u16string_view path);

}  // namespace compat::filedialog
