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
#include "compat/wingdi.h"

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

// --- The colour and font choosers.
//
// ChooseColorW and ChooseFontW record each call in the current System's
// chooser desk (compat/testing/chooser_dialog.h) and answer it from the
// scripted user's next "colour" or "font" answer: a choice, or the dialog
// cancelled. Hook procedures and templates (CC_ENABLEHOOK, CF_ENABLEHOOK,
// ...) are never used. Their errors are read with CommDlgExtendedError.

// CHOOSECOLORW's Flags.
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x00000040;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
  DWORD lStructSize;  // sizeof(CHOOSECOLORW)
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;  // in with CC_RGBINIT: the colour selected first; out: the colour chosen
  COLORREF* lpCustColors;  // 16 custom colours; the user may change them
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;

// CHOOSEFONTW's Flags.
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_ENABLETEMPLATEHANDLE = 0x00000020;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_USESTYLE = 0x00000080;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_ANSIONLY = 0x00000400;
constexpr DWORD CF_SCRIPTSONLY = CF_ANSIONLY;
constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_WYSIWYG = 0x00008000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOFACESEL = 0x00080000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;

// CHOOSEFONTW's nFontType.
constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
constexpr WORD SCREEN_FONTTYPE = 0x2000;

// ChooseFontW's errors.
constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;

using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONTW {
  DWORD lStructSize;  // sizeof(CHOOSEFONTW)
  HWND hwndOwner;
  HDC hDC;  // not used: sizes are taken at the screen's resolution
  LOGFONTW* lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT: the font shown first; out: the font chosen
  INT iPointSize;  // out: the chosen size in tenths of a point
  DWORD Flags;
  COLORREF rgbColors;  // the text colour, shown with CF_EFFECTS
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;  // out: *_FONTTYPE bits
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;  // with CF_LIMITSIZE: the sizes offered, in points
  INT nSizeMax;
};
using LPCHOOSEFONTW = CHOOSEFONTW*;

extern "C" {
// Show the colour dialog for `cc`: TRUE when the user chose a colour, which
// rgbResult then holds; the custom colours are left as they were. FALSE
// otherwise, with CommDlgExtendedError 0 when cancelled (or the scripted
// user had no answer, which leaves a failure record), CDERR_STRUCTSIZE for
// an lStructSize other than sizeof(CHOOSECOLORW), CDERR_INITIALIZATION for
// a null `cc` or lpCustColors. Without CC_RGBINIT the dialog opens on
// black. Every call that is shown is recorded, its answer included.
KP_API BOOL ChooseColorW(LPCHOOSECOLORW cc);
// Show the font dialog for `cf`: TRUE when the user chose a font. The
// LOGFONTW then holds it: the face name, lfHeight the negated size in
// pixels at the screen's LOGPIXELSY (MulDiv(points, LOGPIXELSY, 72)),
// lfWidth, lfEscapement and lfOrientation 0, the weight, italic and
// character set chosen; underline and strike-out chosen only with
// CF_EFFECTS (kept otherwise), and the other fields kept from the font
// shown first (zero without CF_INITTOLOGFONTSTRUCT). iPointSize holds the
// size in tenths, nFontType SCREEN_FONTTYPE with BOLD_FONTTYPE (weight 600
// and above) or REGULAR_FONTTYPE and ITALIC_FONTTYPE for an italic font;
// rgbColors is left as it was (the scripted user keeps the colour). When the
// choice names no face or size, those shown first are kept. The dialog refuses a size
// outside nSizeMin..nSizeMax with CF_LIMITSIZE, and an empty face name: a
// scripted choice of either leaves a failure record and answers as a
// cancel. FALSE otherwise, with CommDlgExtendedError 0 when cancelled,
// CDERR_STRUCTSIZE for an lStructSize other than sizeof(CHOOSEFONTW),
// CDERR_INITIALIZATION for a null `cf` or lpLogFont, CFERR_MAXLESSTHANMIN
// for CF_LIMITSIZE with nSizeMax below nSizeMin (or nSizeMin below 0):
// these two are not shown. Every call that is shown is recorded.
KP_API BOOL ChooseFontW(LPCHOOSEFONTW cf);
}
