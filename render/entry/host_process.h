// What the plug-in knows of the process and the machine it runs in: its own
// folder and the folder of its debug logs.
#pragma once

#include "compat/win_types.h"

namespace render {

// Characters of the module directory, its NUL included.
inline constexpr DWORD kModuleDirectoryChars = 264;

// The folder of the plug-in's own file, with its trailing backslash: the
// path GetModuleFileNameW gives for ModuleHandle() (dll_entry.h) cut after
// its last backslash. Copies at most size - 1 characters and a NUL (a longer
// directory is cut) and returns the characters copied; buffer[size - 1] is
// always a NUL. 0, with an empty text when size allows, for a null buffer or
// a size of 0, and when the file name cannot be read: GetModuleFileNameW
// fails, the path does not fit in kModuleDirectoryChars, or it holds no
// backslash.
//
// The directory is read once per module handle and kept for the process.
// Without a plug-in module (a test program: ModuleHandle() is null)
// GetModuleFileNameW names the program itself, and the directory is read
// afresh at every call, so that each test system's program path counts.
DWORD GetModuleDirectory(WCHAR* buffer, DWORD size);

// The debug-log folder "<drive>\DEBUG_LOG\WIN2000", where <drive> is the
// Windows directory up to its first backslash ("C:"): each of the two
// folders is created when it does not exist yet. 1 with the folder in
// `buffer` (MAX_PATH characters); 0, with an empty text, for a null buffer,
// when the Windows directory cannot be read or has no backslash, when the
// folder's path does not fit, or when a folder cannot be created (a file of
// that name is in the way, the drive cannot be written).
int EnsureDebugLogFolder(WCHAR* buffer);

}  // namespace render
