// The text form of a device's status block as the device sends it in the
// "STS:" field of its device ID: Base64 without padding. Shared by the fuzz
// targets that hand the monitor a block made of their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `bytes` is any contiguous container of 8-bit values (std::string_view,
// std::vector<uint8_t>, ...).
template <class Bytes>
std::string StatusBlockText(const Bytes& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = uint32_t(p[i]) << 16;
    if (i + 1 < size) v |= uint32_t(p[i + 1]) << 8;
    if (i + 2 < size) v |= p[i + 2];
    const size_t n = (size - i < 3 ? size - i : 3) + 1;
    for (size_t k = 0; k < n; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
  }
  return out;
}
