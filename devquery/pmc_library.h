// Loading and freeing the optional system libraries (WinSock, IP Helper,
// the MIB-II extension agent).
#pragma once

#include "compat/win_types.h"

// Loads `fileName`. Mode 1: LoadLibraryA. Mode 2: LoadLibraryExA with
// LOAD_WITH_ALTERED_SEARCH_PATH. Other modes: LoadLibraryA, and when that
// fails LoadLibraryExA with LOAD_WITH_ALTERED_SEARCH_PATH. A null name gives
// null.
HMODULE PmcLoadLibrary(const char* fileName, int mode);

// An export that GetProcAddress answered, as a pointer to the function type
// F. The cast goes through void (*)(), the one function-pointer type that
// converts to any other without a cast-function-type warning.
template <class F>
F* PmcProcAs(FARPROC proc) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(proc));
}

// Frees `module`. Mode 0: FreeLibrary, whose result is returned. Mode 1: on a
// platform other than Windows NT (GetVersionExA) returns 1 and frees
// nothing, else FreeLibrary. Other modes: returns 0 and frees nothing.
int PmcFreeLibrary(HMODULE module, int mode);
