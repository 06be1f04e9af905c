/*
 * Wraps the Win32 file calls for work files and finds a folder for a new temporary one. The read
 * and write wrappers settle empty and unusable requests before calling the system, and report a
 * byte count of 0 whenever the call fails. A handle goes from OpenWorkFile through these calls to
 * the caller's CloseHandle.
 */
#include "render/job/work_files.h"

#include <algorithm>

#include "compat/kernel.h"

namespace render {

HANDLE OpenWorkFile(LPCWSTR path, DWORD flags) {
  if (!path) return INVALID_HANDLE_VALUE;
  const DWORD access = (flags & kWorkFileReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = (flags & kWorkFileCreate) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL ReadWorkFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  // The handle is tested before the count, so a read of 0 bytes from an invalid handle fails,
  // while WriteWorkFile with a count of 0 succeeds on one.
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  if (count == 0) return TRUE;
  if (!buffer) return FALSE;
  DWORD got = 0;
  const BOOL ok = ReadFile(file, buffer, count, &got, nullptr);
  if (read) *read = ok ? got : 0;
  return ok;
}

BOOL WriteWorkFile(HANDLE file, const void* buffer, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (count == 0) return TRUE;
  if (!buffer) return FALSE;
  DWORD put = 0;
  const BOOL ok = WriteFile(file, buffer, count, &put, nullptr);
  if (written) *written = ok ? put : 0;
  return ok;
}

DWORD SeekWorkFile(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return kSeekFailed;
  LONG high = 0;
  return SetFilePointer(file, 0, &high, FILE_END);
}

int MakeTempFileName(LPWSTR buffer) {
  if (!buffer) return 0;
  buffer[0] = u'\0';
  // Each folder's text into `folder`; 0, or a length that does not fit,
  // means the folder is not known.
  using FolderOf = DWORD (*)(WCHAR* folder, DWORD size);
  static constexpr FolderOf kFolders[] = {
      [](WCHAR* folder, DWORD size) { return GetTempPathW(size, folder); },
      [](WCHAR* folder, DWORD size) { return static_cast<DWORD>(GetWindowsDirectoryW(folder, size)); },
      [](WCHAR* folder, DWORD size) { return static_cast<DWORD>(GetSystemDirectoryW(folder, size)); },
      [](WCHAR* folder, DWORD size) { return GetCurrentDirectoryW(size, folder); },
  };
  for (FolderOf folderOf : kFolders) {
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = folderOf(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) continue;
    WCHAR name[MAX_PATH] = {};
    // Number 0 makes the system choose the name and create the file, so a folder that takes none
    // fails here and the next is tried.
    if (GetTempFileNameW(folder, kTempFilePrefix, 0, name) == 0) continue;
    // Copies the whole array, so the caller's buffer needs MAX_PATH units even for a short name.
    std::copy(std::begin(name), std::end(name), buffer);
    return 1;
  }
  return 0;
}

}  // namespace render
