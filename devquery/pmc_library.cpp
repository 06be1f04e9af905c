/*
 * Loads and frees libraries by a numbered mode, with the plain search tried before the altered one
 * by default.
 */
#include "devquery/pmc_library.h"

#include "compat/module.h"
#include "compat/version.h"

HMODULE PmcLoadLibrary(const char* fileName, int mode) {
  if (!fileName) return nullptr;
  switch (mode) {
    case 1:
      return LoadLibraryA(fileName);
    case 2:
      return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    default:
      if (HMODULE module = LoadLibraryA(fileName)) return module;
      return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

int PmcFreeLibrary(HMODULE module, int mode) {
  switch (mode) {
    case 0:
      return FreeLibrary(module);
    case 1: {
      OSVERSIONINFOA version{};
      version.dwOSVersionInfoSize = sizeof version;
      // On a platform other than NT the library stays loaded and success is reported; if the
      // version query fails, it is freed as usual.
      if (GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT) return 1;
      return FreeLibrary(module);
    }
    default:
      return 0;
  }
}
