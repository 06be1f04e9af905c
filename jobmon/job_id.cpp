/*
 * Builds the two kinds of job identifier as hexadecimal text in the caller's buffer. The client
 * form combines the computer name, a CRC of that name and the tick count; the CRC runs on two
 * 16-entry tables that are computed at compile time. The GUID form stands apart and uses none of
 * this.
 */
#include "jobmon/job_id.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "compat/rpc.h"
#include "compat/timeapi.h"
#include "compat/userinfo.h"

namespace jobmon {
namespace {

constexpr uint16_t TableEntry(uint16_t n) {
  uint16_t crc = n;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  return crc;
}

// Entries n and n*16 of the byte-wise table: its value at x is
// high[x >> 4] ^ low[x & 0xF].
constexpr std::array<uint16_t, 16> MakeNibbleTable(uint16_t step) {
  std::array<uint16_t, 16> t{};
  for (uint16_t n = 0; n < 16; ++n) t[n] = TableEntry(static_cast<uint16_t>(n * step));
  return t;
}
constexpr auto kLow = MakeNibbleTable(1);
constexpr auto kHigh = MakeNibbleTable(16);

// The computer name in the ANSI code page; empty when it cannot be read.
std::string ComputerName() {
  std::string name(255, '\0');
  DWORD size = static_cast<DWORD>(name.size());
  // On a buffer that is too small the call leaves the needed size in `size`, which the second try
  // allocates.
  if (!GetComputerNameA(name.data(), &size)) {
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_BUFFER_OVERFLOW) return {};
    name.assign(size, '\0');
    if (!GetComputerNameA(name.data(), &size)) return {};
  }
  name.resize(std::strlen(name.c_str()));
  return name;
}

}  // namespace

uint16_t Crc16(const void* data, size_t n) {
  const auto* p = static_cast<const BYTE*>(data);
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned x = (p[i] ^ crc) & 0xFF;
    // The table is linear under XOR, so two nibble lookups replace a 256-entry one. For a first
    // byte 0x31: high[3] ^ low[1] = 0x1400 ^ 0xC0C1 = 0xD4C1.
    crc = static_cast<uint16_t>(kHigh[x >> 4] ^ kLow[x & 0xF] ^ (crc >> 8));
  }
  return crc;
}

void MakeClientJobId(char* dest) {
  std::string name = ComputerName();
  char id[kClientJobIdSize] = "03";
  size_t at = 2;
  for (size_t i = 0; i < 5; ++i, at += 2)
    std::snprintf(id + at, 3, "%02X", i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  // Replaced only after the five name bytes are written, so an empty name still gives ten zeros
  // there.
  if (name.empty()) name = "********";
  std::snprintf(id + at, 5, "%04X", static_cast<unsigned>(Crc16(name.data(), name.size())));
  at += 4;
  // Digits so far: 2 + 10 + 4 = 16; these eight and the NUL fill the 25 bytes.
  std::snprintf(id + at, 9, "%08X", static_cast<unsigned>(GetTickCount()));
  std::memcpy(dest, id, kClientJobIdSize);
}

void MakeGuidJobId(char* dest) {
  GUID g{};
  dest[0] = '\0';
  if (FAILED(CoCreateGuid(&g))) return;
  std::snprintf(dest, kGuidJobIdSize, "%08X%04X%04X%X%X%X%X%X%X%X%X", static_cast<unsigned>(g.Data1),
                static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

}  // namespace jobmon
