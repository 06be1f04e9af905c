// Test support: a small walk over a PCL XL operator stream (binary binding,
// low byte first), written from the protocol's data-type tags apart from
// the writer, so that tests can look at operator sequences and attribute
// values rather than bytes:
//
//   std::string error;
//   const auto ops = SplitPclXl(bytes, 0, &error);
//   ASSERT_TRUE(error.empty()) << error;
//   EXPECT_EQ(OperatorCodes(ops), Bytes({0x41, 0x48}));
//   EXPECT_EQ(ops[0].Number(0x89, 1), 600);  // UnitsPerMeasure y
//
// Anything it does not know (a tag, a length past the end) ends the walk
// with a message and its offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/win_types.h"

namespace render::testing {

struct PclXlValue {
  BYTE tag = 0;
  std::vector<double> numbers;  // the elements, as numbers
  std::vector<BYTE> bytes;      // a ubyte_array's elements as they are
};

struct PclXlOperator {
  size_t offset = 0;  // of the operator byte
  BYTE code = 0;
  std::vector<std::pair<WORD, PclXlValue>> attributes;  // in stream order
  std::vector<BYTE> data;  // embedded data after the operator
  bool hasData = false;

  const PclXlValue* Attribute(WORD id) const {
    for (const auto& [a, v] : attributes)
      if (a == id) return &v;
    return nullptr;
  }
  bool Has(WORD id) const { return Attribute(id) != nullptr; }
  // Element `index` of attribute `id`; nullopt when it is not there.
  std::optional<double> Number(WORD id, size_t index = 0) const {
    const PclXlValue* v = Attribute(id);
    if (!v || index >= v->numbers.size()) return std::nullopt;
    return v->numbers[index];
  }
  BYTE Tag(WORD id) const {
    const PclXlValue* v = Attribute(id);
    return v ? v->tag : 0;
  }
  // A ubyte_array attribute as text.
  std::string Text(WORD id) const {
    const PclXlValue* v = Attribute(id);
    return v ? std::string(v->bytes.begin(), v->bytes.end()) : std::string();
  }
};

namespace pclxl_walk {

inline bool Read(const std::vector<BYTE>& s, size_t& at, size_t n, uint64_t& out) {
  if (at > s.size() || n > s.size() - at) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) out |= static_cast<uint64_t>(s[at + i]) << (8 * i);
  at += n;
  return true;
}

// Element size and kind of a scalar tag's type (the low three bits of the
// tag): ubyte, uint16, uint32, sint16, sint32, real32.
inline bool ElementOf(BYTE type, size_t& size, char& kind) {
  switch (type) {
    case 0: size = 1, kind = 'u'; return true;
    case 1: size = 2, kind = 'u'; return true;
    case 2: size = 4, kind = 'u'; return true;
    case 3: size = 2, kind = 's'; return true;
    case 4: size = 4, kind = 's'; return true;
    case 5: size = 4, kind = 'f'; return true;
    default: return false;
  }
}

inline double AsNumber(uint64_t raw, size_t size, char kind) {
  if (kind == 'f') {
    const auto bits = static_cast<uint32_t>(raw);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (kind == 's') return size == 2 ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
  return static_cast<double>(raw);
}

}  // namespace pclxl_walk

// The operators of `stream` from `start` on. On an error the operators
// before it are answered and `error` (when given) says what and where.
inline std::vector<PclXlOperator> SplitPclXl(const std::vector<BYTE>& stream, size_t start = 0,
                                             std::string* error = nullptr) {
  using namespace pclxl_walk;
  std::vector<PclXlOperator> ops;
  std::vector<PclXlValue> values;  // waiting for their attribute id
  PclXlOperator next;
  size_t at = start;
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + " at offset " + std::to_string(at);
    return ops;
  };
  while (at < stream.size()) {
    const size_t here = at;
    const BYTE tag = stream[at++];
    uint64_t raw = 0;
    if (tag >= 0xC0 && tag <= 0xE5 && tag != 0xC6 && tag != 0xC7) {
      const BYTE group = tag & 0xF8;
      size_t size = 0;
      char kind = 0;
      if (!ElementOf(tag & 0x07, size, kind)) return at = here, fail("unknown data type");
      size_t count = 1;
      if (group == 0xC8) {
        const BYTE lengthTag = at < stream.size() ? stream[at++] : 0;
        if (lengthTag != 0xC0 && lengthTag != 0xC1) return at = here, fail("bad array length");
        if (!Read(stream, at, lengthTag == 0xC0 ? 1 : 2, raw)) return fail("array length past the end");
        count = static_cast<size_t>(raw);
      } else if (group == 0xD0) {
        count = 2;
      } else if (group == 0xE0) {
        count = 4;
      } else if (group != 0xC0) {
        return at = here, fail("unknown data type");
      }
      PclXlValue value;
      value.tag = tag;
      for (size_t i = 0; i < count; ++i) {
        if (!Read(stream, at, size, raw)) return fail("value past the end");
        value.numbers.push_back(AsNumber(raw, size, kind));
        if (tag == 0xC8) value.bytes.push_back(static_cast<BYTE>(raw));
      }
      values.push_back(std::move(value));
    } else if (tag == 0xF8 || tag == 0xF9) {
      if (!Read(stream, at, tag == 0xF8 ? 1 : 2, raw)) return fail("attribute id past the end");
      if (values.empty()) return at = here, fail("attribute without a value");
      next.attributes.emplace_back(static_cast<WORD>(raw), std::move(values.back()));
      values.pop_back();
    } else if (tag == 0xFA || tag == 0xFB) {
      if (ops.empty() || ops.back().hasData) return at = here, fail("embedded data without its operator");
      if (!Read(stream, at, tag == 0xFA ? 4 : 1, raw)) return fail("data length past the end");
      if (raw > stream.size() - at) return fail("embedded data past the end");
      ops.back().data.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(at + raw));
      ops.back().hasData = true;
      at += static_cast<size_t>(raw);
    } else if (tag >= 0x41 && tag <= 0xBF) {
      if (!values.empty()) return at = here, fail("value without an attribute id");
      next.offset = here;
      next.code = tag;
      ops.push_back(std::move(next));
      next = PclXlOperator{};
    } else {
      return at = here, fail("unknown byte");
    }
  }
  if (!values.empty() || !next.attributes.empty()) return fail("attributes without an operator at the end");
  return ops;
}

inline std::vector<BYTE> OperatorCodes(const std::vector<PclXlOperator>& ops) {
  std::vector<BYTE> codes;
  for (const auto& op : ops) codes.push_back(op.code);
  return codes;
}

// The texts of the Comment operators, in order.
inline std::vector<std::string> CommentTexts(const std::vector<PclXlOperator>& ops) {
  std::vector<std::string> texts;
  for (const auto& op : ops)
    if (op.code == 0x47) texts.push_back(op.Text(0x81));
  return texts;
}

}  // namespace render::testing
