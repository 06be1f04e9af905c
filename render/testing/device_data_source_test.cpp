/*
 * Checks the text form of a device-data pair against the writer it drives. One test gives the
 * parser a source that mixes many statements and value forms, makes the matching writer calls by
 * hand, and compares the bytes of both files built from each side. The table test gives a new
 * writer one short bad source per case and compares the start of the error text. The last test
 * covers a path that cannot be read.
 */
#include "render/testing/device_data_source.h"

#include <gtest/gtest.h>

#include <string>

#include "render/testing/device_data_writer.h"

namespace render::testing {
namespace {

// A source and the writer calls it stands for give the same pair.
TEST(DeviceDataSourceTest, SourceGivesTheSamePairAsTheWriterCalls) {
  // A raw string, so that sequences such as \" and \0 reach the parser as a backslash and a letter
  // and its own escape handling is what gets used.
  const char* source = R"(# a comment
header first "First"   # after a statement
header version "V:2.3.4"
header second "Second \"quoted\""
header format 0x500
cdd-header format 0x1FF
property 27 = 1 0x20 65535
property 35 = "A.DLL" ref(1, 2) empty stored(hex(01 02))
property-length 9

record 17 5
  a1 = 2100
  b1 = 2970
end
record 10 9 cdd
  name = "A4"
  code = 2
  sizeLink = 5
  r = 7
  s = 0x0102
end
record 11 1 file 7
  name = ref(2, 7, "ab")
  names1 = ["x" "yz"]
  names1 += [empty]
  fontData = hex(0001 02) u16(0x1234)*2 "A\0" u32(1)
  fontData += u8(255)
  rows = [text("N") u16(629) bool(1) i16(-2) i32(-3) u32(4) int(5) u8(6) f32(1.5) raw(9, hex(AA)*3) absent(10)]
end
record 9 2
  list521 = [{1 2 3 int(4) 5}, {6 7 8 text(ref(1, 9)) 10}]
  element = {1 2 3}
end
record 7 3
  element = {1 2 3 u16(4)}
  list517 = [{5 6 7 absent(2)}]
end
record 23 4
  list526 = [{1 2 3}]
end
record 21 5
  text = "K"
  rows = [{1 bool(0)} {2 text("v")}]
end
record 4 6 raw
  bytes = hex(FFEE) "\x01"
end
index 10 2 77 0xFFFFFFF0
)";
  DeviceDataWriter parsed;
  std::string error;
  // Stops the test here on failure: a half-filled writer would only add two long byte differences
  // to the real message.
  ASSERT_TRUE(ParseDeviceDataSource(source, parsed, error)) << error;

  DeviceDataWriter w;
  w.header = DdHeader{"First", "V:2.3.4", "Second \"quoted\"", 0x500};
  // Copied once the header is complete, just as cdd-header in the source starts from the header
  // lines above it.
  w.cddHeader = w.header;
  // 0x1FF lies just below the writer's lowest version threshold, 0x200, so records in the .cdd are
  // written without the gated fields, while those in the .ddd, at 0x500, have them all.
  w.cddHeader->formatVersion = 0x1FF;
  w.SetProperty(27, DdProperty::Ints({1, 0x20, 65535}));
  // Plain("A.DLL") is kept as six complemented bytes with its NUL, whereas Stored() keeps its two
  // bytes as they are.
  w.SetProperty(35, DdProperty::Texts({DdText::Plain("A.DLL"), DdText::Ref(1, 2), DdText::Empty(),
                                       DdText::Stored("\x01\x02")}));
  w.propertyBlockLengthField = 9;
  // The source gives no a2 and b2, which must come out as 0.
  w.Add(17, 5, DdSizes{2100, 2970, 0, 0});
  DdPaper paper;
  paper.name = DdText::Plain("A4");
  paper.code = 2;
  paper.sizeLink = 5;
  paper.r = 7;
  paper.s = 0x0102;
  w.Add(10, 9, paper, DdFile::Cdd);
  DdFont font;
  font.name = DdText::Ref(2, 7, "ab");
  font.names1 = {DdText::Plain("x"), DdText::Plain("yz"), DdText::Empty()};
  // The length 14 is 3 + 4 + 2 + 4 + 1 bytes and has to be given, because the data starts with a
  // NUL. The literal is split before "A" since \x12A would be read as one escape.
  font.fontData = std::string("\x00\x01\x02\x34\x12\x34\x12" "A\0" "\x01\x00\x00\x00" "\xFF", 14);
  font.rows = {DdValue::Text("N"),   DdValue::U16(629), DdValue::Bool(true), DdValue::I16(-2),
               DdValue::I32(-3),     DdValue::U32(4),   DdValue::Int(5),     DdValue::U8(6),
               DdValue::F32(1.5f),   DdValue::Raw(9, "\xAA\xAA\xAA"), DdValue::Absent(10)};
  // The record's bytes go into the .cdd, as for any file number but 2, and its index entry says 7.
  w.Add(11, 1, font, DdFile{7});
  w.Add(9, 2, DdListElement{{{{1, 2, 3, DdValue::Int(4)}, 5}, {{6, 7, 8, DdValue::Text(DdText::Ref(1, 9))}, 10}},
                            {1, 2, 3}});
  DdElementLists lists;
  lists.element = DdElem517{1, 2, 3, DdValue::U16(4)};
  lists.list517 = {DdElem517{5, 6, 7, DdValue::Absent(2)}};
  w.Add(7, 3, lists);
  w.Add(23, 4, DdListPair{{}, {{1, 2, 3}}});
  w.Add(21, 5, DdKeyedList{DdText::Plain("K"), {{1, DdValue::Bool(false)}, {2, DdValue::Text("v")}}});
  // Two pieces side by side, hex(FFEE) and "\x01", join into three bytes.
  w.Add(4, 6, DdRawFields{"\xFF\xEE\x01"});
  w.AddIndexEntry(10, 2, 77, 0xFFFFFFF0);

  // Whole files are compared, so a wrong length, offset or record order shows up as well as a
  // wrong field.
  EXPECT_EQ(parsed.Ddd(), w.Ddd());
  EXPECT_EQ(parsed.Cdd(), w.Cdd());
}

TEST(DeviceDataSourceTest, BadLinesAreRefusedWithTheirLineAndWhatIsWrong) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"header first \"x", "line 1: a quoted text is not closed"},
      {"\nheader colour \"x\"", "line 2: 'colour' is not a header field"},
      {"header format", "line 1: the line ends where a number should follow"},
      {"header format 12x", "line 1: '12x' is not a number"},
      {"header first \"a\\q\"", "line 1: unknown escape \\q"},
      {"print 1", "line 1: 'print' is not a statement"},
      {"property 42 = 1", "line 1: 42 is out of range 1 to 41"},
      {"property 27 = \"text\"", "line 1: device data: property 27 holds integers of 2 byte(s)"},
      {"property 5 = 256", "line 1: device data: property 5: a value too large"},
      {"record 2 1\nend", "line 1: no record kind 2"},
      {"record 17 70000", "line 1: 70000 is out of range 0 to 65535"},
      {"record 17 1 ddd", "line 1: 'ddd' after the record's id"},
      {"record 17 1\n  a1 = 1\n  a1 = 2\nend", "line 3: field 'a1' given twice"},
      {"record 17 1\n  width = 1\nend", "line 2: kind 17 has no field 'width' (a1, b1, a2, b2)"},
      {"record 17 1\n  a1 = 65536\nend", "line 2: 65536 is out of range 0 to 65535"},
      {"record 17 1\n  a1 += 1\nend", "line 2: += appends only to lists and byte fields"},
      {"record 10 1\n  name = A4\nend", "line 2: 'A4' is not a text"},
      {"record 10 1\n  name = \"A4\" \"A5\"\nend", "line 2: unexpected '\"A5\"' after the value"},
      {"record 5 1\n  listA = [1 2\nend", "line 2: the list is not closed by ']'"},
      {"record 14 1\n  value = float(1)\nend", "line 2: 'float' is not a typed value"},
      {"record 14 1\n  value = bool(2)\nend", "line 2: 2 is out of range 0 to 1"},
      {"record 18 1\n  data = hex(123)\nend", "line 2: hex(123): an odd number of digits"},
      {"record 18 1\n  data = hex(zz)\nend", "line 2: hex(zz): not hexadecimal digits"},
      {"record 18 1\n  data = u16(1) $\nend", "line 2: unexpected character '$'"},
      {"record 18 1\n  data = u64(1)\nend", "line 2: 'u64' is not a byte piece"},
      {"record 18 1\n  data = \"x\"*70000\nend", "line 3: the record of line 1: device data: more than 65535 bytes"},
      {"record 17 1\n  a1 = 1\n", "line 1: the record is not closed by 'end'"},
      {"record 17 1\nrecord 17 2\nend", "line 2: a record inside the record of line 1"},
      {"end", "line 1: 'end' without a record"},
      {"index 2 2 1 0", "line 1: device data: no record kind 2"},
  };
  for (const auto& c : cases) {
    DeviceDataWriter w;
    std::string error;
    EXPECT_FALSE(ParseDeviceDataSource(c.source, w, error)) << c.source;
    // Compares only as many characters as the case gives, so an expected text may stop early: "a
    // value too large" also matches a message that goes on with the number of bytes.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.source << "\n -> " << error;
  }
}

TEST(DeviceDataSourceTest, AMissingFileIsNamed) {
  DeviceDataWriter w;
  std::string error;
  EXPECT_FALSE(LoadDeviceDataSource("/nonexistent/devdata.txt", w, error));
  EXPECT_EQ(error, "/nonexistent/devdata.txt: cannot be read");
}

}  // namespace
}  // namespace render::testing
