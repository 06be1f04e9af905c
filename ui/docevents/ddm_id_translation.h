// The translation between the DDM ids applications use in the settings-by-id
// escape (external ids, unsigned 16-bit) and the ids the settings manager
// knows its settings by (internal ids). The table is a list of ranges, each
// with the bounds of its external ids and its pairs; an external id is
// looked up only in the first range whose bounds hold it, so an id inside
// the bounds without a pair translates to 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sheetui {

struct DdmIdPair {
  uint16_t external;
  uint16_t internal;
};

struct DdmIdRange {
  uint16_t lowest;   // lowest external id of the range
  uint16_t highest;  // highest external id of the range
  std::span<const DdmIdPair> pairs;
};

// The ranges in table order.
std::span<const DdmIdRange> DdmIdTranslationTable();

// The internal id of an external id, or 0.
uint16_t ToInternalDdmId(uint16_t external);
// The external id of the first pair (in table order) with that internal id
// and a non-zero external id, or 0.
uint16_t ToExternalDdmId(uint16_t internal);

}  // namespace sheetui
