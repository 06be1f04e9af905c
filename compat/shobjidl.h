// The shell's file dialogs and shell items without a screen.
//
// CoCreateInstance (compat/combase.h) makes the dialogs of the classes
// CLSID_FileOpenDialog and CLSID_FileSaveDialog (CLSCTX_INPROC_SERVER),
// which every System registers in its COM runtime when it is made. A
// dialog keeps what it is told (file types, folder, title, options, file
// name, default extension); Show records the call in the current System's
// file-dialog desk (compat/testing/file_dialog.h) and answers from the
// scripted user's next "file" answer, as the classic dialogs of
// compat/commdlg.h do: a path, which GetResult then gives as a shell item,
// or cancel. A relative scripted name is taken from the folder set with
// SetFolder (SetDefaultFolder's when none; the current directory when
// neither); when the file name has no "." the default extension is
// appended whole. The user confirmed whatever the dialog asked on the way.
//
// Shell items stand for file-system paths only. SHCreateItemFromParsingName
// makes one; the stand-in's "Shell32.dll" (compat/module.h) exports it,
// for callers that bind it at run time.
//
// Only what the callers of the dialogs use does anything; the other
// methods answer E_NOTIMPL, as each says below.
#pragma once

#include "compat/combase.h"
#include "compat/unknwn.h"
#include "compat/win_types.h"

// Interfaces named by the methods below that the stand-in does not offer.
struct IBindCtx;
struct IFileDialogEvents;
struct IShellItemFilter;
struct IShellItemArray;
struct IPropertyStore;
struct IPropertyDescriptionList;
struct IFileOperationProgressSink;

// How GetDisplayName names an item.
enum SIGDN : int {
  SIGDN_NORMALDISPLAY = 0x00000000,
  SIGDN_PARENTRELATIVEPARSING = static_cast<int>(0x80018001u),
  SIGDN_DESKTOPABSOLUTEPARSING = static_cast<int>(0x80028000u),
  SIGDN_PARENTRELATIVEEDITING = static_cast<int>(0x80031001u),
  SIGDN_DESKTOPABSOLUTEEDITING = static_cast<int>(0x8004C000u),
  SIGDN_FILESYSPATH = static_cast<int>(0x80058000u),
  SIGDN_URL = static_cast<int>(0x80068000u),
  SIGDN_PARENTRELATIVEFORADDRESSBAR = static_cast<int>(0x8007C001u),
  SIGDN_PARENTRELATIVE = static_cast<int>(0x80080001u),
  SIGDN_PARENTRELATIVEFORUI = static_cast<int>(0x80094001u),
};

using SFGAOF = ULONG;
using SICHINTF = DWORD;

// The dialogs' options (FILEOPENDIALOGOPTIONS).
using FILEOPENDIALOGOPTIONS = DWORD;
constexpr DWORD FOS_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD FOS_STRICTFILETYPES = 0x00000004;
constexpr DWORD FOS_NOCHANGEDIR = 0x00000008;
constexpr DWORD FOS_PICKFOLDERS = 0x00000020;
constexpr DWORD FOS_FORCEFILESYSTEM = 0x00000040;
constexpr DWORD FOS_ALLNONSTORAGEITEMS = 0x00000080;
constexpr DWORD FOS_NOVALIDATE = 0x00000100;
constexpr DWORD FOS_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD FOS_PATHMUSTEXIST = 0x00000800;
constexpr DWORD FOS_FILEMUSTEXIST = 0x00001000;
constexpr DWORD FOS_CREATEPROMPT = 0x00002000;
constexpr DWORD FOS_SHAREAWARE = 0x00004000;
constexpr DWORD FOS_NOREADONLYRETURN = 0x00008000;
constexpr DWORD FOS_NOTESTFILECREATE = 0x00010000;
constexpr DWORD FOS_HIDEMRUPLACES = 0x00020000;
constexpr DWORD FOS_HIDEPINNEDPLACES = 0x00040000;
constexpr DWORD FOS_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD FOS_OKBUTTONNEEDSINTERACTION = 0x00200000;
constexpr DWORD FOS_DONTADDTORECENT = 0x02000000;
constexpr DWORD FOS_FORCESHOWHIDDEN = 0x10000000;
constexpr DWORD FOS_DEFAULTNOMINIMODE = 0x20000000;
constexpr DWORD FOS_FORCEPREVIEWPANEON = 0x40000000;
constexpr DWORD FOS_SUPPORTSTREAMABLEITEMS = 0x80000000u;

// The options a new dialog has, as on the platform.
constexpr DWORD kFileOpenDialogDefaultOptions = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
constexpr DWORD kFileSaveDialogDefaultOptions =
    FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;

// AddPlace's positions.
enum FDAP : int { FDAP_BOTTOM = 0, FDAP_TOP = 1 };

// One file type of SetFileTypes: a description and a pattern ("*.bmp").
struct COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
};

// {43826D1E-E718-42EE-BC55-A1E261C37BFE}
inline constexpr IID IID_IShellItem = {0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
// {B4DB1657-70D7-485E-8E3E-6FCB5A5C1802}
inline constexpr IID IID_IModalWindow = {0xB4DB1657, 0x70D7, 0x485E, {0x8E, 0x3E, 0x6F, 0xCB, 0x5A, 0x5C, 0x18, 0x02}};
// {42F85136-DB7E-439C-85F1-E4075D135FC8}
inline constexpr IID IID_IFileDialog = {0x42F85136, 0xDB7E, 0x439C, {0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8}};
// {D57C7288-D4AD-4768-BE02-9D969532D960}
inline constexpr IID IID_IFileOpenDialog = {
    0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
// {84BCCD23-5FDE-4CDB-AEA4-AF64B83D78AB}
inline constexpr IID IID_IFileSaveDialog = {
    0x84BCCD23, 0x5FDE, 0x4CDB, {0xAE, 0xA4, 0xAF, 0x64, 0xB8, 0x3D, 0x78, 0xAB}};
// {DC1C5A9C-E88A-4DDE-A5A1-60F82A20AEF7}
inline constexpr CLSID CLSID_FileOpenDialog = {
    0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
// {C0B4E2F3-BA21-4773-8DBA-335EC946EB8B}
inline constexpr CLSID CLSID_FileSaveDialog = {
    0xC0B4E2F3, 0xBA21, 0x4773, {0x8D, 0xBA, 0x33, 0x5E, 0xC9, 0x46, 0xEB, 0x8B}};

// A file or folder of the file system.
struct IShellItem : IUnknown {
  // E_NOTIMPL.
  virtual HRESULT BindToHandler(IBindCtx* bindContext, REFGUID handler, REFIID iid, void** object) = 0;
  // E_NOTIMPL.
  virtual HRESULT GetParent(IShellItem** parent) = 0;
  // The item's name into *name, in memory of CoTaskMemAlloc that the
  // caller frees with CoTaskMemFree: SIGDN_FILESYSPATH,
  // SIGDN_DESKTOPABSOLUTEPARSING and SIGDN_DESKTOPABSOLUTEEDITING give the
  // full path, SIGDN_NORMALDISPLAY and the SIGDN_PARENTRELATIVE... forms its
  // last part (a drive's root: the path). E_INVALIDARG (and *name null)
  // for SIGDN_URL and other values, E_POINTER for a null `name`.
  virtual HRESULT GetDisplayName(SIGDN form, LPWSTR* name) = 0;
  // E_NOTIMPL.
  virtual HRESULT GetAttributes(SFGAOF mask, SFGAOF* attributes) = 0;
  // E_NOTIMPL.
  virtual HRESULT Compare(IShellItem* other, SICHINTF hint, int* order) = 0;

 protected:
  ~IShellItem() = default;
};

struct IModalWindow : IUnknown {
  // Shows the dialog owned by `owner` (may be null) and returns when the
  // user closed it: S_OK for a chosen item, HRESULT_FROM_WIN32(
  // ERROR_CANCELLED) when cancelled or when the scripted user had no answer
  // or one the dialog would refuse (as the classic dialogs, see
  // compat/commdlg.h; with FOS_PICKFOLDERS the path must name a folder that
  // exists), the latter with a failure record. Without FOS_NOCHANGEDIR the
  // chosen item's folder becomes the current directory. Every call is
  // recorded.
  virtual HRESULT Show(HWND owner) = 0;

 protected:
  ~IModalWindow() = default;
};

struct IFileDialog : IModalWindow {
  // The file types offered, copied; once per dialog (E_UNEXPECTED the
  // second time). E_INVALIDARG for none, a null array or a null text.
  virtual HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) = 0;
  // The type shown, 1 first (1 unless set); after Show the type chosen.
  virtual HRESULT SetFileTypeIndex(UINT index) = 0;
  virtual HRESULT GetFileTypeIndex(UINT* index) = 0;
  // E_NOTIMPL: there are no events.
  virtual HRESULT Advise(IFileDialogEvents* events, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  // Replace and read the options (a new dialog has the default options
  // above).
  virtual HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) = 0;
  virtual HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) = 0;
  // The folder shown when no folder was set; the folder shown. Both take
  // any shell item with a file-system path (E_INVALIDARG otherwise).
  virtual HRESULT SetDefaultFolder(IShellItem* folder) = 0;
  virtual HRESULT SetFolder(IShellItem* folder) = 0;
  // An item of the folder set (E_FAIL when none was set).
  virtual HRESULT GetFolder(IShellItem** folder) = 0;
  // E_NOTIMPL: there is no selection outside Show.
  virtual HRESULT GetCurrentSelection(IShellItem** item) = 0;
  // The proposed file name (null: none); GetFileName gives it in task
  // memory (after Show, the name chosen), E_FAIL when there is none.
  virtual HRESULT SetFileName(LPCWSTR name) = 0;
  virtual HRESULT GetFileName(LPWSTR* name) = 0;
  // Texts that are recorded with each Show.
  virtual HRESULT SetTitle(LPCWSTR title) = 0;
  virtual HRESULT SetOkButtonLabel(LPCWSTR text) = 0;
  virtual HRESULT SetFileNameLabel(LPCWSTR label) = 0;
  // The item chosen by the last Show (one reference for the caller);
  // E_UNEXPECTED when no Show chose one.
  virtual HRESULT GetResult(IShellItem** item) = 0;
  // S_OK: the places bar is not shown, so a place changes nothing.
  virtual HRESULT AddPlace(IShellItem* item, FDAP where) = 0;
  // The extension appended to a chosen name that has none (without "."; a
  // leading "." is dropped; null: none).
  virtual HRESULT SetDefaultExtension(LPCWSTR extension) = 0;
  // E_UNEXPECTED: only an event handler could close a shown dialog.
  virtual HRESULT Close(HRESULT result) = 0;
  // S_OK: the stand-in keeps no per-client state between dialogs.
  virtual HRESULT SetClientGuid(REFGUID guid) = 0;
  virtual HRESULT ClearClientData() = 0;
  // E_NOTIMPL.
  virtual HRESULT SetFilter(IShellItemFilter* filter) = 0;

 protected:
  ~IFileDialog() = default;
};

struct IFileOpenDialog : IFileDialog {
  // E_NOTIMPL: a choice is always one item (GetResult).
  virtual HRESULT GetResults(IShellItemArray** items) = 0;
  virtual HRESULT GetSelectedItems(IShellItemArray** items) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

struct IFileSaveDialog : IFileDialog {
  // The item proposed: its folder becomes the folder shown and its name
  // the proposed file name.
  virtual HRESULT SetSaveAsItem(IShellItem* item) = 0;
  // E_NOTIMPL: there are no property stores.
  virtual HRESULT SetProperties(IPropertyStore* store) = 0;
  virtual HRESULT SetCollectedProperties(IPropertyDescriptionList* list, BOOL appendDefault) = 0;
  virtual HRESULT GetProperties(IPropertyStore** store) = 0;
  virtual HRESULT ApplyProperties(IShellItem* item, IPropertyStore* store, HWND owner,
                                  IFileOperationProgressSink* sink) = 0;

 protected:
  ~IFileSaveDialog() = default;
};

extern "C" {
// A shell item of the file or folder `path` (a drive or UNC path; "/" is
// taken as "\", a final "\" dropped except at a drive's root) through the
// interface `iid` (IID_IShellItem or IID_IUnknown), one reference for the
// caller. E_POINTER for a null `object`, otherwise *object is cleared
// first: E_INVALIDARG for a null, empty or relative path,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when nothing of that path
// exists, E_NOINTERFACE for another interface. `bindContext` is not used.
KP_API HRESULT SHCreateItemFromParsingName(LPCWSTR path, IBindCtx* bindContext, REFIID iid, void** object);
}
// Its type, for GetProcAddress.
using PFN_SHCreateItemFromParsingName = HRESULT (*)(LPCWSTR, IBindCtx*, REFIID, void**);
