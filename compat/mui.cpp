/*
 * Answers the preferred-language query from the current System's locale. The whole list is built
 * first, so the size query, the too-small failure and the copy all report the same count and size.
 */
#include "compat/mui.h"

#include <cstdio>
#include <string>

#include "compat/testing/system.h"

extern "C" {

BOOL GetUserPreferredUILanguages(DWORD flags, ULONG* count, LPWSTR buffer, ULONG* size) {
  if (!count || !size || (flags != MUI_LANGUAGE_NAME && flags != MUI_LANGUAGE_ID))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const compat::LocaleSettings locale = compat::System::Current().locale();
  std::u16string list;
  ULONG n = 0;
  if (flags == MUI_LANGUAGE_NAME && !locale.uiLanguage.empty()) {
    list = locale.uiLanguage;
    n = 1;
  } else if (flags == MUI_LANGUAGE_ID) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(locale.language));
    // Takes the four digits without snprintf's NUL, as both NULs are pushed below: 0x0411 becomes
    // "0411".
    list.assign(hex, hex + 4);
    n = 1;
  }
  list.push_back(u'\0');  // the name's NUL (an empty list: the first of two)
  list.push_back(u'\0');  // the list's end
  const ULONG need = static_cast<ULONG>(list.size());
  *count = n;
  if (!buffer || *size == 0) {
    *size = need;
    return TRUE;
  }
  // Checked before the copy, so a short buffer stays untouched.
  if (*size < need) {
    *size = need;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  list.copy(buffer, list.size());
  *size = need;
  return TRUE;
}
}
