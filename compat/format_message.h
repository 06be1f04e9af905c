// FormatMessageW over a message text given by the caller
// (FORMAT_MESSAGE_FROM_STRING); message tables of modules and of the system
// are not offered.
#pragma once

#include <cstdarg>

#include "compat/win_types.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

extern "C" {
// Formats the text `source` (FORMAT_MESSAGE_FROM_STRING is required;
// `messageId` and `languageId` are not used). Inserts %1 to %99 take the
// argument of that number, by default as a string (!s!); "%n!d!", "!i!",
// "!u!", "!x!" and "!X!" write it as a 32-bit number. Escapes: "%0" ends the
// text, "%n" is CR LF, "%r" CR, "%t" a tab, "%%", "% ", "%." and "%!" give
// the character; any other "%c" gives c. Line breaks of the source are kept
// (a width in FORMAT_MESSAGE_MAX_WIDTH_MASK is not applied).
// Arguments: with FORMAT_MESSAGE_ARGUMENT_ARRAY `arguments` is a
// DWORD_PTR array; otherwise a va_list* whose arguments are read in order,
// each pointer-sized (a string pointer or a DWORD_PTR). With
// FORMAT_MESSAGE_IGNORE_INSERTS the inserts are copied as they are and no
// argument is read; an insert without arguments fails.
// Output: with FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is an LPWSTR* that
// receives a block of at least `size` characters, freed with LocalFree;
// otherwise `buffer` holds `size` characters. Answers the characters
// written without the NUL. 0 on failure: ERROR_INVALID_PARAMETER (no text,
// another source, a null buffer, an insert without arguments, an unknown
// !format!), ERROR_INSUFFICIENT_BUFFER (the text and its NUL do not fit).
KP_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                            DWORD size, va_list* arguments);
}
