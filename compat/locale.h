// Locale information of the stand-in system: GetLocaleInfoW answers from
// System::Current().locale() (compat/testing/system.h).
#pragma once

#include "compat/win_types.h"

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// LCTYPE values.
using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;   // language id, four hexadecimal digits ("0409")
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;    // country code, decimal ("1", "81")
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;    // "0" metric, "1" US
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x0000100A;  // DMPAPER_ code, decimal ("1" Letter, "9" A4)
constexpr LCTYPE LOCALE_IDATE = 0x00000021;       // short date order: "0" M/D/Y, "1" D/M/Y, "2" Y/M/D
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;    // the decimal separator ("."), text only
// Or-ed into the LCTYPE: the value is written as a DWORD into the first two
// units of the buffer instead of as text.
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

extern "C" {
// Writes the value of `type` for `locale` (LOCALE_USER_DEFAULT,
// LOCALE_SYSTEM_DEFAULT or the system's own language id; all answer the same
// settings) into `data` and returns the units written including the NUL, or
// 2 with LOCALE_RETURN_NUMBER. `cchData` 0 asks for the size only (`data`
// may be null). Fails with 0 and the last error:
//   ERROR_INVALID_PARAMETER    another locale, a null buffer or a negative size;
//   ERROR_INVALID_FLAGS        a type not listed above;
//   ERROR_INSUFFICIENT_BUFFER  the value and its NUL do not fit (nothing is
//                              written then).
KP_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);
// The language of the user's locale: the language id that LOCALE_ILANGUAGE
// names (0x0409 unless the system's locale says otherwise). Never fails.
KP_API LANGID GetUserDefaultLangID();
}
