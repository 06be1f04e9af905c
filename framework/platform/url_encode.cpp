/*
 * Turns job values into the form the device takes: text into form-encoded bytes, and paper sizes
 * into whole points by integer arithmetic alone.
 */
#include "framework/platform/url_encode.h"

namespace Kppf {

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that 0xC3 gives the digit indexes 12 and 3; a negative char would index before
    // kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

int32_t ConvertTenthMmToPoints(int32_t value) {
  // In 64 bits: |INT32_MIN| and m × 1000 do not fit in 32.
  const int64_t m = value < 0 ? -static_cast<int64_t>(value) : value;
  // 2970 runs 11692, 8418, 8423 and ends as 842.
  const int64_t points = (m * 1000 / 254 * 72 / 100 + 5) / 10;
  return static_cast<int32_t>(value < 0 ? -points : points);
}

}  // namespace Kppf
