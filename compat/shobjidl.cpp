/*
 * Provides shell items and the open and save file dialogs as COM objects that show no window of
 * their own: Show collects the dialog's settings into a FileDialogCall, gets the choice from
 * compat::filedialog::Ask and records the call with the current System's desk. A choice becomes a
 * ShellItem that GetResult hands out. Objects start with a count of zero, so whoever creates one
 * must take the first reference before passing it on. RegisterFileDialogClasses makes the dialogs
 * known to the COM runtime, and a load-time initialiser does the same for the SHELL32.dll exports.
 */
#include "compat/shobjidl.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/fileapi.h"
#include "compat/file_dialog_answer.h"
#include "compat/shell_files.h"
#include "compat/testing/combase.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"

namespace {

// Copies `text` into task memory for the caller.
HRESULT TaskText(std::u16string_view text, LPWSTR* out) {
  // One unit more than the text for the NUL. The caller frees the block with CoTaskMemFree; when
  // the allocation fails `*out` is not written.
  auto* block = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!block) return E_OUTOFMEMORY;
  text.copy(block, text.size());
  block[text.size()] = 0;
  *out = block;
  return S_OK;
}

// An item is just an unchanging path with a reference count. The private destructor keeps it off
// the stack and leaves Release as the way to end it.
class ShellItem final : public IShellItem {
 public:
  explicit ShellItem(std::u16string path) : path_(std::move(path)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellItem) {
      *object = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because `refs_` is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT BindToHandler(IBindCtx*, REFGUID, REFIID, void** object) override {
    // The unsupported methods still clear their output, so a caller that ignores the result does
    // not use a stale pointer.
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetParent(IShellItem** parent) override {
    if (parent) *parent = nullptr;
    return E_NOTIMPL;
  }
  // Forms that stand for a full path get `path_`; those relative to the parent get the last name,
  // or the whole path when NameOf finds none. The text is a new task-memory block each time.
  HRESULT GetDisplayName(SIGDN form, LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    switch (form) {
      case SIGDN_FILESYSPATH:
      case SIGDN_DESKTOPABSOLUTEPARSING:
      case SIGDN_DESKTOPABSOLUTEEDITING:
        return TaskText(path_, name);
      case SIGDN_NORMALDISPLAY:
      case SIGDN_PARENTRELATIVEPARSING:
      case SIGDN_PARENTRELATIVEEDITING:
      case SIGDN_PARENTRELATIVEFORADDRESSBAR:
      case SIGDN_PARENTRELATIVE:
      case SIGDN_PARENTRELATIVEFORUI: {
        const std::u16string_view last = compat::filedialog::NameOf(path_);
        return TaskText(last.empty() ? std::u16string_view(path_) : last, name);
      }
      default:
        return E_INVALIDARG;
    }
  }
  HRESULT GetAttributes(SFGAOF, SFGAOF* attributes) override {
    if (attributes) *attributes = 0;
    return E_NOTIMPL;
  }
  HRESULT Compare(IShellItem*, SICHINTF, int* order) override {
    if (order) *order = 0;
    return E_NOTIMPL;
  }

 private:
  ~ShellItem() = default;
  const std::u16string path_;
  std::atomic<ULONG> refs_{0};
};

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// `path` in the form shell items keep: "\" separators, no final "\"
// except at a drive's root; nullopt for a path that is not a full one.
std::optional<std::u16string> ItemPath(LPCWSTR text) {
  if (!text || !*text) return std::nullopt;
  std::u16string path(text);
  // Done first, so the tests below need to know one separator only: "C:/Data/" is accepted and
  // ends up as "C:\Data".
  std::replace(path.begin(), path.end(), u'/', u'\\');
  const bool drive = path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && path[2] == u'\\';
  // The third unit must start a server name, so "\\\x" is refused.
  const bool unc = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
  if (!drive && !unc) return std::nullopt;
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  return path;
}

// An item of `path` for the caller (one reference).
IShellItem* NewItem(std::u16string path) {
  IShellItem* item = new ShellItem(std::move(path));
  // Raises the count from 0 to 1; that reference belongs to the caller, who must release it.
  item->AddRef();
  return item;
}

// The file-system path of any shell item; nullopt when it has none.
std::optional<std::u16string> PathOf(IShellItem* item) {
  if (!item) return std::nullopt;
  LPWSTR text = nullptr;
  // Goes through the interface, so items of other classes work too. The returned text is ours to
  // free once it has been copied.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &text)) || !text) return std::nullopt;
  std::u16string path(text);
  CoTaskMemFree(text);
  return path;
}

// The dialogs: one class per interface, the IFileDialog part shared.
template <class Interface>
class FileDialog : public Interface {
 public:
  // `iid` is the derived interface, which lets the shared QueryInterface answer for the open and
  // the save dialog alike.
  FileDialog(bool save, const IID& iid, DWORD options) : save_(save), iid_(iid), options_(options) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog || iid == iid_) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Runs one round of the dialog. The settings are copied into `call`, which is recorded whether
  // or not a choice was made; the dialog's own state changes only when there is one.
  HRESULT Show(HWND owner) override {
    compat::FileDialogCall call;
    call.function = save_ ? "IFileSaveDialog::Show" : "IFileOpenDialog::Show";
    call.save = save_;
    call.owner = owner;
    call.title = title_;
    // A folder from SetFolder wins over the default folder.
    call.folder = folder_.empty() ? defaultFolder_ : folder_;
    call.fileName = fileName_;
    call.filters = filters_;
    call.filterIndex = filterIndex_;
    call.flags = options_;
    call.defaultExtension = defaultExtension_;
    call.okButtonLabel = okButtonLabel_;
    call.fileNameLabel = fileNameLabel_;

    compat::filedialog::Rules rules;
    rules.fileMustExist = (options_ & FOS_FILEMUSTEXIST) != 0;
    // Requiring the file implies requiring its folder, so either option sets this rule.
    rules.pathMustExist = (options_ & (FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST)) != 0;
    rules.pickFolders = (options_ & FOS_PICKFOLDERS) != 0;
    const std::optional<compat::filedialog::Choice> choice = compat::filedialog::Ask(call, call.folder, rules);
    compat::FileDialogDesk& desk = compat::System::Current().fileDialogs();
    if (!choice) {
      // Stored before the call is moved into the desk; the return below spells the value out again
      // rather than read a moved-from object.
      call.result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
      desk.Record(std::move(call));
      return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
    call.path = choice->path;
    call.chosenFilterIndex = choice->filterIndex;
    call.result = S_OK;
    // Kept so that GetFileTypeIndex and GetFileName report the choice, and the next Show starts
    // from it.
    filterIndex_ = choice->filterIndex;
    fileName_ = std::u16string(compat::filedialog::NameOf(choice->path));
    // Gives up only the dialog's own reference to the earlier result; a caller that got it from
    // GetResult still holds another.
    if (result_) result_->Release();
    result_ = NewItem(choice->path);
    // The current directory follows the choice unless the options forbid it.
    if (!(options_ & FOS_NOCHANGEDIR)) compat::filedialog::ChangeToFolderOf(choice->path);
    desk.Record(std::move(call));
    return S_OK;
  }

  HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override {
    // The types can be set once per dialog. A call that fails below does not count, so it may be
    // repeated with valid types.
    if (typesSet_) return E_UNEXPECTED;
    if (count == 0 || !types) return E_INVALIDARG;
    // Collected in a local first, so that a bad entry halfway leaves `filters_` as it was.
    std::vector<compat::FileFilter> filters;
    for (UINT i = 0; i < count; ++i) {
      if (!types[i].pszName || !types[i].pszSpec) return E_INVALIDARG;
      filters.push_back(compat::FileFilter{types[i].pszName, types[i].pszSpec});
    }
    filters_ = std::move(filters);
    typesSet_ = true;
    return S_OK;
  }
  HRESULT SetFileTypeIndex(UINT index) override {
    // Stored as given, without a check against the number of filters.
    filterIndex_ = index;
    return S_OK;
  }
  HRESULT GetFileTypeIndex(UINT* index) override {
    if (!index) return E_POINTER;
    *index = filterIndex_;
    return S_OK;
  }
  HRESULT Advise(IFileDialogEvents*, DWORD* cookie) override {
    if (cookie) *cookie = 0;
    return E_NOTIMPL;
  }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override {
    // Replaces the whole set; to add a flag, callers start from GetOptions, or the default options
    // are lost.
    options_ = options;
    return S_OK;
  }
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override {
    if (!options) return E_POINTER;
    *options = options_;
    return S_OK;
  }
  HRESULT SetDefaultFolder(IShellItem* folder) override { return SetPath(folder, defaultFolder_); }
  HRESULT SetFolder(IShellItem* folder) override { return SetPath(folder, folder_); }
  HRESULT GetFolder(IShellItem** folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    // The same preference as in Show, so callers see the folder that Show would pass on.
    const std::u16string& shown = folder_.empty() ? defaultFolder_ : folder_;
    if (shown.empty()) return E_FAIL;
    *folder = NewItem(shown);
    return S_OK;
  }
  HRESULT GetCurrentSelection(IShellItem** item) override {
    if (item) *item = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetFileName(LPCWSTR name) override {
    // Null clears the name, as it does for the title, the labels and the default extension.
    fileName_ = name ? name : u"";
    return S_OK;
  }
  HRESULT GetFileName(LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (fileName_.empty()) return E_FAIL;
    return TaskText(fileName_, name);
  }
  HRESULT SetTitle(LPCWSTR title) override {
    title_ = title ? title : u"";
    return S_OK;
  }
  HRESULT SetOkButtonLabel(LPCWSTR text) override {
    okButtonLabel_ = text ? text : u"";
    return S_OK;
  }
  HRESULT SetFileNameLabel(LPCWSTR label) override {
    fileNameLabel_ = label ? label : u"";
    return S_OK;
  }
  HRESULT GetResult(IShellItem** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Fails until a Show has ended with a choice. A later cancelled Show leaves the earlier result
    // in place.
    if (!result_) return E_UNEXPECTED;
    // The caller gets a reference of its own, separate from the one the dialog keeps.
    result_->AddRef();
    *item = result_;
    return S_OK;
  }
  // The place is accepted but not kept.
  HRESULT AddPlace(IShellItem* item, FDAP) override { return item ? S_OK : E_INVALIDARG; }
  HRESULT SetDefaultExtension(LPCWSTR extension) override {
    defaultExtension_ = extension ? extension : u"";
    // Stored without its dot: ".bmp" and "bmp" both give "bmp". Only one leading dot is removed.
    if (!defaultExtension_.empty() && defaultExtension_[0] == u'.') defaultExtension_.erase(0, 1);
    return S_OK;
  }
  HRESULT Close(HRESULT) override { return E_UNEXPECTED; }
  HRESULT SetClientGuid(REFGUID) override { return S_OK; }
  HRESULT ClearClientData() override { return S_OK; }
  HRESULT SetFilter(IShellItemFilter*) override { return E_NOTIMPL; }

 protected:
  // Virtual because Release deletes through this base class and the derived destructor has to run.
  virtual ~FileDialog() {
    if (result_) result_->Release();
  }

 private:
  // Copies the item's path and keeps no reference to the item. On failure `into` keeps its old
  // value.
  static HRESULT SetPath(IShellItem* item, std::u16string& into) {
    const std::optional<std::u16string> path = PathOf(item);
    if (!path) return E_INVALIDARG;
    into = *path;
    return S_OK;
  }

  const bool save_;
  // The one interface id that differs between the two dialogs.
  const IID iid_;
  std::atomic<ULONG> refs_{0};
  DWORD options_;
  bool typesSet_ = false;
  std::vector<compat::FileFilter> filters_;
  // Filter indexes count from 1 on the platform, so this is the first filter.
  UINT filterIndex_ = 1;
  std::u16string title_;
  std::u16string folder_;
  std::u16string defaultFolder_;
  std::u16string fileName_;
  std::u16string defaultExtension_;
  std::u16string okButtonLabel_;
  std::u16string fileNameLabel_;
  // Owns one reference, or is null before the first choice.
  IShellItem* result_ = nullptr;
};

class FileOpenDialog final : public FileDialog<IFileOpenDialog> {
 public:
  FileOpenDialog() : FileDialog(false, IID_IFileOpenDialog, kFileOpenDialogDefaultOptions) {}
  HRESULT GetResults(IShellItemArray** items) override {
    if (items) *items = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetSelectedItems(IShellItemArray** items) override {
    if (items) *items = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~FileOpenDialog() override = default;
};

class FileSaveDialog final : public FileDialog<IFileSaveDialog> {
 public:
  FileSaveDialog() : FileDialog(true, IID_IFileSaveDialog, kFileSaveDialogDefaultOptions) {}
  // Splits the item's path into the folder and the file name that the dialog starts with.
  HRESULT SetSaveAsItem(IShellItem* item) override {
    const std::optional<std::u16string> path = PathOf(item);
    if (!path) return E_INVALIDARG;
    // For "C:\Data\a.bmp" the last "\" is at 7, giving "C:\Data" and "a.bmp"; for "C:\a.bmp" it is
    // at 2, and the folder is "C:\".
    const size_t slash = path->rfind(u'\\');
    // A path that ends in "\", such as a drive's root, has no file name to offer.
    if (slash == std::u16string::npos || slash + 1 == path->size()) return E_INVALIDARG;
    // A drive's root keeps its "\".
    const size_t folderEnd = slash == 2 ? 3 : slash;
    IShellItem* folder = NewItem(path->substr(0, folderEnd));
    const HRESULT hr = SetFolder(folder);
    // SetFolder has copied the path, so the temporary item can go whatever the outcome.
    folder->Release();
    if (FAILED(hr)) return hr;
    return SetFileName(path->substr(slash + 1).c_str());
  }
  HRESULT SetProperties(IPropertyStore*) override { return E_NOTIMPL; }
  HRESULT SetCollectedProperties(IPropertyDescriptionList*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetProperties(IPropertyStore** store) override {
    if (store) *store = nullptr;
    return E_NOTIMPL;
  }
  HRESULT ApplyProperties(IShellItem*, IPropertyStore*, HWND, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }

 private:
  ~FileSaveDialog() override = default;
};

// Class factory for both dialogs. The reference held around QueryInterface decides the object's
// fate: on success the caller's one remains, on failure Release drops the last one and deletes the
// dialog.
template <class Dialog>
HRESULT MakeDialog(REFIID iid, void** object) {
  Dialog* made = new Dialog;
  made->AddRef();
  const HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

// The initialiser runs while the module's static objects are set up, for its side effect; the
// value itself is not needed.
[[maybe_unused]] const bool g_registered = [] {
  // The file name as the platform spells it: callers compare the module's
  // base name exactly (the shell's own windows are told by it).
  compat::RegisterBuiltinModule("SHELL32.dll",
                                {
                                    {"SHCreateDirectoryExW", compat::ExportOf(&SHCreateDirectoryExW)},
                                    {"SHCreateItemFromParsingName", compat::ExportOf(&SHCreateItemFromParsingName)},
                                    {"SHGetFolderPathW", compat::ExportOf(&SHGetFolderPathW)},
                                });
  return true;
}();

}  // namespace

namespace compat {

// Each class id is tied to the MakeDialog instance that builds its dialog.
void RegisterFileDialogClasses(ComRuntime& com) {
  com.RegisterClass(CLSID_FileOpenDialog, CLSCTX_INPROC_SERVER, &MakeDialog<FileOpenDialog>);
  com.RegisterClass(CLSID_FileSaveDialog, CLSCTX_INPROC_SERVER, &MakeDialog<FileSaveDialog>);
}

}  // namespace compat

extern "C" HRESULT SHCreateItemFromParsingName(LPCWSTR path, IBindCtx*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::optional<std::u16string> itemPath = ItemPath(path);
  if (!itemPath) return E_INVALIDARG;
  // The path has to exist, as a file or a folder. Whatever error the lookup had, the caller gets
  // ERROR_FILE_NOT_FOUND.
  if (GetFileAttributesW(itemPath->c_str()) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  IShellItem* item = NewItem(*itemPath);
  const HRESULT hr = item->QueryInterface(iid, object);
  // Drops the creation reference: the item lives on if `iid` was supported and is deleted here if
  // not.
  item->Release();
  return hr;
}
