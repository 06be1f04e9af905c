#include "render/entry/ini_section.h"

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/profile.h"

namespace render {

WCHAR* ReadIniSection(LPCWSTR file, LPCWSTR section) {
  if (!file || !section) return nullptr;
  const HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  CloseHandle(handle);
  // A failed GetFileSize answers INVALID_FILE_SIZE, which is refused as too
  // large with the rest.
  if (size == 0 || high != 0 || size > (0xFFFFFFFFu - 2) / 2) return nullptr;
  // Every byte of the file gives at most one UTF-16 unit in the ANSI code
  // page, so the section's list with its NULs fits in size + 1 units.
  const DWORD chars = size + 1;
  auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(chars) * sizeof(WCHAR)));
  if (!buffer) return nullptr;
  if (GetPrivateProfileSectionW(section, buffer, chars, file) == 0) {
    GlobalFree(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace render
