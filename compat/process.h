// Process start in the stand-in system: CreateProcessW starts nothing. It
// finds the program the call names, records the call in the current
// System's process desk (compat/testing/process.h) and answers a process
// and a thread handle, which the caller closes with CloseHandle as on the
// platform. The two handles name objects that are never signalled (the
// stand-in runs no program): a wait on them fails with ERROR_INVALID_HANDLE.
#pragma once

#include "compat/win_types.h"

// STARTUPINFOW.dwFlags.
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESIZE = 0x00000002;
constexpr DWORD STARTF_USEPOSITION = 0x00000004;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

// Creation flags (dwCreationFlags; CREATE_SUSPENDED is in compat/kernel.h).
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

extern "C" {
// The program is `lpApplicationName` when given, else the first word of
// `lpCommandLine`: the text between a leading pair of double quotes, else
// up to the first blank or tab. A program without a drive or folder is
// looked for in the current directory, then in the system directory; a name
// that is not found as given is tried again with ".exe" added. Without a
// program found: FALSE with ERROR_FILE_NOT_FOUND (the call is still
// recorded). Both texts null, or a null `lpStartupInfo` or
// `lpProcessInformation`: FALSE with ERROR_INVALID_PARAMETER, nothing
// recorded. While the desk is set to fail, FALSE with its error. Otherwise
// TRUE: `lpProcessInformation` gets the two new handles and ids (a new
// process id per call), and the desk records the program, the command line
// as given, the creation flags, the startup flags and show state, the
// current directory and the inherit flag. Security attributes and the
// environment are ignored.
KP_API BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
}
