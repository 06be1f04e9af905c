// Job identifiers (JCIDs): the text the monitor puts into a job's PJL
// header and later finds again in the device's answers.
//
// Client identifier: 24 upper-case hexadecimal digits, "03", the first five
// bytes of the computer name ("00" for each byte missing), the CRC-16 of the
// computer name ("********" when the name is empty or cannot be read), the
// tick count as eight digits.
//
// GUID identifier: a new GUID as "%08X%04X%04X" followed by each of its last
// eight bytes in "%X" (no padding): 24 to 32 characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"

namespace jobmon {

constexpr size_t kClientJobIdSize = 25;  // with the NUL
constexpr size_t kGuidJobIdSize = 33;

// CRC-16/ARC (reflected polynomial 0xA001, initial 0, no final XOR) of `n`
// bytes, a nibble at a time.
uint16_t Crc16(const void* data, size_t n);

// Writes the client identifier of this computer and the current tick count
// into `dest` (at least kClientJobIdSize bytes).
void MakeClientJobId(char* dest);
// Writes a GUID identifier into `dest` (at least kGuidJobIdSize bytes); an
// empty text when no GUID can be made.
void MakeGuidJobId(char* dest);

}  // namespace jobmon
