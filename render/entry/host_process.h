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
// module is the file GetStringResourceDllName names in the module
// directory (a path of at most MAX_PATH characters), loaded as data; when
// it cannot be loaded no user is counted. PDEVs are made and freed on
// several threads: the count and the module change under one process-wide
// lock.
void LoadResourceLibrary(COemPdev* owner);
void FreeResourceLibrary();
// The module, null while none is loaded, and its user count.
HMODULE ResourceLibrary();
int ResourceLibraryUsers();

// String 26102 of the resource module (at most 32 characters; "Custom"
// when it cannot be loaded) followed by the decimal index + 1 ("Custom1"),
// into `buffer` of `size` units (cut to fit, always NUL-terminated). The
// characters written; 0 for a null buffer or a size of 0.
inline constexpr UINT kCustomPaperNameString = 26102;
int FormatCustomPaperName(int index, WCHAR* buffer, DWORD size);

// Capability codes of HasDeviceCapability.
inline constexpr DWORD kCapBookletOrderFaceUp = 0x400;
inline constexpr DWORD kCapAlwaysTrueA = 0x10000;
// True when the model has capability `code`: a few codes answer at once
// (0x2000 false; 0x10000, 0x20000 and 0x40000 true); the others are true
// when their "*CapSupport_...:" keyword has the value "True" exactly
// ("true", "True " and "TRUE" are false). False for an unknown code, a PDEV
// without an owner and a missing keyword.
bool HasDeviceCapability(RenderPdev* pdev, DWORD code);

// The user's country (LOCALE_ICOUNTRY of the user's default locale):
// IsLetterCountry sets *letter when Letter is the country's paper (1, 2,
// 50-54, 56-59, 500-592, 594-599) and answers 1; 0 when the locale cannot
// be read.
int IsLetterCountry(bool* letter);
// 2 for flag 0; else 1 in a Letter country and 2 in any other or when the
// locale cannot be read, computed once for the process.
int16_t GetLocalePaperRegion(int flag);
// Replaces the region GetLocalePaperRegion keeps for the process by 1 or 2
// (another value changes nothing), as the UI plug-in tells it.
void SetLocalePaperRegion(int16_t region);
// The paper class of the user's country (0 when it is not listed); with
// the flag, class 2 counts as 1 and class 3 as 0. 1, or 0 when the locale
// cannot be read.
int GetCountryPaperClass(BYTE* paperClass, int flag);
// The second class of the user's country, 0 when it is not listed, 254
// when the locale cannot be read; computed once for the process.
BYTE GetCountryMeasureClass();
// Forgets the two country results kept for the process (a process whose
// user changes the locale, and tests).
void ForgetCountryCaches();

// `ansi` in the system code page as a new GlobalAlloc string, *length its
// characters with the NUL. 0 (nothing handed out) when the conversion or
// the allocation fails.
int AnsiToWideAlloc(const CHAR* ansi, WCHAR** wide, DWORD* length);

// The form folder: "DefaultOption" of the feature "FormFolder" (UTF-8, at
// most MAX_PATH characters) with a backslash appended, as a new GlobalAlloc
// string; null without a model, without the attribute or when it is too
// long.
WCHAR* GetFormFolderPath(RenderPdev* pdev);

// 0 when `pdev` or `buffer` is null; 1 when DDM 8206 and DDM 1344 are both
// set; else 2.
int IsDdmPairEnabled(RenderPdev* pdev, RenderPdev* other, void* buffer);

// "*MinValue:" and "*MaxValue:" of `feature`, decimal. 1; 0 for a null
// argument or when either is missing or not a number.
int GetFeatureValueRange(COemPdev* owner, const char* feature, int32_t* minimum, int32_t* maximum);

// The folder of the printer driver's file: DRIVER_INFO_2's pDriverPath up
// to and including the last backslash before its first ".DLL" (any case),
// as a new GlobalAlloc string. Null when the record cannot be read or the
// path has no ".DLL" with a backslash before it.
WCHAR* GetDriverDirectory(HANDLE printer);

// The fax send list kept in printer data: "FaxSendListSize" (a 32-bit byte
// count) and the pieces "FaxSendList1", "FaxSendList2", ... of 768 bytes
// (the last holds the rest). 1 with a new GlobalAlloc buffer of the whole
// list and its size; 0, nothing handed out, when a value cannot be read or
// has another size than expected, when the list would take 100 pieces or
// more, or when memory runs out.
inline constexpr DWORD kFaxSendListPieceBytes = 768;
int GetFaxSendListValues(HANDLE printer, BYTE** list, DWORD* size);

// The model's device mode ("*RMDeviceMode:", GetDeviceMode) plus 1: 1
// printer, 2 direct fax, 3 and 4 the two further modes; 0 without a PDEV,
// a model or a device mode.
int GetDeviceModeKind(RenderPdev* pdev);

}  // namespace render
