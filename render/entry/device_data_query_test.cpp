/*
 * Checks how item codes become records, option values, names and paths by writing small device
 * data files, opening them and querying the result. The record tests share one flow: a fixture
 * fills the writer, opens the pair of readers, and a helper runs a query, takes ownership of the
 * record and returns its name, so a case can tell which record was found. Records must be added
 * before the files are opened. The keyword tests use a model backed by a map, the registry tests a
 * simulated system with a driver description, and the last group reads the sample model's own
 * files.
 */
#include "render/entry/device_data_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "compat/memory.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/testing/description_cache_helpers.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "render/testing/device_data_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

using QueryTest = DeviceDataTest;

// The cases sit on the edges of the ranges. Codes 276 and 277 fold to key 274, 281 to 278 and 285
// to 282, while 273, 278 and 286 keep their own number. Around 4096, 4128 and 4362 the neighbours
// show where the kind flips between 4 and 3. The value 7 passed with codes 2, 281 and 0x8004 must
// not reach the key, since those records are not asked by id.
TEST(DeviceDataItemCodeTest, CodesMapToKindsAndKeys) {
  const WORD seven = 7;
  const struct {
    WORD code;
    const WORD* value;
    WORD kind, key;
  } kCases[] = {
      {0, nullptr, 4, 0},           {1, nullptr, 1, 1},           {2, &seven, 4, 2},
      {258, nullptr, 4, 258},       {259, nullptr, 1, 259},       {260, nullptr, 4, 260},
      {273, nullptr, 4, 273},       {274, nullptr, 4, 274},       {276, nullptr, 4, 274},
      {277, nullptr, 4, 274},       {278, nullptr, 4, 278},       {281, &seven, 4, 278},
      {282, nullptr, 4, 282},       {285, nullptr, 4, 282},       {286, nullptr, 4, 286},
      {4096, nullptr, 4, 4096},     {4097, nullptr, 3, 4097},     {4128, nullptr, 3, 4128},
      {4129, nullptr, 4, 4129},     {4130, nullptr, 3, 4130},     {4362, nullptr, 3, 4362},
      {4363, nullptr, 4, 4363},     {4364, nullptr, 4, 4364},     {4365, nullptr, 4, 4365},
      {4366, nullptr, 3, 4366},     {4371, nullptr, 3, 4371},     {4372, nullptr, 4, 4372},
      {0x8000, nullptr, 4, 0x8000}, {0x8001, nullptr, 10, 0},     {0x8001, &seven, 10, 7},
      {0x8002, &seven, 5, 7},       {0x8002, nullptr, 5, 0},      {0x8003, &seven, 6, 7},
      {0x8004, &seven, 4, 0x8004},  {0x800A, nullptr, 4, 0x800A}, {0x800B, &seven, 19, 7},
      {0x800C, nullptr, 4, 0x800C}, {0xFFFF, nullptr, 4, 0xFFFF},
  };
  for (const auto& c : kCases) {
    WORD kind = 0, key = 0;
    MapDeviceDataItemCode(c.code, c.value, &kind, &key);
    EXPECT_EQ(kind, c.kind) << c.code;
    EXPECT_EQ(key, c.key) << c.code;
  }
}

// `options` holds positions in the option index, counted from 1, not the ids the option records
// were added with.
DdSetting Setting(const std::string& name, std::vector<DdElem515> options = {}) {
  return DdSetting{DdText::Plain(name), 0, 1, 0, std::move(options), {}, {}, 0, DdText::Empty()};
}
// The two lists get one element each so that a full load can be told from a light one by looking
// at list1.
DdOption Option(const std::string& name, DdValue value) {
  return DdOption{DdText::Plain(name), 0, 0, 0, {1}, {2}, std::move(value), 0};
}

// The kind has to be read first because it decides which record type the pointer may be viewed as.
// The argument must be a loaded record, so the plain string returned for a header code must not be
// passed. The name is copied out and the record stays the caller's to free.
std::u16string NameOf(void* record) {
  auto* r = static_cast<DeviceDataRecord*>(record);
  switch (r->kind) {
    case 3: case 4: return Wide(DeviceDataRecordAs<DeviceDataSettingRecord>(r)->name.text);
    case 5: case 6: return Wide(DeviceDataRecordAs<DeviceDataTrayRecord>(r)->name.text);
    case 10: return Wide(DeviceDataRecordAs<DeviceDataPaperRecord>(r)->name.text);
    case 13: case 14: return Wide(DeviceDataRecordAs<DeviceDataOptionRecord>(r)->name.text);
    default: return u"?";
  }
}

// Some ids exist under both kinds, with the kind written into the name, so a lookup in the wrong
// index returns a wrong name instead of merely failing.
class QueryRecordsTest : public DeviceDataTest {
 protected:
  void SetUp() override {
    writer_.header.secondDescription = "KP Sample 3000";
    writer_.Add(4, 274, Setting("group 274"));
    writer_.Add(4, 4363, Setting("kind4 4363"));
    writer_.Add(4, 4364, Setting("kind4 4364"));
    // Codes 4363 and 4129 map to kind 4. These two kind-3 records are decoys with the same ids,
    // and finding one of them would show that the mapping chose the wrong kind.
    writer_.Add(3, 4363, Setting("kind3 4363"));
    writer_.Add(3, 4129, Setting("kind3 4129"));
    writer_.Add(4, 4129, Setting("kind4 4129"));
    writer_.Add(3, 4130, Setting("kind3 4130"));
    // The papers below refer to this sizes record by the number 1.
    writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
    writer_.Add(10, 9, DdPaper{DdText::Plain("A4"), 1, 1, 1, 1, 0, 0, 0, 0, 0});
    // A paper code without a value asks for id 0, so a record with that id is needed for the null
    // case to succeed.
    writer_.Add(10, 0, DdPaper{DdText::Plain("paper 0"), 1, 1, 1, 1, 0, 0, 0, 0, 0});
    writer_.Add(5, 3, DdTray{DdText::Plain("Tray 3"), 1, 0, {}, {}, 0, DdText::Empty()});
    writer_.Add(6, 3, DdTray{DdText::Plain("Six 3"), 1, 0, {}, {}, 0, DdText::Empty()});
    ASSERT_EQ(Open(), 0);
  }

  // Queries `code`; the record's name, or "" on failure.
  std::u16string Query(WORD code, const void* value, WORD* status, WORD* kind) {
    // A non-null marker that is not dereferenced: finding null after a failure then proves that
    // the query cleared the pointer itself.
    void* result = reinterpret_cast<void*>(1);
    *status = QueryDeviceData(1, &ddd_, &cdd_, code, value, kind, &result);
    if (*status != 0) {
      EXPECT_EQ(result, nullptr);
      return u"";
    }
    // The name is copied into the return value before `owned` goes out of scope and frees the
    // record, so both lines can use the same pointer.
    DeviceDataRecordPtr<> owned(static_cast<DeviceDataRecord*>(result));
    return NameOf(result);
  }
};

// In the lookups by id a failure still reports the kind. Tray 9 does not exist, so the status is
// 2, yet the kind is 5, as the mapping gave it.
TEST_F(QueryRecordsTest, SettingCodesFindTheirRecords) {
  const WORD nine = 9;
  const WORD three = 3;
  const struct {
    WORD code;
    const WORD* value;  // for the codes of records by id
    WORD status, kind;
    std::u16string name;
  } kCases[] = {
      {274, nullptr, 0, 4, u"group 274"},
      {276, nullptr, 0, 4, u"group 274"},
      {4363, nullptr, 0, 4, u"kind4 4363"},
      {4364, nullptr, 0, 4, u"kind4 4364"},
      {4129, nullptr, 0, 4, u"kind4 4129"},
      {4130, nullptr, 0, 3, u"kind3 4130"},
      {kItemCodePaper, nullptr, 0, 10, u"paper 0"},
      {kItemCodePaper, &nine, 0, 10, u"A4"},
      {kItemCodeInputTray, &three, 0, 5, u"Tray 3"},
      {kItemCodeKind6, &three, 0, 6, u"Six 3"},
      {kItemCodeInputTray, &nine, 2, 5, u""},  // the kind is told whatever the status
      {300, nullptr, 2, 4, u""},
      {kItemCodeKind19, &nine, 2, 19, u""},
  };
  for (const auto& c : kCases) {
    // 99 is no expected status or kind, so an out-value that was not written fails the comparison.
    WORD status = 99, kind = 99;
    EXPECT_EQ(Query(c.code, c.value, &status, &kind), c.name) << c.code;
    EXPECT_EQ(status, c.status) << c.code;
    EXPECT_EQ(kind, c.kind) << c.code;
  }
}

TEST_F(QueryRecordsTest, HeaderCodesGiveTheSecondDescriptionText) {
  for (WORD code : {kItemCodeHeader, kItemCodeHeaderText}) {
    WORD kind = 77;
    void* result = nullptr;
    ASSERT_EQ(QueryDeviceData(0, &ddd_, &cdd_, code, nullptr, &kind, &result), 0) << code;
    EXPECT_EQ(Wide(static_cast<const WCHAR*>(result)), u"KP Sample 3000");
    EXPECT_EQ(kind, 77);  // not written
    // GlobalFree returns null on success, which confirms that the text is a global memory block of
    // its own and not a pointer into the reader.
    EXPECT_EQ(GlobalFree(result), nullptr);
  }
}

TEST_F(QueryRecordsTest, NullArgumentsAreRefused) {
  WORD kind = 77;
  void* result = reinterpret_cast<void*>(1);
  EXPECT_EQ(QueryDeviceData(1, nullptr, &cdd_, 274, nullptr, &kind, &result), 1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(QueryDeviceData(1, &ddd_, nullptr, 274, nullptr, &kind, &result), 1);
  EXPECT_EQ(QueryDeviceData(1, &ddd_, &cdd_, 274, nullptr, &kind, nullptr), 1);
  // Readers that are not loaded: the header codes fail too, with kind 0.
  DeviceDataReader none{}, noCdd{};
  // `WORD{274}` keeps both list elements the same type, which the braced list in a range-for needs
  // to compile.
  for (WORD code : {kItemCodeHeaderText, WORD{274}}) {
    kind = 77;
    EXPECT_EQ(QueryDeviceData(1, &none, &noCdd, code, nullptr, &kind, &result), 1) << code;
    EXPECT_EQ(result, nullptr) << code;
    // A setting code gets its kind from the mapping even though the lookup then fails, whereas a
    // failed header code resets the kind to 0.
    EXPECT_EQ(kind, code == 274 ? 4 : 0) << code;
  }
}

class OptionSearchTest : public DeviceDataTest {
 protected:
  void SetUp() override {
    // Options of kind-4 settings, by their position in the kind-14 index.
    writer_.Add(14, 101, Option("five", DdValue::I32(5)));                           // 1
    writer_.Add(14, 102, Option("auto", DdValue::Text("Auto")));                     // 2
    writer_.Add(14, 103, Option("half", DdValue::F32(1.5f)));                        // 3
    writer_.Add(14, 104, Option("nan", DdValue::F32(std::numeric_limits<float>::quiet_NaN())));  // 4
    writer_.Add(14, 105, Option("short", DdValue::U16(0xBEEF)));                     // 5
    writer_.Add(14, 106, Option("byte", DdValue::U8(0x42)));                         // 6
    writer_.Add(14, 107, Option("true", DdValue::Bool(true)));                       // 7
    writer_.Add(14, 108, Option("block", DdValue::Raw(9, std::string(92, 'b'))));    // 8
    writer_.Add(14, 109, Option("block2", DdValue::Raw(9, std::string(92, 'c'))));   // 9
    // Type 9 values of 92 bytes, one of which the search is later given byte for byte.
    writer_.Add(14, 110, Option("one byte int", DdValue::Raw(4, "\x05")));           // 10
    // Declares type 4, a 32-bit integer, but stores a single byte. A search for 5 would stop here
    // if the length were not checked, because that byte equals the low byte of 5.
    writer_.Add(14, 111, Option("int ten", DdValue::Int(-1)));                       // 11
    // The malformed option at position 10 and the NaN at position 4 come first, so the search has
    // to pass over both before it reaches the options that can match.
    writer_.Add(4, 20, Setting("mixed", {10, 4, 1, 2, 3, 5, 6, 7, 11}));
    writer_.Add(4, 21, Setting("blocks", {8, 9}));
    // Eleven options were added, so position 12 is one past the end of the index.
    writer_.Add(4, 22, Setting("past the index", {1, 12}));
    // Positions count from 1, so 0 names no record. It comes before the valid position 1 to show
    // what happens to the rest of the list.
    writer_.Add(4, 23, Setting("position 0", {0, 1}));
    // A kind-3 setting takes its options from the kind-13 index.
    writer_.Add(13, 1, Option("kind13", DdValue::I32(5)));
    // Code 4100 maps to kind 3, so position 1 must mean "kind13" and not "five", the first kind-14
    // option. Both hold the value 5, and only the name tells them apart.
    writer_.Add(3, 4100, Setting("kind3", {1}));
    ASSERT_EQ(Open(), 0);
  }

  // Searches setting `code` for `value`; the option's name, or "".
  std::u16string Find(WORD code, const void* value, WORD* status, WORD* kind, int full = 1) {
    void* result = reinterpret_cast<void*>(1);
    *status = QueryDeviceData(full, &ddd_, &cdd_, code, value, kind, &result);
    if (*status != 0) {
      EXPECT_EQ(result, nullptr);
      return u"";
    }
    DeviceDataRecordPtr<> owned(static_cast<DeviceDataRecord*>(result));
    return NameOf(result);
  }
};

// A caller's value in a zero-filled 16-byte buffer: the search compares it
// with each option by that option's type, so it may read up to 4 bytes, or
// a wide string up to its NUL, of a value of another type.
struct Padded {
  // The zeros after the value serve as the upper bytes of a wider integer and as the NUL of a wide
  // string. The alignment suits reads of up to 32 bits.
  alignas(4) BYTE bytes[16] = {};
  template <class T>
  static Padded Of(T value) {
    Padded p;
    // The value must fit in 16 bytes and be trivially copyable. For 0xBEEF the buffer starts EF BE
    // 00 00, which read as a 32-bit integer is 48879 and equals none of the integer options.
    std::memcpy(p.bytes, &value, sizeof(value));
    return p;
  }
};

TEST_F(OptionSearchTest, TheFirstOptionWhoseValueEqualsByItsTypeIsTheResult) {
  const std::u16string autoText = u"Auto";
  const std::u16string autText = u"Aut";
  const std::u16string autoLonger = u"Autos";
  const Padded five = Padded::Of(int32_t{5});
  const Padded six = Padded::Of(int32_t{6});
  const Padded minusOne = Padded::Of(int32_t{-1});
  const Padded half = Padded::Of(1.5f);
  const Padded nan = Padded::Of(std::numeric_limits<float>::quiet_NaN());
  const Padded beef = Padded::Of(uint16_t{0xBEEF});
  const Padded b42 = Padded::Of(uint8_t{0x42});
  const Padded yes = Padded::Of(BOOL{TRUE});
  const struct {
    const char* name;
    const void* value;
    WORD status, kind;
    std::u16string option;
  } kCases[] = {
      // The first option listed, 4 bytes typed 4 but only one stored, never
      // matches: its value is too short for its type.
      {"int32", five.bytes, 0, 14, u"five"},
      {"int32 missing", six.bytes, 2, 0, u""},
      {"string", autoText.c_str(), 0, 14, u"auto"},
      {"string prefix", autText.c_str(), 2, 0, u""},
      {"longer string", autoLonger.c_str(), 2, 0, u""},
      {"float", half.bytes, 0, 14, u"half"},
      {"NaN equals nothing", nan.bytes, 2, 0, u""},
      {"uint16", beef.bytes, 0, 14, u"short"},
      {"byte", b42.bytes, 0, 14, u"byte"},
      {"boolean", yes.bytes, 0, 14, u"true"},
      {"type 10", minusOne.bytes, 0, 14, u"int ten"},
  };
  for (const auto& c : kCases) {
    WORD status = 99, kind = 99;
    EXPECT_EQ(Find(20, c.value, &status, &kind), c.option) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    // Without a match the kind goes back to 0, unlike in a lookup by id, which keeps it.
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

// The value is identical to the first option's 92 bytes, so the miss comes from the type and not
// from the content.
TEST_F(OptionSearchTest, OptionsOfType9NeverMatch) {
  const std::string bytes(92, 'b');
  WORD status = 0, kind = 99;
  EXPECT_EQ(Find(21, bytes.data(), &status, &kind), u"");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(kind, 0);
}

// Six differs from the 5 at position 1, so setting 22 goes on to position 12 and ends with that
// load's status, 2, which looks the same as no match. Setting 23 fails at once on position 0 with
// status 1. Had the search skipped it and gone on to position 1, the result would have been 2.
TEST_F(OptionSearchTest, AnOptionThatCannotBeLoadedEndsTheSearch) {
  const Padded six = Padded::Of(int32_t{6});
  WORD status = 0, kind = 99;
  EXPECT_EQ(Find(22, six.bytes, &status, &kind), u"");
  EXPECT_EQ(status, 2);  // position 12 lies past the index's 11
  EXPECT_EQ(Find(23, six.bytes, &status, &kind), u"");
  EXPECT_EQ(status, 1);  // position 0
  EXPECT_EQ(kind, 0);
}

TEST_F(OptionSearchTest, AKind3SettingSearchesTheKind13OptionsWithTheCallersFullFlag) {
  // A bare integer is enough here, without padding, because the setting's one option is itself a
  // 32-bit integer.
  const int32_t five = 5;
  void* result = nullptr;
  WORD kind = 0;
  ASSERT_EQ(QueryDeviceData(0, &ddd_, &cdd_, 4100, &five, &kind, &result), 0);
  DeviceDataRecordPtr<> owned(static_cast<DeviceDataRecord*>(result));
  EXPECT_EQ(kind, 13);
  const auto* o = DeviceDataRecordAs<DeviceDataOptionRecord>(owned.get());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Wide(o->name.text), u"kind13");
  EXPECT_EQ(o->list1.items, nullptr);  // loaded without the bulky parts
  // The query overwrites `result` without freeing what it pointed at. The first record is not lost
  // because `owned` holds it until the reset below.
  ASSERT_EQ(QueryDeviceData(1, &ddd_, &cdd_, 4100, &five, &kind, &result), 0);
  owned.reset(static_cast<DeviceDataRecord*>(result));
  EXPECT_EQ(DeviceDataRecordAs<DeviceDataOptionRecord>(owned.get())->list1.count, 1);
}

TEST_F(QueryTest, PaperRecordTablesAreTheMarginPairs) {
  writer_.Add(17, 1, DdSizes{2100, 2970, 2100, 2970});
  writer_.Add(17, 2, DdSizes{42, 43, 44, 45});
  // The fourth number is 2 and picks the second sizes record. That is why the margins come out as
  // 42 to 45 and not as 2100 and 2970.
  writer_.Add(10, 9, DdPaper{DdText::Plain("A4"), 1, 1, 1, 2, 0, 0, 0, 0, 0});
  writer_.Add(11, 1, DdFont{});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> paper;
  ASSERT_EQ(LoadById(10, 9, paper), 0);
  // Both pointers will point into the paper record, so they may be used only while `paper` holds
  // it.
  const DeviceDataPair* first = nullptr;
  const DeviceDataPair* second = nullptr;
  ASSERT_EQ(GetPaperRecordTables(paper.get(), &first, &second), 0);
  EXPECT_EQ(first->a, 42);
  EXPECT_EQ(first->b, 43);
  EXPECT_EQ(second->a, 44);
  EXPECT_EQ(second->b, 45);
  DeviceDataRecordPtr<> font;
  ASSERT_EQ(LoadById(11, 1, font), 0);
  // Both pointers still hold the paper's margins from the call above, so the nulls below show that
  // a refused record clears them.
  EXPECT_EQ(GetPaperRecordTables(font.get(), &first, &second), 1);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(GetPaperRecordTables(nullptr, &first, &second), 1);
}

TEST_F(QueryTest, DeviceDataItemsAreTheRowsOfFontAndTypedListRecords) {
  writer_.header.formatVersion = 0x400;
  DdFont font;
  font.rows = {DdValue::I32(0x01020304), DdValue::Text("Helvetica")};
  writer_.Add(11, 1, font);
  writer_.Add(22, 1, DdValueList{0, 0, 3, 2, 0, 0, 0, {}, {DdValue::U16(0x0102)}});
  writer_.Add(17, 1, DdSizes{});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(11, 1, record), 0);
  WORD size = 99, type = 99;
  // Points at a local merely to have a recognisable address that shows whether the pointer was
  // written.
  const void* value = &size;
  // Row 0 and row 3 of two: success, nothing written.
  for (WORD n : {0, 3}) {
    EXPECT_EQ(GetDeviceDataItem(record.get(), n, &size, &type, &value), 0) << n;
    EXPECT_EQ(size, 99) << n;
    EXPECT_EQ(type, 99) << n;
    EXPECT_EQ(value, &size) << n;
  }
  ASSERT_EQ(GetDeviceDataItem(record.get(), 1, &size, &type, &value), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(size, 4);
  int32_t i = 0;
  // Copying the bytes avoids relying on the alignment of the row's slot.
  std::memcpy(&i, value, 4);
  EXPECT_EQ(i, 0x01020304);
  ASSERT_EQ(GetDeviceDataItem(record.get(), 2, &size, &type, &value), 0);
  EXPECT_EQ(type, 6);
  // For a string row the pointer leads to the characters themselves, so it is read directly as
  // wide text.
  EXPECT_EQ(Wide(static_cast<const WCHAR*>(value)), u"Helvetica");

  // Loading into the same holder replaces the font record, so `value` must not be used again until
  // the next call has set it.
  ASSERT_EQ(LoadById(22, 1, record), 0);
  ASSERT_EQ(GetDeviceDataItem(record.get(), 1, &size, &type, &value), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(size, 2);
  // The number 0x0102 is stored low byte first, so the first byte is 0x02.
  EXPECT_EQ(static_cast<const BYTE*>(value)[0], 0x02);

  ASSERT_EQ(LoadById(17, 1, record), 0);
  EXPECT_EQ(GetDeviceDataItem(record.get(), 1, &size, &type, &value), 1);
  EXPECT_EQ(GetDeviceDataItem(nullptr, 1, &size, &type, &value), 1);
}

using KeywordModel = Kppf::testing::GlobalAttributeModelMgr;

// "COLOR" is a prefix of "COLORONLY", so the pair of cases shows that whole values are compared.
// The blank and lower-case variants show that nothing is trimmed or folded.
TEST(DeviceKeywordTest, ColorDeviceKindAndDeviceModeCompareExactly) {
  const struct {
    const char* keyword;
    const char* value;  // null: missing
    WORD status;
    DWORD out;  // 99: left as it was
  } kCases[] = {
      {"*RMColorDevice:", "BW", 0, 1},
      {"*RMColorDevice:", "COLOR", 0, 2},
      {"*RMColorDevice:", "COLORONLY", 0, 18},
      {"*RMColorDevice:", "color", 1, 99},
      {"*RMColorDevice:", "COLOR ", 1, 99},
      {"*RMColorDevice:", " BW", 1, 99},
      {"*RMColorDevice:", "", 1, 99},
      {"*RMColorDevice:", nullptr, 1, 99},
      {"*RMDeviceMode:", "PRINTER", 0, 0},
      {"*RMDeviceMode:", "DIRECTFAX", 0, 1},
      {"*RMDeviceMode:", "PRINTER_VZ", 0, 2},
      {"*RMDeviceMode:", "MF_VZ", 0, 3},
      {"*RMDeviceMode:", "Printer", 1, 99},
      {"*RMDeviceMode:", "FAX", 1, 99},
      {"*RMDeviceMode:", nullptr, 1, 99},
  };
  for (const auto& c : kCases) {
    KeywordModel model;
    // A null case leaves the keyword out of the map, which is a different situation from the empty
    // value tested beside it.
    if (c.value) model.attributes[c.keyword] = c.value;
    DWORD out = 99;
    const bool color = std::string(c.keyword) == "*RMColorDevice:";
    EXPECT_EQ(color ? GetColorDeviceKind(&model, &out) : GetDeviceMode(&model, &out), c.status)
        << c.keyword << (c.value ? c.value : "(missing)");
    EXPECT_EQ(out, c.out) << c.keyword << (c.value ? c.value : "(missing)");
  }
  DWORD out = 99;
  EXPECT_EQ(GetColorDeviceKind(nullptr, &out), 1);
  EXPECT_EQ(GetDeviceMode(nullptr, &out), 1);
  EXPECT_EQ(out, 99u);
}

// Numbers beyond 32 bits are clamped to the nearest limit. Text without digits gives 0 with status
// 0, so a caller cannot tell "x" from "0"; status 1 is left for a missing keyword, and the mode
// then keeps its 55.
TEST(DeviceKeywordTest, FontStreamModeIsADecimalInteger) {
  const struct {
    const char* value;
    WORD status;
    int mode;
  } kCases[] = {
      {"12", 0, 12}, {"0", 0, 0}, {"-3", 0, -3}, {"+4", 0, 4}, {"7x", 0, 7}, {"x", 0, 0},
      {"99999999999", 0, INT32_MAX}, {"-99999999999", 0, INT32_MIN}, {nullptr, 1, 55},
  };
  for (const auto& c : kCases) {
    KeywordModel model;
    if (c.value) model.attributes["*RMFontStream:"] = c.value;
    int mode = 55;
    EXPECT_EQ(GetFontStreamMode(&model, &mode), c.status) << (c.value ? c.value : "(missing)");
    EXPECT_EQ(mode, c.mode) << (c.value ? c.value : "(missing)");
  }
}

TEST(DeviceKeywordTest, ColorEngineDllNamesByWhich) {
  compat::testing::TestSystem sys;  // code page 1252
  KeywordModel model;
  // The byte E9 is é in code page 1252, so the expected U+00E9 shows that the conversion went
  // through the system code page.
  model.attributes["*RMTmqDLL:"] = "tmq\xE9.dll";
  model.attributes["*RMTmqIFDLL:"] = "tmqif.dll";
  WCHAR* name = nullptr;
  ASSERT_EQ(GetColorEngineDllName(&model, kColorEngineDll, &name), 0);
  EXPECT_EQ(Wide(name), u"tmq\u00E9.dll");
  GlobalFree(name);
  ASSERT_EQ(GetColorEngineDllName(&model, kColorEngineInterfaceDll, &name), 0);
  EXPECT_EQ(Wide(name), u"tmqif.dll");
  GlobalFree(name);
  // The string was just freed. Starting again from null lets the check after the loop show that a
  // refused `which` writes nothing.
  name = nullptr;
  for (int which : {0, 2, 3, 5}) EXPECT_EQ(GetColorEngineDllName(&model, which, &name), 1) << which;
  EXPECT_EQ(name, nullptr);

  // The value and its NUL fill the 256-byte buffer at most.
  model.attributes["*RMTmqDLL:"] = std::string(255, 'a');
  ASSERT_EQ(GetColorEngineDllName(&model, kColorEngineDll, &name), 0);
  EXPECT_EQ(Wide(name).size(), 255u);
  GlobalFree(name);
  name = nullptr;
  model.attributes["*RMTmqDLL:"] = std::string(256, 'a');
  EXPECT_EQ(GetColorEngineDllName(&model, kColorEngineDll, &name), 1);
  model.attributes.clear();
  EXPECT_EQ(GetColorEngineDllName(&model, kColorEngineDll, &name), 1);
  EXPECT_EQ(name, nullptr);
}

// The driver's description files give the registry path.
class RegistryPathTest : public ::testing::Test {
 protected:
  // The description cache outlives a single test, so it is emptied before and after; otherwise a
  // test could read the description of an earlier one.
  RegistryPathTest() { Kppf::CDXDSingleton::ReleaseDescription(); }
  ~RegistryPathTest() override {
    // The handle is closed in the destructor body, while `sys_` still exists, since members are
    // destroyed after the body has run.
    if (printer_) ClosePrinter(printer_);
    Kppf::CDXDSingleton::ReleaseDescription();
  }
  // The description file has to be in place before anything asks for the registry path, because it
  // is read on demand through the printer handle this call sets.
  void Install(const std::string& description) {
    compat::testing::WriteHostFile(sys_.Host(u"C:\\drv\\model.dxd"), description);
    Kppf::testing::InstallTestDriver(sys_, {u"C:\\drv\\model.dxd"}, printer_);
  }
  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
};

TEST_F(RegistryPathTest, RootOfTheDescriptionWithABackslash) {
  Install("*RegSubKey: \"Vendor\\Model\"\n");
  WCHAR* path = nullptr;
  ASSERT_EQ(GetDriverRegistryPath(printer_, &path), 0);
  EXPECT_EQ(Wide(path), u"Software\\Vendor\\Model\\");
  GlobalFree(path);
}

TEST_F(RegistryPathTest, APathOfMoreThan511CharactersIsEmpty) {
  // "Software\" (9), the key, "\" (1): 511 characters fit, 512 do not.
  for (size_t key : {501u, 502u}) {
    // Without this the second round would still see the cached 501-character key and the limit
    // would not be tested.
    Kppf::CDXDSingleton::ReleaseDescription();
    Install("*RegSubKey: \"" + std::string(key, 'k') + "\"\n");
    WCHAR* path = nullptr;
    const WORD status = GetDriverRegistryPath(printer_, &path);
    // The pointer is non-null in both rounds: a path that is too long still returns an allocated
    // empty string, which has to be freed like a full one.
    ASSERT_NE(path, nullptr) << key;
    EXPECT_EQ(status, key == 501 ? 0 : 1) << key;
    EXPECT_EQ(Wide(path).size(), key == 501 ? 511u : 0u) << key;
    GlobalFree(path);
  }
}

TEST_F(RegistryPathTest, ADescriptionThatCannotBeReadGivesNoPath) {
  // The driver names a description file that was not written, so reading it fails and the marker
  // pointer must come back null.
  Kppf::testing::InstallTestDriver(sys_, {u"C:\\drv\\missing.dxd"}, printer_);
  WCHAR* path = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(GetDriverRegistryPath(printer_, &path), 1);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(GetDriverRegistryPath(printer_, nullptr), 1);
}

}  // namespace

namespace {

// The sample model's committed pair and its two string modules, read as
// the plug-in reads them.
class SampleModelTest : public DeviceDataTest {
 protected:
  void SetUp() override {
    // Without the variable the sample is looked for relative to the working directory, so the
    // tests then have to be started from the source root.
    const char* dir = std::getenv("KP_SOURCE_DIR");
    const std::filesystem::path sample = std::filesystem::path(dir ? dir : ".") / "data/sample";
    for (const char* name : {"KPSAMPLE.ddd", "KPSAMPLE.cdd", "KPSMPRES.DLL", "KPSAMPLE.DLL"}) {
      const std::string bytes = compat::testing::ReadHostFile(sample / name);
      // An empty result stands for a missing file as well, and stopping here names the path
      // instead of leaving an obscure open error later.
      ASSERT_FALSE(bytes.empty()) << sample / name;
      const std::string n = name;
      // Widening the name character by character is enough because these names are plain ASCII.
      WriteFile(std::u16string(n.begin(), n.end()), bytes);
    }
    // Only the .ddd path is passed; the open call fills both readers, so the other files must
    // already lie beside it.
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"KPSAMPLE.ddd").c_str(), &ddd_, &cdd_), 0);
  }

  // The checks here do not stop the test. After a failed query the returned pointer is null, so
  // callers test it before they read the record.
  DeviceDataRecordPtr<> Query(WORD code, const void* value, WORD expectedKind) {
    WORD kind = 0;
    void* result = nullptr;
    EXPECT_EQ(QueryDeviceData(1, &ddd_, &cdd_, code, value, &kind, &result), 0) << code;
    EXPECT_EQ(kind, expectedKind) << code;
    return DeviceDataRecordPtr<>(static_cast<DeviceDataRecord*>(result));
  }
};

TEST_F(SampleModelTest, PapersTraysAndTheirTexts) {
  EXPECT_EQ(Wide(cdd_.fileName), u"KPSAMPLE.cdd");
  EXPECT_EQ(ddd_.formatVersion, 0x2000u);
  const WORD a4 = 9;
  DeviceDataRecordPtr<> paper = Query(kItemCodePaper, &a4, 10);
  const auto* p = DeviceDataRecordAs<DeviceDataPaperRecord>(paper.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Wide(p->name.text), u"A4");
  EXPECT_EQ(p->size.pair1.a, 2100);
  EXPECT_EQ(p->size.pair1.b, 2970);
  const DeviceDataPair* left = nullptr;
  const DeviceDataPair* right = nullptr;
  ASSERT_EQ(GetPaperRecordTables(paper.get(), &left, &right), 0);
  EXPECT_EQ(left->a, 42);
  EXPECT_EQ(right->b, 42);

  // Tray names are references into the model's two string modules.
  const struct {
    WORD id;
    std::u16string name;
    WORD code;
  } kTrays[] = {{1, u"Automatic Tray Selection", 1}, {2, u"Tray 1", 4}, {3, u"Tray 2", 5}, {4, u"Multi-Purpose Tray", 3}};
  // The id used to ask for a tray is not the code stored in it: id 2 is "Tray 1" with code 4, and
  // id 4 has code 3.
  for (const auto& t : kTrays) {
    DeviceDataRecordPtr<> tray = Query(kItemCodeInputTray, &t.id, 5);
    const auto* r = DeviceDataRecordAs<DeviceDataTrayRecord>(tray.get());
    ASSERT_NE(r, nullptr) << t.id;
    EXPECT_EQ(Wide(r->name.text), t.name);
    EXPECT_EQ(r->code, t.code);
    EXPECT_EQ(r->listA.count, 3);
  }
}

TEST_F(SampleModelTest, SettingsAnswerTheOptionOfAValue) {
  const int32_t dpi = 1200;
  DeviceDataRecordPtr<> option = Query(276, &dpi, 14);  // 274 to 277 name one setting
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(Wide(DeviceDataRecordAs<DeviceDataOptionRecord>(option.get())->name.text), u"1200dpi");
  // This setting is of kind 3 and its option is matched as a wide string, so one test covers both
  // option indexes and two value types. Assigning the new record frees the previous one.
  option = Query(4100, u"Color", 13);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(Wide(DeviceDataRecordAs<DeviceDataOptionRecord>(option.get())->name.text), u"Color");
}

TEST_F(SampleModelTest, FontsOfTheCddWithTheirData) {
  const std::u16string kNames[] = {u"Courier", u"Helvetica", u"Times", u"Mincho"};
  for (WORD position = 1; position <= 4; ++position) {
    DeviceDataRecordPtr<> font;
    // Fonts are loaded by position here, not by id, and the reader check confirms that they come
    // from the .cdd.
    ASSERT_EQ(Load(11, position, font), 0);
    const auto* f = DeviceDataRecordAs<DeviceDataFontRecord>(font.get());
    EXPECT_EQ(f->reader, &cdd_);
    EXPECT_EQ(Wide(f->name.text), kNames[position - 1]);
    EXPECT_GT(f->fontDataSize, 133u);
    WORD size = 0, type = 0;
    const void* value = nullptr;
    ASSERT_EQ(GetDeviceDataItem(font.get(), 2, &size, &type, &value), 0);
    EXPECT_EQ(type, 3);
    WORD symbolSet = 0;
    std::memcpy(&symbolSet, value, 2);
    EXPECT_EQ(symbolSet, 629);
  }
  DeviceDataRecordPtr<> font;
  // The index holds four fonts, so position 5 is past its end and gives 2, not found.
  EXPECT_EQ(Load(11, 5, font), 2);
}

}  // namespace
