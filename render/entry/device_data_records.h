// The records of the device-data files (device_data_reader.h): 23 kinds
// found through the record index of their kind, and the header record
// (kind 1) built from a file's header.
//
// A record is a plain struct that begins with the common header
// DeviceDataRecord. It and every block it points to come from GlobalAlloc
// (zero-filled) and belong to the caller that loaded it until
// FreeDeviceDataRecord (or a DeviceDataRecordPtr) frees them. Texts are held
// as their wide size in bytes (NUL included) and the wide string; a stored
// text of length 0 is size 0 and null. Lists are a count and an array (null
// when empty). In the file every record starts with 4 bytes not interpreted
// and its 16-bit id; fields marked "format >= v" are present only when the
// format version of the file that holds the record is at least v.
//
// Lengths are tenths of a millimetre where the fields are sizes or margins.
#pragma once

#include <memory>

#include "compat/win_types.h"
#include "render/entry/device_data_reader.h"

namespace render {

// Common header of every record.
struct DeviceDataRecord {
  WORD id;          // as in the file; 0 for the header record
  WORD kind;
  WORD fileNumber;  // kDddFileNumber when read from the .ddd
  DeviceDataReader* reader;
};

struct DeviceDataText {
  WORD size;  // bytes of `text` with its NUL; 0 when there is no text
  WCHAR* text;
};

template <class Element>
struct DeviceDataList {
  WORD count;
  Element* items;
};

// List element forms. Each element keeps its form number in `kind` and the
// reader it was read from. The file layout is given beside each.
inline constexpr WORD kDeviceDataForm515 = 515;
inline constexpr WORD kDeviceDataForm517 = 517;
inline constexpr WORD kDeviceDataForm518 = 518;
inline constexpr WORD kDeviceDataForm519 = 519;
inline constexpr WORD kDeviceDataForm520 = 520;
inline constexpr WORD kDeviceDataForm521 = 521;
inline constexpr WORD kDeviceDataForm522 = 522;
inline constexpr WORD kDeviceDataForm526 = 526;
inline constexpr WORD kDeviceDataForm527 = 527;

// 515: a 16-bit value.
struct DeviceDataElement515 {
  WORD kind;
  DeviceDataReader* reader;
  WORD value;
};
// 517: 16-bit a, 8-bit b, 16-bit c, a typed value.
struct DeviceDataElement517 {
  WORD kind;
  DeviceDataReader* reader;
  WORD a;
  WORD b;
  WORD c;
  TypedValue value;
  DWORD hasValue;  // 1 when value.value is set
};
// 518: 16-bit a, 16-bit b, a 515 element.
struct DeviceDataElement518 {
  WORD kind;
  DeviceDataReader* reader;
  WORD a;
  WORD b;
  DeviceDataElement515 c;
};
// 519: 16-bit a, 16-bit b (the pairs of a kind-17 record).
struct DeviceDataElement519 {
  WORD kind;
  DeviceDataReader* reader;
  WORD a;
  WORD b;
};
// 520: a text (16-bit length and the stored text).
struct DeviceDataElement520 {
  WORD kind;
  DeviceDataReader* reader;
  DeviceDataText text;
};
// 521: a 517 element, then an 8-bit d.
struct DeviceDataElement521 {
  WORD kind;
  DeviceDataReader* reader;
  DeviceDataElement517 element;
  BYTE d;
};
// 522: the data block of a kind-18 record.
struct DeviceDataElement522 {
  WORD kind;
  DeviceDataReader* reader;
  WORD count;  // bytes
  BYTE* bytes;
};
// 526: three 16-bit values.
struct DeviceDataElement526 {
  WORD kind;
  DeviceDataReader* reader;
  WORD values[3];
};

// An item row: a typed value held in an 8-byte slot; a string (type 6) is
// held by pointer, owned by the row. A value of another type is copied into
// the slot: its first 8 bytes, and `size` says how many of them are held.
union DeviceDataValueSlot {
  BYTE bytes[8];
  WCHAR* text;
};
struct DeviceDataItemRow {
  WORD type;
  WORD size;
  DeviceDataValueSlot slot;
  DWORD owned;
};
// 527: a typed value, held as an item row.
struct DeviceDataElement527 {
  WORD kind;
  DeviceDataReader* reader;
  DeviceDataItemRow row;
};
// A row of kinds 21 and 24: a 16-bit key and an item row.
struct DeviceDataKeyedRow {
  WORD key;
  DeviceDataItemRow row;
};

struct DeviceDataPair {
  WORD a;
  WORD b;
};
// The two pairs of a linked kind-17 record.
struct DeviceDataPairBlock {
  DeviceDataPair pair1;
  DeviceDataPair pair2;
};

// Kind 1, from the file header.
struct DeviceDataHeaderRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 1; }
  DeviceDataText firstText;
  DeviceDataText secondText;
  DeviceDataText fileName;  // the reader's file name (the .cdd's), when it has one
  WORD major;
  WORD minor;
  WORD build;
  DWORD formatVersion;
};

// Kinds 3 and 4, a setting. File: name text; code (8-bit); default option
// (16-bit); value A (16-bit); option list (515: positions in the index of
// kind 13 for kind 3, kind 14 for kind 4); list B (515); list C (515);
// attachment id (16-bit, a kind-18 id); format >= 0x400: second text.
struct DeviceDataSettingRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 3 || k == 4; }
  DeviceDataText name;
  DeviceDataElement515 valueA;
  DeviceDataList<DeviceDataElement515> listB;
  DeviceDataList<DeviceDataElement515> listC;
  WORD code;
  WORD defaultOption;  // 1-based into `options`
  DeviceDataList<DeviceDataElement515> options;
  DeviceDataElement515 attachmentId;
  DeviceDataText secondText;
};

// Kinds 5 (input tray) and 6. File: name text; size link (16-bit id of a
// kind-17 record); code (16-bit); list A (515); list B (515, parallel to
// A); format >= 0x200: flag (8-bit); format >= 0x400: second text.
struct DeviceDataTrayRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 5 || k == 6; }
  DeviceDataText name;
  DeviceDataText secondText;
  DeviceDataPair size1;  // pair 1 of the linked kind-17 record
  DeviceDataPair size2;  // pair 2
  WORD code;
  DeviceDataList<DeviceDataElement515> listA;
  DeviceDataList<DeviceDataElement515> listB;
  BYTE flag;
};

// Kinds 7 and 8. File: a 517 element; 16-bit value; text; list of 521; list
// of 517.
struct DeviceDataElementListsRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 7 || k == 8; }
  DeviceDataElement517 element;
  WORD value;
  DeviceDataText text;
  DeviceDataList<DeviceDataElement521> list521;
  DeviceDataList<DeviceDataElement517> list517;
};

// Kind 9. File: list of 521; a 518 element.
struct DeviceDataListElementRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 9; }
  DeviceDataList<DeviceDataElement521> list;
  DeviceDataElement518 element;
};

// Kind 10, a paper. File: name text; code (8-bit); size link; extra link;
// margin link (16-bit ids of kind-17 records); P, Q (16-bit); format >=
// 0x200: R (8-bit) and a fourth link; format >= 0x500: S (16-bit).
// size.pair1: nominal width and height (the smallest of a range), pair2:
// the largest; margin.pair1: left and top, pair2: right and bottom. The
// fourth block stays zero when its link is 0.
struct DeviceDataPaperRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 10; }
  DeviceDataText name;
  WORD code;
  DeviceDataPairBlock size;
  DeviceDataPairBlock margin;
  DeviceDataPairBlock extra;
  WORD p;
  WORD q;
  BYTE r;
  DeviceDataPairBlock fourth;
  WORD s;
};

// Kind 11, a font. File: name text; second name text; a list (32-bit
// length, 16-bit count N1, N1 16-bit text lengths, then the N1 texts);
// another such list of N2 texts; a 16-bit length and that many bytes not
// interpreted; a 32-bit byte count and the font data; 16-bit value; format
// >= 0x400: a 16-bit count and that many item rows (typed values).
struct DeviceDataFontRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 11; }
  DeviceDataText name;
  WORD textCount1;
  DeviceDataText* texts1;
  DeviceDataText secondName;
  WORD textCount2;
  DeviceDataText* texts2;
  DWORD fontDataSize;  // 0 and null unless loaded in full
  BYTE* fontData;
  WORD value;
  WORD rowCount;
  DeviceDataItemRow* rows;
};

// Kind 12, a bitmap. File: format (8-bit); two 16-bit values; a 16-bit
// length and that many bytes not interpreted; a 32-bit byte count T and T
// bytes: for format 1 or 2 a 14-byte bitmap file header (skipped) and the
// bitmap (BITMAPINFOHEADER first).
struct DeviceDataBitmapRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 12; }
  WORD value1;
  WORD value2;
  BYTE format;
  DWORD bitmapSize;  // bytes of bitmapData; 0 and null unless loaded in full
  BYTE* bitmapData;
};

// Kinds 13 and 14, an option of a kind-3 or kind-4 setting. File: name
// text; linked kind (16-bit); linked id (16-bit); value A (16-bit); two
// lists of 515; the option's typed value; attachment id (16-bit). Without
// the full flag value A and the lists are stepped over (left zero).
struct DeviceDataOptionRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 13 || k == 14; }
  DeviceDataText name;
  DeviceDataElement515 valueA;
  DeviceDataList<DeviceDataElement515> list1;
  DeviceDataList<DeviceDataElement515> list2;
  WORD linkedKind;
  DeviceDataElement515 linkedId;
  WORD valueType;
  WORD valueSize;
  void* value;  // as TypedValue::value
  DeviceDataElement515 attachmentId;
  DWORD valueOwned;
};

// Kind 15. File: 16-bit value1; list of 521; text; second text; format >=
// 0x500: 16-bit value2.
struct DeviceDataListTextsRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 15; }
  DeviceDataList<DeviceDataElement521> list;
  DeviceDataText text;
  DeviceDataText secondText;
  WORD value1;
  WORD value2;
};

// Kind 16. File: list of 521; two 8-bit values; a 16-bit byte count and the
// data.
struct DeviceDataListDataRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 16; }
  DeviceDataList<DeviceDataElement521> list;
  BYTE value1;
  BYTE value2;
  WORD dataSize;
  BYTE* data;
};

// Kind 17, a size pair. File: a1, b1, a2, b2 (16-bit each).
struct DeviceDataSizeRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 17; }
  DeviceDataElement519 pair1;
  DeviceDataElement519 pair2;
};

// Kind 18, an attachment. File: a 16-bit byte count and the data.
struct DeviceDataAttachmentRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 18; }
  DeviceDataElement522* data;
};

// Kind 19 (only in files of format >= 0x200). File: text; 8-bit value;
// format >= 0x400: second text.
struct DeviceDataTextRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 19; }
  DeviceDataText text;
  DeviceDataText secondText;
  BYTE value;
};

// Kind 20, a byte table. File: 16-bit value; 8-bit value; width (16-bit);
// 4 bytes not interpreted; rows (16-bit); width x rows bytes.
struct DeviceDataByteTableRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 20; }
  WORD value;
  WORD smallValue;
  WORD width;
  WORD rows;
  const BYTE* table;  // inside the reader's copy, not owned
};

// Kinds 21 and 24, a keyed value list. File: text; 4 bytes not
// interpreted; row count (16-bit); rows {16-bit key, typed value}.
struct DeviceDataKeyedListRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 21 || k == 24; }
  DeviceDataText text;
  WORD rowCount;
  DeviceDataKeyedRow* rows;
};

// Kind 22, a typed value list. File: 16-bit value1, value2; value type
// (8-bit); value size (16-bit; 4 when the type is 1); 8-bit value5; 16-bit
// value6, value7; list of 520 (texts); list of 527 (typed values).
struct DeviceDataTypedListRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 22; }
  WORD value1;
  WORD value2;
  BYTE valueType;
  WORD valueSize;
  BYTE value5;
  WORD value6;
  WORD value7;
  DeviceDataList<DeviceDataElement520> texts;
  DeviceDataList<DeviceDataElement527> values;
};

// Kind 23. File: list of 521; list of 526.
struct DeviceDataListPairRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 23; }
  DeviceDataList<DeviceDataElement521> list521;
  DeviceDataList<DeviceDataElement526> list526;
};

// Kind 25 (only in files of format >= 0x2000). File: text; second text.
struct DeviceDataTwoTextsRecord : DeviceDataRecord {
  static constexpr bool HoldsKind(WORD k) { return k == 25; }
  DeviceDataText text;
  DeviceDataText secondText;
};

// The record as `Record` when its kind is one that Record holds; else null.
template <class Record>
Record* DeviceDataRecordAs(DeviceDataRecord* record) {
  return record && Record::HoldsKind(record->kind) ? static_cast<Record*>(record) : nullptr;
}
template <class Record>
const Record* DeviceDataRecordAs(const DeviceDataRecord* record) {
  return record && Record::HoldsKind(record->kind) ? static_cast<const Record*>(record) : nullptr;
}

// `full` 1 loads the bulky parts: the font data of kind 11, the bitmap of
// kind 12, value A and the lists of kinds 13 and 14; 0 steps over them.
//
// The record at the 1-based `position` of the index of `kind`. Links to
// kind-17 records are followed (kinds 5 and 6: the size link; kind 10: the
// size, margin and extra links and a fourth link that is not 0); a link
// that names no record fails the load with 2. Statuses: 1 for a null
// argument, position 0, a read past the end, a list whose count overruns
// its length, kind 19 below format 0x200 or 25 below 0x2000, a bitmap
// format other than 1 or 2 (loaded in full); 2 for a kind not in the
// directory or a position past the count; 4 without memory. On failure
// nothing is left behind and *record is null.
WORD LoadDeviceDataRecord(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD position,
                          DeviceDataRecord** record);
// The first record of `kind` whose index entry carries `id`; as above.
WORD LoadDeviceDataRecordById(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD id,
                              DeviceDataRecord** record);
// The header record (kind 1) of the reader's file.
WORD ReadDeviceDataHeader(DeviceDataReader* reader, DeviceDataHeaderRecord** record);

// Frees the record *record and every block it owns and sets *record to
// null. `kind` -1 means the record's own kind; 0 frees a plain block of
// GlobalAlloc (a value copy); any other kind must be the record's (kinds 3
// and 4, 5 and 6, 7 and 8, 13 and 14 count as one), else nothing is freed,
// *record is still set to null and the answer is 1. 0 when freed; 1 for a
// null pointer.
WORD FreeDeviceDataRecord(void** record, int kind);
template <class Record>
WORD FreeDeviceDataRecord(Record** record, int kind) {
  if (!record) return kDeviceDataBadData;
  void* block = *record;
  const WORD status = FreeDeviceDataRecord(&block, kind);
  *record = static_cast<Record*>(block);
  return status;
}

// Owns a record and frees it with FreeDeviceDataRecord(kind -1).
struct DeviceDataRecordDeleter {
  void operator()(DeviceDataRecord* record) const;
};
template <class Record = DeviceDataRecord>
using DeviceDataRecordPtr = std::unique_ptr<Record, DeviceDataRecordDeleter>;

// A list at the cursor: a 32-bit byte length of the rest of the list, a
// 16-bit count, then the elements of `form` (515, 517, 518, 519, 520, 521,
// 526 or 527) into a new array (null for count 0). 1 for another form, a
// length that passes the end of the file, or elements that overrun the
// length; on failure the cursor is where it was and nothing is left.
WORD ReadRecordList(WORD form, DeviceDataReader* reader, WORD* count, void** array);
// Frees the elements of a list read by ReadRecordList and the array.
void FreeRecordList(WORD form, WORD count, void* array);

}  // namespace render
