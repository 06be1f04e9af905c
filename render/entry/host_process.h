// What the plug-in knows of the process and the machine it runs in: its own
// folder and the folder of its debug logs, the program that hosts it, the
// package's string resource module, and the device mode of the model.
#pragma once

#include "compat/win_types.h"

namespace render {
class COemPdev;
struct RenderPdev;
}  // namespace render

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

// The file name (after the last backslash) of the first argument of the
// process command line, as a new GlobalAlloc string; null when the command
// line cannot be split, the name is empty or memory runs out.
WCHAR* GetHostExeName();

// True when the host program is the system's print proxy for 32-bit
// applications: "splwow64" or "splwow64.exe", ASCII letters in any case.
bool IsSplwow64Host();

// The encoded form of a host name: `length` bytes at `data` scrambled
// (Kppf::ScrambleBytes) and then Base64 encoded into `output` (`capacity`
// characters, a NUL included). The status of the two steps (0 on
// success); -10 when the work buffer cannot be had.
int EncodeHostName(const BYTE* data, int length, char* output, int* outLength, int capacity);

// True when the host is the one program for which the plug-in hands out the
// larger hook table and hook set: the first 8 characters of the host name,
// ASCII letters upper-cased, with the NUL after them in 18 bytes (the rest
// zero), encoded by EncodeHostName, equal the 24 characters kept here.
// False without a host name.
bool IsSpecialHostProcess();
// The host program IsSpecialHostProcess recognises (its first 8
// characters matter).
inline constexpr WCHAR kSpecialHostName[] = u"KPIMAGER.EXE";

// The package's string resource module, held while any PDEV needs it:
// LoadResourceLibrary takes one user (loading the module for the first),
// FreeResourceLibrary gives one back (freeing it with the last). The
// module's name comes from the model's resource list, which is not read
// yet: no module is loaded, and then no user is counted.
void LoadResourceLibrary(COemPdev* owner);
void FreeResourceLibrary();
// The module, null while none is loaded, and its user count.
HMODULE ResourceLibrary();
int ResourceLibraryUsers();

// The model's device mode ("*RMDeviceMode:", GetDeviceMode) plus 1: 1
// printer, 2 direct fax, 3 and 4 the two further modes; 0 without a PDEV,
// a model or a device mode.
int GetDeviceModeKind(RenderPdev* pdev);

}  // namespace render
