/*
 * Turns the bytes of a print job into a Job: the lines before the stream header, the header, the
 * operators with their attributes and data, the fax records between them and the lines after the
 * stream. ReadJob finds the header, ReadHeader takes the byte order and the stream's start from
 * it, and a StreamReader then walks the rest with one cursor. The first fault fills the shared
 * ReadError and ends the reading, and the job keeps what was read up to there. The look-ups on
 * Operator and Job turn a name into its tag or id first and then compare numbers.
 */
#include "host/pclxl_reader/pclxl_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/pclxl_reader/pclxl_names.h"

namespace kphost::pclxl {
namespace {

// The text after the binding character. It ends with the semicolon, so the protocol class starts
// right behind it.
constexpr std::string_view kHeaderName = " HP-PCL XL;";

// Zero bytes count as white space here, beside tab to carriage return and the space. This applies
// only where a tag may stand, as values and data are read by their length.
bool IsWhiteSpace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

std::string Hex(size_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%zx", v);
  return text;
}

// The default covers UInt32, SInt32 and Real32, which take 4 bytes each.
size_t ElementSize(ElementType e) {
  switch (e) {
    case ElementType::UByte:
      return 1;
    case ElementType::UInt16:
    case ElementType::SInt16:
      return 2;
    default:
      return 4;
  }
}

// The element type and shape of a data-type tag; false for any other byte.
bool Classify(uint8_t tag, ElementType& element, Shape& shape) {
  // A data-type tag is two fields: the low three bits pick the element type from this table and
  // the upper five the shape. 0xD3 is 0xD0 with 3, so an x,y pair of SInt16.
  static const ElementType kByLow[] = {ElementType::UByte,  ElementType::UInt16, ElementType::UInt32,
                                       ElementType::SInt16, ElementType::SInt32, ElementType::Real32};
  const uint8_t low = tag & 0x07;
  // This must come before the table is indexed, since the low bits can reach 7 and the table ends
  // at 5.
  if (low > 5) return false;
  switch (tag & 0xF8) {
    case 0xC0:
      shape = Shape::Scalar;
      break;
    case 0xC8:
      shape = Shape::Array;
      break;
    case 0xD0:
      shape = Shape::Xy;
      break;
    case 0xE0:
      shape = Shape::Box;
      break;
    default:
      return false;
  }
  element = kByLow[low];
  return true;
}

// Reads one stream from the first byte after the header. It keeps only references to the bytes,
// the job and the error, so all three must outlive it.
class StreamReader {
 public:
  StreamReader(std::span<const uint8_t> bytes, size_t pos, bool bigEndian, Job& job, ReadError& error)
      : bytes_(bytes), pos_(pos), bigEndian_(bigEndian), job_(job), error_(error) {}

  // An operator comes after its attributes, and an attribute's id after its value, so both are
  // held back until what they belong to arrives. In C0 01 F8 03 6A the value 1 waits in `value`,
  // id 3 turns it into a pending attribute, and operator 6A takes that attribute. At most one
  // value may wait at a time.
  bool Run() {
    std::vector<Attribute> pending;
    std::optional<Value> value;
    // Where the waiting value began. An attribute's offset is therefore that of its value's tag,
    // not of its id.
    size_t valueOffset = 0;
    while (pos_ < bytes_.size()) {
      const size_t at = pos_;
      const uint8_t tag = bytes_[pos_];
      if (IsWhiteSpace(tag)) {
        ++pos_;
        continue;
      }
      // ESC can only begin the UEL that ends the stream. The trailer offset points at the UEL
      // itself, so the UEL is part of the first trailer line.
      if (tag == 0x1B) {
        if (!StartsWithUel(at)) return Fail(at, "ESC that does not begin a UEL inside the stream");
        if (value || !pending.empty()) return Fail(at, "the stream ends (UEL) inside an operator's attribute list");
        job_.hasTrailer = true;
        job_.trailerOffset = at;
        return true;
      }
      // The range is wider than the set of real types. ReadValue refuses the tags in it that stand
      // for none, which gives them a message about data types rather than about operators.
      if (tag >= 0xC0 && tag <= 0xEF) {
        if (value) return Fail(at, "a value follows a value that has no attribute id");
        Value v;
        if (!ReadValue(v)) return false;
        value = std::move(v);
        valueOffset = at;
        continue;
      }
      if (tag == 0xF8 || tag == 0xF9) {
        if (!value) return Fail(at, "an attribute id without a value before it");
        ++pos_;
        uint32_t id = 0;
        if (!ReadUnsigned(tag == 0xF8 ? 1 : 2, id, "attribute id")) return false;
        const char* name = AttributeName(static_cast<uint16_t>(id));
        // An unknown id stops the reading, so every attribute stored in the job has a name.
        if (!name) return Fail(at, "unknown attribute id " + Hex(id));
        Attribute a;
        a.offset = valueOffset;
        a.id = static_cast<uint16_t>(id);
        a.name = name;
        a.idTag = tag;
        a.value = std::move(*value);
        // Moving the value out leaves the optional filled, so it has to be reset. Otherwise the
        // next value would be refused as following one without an id.
        value.reset();
        pending.push_back(std::move(a));
        continue;
      }
      // ReadEmbeddedData takes the data right after its operator, so a data tag that turns up here
      // has no operator in front of it.
      if (tag == 0xFA || tag == 0xFB) return Fail(at, "embedded data without an operator before it");
      // This has to come before the operator look-up, because 'A' (0x41) and 'E' (0x45) lie in the
      // range of operator tags. Fax records are looked for only between operators, when no value
      // or attribute is waiting.
      if (!value && pending.empty() && (StartsWithTextRecord(at) || StartsWithNameRecord(at))) {
        if (!ReadFaxRecord()) return false;
        continue;
      }
      const char* name = OperatorName(tag);
      if (!name) {
        const char* type = DataTypeName(tag);
        return Fail(at, type ? std::string("unexpected ") + type : "unknown tag " + Hex(tag));
      }
      if (value) return Fail(valueOffset, "a value without an attribute id before operator " + std::string(name));
      Operator op;
      op.offset = at;
      op.tag = tag;
      op.name = name;
      op.attributes = std::move(pending);
      // A moved-from vector has no guaranteed content, so it is cleared before the next operator's
      // attributes are collected.
      pending.clear();
      ++pos_;
      // The operator is stored only after its data was read, so one with cut-off data never gets
      // into the job.
      if (!ReadEmbeddedData(op)) return false;
      job_.operators.push_back(std::move(op));
    }
    // A stream may end without a UEL, in which case hasTrailer stays false, but not with a value
    // or attribute still waiting for its operator.
    if (value || !pending.empty()) return Fail(bytes_.size(), "the job ends inside an operator's attribute list");
    return true;
  }

 private:
  bool Fail(size_t offset, std::string message) {
    error_.offset = offset;
    error_.message = std::move(message);
    return false;
  }

  // `at` must not be past the end, or the unsigned subtraction would wrap around to a huge number
  // of bytes left.
  bool StartsWithUel(size_t at) const {
    return bytes_.size() - at >= kUel.size() && std::memcmp(bytes_.data() + at, kUel.data(), kUel.size()) == 0;
  }

  // Checks that n more bytes are there without moving the cursor. Comparing with what is left,
  // rather than adding n to the position, cannot overflow as long as pos_ stays within the bytes.
  bool Need(size_t n, const char* what) {
    if (bytes_.size() - pos_ >= n) return true;
    return Fail(pos_, std::string(what) + " of " + std::to_string(n) + " bytes runs past the end (" +
                          std::to_string(bytes_.size() - pos_) + " left)");
  }

  // Reads n bytes, at most 4, in the stream's byte order. Low byte first, 2C 01 is taken from its
  // end: 01, then 2C, giving 0x012C = 300. The cursor moves only on success.
  bool ReadUnsigned(size_t n, uint32_t& v, const char* what) {
    if (!Need(n, what)) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t b = bytes_[pos_ + (bigEndian_ ? i : n - 1 - i)];
      v = (v << 8) | b;
    }
    pos_ += n;
    return true;
  }

  // Every element becomes a double, which holds any 32-bit integer and any float exactly. The
  // signed casts bring back the sign: a raw 0xFFFE of type SInt16 becomes -2.
  double Element(ElementType e) {
    uint32_t raw = 0;
    ReadUnsigned(ElementSize(e), raw, "value");  // callers checked the size
    switch (e) {
      case ElementType::SInt16:
        return static_cast<int16_t>(raw);
      case ElementType::SInt32:
        return static_cast<int32_t>(raw);
      case ElementType::Real32: {
        float f = 0;
        // The four bytes are the float's bit pattern, so they are copied as bits. A cast would
        // convert the integer's value instead.
        std::memcpy(&f, &raw, sizeof f);
        return f;
      }
      default:
        return raw;
    }
  }

  bool ReadValue(Value& v) {
    const size_t at = pos_;
    v.tag = bytes_[pos_];
    if (!Classify(v.tag, v.element, v.shape)) return Fail(at, "unknown data type tag " + Hex(v.tag));
    ++pos_;
    size_t count = 1;
    if (v.shape == Shape::Xy) count = 2;
    if (v.shape == Shape::Box) count = 4;
    // An array carries its length as a small value of its own, with a type tag. Low byte first, C8
    // C1 03 00 41 42 43 is three ubytes: C8 the array, C1 a two-byte length, 03 00 the length.
    if (v.shape == Shape::Array) {
      if (!Need(1, "array length")) return false;
      v.lengthTag = bytes_[pos_];
      if (v.lengthTag != 0xC0 && v.lengthTag != 0xC1)
        return Fail(pos_, "array length of type " + Hex(v.lengthTag) + " (a ubyte or uint16 is needed)");
      ++pos_;
      uint32_t n = 0;
      if (!ReadUnsigned(v.lengthTag == 0xC0 ? 1 : 2, n, "array length")) return false;
      count = n;
    }
    const size_t size = ElementSize(v.element);
    // The full size is checked before memory is reserved, so a length beyond the data fails early,
    // and Element can ignore the result of its own read. An array of length 0 passes and has no
    // elements.
    if (!Need(count * size, (std::string(v.TypeName()) + " value").c_str())) return false;
    v.elements.reserve(count);
    for (size_t i = 0; i < count; ++i) v.elements.push_back(Element(v.element));
    return true;
  }

  // All 19 bytes must match for a text record to begin. A shorter match leaves the 'A' to be read
  // as an operator.
  static constexpr uint8_t kTextRecordHeader[] = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0x00, 0x00,
                                                  0x00, 0x0D, 'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00};

  bool StartsWithTextRecord(size_t at) const {
    return bytes_.size() - at >= sizeof kTextRecordHeader &&
           std::memcmp(bytes_.data() + at, kTextRecordHeader, sizeof kTextRecordHeader) == 0;
  }
  bool StartsWithNameRecord(size_t at) const {
    return bytes_.size() - at >= 2 && bytes_[at] == 'E' && bytes_[at + 1] == 'g';
  }

  // The fax records are big-endian whatever the stream's binding.
  bool ReadBig(size_t n, uint32_t& v, const char* what) {
    if (!Need(n, what)) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | bytes_[pos_ + i];
    pos_ += n;
    return true;
  }
  // Appends n floats to what `out` already holds. The size of all of them is checked first, so the
  // ReadBig calls in the loop cannot fail.
  bool ReadFloats(size_t n, std::vector<float>& out, const char* what) {
    if (!Need(4 * n, what)) return false;
    for (size_t i = 0; i < n; ++i) {
      uint32_t raw = 0;
      ReadBig(4, raw, what);
      float f = 0;
      std::memcpy(&f, &raw, sizeof f);
      out.push_back(f);
    }
    return true;
  }
  // A two-byte length and then that many bytes, taken over as they are without any conversion.
  // Length 0 gives an empty text.
  bool ReadText(std::string& text, const char* what) {
    uint32_t length = 0;
    if (!ReadBig(2, length, what) || !Need(length, what)) return false;
    text.assign(reinterpret_cast<const char*>(bytes_.data()) + pos_, length);
    pos_ += length;
    return true;
  }

  bool ReadFaxRecord() {
    FaxRecord record;
    record.offset = pos_;
    // The number of operators read so far, which is also the index of the next one. With 3
    // operators read, the record stands before operators[3], or at the end if none follows.
    record.beforeOperator = job_.operators.size();
    if (StartsWithTextRecord(pos_)) {
      record.kind = FaxRecord::Kind::Text;
      pos_ += sizeof kTextRecordHeader;
      // The record has no element count: it goes on for as long as a 'D' with one of the three
      // known letters follows. Any other byte ends it and is left for Run to read, and a record
      // without elements is accepted.
      while (bytes_.size() - pos_ >= 2 && bytes_[pos_] == 'D' &&
             (bytes_[pos_ + 1] == 'A' || bytes_[pos_ + 1] == 'b' || bytes_[pos_ + 1] == 'd')) {
        FaxTextElement e;
        e.kind = static_cast<char>(bytes_[pos_ + 1]);
        pos_ += 2;
        uint32_t v = 0;
        if (e.kind == 'A') {
          if (!ReadBig(2, v, "fax font selection")) return false;
          e.fontValue = static_cast<uint16_t>(v);
        } else if (e.kind == 'b') {
          if (!ReadFloats(6, e.matrix, "fax character matrix")) return false;
        } else {
          // A 'd' element is two floats for the position, a byte 02, a two-byte count with that
          // many float advances, and then the text with its own length.
          std::vector<float> xy;
          if (!ReadFloats(2, xy, "fax text position")) return false;
          e.x = xy[0];
          e.y = xy[1];
          if (!ReadBig(1, v, "fax text")) return false;
          // The cursor is already past the byte, hence pos_ - 1 to point at it.
          if (v != 0x02) return Fail(pos_ - 1, "a fax text element without its 02 byte (" + Hex(v) + ")");
          if (!ReadBig(2, v, "fax text advance count") || !ReadFloats(v, e.advances, "fax text advances") ||
              !ReadText(e.text, "fax text"))
            return false;
        }
        record.elements.push_back(std::move(e));
      }
    } else {
      record.kind = FaxRecord::Kind::DocumentName;
      pos_ += 2;
      if (!ReadText(record.name, "fax document name") || !ReadFloats(6, record.matrix, "fax document-name matrix"))
        return false;
      uint32_t end = 0;
      if (!ReadBig(1, end, "fax document-name record")) return false;
      if (end != 0) return Fail(pos_ - 1, "a fax document-name record that does not end with 00");
    }
    // Everything the record took up, from its first byte to the cursor, so offset + size is where
    // the next tag may start.
    record.size = pos_ - record.offset;
    job_.faxRecords.push_back(std::move(record));
    return true;
  }

  bool ReadEmbeddedData(Operator& op) {
    // Looks ahead with its own index, so that the cursor stays put when no data tag follows.
    // Having no data is the normal case for an operator and counts as success.
    size_t p = pos_;
    while (p < bytes_.size() && IsWhiteSpace(bytes_[p])) ++p;
    if (p >= bytes_.size() || (bytes_[p] != 0xFA && bytes_[p] != 0xFB)) return true;
    pos_ = p;
    op.hasData = true;
    op.dataTag = bytes_[pos_];
    ++pos_;
    uint32_t length = 0;
    // Tag 0xFA has a four-byte length in the stream's byte order, and 0xFB a single byte.
    if (!ReadUnsigned(op.dataTag == 0xFA ? 4 : 1, length, "data length")) return false;
    if (bytes_.size() - pos_ < length)
      return Fail(p, "embedded data of " + std::to_string(length) + " bytes after " + op.name + " runs past the end (" +
                         std::to_string(bytes_.size() - pos_) + " left)");
    // This is the offset of the first data byte, after the tag and the length. The bytes are also
    // copied into the operator.
    op.dataOffset = pos_;
    op.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
    pos_ += length;
    return true;
  }

  std::span<const uint8_t> bytes_;
  // Never greater than bytes_.size(), because each read checks its size before moving it. The
  // subtractions from bytes_.size() rely on this.
  size_t pos_;
  bool bigEndian_;
  Job& job_;
  ReadError& error_;
};

// Splits bytes [from, to) into lines at LF, without the LF or a CR before it.
void SplitLines(std::span<const uint8_t> bytes, size_t from, size_t to, std::vector<std::string>& lines) {
  size_t start = from;
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != '\n') continue;
    size_t end = i;
    // The comparison with `start` keeps an empty line from looking at the byte before it, which
    // belongs to the previous line or lies outside the range.
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
    start = i + 1;
  }
  // A last line without LF is kept, while a range that ends with LF adds no empty line: "a", CR,
  // LF, "b" gives "a" and "b".
  if (start < to) lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, to - start);
}

bool IsBinding(uint8_t b) { return b == '\'' || b == '(' || b == ')'; }

bool HeaderAt(std::span<const uint8_t> bytes, size_t at) {
  // The position is checked first, as it can equal the size, and the subtraction after it would
  // then wrap around.
  return at < bytes.size() && IsBinding(bytes[at]) && bytes.size() - at - 1 >= kHeaderName.size() &&
         std::memcmp(bytes.data() + at + 1, kHeaderName.data(), kHeaderName.size()) == 0;
}

// Whether a line before `end` is a stream header.
bool HeaderBefore(std::span<const uint8_t> bytes, size_t end) {
  // A header counts only at the start of a line, so the same text in the middle of a line is
  // passed over.
  for (size_t at = 0; at < end; ++at)
    if ((at == 0 || bytes[at - 1] == '\n') && HeaderAt(bytes, at)) return true;
  return false;
}

// Expects that HeaderAt has already matched at `at`, and so reads the binding character and skips
// the name without checking them again.
bool ReadHeader(std::span<const uint8_t> bytes, size_t at, StreamHeader& header, ReadError& error) {
  header.offset = at;
  header.binding = static_cast<char>(bytes[at]);
  if (header.binding == '\'') {
    error = {at, "the ASCII binding (') is not read; only the binary bindings ')' and '(' are"};
    return false;
  }
  header.bigEndian = header.binding == '(';
  const size_t start = at + 1 + kHeaderName.size();
  size_t lf = start;
  while (lf < bytes.size() && bytes[lf] != '\n') ++lf;
  if (lf >= bytes.size()) {
    error = {at, "the stream header has no LF"};
    return false;
  }
  std::string rest(reinterpret_cast<const char*>(bytes.data()) + start, lf - start);
  // The order matters: the CR stands last before the LF, so the zero bytes in front of it can be
  // reached only once it is gone. Both are recorded in the header, since they are cut from the
  // text.
  if (!rest.empty() && rest.back() == '\r') {
    rest.pop_back();
    header.crBeforeLf = true;
  }
  while (!rest.empty() && rest.back() == '\0') {
    rest.pop_back();
    ++header.nulsBeforeLf;
  }
  // class;revision[;comment]
  const size_t semi1 = rest.find(';');
  if (semi1 == std::string::npos) {
    error = {at, "the stream header lacks its class and revision (\"" + rest + "\")"};
    return false;
  }
  // The second semicolon is optional, and any after it belong to the comment: "2;1;a;b" gives
  // class 2, revision 1 and comment "a;b".
  const size_t semi2 = rest.find(';', semi1 + 1);
  header.protocolClass = rest.substr(0, semi1);
  header.revision = rest.substr(semi1 + 1, semi2 == std::string::npos ? std::string::npos : semi2 - semi1 - 1);
  if (semi2 != std::string::npos) header.comment = rest.substr(semi2 + 1);
  auto digits = [](const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(header.protocolClass) || !digits(header.revision)) {
    error = {at, "the stream header's class and revision are not numbers (\"" + header.protocolClass + ";" +
                     header.revision + "\")"};
    return false;
  }
  // Counts from the binding character through the LF, so offset + size is the first byte of the
  // stream proper.
  header.size = lf + 1 - at;
  return true;
}

}  // namespace

// Gives the offset in both bases, as in "offset 0x1f (31): " and then the message.
std::string ReadError::Text() const {
  return "offset " + Hex(offset) + " (" + std::to_string(offset) + "): " + message;
}

const char* Value::TypeName() const {
  const char* name = DataTypeName(tag);
  return name ? name : "?";
}

std::string Value::Format(std::optional<uint16_t> attribute) const {
  // Reals are shortened to six significant digits, so the text is for reading and may not give
  // back the exact value. Integers are printed in full.
  auto number = [&](double d) {
    char text[40];
    if (element == ElementType::Real32)
      std::snprintf(text, sizeof text, "%g", d);
    else
      std::snprintf(text, sizeof text, "%.0f", d);
    return std::string(text);
  };
  std::string out;
  switch (shape) {
    case Shape::Scalar: {
      out = number(elements.empty() ? 0 : elements[0]);
      // The name is added only for an integer whose attribute is known and enumerated: 2 for
      // ColorSpace prints as "2(eRGB)", and without the attribute as "2".
      if (attribute && IsInteger() && !elements.empty())
        if (const char* e = EnumerationName(*attribute, static_cast<int64_t>(elements[0])))
          out += std::string("(") + e + ")";
      return out;
    }
    case Shape::Xy:
    case Shape::Box:
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ',';
        out += number(elements[i]);
      }
      return out;
    case Shape::Array: {
      bool printable = !elements.empty() && (element == ElementType::UByte || element == ElementType::UInt16);
      // A single element outside the printable ASCII range turns the whole array into a list of
      // numbers. Quotes and backslashes do so too, so the quoted form needs no escapes.
      for (double d : elements)
        if (d < 0x20 || d > 0x7E || d == '"' || d == '\\') printable = false;
      if (printable) {
        out = "\"";
        for (double d : elements) out += static_cast<char>(d);
        return out + "\"";
      }
      constexpr size_t kShown = 32;
      out = "[";
      for (size_t i = 0; i < elements.size() && i < kShown; ++i) {
        if (i) out += ' ';
        out += number(elements[i]);
      }
      // After 32 elements the list is cut off, and the total count tells how long the array really
      // is.
      if (elements.size() > kShown) out += " ... (" + std::to_string(elements.size()) + " elements)";
      return out + "]";
    }
  }
  return out;
}

// Returns the first attribute with that id if it occurs twice. Null means either that the operator
// lacks it or that the name is unknown. The pointer refers into this operator's own list.
const Attribute* Operator::Find(std::string_view attribute) const {
  const std::optional<uint16_t> id = AttributeByName(attribute);
  if (!id) return nullptr;
  for (const Attribute& a : attributes)
    if (a.id == *id) return &a;
  return nullptr;
}

std::optional<int64_t> Operator::Int(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Scalar || !a->value.IsInteger()) return std::nullopt;
  // Reading element 0 is covered by ReadValue, which stores exactly one element for a scalar, two
  // for a pair and four for a box. The accessors below depend on the same rule.
  return static_cast<int64_t>(a->value.elements[0]);
}

std::optional<double> Operator::Real(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Scalar) return std::nullopt;
  return a->value.elements[0];
}

std::optional<Xy> Operator::XyOf(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Xy) return std::nullopt;
  return Xy{a->value.elements[0], a->value.elements[1]};
}

std::optional<Box> Operator::BoxOf(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Box) return std::nullopt;
  const std::vector<double>& e = a->value.elements;
  return Box{e[0], e[1], e[2], e[3]};
}

std::optional<std::vector<double>> Operator::Array(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Array) return std::nullopt;
  return a->value.elements;
}

// An empty array gives an empty string, which is different from no result. Each element becomes
// one byte, so a UInt16 above 255 means no text at all rather than a cut-off character.
std::optional<std::string> Operator::Text(std::string_view attribute) const {
  const Attribute* a = Find(attribute);
  if (!a || a->value.shape != Shape::Array) return std::nullopt;
  if (a->value.element != ElementType::UByte && a->value.element != ElementType::UInt16) return std::nullopt;
  std::string text;
  for (double d : a->value.elements) {
    if (d > 255) return std::nullopt;
    text += static_cast<char>(static_cast<uint8_t>(d));
  }
  return text;
}

// The pointers refer into `operators`, so they are good only until that vector is changed or the
// job goes away.
std::vector<const Operator*> Job::All(std::string_view name) const {
  std::vector<const Operator*> found;
  const std::optional<uint8_t> tag = OperatorByName(name);
  if (!tag) return found;
  for (const Operator& op : operators)
    if (op.tag == *tag) found.push_back(&op);
  return found;
}

const Operator* Job::First(std::string_view name, size_t from) const {
  const size_t i = IndexOf(name, from);
  return i < operators.size() ? &operators[i] : nullptr;
}

// Not found is reported as operators.size(), for an unknown name as well, so callers must compare
// before indexing. A `from` beyond the end is allowed and finds nothing.
size_t Job::IndexOf(std::string_view name, size_t from) const {
  const std::optional<uint8_t> tag = OperatorByName(name);
  if (!tag) return operators.size();
  for (size_t i = from; i < operators.size(); ++i)
    if (operators[i].tag == *tag) return i;
  return operators.size();
}

std::vector<std::string> Job::Names() const {
  std::vector<std::string> names;
  names.reserve(operators.size());
  for (const Operator& op : operators) names.emplace_back(op.name);
  return names;
}

// A page includes its BeginPage and EndPage. Operators between pages belong to none, and a page
// that is never closed runs on to the last operator.
std::vector<std::vector<const Operator*>> Job::Pages() const {
  std::vector<std::vector<const Operator*>> pages;
  bool open = false;
  for (const Operator& op : operators) {
    const std::string_view name = op.name;
    if (name == "BeginPage") {
      pages.emplace_back();
      open = true;
    }
    if (open) pages.back().push_back(&op);
    if (name == "EndPage") open = false;
  }
  return pages;
}

std::vector<std::vector<const FaxRecord*>> Job::PageFaxRecords() const {
  std::vector<std::vector<const FaxRecord*>> pages;
  std::optional<size_t> begin;
  for (size_t i = 0; i < operators.size(); ++i) {
    const std::string_view name = operators[i].name;
    if (name == "BeginPage") {
      pages.emplace_back();
      begin = i;
    }
    // The last operator also closes a page, so that a job cut off before EndPage still gives that
    // page its records.
    const bool ends = name == "EndPage" || i + 1 == operators.size();
    if (begin && ends) {
      // With BeginPage at index 2 and EndPage at 5, the records with beforeOperator 3 to 5 belong
      // to the page, and one with 2 stands before it. If the job stops without EndPage, a record
      // after the last operator has beforeOperator equal to operators.size(), so the upper limit
      // is dropped.
      for (const FaxRecord& r : faxRecords)
        if (r.beforeOperator > *begin && (r.beforeOperator <= i || (name != "EndPage" && i + 1 == operators.size())))
          pages.back().push_back(&r);
    }
    if (name == "EndPage") begin.reset();
  }
  return pages;
}

bool ReadJob(std::span<const uint8_t> bytes, Job& job, ReadError& error) {
  job = Job{};
  error = ReadError{};
  // The lines before the stream header: each line may begin with a UEL,
  // and the header may follow a UEL on the same line.
  size_t pos = 0;
  size_t lineStart = 0;
  std::optional<size_t> header;
  // A job ticket ends where the PJL starts, at the first UEL; its lines
  // are the ticket's, not PJL lines.
  constexpr std::string_view kXmlStart = "<?xml";
  if (bytes.size() >= kXmlStart.size() && std::memcmp(bytes.data(), kXmlStart.data(), kXmlStart.size()) == 0) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t uel = text.find(kUel);
    // If a header line comes before the first UEL, that UEL is not the end of a ticket, and the
    // text is searched like any other lines.
    if (uel != std::string_view::npos && !HeaderBefore(bytes, uel)) {
      job.ticket.assign(text.substr(0, uel));
      pos = lineStart = uel;
    }
  }
  while (pos < bytes.size()) {
    // The search for a header happens only at the start of a line, after skipping any number of
    // UELs there.
    if (pos == lineStart) {
      size_t p = pos;
      while (bytes.size() - p >= kUel.size() && std::memcmp(bytes.data() + p, kUel.data(), kUel.size()) == 0)
        p += kUel.size();
      if (HeaderAt(bytes, p)) {
        // ticket.size() is 0 without a ticket, so the lines start at the job's first byte, or else
        // right after the ticket. UELs on the header's own line become a last entry of their own.
        SplitLines(bytes, job.ticket.size(), p, job.pjlLines);
        header = p;
        break;
      }
    }
    if (bytes[pos] == '\n') lineStart = pos + 1;
    ++pos;
  }
  if (!header) {
    // Even without a header the lines are kept, so a caller can still see what the job contained.
    SplitLines(bytes, job.ticket.size(), bytes.size(), job.pjlLines);
    error = {bytes.size(), "no PCL XL stream header (a line \") HP-PCL XL;...\") in the job"};
    return false;
  }
  if (!ReadHeader(bytes, *header, job.header, error)) return false;
  // The reader starts after the header's LF, in the byte order the header named, so ReadHeader
  // must have succeeded first.
  StreamReader reader(bytes, *header + job.header.size, job.header.bigEndian, job, error);
  if (!reader.Run()) return false;
  if (job.hasTrailer) SplitLines(bytes, job.trailerOffset, bytes.size(), job.trailerLines);
  return true;
}

bool ReadJobFile(const std::filesystem::path& path, Job& job, ReadError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    job = Job{};
    error = {0, "cannot open " + path.string()};
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad(), so this catches only a real read error, which
  // would otherwise look like a shorter job.
  if (in.bad()) {
    job = Job{};
    error = {0, "cannot read " + path.string()};
    return false;
  }
  return ReadJob(bytes, job, error);
}

}  // namespace kphost::pclxl
