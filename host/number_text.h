// Numbers on kphost's command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace kphost {

// A 16-bit number in decimal or "0x" hexadecimal, nothing else around it
// (no sign, no blanks). False, and `value` untouched, for anything else.
bool ParseUint16(std::string_view text, uint16_t& value);

}  // namespace kphost
