/*
 * Answers the colour folder as the current simulated system's directory plus a fixed tail, writing
 * either the whole path or nothing.
 */
#include "compat/icm.h"

#include <cstring>
#include <string>

#include "compat/testing/system.h"

extern "C" BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize) {
  if (!pdwSize || (pMachineName && *pMachineName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string folder = compat::System::Current().systemDirectory() + u"\\spool\\drivers\\color";
  // Bytes, not characters: the usual 39-character path needs (39 + 1) * 2 = 80.
  const DWORD needed = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
  // Read before the same variable is overwritten with the needed size.
  const DWORD capacity = *pdwSize;
  *pdwSize = needed;
  if (!pBuffer || capacity < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pBuffer, folder.c_str(), needed);
  return TRUE;
}
