// The job-data block's collector: the layout of the items and their
// padding, a block built once per change, items refused, and buffers wiped
// before they are freed.
#include "ui/docevents/render_send_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/docevents/secret_memory.h"
#include "ui/testing/job_data_block_reader.h"

namespace {

using sheetui::CRenderSendData;
using sheetui::testing::JobDataItem;
using sheetui::testing::ReadJobDataBlock;
using sheetui::testing::ReadLe32;

std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(RenderSendDataTest, ItemsArePaddedToFourBytesBehindTheHeader) {
  CRenderSendData data;
  // The returned count is the data size as given, without padding: 5 for "abcde", although the
  // block spends 8 bytes on it.
  EXPECT_EQ(data.AddItem(4098, 5, "abcde"), 5u);
  EXPECT_EQ(data.AddItem(8193, 8, "12345678"), 8u);
  EXPECT_EQ(data.AddItem(8195, 1, "z"), 1u);
  uint32_t size = 0;
  const BYTE* block = nullptr;
  // 72 is a 20-byte header, 44 bytes of items and an 8-byte end mark of -1 and 0.
  ASSERT_EQ(data.Build(&size, &block), 72u);
  EXPECT_EQ(size, 72u);
  EXPECT_EQ(static_cast<int32_t>(ReadLe32(block)), -2);
  EXPECT_EQ(ReadLe32(block + 4), 12u);
  EXPECT_EQ(ReadLe32(block + 8), 0x10000u);
  EXPECT_EQ(ReadLe32(block + 12), 3u);
  // The 24 is three item heads of 8 bytes each (id and size); the data follows padded, 5 to 8, 8
  // as it is, 1 to 4.
  EXPECT_EQ(ReadLe32(block + 16), 44u);  // 24 + 8 + 8 + 4
  // The items in the order they came, each at a multiple of 4.
  EXPECT_EQ(ReadLe32(block + 20), 4098u);
  EXPECT_EQ(ReadLe32(block + 24), 5u);
  EXPECT_EQ(std::memcmp(block + 28, "abcde", 5), 0);
  // The second item starts at 20 + 8 + 8 = 36, behind the padded "abcde"; the third at 36 + 16 =
  // 52, with its data at 60.
  EXPECT_EQ(ReadLe32(block + 36), 8193u);
  EXPECT_EQ(ReadLe32(block + 52), 8195u);
  EXPECT_EQ(block[60], 'z');
  EXPECT_EQ(static_cast<int32_t>(ReadLe32(block + 64)), -1);
  EXPECT_EQ(ReadLe32(block + 68), 0u);

  std::vector<JobDataItem> items;
  std::string error;
  ASSERT_TRUE(ReadJobDataBlock(block, size, items, error)) << error;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].data, Bytes("abcde"));
  EXPECT_EQ(items[1].data, Bytes("12345678"));
  EXPECT_EQ(items[2].data, Bytes("z"));
}

TEST(RenderSendDataTest, ABlockIsBuiltAgainOnlyAfterAnItemCame) {
  CRenderSendData data;
  data.AddItem(1, 3, "abc");
  uint32_t size = 0, again = 0;
  const BYTE* first = nullptr;
  const BYTE* second = nullptr;
  data.Build(&size, &first);
  // A copy of the bytes, because equal pointers alone would not show that the second call left the
  // contents as they were.
  const std::vector<BYTE> bytes(first, first + size);
  data.Build(&again, &second);
  EXPECT_EQ(second, first);
  EXPECT_EQ(again, size);
  EXPECT_EQ(std::vector<BYTE>(second, second + again), bytes);
  data.AddItem(2, 4, "defg");
  data.Build(&again, &second);
  // Four data bytes need no padding, so the new item adds its 8-byte head and 4 bytes. From here
  // on only the new pointer is read, since the rebuild may have released the first block.
  EXPECT_EQ(again, size + 12);
  std::vector<JobDataItem> items;
  std::string error;
  ASSERT_TRUE(ReadJobDataBlock(second, again, items, error)) << error;
  EXPECT_EQ(items.size(), 2u);
}

TEST(RenderSendDataTest, NothingIsAddedOrBuiltWithoutData) {
  CRenderSendData data;
  uint32_t size = 7;
  const BYTE* block = nullptr;
  EXPECT_EQ(data.Build(&size, &block), 0u) << "no item";
  EXPECT_EQ(data.AddItem(1, 0, "x"), 0u);
  EXPECT_EQ(data.AddItem(1, 4, nullptr), 0u);
  // Only two bytes lie behind this pointer, so the size has to be refused before anything is
  // copied. With the 8-byte head, the header and the end mark the sum passes 32 bits.
  EXPECT_EQ(data.AddItem(1, 0xFFFFFFF0u, "x"), 0u) << "a block past 32-bit sizes";
  EXPECT_EQ(data.itemCount(), 0u);
  EXPECT_EQ(data.Build(&size, &block), 0u);
  data.AddItem(1, 1, "x");
  EXPECT_EQ(data.Build(nullptr, &block), 0u);
  EXPECT_EQ(data.Build(&size, nullptr), 0u);
  // The refused calls left nothing behind: 20 + 8 + 4 + 8 = 40, the single byte padded to 4.
  EXPECT_EQ(data.Build(&size, &block), 40u);
}

// Every buffer released through the wipe, and whether all were zeros.
struct Released {
  // The counters are static because the hook is a plain function pointer and can carry no object;
  // each test that uses them has to reset them first.
  static inline size_t buffers = 0;
  static inline size_t nonZero = 0;
  static void Hook(const BYTE* bytes, size_t size) {
    ++buffers;
    for (size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
  }
};

TEST(RenderSendDataTest, TheCollectorsBuffersAreWipedBeforeTheyAreFreed) {
  Released::buffers = Released::nonZero = 0;
  sheetui::SetSecretReleaseHookForTesting(&Released::Hook);
  {
    // The inner scope ends the collector's life while the hook is still set, so the buffers its
    // destructor releases are counted too.
    CRenderSendData data;
    data.AddItem(4098, 6, "123456");
    data.AddItem(8193, 3, "pin");
    uint32_t size = 0;
    const BYTE* block = nullptr;
    data.Build(&size, &block);
    data.AddItem(8195, 1, "x");
    data.Build(&size, &block);  // the first block goes
  }
  sheetui::SetSecretReleaseHookForTesting(nullptr);
  EXPECT_EQ(Released::buffers, 5u) << "two blocks and three items";
  EXPECT_EQ(Released::nonZero, 0u);
}

}  // namespace
