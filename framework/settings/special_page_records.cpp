/*
 * Turns the packed bytes of the value into a vector of entries in one forward pass. For each
 * record the parser picks the minimum size from the type byte, checks it against the bytes left
 * and against the record's own length byte, and only then lets a helper read the fields. Entries
 * are appended as they are read, so a failure found late has to go through Malformed, which drops
 * the ones already stored.
 */
#include "framework/settings/special_page_records.h"

namespace Kppf {

namespace {

// Little-endian fields at any byte offset: the records are not aligned.
uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t S16(const BYTE* p) { return static_cast<int16_t>(U16(p)); }

// Reads up to offset 13 without any check, so the caller must have made sure that 14 bytes are
// there. The offset and length members are left for the caller to fill in.
SpecialPageEntry CoverEntry(const BYTE* r) {
  SpecialPageEntry e;
  e.type = r[0];
  e.coverOptions = r[sp_cover::kCoverOptions];
  e.printingOptions = r[sp_cover::kPrintingOption];
  e.paperSize = S16(r + sp_cover::kPaperSize);
  e.customLength = U16(r + sp_cover::kCustomLength);
  e.customWidth = U16(r + sp_cover::kCustomWidth);
  e.paperType = r[sp_cover::kPaperType];
  e.paperColor = r[sp_cover::kPaperColor];
  e.tray = r[sp_cover::kTray];
  e.units = r[sp_cover::kUnits];
  return e;
}

SpecialPageEntry InsertEntry(const BYTE* r) {
  SpecialPageEntry e;
  e.type = r[0];
  e.insertOptions = r[sp_insert::kInsertOptions];
  e.paperSize = S16(r + sp_insert::kPaperSize);
  e.customLength = U16(r + sp_insert::kCustomLength);
  e.customWidth = U16(r + sp_insert::kCustomWidth);
  e.paperType = r[sp_insert::kPaperType];
  e.paperColor = r[sp_insert::kPaperColor];
  e.tray = r[sp_insert::kTray];
  e.units = r[sp_insert::kUnits];
  e.page = U16(r + sp_insert::kPage);
  e.quantity = U16(r + sp_insert::kQuantity);
  return e;
}

SpecialPageEntry ExceptionEntry(const BYTE* r) {
  SpecialPageEntry e;
  e.type = r[0];
  e.paperSize = S16(r + sp_exception::kPaperSize);
  e.customLength = U16(r + sp_exception::kCustomLength);
  e.customWidth = U16(r + sp_exception::kCustomWidth);
  e.paperType = r[sp_exception::kPaperType];
  e.paperColor = r[sp_exception::kPaperColor];
  e.tray = kSPExceptionTray;
  e.exceptionDuplex = r[sp_exception::kDuplex];
  e.units = r[sp_exception::kUnits];
  e.firstPage = U16(r + sp_exception::kFirstPage);
  e.lastPage = U16(r + sp_exception::kLastPage);
  return e;
}

// Returns 0 so that the parser can leave with it in one statement. An empty list gives 0 too;
// callers tell the two apart by entries, which is empty only here.
int32_t Malformed(SpecialPageRecordList& list) {
  list.entries.clear();
  list.cursor = 0;
  list.count = 0;
  return 0;
}

}  // namespace

int32_t ParseSpecialPageRecords(SpecialPageRecordList& list, const BYTE* data, uint32_t size) {
  list.entries.clear();
  list.cursor = 0;
  list.count = 0;
  if (data == nullptr) return Malformed(list);
  // 64 bits: a length byte added to a position near the end of a 4 GB
  // buffer cannot wrap.
  uint64_t at = kSPRecordsOffset;
  int32_t records = 0;
  while (at < size) {
    const BYTE* record = data + at;
    const uint64_t left = size - at;
    size_t fixed = 0;
    switch (record[0]) {
      // Handled before the length byte is read, because the terminator is a single byte and may be
      // the last one of the buffer.
      case kSPRecordEnd: {
        SpecialPageEntry end;
        end.offset = static_cast<uint32_t>(at);
        list.entries.push_back(end);
        list.cursor = 0;
        // The count leaves out the terminator entry, so entries holds one more than this.
        list.count = records;
        return records;
      }
      case kSPRecordFrontCover:
      case kSPRecordBackCover:
        fixed = kSPCoverRecordSize;
        break;
      case kSPRecordInsert:
        fixed = kSPInsertRecordSize;
        break;
      case kSPRecordException:
        fixed = kSPExceptionRecordSize;
        break;
      default:
        return Malformed(list);
    }
    if (left < fixed) return Malformed(list);
    // A record shorter than its fields would overlap the next one, and a
    // length of 0 would never move on.
    const size_t length = record[1];
    if (length < fixed) return Malformed(list);
    switch (record[0]) {
      case kSPRecordInsert:
        list.entries.push_back(InsertEntry(record));
        break;
      case kSPRecordException:
        list.entries.push_back(ExceptionEntry(record));
        break;
      // Only the two cover types get here, as the first switch has turned away the rest.
      default:
        list.entries.push_back(CoverEntry(record));
        break;
    }
    list.entries.back().offset = static_cast<uint32_t>(at);
    list.entries.back().length = record[1];
    ++records;
    // May step past the size: a cover at 4 with length 200 in a 19-byte value moves to 204, the
    // loop ends and the value is malformed.
    at += length;
  }
  // The records used up the size without a terminator inside it.
  return Malformed(list);
}

}  // namespace Kppf
