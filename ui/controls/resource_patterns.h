// Texts of a resource module that carry placeholders the code fills. A
// resource text is outside input: it is filled only when it holds exactly
// the placeholders the caller passes, and never handed to a printf-style
// call.
//
//   FillNumberPattern  a pattern of one "%d" (a signed decimal number)
//   FillTextPattern    a pattern of a given count of "%s" (texts)
//
// In both "%%" stands for one "%"; any other "%" sequence (flags, widths,
// other conversions, a "%" at the end) makes the pattern unusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sheetui {

// `pattern` with its one "%d" replaced by `value`; none when the pattern
// does not hold exactly one "%d" and nothing else but "%%".
std::optional<std::u16string> FillNumberPattern(const std::u16string& pattern, int32_t value);
// `pattern` with its "%s" replaced by `values` in order; none when the
// pattern does not hold exactly as many "%s" as there are values and
// nothing else but "%%".
std::optional<std::u16string> FillTextPattern(const std::u16string& pattern,
                                              std::span<const std::u16string> values);

}  // namespace sheetui
