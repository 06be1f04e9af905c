// Test support: builds device-data file pairs (.ddd and its companion .cdd)
// byte by byte from the files' layout, for the reader's tests, fuzz seeds
// and the sample model. It shares no code with the plug-in's reader: a
// mistake in one shows as a disagreement with the other.
//
// The layout written (every integer little-endian unless said otherwise):
//   header, 160 bytes in both files: first description text (64 bytes),
//     version text (24), 4 bytes of 0, the format version most significant
//     byte first (4), second description text (64); then 0x40 bytes of 0 up
//     to 0xE0;
//   .ddd only, from 0xE0: the property block (property 0, the 32-bit byte
//     length X of properties 1 to 41, then properties 1 to 41 in id order,
//     each in the shape the property table fixes), 6 bytes of 0, the record
//     directory at X + 0xEA (23 entries of 7 bytes in the fixed kind order
//     3, 4, 5, 6, 17, 7, 8, ..., 25; bytes 0 to 2 of an entry are 0, bytes 3
//     to 6 the 32-bit offset of the kind's record index), then the 23 record
//     indexes in the same order, each {4 bytes of 0, 16-bit count, 7-byte
//     entries {8-bit file number, 16-bit id, 32-bit offset}}: every kind has
//     an index, an empty one when it has no record;
//   the records, in each file in the order they were added, after the .ddd's
//     indexes and from 0xE0 in the .cdd: {4 bytes of 0, 16-bit id, the
//     kind's fields in file order}.
// A text field is a 16-bit byte length n and n bytes: the ANSI bytes and
// their NUL, every byte complemented; or a string reference {filler, 16-bit
// DLL index, 16-bit string id, a 0 byte}. A list is {32-bit byte length of
// the rest of the list (the count and the elements), 16-bit count,
// elements}. A typed value is {8-bit type, 16-bit size, value}.
//
// Fields marked F>=v are written only when the format version of the file
// that holds the record reaches v. The writer compares the 32-bit value it
// writes; keep every byte of a format version below 0x80 unless the test is
// about how the reader takes such bytes.
//
// The builders throw std::invalid_argument for what the layout cannot hold
// (a text longer than 65535 bytes, a record body that is not the kind's
// shape, a property element the table has no room for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace render::testing {

// The 23 record kinds in the directory's fixed order.
inline constexpr uint16_t kDdKindOrder[23] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13,
                                              14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};

// A text field as stored: `stored` holds the n bytes after the 16-bit length.
struct DdText {
  std::string stored;

  // The ANSI bytes with their NUL, every byte complemented.
  static DdText Plain(const std::string& ansi);
  // A reference to string `stringId` of DLL `dllIndex` (1 = the main string
  // DLL, element 0 of property 35; k > 1 = element k - 1): `filler`, the
  // index, the id, a 0 byte. The default filler makes n = 6; an empty one
  // makes the too-short n = 5.
  static DdText Ref(uint16_t dllIndex, uint16_t stringId, const std::string& filler = std::string(1, '\0'));
  // A zero-length field: the length 0 and no bytes.
  static DdText Empty();
  // Exactly these stored bytes (a text without its complemented NUL, ...).
  static DdText Stored(std::string bytes);
};

// A typed value as stored: {type, size, `stored`}. The builders fix size
// and bytes as the reader takes them; `WithSize` changes only the size
// field, for values whose size disagrees with their bytes.
struct DdValue {
  uint8_t type = 0;
  uint16_t size = 0;
  std::string stored;  // the bytes after the size field

  static DdValue Bool(bool v);                  // type 1: size 1, one byte
  static DdValue I16(int16_t v);                // type 2
  static DdValue U16(uint16_t v);               // type 3
  static DdValue I32(int32_t v);                // type 4
  static DdValue U32(uint32_t v);               // type 5
  static DdValue Text(const std::string& ansi); // type 6: a plain text of `size` bytes
  static DdValue Text(const DdText& text);      // type 6: these stored text bytes
  static DdValue F32(float v);                  // type 7
  static DdValue U8(uint8_t v);                 // type 8
  static DdValue Int(int32_t v);                // type 10: size 4, 4 bytes
  static DdValue Raw(uint8_t type, std::string bytes);  // size = the byte count
  static DdValue Absent(uint8_t type);          // size 0, no value follows
  DdValue WithSize(uint16_t size) const;
};

// List elements, by their form number.
using DdElem515 = uint16_t;
struct DdElem517 {
  uint16_t a = 0;
  uint8_t b = 0;
  uint16_t c = 0;
  DdValue value;
};
struct DdElem518 {
  uint16_t a = 0;
  uint16_t b = 0;
  DdElem515 c = 0;
};
struct DdElem521 {
  DdElem517 e;
  uint8_t d = 0;
};
struct DdElem526 {
  uint16_t a = 0, b = 0, c = 0;
};
// Form 520 is a DdText, form 527 a DdValue.

// The record bodies, one shape per kind (or pair of kinds); fields in file
// order.

// Kinds 3 and 4: a setting.
struct DdSetting {
  DdText name;
  uint8_t code = 0;
  uint16_t defaultOption = 0;  // 1-based into `options`
  uint16_t valueA = 0;
  std::vector<DdElem515> options;  // 1-based positions in the index of kind 13 (for 3) or 14 (for 4)
  std::vector<DdElem515> listB;
  std::vector<DdElem515> listC;
  uint16_t attachment = 0;  // id of a kind-18 record
  DdText second;            // F>=0x400
};

// Kinds 5 (input tray) and 6.
struct DdTray {
  DdText name;
  uint16_t sizeLink = 0;  // id of a kind-17 record
  uint16_t code = 0;
  std::vector<DdElem515> listA;
  std::vector<DdElem515> listB;  // parallel to listA
  uint8_t flag = 0;              // F>=0x200
  DdText second;                 // F>=0x400
};

// Kinds 7 and 8.
struct DdElementLists {
  DdElem517 element;
  uint16_t value = 0;
  DdText text;
  std::vector<DdElem521> list521;
  std::vector<DdElem517> list517;
};

// Kind 9.
struct DdListElement {
  std::vector<DdElem521> list521;
  DdElem518 element;
};

// Kind 10: a paper. The links are ids of kind-17 records.
struct DdPaper {
  DdText name;
  uint8_t code = 0;
  uint16_t sizeLink = 0;
  uint16_t extraLink = 0;
  uint16_t marginLink = 0;
  uint16_t p = 0, q = 0;
  uint8_t r = 0;            // F>=0x200
  uint16_t fourthLink = 0;  // F>=0x200, after r
  uint16_t s = 0;           // F>=0x500
};

// Kind 11: a font. Each text list is written as a list {32-bit byte length
// of the rest, 16-bit count N, N 16-bit lengths, the N stored texts}.
struct DdFont {
  DdText name;
  DdText secondName;
  std::vector<DdText> names1;
  std::vector<DdText> names2;
  std::string skipped;   // 16-bit length, then these bytes
  std::string fontData;  // 32-bit byte count, then these bytes
  uint16_t value = 0;
  std::vector<DdValue> rows;  // F>=0x400: 16-bit count, then the typed values
};

// Kind 12: a bitmap.
struct DdBitmap {
  uint8_t format = 1;
  uint16_t value1 = 0, value2 = 0;
  std::string skipped;  // 16-bit length, then these bytes
  std::string bytes;    // 32-bit byte count T, then these T bytes: for formats
                        // 1 and 2 a 14-byte bitmap file header, then the data
};

// Kinds 13 and 14: an option of a kind-3 or kind-4 setting.
struct DdOption {
  DdText name;
  uint16_t linkedKind = 0;
  uint16_t linkedId = 0;
  uint16_t valueA = 0;
  std::vector<DdElem515> list1;
  std::vector<DdElem515> list2;
  DdValue value;
  uint16_t attachment = 0;  // id of a kind-18 record
};

// Kind 15.
struct DdListTexts {
  uint16_t value = 0;
  std::vector<DdElem521> list521;
  DdText text;
  DdText second;
  uint16_t value2 = 0;  // F>=0x500
};

// Kind 16.
struct DdListData {
  std::vector<DdElem521> list521;
  uint8_t value1 = 0, value2 = 0;
  std::string data;  // 16-bit byte count, then these bytes
};

// Kind 17: two pairs, e.g. width and height (tenths of a millimetre), or
// left and top then right and bottom margins.
struct DdSizes {
  uint16_t a1 = 0, b1 = 0, a2 = 0, b2 = 0;
};

// Kind 18: an attachment.
struct DdAttachment {
  std::string data;  // 16-bit byte count, then these bytes
};

// Kind 19 (the reader wants F>=0x200; the writer writes it at any version).
struct DdTextRecord {
  DdText text;
  uint8_t value = 0;
  DdText second;  // F>=0x400
};

// Kind 20: a byte table. `cells` is written as it stands (width x rows bytes
// when well formed).
struct DdByteTable {
  uint16_t value16 = 0;
  uint8_t value8 = 0;
  uint16_t width = 0;  // then 4 bytes of 0
  uint16_t rows = 0;
  std::string cells;
};

// Kinds 21 and 24: text, 4 bytes of 0, 16-bit row count, rows {16-bit key,
// typed value}.
struct DdKeyedList {
  DdText text;
  std::vector<std::pair<uint16_t, DdValue>> rows;
};

// Kind 22.
struct DdValueList {
  uint16_t value1 = 0, value2 = 0;
  uint8_t valueType = 0;
  uint16_t valueSize = 0;
  uint8_t value3 = 0;
  uint16_t value4 = 0, value5 = 0;
  std::vector<DdText> texts;    // list of form 520
  std::vector<DdValue> values;  // list of form 527
};

// Kind 23.
struct DdListPair {
  std::vector<DdElem521> list521;
  std::vector<DdElem526> list526;
};

// Kind 25 (the reader wants F>=0x2000; the writer writes it at any version).
struct DdTwoTexts {
  DdText text;
  DdText second;
};

// The fields after the record id, written as they stand.
struct DdRawFields {
  std::string bytes;
};

using DdBody = std::variant<DdSetting, DdTray, DdElementLists, DdListElement, DdPaper, DdFont, DdBitmap,
                            DdOption, DdListTexts, DdListData, DdSizes, DdAttachment, DdTextRecord,
                            DdByteTable, DdKeyedList, DdValueList, DdListPair, DdTwoTexts, DdRawFields>;

// The file number of an index entry: 2 names the .ddd, any other value the
// .cdd (DdFile{7} is a .cdd record too).
enum class DdFile : uint8_t { Cdd = 0, Ddd = 2 };

// The header of one file.
struct DdHeader {
  // Each written into its field with zeros after it; a text as long as its
  // field (64, 24, 64) has no NUL, a longer one is cut.
  std::string firstDescription = "KP device data";
  std::string versionText = "V:1.0.0";
  std::string secondDescription = "KP Sample 3000";
  uint32_t formatVersion = 0x2000;  // written most significant byte first
};

// The elements of one property. Properties of a fixed element size (1, 2 or
// 4 bytes) take `ints`, written in that size; properties whose elements
// carry their own 16-bit length take `texts` (a text field is exactly such
// an element; DdText::Stored for bytes that are not a text).
struct DdProperty {
  std::vector<uint32_t> ints;
  std::vector<DdText> texts;

  static DdProperty Int(uint32_t v);
  static DdProperty Ints(std::vector<uint32_t> v);
  static DdProperty Text(DdText t);
  static DdProperty Texts(std::vector<DdText> t);
};

// What Add returns: names a record for the offset queries.
struct DdRecordRef {
  size_t number = 0;  // 0-based, in the order added (bare index entries count too)
};

class DeviceDataWriter {
 public:
  DdHeader header;                    // the .ddd's
  std::optional<DdHeader> cddHeader;  // the .cdd's; the .ddd's when not set
  // Property 0 as written; the true byte length of properties 1 to 41 when
  // not set (the block is laid out by its true length either way).
  std::optional<uint32_t> propertyBlockLengthField;

  // Sets property `id` (1 to 41). A property not set is written empty: a
  // count of 0 where the file holds the count, otherwise its table count of
  // zero integers or of zero-length elements. Throws when the elements do
  // not fit the property's shape (ints for a length-carrying property, more
  // elements than a fixed count, a value too large for the element size).
  void SetProperty(int id, DdProperty property);

  // Adds a record of `kind` (one of kDdKindOrder) with `id` to `file`; its
  // index entry follows the kind's earlier ones (positions are 1-based in
  // the order added). Throws when `body` is not the kind's shape (DdRawFields
  // fits every kind). Ids are not checked: two records may share one.
  DdRecordRef Add(uint16_t kind, uint16_t id, DdBody body, DdFile file = DdFile::Ddd);
  // An index entry of `kind` with no record of its own: any file number,
  // id and offset (an offset past the end, into the header, ...).
  void AddIndexEntry(uint16_t kind, uint8_t fileNumber, uint16_t id, uint32_t offset);

  // The two files. May be called again after more records are added.
  std::string Ddd() const;
  std::string Cdd() const;
  // Writes <folder>/<base>.ddd and <folder>/<base>.cdd; false when a file
  // cannot be written.
  bool WritePair(const std::filesystem::path& folder, const std::string& base) const;

  // Offsets of what tests patch, as Ddd() and Cdd() lay them out now.
  uint32_t PropertyBlockLength() const;           // X, the true length
  uint32_t PropertyOffset(int id) const;          // first byte of property id (0 to 41) in the .ddd
  uint32_t DirectoryOffset() const;               // X + 0xEA
  uint32_t DirectorySlotOffset(uint16_t kind) const;  // the kind's 7-byte directory entry
  uint32_t IndexOffset(uint16_t kind) const;      // Y: the kind's record index in the .ddd
  uint32_t IndexEntryOffset(uint16_t kind, size_t position) const;  // 1-based, in the .ddd
  uint32_t RecordOffset(DdRecordRef record) const;     // the record's first byte in its file
  uint32_t RecordFieldsOffset(DdRecordRef record) const;  // RecordOffset + 6: its first field
  DdFile RecordFile(DdRecordRef record) const;

 private:
  struct Entry {
    uint16_t kind = 0;
    uint8_t fileNumber = 2;
    uint16_t id = 0;
    std::optional<DdBody> body;  // none: an index entry only
    uint32_t offset = 0;         // index entries without a record
  };
  struct Built;
  Built Build() const;
  std::vector<std::optional<DdProperty>> properties_ = std::vector<std::optional<DdProperty>>(42);
  std::vector<Entry> entries_;
};

}  // namespace render::testing
