// MUI languages: the user's preferred UI languages (LocaleSettings::uiLanguage).
#pragma once

#include "compat/win_types.h"

constexpr DWORD MUI_LANGUAGE_ID = 0x4;
constexpr DWORD MUI_LANGUAGE_NAME = 0x8;

extern "C" {
// The user's preferred UI languages as a double-NUL-terminated list: names
// ("en-US") with MUI_LANGUAGE_NAME, four hexadecimal digits with
// MUI_LANGUAGE_ID (from LocaleSettings::language). `*count` receives the
// number of languages and `*size` the units needed, the final NUL
// included. A null `buffer` (or *size 0) only asks the size. FALSE with
// ERROR_INSUFFICIENT_BUFFER when *size is too small, ERROR_INVALID_PARAMETER
// for null `count` or `size`, or other flags. With no language set the list
// is empty: count 0, size 2 (two NULs).
// Bound by name from "Kernel32.dll" by callers that must run without it.
KP_API BOOL GetUserPreferredUILanguages(DWORD flags, ULONG* count, LPWSTR buffer, ULONG* size);
}
