// Cleaning of values that the monitor writes into PJL commands.
//
// A value taken from the job stream or the spooler (a JCID, a user name)
// could otherwise end a PJL line early, close a quoted field or start a new
// job on the device: CR, LF, every other control character below 0x20
// (ESC among them, so the UEL "\x1B%-12345X" can never pass) and DEL are
// dropped, and inside a quoted value so is '"'.
#pragma once

#include <cstddef>

namespace jobmon {

// Copies `value` (NUL-terminated; null counts as "") into `out` of `size`
// bytes without the characters above; `quoted` also drops '"'. The result
// is NUL-terminated and cut to size - 1 bytes. Returns its length; 0 for a
// size of 0 (nothing written).
size_t CleanPjlValue(char* out, size_t size, const char* value, bool quoted);

}  // namespace jobmon
