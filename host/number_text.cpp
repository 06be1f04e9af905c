/*
 * Converts command-line text to a 16-bit number digit by digit, in base 10 or 16, and stores the
 * result only once the last character has been accepted.
 */
#include "host/number_text.h"

namespace kphost {

bool ParseUint16(std::string_view text, uint16_t& value) {
  unsigned base = 10;
  // A bare "0x" is too short for this branch, stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint32_t number = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // For "0x1F": 1, then 1 * 16 + 15 = 31.
    number = number * base + digit;
    // Checked at every digit, so a long run of digits cannot wrap.
    if (number > 0xFFFF) return false;
  }
  value = static_cast<uint16_t>(number);
  return true;
}

}  // namespace kphost
