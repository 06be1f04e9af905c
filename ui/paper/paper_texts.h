// The texts of the trim-width controls, formatted from patterns that the
// description data and the resource modules give. A pattern from data is
// used only when its placeholders are those the texts fill; any other
// pattern is shown as it stands. Every text is at most 127 characters.
//
//   FormatString128      a "%s" pattern (the display name of "InputRange",
//                        "(%s to %s %s)") with as many texts as it has "%s";
//                        "%%" is a "%". Any other conversion, or another
//                        count of "%s", leaves the pattern as it is.
//   FormatMessageText    a message pattern ("Trim %1 %2") whose inserts are
//                        only "%1" and "%2" (each optionally "!s!"), through
//                        FormatMessageW; any other insert (a number, "%3",
//                        "%12", a format other than "!s!") or a lone "%" at
//                        the end leaves the pattern as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compat/win_types.h"

namespace sheetui {

// The characters of a formatted text without its terminator.
inline constexpr size_t kFormattedTextLimit = 127;

// True when `format` holds exactly `count` "%s" and no "%" but those and
// "%%".
bool HasStringPlaceholders(std::u16string_view format, size_t count);
// `format` filled with `arguments` (see the file note) into `buffer`, cut
// to 127 characters (never inside a surrogate pair) and terminated. The
// characters written, without the terminator.
size_t FormatString128(WCHAR (&buffer)[kFormattedTextLimit + 1], std::u16string_view format,
                       std::span<const std::u16string> arguments);
// The same as a text.
std::u16string FormatString128(std::u16string_view format, std::span<const std::u16string> arguments);

// True when every insert of the message pattern is "%1" or "%2", plain or
// with "!s!", and no "%" ends it.
bool HasTwoTextInserts(std::u16string_view pattern);
// The same for the inserts "%1" to "%<count>".
bool HasTextInserts(std::u16string_view pattern, size_t count);
// `pattern` with %1 `first` and %2 `second` (FormatMessageW from a string,
// its buffer allocated by the system and freed), cut to 127 characters;
// the pattern as it stands, cut the same way, when its inserts are others
// or the formatting fails.
std::u16string FormatMessageText(const std::u16string& pattern, const std::u16string& first,
                                 const std::u16string& second);
// The same with up to kMessageInsertLimit texts, %1 the first.
inline constexpr size_t kMessageInsertLimit = 9;
std::u16string FormatMessageTexts(const std::u16string& pattern, std::span<const std::u16string> inserts);

// Tenths of a millimetre as hundredths of an inch: (|v| x 1000 / 254 + 5)
// / 10 with the sign of v.
int32_t TenthMmToHundredthInch(int32_t value);
// A limit of the trim-width range as text, its sign not shown: millimetres
// ("%d.%1d" of tenths) or inches ("%d.%02d" of hundredths), the first "."
// replaced by `separator`.
std::u16string TrimLimitText(int32_t value, bool inches, const std::u16string& separator);

}  // namespace sheetui
