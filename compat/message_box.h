// Message boxes without a screen: MessageBoxW and the shell's box with a
// "don't show this again" check box (SHMessageBoxCheckW). Nothing is drawn;
// the current System answers every box from the replies that a test scripts
// or a host sets (compat/testing/message_box.h) and records it.
#pragma once

#include "compat/win_types.h"

// Buttons (the low four bits of the type).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Other behaviour: the box's window is brought to the foreground. Shown
// boxes are only recorded here, so it changes nothing but the record.
constexpr UINT MB_SETFOREGROUND = 0x00010000;

// Button identifiers that the boxes answer.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The shell's per-user key (below HKEY_CURRENT_USER) of the boxes that the
// user chose not to see again: one value per registry value name.
inline constexpr char16_t kMessageBoxCheckKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

extern "C" {
// Shows a modal box of `text` (null: "") titled `caption` (null: "Error")
// with the buttons and icon of `type`, owned by `owner` (may be null), and
// answers the button pressed. 0 with ERROR_INVALID_PARAMETER when the box
// cannot be shown: unknown buttons in `type`, a reply that is not one of
// the box's buttons, or no reply at all (nothing scripted and no standing
// reply); a box that is not shown is not recorded.
KP_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The shell's box with a check box "Don't show this again". When the
// current user's value `registryValue` exists under kMessageBoxCheckKey, no
// box is shown and `defaultResult` is answered. Otherwise as MessageBoxW;
// when the reply ticks the check box and the button is not Cancel, the
// value is written ("no", REG_SZ) so that later calls answer the default.
// A null or empty `registryValue` shows the box every time and keeps
// nothing. -1 when the box cannot be shown.
KP_API int SHMessageBoxCheckW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int defaultResult,
                              LPCWSTR registryValue);
}

