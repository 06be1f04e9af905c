/*
 * Exercises the heap text helpers and the model mask helpers with small fixed inputs. The
 * fixture's test system is a member, so it exists before SetUp runs the DLL entry point. The mask
 * test works on plain numbers and does without the fixture.
 */
#include "jobmon/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/testing/test_system.h"
#include "jobmon/model_mask.h"
#include "jobmon/monitor_state.h"

namespace jobmon {
namespace {

class TextHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  compat::testing::TestSystem sys_;
};

TEST_F(TextHelpersTest, BuffersGrowAndShrinkOnTheHeap) {
  HeapBuffer<BYTE> buf;
  DWORD len = 0;
  ASSERT_TRUE(AppendBytes(buf, len, "abc", 3));
  ASSERT_TRUE(AppendBytes(buf, len, "defg", 4));
  ASSERT_EQ(len, 7u);
  EXPECT_EQ(std::memcmp(buf.get(), "abcdefg", 7), 0);
  DropFront(buf, len, 2);
  ASSERT_EQ(len, 5u);
  EXPECT_EQ(std::memcmp(buf.get(), "cdefg", 5), 0);
  // More than the 5 bytes left, so the block itself must go, not just the length.
  DropFront(buf, len, 9);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(buf, nullptr);

  // Starts out null, so the first append also checks that null counts as an empty text.
  HeapText text;
  ASSERT_TRUE(AppendText(text, "@PJL "));
  ASSERT_TRUE(AppendText(text, "INFO"));
  EXPECT_STREQ(text.get(), "@PJL INFO");
  EXPECT_STREQ(FindChar(text.get(), 'I'), "INFO");
  EXPECT_EQ(FindChar(text.get(), 'z'), nullptr);
}

TEST_F(TextHelpersTest, ConversionsAndCompares) {
  // Fixes what CP_ACP means: in 1252 the accented letter is the single byte 0xE9.
  sys_->setAnsiCodePage(1252);
  HeapText ansi = WideToAnsiText(u"Caf\u00e9");
  ASSERT_NE(ansi, nullptr);
  EXPECT_STREQ(ansi.get(), "Caf\xe9");
  HeapWideText wide = Utf8ToWideText("Caf\xc3\xa9");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide.get()), u"Caf\u00e9");
  HeapWideText copy = CopyWideText(u"Printer A");
  EXPECT_EQ(std::u16string(copy.get()), u"Printer A");
  EXPECT_EQ(CopyText(nullptr), nullptr);
  EXPECT_EQ(CompareBytes("abc", "abd", 3), 'c' - 'd');
  // Bytes must be taken as unsigned: 255 - 1 is 0xfe, while signed ones would give -1 - 1 = -2.
  EXPECT_EQ(CompareBytes("\xff", "\x01", 1), 0xfe);
  EXPECT_EQ(CompareBytes("abc", "abd", 2), 0);
}

TEST(ModelMaskTest, HalvesAreComparedApart) {
  EXPECT_TRUE(MasksShareBit(0x1, 0x3));
  EXPECT_TRUE(MasksShareBit(0x100000000ull, 0x300000000ull));
  // Bit 0 and bit 32 hold the same place in their halves, yet must not match.
  EXPECT_FALSE(MasksShareBit(0x1, 0x100000000ull));
  EXPECT_TRUE(MasksDiffer(0x1, 0x100000001ull));
  EXPECT_FALSE(MasksDiffer(0x5, 0x5));
  DWORD words[2];
  StoreMask(0x1122334455667788ull, words);
  // The low half comes first in the stored pair.
  EXPECT_EQ(words[0], 0x55667788u);
  EXPECT_EQ(words[1], 0x11223344u);
}

}  // namespace
}  // namespace jobmon
