#include "compat/userinfo.h"

#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/system.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Copies `text` plus a NUL into `buffer` of `*size` elements; on too small
// a buffer reports `tooSmall` and the needed size. `sizeWithoutNul` chooses
// what a success leaves in *size.
template <class T>
BOOL CopyOut(const std::basic_string<T>& text, T* buffer, LPDWORD size, DWORD tooSmall, bool sizeWithoutNul) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  const size_t needed = text.size() + 1;
  if (*size < needed) {
    *size = static_cast<DWORD>(needed);
    return Fail(tooSmall);
  }
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
  std::memcpy(buffer, text.c_str(), needed * sizeof(T));
  *size = static_cast<DWORD>(sizeWithoutNul ? text.size() : needed);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  return CopyOut(compat::System::Current().userName(), lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, false);
}

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  return CopyOut(compat::System::Current().computerName(), lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, true);
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  return CopyOut(compat::WideToAnsi(compat::System::Current().computerName()), lpBuffer, nSize,
                 ERROR_BUFFER_OVERFLOW, true);
}

}  // extern "C"
