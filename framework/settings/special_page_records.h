// The special-pages record list: the value of the binary setting
// "SpecialPagesSummary", which the UI plug-in writes and both plug-ins
// parse (the UI plug-in back into its list of covers, inserts and
// exceptions, the render plug-in into the entries of its job ticket).
//
// The value, little-endian, fields unaligned, records without padding:
//   0  uint32  number of records (never read back: the terminator ends it)
//   4  ...     the records, each {type, length, fields}
//   .  uint8   0, the terminator
//   .  ...     0 up to the end of the buffer (8283 bytes as written)
//
// Cover (type 1 front, 2 back), 14 bytes:
//   0 type, 1 length 14, 2 cover options, 3 int16 paper size, 5 colour,
//   6 paper type, 7 printing option, 8 tray, 9 units, 10 uint16 custom
//   length, 12 uint16 custom width
// Insert (type 3), 17 bytes:
//   0 type, 1 length 17, 2 insert options, 3 int16 paper size, 5 colour,
//   6 paper type, 7 tray, 8 units, 9 uint16 quantity, 11 uint16 page (0:
//   before the first page), 13 uint16 custom length, 15 uint16 custom width
// Exception (type 4), 16 bytes, no tray:
//   0 type, 1 length 16, 2 int16 paper size, 4 colour, 5 paper type,
//   6 duplex, 7 units, 8 uint16 first page, 10 uint16 last page, 12 uint16
//   custom length, 14 uint16 custom width
//
// Enumerated fields hold the "*Value:" number of the option in the device
// description, never its position; custom lengths and widths are tenths of
// a millimetre whatever the units field says (it only chooses how sizes are
// shown). The largest list the UI keeps (two covers, 250 inserts, 250
// exceptions) fills the 8283 bytes exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

// The size of the value as the UI plug-in writes it.
inline constexpr uint32_t kSpecialPagesSummarySize = 8283;

// Record types (the first byte of a record).
enum SpecialPageRecordType : uint8_t {
  kSPRecordEnd = 0,
  kSPRecordFrontCover = 1,
  kSPRecordBackCover = 2,
  kSPRecordInsert = 3,
  kSPRecordException = 4,
};

// Fixed record lengths, the two header bytes included. A record may claim a
// longer length (the reader skips the extra bytes), never a shorter one.
inline constexpr size_t kSPCoverRecordSize = 14;
inline constexpr size_t kSPInsertRecordSize = 17;
inline constexpr size_t kSPExceptionRecordSize = 16;
// Where the records start.
inline constexpr size_t kSPRecordsOffset = 4;

// Field offsets inside a record.
namespace sp_cover {
inline constexpr size_t kCoverOptions = 2, kPaperSize = 3, kPaperColor = 5, kPaperType = 6, kPrintingOption = 7,
                        kTray = 8, kUnits = 9, kCustomLength = 10, kCustomWidth = 12;
}
namespace sp_insert {
inline constexpr size_t kInsertOptions = 2, kPaperSize = 3, kPaperColor = 5, kPaperType = 6, kTray = 7, kUnits = 8,
                        kQuantity = 9, kPage = 11, kCustomLength = 13, kCustomWidth = 15;
}
namespace sp_exception {
inline constexpr size_t kPaperSize = 2, kPaperColor = 4, kPaperType = 5, kDuplex = 6, kUnits = 7, kFirstPage = 8,
                        kLastPage = 10, kCustomLength = 12, kCustomWidth = 14;
}

// The tray value of an exception entry: an exception record has no tray
// field, and 256 lies outside the range of a tray byte.
inline constexpr uint16_t kSPExceptionTray = 256;

// One parsed record, the form both plug-ins work on (a structure of this
// program, not a layout of the value: the fields are read one by one from
// the record bytes). Which fields carry meaning depends on the type:
//   cover      coverOptions, printingOptions, paperSize, customLength,
//              customWidth, paperType, paperColor, tray, units
//   insert     insertOptions, paperSize, customLength, customWidth,
//              paperType, paperColor, tray, units, page, quantity
//   exception  paperSize, customLength, customWidth, paperType, paperColor,
//              tray (kSPExceptionTray), exceptionDuplex, units, firstPage,
//              lastPage
//   end        none
// The others stay 0. Enumerated fields are "*Value:" numbers. Every entry
// also tells where its record starts in the value and the record's length
// byte (for listings; the terminator's length is 0).
struct SpecialPageEntry {
  uint8_t type = kSPRecordEnd;
  uint8_t coverOptions = 0;
  uint8_t printingOptions = 0;
  uint8_t insertOptions = 0;
  int16_t paperSize = 0;
  uint16_t customLength = 0;  // tenths of a millimetre
  uint16_t customWidth = 0;   // tenths of a millimetre
  uint8_t paperType = 0;
  uint8_t paperColor = 0;
  uint16_t tray = 0;  // the record's tray byte, widened
  uint8_t exceptionDuplex = 0;
  uint8_t units = 0;
  uint16_t page = 0;  // insert: the page after which the sheets go, 0 before the first
  uint16_t quantity = 0;
  uint16_t firstPage = 0;
  uint16_t lastPage = 0;
  uint32_t offset = 0;
  uint8_t length = 0;

  bool operator==(const SpecialPageEntry&) const = default;
};

// The result of a parse: the entries in value order, ended by one entry of
// type kSPRecordEnd when the value was well formed (empty otherwise); the
// read cursor, the index of the next entry to consume (0 after every
// parse); and the number of records parsed.
struct SpecialPageRecordList {
  std::vector<SpecialPageEntry> entries;
  size_t cursor = 0;
  int32_t count = 0;
};

// Parses `size` bytes of `data` into `list` (its entries replaced) and
// returns the number of records. Records are read from offset 4 (the count
// field is not read) up to the first type 0 byte, each stepping on by its
// own length byte. The value is malformed, and gives no entries and 0,
// when a type byte is above 4, a record is cut off by the size or claims a
// length below its fixed size (0 included), or no terminator lies within
// the size. Nothing is read at or after `size`. An empty list (a
// terminator at offset 4) also gives 0, with its one terminator entry.
int32_t ParseSpecialPageRecords(SpecialPageRecordList& list, const BYTE* data, uint32_t size);

}  // namespace Kppf
