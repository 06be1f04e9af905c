/*
 * Builds a byte block for tests and renders it as text within a device ID. The setters return the
 * builder so calls can be chained, and they write in place without a bounds check or growth. Size
 * must therefore come before any write past the current end.
 */
#include "jobmon/testing/status_block_helpers.h"

#include <algorithm>

namespace jobmon::testing {

StatusBlockBuilder::StatusBlockBuilder() : bytes_(80, 0) { U8(12, 18); }

StatusBlockBuilder& StatusBlockBuilder::U8(size_t at, uint8_t v) {
  bytes_[at] = v;
  return *this;
}

StatusBlockBuilder& StatusBlockBuilder::U16(size_t at, uint16_t v) {
  bytes_[at] = static_cast<uint8_t>(v >> 8);
  bytes_[at + 1] = static_cast<uint8_t>(v);
  return *this;
}

StatusBlockBuilder& StatusBlockBuilder::U32(size_t at, uint32_t v) {
  // The shifts run 24, 16, 8, 0, so 0x11223344 is stored as 11 22 33 44.
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return *this;
}

StatusBlockBuilder& StatusBlockBuilder::Size(size_t n) {
  bytes_.resize(n);
  return *this;
}

std::string StatusBlockBuilder::Text() const {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes_.size(); i += 3) {
    uint32_t v = uint32_t(bytes_[i]) << 16;
    if (i + 1 < bytes_.size()) v |= uint32_t(bytes_[i + 1]) << 8;
    if (i + 2 < bytes_.size()) v |= bytes_[i + 2];
    // A group of 1, 2 or 3 bytes yields 2, 3 or 4 characters. The default 80 bytes make 26 full
    // groups and one of two bytes: 26 * 4 + 3 = 107 characters.
    const size_t n = std::min<size_t>(3, bytes_.size() - i) + 1;
    for (size_t k = 0; k < n; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
  }
  return out;
}

std::string StatusBlockBuilder::DeviceId(const std::string& model) const {
  return "MFG:Kesto Palvane;MDL:" + model + ";CMD:PJL,PCLXL;STS:" + Text() + ";";
}

}  // namespace jobmon::testing
