// Two older file helpers: OpenFile (only its existence test) and the
// shell's SHCreateDirectoryExW. Paths are Windows paths of the current
// System, as for the functions of compat/fileapi.h.
#pragma once

#include "compat/fileapi.h"
#include "compat/win_types.h"

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
constexpr UINT OF_EXIST = 0x4000;
constexpr int OFS_MAXPATHNAME = 128;

struct OFSTRUCT {
  BYTE cBytes;  // size of the structure
  BYTE fFixedDisk;
  WORD nErrCode;  // the error of a failed call
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];  // the path as given, cut to fit
};
using LPOFSTRUCT = OFSTRUCT*;

extern "C" {
// With OF_EXIST (the only style supported; others give HFILE_ERROR and
// ERROR_INVALID_PARAMETER): 1 when `path` (ANSI) names an existing file,
// which is not left open; HFILE_ERROR with the error in the last error and
// in `info->nErrCode` otherwise (a folder is ERROR_ACCESS_DENIED).
KP_API HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style);

// Creates the folder `path` (a full drive path) with every missing parent.
// ERROR_SUCCESS; ERROR_ALREADY_EXISTS when the folder exists, ERROR_FILE_EXISTS
// when a file of that name does, ERROR_PATH_NOT_FOUND when a parent is a
// file, ERROR_BAD_PATHNAME for a relative or empty path, or the error of the
// folder that could not be made. `window` and `security` are not used.
KP_API int SHCreateDirectoryExW(HWND window, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
}
