// Builders of test inputs: a device status block built field by field
// (big-endian, as the device sends it) and its "STS:" text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jobmon::testing {

class StatusBlockBuilder {
 public:
  // 80 zero bytes, byte 12 set to 18.
  StatusBlockBuilder();
  StatusBlockBuilder& U8(size_t at, uint8_t v);
  StatusBlockBuilder& U16(size_t at, uint16_t v);
  StatusBlockBuilder& U32(size_t at, uint32_t v);
  StatusBlockBuilder& Size(size_t n);
  // Base64 without padding.
  std::string Text() const;
  // A device ID of the supported model carrying the block.
  std::string DeviceId(const std::string& model = "Sendrix TR718 d") const;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace jobmon::testing
