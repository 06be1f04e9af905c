#include "compat/version.h"

#include <cstring>

#include "compat/system.h"

namespace {

template <class Info, class InfoEx, class Char>
BOOL Fill(Info* info) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(Info) && size != sizeof(InfoEx)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  const compat::OsVersionSettings v = compat::System::Current().osVersion();
  if (size == sizeof(InfoEx)) {
    std::memset(static_cast<void*>(info), 0, sizeof(InfoEx));
    reinterpret_cast<InfoEx*>(info)->wProductType = VER_NT_WORKSTATION;
  } else {
    std::memset(static_cast<void*>(info), 0, sizeof(Info));
  }
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  const size_t n = v.servicePack.size() < 127 ? v.servicePack.size() : 127;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = v.servicePack[i];
    if constexpr (sizeof(Char) == 1) {
      info->szCSDVersion[i] = c < 0x80 ? static_cast<Char>(c) : '?';
    } else {
      info->szCSDVersion[i] = c;
    }
  }
  return TRUE;
}

}  // namespace

extern "C" {
BOOL GetVersionExA(LPOSVERSIONINFOA info) { return Fill<OSVERSIONINFOA, OSVERSIONINFOEXA, CHAR>(info); }
BOOL GetVersionExW(LPOSVERSIONINFOW info) { return Fill<OSVERSIONINFOW, OSVERSIONINFOEXW, WCHAR>(info); }
}
