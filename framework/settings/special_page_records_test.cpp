#include "framework/settings/special_page_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"

namespace Kppf {
namespace {

using Bytes = std::vector<BYTE>;

// testdata/special_pages_summary.bin, packed by the script beside it from
// the record tables (a front cover, an insert after page 3, an exception
// over pages 5 to 7).
Bytes Fixture() {
  std::ifstream in(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin",
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A value of `records` after a count field of 0, with no terminator: the
// caller appends one where it wants it.
Bytes Value(std::initializer_list<Bytes> records) {
  Bytes value(4, 0);
  for (const Bytes& r : records) value.insert(value.end(), r.begin(), r.end());
  return value;
}

Bytes Cover(BYTE type = 1, BYTE length = 14) {
  Bytes r(length < 14 ? 14 : length, 0);
  r[0] = type;
  r[1] = length;
  return r;
}
Bytes Insert() {
  Bytes r(17, 0);
  r[0] = 3;
  r[1] = 17;
  return r;
}
Bytes Exception() {
  Bytes r(16, 0);
  r[0] = 4;
  r[1] = 16;
  return r;
}
const Bytes kEnd{0};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int32_t Parse(SpecialPageRecordList& list, const Bytes& value) {
  // A heap buffer of exactly the value's size: a read past it is an error
  // under AddressSanitizer.
  auto copy = std::make_unique<BYTE[]>(value.size());
  std::copy(value.begin(), value.end(), copy.get());
  return ParseSpecialPageRecords(list, copy.get(), static_cast<uint32_t>(value.size()));
}

TEST(SpecialPageRecordsTest, ReadsEveryFieldOfTheThreeRecordValue) {
  const Bytes value = Fixture();
  ASSERT_EQ(value.size(), kSpecialPagesSummarySize);
  SpecialPageRecordList list;
  list.cursor = 7;
  EXPECT_EQ(Parse(list, value), 3);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.cursor, 0u);
  ASSERT_EQ(list.entries.size(), 4u);

  SpecialPageEntry cover;
  cover.type = 1;
  cover.coverOptions = 1;
  cover.paperSize = 256;
  cover.paperColor = 2;
  cover.paperType = 1;
  cover.printingOptions = 0x42;
  cover.tray = 0x60;
  cover.units = 0x70;
  cover.customLength = 2970;
  cover.customWidth = 2100;
  cover.offset = 4;
  cover.length = 14;
  EXPECT_EQ(list.entries[0], cover);

  SpecialPageEntry insert;
  insert.type = 3;
  insert.insertOptions = 6;
  insert.paperSize = 9;
  insert.paperColor = 0x21;
  insert.paperType = 0x12;
  insert.tray = 0x61;
  insert.units = 0x71;
  insert.quantity = 2;
  insert.page = 3;
  insert.customLength = 1000;
  insert.customWidth = 900;
  insert.offset = 18;
  insert.length = 17;
  EXPECT_EQ(list.entries[1], insert);

  SpecialPageEntry exception;
  exception.type = 4;
  exception.paperSize = 8;
  exception.paperColor = 1;
  exception.paperType = 0x31;
  exception.exceptionDuplex = 0x51;
  exception.units = 0x72;
  exception.firstPage = 5;
  exception.lastPage = 7;
  exception.customLength = 1234;
  exception.customWidth = 567;
  // An exception record has no tray: the entry's is outside a tray byte.
  exception.tray = kSPExceptionTray;
  exception.offset = 35;
  exception.length = 16;
  EXPECT_EQ(list.entries[2], exception);
  EXPECT_EQ(list.entries[2].tray, 256);

  SpecialPageEntry end;
  end.offset = 51;
  EXPECT_EQ(list.entries[3], end);
}

// Numbers are read back unsigned (pages, sizes up to 65535); the paper size
// signed.
TEST(SpecialPageRecordsTest, ReadsSixteenBitFieldsUnsignedAndThePaperSizeSigned) {
  Bytes insert = Insert();
  insert[3] = 0xFE;  // paper size -2
  insert[4] = 0xFF;
  insert[11] = 0xFF;  // page 65535
  insert[12] = 0xFF;
  Bytes cover = Cover(2);
  cover[10] = 0x34;  // length 0x1234
  cover[11] = 0x12;
  SpecialPageRecordList list;
  ASSERT_EQ(Parse(list, Value({insert, cover}) + kEnd), 2);
  EXPECT_EQ(list.entries[0].paperSize, -2);
  EXPECT_EQ(list.entries[0].page, 65535);
  // A back cover keeps its type.
  EXPECT_EQ(list.entries[1].type, 2);
  EXPECT_EQ(list.entries[1].customLength, 0x1234);
}

TEST(SpecialPageRecordsTest, AnAllZeroValueIsAnEmptyListWithItsTerminator) {
  SpecialPageRecordList list;
  EXPECT_EQ(Parse(list, Bytes(kSpecialPagesSummarySize, 0)), 0);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].type, kSPRecordEnd);
  // The smallest well-formed value: the count field and the terminator.
  EXPECT_EQ(Parse(list, Bytes(5, 0)), 0);
  EXPECT_EQ(list.entries.size(), 1u);
}

// The count field is never read: the terminator ends the list.
TEST(SpecialPageRecordsTest, TheCountFieldIsNotRead) {
  Bytes value = Value({Cover()}) + kEnd;
  value[0] = 99;
  SpecialPageRecordList list;
  EXPECT_EQ(Parse(list, value), 1);
  EXPECT_EQ(list.entries.size(), 2u);
}

// A longer length byte than the record needs: the extra bytes are skipped
// and reading goes on after them.
TEST(SpecialPageRecordsTest, ARecordLongerThanItsFieldsIsAcceptedAndSkipped) {
  Bytes cover = Cover(1, 20);
  for (size_t i = 14; i < 20; ++i) cover[i] = 5;  // would read as type 5 if not skipped
  SpecialPageRecordList list;
  EXPECT_EQ(Parse(list, Value({cover, Exception()}) + kEnd), 2);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].type, 1);
  EXPECT_EQ(list.entries[0].length, 20);
  EXPECT_EQ(list.entries[1].type, 4);
  EXPECT_EQ(list.entries[1].offset, 24u);
  EXPECT_EQ(list.entries[2].offset, 40u);
}

TEST(SpecialPageRecordsTest, MalformedValuesGiveNoEntriesAtAll) {
  Bytes cutExceptionTail = Value({Cover(), Exception()});
  cutExceptionTail.resize(cutExceptionTail.size() - 3);
  Bytes longCover = Cover();
  longCover[1] = 200;  // the next record would start past the end
  const Bytes longCoverPastTheEnd = Value({longCover}) + kEnd;
  struct Case {
    const char* what;
    Bytes value;
  } cases[] = {
      {"a record of type 5 after a good one", Value({Cover(), Bytes{5, 14}}) + Bytes(12, 0) + kEnd},
      {"type 255", Value({Bytes(14, 0xFF)}) + kEnd},
      {"an exception cut by the size", cutExceptionTail},
      {"a cover cut by the size", Value({Bytes{1, 14, 0, 0}})},
      {"one cover and no terminator (4 + 14 bytes)", Value({Cover()})},
      {"a cover whose length byte is 0", Value({Cover(1, 0)}) + kEnd},
      {"a cover whose length byte is 5", Value({Cover(1, 5)}) + kEnd},
      {"an insert whose length byte is 16", Value({[] {
                                                    Bytes r = Insert();
                                                    r[1] = 16;
                                                    return r;
                                                  }()}) +
                                                kEnd + Bytes(4, 0)},
      {"a length byte stepping past the size", longCoverPastTheEnd},
      {"the count field alone", Bytes(4, 0)},
      {"nothing", Bytes{}},
      {"zeros only in the count field", Bytes(3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpecialPageRecordList list;
    // What an earlier parse left is dropped too.
    ASSERT_EQ(Parse(list, Fixture()), 3);
    list.cursor = 2;
    EXPECT_EQ(Parse(list, c.value), 0);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.cursor, 0u);
    EXPECT_EQ(list.count, 0);
  }
}

TEST(SpecialPageRecordsTest, ANullValueIsMalformed) {
  SpecialPageRecordList list;
  EXPECT_EQ(ParseSpecialPageRecords(list, nullptr, 100), 0);
  EXPECT_TRUE(list.entries.empty());
}

// The largest list the UI keeps fills the value to its last byte.
TEST(SpecialPageRecordsTest, TheLargestListFillsTheValueExactly) {
  Bytes value(4, 0);
  for (BYTE type : {1, 2}) value = value + Cover(type);
  for (int i = 0; i < 250; ++i) value = value + Insert();
  for (int i = 0; i < 250; ++i) value = value + Exception();
  value = value + kEnd;
  ASSERT_EQ(value.size(), kSpecialPagesSummarySize);
  SpecialPageRecordList list;
  EXPECT_EQ(Parse(list, value), 502);
  EXPECT_EQ(list.entries.size(), 503u);
  EXPECT_EQ(list.entries.back().type, kSPRecordEnd);
  // One byte less and the terminator is outside.
  value.pop_back();
  EXPECT_EQ(Parse(list, value), 0);
}

}  // namespace
}  // namespace Kppf
