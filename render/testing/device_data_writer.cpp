/*
 * Lays out a device-data pair in memory and hands back the two files, or the offsets of places
 * inside them. Properties and records are checked as they are given, and input that does not fit
 * throws std::invalid_argument. Build() then computes the whole layout afresh from the stored
 * state: index positions follow from the entry counts alone, so they are settled first, and the
 * record offsets are collected before the indexes are written. The offset queries run Build() too,
 * so their results hold only until the writer is changed.
 */
#include "render/testing/device_data_writer.h"

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace render::testing {
namespace {

constexpr uint32_t kHeaderSize = 0xE0;  // the 160-byte header and 0x40 bytes of 0
constexpr uint32_t kPropertyBlock = 0xE0;
// 3 bytes of 0 and the 32-bit offset of the kind's index.
constexpr uint32_t kDirectoryEntry = 7;
constexpr uint32_t kIndexHead = 6;  // 4 bytes of 0 and the 16-bit count
// The file number (1 byte), the record's id (2) and its offset (4).
constexpr uint32_t kIndexEntry = 7;

// {count, element size} of properties 0 to 41; 0 means the file holds it.
constexpr std::array<std::pair<uint16_t, uint16_t>, 42> kPropertyShapes = {{
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1}, {1, 4}, {1, 4},  // 0-9
    {1, 2}, {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4}, {1, 2}, {1, 0}, {1, 0}, {1, 0},  // 10-19
    {1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 4}, {0, 2}, {0, 0}, {1, 0},  // 20-29
    {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4},  // 30-39
    {1, 2}, {1, 2},                                                                  // 40-41
}};

// Gives a kind's place in the directory, 0 to 22, or -1 for an unknown kind. Build() uses the
// result directly as an array index, so Add() and AddIndexEntry() must refuse -1 before they store
// an entry.
int KindSlot(uint16_t kind) {
  for (int i = 0; i < 23; ++i) {
    if (kDdKindOrder[i] == kind) return i;
  }
  return -1;
}

// Little-endian byte building.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  // Low byte first: 0x1234 becomes 34 12. U32() builds on this in the same order.
  Bytes& U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    return U8(static_cast<uint8_t>(v >> 8));
  }
  Bytes& U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    return U16(static_cast<uint16_t>(v >> 16));
  }
  Bytes& Raw(const std::string& b) {
    s_ += b;
    return *this;
  }
  Bytes& Zeros(size_t n) {
    s_.append(n, '\0');
    return *this;
  }
  // A 16-bit byte count and the bytes.
  Bytes& Counted16(const std::string& b) {
    // Must come before the cast, which would turn a length of 65536 into 0 with all the bytes
    // still following.
    if (b.size() > 0xFFFF) throw std::invalid_argument("device data: more than 65535 bytes after a 16-bit length");
    U16(static_cast<uint16_t>(b.size()));
    return Raw(b);
  }
  Bytes& Text(const DdText& t) { return Counted16(t.stored); }
  // The size is written as the value states it, not as the length of the stored bytes. After
  // WithSize() the two can differ, and the stored bytes still go in whole.
  Bytes& Value(const DdValue& v) {
    U8(v.type);
    U16(v.size);
    return Raw(v.stored);
  }
  // A list: the byte length of what follows it (count and elements), the
  // count, the elements.
  Bytes& List(size_t count, const std::string& elements) {
    if (count > 0xFFFF) throw std::invalid_argument("device data: a list of more than 65535 elements");
    // The 2 stands for the count itself. The 16-bit numbers [1 2] give length 6, count 2 and 4
    // bytes of elements: 06 00 00 00 02 00 01 00 02 00.
    U32(static_cast<uint32_t>(2 + elements.size()));
    U16(static_cast<uint16_t>(count));
    return Raw(elements);
  }
  const std::string& str() const { return s_; }
  size_t size() const { return s_.size(); }

 private:
  std::string s_;
};

// Inverts the bits of each byte, so 'A' (0x41) becomes 0xBE and a NUL becomes 0xFF. Applied twice
// it gives the input back.
std::string Complement(std::string b) {
  for (char& c : b) c = static_cast<char>(~static_cast<unsigned char>(c));
  return b;
}

uint16_t Count16(size_t n, const char* what) {
  if (n > 0xFFFF) throw std::invalid_argument(std::string("device data: too many ") + what);
  return static_cast<uint16_t>(n);
}

void Elem517(Bytes& b, const DdElem517& e) { b.U16(e.a).U8(e.b).U16(e.c).Value(e.value); }
// A form 517 element with one byte after it. The value inside has a varying length, so elements of
// one list can differ in size.
void Elem521(Bytes& b, const DdElem521& e) {
  Elem517(b, e.e);
  b.U8(e.d);
}

// The elements are built in a buffer of their own, because List() writes their total length ahead
// of them. The list functions below work the same way.
std::string List515(const std::vector<DdElem515>& v) {
  Bytes e;
  for (uint16_t x : v) e.U16(x);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
std::string List517(const std::vector<DdElem517>& v) {
  Bytes e;
  for (const auto& x : v) Elem517(e, x);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
std::string List521(const std::vector<DdElem521>& v) {
  Bytes e;
  for (const auto& x : v) Elem521(e, x);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
std::string List526(const std::vector<DdElem526>& v) {
  Bytes e;
  for (const auto& x : v) e.U16(x.a).U16(x.b).U16(x.c);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
// Here each text has its 16-bit length directly in front of it, unlike in FontTextList().
std::string List520(const std::vector<DdText>& v) {
  Bytes e;
  for (const auto& x : v) e.Text(x);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
std::string List527(const std::vector<DdValue>& v) {
  Bytes e;
  for (const auto& x : v) e.Value(x);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}
// The font's text lists: the N lengths first, then the N texts.
std::string FontTextList(const std::vector<DdText>& v) {
  Bytes e;
  // For "x", "yz" and an empty text the lengths are 2, 3 and 0, as the NUL counts; with the 5 text
  // bytes that makes 11 bytes of elements.
  for (const auto& x : v) e.U16(Count16(x.stored.size(), "bytes in a font name"));
  for (const auto& x : v) e.Raw(x.stored);
  Bytes b;
  b.List(v.size(), e.str());
  return b.str();
}

// The fields of one record after its id, for a file of format version f.
struct FieldWriter {
  // Compared with 0x200, 0x400 and 0x500. Below its threshold a field is left out altogether, not
  // written as 0, so the record gets shorter.
  uint32_t f;
  // Belongs to the caller and is appended to: a throwaway buffer in Add(), the record area of one
  // of the files in Build().
  Bytes& b;

  // The order of the calls is the order in the file; nothing in the bytes names a field.
  // std::visit needs an overload for each shape a DdBody can hold.
  void operator()(const DdSetting& r) const {
    b.Text(r.name).U8(r.code).U16(r.defaultOption).U16(r.valueA);
    b.Raw(List515(r.options)).Raw(List515(r.listB)).Raw(List515(r.listC));
    b.U16(r.attachment);
    if (f >= 0x400) b.Text(r.second);
  }
  void operator()(const DdTray& r) const {
    b.Text(r.name).U16(r.sizeLink).U16(r.code).Raw(List515(r.listA)).Raw(List515(r.listB));
    // With format 0x1FF a tray ends after listB, 0x200 adds the flag, and 0x400 adds the second
    // text.
    if (f >= 0x200) b.U8(r.flag);
    if (f >= 0x400) b.Text(r.second);
  }
  void operator()(const DdElementLists& r) const {
    // The single element stands bare, without the length and count that the two lists at the end
    // have.
    Elem517(b, r.element);
    b.U16(r.value).Text(r.text).Raw(List521(r.list521)).Raw(List517(r.list517));
  }
  void operator()(const DdListElement& r) const {
    b.Raw(List521(r.list521)).U16(r.element.a).U16(r.element.b).U16(r.element.c);
  }
  void operator()(const DdPaper& r) const {
    b.Text(r.name).U8(r.code).U16(r.sizeLink).U16(r.extraLink).U16(r.marginLink).U16(r.p).U16(r.q);
    // From 0x200 a paper is 3 bytes longer, and from 0x500 it is 5 bytes longer than below 0x200.
    if (f >= 0x200) b.U8(r.r).U16(r.fourthLink);
    if (f >= 0x500) b.U16(r.s);
  }
  void operator()(const DdFont& r) const {
    b.Text(r.name).Text(r.secondName).Raw(FontTextList(r.names1)).Raw(FontTextList(r.names2));
    b.Counted16(r.skipped);
    if (r.fontData.size() > 0xFFFFFFFFu) throw std::invalid_argument("device data: font data too long");
    // The length is 32 bits wide here, so font data may pass the 65535 bytes that limit `skipped`.
    b.U32(static_cast<uint32_t>(r.fontData.size())).Raw(r.fontData);
    b.U16(r.value);
    if (f >= 0x400) {
      // A bare 16-bit count, without the byte length that List() would put before it.
      b.U16(Count16(r.rows.size(), "font item rows"));
      for (const auto& v : r.rows) b.Value(v);
    }
  }
  void operator()(const DdBitmap& r) const {
    b.U8(r.format).U16(r.value1).U16(r.value2).Counted16(r.skipped);
    b.U32(static_cast<uint32_t>(r.bytes.size())).Raw(r.bytes);
  }
  void operator()(const DdOption& r) const {
    b.Text(r.name).U16(r.linkedKind).U16(r.linkedId).U16(r.valueA);
    b.Raw(List515(r.list1)).Raw(List515(r.list2)).Value(r.value).U16(r.attachment);
  }
  void operator()(const DdListTexts& r) const {
    b.U16(r.value).Raw(List521(r.list521)).Text(r.text).Text(r.second);
    if (f >= 0x500) b.U16(r.value2);
  }
  void operator()(const DdListData& r) const {
    b.Raw(List521(r.list521)).U8(r.value1).U8(r.value2).Counted16(r.data);
  }
  void operator()(const DdSizes& r) const { b.U16(r.a1).U16(r.b1).U16(r.a2).U16(r.b2); }
  void operator()(const DdAttachment& r) const { b.Counted16(r.data); }
  void operator()(const DdTextRecord& r) const {
    b.Text(r.text).U8(r.value);
    if (f >= 0x400) b.Text(r.second);
  }
  void operator()(const DdByteTable& r) const {
    // The cells follow the row count as given, with no length of their own.
    b.U16(r.value16).U8(r.value8).U16(r.width).Zeros(4).U16(r.rows).Raw(r.cells);
  }
  void operator()(const DdKeyedList& r) const {
    b.Text(r.text).Zeros(4).U16(Count16(r.rows.size(), "keyed rows"));
    // The row {1 bool(0)} takes six bytes: key 01 00, type 01, size 01 00 and the value 00.
    for (const auto& [key, value] : r.rows) b.U16(key).Value(value);
  }
  void operator()(const DdValueList& r) const {
    // valueType and valueSize are written as given; the entries of `values` carry their own type
    // and size besides.
    b.U16(r.value1).U16(r.value2).U8(r.valueType).U16(r.valueSize).U8(r.value3).U16(r.value4).U16(r.value5);
    b.Raw(List520(r.texts)).Raw(List527(r.values));
  }
  void operator()(const DdListPair& r) const { b.Raw(List521(r.list521)).Raw(List526(r.list526)); }
  void operator()(const DdTwoTexts& r) const { b.Text(r.text).Text(r.second); }
  // No length goes in front, so the bytes must be the complete field area, gated fields included.
  void operator()(const DdRawFields& r) const { b.Raw(r.bytes); }
};

// Whether `body` is the shape of `kind`.
bool Fits(uint16_t kind, const DdBody& body) {
  if (std::holds_alternative<DdRawFields>(body)) return true;
  // Kinds that share a case share one layout. The check matters because FieldWriter picks the
  // layout from the body's type and does not see the kind, so a mismatched body would be written
  // in the wrong shape.
  switch (kind) {
    case 3: case 4: return std::holds_alternative<DdSetting>(body);
    case 5: case 6: return std::holds_alternative<DdTray>(body);
    case 7: case 8: return std::holds_alternative<DdElementLists>(body);
    case 9: return std::holds_alternative<DdListElement>(body);
    case 10: return std::holds_alternative<DdPaper>(body);
    case 11: return std::holds_alternative<DdFont>(body);
    case 12: return std::holds_alternative<DdBitmap>(body);
    case 13: case 14: return std::holds_alternative<DdOption>(body);
    case 15: return std::holds_alternative<DdListTexts>(body);
    case 16: return std::holds_alternative<DdListData>(body);
    case 17: return std::holds_alternative<DdSizes>(body);
    case 18: return std::holds_alternative<DdAttachment>(body);
    case 19: return std::holds_alternative<DdTextRecord>(body);
    case 20: return std::holds_alternative<DdByteTable>(body);
    case 21: case 24: return std::holds_alternative<DdKeyedList>(body);
    case 22: return std::holds_alternative<DdValueList>(body);
    case 23: return std::holds_alternative<DdListPair>(body);
    case 25: return std::holds_alternative<DdTwoTexts>(body);
    default: return false;
  }
}

// Fills exactly `size` bytes: a longer text is cut, with no NUL at its end, and a shorter one is
// padded. "V:2.3.4" in 24 bytes gets 17 zeros.
void Field(Bytes& b, const std::string& text, size_t size) {
  b.Raw(text.substr(0, size)).Zeros(size - std::min(size, text.size()));
}

std::string HeaderBytes(const DdHeader& h) {
  Bytes b;
  Field(b, h.firstDescription, 64);
  Field(b, h.versionText, 24);
  b.Zeros(4);
  // High byte first, unlike the other numbers written here: 0x500 becomes 00 00 05 00.
  for (int shift = 24; shift >= 0; shift -= 8) b.U8(static_cast<uint8_t>(h.formatVersion >> shift));
  Field(b, h.secondDescription, 64);
  b.Zeros(kHeaderSize - 160);
  return b.str();
}

// Throws unless the property fits its row of kPropertyShapes. An element size of 0 means elements
// with their own length, taken from `texts`; other sizes take `ints`. Fewer elements than a fixed
// count are accepted, since PropertyBytes() fills up the rest.
void CheckProperty(int id, const DdProperty& p) {
  const auto [count, size] = kPropertyShapes[static_cast<size_t>(id)];
  const std::string name = "device data: property " + std::to_string(id);
  if (size == 0) {
    if (!p.ints.empty()) throw std::invalid_argument(name + " holds elements with their own length, not integers");
    if (count != 0 && p.texts.size() > count) throw std::invalid_argument(name + " holds " + std::to_string(count) + " element(s)");
    if (p.texts.size() > 0xFFFF) throw std::invalid_argument(name + ": too many elements");
  } else {
    if (!p.texts.empty()) throw std::invalid_argument(name + " holds integers of " + std::to_string(size) + " byte(s)");
    if (count != 0 && p.ints.size() > count) throw std::invalid_argument(name + " holds " + std::to_string(count) + " element(s)");
    if (p.ints.size() > 0xFFFF) throw std::invalid_argument(name + ": too many elements");
    for (uint32_t v : p.ints) {
      // For size 1, 256 >> 8 is 1 and is refused, while 255 >> 8 is 0 and passes. Size 4 is left
      // out because any 32-bit number fits and a shift by 32 would be undefined.
      if (size < 4 && v >> (8 * size)) throw std::invalid_argument(name + ": a value too large for " + std::to_string(size) + " byte(s)");
    }
  }
}

// Relies on CheckProperty() having passed, so the casts lose nothing. A property that was not set
// still takes its place: a fixed number becomes zeros, an open list a count of 0, a single text a
// length of 0.
std::string PropertyBytes(int id, const DdProperty& p) {
  const auto [count, size] = kPropertyShapes[static_cast<size_t>(id)];
  Bytes b;
  if (size == 0) {
    const size_t n = count == 0 ? p.texts.size() : count;
    if (count == 0) b.U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) b.Text(i < p.texts.size() ? p.texts[i] : DdText::Empty());
  } else {
    const size_t n = count == 0 ? p.ints.size() : count;
    if (count == 0) b.U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = i < p.ints.size() ? p.ints[i] : 0;
      for (uint16_t k = 0; k < size; ++k) b.U8(static_cast<uint8_t>(v >> (8 * k)));
    }
  }
  return b.str();
}

}  // namespace

// The NUL is added before the complement and so is stored as 0xFF: "A4" becomes BE CB FF.
DdText DdText::Plain(const std::string& ansi) {
  std::string b = ansi;
  b.push_back('\0');
  return DdText{Complement(std::move(b))};
}

// Not complemented, unlike Plain(). The filler moves the numbers back: Ref(2, 7, "ab") gives 61 62
// 02 00 07 00 00, and without filler the text is 5 bytes long.
DdText DdText::Ref(uint16_t dllIndex, uint16_t stringId, const std::string& filler) {
  Bytes b;
  b.Raw(filler).U16(dllIndex).U16(stringId).U8(0);
  return DdText{b.str()};
}

DdText DdText::Empty() { return DdText{}; }

DdText DdText::Stored(std::string bytes) { return DdText{std::move(bytes)}; }

namespace {
// Takes the low `bytes` bytes of v, low byte first. Signed callers cast first, so I16(-2) is
// 0xFFFE and is stored as FE FF.
DdValue Fixed(uint8_t type, uint32_t v, int bytes) {
  Bytes b;
  for (int k = 0; k < bytes; ++k) b.U8(static_cast<uint8_t>(v >> (8 * k)));
  return DdValue{type, static_cast<uint16_t>(bytes), b.str()};
}
}  // namespace

DdValue DdValue::Bool(bool v) { return Fixed(1, v ? 1 : 0, 1); }
DdValue DdValue::I16(int16_t v) { return Fixed(2, static_cast<uint16_t>(v), 2); }
DdValue DdValue::U16(uint16_t v) { return Fixed(3, v, 2); }
DdValue DdValue::I32(int32_t v) { return Fixed(4, static_cast<uint32_t>(v), 4); }
DdValue DdValue::U32(uint32_t v) { return Fixed(5, v, 4); }
DdValue DdValue::Text(const std::string& ansi) { return Text(DdText::Plain(ansi)); }
DdValue DdValue::Text(const DdText& text) {
  if (text.stored.size() > 0xFFFF) throw std::invalid_argument("device data: a text value of more than 65535 bytes");
  // The size includes the NUL when the text came from Plain(), so Text("N") has size 2.
  return DdValue{6, static_cast<uint16_t>(text.stored.size()), text.stored};
}
DdValue DdValue::F32(float v) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  // Copies the bit pattern rather than converting the number: 1.5 is 0x3FC00000 and is stored as
  // 00 00 C0 3F.
  std::memcpy(&bits, &v, sizeof bits);
  return Fixed(7, bits, 4);
}
DdValue DdValue::U8(uint8_t v) { return Fixed(8, v, 1); }
// The same four bytes as I32() would give, under type 10 instead of 4.
DdValue DdValue::Int(int32_t v) { return Fixed(10, static_cast<uint32_t>(v), 4); }
DdValue DdValue::Raw(uint8_t type, std::string bytes) {
  if (bytes.size() > 0xFFFF) throw std::invalid_argument("device data: a value of more than 65535 bytes");
  // Read before `bytes` is moved from.
  const auto size = static_cast<uint16_t>(bytes.size());
  return DdValue{type, size, std::move(bytes)};
}
DdValue DdValue::Absent(uint8_t type) { return DdValue{type, 0, {}}; }
// Returns a copy in which only the size field differs; the stored bytes stay, so a value can state
// a size that is not its own.
DdValue DdValue::WithSize(uint16_t newSize) const {
  DdValue v = *this;
  v.size = newSize;
  return v;
}

DdProperty DdProperty::Int(uint32_t v) { return DdProperty{{v}, {}}; }
DdProperty DdProperty::Ints(std::vector<uint32_t> v) { return DdProperty{std::move(v), {}}; }
DdProperty DdProperty::Text(DdText t) { return DdProperty{{}, {std::move(t)}}; }
DdProperty DdProperty::Texts(std::vector<DdText> t) { return DdProperty{{}, std::move(t)}; }

struct DeviceDataWriter::Built {
  std::string ddd;
  std::string cdd;
  // The true length of properties 1 to 41, whatever propertyBlockLengthField says.
  uint32_t propertyLength = 0;
  std::array<uint32_t, 42> propertyOffsets{};
  uint32_t directory = 0;
  std::array<uint32_t, 23> indexes{};
  std::vector<uint32_t> entryOffsets;   // per entry: its 7 bytes in its kind's index
  std::vector<uint32_t> recordOffsets;  // per entry: the record in its file
};

void DeviceDataWriter::SetProperty(int id, DdProperty property) {
  if (id < 1 || id > 41) throw std::invalid_argument("device data: property ids are 1 to 41, not " + std::to_string(id));
  // Checked before the assignment, so a refused property leaves an earlier one with the same id in
  // place.
  CheckProperty(id, property);
  properties_[static_cast<size_t>(id)] = std::move(property);
}

DdRecordRef DeviceDataWriter::Add(uint16_t kind, uint16_t id, DdBody body, DdFile file) {
  if (KindSlot(kind) < 0) throw std::invalid_argument("device data: no record kind " + std::to_string(kind));
  if (!Fits(kind, body)) throw std::invalid_argument("device data: the body given is not the shape of kind " + std::to_string(kind));
  // What the layout cannot hold shows here, with every gated field written.
  Bytes trial;
  // The highest possible version switches on all gated fields. The header's version may still
  // change before Build(), so a text too long for its 16-bit length is refused here even if the
  // present version would leave it out.
  std::visit(FieldWriter{0xFFFFFFFFu, trial}, body);
  // Reached only when the trial write did not throw, so a refused record leaves the writer as it
  // was. The offset 0 is not used for an entry with a body.
  entries_.push_back(Entry{kind, static_cast<uint8_t>(file), id, std::move(body), 0});
  return DdRecordRef{entries_.size() - 1};
}

// Adds a line to the index without any record bytes; the offset is written as given and may point
// anywhere.
void DeviceDataWriter::AddIndexEntry(uint16_t kind, uint8_t fileNumber, uint16_t id, uint32_t offset) {
  if (KindSlot(kind) < 0) throw std::invalid_argument("device data: no record kind " + std::to_string(kind));
  entries_.push_back(Entry{kind, fileNumber, id, std::nullopt, offset});
}

DeviceDataWriter::Built DeviceDataWriter::Build() const {
  Built out;
  // Without a header of its own the .cdd takes the .ddd's, including the format version that gates
  // its records.
  const DdHeader& cddH = cddHeader ? *cddHeader : header;

  // The property block.
  Bytes props;
  for (int id = 1; id <= 41; ++id) {
    // Taken before the property's bytes are appended; the 4 skips the block's length field, so
    // property 1 lies at 224 + 4 = 228.
    out.propertyOffsets[static_cast<size_t>(id)] = kPropertyBlock + 4 + static_cast<uint32_t>(props.size());
    const auto& p = properties_[static_cast<size_t>(id)];
    props.Raw(PropertyBytes(id, p ? *p : DdProperty{}));
  }
  out.propertyOffsets[0] = kPropertyBlock;
  out.propertyLength = static_cast<uint32_t>(props.size());
  // The 6 are the zeros after the properties. With no property set, properties 1 to 41 take 95
  // bytes and the directory starts at 224 + 4 + 95 + 6 = 329.
  out.directory = kPropertyBlock + 4 + out.propertyLength + 6;

  // Where each kind's index goes, and where the .ddd's records begin.
  std::array<std::vector<size_t>, 23> byKind;
  // Within a kind the entries keep the order in which they were added, and that is their order in
  // the index.
  for (size_t i = 0; i < entries_.size(); ++i) byKind[static_cast<size_t>(KindSlot(entries_[i].kind))].push_back(i);
  // The directory takes 23 * 7 = 161 bytes, so with no property set the first index starts at 490.
  // A kind without entries still gets its 6-byte head.
  uint32_t at = out.directory + 23 * kDirectoryEntry;
  out.entryOffsets.assign(entries_.size(), 0);
  for (size_t slot = 0; slot < 23; ++slot) {
    if (byKind[slot].size() > 0xFFFF) throw std::invalid_argument("device data: more than 65535 records of one kind");
    out.indexes[slot] = at;
    for (size_t k = 0; k < byKind[slot].size(); ++k) {
      out.entryOffsets[byKind[slot][k]] = at + kIndexHead + kIndexEntry * static_cast<uint32_t>(k);
    }
    at += kIndexHead + kIndexEntry * static_cast<uint32_t>(byKind[slot].size());
  }

  // The records.
  Bytes dddRecords;
  Bytes cddRecords;
  out.recordOffsets.assign(entries_.size(), 0);
  // `at` now points past the last index, where the .ddd's records begin. Records lie in their file
  // in the order they were added, not grouped by kind.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.body) {
      out.recordOffsets[i] = e.offset;
      continue;
    }
    // Number 2 is the .ddd. Records under other numbers go into the .cdd's bytes, and their index
    // entries keep the number given.
    const bool inDdd = e.fileNumber == 2;
    Bytes& b = inDdd ? dddRecords : cddRecords;
    // Must be taken before the next line appends: the offset points to the 4 zeros ahead of the
    // id, not to the fields.
    out.recordOffsets[i] = static_cast<uint32_t>((inDdd ? at : kHeaderSize) + b.size());
    b.Zeros(4).U16(e.id);
    std::visit(FieldWriter{inDdd ? header.formatVersion : cddH.formatVersion, b}, *e.body);
  }

  Bytes ddd;
  ddd.Raw(HeaderBytes(header));
  // Only the written number changes; the offsets above were computed from the true length.
  ddd.U32(propertyBlockLengthField ? *propertyBlockLengthField : out.propertyLength);
  ddd.Raw(props.str()).Zeros(6);
  // The offsets were worked out from kDirectoryEntry, kIndexHead and kIndexEntry, so what these
  // loops write must keep to those sizes.
  for (size_t slot = 0; slot < 23; ++slot) ddd.Zeros(3).U32(out.indexes[slot]);
  for (size_t slot = 0; slot < 23; ++slot) {
    ddd.Zeros(4).U16(static_cast<uint16_t>(byKind[slot].size()));
    for (size_t i : byKind[slot]) ddd.U8(entries_[i].fileNumber).U16(entries_[i].id).U32(out.recordOffsets[i]);
  }
  ddd.Raw(dddRecords.str());
  out.ddd = ddd.str();

  Bytes cdd;
  // No directory or index here: the .cdd's records are listed in the .ddd's indexes.
  cdd.Raw(HeaderBytes(cddH)).Raw(cddRecords.str());
  out.cdd = cdd.str();
  return out;
}

std::string DeviceDataWriter::Ddd() const { return Build().ddd; }
std::string DeviceDataWriter::Cdd() const { return Build().cdd; }

// Builds once for both files. False means that one could not be opened or written; the .ddd goes
// first, so it may be on disk when the .cdd fails.
bool DeviceDataWriter::WritePair(const std::filesystem::path& folder, const std::string& base) const {
  const Built b = Build();
  for (const auto& [ext, bytes] : {std::pair{".ddd", &b.ddd}, std::pair{".cdd", &b.cdd}}) {
    std::ofstream f(folder / (base + ext), std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the stream, so the test after it also catches errors that show up only then.
    f.close();
    if (!f) return false;
  }
  return true;
}

uint32_t DeviceDataWriter::PropertyBlockLength() const { return Build().propertyLength; }

// Id 0 is allowed here, unlike in SetProperty(): it is the block's length field at 224.
uint32_t DeviceDataWriter::PropertyOffset(int id) const {
  if (id < 0 || id > 41) throw std::out_of_range("device data: no property " + std::to_string(id));
  return Build().propertyOffsets[static_cast<size_t>(id)];
}

uint32_t DeviceDataWriter::DirectoryOffset() const { return Build().directory; }

uint32_t DeviceDataWriter::DirectorySlotOffset(uint16_t kind) const {
  const int slot = KindSlot(kind);
  if (slot < 0) throw std::out_of_range("device data: no record kind " + std::to_string(kind));
  return Build().directory + kDirectoryEntry * static_cast<uint32_t>(slot);
}

uint32_t DeviceDataWriter::IndexOffset(uint16_t kind) const {
  const int slot = KindSlot(kind);
  if (slot < 0) throw std::out_of_range("device data: no record kind " + std::to_string(kind));
  return Build().indexes[static_cast<size_t>(slot)];
}

uint32_t DeviceDataWriter::IndexEntryOffset(uint16_t kind, size_t position) const {
  const int slot = KindSlot(kind);
  if (slot < 0) throw std::out_of_range("device data: no record kind " + std::to_string(kind));
  if (position == 0) throw std::out_of_range("device data: index positions are 1-based");
  // With an index at 490, position 1 is at 496 and position 2 at 503.
  return Build().indexes[static_cast<size_t>(slot)] + kIndexHead + kIndexEntry * static_cast<uint32_t>(position - 1);
}

// The number is a place among all entries, bare index entries included. Adding an entry later
// moves the .ddd's records by 7 bytes, so ask again after a change.
uint32_t DeviceDataWriter::RecordOffset(DdRecordRef record) const {
  if (record.number >= entries_.size()) throw std::out_of_range("device data: no such record");
  return Build().recordOffsets[record.number];
}

// The 6 are the 4 zeros and the 16-bit id before the fields.
uint32_t DeviceDataWriter::RecordFieldsOffset(DdRecordRef record) const { return RecordOffset(record) + 6; }

DdFile DeviceDataWriter::RecordFile(DdRecordRef record) const {
  if (record.number >= entries_.size()) throw std::out_of_range("device data: no such record");
  return static_cast<DdFile>(entries_[record.number].fileNumber);
}

}  // namespace render::testing
