#include "render/entry/device_font_data.h"

#include <gtest/gtest.h>

#include <string>

#include "render/testing/device_font_helpers.h"

namespace {

using render::DeviceFontWidthTable;
using render::GetDeviceFontCharWidth;
using render::kNoDeviceFontWidth;
using render::ParseDeviceFontHeader;
using render::testing::DeviceFontSpec;
using render::testing::MakeDeviceFontData;

// A parsed table over its own copy of the block.
struct Parsed {
  explicit Parsed(std::string data) : bytes(std::move(data)) {
    const auto* base = reinterpret_cast<const BYTE*>(bytes.data()) + 6;
    EXPECT_EQ(ParseDeviceFontHeader(base, &table, static_cast<DWORD>(bytes.size() - 6)), 0);
  }
  WORD Width(WORD code) { return GetDeviceFontCharWidth(&table, code); }
  std::string bytes;
  DeviceFontWidthTable table{};
};

// A double-byte font: single-byte codes 0x20..0x22 in the extent table,
// double-byte codes in the pair table, the range table and the range-array
// table.
DeviceFontSpec DoubleByteFont() {
  DeviceFontSpec s;
  s.charSet = 0x80;
  s.first = 0x20;
  s.last = 0x22;
  s.extent = {500, 510, 520};
  s.pairs = {{0x8140, 1000}, {0x8150, 0x8000}, {0x8160, 0xFFFF}, {0x8200, 900}, {0x9000, 800}};
  s.ranges = {{0x8150, 0x815F, 700}, {0x8150, 0x8170, 650}};
  s.arrays = {{0x8160, 0x8163, {11, 12, 13, 14}}, {0x8300, 0x8301, {21, 22}}};
  return s;
}

TEST(DeviceFontWidthTest, LooksUpEachTableInTurn) {
  Parsed font(MakeDeviceFontData(DoubleByteFont()));
  struct Case {
    WORD code;
    WORD width;
  };
  const Case cases[] = {
      {0x20, 500}, {0x22, 520},        // the extent table, from the first character
      {0x8140, 1000}, {0x9000, 800},   // the pair table's first and last code
      {0x8200, 900},                   // and one inside it
      {0x8150, 700},                   // 0x8000 in the pair table: the first range that holds it
      {0x8165, 650},                   // not in the pair table: the range table
      {0x8160, 650},                   // 0xFFFF in the pair table: the range table
      {0x8301, 22},                    // only in the range-array table
      {0x8400, kNoDeviceFontWidth},    // nowhere
      {0x10, kNoDeviceFontWidth},      // below first, no table has it
  };
  for (const Case& c : cases) EXPECT_EQ(font.Width(c.code), c.width) << std::hex << c.code;
  EXPECT_EQ(font.table.ok, 1);
}

TEST(DeviceFontWidthTest, RangeArrayAfterAPairWidthWithTheTopBitSet) {
  DeviceFontSpec s = DoubleByteFont();
  s.ranges.clear();
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.Width(0x8150), kNoDeviceFontWidth);
  EXPECT_EQ(font.Width(0x8162), 13);
}

TEST(DeviceFontWidthTest, ACodeInsideFirstToLastHasNoWidthWithoutAnExtentTable) {
  DeviceFontSpec s = DoubleByteFont();
  s.extent.clear();
  s.pairs = {{0x21, 400}};
  s.ranges = {{0x20, 0x22, 300}};
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.Width(0x21), kNoDeviceFontWidth);
  EXPECT_EQ(font.Width(0x20), kNoDeviceFontWidth);
}

TEST(DeviceFontWidthTest, APairTableOfOneEntryFindsIt) {
  DeviceFontSpec s = DoubleByteFont();
  s.pairs = {{0x8AAA, 777}};
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.Width(0x8AAA), 777);
  EXPECT_EQ(font.Width(0x8AA9), kNoDeviceFontWidth);
  EXPECT_EQ(font.Width(0x8AAB), kNoDeviceFontWidth);
}

TEST(DeviceFontWidthTest, AFontWithoutExtensionHasNoWidthOutsideItsRange) {
  DeviceFontSpec s;
  s.extent.assign(0x7E - 0x20 + 1, 600);
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.Width(0x41), 600);
  EXPECT_EQ(font.Width(0x7F), kNoDeviceFontWidth);
  EXPECT_EQ(font.Width(0x8140), kNoDeviceFontWidth);
  EXPECT_EQ(font.table.extensionOffset, 0);
  EXPECT_EQ(font.table.pairCount, 0);
}

TEST(DeviceFontWidthTest, ReadsPastTheDataYieldZeroAndClearTheOkFlag) {
  // The extent table's last entries cut off: the widths that are missing
  // read 0, the lookup still answers.
  DeviceFontSpec s;
  s.first = 0x20;
  s.last = 0x7E;
  s.extent = {600, 610};
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.Width(0x21), 610);
  EXPECT_EQ(font.table.ok, 1);
  EXPECT_EQ(font.Width(0x7E), 0);
  EXPECT_EQ(font.table.ok, 0);
  // The next lookup starts afresh.
  EXPECT_EQ(font.Width(0x20), 600);
  EXPECT_EQ(font.table.ok, 1);
}

TEST(DeviceFontWidthTest, ATruncatedPairTableFindsNothingPastTheEnd) {
  DeviceFontSpec s = DoubleByteFont();
  s.ranges.clear();
  s.arrays.clear();
  std::string bytes = MakeDeviceFontData(s);
  bytes.resize(bytes.size() - 8);  // the last two pairs gone
  Parsed font(bytes);
  EXPECT_EQ(font.Width(0x8140), 1000);
  EXPECT_EQ(font.Width(0x9000), kNoDeviceFontWidth);
}

TEST(DeviceFontWidthTest, NullArgumentsAndAnEmptyLimit) {
  DeviceFontWidthTable table{};
  EXPECT_EQ(ParseDeviceFontHeader(nullptr, &table, 10), -1);
  const BYTE byte = 0;
  EXPECT_EQ(ParseDeviceFontHeader(&byte, nullptr, 10), -1);
  EXPECT_EQ(GetDeviceFontCharWidth(nullptr, 0x41), kNoDeviceFontWidth);
  // A limit of 0 reads nothing at all.
  const std::string bytes = MakeDeviceFontData(DoubleByteFont());
  ASSERT_EQ(ParseDeviceFontHeader(reinterpret_cast<const BYTE*>(bytes.data()) + 6, &table, 0), 0);
  EXPECT_EQ(table.ok, 0);
  EXPECT_EQ(table.faceText, nullptr);
  EXPECT_EQ(table.fontId, -1);
  EXPECT_EQ(GetDeviceFontCharWidth(&table, 0x8140), kNoDeviceFontWidth);
}

TEST(DeviceFontHeaderTest, TextsAndFontId) {
  struct Case {
    std::string id;
    SHORT expected;
  };
  const Case cases[] = {{"1A", 0x1A}, {"ff", 0xFF}, {"7FFF", 0x7FFF}, {"12G", -1}, {"", -1}, {"0", 0}};
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.face = "Face";
    s.second = "Second";
    s.id = c.id;
    Parsed font(MakeDeviceFontData(s));
    EXPECT_EQ(font.table.fontId, c.expected) << c.id;
    ASSERT_NE(font.table.faceText, nullptr);
    EXPECT_EQ(std::string(font.table.faceText), "Face");
    ASSERT_NE(font.table.secondText, nullptr);
    EXPECT_EQ(std::string(font.table.secondText), "Second");
  }
  DeviceFontSpec s;
  s.noId = true;
  EXPECT_EQ(Parsed(MakeDeviceFontData(s)).table.fontId, -1);
}

TEST(DeviceFontHeaderTest, TextsThatRunPastTheDataAreNull) {
  DeviceFontSpec s;
  s.face = "Face";
  s.second = "Second";
  s.noId = true;
  std::string bytes = MakeDeviceFontData(s);
  // The second text loses its NUL: only the face text is whole.
  bytes.pop_back();
  Parsed cut(bytes);
  ASSERT_NE(cut.table.faceText, nullptr);
  EXPECT_EQ(cut.table.secondText, nullptr);
  // A face offset past the end: both null.
  bytes[45] = static_cast<char>(0xF0);
  bytes[46] = static_cast<char>(0xFF);
  Parsed past(bytes);
  EXPECT_EQ(past.table.faceText, nullptr);
  EXPECT_EQ(past.table.secondText, nullptr);
}

TEST(DeviceFontHeaderTest, HeaderFieldsOfTheTable) {
  DeviceFontSpec s = DoubleByteFont();
  s.pitchAndFamily = 0x31;
  s.averageWidth = 480;
  Parsed font(MakeDeviceFontData(s));
  EXPECT_EQ(font.table.proportional, 1);
  EXPECT_EQ(font.table.averageWidth, 480);
  EXPECT_EQ(font.table.first, 0x20);
  EXPECT_EQ(font.table.last, 0x22);
  EXPECT_EQ(font.table.metricsOffset, 81);  // stored as 0
  EXPECT_EQ(font.table.pairCount, 5);
  EXPECT_EQ(font.table.rangeCount, 2);
  EXPECT_EQ(font.table.arrayCount, 2);
}

TEST(IntHypotTest, SmallestIntegerNotBelowTheLength) {
  struct Case {
    LONG a, b;
    ULONG expected;
  };
  const Case cases[] = {{3, 4, 5},         {1, 1, 2},     {0, -7, 7},    {-9, 0, 9},      {0, 0, 0},
                        {-3, -4, 5},       {5, 12, 13},   {5, 11, 13},   {1000, 1, 1001}, {16, 16, 23},
                        {INT32_MIN, 0, 2147483648u},      {INT32_MIN, INT32_MIN, 3037000500u}};
  for (const Case& c : cases) EXPECT_EQ(render::IntHypot(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

}  // namespace
