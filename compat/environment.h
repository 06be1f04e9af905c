// The process environment of the stand-in system: variables and their
// expansion, and the command line. Both are settings of
// System::Current() (environmentVariable, commandLine), so a test can give
// the process any environment or pretend to be another program.
#pragma once

#include "compat/win_types.h"

extern "C" {
// Copies `source` with every "%name%" whose variable is set replaced by its
// value into `dest` and answers the characters needed, NUL included. A
// "%name%" of an unset variable stays as it is and the scan goes on after
// its closing "%"; a "%" without a closing one is copied as it is. When
// `size` (characters) is smaller than the answer, nothing useful is in
// `dest` (a null `dest` with size 0 is the size query). 0 with
// ERROR_INVALID_PARAMETER for a null source.
KP_API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR dest, DWORD size);
// The same expansion for a user: `token` must be null (the environment of
// the system, the only one there is); TRUE when the result and its NUL fit
// in `size` characters. FALSE with ERROR_INSUFFICIENT_BUFFER when they do
// not, ERROR_INVALID_HANDLE for a token, ERROR_INVALID_PARAMETER for a null
// source or destination.
KP_API BOOL ExpandEnvironmentStringsForUserW(HANDLE token, LPCWSTR source, LPWSTR dest, DWORD size);

// The command line of the process (System::commandLine()). The text stays
// valid for the life of the process.
KP_API LPWSTR GetCommandLineW();
// Splits a command line into arguments as the platform's C runtime does and
// answers one block, freed with LocalFree: the argument pointers followed by
// their texts; the count goes to *numArgs. The first argument is the program
// name: up to the next '"' when it begins with one, else up to the first
// space or tab, with no escapes. In the others, white space separates
// outside quotes, 2n backslashes before '"' give n backslashes and the '"'
// opens or closes quoting, 2n+1 give n backslashes and a literal '"', other
// backslashes are literal, and "" inside quotes gives a literal '"'. An
// empty line gives the program path (ModuleSettings::programPath) alone.
// Null with ERROR_INVALID_PARAMETER for a null numArgs.
KP_API LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs);
}
