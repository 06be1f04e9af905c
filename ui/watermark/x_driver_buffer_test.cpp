// The drivers' output buffer: its growth, its NUL and its record layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/watermark/x_driver.h"
#include "ui/watermark/x_driver_ps.h"

namespace {

using Kppf::AppendXDriverBuffer;
using Kppf::CreateXDriverBuffer;
using Kppf::XDriverBufferPtr;

TEST(XDriverBufferTest, ANewBufferHoldsNothingAndANul) {
  XDriverBufferPtr buffer;
  ASSERT_TRUE(CreateXDriverBuffer(buffer));
  EXPECT_EQ(buffer->used, 0u);
  EXPECT_EQ(buffer->capacity, 1024u);
  EXPECT_EQ(buffer->Data()[0], 0);
  EXPECT_EQ(buffer->RecordSize(), 1036u);
  // A second call keeps the buffer.
  const Kppf::XDriverBuffer* first = buffer.get();
  ASSERT_TRUE(CreateXDriverBuffer(buffer));
  EXPECT_EQ(buffer.get(), first);
}

TEST(XDriverBufferTest, GrowsWhenTheDataWouldFillTheFreeSpace) {
  struct Case {
    std::vector<uint32_t> appends;
    uint32_t capacity;
  };
  const Case cases[] = {
      {{1023}, 1024},           // below the free space: no growth
      {{1024}, 3072},           // 1024 + 1024 + 1024
      {{1023, 1}, 2048},        // free space 1: twice the capacity
      {{2500}, 4096},           // 1024 + 2048 + 1024
      {{0}, 1024},              // nothing
      {{3000, 3000}, 8192},     // 4096, then twice 4096 (more than 4096 + 2048 + 1024)
  };
  for (const Case& c : cases) {
    XDriverBufferPtr buffer;
    ASSERT_TRUE(CreateXDriverBuffer(buffer));
    std::string expected;
    for (uint32_t n : c.appends) {
      const std::string bytes(n, static_cast<char>('a' + expected.size() % 26));
      ASSERT_TRUE(AppendXDriverBuffer(buffer, bytes.data(), n));
      expected += bytes;
    }
    EXPECT_EQ(buffer->capacity, c.capacity) << ::testing::PrintToString(c.appends);
    EXPECT_EQ(buffer->used, expected.size());
    EXPECT_EQ(buffer->Text(), expected);
    EXPECT_EQ(buffer->Data()[buffer->used], 0);
    // The record: used and capacity, then the data.
    uint32_t used = 0, capacity = 0;
    std::memcpy(&used, buffer->Record(), 4);
    std::memcpy(&capacity, buffer->Record() + 4, 4);
    EXPECT_EQ(used, expected.size());
    EXPECT_EQ(capacity, c.capacity);
    EXPECT_EQ(buffer->Record() + 8, buffer->Data());
  }
}

// Many small pieces (a page of image tiles) grow the buffer a few times,
// not once per piece.
TEST(XDriverBufferTest, GrowthDoublesTheCapacity) {
  XDriverBufferPtr buffer;
  const std::string piece(1000, 'x');
  int grown = 0;
  uint32_t capacity = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(AppendXDriverBuffer(buffer, piece.data(), 1000));
    if (buffer->capacity != capacity) ++grown;
    capacity = buffer->capacity;
  }
  EXPECT_EQ(buffer->used, 1000000u);
  EXPECT_LE(grown, 12);
}

TEST(XDriverBufferTest, AGrowthPast32BitsIsRefusedAndKeepsTheData) {
  XDriverBufferPtr buffer;
  ASSERT_TRUE(AppendXDriverBuffer(buffer, "abc", 3));
  const char unused = 0;
  // The lengths are refused before the bytes are read.
  EXPECT_FALSE(AppendXDriverBuffer(buffer, &unused, 0xFFFFFC00u));
  EXPECT_FALSE(AppendXDriverBuffer(buffer, &unused, 0xFFFFFFFFu));
  EXPECT_EQ(buffer->Text(), "abc");
  EXPECT_EQ(buffer->capacity, 1024u);
  EXPECT_FALSE(AppendXDriverBuffer(buffer, nullptr, 5));
  EXPECT_EQ(buffer->used, 3u);
}

// Reserving, writing in place and committing grow and fill the buffer as
// one append of the same bytes does.
TEST(XDriverBufferTest, AReservedWriteIsAnAppend) {
  const std::vector<uint32_t> lengths = {1, 1022, 1, 1024, 2500, 3000, 3000, 7, 70000};
  XDriverBufferPtr appended, reserved;
  ASSERT_TRUE(CreateXDriverBuffer(appended));
  for (uint32_t n : lengths) {
    const std::string bytes(n, static_cast<char>('a' + n % 26));
    ASSERT_TRUE(AppendXDriverBuffer(appended, bytes.data(), n));
    BYTE* at = Kppf::ReserveXDriverBuffer(reserved, n);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at, reserved->Data() + reserved->used);
    std::memcpy(at, bytes.data(), n);
    Kppf::CommitXDriverBuffer(*reserved, n);
    EXPECT_EQ(reserved->capacity, appended->capacity) << n;
    EXPECT_EQ(reserved->used, appended->used);
    EXPECT_EQ(reserved->Data()[reserved->used], 0);
  }
  EXPECT_EQ(reserved->Text(), appended->Text());
  // A length past 32 bits is refused and the buffer kept.
  const Kppf::XDriverBuffer* before = reserved.get();
  EXPECT_EQ(Kppf::ReserveXDriverBuffer(reserved, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(reserved.get(), before);
  EXPECT_EQ(reserved->Text(), appended->Text());
}

TEST(XDriverBufferTest, AttachingEmptiesTheSinkAndWritesAppend) {
  Kppf::XDriverSink sink;
  ASSERT_TRUE(AppendXDriverBuffer(sink.m_buffer, "old", 3));
  Kppf::CXDriverPS driver;
  driver.AttachBuffer(&sink);
  EXPECT_EQ(sink.m_buffer->used, 0u);
  EXPECT_EQ(sink.m_buffer->Data()[0], 0);
  EXPECT_TRUE(driver.WriteString("one "));
  EXPECT_TRUE(driver.WriteString(""));
  EXPECT_TRUE(driver.WriteBytes("two", 3));
  EXPECT_TRUE(driver.WriteBytes(nullptr, 3));
  EXPECT_TRUE(driver.WriteBytes("x", 0));
  EXPECT_EQ(sink.m_buffer->Text(), "one two");
  // A sink without a buffer gets one.
  Kppf::XDriverSink empty;
  driver.AttachBuffer(&empty);
  ASSERT_TRUE(empty.m_buffer);
  EXPECT_EQ(empty.m_buffer->capacity, 1024u);
  // Without a sink a write has nowhere to go.
  driver.AttachBuffer(nullptr);
  EXPECT_FALSE(driver.WriteString("lost"));
}

}  // namespace
