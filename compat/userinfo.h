// The user and the machine: GetUserName and GetComputerName, answered from
// System::Current().userName() and computerName().
#pragma once

#include "compat/win_types.h"

constexpr DWORD UNLEN = 256;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

extern "C" {

// Copies the current user's name with its NUL into lpBuffer. *pcbBuffer is
// the buffer size in characters, NUL included, on the way in, and the
// number of characters written, NUL included, on success. When the buffer is
// too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the needed size (NUL
// included) in *pcbBuffer; a null buffer with *pcbBuffer 0 is the size
// query. A null pcbBuffer, or a null buffer with a size that would fit,
// fails with ERROR_INVALID_PARAMETER.
KP_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// Copies the computer name with its NUL into lpBuffer. On the way in
// *nSize is the buffer size in characters, NUL included; on success it is
// the length without the NUL. When the buffer is too small: FALSE,
// ERROR_BUFFER_OVERFLOW and the needed size, NUL included, in *nSize.
// A null nSize, or a null buffer with a size that would fit, fails with
// ERROR_INVALID_PARAMETER.
KP_API BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
// The same in the ANSI code page; sizes are in bytes.
KP_API BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

}  // extern "C"
