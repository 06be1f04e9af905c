// Which Windows the plug-in runs on, and who opened its property sheet: the
// system's printer user interface (a sheet titled with the system's
// "Printing Preferences" / "Printing Defaults" text) or an application.
#pragma once

#include <string>
#include <string_view>

#include "compat/win_types.h"

namespace Kppf {

// Version classes of GetWindowsVersionClass.
enum WindowsVersionClass : int {
  kWindowsUnknown = 0,  // unknown, or older than Windows 2000
  kWindows2000 = 1,     // 5.0
  kWindowsXP = 2,       // 5.1
  kWindows2003 = 3,     // 5.2
  kWindowsVista = 4,    // any 6.x
  kWindows10 = 5,       // 10.0 or later
};

// ClassifySheetHost's answer for a kind outside 0..4; callers also keep it
// as their mark for "not classified yet".
constexpr int kSheetHostUnclassified = 7;

// Title-match details of ClassifySheetHost / MatchPrintUiTitle.
enum TitleMatchDetail : int {
  kTitleNotExamined = 0,
  kTitleNoMatch = 1,
  kTitleDefaultsTemplate = 2,  // a printing-defaults template
  kTitlePreferencesText = 3,   // the system's printing-preferences text
};

// The printing-defaults sheet titles, in the order they are tried.
inline constexpr std::u16string_view kPrintingDefaultsTemplates[2] = {u"標準の設定", u"Printing Defaults"};

// True when the system's version is at least major.minor
// (VerifyVersionInfoW, both compared greater-or-equal). A failed query
// answers false.
bool IsWindowsVersionAtLeast(DWORD major, DWORD minor);

// IsWindowsVersionAtLeast(6, 0), computed once per process.
bool IsWindowsVistaOrLater();

// The version class (WindowsVersionClass) from GetVersionExW: 5.0, 5.1, 5.2
// give 1, 2, 3 (other 5.x 0); any 6.x 4; a later major version 5 when
// VerifyVersionInfoW confirms 10.0 (computed once per process), else 0;
// earlier versions and a failed query 0.
int GetWindowsVersionClass();

// Classifies the host of the sheet `window` for the requested `kind`:
// kind 0 gives 0; kind 1 gives 1 when the sheet's title is a print-UI
// title (MatchPrintUiTitle), else 2; kinds 2, 3, 4 give 3, 4, 5; any other
// kind 7. Before Windows XP, a sheet whose top-level window is not the
// shell's is taken as kind 2, and a kind 2 of the shell as kind 1.
// `detail` receives the TitleMatchDetail (0 when no title was examined).
int ClassifySheetHost(HWND window, std::u16string_view driverName, int kind, int& detail);

// True when the top-level ancestor of `window` (through GetParent) belongs
// to the module whose file name without folder and extension is exactly
// "SHELL32".
bool IsShellTopLevelWindow(HWND window);

// Reads the title of the last window below the top-level one on the
// GetParent chain from `window` (at most 259 characters; none when
// `window` has no parent) and matches it against the system's
// printing-preferences text (detail 3) and then the printing-defaults
// templates (detail 2); no match sets detail 1 and answers false.
bool MatchPrintUiTitle(HWND window, std::u16string_view driverName, int& detail);

// The title that holds `titleTemplate` first at `position` is a match
// unless the driver name contains the template too: then the title must
// hold it a second time after the first occurrence.
bool TitleHoldsTemplate(std::u16string_view title, std::u16string_view titleTemplate, std::u16string_view driverName,
                        size_t position);

// The system's printing-preferences title text from the print user
// interface's language resources (at most 259 characters): the MUI
// fallback language of "MultiUILanguageID" when set, else by version
// class the system's own print-UI library (classes 1-3) or the language
// file of the user's first preferred UI language (4, 5). False, with
// `text` empty, when the text cannot be found.
bool GetPrintUiTitleText(std::u16string& text);

// Forgets the per-process version answers. Tests only: the plug-ins never
// reset them.
void ResetHostDetectionCaches();

}  // namespace Kppf
