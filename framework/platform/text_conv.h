// Text and number conversions: code-page conversion between narrow text and
// UTF-16, number parsing and formatting, hexadecimal text, and clean-up of
// user-interface labels.
//
// Narrow strings are UTF-8 unless a code page is named. Every code-page
// conversion stops at the first NUL of its input. None of these functions
// throws or keeps state between calls; a failed conversion gives the empty
// string, which the caller cannot tell from an empty input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compat/win_types.h"

namespace Kppf {

// `text` in `codePage` (0 = the system's ANSI page, 65001 = UTF-8, or any
// page number) to UTF-16. Bytes the page cannot decode become its default
// character. Empty when the code page is unknown or memory runs out.
std::u16string MultiByteToWide(const std::string& text, UINT codePage);
// UTF-16 to `codePage`; characters the page cannot represent become "?"
// (an unpaired surrogate in UTF-8 becomes U+FFFD). Empty on failure.
std::string WideToMultiByte(const std::u16string& text, UINT codePage);

std::u16string Utf8ToWide(const std::string& utf8);   // MultiByteToWide(., 65001)
std::string WideToUtf8(const std::u16string& text);   // WideToMultiByte(., 65001)
std::u16string AnsiToWide(const std::string& ansi);   // MultiByteToWide(., 0)
std::string WideToAnsi(const std::u16string& text);   // WideToMultiByte(., 0)
// ANSI to UTF-8, through UTF-16.
std::string AnsiToUtf8(const std::string& ansi);

// Converts the NUL-terminated `text` in `codePage` into a new buffer that
// receives the UTF-16 text and its NUL. Returns the number of units written
// including the NUL, 0 on failure. When measuring fails (null text, unknown
// code page) *out is left alone; when the allocation or the conversion
// fails *out is emptied. A null `out` fails.
int MultiByteToNewWide(const char* text, UINT codePage, std::unique_ptr<WCHAR[]>* out);

// Shortens `text` from its end until its encoding in `codePage` (without
// NUL) takes at most `byteLimit` bytes, or it is empty. A surrogate pair is
// removed as a whole, never leaving half a character behind. Returns whether
// anything was removed. Text that cannot be measured (unknown code page) is
// left as it is.
bool TruncateToByteLimit(std::u16string& text, UINT codePage, uint32_t byteLimit);

// Removes accelerator marks from a label: first every four-character group
// "(&" x ")" (searching again at the same place after each removal), then
// every single "&", where "&&" leaves one "&".
std::u16string StripAccelerators(const std::u16string& label);
// Removes every line feed (U+000A); carriage returns stay.
std::u16string RemoveNewlines(const std::u16string& text);
// a-z to A-Z; every other byte unchanged.
std::string ToUpperAscii(const std::string& text);
// Decimal, with a leading "-" for negative values.
std::string IntToString(int32_t value);

// Decimal digits only, value < 2^32. Null or empty text gives 0. False on
// any other character or overflow, with `value` unchanged.
bool ParseUnsignedDecimal(const char* text, uint32_t& value);
// Optional leading "-" then digits (leading zeros allowed), in the signed
// 32-bit range; "-" alone, null and empty text give 0. A leading "+" fails.
// False with `value` unchanged on failure.
bool ParseSignedDecimal(const char* text, int32_t& value);
// Up to eight hexadecimal digits (either case); empty gives 0. False with
// `value` unchanged on any other character, a ninth character or a null
// text.
bool ParseHex32(const char* text, uint32_t& value);
// The decimal number at the start of `text` after blanks and tabs; 0 when
// there is none or when it does not fit 32 bits (a sign is not read).
DWORD LeadingUnsignedDecimal(std::u16string_view text);
DWORD LeadingUnsignedDecimal(std::string_view text);
// Base 16 when the text begins with "0x" or "0X", else base 10, read as the
// C library's strtol does: leading white space skipped, optional sign,
// reading stops at the first non-digit, no digits gives 0, and values
// beyond the signed 32-bit range give 2147483647 or -2147483648.
int32_t ParseIntAutoBase(const std::string& text);

// Each UTF-16 unit as four lower-case hexadecimal digits ("%04x"), in order.
std::u16string WideToHex4(const std::u16string& text);
// The reverse of WideToHex4. A length that is not a multiple of four gives
// the empty string. A group holding a non-hexadecimal character ends the
// decoding (the units before it are the result); a group of value 0 adds
// nothing.
std::u16string Hex4ToWide(const std::u16string& hex);
// Each byte as two lower-case hexadecimal digits ("%02x"); empty for a null
// buffer.
std::string BytesToHex2(const BYTE* bytes, size_t count);

// Decodes `hex` two characters at a time (an odd last character alone);
// each window is read as hexadecimal digits up to its first non-digit. Then:
//   E_FAIL         a window starts with a non-hexadecimal character;
//   E_OUTOFMEMORY  more bytes than `capacity`: `capacity` receives the
//                  needed count and nothing is copied;
//   E_INVALIDARG   bytes to copy into a null buffer;
//   S_OK           the bytes are in `buffer`, `capacity` is unchanged (the
//                  count is half the text length, rounded up).
// The empty text succeeds with no bytes.
HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD& capacity);

// The current user's name (GetUserNameW: size query, then the read). False,
// with `name` unchanged, when the size query gives 0 or the read fails.
bool GetCurrentUserName(std::u16string& name);

}  // namespace Kppf
