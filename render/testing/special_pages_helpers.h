// Test inputs of the special pages' job ticket: "SpecialPagesSummary"
// values packed from the record layout (little-endian, fields unaligned),
// apart from the parser that reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compat/win_types.h"

namespace render::testing {

// A "SpecialPagesSummary" value, little-endian: the count, the records,
// the terminator, then zeros up to 8283 bytes unless `Bytes` is told
// otherwise.
class SpecialPagesValue {
 public:
  // A cover record, 14 bytes (type 1 front, 2 back).
  SpecialPagesValue& Cover(uint8_t type, uint8_t printing, int16_t paperSize, uint8_t colour, uint8_t paperType,
                           uint8_t tray, uint16_t length = 0, uint16_t width = 0) {
    records_.push_back({type, 14, 1});
    Put16(static_cast<uint16_t>(paperSize));
    records_.back().insert(records_.back().end(), {colour, paperType, printing, tray, 112});
    Put16(length);
    Put16(width);
    return *this;
  }
  // An insert record, 17 bytes.
  SpecialPagesValue& Insert(uint8_t position, uint16_t page, uint16_t quantity, int16_t paperSize, uint8_t colour,
                            uint8_t paperType, uint8_t tray, uint16_t length = 0, uint16_t width = 0) {
    records_.push_back({3, 17, position});
    Put16(static_cast<uint16_t>(paperSize));
    records_.back().insert(records_.back().end(), {colour, paperType, tray, 112});
    Put16(quantity);
    Put16(page);
    Put16(length);
    Put16(width);
    return *this;
  }
  // An exception record, 16 bytes (no tray).
  SpecialPagesValue& Exception(uint16_t first, uint16_t last, uint8_t sides, int16_t paperSize, uint8_t colour,
                               uint8_t paperType, uint16_t length = 0, uint16_t width = 0) {
    records_.push_back({4, 16});
    Put16(static_cast<uint16_t>(paperSize));
    records_.back().insert(records_.back().end(), {colour, paperType, sides, 112});
    Put16(first);
    Put16(last);
    Put16(length);
    Put16(width);
    return *this;
  }
  // The value: `size` bytes (0: only as long as the records and the
  // terminator need).
  std::vector<BYTE> Bytes(size_t size = 8283) const {
    std::vector<BYTE> value;
    const uint32_t count = static_cast<uint32_t>(records_.size());
    for (int i = 0; i < 4; ++i) value.push_back(static_cast<BYTE>(count >> (8 * i)));
    for (const auto& r : records_) value.insert(value.end(), r.begin(), r.end());
    value.push_back(0);
    if (size > value.size()) value.resize(size, 0);
    return value;
  }

 private:
  void Put16(uint16_t v) {
    records_.back().push_back(static_cast<BYTE>(v & 0xFF));
    records_.back().push_back(static_cast<BYTE>(v >> 8));
  }
  std::vector<std::vector<BYTE>> records_;
};

}  // namespace render::testing
