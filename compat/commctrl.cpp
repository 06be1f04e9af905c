/*
 * Checks the record that names the control classes; a bad one sets the thread's last error.
 */
#include "compat/commctrl.h"

namespace {

// The ICC_ bits fill the low sixteen, so 0x10000 is the first value refused.
constexpr DWORD kKnownClasses = 0x0000FFFF;

}  // namespace

extern "C" {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX) || (init->dwICC & ~kKnownClasses))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return TRUE;
}

void InitCommonControls() {}

}  // extern "C"
