// The system's open and save dialogs for the settings that name files
// (watermark pictures, exported favorites, colour profiles, form files).
// On Windows Vista or later the shell's file dialog shows (IFileOpenDialog,
// IFileSaveDialog); before, the classic common dialog (GetOpenFileNameW,
// GetSaveFileNameW) in the module's activation context. Either gives the
// chosen file as its folder (drive and directory, ending in "\") and its
// file name (name and extension).
//
// Before the dialog opens its start folder is made to exist: missing
// folders are created; when that fails the user's documents folder is shown
// instead (or, for an open dialog that may not create folders, the current
// directory).
//
// Whatever the dialog or the user did, Show leaves the process's current
// directory as it found it. A title, start folder or filter list that the
// classic dialog's 260-character buffers cannot hold is refused (Show
// answers false, nothing is shown), never cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compat/commdlg.h"
#include "compat/shobjidl.h"
#include "compat/windows.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// One file type a dialog offers.
struct CFileFilter {
  std::u16string description;
  std::u16string pattern;
};

// The classic dialog's record and the buffers it points to.
struct CClassicFileDialogArea {
  OPENFILENAMEW record{};
  WCHAR file[MAX_PATH]{};
  WCHAR fileTitle[MAX_PATH]{};
  WCHAR title[MAX_PATH]{};
  WCHAR folder[MAX_PATH]{};
  WCHAR filter[MAX_PATH]{};
};

// The options a new open dialog has: OFN_HIDEREADONLY, OFN_PATHMUSTEXIST,
// OFN_FILEMUSTEXIST.
constexpr DWORD kOpenFileDialogOptions = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

class CCommOpenFileDlg {
 public:
  // `owner` owns the dialog; `dataMgr` (may be null, not owned) names the
  // model whose documents folder is the fall-back. With `createFolders`
  // off a missing start folder gives way to the current directory.
  CCommOpenFileDlg(HWND owner, Kppf::IDataMgr* dataMgr, bool createFolders = false);
  CCommOpenFileDlg(const CCommOpenFileDlg&) = delete;
  CCommOpenFileDlg& operator=(const CCommOpenFileDlg&) = delete;
  virtual ~CCommOpenFileDlg();

  virtual void SetTitle(const std::u16string& title);
  virtual void SetStartFolder(const std::u16string& folder);
  // The classic dialog's OFN flags, which the shell dialog takes as its FOS
  // options.
  virtual void SetOptions(DWORD options);
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern);
  // The dialog (ShowModern on Windows Vista or later, else ShowClassic):
  // true with the chosen file's folder and name; false, both untouched,
  // when the user cancelled or the dialog could not be shown.
  virtual bool Show(std::u16string& folder, std::u16string& file);
  // `folder` made to exist. True when it is a directory already. Otherwise,
  // without creating folders, it becomes the current directory; with,
  // every part of it up to each "\" and then the whole is created where it
  // is missing, and when one cannot be, `folder` becomes the documents
  // folder. False in these cases.
  virtual bool EnsureFolder(std::u16string& folder);
  // GetOpenFileNameW over FillOpenFileName's record; the out file is the
  // chosen file's title.
  virtual bool ShowClassic(std::u16string& folder, std::u16string& file);
  // The shell's open dialog, prepared by PrepareFileDialog. A path that
  // cannot be read from the chosen item answers false.
  virtual bool ShowModern(std::u16string& folder, std::u16string& file);
  // The classic record: its size, owner, filter text (the first type
  // shown), file and file-title buffers, title, start folder (after
  // EnsureFolder) and the options as flags. False when the title, the
  // start folder or the filter text does not fit its buffer.
  virtual bool FillOpenFileName(CClassicFileDialogArea& area);
  // The shell dialog's file types, start folder (after EnsureFolder; a
  // relative one taken from the current directory, the current directory
  // when that is no folder), title and options. False when no shell item
  // of the folder (nor of the current directory) can be made or the dialog
  // refuses it.
  virtual bool PrepareFileDialog(IFileDialog* dialog);

  HWND GetOwner() const { return m_owner; }
  const std::u16string& GetTitle() const { return m_title; }
  const std::u16string& GetStartFolder() const { return m_startFolder; }
  const std::vector<CFileFilter>& GetFilters() const { return m_filters; }
  DWORD GetOptions() const { return m_options; }
  bool CreatesFolders() const { return m_createFolders; }

 protected:
  HWND m_owner;
  Kppf::IDataMgr* m_dataMgr;
  std::u16string m_title;
  std::u16string m_startFolder;
  std::vector<CFileFilter> m_filters;
  DWORD m_options = kOpenFileDialogOptions;
  bool m_createFolders;
};

class CCommSaveFileDlg {
 public:
  CCommSaveFileDlg(HWND owner, Kppf::IDataMgr* dataMgr);
  CCommSaveFileDlg(const CCommSaveFileDlg&) = delete;
  CCommSaveFileDlg& operator=(const CCommSaveFileDlg&) = delete;
  virtual ~CCommSaveFileDlg();

  virtual void SetTitle(const std::u16string& title);
  // The name proposed in the dialog; none when empty.
  virtual void SetFileName(const std::u16string& name);
  virtual void SetStartFolder(const std::u16string& folder);
  // The classic dialog's OFN flags (the shell dialog keeps its own).
  virtual void SetOptions(DWORD options);
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern);
  // Appended by the dialog to a name typed without one; none when empty.
  virtual void SetDefaultExtension(const std::u16string& extension);
  // As CCommOpenFileDlg::Show.
  virtual bool Show(std::u16string& folder, std::u16string& file);
  // Every missing part of `folder` created, as the open dialog does; a
  // folder that cannot be made gives way to the documents folder. True.
  virtual bool EnsureFolder(std::u16string& folder);
  // GetSaveFileNameW; a proposed name that does not fit the file buffer is
  // refused as the other texts are.
  virtual bool ShowClassic(std::u16string& folder, std::u16string& file);
  // The shell's save dialog: file types, default extension, the start
  // folder (after EnsureFolder) as a shell item, title and proposed name.
  virtual bool ShowModern(std::u16string& folder, std::u16string& file);

  const std::u16string& GetTitle() const { return m_title; }
  const std::u16string& GetFileName() const { return m_fileName; }
  const std::u16string& GetStartFolder() const { return m_startFolder; }
  const std::u16string& GetDefaultExtension() const { return m_defaultExtension; }
  const std::vector<CFileFilter>& GetFilters() const { return m_filters; }
  DWORD GetOptions() const { return m_options; }

 protected:
  HWND m_owner;
  Kppf::IDataMgr* m_dataMgr;
  std::u16string m_title;
  std::u16string m_fileName;
  std::u16string m_startFolder;
  std::u16string m_defaultExtension;
  std::vector<CFileFilter> m_filters;
  DWORD m_options = 0;
};

// ---- What both dialogs share, for their callers' tests.

// The classic filter text of `filters` into `buffer` of `size` units: each
// description and pattern ended by a NUL, one more NUL after the last.
// False, `buffer` emptied, when it does not fit.
bool BuildFilterText(const std::vector<CFileFilter>& filters, WCHAR* buffer, size_t size);
// A chosen file's full path split into its folder (drive and directory,
// ending in a separator) and its name with its extension. False, both
// untouched, for a path whose parts do not fit the runtime's path buffers.
bool SplitChosenPath(std::u16string_view path, std::u16string& folder, std::u16string& file);
// A start folder without a drive (no ":") made a full one: exactly "/" is
// the root; it is joined to the current directory and every run of "/" and
// "\" becomes one "\" (a leading "\\" of a network path stays). A result
// that is no folder, or that cannot be joined, gives the current directory.
// A folder with a drive is answered as it is.
std::u16string ResolveStartFolder(const std::u16string& folder);
// The current directory, empty when it cannot be read into MAX_PATH units.
std::u16string CurrentDirectory();

}  // namespace sheetui
