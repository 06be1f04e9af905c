// Code pages: conversion between narrow text of a Windows code page and
// UTF-16, and the system's ANSI code page.
//
// Code pages known here: 65001 (UTF-8, built in) and, through iconv, the
// Windows ANSI pages 874, 932, 936, 949, 950 and 1250-1258, the OEM pages
// 437, 737, 775, 850, 852, 855, 857, 860-866 and 869, 10000 (Mac Roman),
// 20127 (US-ASCII), 20866/21866 (KOI8-R/U), 28591-28599, 28603 and 28605
// (ISO 8859), 51932/51949 (EUC-JP/EUC-KR) and 54936 (GB 18030). The pseudo
// pages CP_ACP and CP_THREAD_ACP stand for System::Current().ansiCodePage(),
// CP_OEMCP for the OEM page that goes with the ANSI one (1252 -> 437,
// 1250 -> 852, 1251 -> 866, 1253 -> 737, 1254 -> 857, 1255 -> 862,
// 1256 -> 864, 1257 -> 775; 874, 932, 936, 949, 950, 1258 and 65001 ->
// themselves; anything else -> 437) and CP_MACCP for 10000.
//
// Every function may be called from any thread at the same time.
#pragma once

#include "compat/win_types.h"

using LPCCH = const CHAR*;
using LPCWCH = const WCHAR*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SYMBOL = 42;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flags. MB_PRECOMPOSED is the default and changes
// nothing; MB_COMPOSITE and MB_USEGLYPHCHARS are not supported here and fail
// with ERROR_INVALID_FLAGS.
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_COMPOSITE = 0x2;
constexpr DWORD MB_USEGLYPHCHARS = 0x4;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// WideCharToMultiByte flags. No best-fit mapping is ever made, so
// WC_NO_BEST_FIT_CHARS changes nothing; the composite-check family is
// accepted and ignored (input is taken as precomposed).
constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

extern "C" {

// Converts `cbMultiByte` bytes of `lpMultiByteStr` in `CodePage` to UTF-16.
// cbMultiByte -1: the text is NUL-terminated and the NUL is converted too
// (it is counted in the result); otherwise exactly that many bytes are
// converted, embedded NULs included, and no NUL is added.
// cchWideChar 0: nothing is written and the result is the number of UTF-16
// units needed. Otherwise the result is the number written; 0 on failure
// with the last error:
//   ERROR_INVALID_PARAMETER  null text, cbMultiByte 0 or below -1,
//                            cchWideChar < 0, null output with a size,
//                            unknown code page;
//   ERROR_INVALID_FLAGS      flags outside MB_PRECOMPOSED and
//                            MB_ERR_INVALID_CHARS (UTF-8: only the latter);
//   ERROR_INSUFFICIENT_BUFFER the output holds fewer than needed (a prefix
//                            may have been written);
//   ERROR_NO_UNICODE_TRANSLATION  with MB_ERR_INVALID_CHARS, a byte
//                            sequence that is not valid in the code page.
// Without MB_ERR_INVALID_CHARS an invalid UTF-8 sequence becomes one U+FFFD
// per maximal ill-formed subpart; an invalid byte of another page becomes the
// page's default character (U+30FB in 932, "?" elsewhere). In 1250-1258 the
// bytes 0x80-0x9F that the page leaves undefined map to U+0080-U+009F and
// back, so any byte string survives a round trip.
KP_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// Converts `cchWideChar` UTF-16 units (-1: NUL-terminated, NUL included) to
// `CodePage`. cbMultiByte 0 is the length query in bytes. Errors as for
// MultiByteToWideChar; besides, for UTF-8 lpDefaultChar and
// lpUsedDefaultChar must be null (else ERROR_INVALID_PARAMETER), and
// WC_ERR_INVALID_CHARS is accepted for UTF-8 only (else ERROR_INVALID_FLAGS).
// A unit the page cannot represent (or an unpaired surrogate) becomes the
// first character of lpDefaultChar, or "?" when that is null, one per
// UTF-16 unit; *lpUsedDefaultChar then receives TRUE (FALSE otherwise). For
// UTF-8 an unpaired surrogate becomes U+FFFD, or fails with
// ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
KP_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

// The system's ANSI code page: System::Current().ansiCodePage().
KP_API UINT GetACP();
// TRUE when `CodePage` is a real code page known here (the pseudo pages
// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP are not).
KP_API BOOL IsValidCodePage(UINT CodePage);

// TRUE when `TestChar` starts a two-byte character of `CodePage` (pseudo
// pages resolved): 932 0x81-0x9F and 0xE0-0xFC; 936, 949 and 950 0x81-0xFE.
// FALSE for every other page, UTF-8 and the multi-byte pages that are not
// double-byte pages of the platform (EUC, GB 18030) included.
KP_API BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
// IsDBCSLeadByteEx of the system's ANSI code page, as it is at the call.
KP_API BOOL IsDBCSLeadByte(BYTE TestChar);

// Results of CompareStringOrdinal (0 is a failure).
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
// Compares two strings unit by unit; with bIgnoreCase after the platform's
// upper case of each unit (compat::UpcaseUnit). A count of -1 means up to
// the NUL. 0 with ERROR_INVALID_PARAMETER for a null string or a count
// below -1.
KP_API int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2,
                                BOOL bIgnoreCase);

}  // extern "C"

#include <string>
#include <string_view>

// The stand-in's own text helpers, for its narrow "A" entry points, host
// file names, the host program and tests. Code above the seam converts
// with MultiByteToWideChar and WideCharToMultiByte (the framework through
// framework/platform/text_conv.h) and compares with the platform's calls.
namespace compat {

// Whole-string conversions. Invalid input becomes U+FFFD or "?".
KP_API std::u16string Utf8ToUtf16(std::string_view s);
KP_API std::string Utf16ToUtf8(std::u16string_view s);
// In the system's ANSI code page.
KP_API std::u16string AnsiToWide(std::string_view s);
KP_API std::string WideToAnsi(std::u16string_view s);

// The platform's upper case of one UTF-16 unit: ASCII, Latin-1 (with
// U+00FF -> U+0178 and U+00B5 -> U+039C), Latin Extended-A, basic Greek and
// Cyrillic, and the full-width Latin letters. Other units map to themselves.
KP_API char16_t UpcaseUnit(char16_t c);
// Upper-cases every unit with UpcaseUnit.
KP_API std::u16string UpcaseText(std::u16string_view s);
// True when `a` and `b` are equal unit by unit after UpcaseUnit.
KP_API bool EqualNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace compat

