/*
 * Checks how the device's status block and the values in it are read. A StatusBlockBuilder puts
 * numbers at byte offsets and turns the bytes into text; DecodeStatusBlock must give them back as
 * fields or refuse the text. The other tests call the decoders and lookup functions directly with
 * literal inputs and expected results. No state passes from one test to another.
 */
#include "jobmon/status/device_status_block.h"

#include <gtest/gtest.h>

#include "jobmon/testing/status_block_helpers.h"

namespace jobmon {
namespace {

using testing::StatusBlockBuilder;

TEST(StatusBlockTest, FieldsAreBigEndianAtUnalignedOffsets) {
  StatusBlockBuilder b;
  // Values such as 0x0107 at odd offset 15 have unequal bytes, so a little-endian read would give
  // 0x0701 and fail.
  b.U32(0, 172).U16(4, 0x0102).U16(6, 0x0304).U32(8, 0x0A0B0C0D).U8(13, 2).U8(14, 4).U16(15, 0x0107);
  // Supply words lie two bytes apart (toner[0] at 17, toner[3] at 17 + 3 * 2 = 23), tray entries
  // six (trays[0] at 42, trays[2] at 42 + 2 * 6 = 54).
  b.U16(17, 0x7700).U16(23, 0x7F00).U16(31, 0x1234).U16(33, 0x0003).U16(35, 0x0004).U16(42, 0xC042);
  b.U32(44, 0xDEADBEEF).U16(54, 0x8001).U16(66, 0x2001).U16(68, 0x4003).U32(70, 0x11223344).U16(74, 0x0506);
  b.U8(77, 1).U8(78, 64).U8(79, 9);
  DeviceStatusBlock s;
  ASSERT_TRUE(DecodeStatusBlock(b.Text() + ";MORE", &s));
  EXPECT_EQ(s.rawStatus, 172u);
  EXPECT_EQ(s.hwErrorClass, 0x0102);
  EXPECT_EQ(s.hwErrorCode, 0x0304);
  EXPECT_EQ(s.hwErrorDetail, 0x0A0B0C0Du);
  // No call above writes format, so 18 is what a plain builder's block decodes to.
  EXPECT_EQ(s.format, 18);
  EXPECT_EQ(s.jobState, 2);
  EXPECT_EQ(s.memory, 4);
  EXPECT_EQ(s.cover, 0x0107);
  EXPECT_EQ(s.toner[0], 0x7700);
  EXPECT_EQ(s.toner[3], 0x7F00);
  EXPECT_EQ(s.drum[3], 0x1234);
  EXPECT_EQ(s.periodicState, 3);
  EXPECT_EQ(s.periodicWord, 4);
  EXPECT_EQ(s.trays[0].word, 0xC042);
  EXPECT_EQ(s.trays[0].extra, 0xDEADBEEFu);
  EXPECT_EQ(s.trays[2].word, 0x8001);
  EXPECT_EQ(s.currentFeeder, 0x2001);
  EXPECT_EQ(s.options, 0x4003);
  EXPECT_EQ(s.paperJam, 0x11223344u);
  EXPECT_EQ(s.jamZone, 0x0506);
  EXPECT_EQ(s.consumables, 1);
  EXPECT_EQ(s.blockSizeKb, 64);
  EXPECT_EQ(s.freeBlocks, 9);
  EXPECT_EQ(s.trayIndex, kNoTrayIndex);
}

TEST(StatusBlockTest, MalformedTextsAreRefused) {
  const std::string good = StatusBlockBuilder().Text();
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  // A stray character is accepted before a group of four but spoils the block as its second or
  // fourth character. The last field above sits at offset 79, so a block needs 80 bytes and 79 are
  // refused.
  const Case cases[] = {
      {"whole block", good, true},
      {"a skipped character before a group", "*" + good, true},
      {"a bad second character", good.substr(0, 1) + "*" + good.substr(2), false},
      {"padding inside", good.substr(0, 3) + "=" + good.substr(4), false},
      {"one byte short", StatusBlockBuilder().Size(79).Text(), false},
      {"empty", "", false},
      {"only the header", StatusBlockBuilder().Size(13).Text(), false},
  };
  for (const Case& c : cases) {
    DeviceStatusBlock s;
    EXPECT_EQ(DecodeStatusBlock(c.text, &s), c.ok) << c.what;
  }
}

TEST(StatusBlockTest, Base64OfAFullValue) {
  std::vector<BYTE> out;
  ASSERT_TRUE(DecodeBase64NoPad(std::string(128, 'A'), &out));
  EXPECT_EQ(out.size(), 96u);
  // The vector still holds 96 bytes from the call before, so comparing it whole shows that the
  // decoder replaces the contents.
  ASSERT_TRUE(DecodeBase64NoPad("TWFu", &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "Man");
  ASSERT_TRUE(DecodeBase64NoPad("TWE", &out));  // no padding: two bytes
  EXPECT_EQ(std::string(out.begin(), out.end()), "Ma");
}

// Each range boundary of the raw status map.
TEST(StatusBlockTest, RawStatusMapRanges) {
  // Pairs of raw status and mapped status. Neighbours with the same status, such as 89 and 97 with
  // 41, are the two ends of a range; 98 starts the next.
  const std::pair<DWORD, DWORD> cases[] = {
      {0, 7},     {64, 7},    {65, 12},  {66, 7},   {68, 13},  {69, 22},  {73, 7},   {74, 4},   {75, 9},
      {88, 9},    {89, 41},   {97, 41},  {98, 19},  {116, 19}, {117, 14}, {132, 14}, {133, 13}, {141, 13},
      {142, 21},  {146, 21},  {147, 23}, {148, 24}, {149, 25}, {150, 26}, {151, 22}, {152, 27}, {153, 22},
      {154, 14},  {161, 14},  {162, 16}, {166, 10}, {170, 39}, {171, 29}, {172, 28}, {173, 39}, {174, 46},
      {176, 38},  {177, 58},  {178, 33}, {179, 34}, {180, 35}, {186, 36}, {189, 34}, {190, 36}, {198, 7},
      {200, 54},  {204, 58},  {207, 41}, {209, 44}, {211, 4},  {212, 46}, {217, 44}, {218, 56}, {220, 49},
      {224, 58},  {228, 27},  {229, 52}, {230, 50}, {236, 52}, {237, 58}, {243, 41}, {244, 44}, {245, 58},
      {255, 58},  {256, 0},   {257, 0xFFFF},
  };
  for (auto [raw, status] : cases) EXPECT_EQ(MapRawStatus(raw), status) << raw;
}

TEST(StatusBlockTest, TrayTables) {
  EXPECT_EQ(FindTrayMedia(2).paperSize, 9);
  EXPECT_EQ(FindTrayMedia(2).width, 2970);
  EXPECT_EQ(FindTrayMedia(25).orientation, 1u);
  EXPECT_EQ(FindTrayMedia(33).mediaSize, 10015u);
  // A miss still yields a row, so callers have to look at values such as paperSize -1. Code 33 has
  // its own mediaSize, while 34 gives the same 10000 as here.
  const TrayMediaRow& none = FindTrayMedia(0);
  EXPECT_EQ(none.paperSize, -1);
  EXPECT_EQ(none.mediaSize, 10000u);
  EXPECT_EQ(none.orientation, 3u);
  EXPECT_EQ(FindTrayMedia(34).mediaSize, 10000u);
  EXPECT_EQ(FindTrayPaperType(2).typeByte, 42);
  EXPECT_EQ(FindTrayPaperType(2).mediaType, 32);
  EXPECT_EQ(FindTrayPaperType(31).typeByte, 40);
  EXPECT_EQ(FindTrayPaperType(0).typeByte, 15);
  EXPECT_EQ(FindTrayPaperType(0).mediaType, 0);
}

TEST(StatusBlockTest, SupplyEncodings) {
  EXPECT_EQ(SupplyRemain(0x7700, true), 254);
  EXPECT_EQ(SupplyRemain(0x7700, false), 119);
  EXPECT_EQ(SupplyRemain(0x7F00, true), 255);
  EXPECT_EQ(SupplyRemain(0xB200, true), 0x32);  // bit 15 is not part of it
  // The high byte can change what the low byte means: 0x0003 gives 0, but 0x7703 gives 6.
  const std::pair<WORD, BYTE> toner[] = {{0x0000, 1}, {0x0001, 10}, {0x0002, 255}, {0x0003, 0}, {0x0004, 3},
                                         {0x0005, 10}, {0x0008, 11}, {0x0010, 12}, {0x0080, 7}, {0x7703, 6},
                                         {0x7701, 17}};
  for (auto [w, v] : toner) EXPECT_EQ(TonerSupplyError(w), v) << std::hex << w;
  struct DrumCase {
    WORD word;
    BYTE trayIndex;
    BYTE value;
  };
  // The tray index counts too: 0x0001 gives 2 with index 0 and 10 with 255.
  const DrumCase drum[] = {{0x0000, 255, 1},  {0x0001, 0, 2},    {0x0001, 255, 10}, {0x0002, 0, 255},
                           {0x0003, 0, 0},    {0x0004, 0, 16},   {0x0011, 0, 11},   {0x0021, 0, 12},
                           {0x0010, 0, 1},    {0x0041, 0, 7},    {0x0081, 0, 5},    {0x7703, 0, 6}};
  for (const DrumCase& c : drum) EXPECT_EQ(DrumSupplyError(c.word, c.trayIndex), c.value) << std::hex << c.word;
  // Not initialized and used for several calls, so each call must write all four bytes; otherwise
  // the 16 and 2 of the second would show in the third.
  BYTE out[4];
  PeriodicChangeBytes(2, 4, out);
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{0, 10, 0, 0}));
  PeriodicChangeBytes(4, 1, out);
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{0, 16, 2, 0}));
  PeriodicChangeBytes(7, 6, out);  // past the table: no code
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{0, 0, 0, 0}));
  ConsumablesBytes(1, out);
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{9, 255, 255, 255}));
}

}  // namespace
}  // namespace jobmon
