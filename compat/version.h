// The Windows version of the stand-in system (System::osVersion()).
#pragma once

#include "compat/win_types.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXA) == 156 && sizeof(OSVERSIONINFOEXW) == 284);

extern "C" {
// Fills `info` from the current System's version settings. The caller sets
// dwOSVersionInfoSize to the size of OSVERSIONINFO or OSVERSIONINFOEX (the
// EX fields are filled only then: no service-pack numbers, a workstation);
// any other size, or a null pointer, gives FALSE with
// ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER. A service-pack text
// that is not ASCII is written as '?' in the narrow form.
KP_API BOOL GetVersionExA(LPOSVERSIONINFOA info);
KP_API BOOL GetVersionExW(LPOSVERSIONINFOW info);
}

// VerifyVersionInfoW: the fields a request compares, and the comparisons.
constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_BUILDNUMBER = 0x0000004;
constexpr DWORD VER_PLATFORMID = 0x0000008;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

extern "C" {
// Adds the comparison `condition` (VER_EQUAL ... VER_LESS_EQUAL) for the one
// field `typeMask` to `conditionMask`: three bits per field, in the order of
// the VER_ field bits. Other fields or conditions leave the mask unchanged.
KP_API ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// Compares the System's version with `info` on the fields of `typeMask`
// (major, minor, build, platform, service pack), each with its condition
// from `conditionMask`. Major, minor and service-pack major are compared as
// one version, minor only when the majors are equal, as the platform does.
// TRUE when every comparison holds; FALSE with ERROR_OLD_WIN_VERSION when
// one fails (the System has no service pack: its numbers are 0); FALSE with ERROR_BAD_ARGUMENTS for a null `info`, an empty
// `typeMask` or a field without a condition.
// The version compared is the System's verified version
// (OsVersionSettings::verifiedMajor/Minor) when one is set, so a test can
// make GetVersionExW answer less than the system is.
KP_API BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);
}

// The processor (GetSystemInfo, GetNativeSystemInfo).
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  ULONG_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

extern "C" {
// Fill `info` from the current System: the processor architecture of
// OsVersionSettings::processorArchitecture, 4096-byte pages, 64 KiB
// allocation granularity and the host's processor count. A null `info`
// does nothing. Both are exported by the built-in "kernel32.dll".
KP_API void GetSystemInfo(LPSYSTEM_INFO info);
KP_API void GetNativeSystemInfo(LPSYSTEM_INFO info);
}
