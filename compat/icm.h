// Colour management (mscms): the folder where the system keeps its colour
// profiles.
#pragma once

#include "compat/win_types.h"

extern "C" {

// The system's colour folder, "<system folder>\spool\drivers\color"
// ("C:\Windows\System32\spool\drivers\color"), into `pBuffer` with its NUL.
// `pdwSize` in: the buffer's size in bytes; out: the bytes the folder and
// its NUL take. A null buffer or one too small fails with
// ERROR_INSUFFICIENT_BUFFER (the size is still answered); a machine name
// other than null or empty fails with ERROR_INVALID_PARAMETER, and so does a
// null size.
KP_API BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize);

}  // extern "C"
