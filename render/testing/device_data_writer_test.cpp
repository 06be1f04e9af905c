// The writer's bytes against the files' layout. Every expected offset and
// byte here is worked out by hand from the layout, not asked of the writer.
#include "render/testing/device_data_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace render::testing {
namespace {

uint32_t Byte(const std::string& b, size_t at) { return static_cast<unsigned char>(b.at(at)); }
uint32_t Le16(const std::string& b, size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
std::string Hex(const std::string& b, size_t at, size_t n) {
  std::string s;
  static const char* digits = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[Byte(b, at + i) >> 4];
    s += digits[Byte(b, at + i) & 15];
  }
  return s;
}

// With no property set, properties 1 to 41 take 95 bytes: the integers of a
// fixed count (ids 1, 2, 4 to 12, 15, 16, 23 to 26, 40, 41: 2+4+2+1+4+1+4+4
// +2+4+4+4+2+1+2+2+4+2+2 = 51), the 16-bit counts of ids 3, 14, 27, 28, 34,
// 35, 36, 39 (16) and the 16-bit lengths of the one element of ids 13, 17 to
// 22, 29 to 33, 37, 38 (14 elements, 28): 51 + 16 + 28 = 95.
constexpr uint32_t kEmptyPropertyLength = 95;

TEST(DeviceDataWriterTest, HeaderFieldsSitAtTheirOffsetsInBothFiles) {
  DeviceDataWriter w;
  w.header.firstDescription = "First";
  w.header.versionText = "V:2.10.305";
  w.header.secondDescription = "Second";
  w.header.formatVersion = 0x01020304;
  for (const std::string& file : {w.Ddd(), w.Cdd()}) {
    EXPECT_EQ(file.substr(0, 6), std::string("First\0", 6));
    EXPECT_EQ(file.substr(0x40, 11), std::string("V:2.10.305\0", 11));
    EXPECT_EQ(Hex(file, 0x58, 4), "00 00 00 00");
    EXPECT_EQ(Hex(file, 0x5C, 4), "01 02 03 04");  // most significant byte first
    EXPECT_EQ(file.substr(0x60, 7), std::string("Second\0", 7));
    EXPECT_EQ(file.substr(0xA0, 0x40), std::string(0x40, '\0'));
  }
  EXPECT_EQ(w.Cdd().size(), 0xE0u);  // a .cdd without records is its header

  // A .cdd header of its own; a text as long as its field has no NUL.
  w.cddHeader = DdHeader{std::string(64, 'x'), "V:1.2.3", "Other", 0x400};
  const std::string cdd = w.Cdd();
  EXPECT_EQ(cdd.substr(0, 64), std::string(64, 'x'));
  EXPECT_EQ(cdd.substr(0x40, 8), std::string("V:1.2.3\0", 8));
  EXPECT_EQ(Hex(cdd, 0x5C, 4), "00 00 04 00");
  EXPECT_EQ(Hex(w.Ddd(), 0x5C, 4), "01 02 03 04");
}

TEST(DeviceDataWriterTest, PropertyZeroIsTheByteLengthOfTheOthers) {
  DeviceDataWriter w;
  EXPECT_EQ(Le32(w.Ddd(), 0xE0), kEmptyPropertyLength);

  // Property 27: a count and three 16-bit values (+6); property 35: a count
  // and two text elements of 2 + 13 bytes each (+30).
  w.SetProperty(27, DdProperty::Ints({0x0102, 0x0304, 0xFFFF}));
  w.SetProperty(35, DdProperty::Texts({DdText::Plain("KPSMPRES.DLL"), DdText::Plain("KPSAMPLE.DLL")}));
  const std::string ddd = w.Ddd();
  EXPECT_EQ(Le32(ddd, 0xE0), kEmptyPropertyLength + 6 + 30);

  // Property 27 begins after ids 1 to 26: 2+4+2+2+1+4+1+4+4+2+4+4+2+2+4+2
  // (ids 1 to 16) + 12 (17 to 22) + 1+2+2+4 (23 to 26) = 65 bytes.
  const size_t p27 = 0xE4 + 65;
  EXPECT_EQ(Hex(ddd, p27, 8), "03 00 02 01 04 03 FF FF");
  // Property 35 begins after ids 27 to 34: 8 + 2 (28) + 10 (29 to 33) + 2 (34).
  const size_t p35 = p27 + 8 + 2 + 10 + 2;
  EXPECT_EQ(Le16(ddd, p35), 2u);
  EXPECT_EQ(Le16(ddd, p35 + 2), 13u);
  EXPECT_EQ(Byte(ddd, p35 + 4), static_cast<uint32_t>(static_cast<unsigned char>(~'K')));
  EXPECT_EQ(Byte(ddd, p35 + 4 + 12), 0xFFu);  // the complemented NUL
  EXPECT_EQ(Le16(ddd, p35 + 17), 13u);

  // A wrong length can be written on purpose; the block stays where it is.
  w.propertyBlockLengthField = 7;
  EXPECT_EQ(Le32(w.Ddd(), 0xE0), 7u);
  EXPECT_EQ(w.Ddd().substr(0xE4), ddd.substr(0xE4));
}

TEST(DeviceDataWriterTest, DirectorySlotPointsAtTheKindsIndexAndTheIndexAtTheRecords) {
  DeviceDataWriter w;
  w.Add(17, 70, DdSizes{2100, 2970, 2100, 2970});
  w.Add(10, 9, DdPaper{DdText::Plain("A4"), 9, 70, 0, 70, 0, 0, 0, 0, 0});
  w.Add(10, 1, DdPaper{DdText::Plain("Letter"), 1, 70, 0, 70, 0, 0, 0, 0, 0}, DdFile::Cdd);
  const std::string ddd = w.Ddd();
  const std::string cdd = w.Cdd();

  const uint32_t directory = kEmptyPropertyLength + 0xEA;
  EXPECT_EQ(Hex(ddd, kEmptyPropertyLength + 0xE4, 6), "00 00 00 00 00 00");
  // Kind 10 is slot 8 of the order 3, 4, 5, 6, 17, 7, 8, 9, 10.
  const uint32_t slot10 = directory + 8 * 7;
  EXPECT_EQ(Hex(ddd, slot10, 3), "00 00 00");
  // The indexes follow the 161-byte directory in slot order: slots 0 to 7
  // hold one record of kind 17 (slot 4), so kind 10's index is 8 heads of 6
  // bytes and one entry of 7 further on.
  const uint32_t indexes = directory + 161;
  const uint32_t y10 = indexes + 8 * 6 + 7;
  EXPECT_EQ(Le32(ddd, slot10 + 3), y10);
  EXPECT_EQ(Le32(ddd, directory + 4 * 7 + 3), indexes + 4 * 6);  // kind 17
  EXPECT_EQ(Le32(ddd, directory + 22 * 7 + 3), indexes + 22 * 6 + 3 * 7);  // kind 25, empty

  // The .ddd's records follow the 23 indexes (23 heads and 3 entries).
  const uint32_t records = indexes + 23 * 6 + 3 * 7;
  EXPECT_EQ(Le16(ddd, y10 + 4), 2u);
  EXPECT_EQ(Hex(ddd, y10 + 6, 3), "02 09 00");                // file 2, id 9
  EXPECT_EQ(Le32(ddd, y10 + 9), records + 6 + 8);             // after the kind-17 record
  EXPECT_EQ(Hex(ddd, y10 + 13, 3), "00 01 00");               // file 0, id 1
  EXPECT_EQ(Le32(ddd, y10 + 16), 0xE0u);                      // first record of the .cdd
  EXPECT_EQ(Hex(ddd, records, 6 + 8), "00 00 00 00 46 00 34 08 9A 0B 34 08 9A 0B");
  EXPECT_EQ(Hex(cdd, 0xE0, 6), "00 00 00 00 01 00");
  EXPECT_EQ(ddd.size(), records + 14 + 6 + (2 + 3) + 1 + 3 * 2 + 2 * 2 + 1 + 2 + 2);  // R, fourth link, S at 0x2000

  // The offset queries agree with the hand-made ones.
  EXPECT_EQ(w.DirectorySlotOffset(10), slot10);
  EXPECT_EQ(w.IndexOffset(10), y10);
  EXPECT_EQ(w.IndexEntryOffset(10, 2), y10 + 13);
  EXPECT_EQ(w.RecordOffset(DdRecordRef{1}), records + 14);
  EXPECT_EQ(w.RecordOffset(DdRecordRef{2}), 0xE0u);
  EXPECT_EQ(w.RecordFile(DdRecordRef{2}), DdFile::Cdd);
}

TEST(DeviceDataWriterTest, TextsAreComplementedWithTheirNulAndReferencesEndInZero) {
  struct Case {
    const char* what;
    DdText text;
    const char* bytes;  // the 16-bit length, then the stored bytes
  } cases[] = {
      {"plain", DdText::Plain("A4"), "03 00 BE CB FF"},
      {"empty plain", DdText::Plain(""), "01 00 FF"},
      {"zero length", DdText::Empty(), "00 00"},
      {"reference", DdText::Ref(1, 0x1234), "06 00 00 01 00 34 12 00"},
      {"reference, longer filler", DdText::Ref(2, 7, "ab"), "07 00 61 62 02 00 07 00 00"},
      {"reference, too short", DdText::Ref(1, 5, ""), "05 00 01 00 05 00 00"},
  };
  for (const auto& c : cases) {
    DeviceDataWriter w;
    const auto r = w.Add(25, 3, DdTwoTexts{c.text, DdText::Empty()});
    const std::string ddd = w.Ddd();
    const uint32_t at = w.RecordFieldsOffset(r);
    const size_t n = (std::string(c.bytes).size() + 1) / 3;
    EXPECT_EQ(Hex(ddd, at, n), c.bytes) << c.what;
    EXPECT_EQ(ddd.size(), at + n + 2) << c.what;  // then the empty second text
  }
}

TEST(DeviceDataWriterTest, TypedValuesAndListsCarryTheirSizes) {
  struct Case {
    const char* what;
    DdValue value;
    const char* bytes;  // type, 16-bit size, value
  } cases[] = {
      {"boolean", DdValue::Bool(true), "01 01 00 01"},
      {"signed 32-bit (10)", DdValue::Int(-2), "0A 04 00 FE FF FF FF"},
      {"text", DdValue::Text("ab"), "06 03 00 9E 9D FF"},
      {"unsigned 16-bit", DdValue::U16(0x1234), "03 02 00 34 12"},
      {"float", DdValue::F32(1.0f), "07 04 00 00 00 80 3F"},
      {"absent", DdValue::Absent(10), "0A 00 00"},
      {"size changed", DdValue::Int(1).WithSize(9), "0A 09 00 01 00 00 00"},
  };
  for (const auto& c : cases) {
    DeviceDataWriter w;
    // Kind 22's list of form 527: {32-bit length of the rest, count, values}.
    const auto r = w.Add(22, 1, DdValueList{0, 0, 0, 0, 0, 0, 0, {}, {c.value}});
    const std::string ddd = w.Ddd();
    // Seven values (2+2+1+2+1+2+2 bytes), then the empty text list {2, 0}.
    const uint32_t list = w.RecordFieldsOffset(r) + 12 + 6;
    const size_t n = (std::string(c.bytes).size() + 1) / 3;
    EXPECT_EQ(Hex(ddd, w.RecordFieldsOffset(r) + 12, 6), "02 00 00 00 00 00") << c.what;
    EXPECT_EQ(Le32(ddd, list), 2 + n) << c.what;
    EXPECT_EQ(Le16(ddd, list + 4), 1u) << c.what;
    EXPECT_EQ(Hex(ddd, list + 6, n), c.bytes) << c.what;
  }
}

TEST(DeviceDataWriterTest, TrayListLengthCoversCountAndElements) {
  DeviceDataWriter w;
  const auto r = w.Add(5, 1, DdTray{DdText::Plain("T"), 70, 0x0102, {1, 2, 3}, {}, 0, {}});
  const std::string ddd = w.Ddd();
  const uint32_t at = w.RecordFieldsOffset(r) + 4 + 2 + 2;  // name (2 + 2), size link, code
  EXPECT_EQ(Hex(ddd, at, 12), "08 00 00 00 03 00 01 00 02 00 03 00");
  EXPECT_EQ(Hex(ddd, at + 12, 6), "02 00 00 00 00 00");  // list B, empty
}

// The fields a format version adds, at the end of a record: bytes written
// after the ungated fields.
TEST(DeviceDataWriterTest, GatedFieldsFollowTheFormatVersionOfTheFileThatHoldsTheRecord) {
  const DdPaper paper{DdText::Plain("P"), 5, 1, 2, 3, 4, 5, 0x66, 0x0707, 0x0808};
  const DdTray tray{DdText::Plain("T"), 1, 2, {}, {}, 0x55, DdText::Plain("S")};
  struct Case {
    uint32_t version;
    uint16_t kind;
    const char* tail;  // after the ungated fields; "" when none
  } cases[] = {
      {0x1FF, 10, ""},
      {0x200, 10, "66 07 07"},
      {0x4FF, 10, "66 07 07"},
      {0x500, 10, "66 07 07 08 08"},
      {0x1FF, 5, ""},
      {0x200, 5, "55"},
      {0x400, 5, "55 02 00 AC FF"},
  };
  // Ungated: paper name (2 + 2), code, three links, P, Q = 15 bytes; tray
  // name (4), size link, code, two empty lists (6 each) = 20 bytes.
  for (const auto& c : cases) {
    for (DdFile file : {DdFile::Ddd, DdFile::Cdd}) {
      DeviceDataWriter w;
      w.header.formatVersion = file == DdFile::Ddd ? c.version : 0x2000;
      w.cddHeader = w.header;
      w.cddHeader->formatVersion = file == DdFile::Cdd ? c.version : 0x1FF;
      const auto r = c.kind == 10 ? w.Add(10, 1, paper, file) : w.Add(5, 1, tray, file);
      const std::string bytes = file == DdFile::Ddd ? w.Ddd() : w.Cdd();
      const size_t ungated = w.RecordFieldsOffset(r) + (c.kind == 10 ? 15 : 20);
      const std::string tail = c.tail;
      const size_t n = tail.empty() ? 0 : (tail.size() + 1) / 3;
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at 0x" << std::hex << c.version
                                        << (file == DdFile::Ddd ? " in the .ddd" : " in the .cdd"));
      ASSERT_EQ(bytes.size(), ungated + n);
      if (n) {
        EXPECT_EQ(Hex(bytes, ungated, n), tail);
      }
    }
  }
  // The ungated paper fields themselves.
  DeviceDataWriter w;
  const auto r = w.Add(10, 1, paper);
  EXPECT_EQ(Hex(w.Ddd(), w.RecordFieldsOffset(r), 15), "02 00 AF FF 05 01 00 02 00 03 00 04 00 05 00");
}

TEST(DeviceDataWriterTest, FontTextListsGiveTheirLengthsBeforeTheirTexts) {
  DeviceDataWriter w;
  w.header.formatVersion = 0x400;
  DdFont font;
  font.name = DdText::Plain("C");
  font.secondName = DdText::Empty();
  font.names1 = {DdText::Plain("a"), DdText::Plain("bc")};
  font.skipped = "zz";
  font.fontData = std::string("\x01\x02\x03", 3);
  font.value = 0x0A0B;
  font.rows = {DdValue::U8(4)};
  const auto r = w.Add(11, 1, font);
  const std::string ddd = w.Ddd();
  EXPECT_EQ(Hex(ddd, w.RecordFieldsOffset(r), 46),
            "02 00 BC FF "                          // name
            "00 00 "                                // second name, empty
            "0B 00 00 00 02 00 02 00 03 00 9E FF 9D 9C FF "  // names1: length 2+2*2+5, count, lengths, texts
            "02 00 00 00 00 00 "                    // names2, empty
            "02 00 7A 7A "                          // skipped bytes
            "03 00 00 00 01 02 03 "                 // font data
            "0B 0A "                                // value
            "01 00 08 01 00 04");                   // one item row
  EXPECT_EQ(ddd.size(), w.RecordFieldsOffset(r) + 46);
}

TEST(DeviceDataWriterTest, MalformedPiecesAreWrittenAsGiven) {
  DeviceDataWriter w;
  const auto raw = w.Add(17, 5, DdRawFields{"\x01\x02"});
  w.Add(17, 5, DdSizes{1, 2, 3, 4});  // the same id again
  w.AddIndexEntry(17, 2, 6, 0xFFFFFF00);
  const std::string ddd = w.Ddd();
  const uint32_t y = w.IndexOffset(17);
  EXPECT_EQ(Le16(ddd, y + 4), 3u);
  EXPECT_EQ(Hex(ddd, y + 6, 3), "02 05 00");
  EXPECT_EQ(Hex(ddd, y + 13, 3), "02 05 00");
  EXPECT_EQ(Hex(ddd, y + 20, 7), "02 06 00 00 FF FF FF");
  EXPECT_EQ(Hex(ddd, w.RecordOffset(raw), 8), "00 00 00 00 05 00 01 02");
  EXPECT_EQ(w.RecordOffset(DdRecordRef{1}), w.RecordOffset(raw) + 8);
}

TEST(DeviceDataWriterTest, RefusesWhatTheLayoutCannotHold) {
  DeviceDataWriter w;
  EXPECT_THROW(w.SetProperty(0, DdProperty::Int(1)), std::invalid_argument);
  EXPECT_THROW(w.SetProperty(42, DdProperty::Int(1)), std::invalid_argument);
  EXPECT_THROW(w.SetProperty(27, DdProperty::Texts({DdText::Plain("x")})), std::invalid_argument);
  EXPECT_THROW(w.SetProperty(35, DdProperty::Ints({1})), std::invalid_argument);
  EXPECT_THROW(w.SetProperty(1, DdProperty::Ints({1, 2})), std::invalid_argument);
  EXPECT_THROW(w.SetProperty(5, DdProperty::Int(256)), std::invalid_argument);
  EXPECT_THROW(w.Add(10, 1, DdTray{}), std::invalid_argument);
  EXPECT_THROW(w.Add(2, 1, DdRawFields{}), std::invalid_argument);
  EXPECT_THROW(w.Add(18, 1, DdAttachment{std::string(0x10000, 'x')}), std::invalid_argument);
  DdFont manyNames;
  manyNames.names1.resize(0x10000);
  EXPECT_THROW(w.Add(11, 1, manyNames), std::invalid_argument);
  EXPECT_EQ(w.Ddd(), DeviceDataWriter().Ddd());  // nothing refused was kept
}

TEST(DeviceDataWriterTest, WritePairWritesBothFiles) {
  DeviceDataWriter w;
  w.Add(18, 1, DdAttachment{"data"}, DdFile::Cdd);
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kp_device_data_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(w.WritePair(folder, "PAIR"));
  auto read = [&](const char* name) {
    std::ifstream f(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(read("PAIR.ddd"), w.Ddd());
  EXPECT_EQ(read("PAIR.cdd"), w.Cdd());
  EXPECT_FALSE(w.WritePair(folder / "missing", "PAIR"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace render::testing
