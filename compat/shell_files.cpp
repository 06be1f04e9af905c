/*
 * Tests for a file's existence and creates folder chains, both on top of the attribute and folder
 * functions of compat/fileapi.h. OpenFile reports an error through the last error and, when given,
 * the caller's structure. SHCreateDirectoryExW returns its error as the result and works from the
 * drive's root downwards.
 */
#include "compat/shell_files.h"

#include <cstdio>
#include <string>

#include "compat/codepage.h"

namespace {

bool IsDrivePath(const std::u16string& p) {
  return p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) && p[1] == u':' &&
         (p[2] == u'\\' || p[2] == u'/');
}

}  // namespace

HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style) {
  // Keeps the two error reports equal; nErrCode holds only the low 16 bits.
  auto fail = [&](DWORD error) {
    if (info) info->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
  };
  // Filled before the arguments are checked, so a refused call also leaves a cleared structure
  // with the path in it.
  if (info) {
    *info = OFSTRUCT{};
    info->cBytes = sizeof(OFSTRUCT);
    if (path) std::snprintf(info->szPathName, sizeof(info->szPathName), "%s", path);
  }
  if (!path || style != OF_EXIST) return fail(ERROR_INVALID_PARAMETER);
  const DWORD attributes = GetFileAttributesW(compat::AnsiToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(ERROR_ACCESS_DENIED);
  // Only a success mark: no file was opened, so there is nothing to close.
  return 1;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  const std::u16string full = path ? std::u16string(path) : std::u16string();
  if (!IsDrivePath(full)) return static_cast<int>(ERROR_BAD_PATHNAME);
  std::u16string trimmed = full;
  while (trimmed.size() > 3 && (trimmed.back() == u'\\' || trimmed.back() == u'/')) trimmed.pop_back();
  if (trimmed.size() <= 3) return static_cast<int>(ERROR_ALREADY_EXISTS);  // the drive's root
  // Each separator, and the end of the text, closes a prefix: "C:\Data\a" gives "C:\Data", then
  // "C:\Data\a". Starting at 3 skips the root, and parents come first because each folder needs
  // its parent.
  for (size_t at = 3; at <= trimmed.size(); ++at) {
    if (at < trimmed.size() && trimmed[at] != u'\\' && trimmed[at] != u'/') continue;
    const std::u16string prefix = trimmed.substr(0, at);
    const bool last = at == trimmed.size();
    const DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return static_cast<int>(last ? ERROR_FILE_EXISTS : ERROR_PATH_NOT_FOUND);
      if (last) return static_cast<int>(ERROR_ALREADY_EXISTS);
      continue;
    }
    // Stops at the first failure; folders made for earlier prefixes stay.
    if (!CreateDirectoryW(prefix.c_str(), nullptr)) return static_cast<int>(GetLastError());
  }
  return static_cast<int>(ERROR_SUCCESS);
}
