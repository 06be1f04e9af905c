// The C runtime's locale objects and the wide strftime that formats with
// one: _wcreate_locale, _free_locale and _wcsftime_l. They let a caller
// format dates and times the way a locale does without setlocale, which
// would change the locale of the whole process.
//
// The stand-in's locales are the host's C library locales in UTF-8. The
// user's locale (the name "") is the one the System's locale settings name
// (compat/testing/system.h: crtLocaleName, else the name of the language
// id, such as "de_DE" for 0x0407); a locale the machine does not have
// cannot be made.
#pragma once

#include <clocale>
#include <cstddef>
#include <ctime>

#include "compat/win_types.h"

struct __crt_locale_pointers;
using _locale_t = __crt_locale_pointers*;

extern "C" {
// A new locale object for `category` (LC_ALL or LC_TIME; the object holds
// every category either way) of the locale `name`: "" the user's, "C" or
// "POSIX" the C locale, else a C library name such as "de_DE" or "de-DE"
// (the UTF-8 variant is opened). Null for another category, a null name or
// a locale the machine does not have. Freed with _free_locale.
KP_API _locale_t _wcreate_locale(int category, const WCHAR* name);
// Frees a locale object; null is allowed.
KP_API void _free_locale(_locale_t locale);
// strftime's expansion of `format` for `time` as the locale formats it
// (null: the C locale) into `out`, which holds `max` units with the NUL.
// %Z is the stand-in's zone: "UTC", or "UTC+hh:mm" / "UTC-hh:mm" for the
// System clock's local offset. Answers the units written without the NUL;
// 0 with `out` emptied when the result and its NUL do not fit, and 0 for a
// null `out`, `format` or `time` or a `max` of 0.
KP_API size_t _wcsftime_l(WCHAR* out, size_t max, const WCHAR* format, const struct tm* time, _locale_t locale);
}
