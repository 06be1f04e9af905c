// Names of the PCL XL binary binding's tags: the data types, operators and
// attribute ids of protocol class 2.1 (and the vendor-unique and later ids a
// printer's stream may carry), and the names of enumerated attribute values.
// A tag that is not in these tables is not part of the protocol: the reader
// refuses it rather than guessing its length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kphost::pclxl {

// Data-type tags 0xC0..0xE5 and the attribute and data-length tags
// 0xF8..0xFB ("ubyte", "real32_xy", "attr_ubyte", "dataLength", ...).
// Null when `tag` is none of them.
const char* DataTypeName(uint8_t tag);

// Operator tags 0x41..0xBF ("BeginSession", "ReadImage", ...). Null when
// `tag` is no operator.
const char* OperatorName(uint8_t tag);

// Attribute ids ("ColorSpace", "SourceWidth", ...). Null when `id` names no
// attribute (every id above 0xFF is one of them).
const char* AttributeName(uint16_t id);

// The reverse look-ups, by exact name. Operator 0x78 also answers to
// "SetPaintTxMode", a spelling some documents use for it.
std::optional<uint8_t> OperatorByName(std::string_view name);
std::optional<uint16_t> AttributeByName(std::string_view name);

// The name of `value` of an enumerated attribute ("eRGB" for ColorSpace 2,
// "eDeltaRowCompression" for CompressMode 3). Null when the attribute is not
// enumerated or `value` is not one of its values.
const char* EnumerationName(uint16_t attribute, int64_t value);

}  // namespace kphost::pclxl
