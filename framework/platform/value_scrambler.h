// The value scrambler: a reversible XOR of bytes with a repeating 4-byte key,
// and its text form (scrambled bytes as Base64) for the values of features
// whose "*Security:" is "Encrypt" and for the secret values of job headers.
//
// This is not encryption: it only keeps such values from being readable at a
// glance, in the form the device expects them. The device unscrambles the
// job-header values with the same key, so every deliverable and the device
// must agree on it. The key is a setting of the driver's preconfiguration
// file (the driver's dependent file with the extension ".cfg"):
//
//   [Security]
//   ScrambleKey=<8 hexadecimal digits>
//
// the digits giving key bytes 0 to 3 in order ("A73D5C19" is 0xA7 0x3D 0x5C
// 0x19). An absent, empty or malformed value (anything but exactly eight
// hexadecimal digits, either case) keeps kDefaultScrambleKey. A changed key
// must also be set on the devices; values stored under the old key no longer
// read back.
//
// The key in use is process-wide: ConfigureScrambleKey* sets it (each
// deliverable calls it once it knows its printer), and until then the
// default applies.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "compat/win_types.h"
#include "framework/platform/base64.h"

namespace Kppf {

using ScrambleKey = std::array<BYTE, 4>;

// The key when the preconfiguration file sets none.
inline constexpr ScrambleKey kDefaultScrambleKey = {0xA7, 0x3D, 0x5C, 0x19};

// The section and key of the setting in the preconfiguration file.
inline constexpr char16_t kScrambleKeySection[] = u"Security";
inline constexpr char16_t kScrambleKeyName[] = u"ScrambleKey";

// The key that eight hexadecimal digits (either case, nothing else) spell,
// first byte first; nullopt for any other text.
std::optional<ScrambleKey> ParseScrambleKey(const std::u16string& text);

// The key set in the preconfiguration file at `cfgPath` (a Windows path), or
// kDefaultScrambleKey when the path is empty, the file or the entry is
// missing, or the entry is malformed.
ScrambleKey ReadScrambleKey(const std::u16string& cfgPath);

// Makes ReadScrambleKey(cfgPath) the key in use and returns it.
ScrambleKey ConfigureScrambleKey(const std::u16string& cfgPath);
// The same with the preconfiguration file of `printer` (its first dependent
// file with the extension ".cfg"); the default when the printer has none.
ScrambleKey ConfigureScrambleKeyForPrinter(HANDLE printer);

// The key in use; SetScrambleKey replaces it (safe from any thread).
ScrambleKey GetScrambleKey();
void SetScrambleKey(const ScrambleKey& key);

// Writes byte i of `input` XOR byte (i mod 4) of the key in use to byte i of
// `output`, for `length` bytes; applying it twice gives the input back.
// Codes as Base64Encode: -1 a null pointer, -2 a length or capacity below 1,
// -3 when the output does not fit: the capacity is checked before every
// complete group of 4 bytes and before the final 1 to 3 bytes, and
// `*outLength` tells how many bytes were written before the group that did
// not fit. No NUL is written.
int ScrambleBytes(const BYTE* input, int length, BYTE* output, int* outLength, int capacity);

// The stored text form of `text` (bytes up to its first NUL): scrambled, then
// Base64. The empty text, and any failure, give the empty text.
std::string EncodeSecureValue(const std::string& text);
// The reverse: Base64-decoded, unscrambled and cut at the first NUL byte.
// The empty text, text that is not Base64, and any other failure give the
// empty text.
std::string DecodeSecureValue(const std::string& text);

}  // namespace Kppf
