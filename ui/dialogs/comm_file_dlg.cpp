/*
 * Runs a file-open or file-save dialog and hands back the chosen path as folder and file name.
 * Show remembers the current directory, then takes the shell route (a COM dialog object) or the
 * classic route (a record filled from fixed buffers). Both first pass a copy of the start folder
 * through EnsureFolder, which may create directories or replace the text, and both end in
 * SplitChosenPath. Title, filters, folder and options are plain members, so they must be set
 * before Show. The out strings are written only once a path has been chosen and split.
 */
#include "ui/dialogs/comm_file_dlg.h"

#include <type_traits>

#include "compat/combase.h"
#include "compat/crt_path.h"
#include "compat/fileapi.h"
#include "compat/module.h"
#include "compat/shlwapi.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/shared_folder_path.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/proc_address.h"
#include "ui/dialogs/act_ctx.h"
#include "ui/entry/com_ptr.h"

namespace sheetui {

namespace {

// Bound at run time because the entry point exists only from Windows Vista on; a static import
// would keep the module from loading on older systems, where the classic route is used.
constexpr char16_t kShellLibrary[] = u"Shell32.dll";
constexpr char kCreateItemFunction[] = "SHCreateItemFromParsingName";

// Puts the current directory back when it goes: neither the dialogs nor
// the user's choice leave the application in another folder.
class CurrentDirectoryKeeper {
 public:
  CurrentDirectoryKeeper() : m_folder(CurrentDirectory()) {}
  CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
  CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;
  // An empty m_folder means the directory could not be read at the start, so there is nothing to
  // go back to. The comparison avoids a needless set when nothing moved.
  ~CurrentDirectoryKeeper() {
    if (!m_folder.empty() && CurrentDirectory() != m_folder) SetCurrentDirectoryW(m_folder.c_str());
  }

 private:
  std::u16string m_folder;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// `text` with its NUL into `buffer` of `size` units; false, nothing
// written, when it does not fit.
bool CopyText(const std::u16string& text, WCHAR* buffer, size_t size) {
  // Equality is refused too, because the closing NUL needs a unit of its own: a buffer of 260
  // takes at most 259 characters.
  if (text.size() >= size) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return true;
}

// The user's documents folder (of the model's description, when known).
std::u16string DocumentsFolder(Kppf::IDataMgr* dataMgr) {
  // Without a data manager or a model manager the description is passed as null and the path is
  // still asked for.
  Kppf::IDeviceModelMgr* manager = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  Kppf::CSharedFolderPath shared(manager ? manager->GetDeviceDescription() : nullptr, 0);
  return shared.GetPersonalPath();
}

// Creates every missing part of `folder` (each text before a "\", then the
// whole); false at the first that cannot be made.
bool CreateFolders(const std::u16string& folder) {
  // CreateDirectoryW makes one level only, so parents come first. For "C:\a\b" the loop handles
  // "C:" and "C:\a", and the last line handles the whole. Folders made before a failure stay on
  // disk.
  for (size_t at = folder.find(u'\\'); at != std::u16string::npos; at = folder.find(u'\\', at + 1)) {
    if (at == 0 || IsSeparator(folder[at - 1])) continue;  // a root or a UNC start: nothing to make
    const std::u16string part = folder.substr(0, at);
    if (!PathIsDirectoryW(part.c_str()) && !CreateDirectoryW(part.c_str(), nullptr)) return false;
  }
  // With a trailing "\" the loop has already made the last folder, and this merely confirms it. An
  // empty text has no part to make and fails here, which sends the caller to its fall-back.
  return PathIsDirectoryW(folder.c_str()) || CreateDirectoryW(folder.c_str(), nullptr);
}

// The folder-making walk of both dialogs: the documents folder in place of
// a folder that cannot be made.
void MakeFolderOrFallBack(std::u16string& folder, Kppf::IDataMgr* dataMgr) {
  if (!CreateFolders(folder)) folder = DocumentsFolder(dataMgr);
}

// A shell item of `folder` through the shell library's entry point, bound
// by name; with `retry` the current directory's when that fails. Null when
// the library, its entry point or every attempt fails.
IShellItem* CreateFolderItem(const std::u16string& folder, bool retry) {
  // This reference is given back by FreeLibrary below, so a new early return after this point must
  // release it as well.
  HMODULE shell = LoadLibraryW(kShellLibrary);
  if (!shell) return nullptr;
  IShellItem* item = nullptr;
  if (auto create = Kppf::BindEntry<std::remove_pointer_t<PFN_SHCreateItemFromParsingName>>(shell, kCreateItemFunction)) {
    void* made = nullptr;
    // Both the result code and the pointer are checked, so a success without an object counts as a
    // failure and goes on to the retry.
    if (SUCCEEDED(create(folder.c_str(), nullptr, IID_IShellItem, &made)) && made) {
      item = static_cast<IShellItem*>(made);
    } else if (retry) {
      made = nullptr;
      const std::u16string current = CurrentDirectory();
      if (SUCCEEDED(create(current.c_str(), nullptr, IID_IShellItem, &made)) && made)
        item = static_cast<IShellItem*>(made);
    }
  }
  FreeLibrary(shell);
  // The caller takes over the item's single reference; both callers store it straight into a
  // CComPtr, which releases it.
  return item;
}

// The file types of `filters` for SetFileTypes (pointing into them).
std::vector<COMDLG_FILTERSPEC> FileTypes(const std::vector<CFileFilter>& filters) {
  std::vector<COMDLG_FILTERSPEC> types;
  types.reserve(filters.size());
  // The loop variable has to be a reference: c_str() of a copy would dangle after each turn. For
  // the same reason `filters` must not change while the result is in use.
  for (const CFileFilter& f : filters) types.push_back(COMDLG_FILTERSPEC{f.description.c_str(), f.pattern.c_str()});
  return types;
}

// The file-system path of the chosen item split into folder and file;
// false when the dialog has no result or its path cannot be read.
bool ReadResult(IFileDialog* dialog, std::u16string& folder, std::u16string& file) {
  CComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put())) || !item) return false;
  LPWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) {
    // The shell allocates the text with the COM allocator, so CoTaskMemFree is its counterpart on
    // this path as on the normal one.
    if (path) CoTaskMemFree(path);
    return false;
  }
  // SplitChosenPath gets a view into `path`, so the buffer may be freed only after it returns.
  const bool split = SplitChosenPath(path, folder, file);
  CoTaskMemFree(path);
  return split;
}

// The classic dialogs' shared result: the chosen path in `area` split, the
// out file being the dialog's file title.
bool ReadClassicResult(const CClassicFileDialogArea& area, std::u16string& folder, std::u16string& file) {
  std::u16string chosenFolder, chosenFile;
  if (!SplitChosenPath(area.file, chosenFolder, chosenFile)) return false;
  folder = chosenFolder;
  // The split name stands in when the dialog left the title buffer empty.
  file = area.fileTitle[0] ? std::u16string(area.fileTitle) : chosenFile;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- shared

std::u16string CurrentDirectory() {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  // When the buffer is too small the call answers the size it needs instead of a length, so a
  // value of MAX_PATH or more means the buffer holds no usable path.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::u16string(buffer, n);
}

// A pair "Text" and "*.txt" takes 4+1 and 5+1 units, 11 in all, and the closing NUL makes 12. A
// buffer of 12 holds it; with 11 both texts fit, but the final check fails.
bool BuildFilterText(const std::vector<CFileFilter>& filters, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  size_t at = 0;
  const auto put = [&](const std::u16string& text) {
    // `at` never exceeds `size`, so the unsigned subtraction cannot wrap; the added 1 is the
    // text's own NUL.
    if (text.size() + 1 > size - at) return false;
    text.copy(buffer + at, text.size());
    at += text.size();
    buffer[at++] = 0;
    return true;
  };
  for (const CFileFilter& f : filters) {
    if (!put(f.description) || !put(f.pattern)) {
      // Texts already copied are cut off here, so a caller sees an empty filter rather than half a
      // list.
      buffer[0] = 0;
      return false;
    }
  }
  // The closing NUL (with no pair at all, the text is one NUL).
  if (at >= size) {
    buffer[0] = 0;
    return false;
  }
  buffer[at] = 0;
  return true;
}

bool SplitChosenPath(std::u16string_view path, std::u16string& folder, std::u16string& file) {
  // An embedded NUL would end the text early in the C runtime calls below and yield the parts of a
  // shorter path, so it is refused outright.
  if (path.empty() || path.size() >= MAX_PATH || path.find(u'\0') != std::u16string_view::npos) return false;
  // A view need not end in a NUL, which _wsplitpath_s requires; hence the copy.
  const std::u16string text(path);
  WCHAR drive[_MAX_DRIVE] = {};
  WCHAR dir[_MAX_DIR] = {};
  WCHAR name[_MAX_FNAME] = {};
  WCHAR ext[_MAX_EXT] = {};
  if (_wsplitpath_s(text.c_str(), drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, ext, _MAX_EXT) != 0) return false;
  WCHAR joined[MAX_PATH] = {};
  if (_wmakepath_s(joined, MAX_PATH, drive, dir, nullptr, nullptr) != 0) return false;
  // "C:\docs\a.txt" splits into "C:", "\docs\", "a" and ".txt", giving the folder "C:\docs\" and
  // the file "a.txt". Both outputs are assigned only after the two runtime calls have succeeded,
  // which keeps them untouched on failure.
  folder = joined;
  file = std::u16string(name) + ext;
  return true;
}

std::u16string ResolveStartFolder(const std::u16string& folder) {
  // The test is for a colon anywhere in the text, and such a folder is returned without checking
  // that it exists.
  if (folder.find(u':') != std::u16string::npos) return folder;
  const std::u16string current = CurrentDirectory();
  // PathCombineW takes a leading "\" as the root of the current drive but does not read "/" that
  // way, so the single slash is translated first.
  const std::u16string relative = folder == u"/" ? std::u16string(u"\\") : folder;
  WCHAR combined[MAX_PATH] = {};
  if (current.empty() || !PathCombineW(combined, current.c_str(), relative.c_str())) return current;
  std::u16string text = combined;
  std::u16string result;
  result.reserve(text.size());
  size_t i = 0;
  // A network path keeps its leading pair.
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // The pair is written before the loop because the loop would shrink it to one "\" and turn a
    // network path into a path on the current drive.
    result = u"\\\\";
    i = 2;
    while (i < text.size() && IsSeparator(text[i])) ++i;
  }
  for (; i < text.size(); ++i) {
    if (IsSeparator(text[i])) {
      // A separator is added only when the last character is not one: "C:\work\docs//x" becomes
      // "C:\work\docs\x".
      if (result.empty() || result.back() != u'\\') result += u'\\';
    } else {
      result += text[i];
    }
  }
  if (!PathIsDirectoryW(result.c_str())) return current;
  return result;
}

// ---------------------------------------------------------------- CCommOpenFileDlg

CCommOpenFileDlg::CCommOpenFileDlg(HWND owner, Kppf::IDataMgr* dataMgr, bool createFolders)
    : m_owner(owner), m_dataMgr(dataMgr), m_createFolders(createFolders) {}

CCommOpenFileDlg::~CCommOpenFileDlg() = default;

void CCommOpenFileDlg::SetTitle(const std::u16string& title) { m_title = title; }
void CCommOpenFileDlg::SetStartFolder(const std::u16string& folder) { m_startFolder = folder; }
void CCommOpenFileDlg::SetOptions(DWORD options) { m_options = options; }
void CCommOpenFileDlg::AddFilter(const std::u16string& description, const std::u16string& pattern) {
  m_filters.push_back(CFileFilter{description, pattern});
}

bool CCommOpenFileDlg::Show(std::u16string& folder, std::u16string& file) {
  // Must stand before the dialog call: its destructor runs on every way out, after the result has
  // been read.
  CurrentDirectoryKeeper keeper;
  return Kppf::IsWindowsVistaOrLater() ? ShowModern(folder, file) : ShowClassic(folder, file);
}

// Callers here ignore the answer and go on with `folder` as rewritten, so the text matters more
// than the return value. False also covers a folder that was just created successfully.
bool CCommOpenFileDlg::EnsureFolder(std::u16string& folder) {
  if (PathIsDirectoryW(folder.c_str())) return true;
  if (!m_createFolders) {
    folder = CurrentDirectory();
    return false;
  }
  MakeFolderOrFallBack(folder, m_dataMgr);
  return false;
}

bool CCommOpenFileDlg::FillOpenFileName(CClassicFileDialogArea& area) {
  // Works on a copy, so the member keeps what the caller set and a second Show starts from it
  // again.
  std::u16string folder = m_startFolder;
  EnsureFolder(folder);
  // EnsureFolder has already run, so folders may have been created even when a text turns out too
  // long. The record is still untouched on this way out.
  if (!CopyText(m_title, area.title, MAX_PATH) || !CopyText(folder, area.folder, MAX_PATH) ||
      !BuildFilterText(m_filters, area.filter, MAX_PATH))
    return false;
  // The record points into `area` itself, so the area has to stay in place, neither copied nor
  // gone, until the dialog has returned and its result is read.
  OPENFILENAMEW& ofn = area.record;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = m_owner;
  ofn.lpstrFilter = area.filter;
  // The index counts from 1; 0 would select the custom filter instead.
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = area.file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = area.fileTitle;
  ofn.nMaxFileTitle = MAX_PATH;
  ofn.lpstrTitle = area.title;
  ofn.lpstrInitialDir = area.folder;
  ofn.Flags = m_options;
  return true;
}

bool CCommOpenFileDlg::ShowClassic(std::u16string& folder, std::u16string& file) {
  CClassicFileDialogArea area;
  if (!FillOpenFileName(area)) return false;
  BOOL chosen = FALSE;
  {
    // The scope covers the dialog call alone and ends before the result is read.
    CActCtxScope context;
    chosen = GetOpenFileNameW(&area.record);
  }
  if (!chosen) return false;
  return ReadClassicResult(area, folder, file);
}

bool CCommOpenFileDlg::ShowModern(std::u16string& folder, std::u16string& file) {
  CComPtr<IFileDialog> dialog;
  // COM must already be initialised on the calling thread; nothing here does that, and without it
  // the creation fails and the answer is false.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                              dialog.put_void())) ||
      !dialog)
    return false;
  if (!PrepareFileDialog(dialog.get())) return false;
  // A cancelled dialog also comes back as a failure code, so cancel and error look the same to the
  // caller.
  if (FAILED(dialog->Show(m_owner))) return false;
  return ReadResult(dialog.get(), folder, file);
}

bool CCommOpenFileDlg::PrepareFileDialog(IFileDialog* dialog) {
  if (!dialog) return false;
  if (!m_filters.empty()) {
    const std::vector<COMDLG_FILTERSPEC> types = FileTypes(m_filters);
    dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
  }
  std::u16string folder = m_startFolder;
  EnsureFolder(folder);
  // The shell parses full paths, so a relative folder that EnsureFolder accepted has to be
  // completed before an item is made of it.
  folder = ResolveStartFolder(folder);
  CComPtr<IShellItem> item;
  *item.put() = CreateFolderItem(folder, true);
  // Only the folder decides success here; the results of setting types, title and options are not
  // looked at.
  if (!item || FAILED(dialog->SetFolder(item.get()))) return false;
  item.Reset();
  dialog->SetTitle(m_title.c_str());
  dialog->SetOptions(m_options);
  return true;
}

// ---------------------------------------------------------------- CCommSaveFileDlg

CCommSaveFileDlg::CCommSaveFileDlg(HWND owner, Kppf::IDataMgr* dataMgr) : m_owner(owner), m_dataMgr(dataMgr) {}

CCommSaveFileDlg::~CCommSaveFileDlg() = default;

void CCommSaveFileDlg::SetTitle(const std::u16string& title) { m_title = title; }
void CCommSaveFileDlg::SetFileName(const std::u16string& name) { m_fileName = name; }
void CCommSaveFileDlg::SetStartFolder(const std::u16string& folder) { m_startFolder = folder; }
void CCommSaveFileDlg::SetOptions(DWORD options) { m_options = options; }
void CCommSaveFileDlg::AddFilter(const std::u16string& description, const std::u16string& pattern) {
  m_filters.push_back(CFileFilter{description, pattern});
}
void CCommSaveFileDlg::SetDefaultExtension(const std::u16string& extension) { m_defaultExtension = extension; }

bool CCommSaveFileDlg::Show(std::u16string& folder, std::u16string& file) {
  CurrentDirectoryKeeper keeper;
  return Kppf::IsWindowsVistaOrLater() ? ShowModern(folder, file) : ShowClassic(folder, file);
}

bool CCommSaveFileDlg::EnsureFolder(std::u16string& folder) {
  // There is no early exit for an existing folder; the walk then finds every part present and
  // creates nothing. An empty start folder cannot be created and becomes the documents folder.
  MakeFolderOrFallBack(folder, m_dataMgr);
  return true;
}

bool CCommSaveFileDlg::ShowClassic(std::u16string& folder, std::u16string& file) {
  CClassicFileDialogArea area;
  std::u16string start = m_startFolder;
  EnsureFolder(start);
  // The file buffer serves both ways: it carries the proposed name in and the full chosen path
  // out.
  if (!CopyText(m_fileName, area.file, MAX_PATH) || !CopyText(m_title, area.title, MAX_PATH) ||
      !CopyText(start, area.folder, MAX_PATH) || !BuildFilterText(m_filters, area.filter, MAX_PATH))
    return false;
  OPENFILENAMEW& ofn = area.record;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = m_owner;
  ofn.Flags = m_options;
  ofn.lpstrFile = area.file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = area.fileTitle;
  ofn.nMaxFileTitle = MAX_PATH;
  ofn.lpstrTitle = area.title;
  ofn.lpstrInitialDir = area.folder;
  ofn.lpstrFilter = area.filter;
  ofn.nFilterIndex = 1;
  // Null tells the dialog to append nothing. Otherwise the pointer is into the member, which must
  // not change while the dialog is open.
  ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
  BOOL chosen = FALSE;
  {
    CActCtxScope context;
    chosen = GetSaveFileNameW(&ofn);
  }
  if (!chosen) {
    CommDlgExtendedError();
    return false;
  }
  return ReadClassicResult(area, folder, file);
}

bool CCommSaveFileDlg::ShowModern(std::u16string& folder, std::u16string& file) {
  CComPtr<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              dialog.put_void())) ||
      !dialog)
    return false;
  if (!m_filters.empty()) {
    const std::vector<COMDLG_FILTERSPEC> types = FileTypes(m_filters);
    // Unlike the open dialog's preparation, each setting refused here ends the method before
    // anything is shown.
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data()))) return false;
  }
  if (!m_defaultExtension.empty() && FAILED(dialog->SetDefaultExtension(m_defaultExtension.c_str()))) return false;
  std::u16string start = m_startFolder;
  EnsureFolder(start);
  {
    // The block releases the item before the dialog opens. No retry with the current directory is
    // asked for, so a folder without a shell item means no dialog and the answer false.
    CComPtr<IShellItem> item;
    *item.put() = CreateFolderItem(start, false);
    if (!item || FAILED(dialog->SetFolder(item.get()))) return false;
  }
  if (FAILED(dialog->SetTitle(m_title.c_str()))) return false;
  if (!m_fileName.empty() && FAILED(dialog->SetFileName(m_fileName.c_str()))) return false;
  if (FAILED(dialog->Show(m_owner))) return false;
  return ReadResult(dialog.get(), folder, file);
}

}  // namespace sheetui
