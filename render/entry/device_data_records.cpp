/*
 * Turns binary records from a pair of device-data readers into heap structs and releases them
 * again. A load seeks the record, allocates a zeroed struct for its kind, reads the id and hands
 * over to that kind's parser, which advances the cursor of the reader that holds the record.
 * Parsing stops at the first failing status, and because blocks start zeroed, a half-filled record
 * goes through the same release code as a finished one. Some records copy data from linked
 * records, and that nested load moves reader cursors too. Byte tables are not copied, so their
 * reader has to outlive the record.
 */
#include "render/entry/device_data_records.h"

#include <cstring>

#include "compat/memory.h"

namespace render {
namespace {

// Record framing: 4 bytes not interpreted before the id.
constexpr DWORD kRecordLeadBytes = 4;
// Size of a bitmap file header in front of the bitmap of kind 12.
constexpr DWORD kBitmapFileHeaderSize = 14;

// Format versions from which optional fields are present.
constexpr DWORD kFormat200 = 0x200;
// Versions are compared with "at least", so the fields add up: a 0x400 file also carries the
// fields introduced at 0x200, but not those of 0x500.
constexpr DWORD kFormat400 = 0x400;
constexpr DWORD kFormat500 = 0x500;
constexpr DWORD kFormat2000 = 0x2000;

// Returns a zero-filled block, or null when memory runs out. The cleanup code depends on the
// zeros: an entry that was never read has null pointers and counts of 0, so freeing it does
// nothing. No constructor runs, so T must be valid as all zero bytes.
template <class T>
T* AllocBlock(size_t count = 1) {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * count));
}

void FreeBlock(void* block) {
  if (block) GlobalFree(block);
}

// Resets the field after freeing it, so a second call on the same text finds a null pointer and
// does nothing.
void FreeText(DeviceDataText& text) {
  FreeBlock(text.text);
  text = DeviceDataText{};
}

// The counterpart of MoveIntoRow. Only a type 6 row holds a pointer in its slot; for other types
// the same bytes are the value itself and must not reach GlobalFree. A type 6 row that is not
// owned is only cleared.
void FreeRow(DeviceDataItemRow& row) {
  if (row.owned && row.type == 6) FreeBlock(row.slot.text);
  row = DeviceDataItemRow{};
}

// The held form of a typed value in an 8-byte slot: a string by pointer
// (ownership passes to the row), anything else copied (its own block, if
// any, freed at once).
void MoveIntoRow(TypedValue& value, DeviceDataItemRow* row) {
  *row = DeviceDataItemRow{};
  // The row was overwritten without being freed, so callers pass a row that owns nothing yet, such
  // as one from a zeroed block.
  row->type = value.type;
  if (value.type == 6) {
    row->slot.text = static_cast<WCHAR*>(value.value);
    row->size = value.size;
    row->owned = value.owned;
    // Clearing the source leaves the row as the one holder of the string, so a later free of the
    // value cannot release it a second time.
    value = TypedValue{};
    return;
  }
  // A value longer than the slot is cut to the slot's size, and the row's size records the bytes
  // held rather than the original length. A 3-byte value gives size 3 with the rest of the slot
  // left zero; a value without data gives size 0.
  const WORD held = value.size < sizeof(row->slot.bytes) ? value.size : static_cast<WORD>(sizeof(row->slot.bytes));
  if (value.value && held) std::memcpy(row->slot.bytes, value.value, held);
  row->size = value.value ? held : 0;
  // This has to come after the copy, because it may release the block the bytes were just copied
  // from.
  FreeTypedValue(&value);
}

// In-memory size of one list element, used as the array stride. A result of 0 marks a form that
// cannot be in a list: ReadRecordList refuses it. A new list form needs an entry here, in
// FormMinimumBytes and in ReadElement, and in FreeElement if it owns memory.
size_t FormSize(WORD form) {
  switch (form) {
    case kDeviceDataForm515: return sizeof(DeviceDataElement515);
    case kDeviceDataForm517: return sizeof(DeviceDataElement517);
    case kDeviceDataForm518: return sizeof(DeviceDataElement518);
    case kDeviceDataForm519: return sizeof(DeviceDataElement519);
    case kDeviceDataForm520: return sizeof(DeviceDataElement520);
    case kDeviceDataForm521: return sizeof(DeviceDataElement521);
    case kDeviceDataForm526: return sizeof(DeviceDataElement526);
    case kDeviceDataForm527: return sizeof(DeviceDataElement527);
    default: return 0;
  }
}

// The fewest bytes one element of the form takes in the file.
DWORD FormMinimumBytes(WORD form) {
  // These are sums of the field widths in ReadElement, with a text counted as its 2-byte length
  // and a typed value as its 3-byte type and size. Form 517 is 2 + 1 + 2 + 3 = 8, and form 521
  // adds one byte to that for 9. A figure set too high would reject valid lists.
  switch (form) {
    case kDeviceDataForm515: return 2;
    case kDeviceDataForm517: return 8;
    case kDeviceDataForm518: return 6;
    case kDeviceDataForm519: return 4;
    case kDeviceDataForm520: return 2;
    case kDeviceDataForm521: return 9;
    case kDeviceDataForm526: return 6;
    case kDeviceDataForm527: return 3;
    default: return 0;
  }
}

void FreeElement517(DeviceDataElement517& e) {
  FreeTypedValue(&e.value);
  e.hasValue = 0;
}

// Releases what one element owns but not the element, which lies inside an array. Forms that fall
// to the default hold just numbers and a borrowed reader pointer. An element whose read failed
// halfway may be passed too, since its unread part is still zero.
void FreeElement(WORD form, void* element) {
  switch (form) {
    case kDeviceDataForm517: FreeElement517(*static_cast<DeviceDataElement517*>(element)); break;
    case kDeviceDataForm520: FreeText(static_cast<DeviceDataElement520*>(element)->text); break;
    case kDeviceDataForm521: FreeElement517(static_cast<DeviceDataElement521*>(element)->element); break;
    case kDeviceDataForm527: FreeRow(static_cast<DeviceDataElement527*>(element)->row); break;
    default: break;
  }
}

WORD ReadWord(DeviceDataReader* reader, WORD* value) { return ReadCursorWord(reader, value); }

// Widens a one-byte file field into a WORD member. The target is left untouched on failure, so in
// a fresh record it stays 0.
WORD ReadByteAsWord(DeviceDataReader* reader, WORD* value) {
  BYTE b = 0;
  const WORD status = ReadCursorByte(reader, &b);
  if (status == kDeviceDataOk) *value = b;
  return status;
}

WORD ReadText(DeviceDataReader* reader, DeviceDataText* text) { return ReadTextField(reader, &text->text, &text->size); }

WORD Read515(DeviceDataReader* reader, DeviceDataElement515* e) {
  e->kind = kDeviceDataForm515;
  e->reader = reader;
  return ReadWord(reader, &e->value);
}

// Also serves as the first part of form 521 and for the single element of kinds 7 and 8.
WORD Read517(DeviceDataReader* reader, DeviceDataElement517* e) {
  e->kind = kDeviceDataForm517;
  e->reader = reader;
  WORD status = ReadWord(reader, &e->a);
  if (status == kDeviceDataOk) status = ReadByteAsWord(reader, &e->b);
  if (status == kDeviceDataOk) status = ReadWord(reader, &e->c);
  if (status == kDeviceDataOk) status = ReadTypedValue(reader, &e->value);
  // Set from the pointer and not from the status, so the flag agrees with the value even when the
  // read stopped early.
  e->hasValue = e->value.value ? 1 : 0;
  return status;
}

// Reads one element at the cursor into zeroed memory and stamps it with its form and reader. A
// failure leaves the cursor and the element partly advanced; ReadRecordList rewinds the cursor and
// frees the elements.
WORD ReadElement(WORD form, DeviceDataReader* reader, void* element) {
  switch (form) {
    case kDeviceDataForm515: return Read515(reader, static_cast<DeviceDataElement515*>(element));
    case kDeviceDataForm517: return Read517(reader, static_cast<DeviceDataElement517*>(element));
    case kDeviceDataForm518: {
      auto* e = static_cast<DeviceDataElement518*>(element);
      e->kind = form;
      e->reader = reader;
      WORD status = ReadWord(reader, &e->a);
      if (status == kDeviceDataOk) status = ReadWord(reader, &e->b);
      // The nested 515 gets its own form and reader stamp through Read515, so it can be handled
      // like a free-standing one.
      if (status == kDeviceDataOk) status = Read515(reader, &e->c);
      return status;
    }
    case kDeviceDataForm519: {
      auto* e = static_cast<DeviceDataElement519*>(element);
      e->kind = form;
      e->reader = reader;
      WORD status = ReadWord(reader, &e->a);
      if (status == kDeviceDataOk) status = ReadWord(reader, &e->b);
      return status;
    }
    case kDeviceDataForm520: {
      auto* e = static_cast<DeviceDataElement520*>(element);
      e->kind = form;
      e->reader = reader;
      return ReadText(reader, &e->text);
    }
    case kDeviceDataForm521: {
      auto* e = static_cast<DeviceDataElement521*>(element);
      e->kind = form;
      e->reader = reader;
      WORD status = Read517(reader, &e->element);
      if (status == kDeviceDataOk) status = ReadCursorByte(reader, &e->d);
      return status;
    }
    case kDeviceDataForm526: {
      auto* e = static_cast<DeviceDataElement526*>(element);
      e->kind = form;
      e->reader = reader;
      WORD status = kDeviceDataOk;
      // After a failure the loop still runs to its end but reads nothing more, which keeps the
      // first error as the result.
      for (WORD& v : e->values) {
        if (status == kDeviceDataOk) status = ReadWord(reader, &v);
      }
      return status;
    }
    case kDeviceDataForm527: {
      auto* e = static_cast<DeviceDataElement527*>(element);
      e->kind = form;
      e->reader = reader;
      TypedValue value{};
      const WORD status = ReadTypedValue(reader, &value);
      // The typed value is only a temporary: its string or bytes move into the row, and nothing is
      // left in it to free.
      if (status == kDeviceDataOk) MoveIntoRow(value, &e->row);
      return status;
    }
    default: return kDeviceDataBadData;
  }
}

// Typed front for ReadRecordList. On failure the list ends up with count 0 and null items, so
// FreeList can be called on it whatever the outcome.
template <class Element>
WORD ReadList(WORD form, DeviceDataReader* reader, DeviceDataList<Element>* list) {
  void* items = nullptr;
  const WORD status = ReadRecordList(form, reader, &list->count, &items);
  list->items = static_cast<Element*>(items);
  return status;
}

// The form must be the one the list was read with, because it sets both the stride and what is
// freed in each element.
template <class Element>
void FreeList(WORD form, DeviceDataList<Element>& list) {
  FreeRecordList(form, list.count, list.items);
  list = DeviceDataList<Element>{};
}

// Steps over a list by its byte length.
WORD SkipList(DeviceDataReader* reader) {
  const DWORD start = reader->cursor;
  DWORD length = 0;
  WORD status = ReadCursorDword(reader, &length);
  // The length counts what follows it, including the 16-bit element count. A length of 8 therefore
  // moves the cursor 12 bytes in all: 4 for the length field and 8 for the content.
  if (status == kDeviceDataOk) status = SkipCursorBytes(reader, length);
  if (status != kDeviceDataOk) reader->cursor = start;
  return status;
}

// Count bytes at the cursor into a new block of their own.
WORD ReadOwnedBytes(DeviceDataReader* reader, DWORD count, BYTE** block) {
  const BYTE* bytes = nullptr;
  const DWORD start = reader->cursor;
  WORD status = PointCursorBytes(reader, count, &bytes);
  if (status != kDeviceDataOk) return status;
  *block = static_cast<BYTE*>(GlobalAlloc(GPTR, count));
  if (!*block) {
    // Puts the cursor back to where the bytes start, so a failed allocation does not consume them.
    reader->cursor = start;
    return kDeviceDataNoMemory;
  }
  // The caller owns the copy, which no longer depends on the reader.
  if (count) std::memcpy(*block, bytes, count);
  return kDeviceDataOk;
}

// A list of texts stored as a 32-bit length, a 16-bit count N, N 16-bit
// lengths and the N texts.
WORD ReadTextList(DeviceDataReader* reader, WORD* count, DeviceDataText** texts) {
  *count = 0;
  *texts = nullptr;
  const DWORD start = reader->cursor;
  DWORD length = 0;
  WORD n = 0;
  WORD status = ReadCursorDword(reader, &length);
  // The sum is made in 64 bits so that a huge length cannot wrap around and pass the size check.
  // If the length could not be read, the value is not used.
  const uint64_t end = uint64_t{reader->cursor} + length;
  if (status == kDeviceDataOk && (end > reader->size || length < 2)) status = kDeviceDataBadData;
  if (status == kDeviceDataOk) status = ReadCursorWord(reader, &n);
  // The 2 bytes of the count are taken off the length first, which the check above keeps from
  // going below zero. With length 14 there are 12 bytes left, so N = 2 passes (4 bytes of lengths)
  // and N = 7 fails (14 bytes). This also bounds the two allocations below.
  if (status == kDeviceDataOk && uint64_t{n} * 2 > length - 2) status = kDeviceDataBadData;
  if (status != kDeviceDataOk || n == 0) {
    if (status != kDeviceDataOk) reader->cursor = start;
    return status;
  }
  WORD* lengths = AllocBlock<WORD>(n);
  DeviceDataText* held = AllocBlock<DeviceDataText>(n);
  if (!lengths || !held) status = kDeviceDataNoMemory;
  // The lengths form a table in front of the texts, so all of them have to be read before the
  // first text can be.
  for (WORD i = 0; status == kDeviceDataOk && i < n; ++i) status = ReadWord(reader, &lengths[i]);
  for (WORD i = 0; status == kDeviceDataOk && i < n; ++i) {
    status = ReadDataText(reader, lengths[i], &held[i].text, &held[i].size);
  }
  // The texts were only held to the reader's own limits while being read; here their total is
  // checked against the length the list declared.
  if (status == kDeviceDataOk && reader->cursor > end) status = kDeviceDataBadData;
  FreeBlock(lengths);
  if (status != kDeviceDataOk) {
    if (held) {
      // All n entries can be freed, including those not reached, because the block was zeroed on
      // allocation.
      for (WORD i = 0; i < n; ++i) FreeText(held[i]);
      FreeBlock(held);
    }
    reader->cursor = start;
    return status;
  }
  *count = n;
  *texts = held;
  return kDeviceDataOk;
}

// The pointer is taken by reference and cleared, so a repeated call does nothing. The count must
// be the one ReadTextList stored with the array.
void FreeTextArray(WORD count, DeviceDataText*& texts) {
  if (texts) {
    for (WORD i = 0; i < count; ++i) FreeText(texts[i]);
    FreeBlock(texts);
  }
  texts = nullptr;
}

// What a parser of one kind gets: the reader that holds the record, the
// pair for links, and the full flag.
struct RecordParse {
  // One of the two readers below: the one in which the seek found the record. Links are looked up
  // through both, so a linked record may lie in the other file.
  DeviceDataReader* reader;
  DeviceDataReader* ddd;
  DeviceDataReader* cdd;
  // Zero makes the parsers of kinds 11 to 14 that test it step over their bulky parts, leaving
  // those members zero. The other parsers ignore it.
  int full;
  // Tests the version of the file that holds the record. The other reader of the pair may have a
  // different one.
  bool AtLeast(DWORD format) const { return reader->formatVersion >= format; }
};

// Fills `block` from the kind-17 record `id`.
WORD LinkPairs(const RecordParse& parse, WORD id, DeviceDataPair* pair1, DeviceDataPair* pair2) {
  DeviceDataRecord* linked = nullptr;
  // The nested load moves the cursor of whichever reader holds the linked record, and that may be
  // the reader being parsed. Callers must therefore have read all their own fields first. The
  // nesting ends here, since a kind 17 record has no links of its own.
  const WORD status = LoadDeviceDataRecordById(0, parse.ddd, parse.cdd, 17, id, &linked);
  if (status != kDeviceDataOk) return status;
  const auto* size = DeviceDataRecordAs<DeviceDataSizeRecord>(linked);
  *pair1 = DeviceDataPair{size->pair1.a, size->pair1.b};
  *pair2 = DeviceDataPair{size->pair2.a, size->pair2.b};
  // The pairs were copied by value above, so the linked record is not needed past this point.
  FreeDeviceDataRecord(&linked, 17);
  return kDeviceDataOk;
}

// Parser for kinds 3 and 4. The calls follow the byte order of the file, so they cannot be
// reordered; the optional text comes last and is absent below 0x400, where the member stays empty.
WORD ParseSetting(const RecordParse& parse, DeviceDataSettingRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadText(rd, &r->name);
  if (status == kDeviceDataOk) status = ReadByteAsWord(rd, &r->code);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->defaultOption);
  if (status == kDeviceDataOk) status = Read515(rd, &r->valueA);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->options);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->listB);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->listC);
  if (status == kDeviceDataOk) status = Read515(rd, &r->attachmentId);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat400)) status = ReadText(rd, &r->secondText);
  return status;
}

WORD ParseTray(const RecordParse& parse, DeviceDataTrayRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD sizeLink = 0;
  WORD status = ReadText(rd, &r->name);
  if (status == kDeviceDataOk) status = ReadWord(rd, &sizeLink);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->code);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->listA);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->listB);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat200)) status = ReadCursorByte(rd, &r->flag);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat400)) status = ReadText(rd, &r->secondText);
  // The link is followed only now that the tray's own fields are read, because the nested load may
  // move this reader's cursor. If the linked record cannot be loaded, the whole tray record fails.
  if (status == kDeviceDataOk) status = LinkPairs(parse, sizeLink, &r->size1, &r->size2);
  return status;
}

WORD ParseElementLists(const RecordParse& parse, DeviceDataElementListsRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = Read517(rd, &r->element);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value);
  if (status == kDeviceDataOk) status = ReadText(rd, &r->text);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm521, rd, &r->list521);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm517, rd, &r->list517);
  return status;
}

WORD ParseListElement(const RecordParse& parse, DeviceDataListElementRecord* r) {
  WORD status = ReadList(kDeviceDataForm521, parse.reader, &r->list);
  if (status == kDeviceDataOk) status = ReadElement(kDeviceDataForm518, parse.reader, &r->element);
  return status;
}

WORD ParsePaper(const RecordParse& parse, DeviceDataPaperRecord* r) {
  DeviceDataReader* rd = parse.reader;
  // Link ids are collected here first and resolved after the last field. The fourth one stays 0 in
  // files below 0x200, which do not store it.
  WORD sizeLink = 0, extraLink = 0, marginLink = 0, fourthLink = 0;
  WORD status = ReadText(rd, &r->name);
  if (status == kDeviceDataOk) status = ReadByteAsWord(rd, &r->code);
  if (status == kDeviceDataOk) status = ReadWord(rd, &sizeLink);
  if (status == kDeviceDataOk) status = ReadWord(rd, &extraLink);
  if (status == kDeviceDataOk) status = ReadWord(rd, &marginLink);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->p);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->q);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat200)) {
    // The byte and the fourth link were introduced together, so they share one version test.
    status = ReadCursorByte(rd, &r->r);
    if (status == kDeviceDataOk) status = ReadWord(rd, &fourthLink);
  }
  if (status == kDeviceDataOk && parse.AtLeast(kFormat500)) status = ReadWord(rd, &r->s);
  if (status == kDeviceDataOk) status = LinkPairs(parse, sizeLink, &r->size.pair1, &r->size.pair2);
  if (status == kDeviceDataOk) status = LinkPairs(parse, marginLink, &r->margin.pair1, &r->margin.pair2);
  if (status == kDeviceDataOk) status = LinkPairs(parse, extraLink, &r->extra.pair1, &r->extra.pair2);
  // An id of 0 means there is no fourth record and its pairs stay zero. The three links above have
  // no such exception: a 0 there is looked up like any other id.
  if (status == kDeviceDataOk && fourthLink != 0) {
    status = LinkPairs(parse, fourthLink, &r->fourth.pair1, &r->fourth.pair2);
  }
  return status;
}

WORD ParseFont(const RecordParse& parse, DeviceDataFontRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadText(rd, &r->name);
  if (status == kDeviceDataOk) status = ReadText(rd, &r->secondName);
  if (status == kDeviceDataOk) status = ReadTextList(rd, &r->textCount1, &r->texts1);
  if (status == kDeviceDataOk) status = ReadTextList(rd, &r->textCount2, &r->texts2);
  WORD skipped = 0;
  if (status == kDeviceDataOk) status = ReadWord(rd, &skipped);
  // The block is stepped over by its own stored length and none of it is kept.
  if (status == kDeviceDataOk) status = SkipCursorBytes(rd, skipped);
  DWORD dataSize = 0;
  if (status == kDeviceDataOk) status = ReadCursorDword(rd, &dataSize);
  if (status == kDeviceDataOk) {
    if (parse.full) {
      status = ReadOwnedBytes(rd, dataSize, &r->fontData);
      // The size is set only once the block exists, so a non-zero size implies data. In a light
      // load both members stay zero.
      if (status == kDeviceDataOk) r->fontDataSize = dataSize;
    } else {
      // The cursor has to pass the data in a light load as well, since more fields follow it.
      status = SkipCursorBytes(rd, dataSize);
    }
  }
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat400)) {
    WORD rows = 0;
    status = ReadWord(rd, &rows);
    // Each row takes at least its 3-byte type and size.
    if (status == kDeviceDataOk && uint64_t{rows} * 3 > rd->size - rd->cursor) status = kDeviceDataBadData;
    if (status == kDeviceDataOk && rows) {
      r->rows = AllocBlock<DeviceDataItemRow>(rows);
      if (!r->rows) status = kDeviceDataNoMemory;
      for (WORD i = 0; status == kDeviceDataOk && i < rows; ++i) {
        TypedValue value{};
        status = ReadTypedValue(rd, &value);
        if (status == kDeviceDataOk) {
          MoveIntoRow(value, &r->rows[i]);
          // The count grows with each finished row, so after a failure FreeContents visits just
          // the rows that were filled.
          r->rowCount = static_cast<WORD>(i + 1);
        }
      }
    }
  }
  return status;
}

// Parser for kind 12. A light load returns the format byte and the two words but steps over the
// bitmap without checking its format or size.
WORD ParseBitmap(const RecordParse& parse, DeviceDataBitmapRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadCursorByte(rd, &r->format);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value1);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value2);
  WORD skipped = 0;
  if (status == kDeviceDataOk) status = ReadWord(rd, &skipped);
  if (status == kDeviceDataOk) status = SkipCursorBytes(rd, skipped);
  DWORD total = 0;
  if (status == kDeviceDataOk) status = ReadCursorDword(rd, &total);
  if (status != kDeviceDataOk) return status;
  if (!parse.full) return SkipCursorBytes(rd, total);
  // The size test also protects the subtractions below, which would wrap to a huge unsigned count
  // for a total under 14.
  if ((r->format != 1 && r->format != 2) || total < kBitmapFileHeaderSize) return kDeviceDataBadData;
  status = SkipCursorBytes(rd, kBitmapFileHeaderSize);
  if (status == kDeviceDataOk) status = ReadOwnedBytes(rd, total - kBitmapFileHeaderSize, &r->bitmapData);
  // The stored data starts after the file header: a total of 1078 gives a block of 1064 bytes.
  if (status == kDeviceDataOk) r->bitmapSize = total - kBitmapFileHeaderSize;
  return status;
}

WORD ParseOption(const RecordParse& parse, DeviceDataOptionRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadText(rd, &r->name);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->linkedKind);
  if (status == kDeviceDataOk) status = Read515(rd, &r->linkedId);
  if (parse.full) {
    if (status == kDeviceDataOk) status = Read515(rd, &r->valueA);
    if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->list1);
    if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm515, rd, &r->list2);
  } else {
    // These are the 2 bytes of the 515 value that a full load reads, followed by its two lists.
    // Both branches must consume the same fields, because the typed value comes next in either
    // case.
    if (status == kDeviceDataOk) status = SkipCursorBytes(rd, 2);
    if (status == kDeviceDataOk) status = SkipList(rd);
    if (status == kDeviceDataOk) status = SkipList(rd);
  }
  TypedValue value{};
  if (status == kDeviceDataOk) status = ReadTypedValue(rd, &value);
  // The value is copied into the record whatever the status, so that FreeContents finds any block
  // it owns. The ownership flag has to travel with the pointer.
  r->valueType = value.type;
  r->valueSize = value.size;
  r->value = value.value;
  r->valueOwned = value.owned;
  if (status == kDeviceDataOk) status = Read515(rd, &r->attachmentId);
  return status;
}

WORD ParseListTexts(const RecordParse& parse, DeviceDataListTextsRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadWord(rd, &r->value1);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm521, rd, &r->list);
  if (status == kDeviceDataOk) status = ReadText(rd, &r->text);
  if (status == kDeviceDataOk) status = ReadText(rd, &r->secondText);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat500)) status = ReadWord(rd, &r->value2);
  return status;
}

WORD ParseListData(const RecordParse& parse, DeviceDataListDataRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadList(kDeviceDataForm521, rd, &r->list);
  if (status == kDeviceDataOk) status = ReadCursorByte(rd, &r->value1);
  if (status == kDeviceDataOk) status = ReadCursorByte(rd, &r->value2);
  WORD size = 0;
  if (status == kDeviceDataOk) status = ReadWord(rd, &size);
  // The size is a 16-bit field here, so the block holds at most 65535 bytes.
  if (status == kDeviceDataOk) status = ReadOwnedBytes(rd, size, &r->data);
  if (status == kDeviceDataOk) r->dataSize = size;
  return status;
}

// Parser for kind 17, the target of the links in kinds 5, 6 and 10. It reads two 519 elements of
// two words each, 8 bytes in all, and owns no memory.
WORD ParseSize(const RecordParse& parse, DeviceDataSizeRecord* r) {
  WORD status = ReadElement(kDeviceDataForm519, parse.reader, &r->pair1);
  if (status == kDeviceDataOk) status = ReadElement(kDeviceDataForm519, parse.reader, &r->pair2);
  return status;
}

WORD ParseAttachment(const RecordParse& parse, DeviceDataAttachmentRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD size = 0;
  WORD status = ReadWord(rd, &size);
  if (status != kDeviceDataOk) return status;
  r->data = AllocBlock<DeviceDataElement522>();
  if (!r->data) return kDeviceDataNoMemory;
  r->data->kind = kDeviceDataForm522;
  r->data->reader = rd;
  // The holder is already attached to the record, so if this fails FreeContents releases it
  // together with any bytes. The count stays 0 until the bytes are in place.
  status = ReadOwnedBytes(rd, size, &r->data->bytes);
  if (status == kDeviceDataOk) r->data->count = size;
  return status;
}

WORD ParseTextRecord(const RecordParse& parse, DeviceDataTextRecord* r) {
  DeviceDataReader* rd = parse.reader;
  // Files older than 0x200 are refused outright for this kind, not read with fields left out.
  if (!parse.AtLeast(kFormat200)) return kDeviceDataBadData;
  WORD status = ReadText(rd, &r->text);
  if (status == kDeviceDataOk) status = ReadCursorByte(rd, &r->value);
  if (status == kDeviceDataOk && parse.AtLeast(kFormat400)) status = ReadText(rd, &r->secondText);
  return status;
}

WORD ParseByteTable(const RecordParse& parse, DeviceDataByteTableRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadWord(rd, &r->value);
  if (status == kDeviceDataOk) status = ReadByteAsWord(rd, &r->smallValue);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->width);
  if (status == kDeviceDataOk) status = SkipCursorBytes(rd, 4);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->rows);
  // The table is a pointer to the reader's bytes, not a copy, so it is valid only as long as they
  // are, and FreeContents leaves it alone. The product is formed as a DWORD, where even 65535 *
  // 65535 fits; a width of 3 with 4 rows spans 12 bytes.
  if (status == kDeviceDataOk) status = PointCursorBytes(rd, DWORD{r->width} * r->rows, &r->table);
  return status;
}

WORD ParseKeyedList(const RecordParse& parse, DeviceDataKeyedListRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadText(rd, &r->text);
  if (status == kDeviceDataOk) status = SkipCursorBytes(rd, 4);
  WORD rows = 0;
  if (status == kDeviceDataOk) status = ReadWord(rd, &rows);
  // Each row takes at least its key and the value's type and size.
  if (status == kDeviceDataOk && uint64_t{rows} * 5 > rd->size - rd->cursor) status = kDeviceDataBadData;
  // An empty list is a success with null rows and a count of 0.
  if (status != kDeviceDataOk || rows == 0) return status;
  r->rows = AllocBlock<DeviceDataKeyedRow>(rows);
  if (!r->rows) return kDeviceDataNoMemory;
  for (WORD i = 0; status == kDeviceDataOk && i < rows; ++i) {
    WORD key = 0;
    TypedValue value{};
    status = ReadWord(rd, &key);
    if (status == kDeviceDataOk) status = ReadTypedValue(rd, &value);
    if (status == kDeviceDataOk) {
      r->rows[i].key = key;
      MoveIntoRow(value, &r->rows[i].row);
      // Counted only after the value has moved in, so cleanup after a failed row covers the rows
      // before it.
      r->rowCount = static_cast<WORD>(i + 1);
    }
  }
  return status;
}

WORD ParseTypedList(const RecordParse& parse, DeviceDataTypedListRecord* r) {
  DeviceDataReader* rd = parse.reader;
  WORD status = ReadWord(rd, &r->value1);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value2);
  if (status == kDeviceDataOk) status = ReadCursorByte(rd, &r->valueType);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->valueSize);
  // For type 1 the size is 4 whatever the file stores. The stored word is still read above,
  // because the cursor has to pass it.
  if (status == kDeviceDataOk && r->valueType == 1) r->valueSize = 4;
  if (status == kDeviceDataOk) status = ReadCursorByte(rd, &r->value5);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value6);
  if (status == kDeviceDataOk) status = ReadWord(rd, &r->value7);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm520, rd, &r->texts);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm527, rd, &r->values);
  return status;
}

WORD ParseListPair(const RecordParse& parse, DeviceDataListPairRecord* r) {
  WORD status = ReadList(kDeviceDataForm521, parse.reader, &r->list521);
  if (status == kDeviceDataOk) status = ReadList(kDeviceDataForm526, parse.reader, &r->list526);
  return status;
}

WORD ParseTwoTexts(const RecordParse& parse, DeviceDataTwoTextsRecord* r) {
  if (!parse.AtLeast(kFormat2000)) return kDeviceDataBadData;
  WORD status = ReadText(parse.reader, &r->text);
  if (status == kDeviceDataOk) status = ReadText(parse.reader, &r->secondText);
  return status;
}

// Bytes of the record of `kind`; 0 for a kind without a record.
size_t RecordSize(WORD kind) {
  // Fixes which struct belongs to each kind. ParseFields and FreeContents cast by the same kind
  // numbers, so the three switches have to change together: a struct larger than the size given
  // here would be written past its block.
  switch (kind) {
    case 1: return sizeof(DeviceDataHeaderRecord);
    case 3: case 4: return sizeof(DeviceDataSettingRecord);
    case 5: case 6: return sizeof(DeviceDataTrayRecord);
    case 7: case 8: return sizeof(DeviceDataElementListsRecord);
    case 9: return sizeof(DeviceDataListElementRecord);
    case 10: return sizeof(DeviceDataPaperRecord);
    case 11: return sizeof(DeviceDataFontRecord);
    case 12: return sizeof(DeviceDataBitmapRecord);
    case 13: case 14: return sizeof(DeviceDataOptionRecord);
    case 15: return sizeof(DeviceDataListTextsRecord);
    case 16: return sizeof(DeviceDataListDataRecord);
    case 17: return sizeof(DeviceDataSizeRecord);
    case 18: return sizeof(DeviceDataAttachmentRecord);
    case 19: return sizeof(DeviceDataTextRecord);
    case 20: return sizeof(DeviceDataByteTableRecord);
    case 21: case 24: return sizeof(DeviceDataKeyedListRecord);
    case 22: return sizeof(DeviceDataTypedListRecord);
    case 23: return sizeof(DeviceDataListPairRecord);
    case 25: return sizeof(DeviceDataTwoTextsRecord);
    default: return 0;
  }
}

// Kind 1 has a size but no parser here, so loading it through LoadRecord ends in
// kDeviceDataBadData. Its record is built by ReadDeviceDataHeader instead.
WORD ParseFields(const RecordParse& parse, DeviceDataRecord* r) {
  switch (r->kind) {
    case 3: case 4: return ParseSetting(parse, static_cast<DeviceDataSettingRecord*>(r));
    case 5: case 6: return ParseTray(parse, static_cast<DeviceDataTrayRecord*>(r));
    case 7: case 8: return ParseElementLists(parse, static_cast<DeviceDataElementListsRecord*>(r));
    case 9: return ParseListElement(parse, static_cast<DeviceDataListElementRecord*>(r));
    case 10: return ParsePaper(parse, static_cast<DeviceDataPaperRecord*>(r));
    case 11: return ParseFont(parse, static_cast<DeviceDataFontRecord*>(r));
    case 12: return ParseBitmap(parse, static_cast<DeviceDataBitmapRecord*>(r));
    case 13: case 14: return ParseOption(parse, static_cast<DeviceDataOptionRecord*>(r));
    case 15: return ParseListTexts(parse, static_cast<DeviceDataListTextsRecord*>(r));
    case 16: return ParseListData(parse, static_cast<DeviceDataListDataRecord*>(r));
    case 17: return ParseSize(parse, static_cast<DeviceDataSizeRecord*>(r));
    case 18: return ParseAttachment(parse, static_cast<DeviceDataAttachmentRecord*>(r));
    case 19: return ParseTextRecord(parse, static_cast<DeviceDataTextRecord*>(r));
    case 20: return ParseByteTable(parse, static_cast<DeviceDataByteTableRecord*>(r));
    case 21: case 24: return ParseKeyedList(parse, static_cast<DeviceDataKeyedListRecord*>(r));
    case 22: return ParseTypedList(parse, static_cast<DeviceDataTypedListRecord*>(r));
    case 23: return ParseListPair(parse, static_cast<DeviceDataListPairRecord*>(r));
    case 25: return ParseTwoTexts(parse, static_cast<DeviceDataTwoTextsRecord*>(r));
    default: return kDeviceDataBadData;
  }
}

// Frees what the record of its kind owns (not the record itself).
void FreeContents(DeviceDataRecord* r) {
  // Works on complete and on half-parsed records alike, since members not reached are still zero.
  // The record's own kind selects the cast, so it must not be changed after allocation.
  switch (r->kind) {
    case 1: {
      auto* h = static_cast<DeviceDataHeaderRecord*>(r);
      FreeText(h->firstText);
      FreeText(h->secondText);
      FreeText(h->fileName);
      break;
    }
    case 3: case 4: {
      auto* s = static_cast<DeviceDataSettingRecord*>(r);
      FreeText(s->name);
      FreeList(kDeviceDataForm515, s->listB);
      FreeList(kDeviceDataForm515, s->listC);
      FreeList(kDeviceDataForm515, s->options);
      FreeText(s->secondText);
      break;
    }
    case 5: case 6: {
      auto* t = static_cast<DeviceDataTrayRecord*>(r);
      FreeText(t->name);
      FreeText(t->secondText);
      FreeList(kDeviceDataForm515, t->listA);
      FreeList(kDeviceDataForm515, t->listB);
      break;
    }
    case 7: case 8: {
      auto* e = static_cast<DeviceDataElementListsRecord*>(r);
      // The single element is embedded in the record, so only its value is freed, with no array
      // around it.
      FreeElement517(e->element);
      FreeText(e->text);
      FreeList(kDeviceDataForm521, e->list521);
      FreeList(kDeviceDataForm517, e->list517);
      break;
    }
    case 9: FreeList(kDeviceDataForm521, static_cast<DeviceDataListElementRecord*>(r)->list); break;
    case 10: FreeText(static_cast<DeviceDataPaperRecord*>(r)->name); break;
    case 11: {
      auto* f = static_cast<DeviceDataFontRecord*>(r);
      FreeText(f->name);
      FreeText(f->secondName);
      FreeTextArray(f->textCount1, f->texts1);
      FreeTextArray(f->textCount2, f->texts2);
      FreeBlock(f->fontData);
      // Rows are freed one by one before their array, because a row may own a string.
      if (f->rows) {
        for (WORD i = 0; i < f->rowCount; ++i) FreeRow(f->rows[i]);
        FreeBlock(f->rows);
      }
      break;
    }
    case 12: FreeBlock(static_cast<DeviceDataBitmapRecord*>(r)->bitmapData); break;
    case 13: case 14: {
      auto* o = static_cast<DeviceDataOptionRecord*>(r);
      FreeText(o->name);
      FreeList(kDeviceDataForm515, o->list1);
      FreeList(kDeviceDataForm515, o->list2);
      // A value that is not owned belongs to someone else and must not be freed here.
      if (o->valueOwned) FreeBlock(o->value);
      break;
    }
    case 15: {
      auto* l = static_cast<DeviceDataListTextsRecord*>(r);
      FreeList(kDeviceDataForm521, l->list);
      FreeText(l->text);
      FreeText(l->secondText);
      break;
    }
    case 16: {
      auto* l = static_cast<DeviceDataListDataRecord*>(r);
      FreeList(kDeviceDataForm521, l->list);
      FreeBlock(l->data);
      break;
    }
    case 18: {
      auto* a = static_cast<DeviceDataAttachmentRecord*>(r);
      if (a->data) {
        // The bytes go first, since their pointer is stored inside the holder that is freed next.
        FreeBlock(a->data->bytes);
        FreeBlock(a->data);
      }
      break;
    }
    case 19: {
      auto* t = static_cast<DeviceDataTextRecord*>(r);
      FreeText(t->text);
      FreeText(t->secondText);
      break;
    }
    case 21: case 24: {
      auto* k = static_cast<DeviceDataKeyedListRecord*>(r);
      FreeText(k->text);
      if (k->rows) {
        for (WORD i = 0; i < k->rowCount; ++i) FreeRow(k->rows[i].row);
        FreeBlock(k->rows);
      }
      break;
    }
    case 22: {
      auto* t = static_cast<DeviceDataTypedListRecord*>(r);
      FreeList(kDeviceDataForm520, t->texts);
      FreeList(kDeviceDataForm527, t->values);
      break;
    }
    case 23: {
      auto* p = static_cast<DeviceDataListPairRecord*>(r);
      FreeList(kDeviceDataForm521, p->list521);
      FreeList(kDeviceDataForm526, p->list526);
      break;
    }
    case 25: {
      auto* t = static_cast<DeviceDataTwoTextsRecord*>(r);
      FreeText(t->text);
      FreeText(t->secondText);
      break;
    }
    default: break;  // 17, 20: nothing of their own
  }
}

// Kinds that FreeDeviceDataRecord treats as one.
WORD KindFamily(WORD kind) {
  // Pairs kinds that are parsed the same way, so a record loaded as kind 4 may be freed as kind 3.
  // Kinds 21 and 24 share a struct but are not paired: freeing one as the other is refused.
  switch (kind) {
    case 4: return 3;
    case 6: return 5;
    case 8: return 7;
    case 14: return 13;
    default: return kind;
  }
}

// Creates the zeroed record and sets the kind that later casts depend on. The output is written
// only on success, and the reader is stored as a borrowed pointer.
WORD AllocRecord(WORD kind, DeviceDataReader* reader, DeviceDataRecord** record) {
  const size_t size = RecordSize(kind);
  if (size == 0) return kDeviceDataBadData;
  auto* r = static_cast<DeviceDataRecord*>(GlobalAlloc(GPTR, size));
  if (!r) return kDeviceDataNoMemory;
  r->kind = kind;
  r->reader = reader;
  *record = r;
  return kDeviceDataOk;
}

// Common path of the loads by position and by id. The output is null on every failure for which it
// could be written, and a record that fails to parse is released here, so the caller has nothing
// to clean up.
WORD LoadRecord(int mode, int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD key,
                DeviceDataRecord** record) {
  if (!record) return kDeviceDataBadData;
  *record = nullptr;
  if (!ddd || !cdd) return kDeviceDataBadData;
  // Positions count from 1. The test does not apply to ids, where 0 goes on to the seek.
  if (mode == kSeekByPosition && key == 0) return kDeviceDataBadData;
  WORD fileNumber = 0;
  WORD status = SeekRecord(mode, ddd, cdd, kind, key, &fileNumber);
  if (status != kDeviceDataOk) return status;
  // The seek reports which file has the record; from here on only that reader's cursor is used,
  // until a parser follows a link.
  DeviceDataReader* holder = fileNumber == kDddFileNumber ? ddd : cdd;
  DeviceDataRecord* r = nullptr;
  status = AllocRecord(kind, holder, &r);
  if (status != kDeviceDataOk) return status;
  // The id follows the 4 lead bytes, so the fields of the kind start 6 bytes into the record.
  status = SkipCursorBytes(holder, kRecordLeadBytes);
  if (status == kDeviceDataOk) status = ReadCursorWord(holder, &r->id);
  if (status == kDeviceDataOk) status = ParseFields(RecordParse{holder, ddd, cdd, full}, r);
  if (status != kDeviceDataOk) {
    // Contents go before the record, because the pointers to them are stored in it.
    FreeContents(r);
    GlobalFree(r);
    return status;
  }
  r->fileNumber = fileNumber;
  *record = r;
  return kDeviceDataOk;
}

}  // namespace

// Reads a list stored as a 32-bit length, a 16-bit count and the elements. The caller gets an
// array to release with FreeRecordList under the same form and count. An empty list succeeds with
// a null array, and any failure leaves the cursor where the list began.
WORD ReadRecordList(WORD form, DeviceDataReader* reader, WORD* count, void** array) {
  if (!count || !array) return kDeviceDataBadData;
  *count = 0;
  *array = nullptr;
  const size_t elementSize = FormSize(form);
  if (elementSize == 0 || !reader) return kDeviceDataBadData;
  const DWORD start = reader->cursor;
  DWORD length = 0;
  WORD n = 0;
  WORD status = ReadCursorDword(reader, &length);
  const uint64_t end = uint64_t{reader->cursor} + length;
  if (status == kDeviceDataOk && (end > reader->size || length < 2)) status = kDeviceDataBadData;
  if (status == kDeviceDataOk) status = ReadCursorWord(reader, &n);
  // Rejects a count that cannot fit before memory is allocated for it. For form 517 with length
  // 18, 16 bytes remain after the count: 2 elements need 16 and pass, while 3 need 24 and fail.
  if (status == kDeviceDataOk && uint64_t{n} * FormMinimumBytes(form) > length - 2) status = kDeviceDataBadData;
  if (status != kDeviceDataOk || n == 0) {
    if (status != kDeviceDataOk) reader->cursor = start;
    return status;
  }
  // Zeroed memory is required here, since cleanup may visit an element whose read broke off in the
  // middle.
  auto* items = static_cast<BYTE*>(GlobalAlloc(GPTR, elementSize * n));
  if (!items) {
    reader->cursor = start;
    return kDeviceDataNoMemory;
  }
  WORD read = 0;
  // The increment runs after the failing element as well: if the element at index 2 fails, the
  // loop ends with read at 3 and all three are freed.
  for (; status == kDeviceDataOk && read < n; ++read) {
    // A failed element is counted too: what it holds is freed with the others.
    status = ReadElement(form, reader, items + elementSize * read);
  }
  // Elements of variable length can pass the minimum check and still run beyond the declared
  // length, which shows only after reading.
  if (status == kDeviceDataOk && reader->cursor > end) status = kDeviceDataBadData;
  if (status != kDeviceDataOk) {
    FreeRecordList(form, read, items);
    reader->cursor = start;
    return status;
  }
  *count = n;
  *array = items;
  return kDeviceDataOk;
}

void FreeRecordList(WORD form, WORD count, void* array) {
  if (!array) return;
  const size_t elementSize = FormSize(form);
  // For a form without a known size the loop is skipped, because there is no stride to walk with,
  // and just the array is freed.
  for (WORD i = 0; elementSize && i < count; ++i) FreeElement(form, static_cast<BYTE*>(array) + elementSize * i);
  GlobalFree(array);
}

// Loads by position, counted from 1. The result is owned by the caller and is released with
// FreeDeviceDataRecord.
WORD LoadDeviceDataRecord(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD position,
                          DeviceDataRecord** record) {
  return LoadRecord(kSeekByPosition, full, ddd, cdd, kind, position, record);
}

// Loads by the record's id instead of its place. LinkPairs uses this path to follow the ids stored
// in other records.
WORD LoadDeviceDataRecordById(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD id,
                              DeviceDataRecord** record) {
  return LoadRecord(kSeekById, full, ddd, cdd, kind, id, record);
}

// Builds the kind 1 record from the header information of the reader. Its texts come as blocks
// that pass to the record, while the file name is copied, so the record does not share the
// reader's string.
WORD ReadDeviceDataHeader(DeviceDataReader* reader, DeviceDataHeaderRecord** record) {
  if (!record) return kDeviceDataBadData;
  *record = nullptr;
  if (!reader) return kDeviceDataBadData;
  DeviceDataHeaderInfo info{};
  WORD status = ReadDeviceDataHeaderInfo(reader, true, &info);
  if (status != kDeviceDataOk) return status;
  DeviceDataRecord* allocated = nullptr;
  status = AllocRecord(1, reader, &allocated);
  if (status != kDeviceDataOk) {
    // No record exists to take over the two texts yet, so they are freed directly.
    FreeBlock(info.firstText);
    FreeBlock(info.secondText);
    return status;
  }
  auto* h = static_cast<DeviceDataHeaderRecord*>(allocated);
  // Size in bytes including the terminator: "abc" gives (3 + 1) * 2 = 8.
  auto wideSize = [](const WCHAR* text) {
    size_t length = 0;
    while (text[length]) ++length;
    return static_cast<WORD>((length + 1) * sizeof(WCHAR));
  };
  h->fileNumber = reader->fileNumber;
  // From here on the record owns both texts, and the failure path below frees them through
  // FreeContents.
  h->firstText = DeviceDataText{wideSize(info.firstText), info.firstText};
  h->secondText = DeviceDataText{wideSize(info.secondText), info.secondText};
  h->major = info.major;
  h->minor = info.minor;
  h->build = info.build;
  h->formatVersion = info.formatVersion;
  // Without a file name the member stays null with size 0, and the header still succeeds.
  if (reader->fileName) {
    const WORD size = wideSize(reader->fileName);
    h->fileName.text = static_cast<WCHAR*>(GlobalAlloc(GPTR, size));
    if (!h->fileName.text) {
      FreeContents(h);
      GlobalFree(h);
      return kDeviceDataNoMemory;
    }
    std::memcpy(h->fileName.text, reader->fileName, size);
    h->fileName.size = size;
  }
  *record = h;
  return kDeviceDataOk;
}

// Releases a record and clears the caller's pointer. The kind acts as a check against the record's
// own kind; -1 accepts whatever kind the record has.
WORD FreeDeviceDataRecord(void** record, int kind) {
  if (!record || !*record) return kDeviceDataBadData;
  // Kind 0 frees the block alone, without looking inside it, so anything the block points to is
  // not released.
  if (kind == 0) {
    GlobalFree(*record);
    *record = nullptr;
    return kDeviceDataOk;
  }
  auto* r = static_cast<DeviceDataRecord*>(*record);
  *record = nullptr;
  if (RecordSize(r->kind) == 0) return kDeviceDataBadData;
  // The range is tested before the cast to WORD, since 0x10003 would otherwise be cut to 3 and
  // match a kind 3 record.
  if (kind != -1 && (kind < 0 || kind > 0xFFFF || KindFamily(static_cast<WORD>(kind)) != KindFamily(r->kind))) {
    return kDeviceDataBadData;
  }
  FreeContents(r);
  GlobalFree(r);
  return kDeviceDataOk;
}

// Lets an owning smart pointer release a record of any kind, as -1 makes the record's own kind
// decide. A null pointer is turned away by the first check in FreeDeviceDataRecord, and the status
// is not used.
void DeviceDataRecordDeleter::operator()(DeviceDataRecord* record) const {
  void* block = record;
  FreeDeviceDataRecord(&block, -1);
}

}  // namespace render
