/*
 * Checks the encoder byte by byte: a test emits through the fixture's PDEV and compares what was
 * printed with bytes written out by hand or built beside the call. The table tests call Restart()
 * before each row, so that a comparison covers that row's output alone. The later tests turn to
 * the channel's limits: refused pass-through input, a nearly full buffer, a closed channel and a
 * sink that fails.
 */
#include "render/pclxl/stream_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/pclxl/output_channel.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace render {
namespace {

using testing::Bytes;
using testing::Concat;

class StreamEncoderTest : public testing::PclXlStreamTest {};

// An array of `n` bytes whose values show their place.
std::vector<BYTE> Counting(size_t n) {
  std::vector<BYTE> bytes(n);
  // The values wrap at 256, so byte 256 is 0 again; a lost or swapped byte still shows in the
  // comparison.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i);
  return bytes;
}

// The rows stand on both sides of each width switch: attribute ids and data lengths at 255 and
// 256, and a box with 255 and then 256 as its largest coordinate. The numbers can be checked by
// hand: 600 is 0x0258, so 58 02, and 1.5f is 0x3FC00000, so 00 00 C0 3F.
TEST_F(StreamEncoderTest, TokensAreTheirTagAndPayloadLowByteFirst) {
  struct Case {
    const char* name;
    // A callable per row lets calls with different parameter lists share one table and one loop.
    std::function<int(RenderPdev*)> emit;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"comment abc", [](RenderPdev* p) { return EmitComment(p, "abc"); },
       Bytes({0xC8, 0xC0, 0x03, 0x61, 0x62, 0x63, 0xF8, 0x81, 0x47})},
      {"empty comment", [](RenderPdev* p) { return EmitComment(p, ""); }, Bytes({0xC8, 0xC0, 0x00, 0xF8, 0x81, 0x47})},
      {"attribute 0x81", [](RenderPdev* p) { return EmitAttributeId(p, 0x81); }, Bytes({0xF8, 0x81})},
      {"attribute 255", [](RenderPdev* p) { return EmitAttributeId(p, 255); }, Bytes({0xF8, 0xFF})},
      {"attribute 256", [](RenderPdev* p) { return EmitAttributeId(p, 256); }, Bytes({0xF9, 0x00, 0x01})},
      {"attribute 0x1234", [](RenderPdev* p) { return EmitAttributeId(p, 0x1234); }, Bytes({0xF9, 0x34, 0x12})},
      {"ubyte", [](RenderPdev* p) { return EmitUByteValue(p, 0x7F); }, Bytes({0xC0, 0x7F})},
      {"uint16", [](RenderPdev* p) { return EmitUInt16Value(p, 600); }, Bytes({0xC1, 0x58, 0x02})},
      {"sint16", [](RenderPdev* p) { return EmitSInt16Value(p, -2); }, Bytes({0xC3, 0xFE, 0xFF})},
      {"real32", [](RenderPdev* p) { return EmitReal32Value(p, 1.5f); }, Bytes({0xC5, 0x00, 0x00, 0xC0, 0x3F})},
      {"ubyte xy", [](RenderPdev* p) { return EmitUByteXY(p, 1, 2); }, Bytes({0xD0, 0x01, 0x02})},
      {"uint16 xy", [](RenderPdev* p) { return EmitUInt16XY(p, 600, 1200); }, Bytes({0xD1, 0x58, 0x02, 0xB0, 0x04})},
      {"sint16 xy", [](RenderPdev* p) { return EmitSInt16XY(p, -1, 300); }, Bytes({0xD3, 0xFF, 0xFF, 0x2C, 0x01})},
      {"real32 xy", [](RenderPdev* p) { return EmitReal32XY(p, 210.0f, -1.0f); },
       Bytes({0xD5, 0x00, 0x00, 0x52, 0x43, 0x00, 0x00, 0x80, 0xBF})},
      {"ubyte box", [](RenderPdev* p) { return EmitUByteBox(p, 1, 2, 3, 4); }, Bytes({0xE0, 1, 2, 3, 4})},
      {"box 0 0 255 255", [](RenderPdev* p) { return EmitBox(p, 0, 0, 255, 255); }, Bytes({0xE0, 0, 0, 0xFF, 0xFF})},
      {"box 0 0 256 10", [](RenderPdev* p) { return EmitBox(p, 0, 0, 256, 10); },
       Bytes({0xE3, 0, 0, 0, 0, 0x00, 0x01, 0x0A, 0x00})},
      {"box -1 0 10 10", [](RenderPdev* p) { return EmitBox(p, -1, 0, 10, 10); },
       Bytes({0xE3, 0xFF, 0xFF, 0, 0, 0x0A, 0x00, 0x0A, 0x00})},
      {"data length 255", [](RenderPdev* p) { return EmitDataLength(p, 255); }, Bytes({0xFB, 0xFF})},
      {"data length 256", [](RenderPdev* p) { return EmitDataLength(p, 256); }, Bytes({0xFA, 0x00, 0x01, 0x00, 0x00})},
      {"data length 0x12345678", [](RenderPdev* p) { return EmitDataLength(p, 0x12345678); },
       Bytes({0xFA, 0x78, 0x56, 0x34, 0x12})},
      {"embedded 3", [](RenderPdev* p) { return EmitEmbeddedData(p, 3, "xyz"); }, Bytes({0xFB, 0x03, 'x', 'y', 'z'})},
      {"uint16 array", [](RenderPdev* p) {
         // The two bytes of 0x0102 differ, so a high-byte-first writer would fail here; 0xFFFE has
         // its top bit set and must pass through unchanged.
         const WORD v[] = {0x0102, 0xFFFE};
         return EmitUInt16Array(p, 2, v);
       },
       Bytes({0xC9, 0xC0, 0x02, 0x02, 0x01, 0xFE, 0xFF})},
      {"sint16 array", [](RenderPdev* p) {
         // A negative and a positive element: -3 is 0xFFFD, while 5 needs a zero high byte.
         const int16_t v[] = {-3, 5};
         return EmitSInt16Array(p, 2, v);
       },
       Bytes({0xCB, 0xC0, 0x02, 0xFD, 0xFF, 0x05, 0x00})},
      {"stream name", [](RenderPdev* p) { return EmitStreamName(p); },
       Bytes({0xC8, 0xC1, 0x05, 0x00, 0x4D, 0x41, 0x43, 0x52, 0x4F})},
      {"begin stream", [](RenderPdev* p) { return EmitBeginStream(p); },
       Bytes({0xC8, 0xC1, 0x05, 0x00, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5B})},
      {"read stream", [](RenderPdev* p) { return EmitReadStream(p, 0x12345); },
       Bytes({0xC2, 0x45, 0x23, 0x01, 0x00, 0xF8, 0x8C, 0x5C})},
      {"exec stream", [](RenderPdev* p) { return EmitExecStream(p); },
       Bytes({0xC8, 0xC1, 0x05, 0x00, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5E})},
  };
  for (const Case& c : cases) {
    // All rows fail at the same two expectations below, so the name is what tells them apart in
    // the report.
    SCOPED_TRACE(c.name);
    Restart();
    // The answer and the bytes are checked apart: a call that prints correctly but reports failure
    // must not pass.
    EXPECT_EQ(c.emit(Pdev()), 0);
    EXPECT_EQ(Printed(), c.bytes);
  }
}

// The head is compared separately from the data, as 255 gives C0 FF and 256 gives C1 00 01. The
// 3000-byte row, 0x0BB8, also sends an array through the channel that cannot fit its 2048-byte
// buffer at once.
TEST_F(StreamEncoderTest, AnArrayLengthIsAUByteUpTo255AndAUInt16From256) {
  struct Case {
    WORD count;
    std::vector<BYTE> head;
  } cases[] = {
      {0, Bytes({0xC8, 0xC0, 0x00})},
      {255, Bytes({0xC8, 0xC0, 0xFF})},
      {256, Bytes({0xC8, 0xC1, 0x00, 0x01})},
      {3000, Bytes({0xC8, 0xC1, 0xB8, 0x0B})},  // longer than the channel's buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Restart();
    // For the row of 0 the vector is empty and data() may be null, which EmitUByteArray accepts
    // with a zero count.
    const std::vector<BYTE> data = Counting(c.count);
    EXPECT_EQ(EmitUByteArray(Pdev(), c.count, data.data()), 0);
    EXPECT_EQ(Printed(), Concat(c.head, data));
  }
  // The switch goes by elements and not by bytes: 255 words keep the one-byte count although they
  // fill 510 bytes.
  for (WORD count : {WORD{255}, WORD{256}}) {
    SCOPED_TRACE(count);
    Restart();
    std::vector<WORD> values(count);
    std::vector<BYTE> expected = count < 256 ? Bytes({0xC9, 0xC0, static_cast<int>(count)})
                                             : Bytes({0xC9, 0xC1, count & 0xFF, count >> 8});
    for (WORD i = 0; i < count; ++i) {
      // 257 is 0x0101, so both bytes of element i equal i and show its place. The largest, 255 *
      // 257 = 65535, still fits a WORD. Byte order cannot show here; the token table covers it.
      values[i] = static_cast<WORD>(i * 257);
      expected.push_back(static_cast<BYTE>(values[i]));
      expected.push_back(static_cast<BYTE>(values[i] >> 8));
    }
    EXPECT_EQ(EmitUInt16Array(Pdev(), count, values.data()), 0);
    EXPECT_EQ(Printed(), expected);
  }
}

// The input holds one byte more than its count of 5. The X must stay out of the stream, and the
// answer is the count, not 0.
TEST_F(StreamEncoderTest, PassThroughWritesItsHeadAndTheCountedBytes) {
  const std::vector<BYTE> input = Bytes({0x05, 0x00, 'h', 'e', 'l', 'l', 'o', 'X'});
  EXPECT_EQ(EmitPassThrough(Pdev(), static_cast<DWORD>(input.size()), input.data()), 5);
  EXPECT_EQ(Printed(), Bytes({0xBF, 0xFA, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}));
}

// Each row breaks one condition. The second claims 4 bytes where 5 - 2 = 3 are there; the last has
// a low byte of 0, so a reader that ignored the high byte would see 0 and not 256.
TEST_F(StreamEncoderTest, PassThroughRefusesACountOfNothingOrPastTheInput) {
  struct Case {
    std::vector<BYTE> input;
    DWORD inputSize;
  } cases[] = {
      {Bytes({0x00, 0x00, 'a'}), 3},        // nothing counted
      {Bytes({0x04, 0x00, 'a', 'b', 'c'}), 5},  // 4 > 5 - 2
      {Bytes({0x01}), 1},                    // no room for the count
      {Bytes({0x00, 0x01, 'a'}), 3},         // 256: the high byte counts
  };
  for (const Case& c : cases) {
    Restart();
    EXPECT_EQ(EmitPassThrough(Pdev(), c.inputSize, c.input.data()), -1);
    // A refusal must come before the head is written, since PassThrough and a length without data
    // would spoil the stream.
    EXPECT_TRUE(Printed().empty());
  }
  // A size of 4 would be acceptable, so only the null pointer can cause this refusal.
  EXPECT_EQ(EmitPassThrough(Pdev(), 4, nullptr), -1);
}

TEST_F(StreamEncoderTest, PassThroughWithTheBufferNearlyFullFlushesItsHeadAsOneUnit) {
  // This leaves five free bytes in the buffer of 2048, one too few for the six-byte head.
  const std::vector<BYTE> waiting = Counting(kOutputBufferSize - 5);
  ASSERT_EQ(WriteStreamBytes(Channel(), static_cast<DWORD>(waiting.size()), waiting.data()), 2043);
  const std::vector<BYTE> input = Bytes({0x02, 0x00, 'o', 'k'});
  EXPECT_EQ(EmitPassThrough(Pdev(), 4, input.data()), 2);
  // The waiting 2043 bytes go out first and the head follows whole; a head written byte by byte
  // could have been split into 5 and 1.
  EXPECT_EQ(WriteSizes(), (std::vector<DWORD>{2043, 6}));
  EXPECT_EQ(Printed(), Concat(waiting, Bytes({0xBF, 0xFA, 0x02, 0x00, 0x00, 0x00, 'o', 'k'})));
}

TEST_F(StreamEncoderTest, NothingIsWrittenIntoAClosedChannel) {
  ASSERT_EQ(SetOutputMode(Channel(), kOutputClosed), 0);
  // Also a valid pass-through input: the count is 2 and 4 - 2 bytes follow. The -1 expected below
  // can therefore come only from the closed channel.
  const BYTE data[4] = {2, 0, 1, 2};
  const WORD words[1] = {1};
  const std::function<int(RenderPdev*)> calls[] = {
      [](RenderPdev* p) { return EmitComment(p, "x"); },
      [](RenderPdev* p) { return EmitAttributeId(p, 300); },
      [](RenderPdev* p) { return EmitUByteValue(p, 1); },
      [](RenderPdev* p) { return EmitReal32XY(p, 1, 1); },
      [](RenderPdev* p) { return EmitBox(p, 0, 0, 300, 1); },
      [&](RenderPdev* p) { return EmitUByteArray(p, 2, data); },
      [&](RenderPdev* p) { return EmitUInt16Array(p, 1, words); },
      [](RenderPdev* p) { return EmitDataLength(p, 70000); },
      [&](RenderPdev* p) { return EmitEmbeddedData(p, 2, data); },
      [&](RenderPdev* p) { return EmitPassThrough(p, 4, data); },
      [](RenderPdev* p) { return EmitBeginStream(p); },
      [](RenderPdev* p) { return EmitReadStream(p, 10); },
      [](RenderPdev* p) { return EmitExecStream(p); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(Pdev()), -1);
  // Looked at once, after all the calls, so a byte that got out of any of them fails the test.
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(StreamEncoderTest, AFailedWriteFailsTheToken) {
  // The sink fails: a token that does not fit the buffer reports it.
  FailPrinterWrites(0);
  const std::vector<BYTE> waiting = Counting(kOutputBufferSize);
  // Filling the buffer exactly succeeds even with a failing sink, because nothing has to be
  // delivered yet.
  ASSERT_EQ(WriteStreamBytes(Channel(), static_cast<DWORD>(waiting.size()), waiting.data()), 2048);
  // The comment's first byte finds no room and forces a delivery; that failure has to climb
  // through EmitUByteArray to EmitComment's answer.
  EXPECT_EQ(EmitComment(Pdev(), "abc"), -1);
}

}  // namespace
}  // namespace render
