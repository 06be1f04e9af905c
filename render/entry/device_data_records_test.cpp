/*
 * Writes small device-data files with the fixture's writer, opens them as a .ddd and .cdd pair,
 * loads records by kind and id or position, and checks fields, statuses and ownership. Tests that
 * need one format version use the fixture's writer and its readers ddd_ and cdd_; those that walk
 * format versions or patch bytes open their own reader pair in each round and close it at the end.
 * A loaded record goes into a DeviceDataRecordPtr, which frees it, and the typed pointers taken
 * from it are only borrowed. Format versions are mostly picked in pairs, one below a threshold and
 * one at it, to pin where a field appears.
 */
#include "render/entry/device_data_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "render/testing/device_data_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

using RecordsTest = DeviceDataTest;

// Views the owned record as its concrete type without taking ownership, so the result dies when
// `record` is reset or loaded again. It uses EXPECT because gtest's ASSERT macros return without a
// value and cannot be used in a function that returns one. After a kind mismatch the caller
// therefore still gets null.
template <class Record>
const Record* As(const DeviceDataRecordPtr<>& record) {
  const Record* r = DeviceDataRecordAs<Record>(record.get());
  EXPECT_NE(r, nullptr);
  return r;
}

// Flattens a list of 515 elements to its values so that a test can compare it with one literal. It
// checks each element's form number on the way. A list of count 0 gives an empty vector and its
// null array is never touched.
std::vector<WORD> Values(const DeviceDataList<DeviceDataElement515>& list) {
  std::vector<WORD> values;
  for (WORD i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.items[i].kind, kDeviceDataForm515);
    values.push_back(list.items[i].value);
  }
  return values;
}

// The held value of a row as the bytes of its slot.
std::vector<BYTE> SlotBytes(const DeviceDataItemRow& row) {
  // Only for rows that hold their value in the slot, where size is at most 8. A string row (type
  // 6) keeps a pointer there while size counts the string's bytes, 24 for "DisplayName", so this
  // would read past the slot.
  return std::vector<BYTE>(row.slot.bytes, row.slot.bytes + row.size);
}

// Kinds 3 and 4 share one struct, so one is loaded by id and the other by position, and each
// leaves different lists empty. An empty list must come back as count 0 with a null array.
TEST_F(RecordsTest, SettingRecordsOfKinds3And4) {
  writer_.header.formatVersion = 0x400;
  // The initializer follows the field order of the file: name, code 7, default option 2, value A
  // 9, options {11, 12}, list B {5}, an empty list C, attachment id 18, second text.
  writer_.Add(4, 300, DdSetting{DdText::Plain("Duplex"), 7, 2, 9, {11, 12}, {5}, {}, 18, DdText::Plain("Zweiseitig")});
  writer_.Add(3, 4100, DdSetting{DdText::Plain("Staple"), 1, 1, 0, {3}, {}, {6, 7}, 0, DdText::Empty()});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(4, 300, record), 0);
  const auto* s = As<DeviceDataSettingRecord>(record);
  EXPECT_EQ(s->id, 300);
  EXPECT_EQ(s->kind, 4);
  EXPECT_EQ(s->fileNumber, kDddFileNumber);
  EXPECT_EQ(s->reader, &ddd_);
  EXPECT_EQ(Wide(s->name.text), u"Duplex");
  // Size counts bytes with the NUL: 6 letters and the NUL are 7 wide characters, 14 bytes.
  EXPECT_EQ(s->name.size, 14);
  EXPECT_EQ(s->code, 7);
  EXPECT_EQ(s->defaultOption, 2);
  EXPECT_EQ(s->valueA.value, 9);
  EXPECT_EQ(Values(s->options), (std::vector<WORD>{11, 12}));
  EXPECT_EQ(Values(s->listB), (std::vector<WORD>{5}));
  EXPECT_EQ(s->listC.count, 0);
  EXPECT_EQ(s->listC.items, nullptr);
  EXPECT_EQ(s->attachmentId.value, 18);
  EXPECT_EQ(Wide(s->secondText.text), u"Zweiseitig");

  // Position 1 is the first entry in the index of kind 3 alone; neither the id 4100 nor the kind-4
  // record added before it counts. The old `s` pointed into the previous record, so it has to be
  // taken again.
  ASSERT_EQ(Load(3, 1, record), 0);
  s = As<DeviceDataSettingRecord>(record);
  EXPECT_EQ(s->kind, 3);
  EXPECT_EQ(Wide(s->name.text), u"Staple");
  EXPECT_EQ(Values(s->options), (std::vector<WORD>{3}));
  EXPECT_EQ(Values(s->listC), (std::vector<WORD>{6, 7}));
  EXPECT_EQ(s->secondText.size, 0);  // stored with length 0
  EXPECT_EQ(s->secondText.text, nullptr);
}

// The tray stores only the id of a kind-17 record, and the loader copies that record's two pairs
// into size1 and size2. The flag starts at format 0x200 and the second text at 0x400, so each
// threshold is tried from both sides.
TEST_F(RecordsTest, TrayRecordsTakeTheirSizesFromTheLinkAndFieldsByFormat) {
  const struct {
    uint32_t format;
    bool flag;
    bool second;
  } kCases[] = {{0x1FF, false, false}, {0x200, true, false}, {0x3FF, true, false}, {0x400, true, true}};
  for (const auto& c : kCases) {
    DeviceDataWriter w;
    w.header.formatVersion = c.format;
    w.Add(17, 40, DdSizes{2100, 2970, 2101, 2971});
    w.Add(5, 2, DdTray{DdText::Plain("Tray 1"), 40, 0x104, {1, 2, 3}, {7, 8, 9}, 0x21, DdText::Plain("Fach 1")});
    w.Add(6, 2, DdTray{DdText::Plain("Six"), 40, 6, {}, {}, 1, DdText::Plain("Sechs")});
    DeviceDataReader a{}, b{};
    WritePair(w.Ddd(), w.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0);
    for (WORD kind : {5, 6}) {
      DeviceDataRecord* loaded = nullptr;
      ASSERT_EQ(LoadDeviceDataRecordById(0, &a, &b, kind, 2, &loaded), 0) << c.format << "/" << kind;
      // Ownership passes here, so the record is freed at the end of each round, before the readers
      // it was loaded from are closed.
      DeviceDataRecordPtr<> record(loaded);
      const auto* t = As<DeviceDataTrayRecord>(record);
      EXPECT_EQ(t->size1.a, 2100);
      EXPECT_EQ(t->size1.b, 2970);
      EXPECT_EQ(t->size2.a, 2101);
      EXPECT_EQ(t->size2.b, 2971);
      if (kind == 5) {
        EXPECT_EQ(Wide(t->name.text), u"Tray 1");
        EXPECT_EQ(t->code, 0x104);
        EXPECT_EQ(Values(t->listA), (std::vector<WORD>{1, 2, 3}));
        EXPECT_EQ(Values(t->listB), (std::vector<WORD>{7, 8, 9}));
        EXPECT_EQ(t->flag, c.flag ? 0x21 : 0) << c.format;
        // Below 0x400 the second text is not in the file and the zero-filled field stays null,
        // which Wide is expected to show as an empty string.
        EXPECT_EQ(Wide(t->secondText.text), c.second ? u"Fach 1" : u"") << c.format;
      } else {
        EXPECT_EQ(Wide(t->name.text), u"Six");
        EXPECT_EQ(t->flag, c.flag ? 1 : 0) << c.format;
      }
    }
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

// The tray asks for size 41 and only 40 exists. The failed link fails the whole load with 2, the
// same status as a missing record, and no half-filled tray is handed out. Loading by position
// takes the same path, hence the second check.
TEST_F(RecordsTest, ATrayWhoseSizeLinkNamesNoRecordFailsWithNotFound) {
  writer_.Add(17, 40, DdSizes{1, 2, 3, 4});
  writer_.Add(5, 2, DdTray{DdText::Plain("Tray 1"), 41, 1, {1}, {1}, 0, DdText::Empty()});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  EXPECT_EQ(LoadById(5, 2, record), 2);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(Load(5, 1, record), 2);
}

// Gives each link its own target with distinct numbers, so a swapped link shows up as a wrong
// value. R and the fourth link start at format 0x200 and S at 0x500, each tried just below and at
// its threshold.
TEST_F(RecordsTest, PaperRecordsFollowTheirLinksAndFieldsByFormat) {
  const struct {
    uint32_t format;
    bool rAndFourth;
    bool s;
  } kCases[] = {{0x1FF, false, false}, {0x200, true, false}, {0x4FF, true, false}, {0x500, true, true}};
  for (const auto& c : kCases) {
    DeviceDataWriter w;
    w.header.formatVersion = c.format;
    w.Add(17, 0, DdSizes{9, 9, 9, 9});  // what a link of 0 would name
    w.Add(17, 1, DdSizes{2100, 2970, 2100, 2970});
    w.Add(17, 2, DdSizes{42, 43, 44, 45});
    w.Add(17, 3, DdSizes{1, 2, 3, 4});
    w.Add(17, 4, DdSizes{5, 6, 7, 8});
    // After the code 0x1B come the links in file order: size 1, extra 3, margin 2. Margin is thus
    // read from record 2 (42 to 45) and extra from record 3 (1 to 4). P and Q are 11 and 12, R is
    // 0x33, the fourth link is 4 and S is 0x5555.
    w.Add(10, 9, DdPaper{DdText::Plain("A4"), 0x1B, 1, 3, 2, 11, 12, 0x33, 4, 0x5555});
    w.Add(10, 10, DdPaper{DdText::Plain("Letter"), 1, 1, 1, 1, 0, 0, 1, 0, 0});
    DeviceDataReader a{}, b{};
    WritePair(w.Ddd(), w.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0);
    DeviceDataRecord* loaded = nullptr;
    ASSERT_EQ(LoadDeviceDataRecordById(1, &a, &b, 10, 9, &loaded), 0) << c.format;
    DeviceDataRecordPtr<> record(loaded);
    const auto* p = As<DeviceDataPaperRecord>(record);
    EXPECT_EQ(Wide(p->name.text), u"A4");
    EXPECT_EQ(p->code, 0x1B);
    EXPECT_EQ(p->size.pair1.a, 2100);
    EXPECT_EQ(p->size.pair1.b, 2970);
    EXPECT_EQ(p->margin.pair1.a, 42);  // left
    EXPECT_EQ(p->margin.pair1.b, 43);  // top
    EXPECT_EQ(p->margin.pair2.a, 44);  // right
    EXPECT_EQ(p->margin.pair2.b, 45);  // bottom
    EXPECT_EQ(p->extra.pair2.b, 4);
    EXPECT_EQ(p->p, 11);
    EXPECT_EQ(p->q, 12);
    EXPECT_EQ(p->r, c.rAndFourth ? 0x33 : 0) << c.format;
    EXPECT_EQ(p->fourth.pair1.a, c.rAndFourth ? 5 : 0) << c.format;
    EXPECT_EQ(p->fourth.pair2.b, c.rAndFourth ? 8 : 0) << c.format;
    EXPECT_EQ(p->s, c.s ? 0x5555 : 0) << c.format;
    // A fourth link of 0 is not followed, even with a kind-17 record 0.
    ASSERT_EQ(LoadDeviceDataRecordById(1, &a, &b, 10, 10, &loaded), 0) << c.format;
    // The reset frees the A4 record, which was still owned while `loaded` was overwritten. `p`
    // dangles from here until the next line sets it again.
    record.reset(loaded);
    p = As<DeviceDataPaperRecord>(record);
    EXPECT_EQ(p->fourth.pair1.a, 0);
    EXPECT_EQ(p->fourth.pair2.b, 0);
    EXPECT_EQ(p->size.pair1.a, 2100);
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

// Every other link of both papers resolves to record 1, so the single bad one decides the status.
// The second case also relies on the writer's default format being at least 0x200, because below
// that the fourth link is not read at all.
TEST_F(RecordsTest, APaperWithALinkThatNamesNoRecordFailsWithNotFound) {
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  writer_.Add(10, 1, DdPaper{DdText::Plain("A4"), 1, 1, 1, 7, 0, 0, 0, 0, 0});  // margin link 7
  writer_.Add(10, 2, DdPaper{DdText::Plain("A5"), 1, 1, 1, 1, 0, 0, 0, 8, 0});  // fourth link 8
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  EXPECT_EQ(LoadById(10, 1, record), 2);
  EXPECT_EQ(LoadById(10, 2, record), 2);
  EXPECT_EQ(record, nullptr);
}

// Builds a font with a value in every field: two text lists, one of them starting with an empty
// text, a block the loader steps over, font data, and three item rows for the three ways a row can
// hold its value (short, string, too long for the slot).
DdFont SampleFont(const std::string& name) {
  DdFont f;
  f.name = DdText::Plain(name);
  f.secondName = DdText::Plain(name + " Bold");
  f.names1 = {DdText::Plain("Courier"), DdText::Plain("CourierNew")};
  f.names2 = {DdText::Empty(), DdText::Plain("Mono")};
  f.skipped = "skip me";
  // The explicit length fixes the data at 5 bytes, whatever bytes it holds.
  f.fontData = std::string("\x01\x02\x03\x04\x05", 5);
  f.value = 0x1234;
  f.rows = {DdValue::I16(-5), DdValue::Text("DisplayName"), DdValue::Raw(9, "0123456789AB")};
  return f;
}

// The value and the item rows lie behind the font data in the file. Reading them correctly with
// full 0 shows that the data was stepped over by its exact length, not merely left out of the
// record.
TEST_F(RecordsTest, FontRecordsLoadTheirDataOnlyWithTheFullFlag) {
  writer_.header.formatVersion = 0x400;
  writer_.Add(11, 1, SampleFont("Courier"));
  ASSERT_EQ(Open(), 0);
  for (int full : {0, 1}) {
    DeviceDataRecordPtr<> record;
    ASSERT_EQ(LoadById(11, 1, record, full), 0) << full;
    const auto* f = As<DeviceDataFontRecord>(record);
    EXPECT_EQ(Wide(f->name.text), u"Courier");
    EXPECT_EQ(Wide(f->secondName.text), u"Courier Bold");
    ASSERT_EQ(f->textCount1, 2);
    EXPECT_EQ(Wide(f->texts1[0].text), u"Courier");
    EXPECT_EQ(f->texts1[0].size, 16);
    EXPECT_EQ(Wide(f->texts1[1].text), u"CourierNew");
    ASSERT_EQ(f->textCount2, 2);
    EXPECT_EQ(f->texts2[0].text, nullptr);
    EXPECT_EQ(f->texts2[0].size, 0);
    EXPECT_EQ(Wide(f->texts2[1].text), u"Mono");
    EXPECT_EQ(f->value, 0x1234);
    if (full) {
      ASSERT_EQ(f->fontDataSize, 5u);
      EXPECT_EQ(std::memcmp(f->fontData, "\x01\x02\x03\x04\x05", 5), 0);
    } else {
      EXPECT_EQ(f->fontDataSize, 0u);
      EXPECT_EQ(f->fontData, nullptr);
    }
    // The item rows are there either way.
    ASSERT_EQ(f->rowCount, 3);
    EXPECT_EQ(f->rows[0].type, 2);
    // -5 as a 16-bit value is 0xFFFB, stored low byte first, so the slot starts with FB FF and
    // size is 2.
    EXPECT_EQ(SlotBytes(f->rows[0]), (std::vector<BYTE>{0xFB, 0xFF}));
    EXPECT_EQ(f->rows[0].owned, 0u);
    EXPECT_EQ(f->rows[1].type, 6);
    EXPECT_EQ(Wide(f->rows[1].slot.text), u"DisplayName");
    // A string row's size is that of the whole wide string: 11 letters and the NUL make 12
    // characters, 24 bytes, although the slot itself holds just the pointer. `owned` is 1 because
    // the row must free that string.
    EXPECT_EQ(f->rows[1].size, 24);
    EXPECT_EQ(f->rows[1].owned, 1u);
    // A longer value keeps its first 8 bytes, and says so.
    EXPECT_EQ(f->rows[2].type, 9);
    // The stored value has 12 bytes and the slot takes 8, so size is cut to 8 and the last four,
    // "89AB", are dropped.
    EXPECT_EQ(f->rows[2].size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->rows[2].slot.bytes), 8), "01234567");
  }
}

// 0x3FF is the last format without item rows. The sample still describes three, but the loader
// must not look for them, and the zero-filled count and null array remain.
TEST_F(RecordsTest, FontRecordsBeforeFormat400HaveNoItemRows) {
  writer_.header.formatVersion = 0x3FF;
  writer_.Add(11, 1, SampleFont("Courier"));
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(11, 1, record), 0);
  EXPECT_EQ(As<DeviceDataFontRecord>(record)->rowCount, 0);
  EXPECT_EQ(As<DeviceDataFontRecord>(record)->rows, nullptr);
}

// Shows how to walk all records of a kind: count positions up from 1 until the load fails.
// Positions follow the order in which the records were added, across both files and regardless of
// the ids 7, 3, 5.
TEST_F(RecordsTest, FontsEnumeratedByPositionEndOnePastTheCount) {
  writer_.Add(11, 7, SampleFont("One"));
  writer_.Add(11, 3, SampleFont("Two"), DdFile::Cdd);
  writer_.Add(11, 5, SampleFont("Three"));
  ASSERT_EQ(Open(), 0);
  std::vector<std::u16string> names;
  WORD position = 1;
  WORD status = 0;
  for (;; ++position) {
    DeviceDataRecordPtr<> record;
    status = Load(11, position, record, 0);
    if (status != 0) break;
    names.push_back(Wide(As<DeviceDataFontRecord>(record)->name.text));
  }
  // Status 2 is the normal end of the walk, a position past the count. With three fonts it comes
  // at position 4; another status would mean that a record failed to load.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
}

// A full load drops the 14-byte bitmap file header and keeps the rest, so 14 + 6 stored bytes give
// a bitmapSize of 6. The format and the minimum length matter only when the bitmap is loaded; with
// full 0 the same bad records load with status 0.
TEST_F(RecordsTest, BitmapRecordsSkipTheFileHeaderAndWantFormat1Or2InFull) {
  const std::string header14(14, 'H');
  const struct {
    uint8_t format;
    std::string bytes;
    int full;
    WORD status;
    std::string data;
  } kCases[] = {
      {1, header14 + "pixels", 1, 0, "pixels"},
      {2, header14 + "px", 1, 0, "px"},
      {2, header14, 1, 0, ""},
      {3, header14 + "px", 1, 1, ""},
      {3, header14 + "px", 0, 0, ""},   // not loaded: the format is not looked at
      {1, "short", 1, 1, ""},           // less than the file header
      {1, "short", 0, 0, ""},
  };
  WORD id = 1;
  // Ids run from 1 in the order of the cases, so the second loop finds each record again by
  // counting the same way.
  for (const auto& c : kCases) writer_.Add(12, id++, DdBitmap{c.format, 0x11, 0x22, "xyz", c.bytes});
  ASSERT_EQ(Open(), 0);
  id = 1;
  for (const auto& c : kCases) {
    DeviceDataRecordPtr<> record;
    ASSERT_EQ(LoadById(12, id, record, c.full), c.status) << id;
    // Counted before the status check, because the `continue` for a refused case would otherwise
    // leave the id behind and shift all later cases.
    ++id;
    if (c.status != 0) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    const auto* b = As<DeviceDataBitmapRecord>(record);
    EXPECT_EQ(b->value1, 0x11);
    EXPECT_EQ(b->value2, 0x22);
    EXPECT_EQ(b->bitmapSize, c.data.size());
    if (c.full) {
      // This also covers the case of a bare file header: 14 - 14 leaves size 0, yet a full load
      // still gives a block. Null means not loaded, whereas size 0 alone does not.
      ASSERT_NE(b->bitmapData, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->bitmapData), b->bitmapSize), c.data);
    } else {
      EXPECT_EQ(b->bitmapData, nullptr);
    }
  }
}

// Value A and the two lists sit between the link and the typed value in the file. Without the full
// flag they are stepped over, so a correct -9 and attachment id 18 behind them show that the
// cursor landed in the right place.
TEST_F(RecordsTest, OptionRecordsWithoutTheFullFlagKeepNameLinkValueAndAttachment) {
  writer_.Add(13, 5, DdOption{DdText::Plain("On"), 19, 77, 3, {1, 2}, {3}, DdValue::I32(-9), 18});
  ASSERT_EQ(Open(), 0);
  for (int full : {0, 1}) {
    DeviceDataRecordPtr<> record;
    ASSERT_EQ(LoadById(13, 5, record, full), 0);
    const auto* o = As<DeviceDataOptionRecord>(record);
    EXPECT_EQ(Wide(o->name.text), u"On");
    EXPECT_EQ(o->linkedKind, 19);
    EXPECT_EQ(o->linkedId.value, 77);
    EXPECT_EQ(o->valueType, 4);
    int32_t v = 0;
    // The value is an untyped block of bytes, so it is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&v, o->value, 4);
    EXPECT_EQ(v, -9);
    EXPECT_EQ(o->attachmentId.value, 18);
    EXPECT_EQ(o->valueA.value, full ? 3 : 0);
    EXPECT_EQ(Values(o->list1), full ? (std::vector<WORD>{1, 2}) : std::vector<WORD>{});
    EXPECT_EQ(Values(o->list2), full ? (std::vector<WORD>{3}) : std::vector<WORD>{});
  }
}

// Covers elements nested in lists: a 521 element contains a whole 517 element, which in turn
// points to its own value block. Kind 8 stands for 7 as well, since both share one struct.
TEST_F(RecordsTest, ElementAndListRecordsOfKinds7To9) {
  const DdElem517 e{1, 2, 3, DdValue::Text("v")};
  const DdElem521 e521{DdElem517{4, 5, 6, DdValue::Int(7)}, 8};
  writer_.Add(8, 1, DdElementLists{e, 0x99, DdText::Plain("lists"), {e521, e521}, {e, DdElem517{9, 9, 9, DdValue::Absent(5)}}});
  writer_.Add(9, 1, DdListElement{{e521}, DdElem518{10, 11, 12}});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(8, 1, record), 0);
  const auto* r = As<DeviceDataElementListsRecord>(record);
  EXPECT_EQ(r->element.kind, kDeviceDataForm517);
  // Each element carries the reader it was read from, here the .ddd's, just as the record header
  // does.
  EXPECT_EQ(r->element.reader, &ddd_);
  EXPECT_EQ(r->element.a, 1);
  EXPECT_EQ(r->element.b, 2);
  EXPECT_EQ(r->element.c, 3);
  EXPECT_EQ(r->element.hasValue, 1u);
  EXPECT_EQ(Wide(static_cast<const WCHAR*>(r->element.value.value)), u"v");
  EXPECT_EQ(r->value, 0x99);
  EXPECT_EQ(Wide(r->text.text), u"lists");
  ASSERT_EQ(r->list521.count, 2);
  EXPECT_EQ(r->list521.items[1].kind, kDeviceDataForm521);
  EXPECT_EQ(r->list521.items[1].element.a, 4);
  EXPECT_EQ(r->list521.items[1].d, 8);
  int32_t seven = 0;
  std::memcpy(&seven, r->list521.items[1].element.value.value, 4);
  EXPECT_EQ(seven, 7);
  ASSERT_EQ(r->list517.count, 2);
  EXPECT_EQ(r->list517.items[1].a, 9);
  EXPECT_EQ(r->list517.items[1].hasValue, 0u);  // a size of 0 holds no value

  ASSERT_EQ(LoadById(9, 1, record), 0);
  const auto* l = As<DeviceDataListElementRecord>(record);
  ASSERT_EQ(l->list.count, 1);
  EXPECT_EQ(l->list.items[0].d, 8);
  EXPECT_EQ(l->element.a, 10);
  EXPECT_EQ(l->element.b, 11);
  EXPECT_EQ(l->element.c.value, 12);
}

TEST_F(RecordsTest, RecordsOfKinds15To18) {
  writer_.header.formatVersion = 0x500;
  const DdElem521 e521{DdElem517{1, 1, 1, DdValue::U8(3)}, 2};
  writer_.Add(15, 1, DdListTexts{0x15, {e521}, DdText::Plain("t"), DdText::Plain("u"), 0x16});
  // The data starts with a NUL byte, so the length 5 is passed explicitly; built from the literal
  // alone, the string would be empty.
  writer_.Add(16, 1, DdListData{{e521, e521}, 4, 5, std::string("\0data", 5)});
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  writer_.Add(18, 1, DdAttachment{"attached"});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(15, 1, record), 0);
  const auto* t = As<DeviceDataListTextsRecord>(record);
  EXPECT_EQ(t->value1, 0x15);
  EXPECT_EQ(t->list.count, 1);
  EXPECT_EQ(Wide(t->text.text), u"t");
  EXPECT_EQ(Wide(t->secondText.text), u"u");
  EXPECT_EQ(t->value2, 0x16);

  ASSERT_EQ(LoadById(16, 1, record), 0);
  const auto* d = As<DeviceDataListDataRecord>(record);
  EXPECT_EQ(d->list.count, 2);
  EXPECT_EQ(d->value1, 4);
  EXPECT_EQ(d->value2, 5);
  ASSERT_EQ(d->dataSize, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->data), 5), std::string("\0data", 5));

  ASSERT_EQ(LoadById(17, 1, record), 0);
  const auto* s = As<DeviceDataSizeRecord>(record);
  EXPECT_EQ(s->pair1.kind, kDeviceDataForm519);
  // Packs the four values into one number so that a swapped pair shows: 1 + 2 x 10 + 3 x 100 + 4 x
  // 1000 = 4321.
  EXPECT_EQ(s->pair1.a + s->pair1.b * 10 + s->pair2.a * 100 + s->pair2.b * 1000, 4321);

  ASSERT_EQ(LoadById(18, 1, record), 0);
  const auto* a = As<DeviceDataAttachmentRecord>(record);
  ASSERT_NE(a->data, nullptr);
  EXPECT_EQ(a->data->kind, kDeviceDataForm522);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->data->bytes), a->data->count), "attached");
}

// value2 is the last field of the record and starts at format 0x500. At 0x4FF it stays 0 although
// the writer was given 0x16, and the texts before it are unaffected.
TEST_F(RecordsTest, Kind15BeforeFormat500HasNoSecondValue) {
  writer_.header.formatVersion = 0x4FF;
  writer_.Add(15, 1, DdListTexts{0x15, {}, DdText::Plain("t"), DdText::Plain("u"), 0x16});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(15, 1, record), 0);
  EXPECT_EQ(As<DeviceDataListTextsRecord>(record)->value2, 0);
  EXPECT_EQ(Wide(As<DeviceDataListTextsRecord>(record)->secondText.text), u"u");
}

// Here the format decides whether the whole kind may be loaded, not just a field: kind 19 from
// 0x200 and kind 25 from 0x2000. Below that the load fails with 1, although both records were
// added. The second text of kind 19 has its own threshold, 0x400.
TEST_F(RecordsTest, TextRecordsNeedFormat200AndTwoTextRecordsFormat2000) {
  const struct {
    uint32_t format;
    WORD kind19;
    WORD kind25;
    bool second19;
  } kCases[] = {{0x1FF, 1, 1, false}, {0x200, 0, 1, false}, {0x400, 0, 1, true}, {0x1FFF, 0, 1, true},
                {0x2000, 0, 0, true}};
  for (const auto& c : kCases) {
    DeviceDataWriter w;
    w.header.formatVersion = c.format;
    w.Add(19, 1, DdTextRecord{DdText::Plain("text"), 5, DdText::Plain("second")});
    w.Add(25, 1, DdTwoTexts{DdText::Plain("one"), DdText::Plain("two")});
    DeviceDataReader a{}, b{};
    WritePair(w.Ddd(), w.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0);
    DeviceDataRecord* loaded = nullptr;
    EXPECT_EQ(LoadDeviceDataRecordById(1, &a, &b, 19, 1, &loaded), c.kind19) << c.format;
    // A failed load leaves `loaded` null, so taking ownership is harmless whichever status came
    // back.
    DeviceDataRecordPtr<> record(loaded);
    if (c.kind19 == 0) {
      const auto* t = As<DeviceDataTextRecord>(record);
      EXPECT_EQ(Wide(t->text.text), u"text");
      EXPECT_EQ(t->value, 5);
      EXPECT_EQ(Wide(t->secondText.text), c.second19 ? u"second" : u"") << c.format;
    }
    EXPECT_EQ(LoadDeviceDataRecordById(1, &a, &b, 25, 1, &loaded), c.kind25) << c.format;
    record.reset(loaded);
    if (c.kind25 == 0) {
      EXPECT_EQ(Wide(As<DeviceDataTwoTextsRecord>(record)->text.text), u"one");
      EXPECT_EQ(Wide(As<DeviceDataTwoTextsRecord>(record)->secondText.text), u"two");
    }
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

// The table is not copied; the record points into the reader's copy of the file, so width x rows
// has to be checked against the end of that copy. The first table needs 3 x 2 = 6 bytes and has
// them.
TEST_F(RecordsTest, ByteTablesPointIntoTheCopyAndMustFitIt) {
  writer_.Add(20, 1, DdByteTable{0x20, 0x7F, 3, 2, "abcdef"});
  const DdRecordRef shortTable = writer_.Add(20, 2, DdByteTable{0x20, 0x7F, 3, 3, "abcdef"});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(20, 1, record), 0);
  const auto* t = As<DeviceDataByteTableRecord>(record);
  EXPECT_EQ(t->value, 0x20);
  EXPECT_EQ(t->smallValue, 0x7F);
  EXPECT_EQ(t->width, 3);
  EXPECT_EQ(t->rows, 2);
  ASSERT_NE(t->table, nullptr);
  EXPECT_TRUE(t->table >= ddd_.copy && t->table + 6 <= ddd_.copy + ddd_.size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->table), 6), "abcdef");
  // Nine bytes claimed, six in the file: the last record ends short.
  ASSERT_EQ(writer_.RecordFieldsOffset(shortTable) + 11 + 6, ddd_.size);
  EXPECT_EQ(LoadById(20, 2, record), 1);
}

TEST_F(RecordsTest, KeyedAndTypedValueListsOfKinds21To24) {
  writer_.Add(21, 1, DdKeyedList{DdText::Plain("keys"), {{7, DdValue::U16(0x1234)}, {8, DdValue::Text("eight")}}});
  writer_.Add(24, 1, DdKeyedList{DdText::Plain("more"), {}});
  writer_.Add(22, 1, DdValueList{1, 2, 1, 77, 3, 4, 5, {DdText::Plain("a"), DdText::Plain("b")},
                                 {DdValue::Bool(true), DdValue::Text("x")}});
  // The counterpart to the record above: type 4 is not type 1, so the stored value size 77 is
  // kept.
  writer_.Add(22, 2, DdValueList{1, 2, 4, 77, 3, 4, 5, {}, {}});
  writer_.Add(23, 1, DdListPair{{DdElem521{}}, {DdElem526{1, 2, 3}, DdElem526{4, 5, 6}}});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(21, 1, record), 0);
  const auto* k = As<DeviceDataKeyedListRecord>(record);
  EXPECT_EQ(Wide(k->text.text), u"keys");
  ASSERT_EQ(k->rowCount, 2);
  EXPECT_EQ(k->rows[0].key, 7);
  EXPECT_EQ(k->rows[0].row.type, 3);
  EXPECT_EQ(SlotBytes(k->rows[0].row), (std::vector<BYTE>{0x34, 0x12}));
  EXPECT_EQ(k->rows[1].key, 8);
  EXPECT_EQ(Wide(k->rows[1].row.slot.text), u"eight");

  ASSERT_EQ(LoadById(24, 1, record), 0);
  EXPECT_EQ(As<DeviceDataKeyedListRecord>(record)->rowCount, 0);
  EXPECT_EQ(As<DeviceDataKeyedListRecord>(record)->rows, nullptr);

  ASSERT_EQ(LoadById(22, 1, record), 0);
  const auto* v = As<DeviceDataTypedListRecord>(record);
  EXPECT_EQ(v->value1, 1);
  EXPECT_EQ(v->value2, 2);
  EXPECT_EQ(v->valueType, 1);
  EXPECT_EQ(v->valueSize, 4);  // type 1: 4 whatever the file says
  EXPECT_EQ(v->value5, 3);
  EXPECT_EQ(v->value6, 4);
  EXPECT_EQ(v->value7, 5);
  ASSERT_EQ(v->texts.count, 2);
  EXPECT_EQ(v->texts.items[1].kind, kDeviceDataForm520);
  EXPECT_EQ(Wide(v->texts.items[1].text.text), u"b");
  ASSERT_EQ(v->values.count, 2);
  EXPECT_EQ(v->values.items[0].kind, kDeviceDataForm527);
  EXPECT_EQ(v->values.items[0].row.type, 1);
  // A value of type 1 takes four bytes in the slot, low byte first.
  EXPECT_EQ(SlotBytes(v->values.items[0].row), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(Wide(v->values.items[1].row.slot.text), u"x");
  ASSERT_EQ(LoadById(22, 2, record), 0);
  EXPECT_EQ(As<DeviceDataTypedListRecord>(record)->valueSize, 77);

  ASSERT_EQ(LoadById(23, 1, record), 0);
  const auto* p = As<DeviceDataListPairRecord>(record);
  EXPECT_EQ(p->list521.count, 1);
  ASSERT_EQ(p->list526.count, 2);
  EXPECT_EQ(p->list526.items[1].kind, kDeviceDataForm526);
  EXPECT_EQ(p->list526.items[1].values[2], 6);
}

// Patches one length or count in an otherwise good file and expects status 1 without a record. The
// unpatched case comes first to prove that the computed offsets and the fixture are right.
TEST_F(RecordsTest, ListsAndTextsThatOverrunTheirLengthOrTheFileAreRefused) {
  // A setting at the end of the .ddd: {4, id} name "Duplex" (2 + 7), code,
  // default, value A (5), then the option list {length, count, values}.
  const DdRecordRef ref =
      writer_.Add(4, 1, DdSetting{DdText::Plain("Duplex"), 1, 1, 0, {1, 2, 3}, {}, {}, 0, DdText::Empty()});
  const size_t fields = writer_.RecordFieldsOffset(ref);
  // Skips the name (2 + 7) and then code, default option and value A (1 + 2 + 2 = 5). The list's
  // 32-bit length is at this offset and its 16-bit count 4 bytes later.
  const size_t list = fields + 9 + 5;
  const struct {
    const char* name;
    size_t at;
    bool wide;
    uint32_t value;
    WORD status;
  } kCases[] = {
      {"as written", list, true, 8, 0},
      {"length one short of the count", list, true, 7, 1},
      {"length below the count field", list, true, 1, 1},
      {"length past the file", list, true, 0x10000, 1},
      {"count past the length", list + 4, false, 4, 1},
      {"name length past the file", fields, false, 0xFFFF, 1},
  };
  for (const auto& c : kCases) {
    // A fresh image for each case, so that the patches do not add up.
    std::string ddd = writer_.Ddd();
    if (c.wide) {
      PutLe32(ddd, c.at, c.value);
    } else {
      PutLe16(ddd, c.at, static_cast<uint16_t>(c.value));
    }
    DeviceDataReader a{}, b{};
    WritePair(ddd, writer_.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0) << c.name;
    // Starts as a non-null junk pointer so that the check below proves the failed load itself
    // wrote null.
    DeviceDataRecord* loaded = reinterpret_cast<DeviceDataRecord*>(1);
    EXPECT_EQ(LoadDeviceDataRecordById(1, &a, &b, 4, 1, &loaded), c.status) << c.name;
    DeviceDataRecordPtr<> record(loaded);
    if (c.status != 0) {
      EXPECT_EQ(loaded, nullptr) << c.name;
    }
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

// The shortened lengths stay within the file and the bytes behind them are intact, so only a check
// of each text against the list's own length can refuse them. Length 9 cuts the last byte of "b"
// and 6 has room for "a" alone.
TEST_F(RecordsTest, TextElementsThatOverrunTheListLengthAreRefused) {
  // Kind 22: seven values (12 bytes), then the list of texts "a" and "b",
  // each a 16-bit length and 2 stored bytes: 2 + 4 + 4 = 10 bytes after the
  // list's length field.
  const DdRecordRef ref = writer_.Add(22, 1, DdValueList{0, 0, 0, 0, 0, 0, 0, {DdText::Plain("a"), DdText::Plain("b")}, {}});
  const size_t list = writer_.RecordFieldsOffset(ref) + 12;
  for (uint32_t length : {10u, 9u, 6u}) {
    std::string ddd = writer_.Ddd();
    // The mask undoes sign extension of char and leaves the low byte of the little-endian length.
    // It guards the offset of 12 before the bytes there are overwritten.
    ASSERT_EQ(ddd[list] & 0xFF, 10) << "the list's length as written";
    PutLe32(ddd, list, length);
    DeviceDataReader a{}, b{};
    WritePair(ddd, writer_.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0);
    DeviceDataRecord* loaded = nullptr;
    EXPECT_EQ(LoadDeviceDataRecordById(1, &a, &b, 22, 1, &loaded), length == 10 ? 0 : 1) << length;
    DeviceDataRecordPtr<> record(loaded);
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

// Calls the list reader directly, where the caller sets the cursor. A refused read must leave the
// cursor in place and clear both outputs, so count and array start with junk values.
TEST_F(RecordsTest, ReadRecordListRefusesAnUnknownFormAndRestoresTheCursor) {
  const DdRecordRef ref = writer_.Add(4, 1, DdSetting{DdText::Plain("D"), 1, 1, 0, {1, 2, 3}, {}, {}, 0, DdText::Empty()});
  ASSERT_EQ(Open(), 0);
  // The name "D" takes 2 + 2 bytes, and code, default option and value A take 5.
  ddd_.cursor = writer_.RecordFieldsOffset(ref) + 4 + 5;  // the option list
  const DWORD at = ddd_.cursor;
  WORD count = 9;
  void* array = reinterpret_cast<void*>(1);
  // 522 is a form number in use, but for the data block of kind 18, and no list may hold it.
  EXPECT_EQ(ReadRecordList(522, &ddd_, &count, &array), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(ddd_.cursor, at);
  // Read as a list of 526 elements, three values do not make one element.
  EXPECT_EQ(ReadRecordList(kDeviceDataForm526, &ddd_, &count, &array), 1);
  EXPECT_EQ(ddd_.cursor, at);
  // The same cursor now gives the right list, which works only because both refused reads put it
  // back. The array must be freed with the form and count it was read with.
  ASSERT_EQ(ReadRecordList(kDeviceDataForm515, &ddd_, &count, &array), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(static_cast<DeviceDataElement515*>(array)[2].value, 3);
  FreeRecordList(kDeviceDataForm515, count, array);
}

// Freeing with a kind checks it against the record's own. A mismatch frees nothing but still sets
// the caller's pointer to null, so the test works on a copy of the pointer and keeps the original
// to free the record later.
TEST_F(RecordsTest, FreeDeviceDataRecordChecksTheKind) {
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  writer_.Add(10, 1, DdPaper{DdText::Plain("A4"), 1, 1, 1, 1, 0, 0, 0, 0, 0});
  writer_.Add(4, 1, DdSetting{DdText::Plain("D"), 1, 1, 0, {}, {}, {}, 0, DdText::Empty()});
  writer_.Add(21, 1, DdKeyedList{DdText::Plain("k"), {}});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecord* paper = nullptr;
  ASSERT_EQ(LoadDeviceDataRecordById(1, &ddd_, &cdd_, 10, 1, &paper), 0);
  DeviceDataRecord* pointer = paper;
  EXPECT_EQ(FreeDeviceDataRecord(&pointer, 11), 1);
  EXPECT_EQ(pointer, nullptr);
  // Nothing was freed: the record is still whole.
  EXPECT_EQ(Wide(DeviceDataRecordAs<DeviceDataPaperRecord>(paper)->name.text), u"A4");
  pointer = paper;
  EXPECT_EQ(FreeDeviceDataRecord(&pointer, 10), 0);
  EXPECT_EQ(pointer, nullptr);

  // Kinds 3 and 4 count as one; 21 and 24 do not.
  DeviceDataRecord* setting = nullptr;
  ASSERT_EQ(LoadDeviceDataRecordById(1, &ddd_, &cdd_, 4, 1, &setting), 0);
  EXPECT_EQ(FreeDeviceDataRecord(&setting, 3), 0);
  DeviceDataRecord* keyed = nullptr;
  ASSERT_EQ(LoadDeviceDataRecordById(1, &ddd_, &cdd_, 21, 1, &keyed), 0);
  pointer = keyed;
  // Kinds 21 and 24 share a struct, yet the free treats them as different, so this call only
  // clears the copy. It is set again from `keyed` for the call with -1, which takes the kind from
  // the record.
  EXPECT_EQ(FreeDeviceDataRecord(&pointer, 24), 1);
  pointer = keyed;
  EXPECT_EQ(FreeDeviceDataRecord(&pointer, -1), 0);

  // Kind 0 frees a plain block.
  void* block = GlobalAlloc(GPTR, 16);
  // A plain block has no record header to read a kind from, which is why 0 has to be passed
  // explicitly.
  EXPECT_EQ(FreeDeviceDataRecord(&block, 0), 0);
  EXPECT_EQ(block, nullptr);
  // The block was set to null by the call before, so there is nothing left to free and the answer
  // is 1.
  EXPECT_EQ(FreeDeviceDataRecord(&block, -1), 1);
  EXPECT_EQ(FreeDeviceDataRecord(static_cast<void**>(nullptr), -1), 1);
}

// The version text "V:2.10.305" is split into the numbers 2, 10 and 305. Both readers report the
// .cdd's file name, while texts, version and file number come from each reader's own header.
TEST_F(RecordsTest, HeaderRecordsCarryTheTextsVersionsAndTheCddName) {
  writer_.header = DdHeader{"First", "V:2.10.305", "KP Sample 3000", 0x400};
  writer_.cddHeader = DdHeader{"Cdd first", "V:1.0.1", "Cdd second", 0x200};
  ASSERT_EQ(Open(), 0);
  DeviceDataHeaderRecord* h = nullptr;
  ASSERT_EQ(ReadDeviceDataHeader(&ddd_, &h), 0);
  DeviceDataRecordPtr<DeviceDataHeaderRecord> owned(h);
  EXPECT_EQ(h->kind, 1);
  EXPECT_EQ(h->id, 0);
  EXPECT_EQ(h->fileNumber, kDddFileNumber);
  EXPECT_EQ(Wide(h->firstText.text), u"First");
  EXPECT_EQ(h->firstText.size, 12);
  EXPECT_EQ(Wide(h->secondText.text), u"KP Sample 3000");
  EXPECT_EQ(Wide(h->fileName.text), u"model.cdd");
  // "model.cdd" has 9 characters; with the NUL that is 10 wide characters, 20 bytes.
  EXPECT_EQ(h->fileName.size, 20);
  EXPECT_EQ(h->major, 2);
  EXPECT_EQ(h->minor, 10);
  EXPECT_EQ(h->build, 305);
  EXPECT_EQ(h->formatVersion, 0x400u);

  DeviceDataHeaderRecord* c = nullptr;
  ASSERT_EQ(ReadDeviceDataHeader(&cdd_, &c), 0);
  DeviceDataRecordPtr<DeviceDataHeaderRecord> ownedCdd(c);
  EXPECT_EQ(c->fileNumber, kCddFileNumber);
  EXPECT_EQ(Wide(c->secondText.text), u"Cdd second");
  EXPECT_EQ(Wide(c->fileName.text), u"model.cdd");
  EXPECT_EQ(c->build, 1);

  DeviceDataReader none{};
  // A zeroed reader that was never opened is refused and `c` is set to null. The .cdd's record is
  // not lost by that, as ownedCdd already holds it.
  EXPECT_EQ(ReadDeviceDataHeader(&none, &c), 1);
  EXPECT_EQ(c, nullptr);
}

// Positions start at 1, so 0 is a bad argument (1) and not a missing record (2). A null for either
// reader or for the output is refused the same way, as is a reader that was never opened.
TEST_F(RecordsTest, LoadRefusesNullArgumentsAndPositionZero) {
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecord* record = nullptr;
  EXPECT_EQ(LoadDeviceDataRecord(1, &ddd_, &cdd_, 17, 0, &record), 1);
  EXPECT_EQ(LoadDeviceDataRecord(1, nullptr, &cdd_, 17, 1, &record), 1);
  EXPECT_EQ(LoadDeviceDataRecord(1, &ddd_, nullptr, 17, 1, &record), 1);
  EXPECT_EQ(LoadDeviceDataRecord(1, &ddd_, &cdd_, 17, 1, nullptr), 1);
  EXPECT_EQ(record, nullptr);
  DeviceDataReader none{};
  EXPECT_EQ(LoadDeviceDataRecord(1, &none, &cdd_, 17, 1, &record), 1);
}

}  // namespace
