// The classic common file dialogs without a screen: GetOpenFileNameW and
// GetSaveFileNameW record each call in the current System's file-dialog
// desk (compat/testing/file_dialog.h) and answer it from the scripted
// user's next "file" answer (compat/testing/ui_script.h): a path, or the
// dialog cancelled. The shell's file dialogs (compat/shobjidl.h) answer
// from the same kind of answer.
//
// A scripted path is a Windows path of the current System. A name without
// a drive or a leading "\\" is taken from the dialog's start folder
// (lpstrInitialDir; the current directory when there is none), and "." and
// ".." parts are resolved (compat/shlwapi.h). When the file name has no
// "." the default extension (lpstrDefExt, a leading "." dropped; only its
// first three characters, as on the platform) is appended with a ".".
// The user confirmed whatever the dialog asked on the way (replacing a
// file, creating one): no message box is shown. Hook procedures and
// templates (OFN_ENABLEHOOK, OFN_ENABLETEMPLATE) are never used; a choice is
// always one file, also with OFN_ALLOWMULTISELECT.
#pragma once

#include "compat/win_types.h"

// OPENFILENAMEW's Flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// CommDlgExtendedError's answers.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_LOADSTRFAILURE = 0x0005;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_LOCKRESFAILURE = 0x0008;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;  // sizeof(OPENFILENAMEW), or OPENFILENAME_SIZE_VERSION_400W
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of a description and a pattern ("*.bmp;*.dib"), each ended by a
  // NUL, and one more NUL after the last pair.
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;  // not used
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // the pair shown, 1 first; the pair chosen out
  // In: the proposed file name ("" for none); out: the path chosen.
  LPWSTR lpstrFile;
  DWORD nMaxFile;  // units, with the NUL
  LPWSTR lpstrFileTitle;  // out: the file's name and extension (may be null)
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;  // null: the platform's own title
  DWORD Flags;
  WORD nFileOffset;     // out: where the name starts in lpstrFile
  WORD nFileExtension;  // out: where the extension starts (after the ".")
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

// The size of the record without its last three members, which older
// callers give.
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = static_cast<DWORD>(offsetof(OPENFILENAMEW, pvReserved));

extern "C" {
// Show the open or the save dialog for `ofn` and answer TRUE for a chosen
// file: lpstrFile gets its full path, lpstrFileTitle (when not null) its
// name and extension, nFileOffset and nFileExtension where these start in
// lpstrFile (nFileExtension is the offset of the NUL when there is no
// extension, 0 when the name ends in "."), nFilterIndex the pair chosen;
// OFN_READONLY is cleared in Flags, and OFN_EXTENSIONDIFFERENT set when
// there is a default extension and the file's is another one (cleared
// otherwise). Without OFN_NOCHANGEDIR the file's folder becomes the current
// directory, as the platform's dialog makes it.
// FALSE otherwise, with CommDlgExtendedError:
//   0                     cancelled by the user, or the scripted user had
//                         no answer or gave one the dialog would refuse
//                         (a path of bad form; one of a file that does not
//                         exist with OFN_FILEMUSTEXIST, in a folder that
//                         does not with OFN_PATHMUSTEXIST; a folder; a
//                         filter index the dialog has not): these leave a
//                         failure record;
//   CDERR_STRUCTSIZE      lStructSize is neither size above;
//   CDERR_INITIALIZATION  a null `ofn`, lpstrFile or nMaxFile, or a filter
//                         text longer than 32767 units;
//   FNERR_BUFFERTOOSMALL  the chosen path does not fit in nMaxFile units
//                         (its first unit then holds the size needed, with
//                         the NUL), or its name in nMaxFileTitle: nothing
//                         else is written.
// Every call that is shown is recorded, its answer included; the filters
// recorded are the complete pairs (a description without a pattern at the
// end is left out).
KP_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
KP_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The error of the calling thread's last GetOpenFileNameW or
// GetSaveFileNameW: 0 after a success or a cancel.
KP_API DWORD CommDlgExtendedError();
}
