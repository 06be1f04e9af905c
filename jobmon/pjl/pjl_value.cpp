/*
 * Copies a value byte by byte, leaving out those that could break a PJL line.
 */
#include "jobmon/pjl/pjl_value.h"

namespace jobmon {

size_t CleanPjlValue(char* out, size_t size, const char* value, bool quoted) {
  if (!out || size == 0) return 0;
  size_t n = 0;
  for (const char* p = value ? value : ""; *p && n + 1 < size; ++p) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative and get dropped as control
    // characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) continue;
    if (quoted && c == '"') continue;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  return n;
}

}  // namespace jobmon
