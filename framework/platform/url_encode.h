// Small encoders of job values: URL form encoding and the tenths of a
// millimetre to points conversion of paper sizes.
#pragma once

#include <cstdint>
#include <string>

namespace Kppf {

// Form encoding of the bytes of `text`: "A"-"Z", "a"-"z" and "0"-"9" are kept,
// a space becomes "+", and every other byte (also "-", "_", ".", "~" and the
// bytes of UTF-8 sequences) becomes "%" and two upper-case hexadecimal
// digits. "a b&c" gives "a+b%26c".
std::string UrlEncode(const std::string& text);

// Tenths of a millimetre to points, rounded to the nearest point in the way
// the device expects it: m = |value|, m × 1000 / 254, then × 72 / 100, then
// (+ 5) / 10, each division truncating, with the sign of `value`. 2100 (A4
// width) gives 595, 2970 gives 842, -2100 gives -595, 1 gives 0.
int32_t ConvertTenthMmToPoints(int32_t value);

}  // namespace Kppf
