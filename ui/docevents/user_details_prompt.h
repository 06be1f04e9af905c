// The driver's own prompt for the user's details at job time
// ("DLG_D030_EnterUserDetails"), run over the job's settings: the settings
// it changes are undone when the user cancels it and saved for the user
// (settings type 4) when he confirms it, unless the process is a
// protected-mode browser process, which may not write them.
#pragma once

#include "compat/windows.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

inline constexpr char kEnterUserDetailsDialog[] = "DLG_D030_EnterUserDetails";
// The settings type under which the prompt's answers are kept for the user.
inline constexpr int32_t kUserDetailsSettingsType = 4;

// Runs the prompt owned by `owner` with the settings of `dataMgr` (its
// printer and model). IDOK (1) when the user confirmed it; otherwise
// message 76 tells that the job goes without the details, and the
// dialog's answer is answered: 2 when it was cancelled or cannot be made,
// -1 when it could not run.
INT_PTR ShowEnterUserDetailsDialog(Kppf::IDataMgr* dataMgr, HWND owner);

// Whether this process is a protected-mode browser process: asked of
// "ieframe.dll" ("IEIsProtectedModeProcess") on Windows 6.0 or later; a
// missing library or entry, or a failing answer, is not protected.
bool IsProtectedModeProcess();

}  // namespace sheetui
