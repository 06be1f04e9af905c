// The image decoders over hand-made data, and the blocks of hand-made
// images collected and decoded, with the faults of each.
#include "host/pclxl_reader/pclxl_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost::pclxl {
namespace {

using testing::Bytes;
using testing::Piece;

using Rows = std::vector<std::vector<uint8_t>>;

// A control byte n below 0x80 copies the n + 1 bytes after it, and one above 0x80 repeats the next
// byte 257 - n times. So 0x02 takes 3 literals, 0xFE (254) gives 3 copies and 0x81 (129) gives
// 128, the longest run of either kind. 0x80 uses up only itself: in 80 00 'q' the 00 is already
// the next control byte, a literal run of one. Empty input succeeds with empty output.
TEST(PackBitsTest, DecodesLiteralAndRepeatRuns) {
  struct Case {
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {
      {{0x02, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {{0xFE, 'x'}, {'x', 'x', 'x'}},
      {{0x81, 'z'}, std::vector<uint8_t>(128, 'z')},
      {{0x7F, 0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,
        21,   22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
        43,   44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,
        65,   66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,
        87,   88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108,
        109,  110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127},
       [] {
         // The expected bytes 0 to 127 are the same as those after the 0x7F, so a run that is one
         // byte short or long shows up in the comparison.
         std::vector<uint8_t> v;
         for (int i = 0; i < 128; ++i) v.push_back(static_cast<uint8_t>(i));
         return v;
       }()},
      {{0x80}, {}},  // 128 is nothing
      {{0x80, 0x00, 'q'}, {'q'}},
      {{0x00, 'a', 0xFF, 'b'}, {'a', 'b', 'b'}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(DecodePackBits(c.in, out, error)) << error;
    EXPECT_EQ(out, c.out);
  }
}

// The byte named in the message is the position of the run's control byte. In the last case the
// run 00 'a' fills bytes 0 and 1, so the 0x7F at byte 2 is at fault, wanting 0x7F + 1 = 128 bytes
// where none are left.
TEST(PackBitsTest, RefusesRunsPastTheEnd) {
  struct Case {
    std::vector<uint8_t> in;
    const char* says;
  };
  const Case cases[] = {{{0x02, 'a'}, "a literal run of 3 bytes at input byte 0 passes the end"},
                        {{0xFE}, "a repeat run at input byte 0 has no byte to repeat"},
                        {{0x00, 'a', 0x7F}, "a literal run of 128 bytes at input byte 2 passes the end"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(DecodePackBits(c.in, out, error));
    // Only a part of the message has to match, so the decoder may put more text around it.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Each row starts with a two-byte count of its command bytes. A command holds the number of
// replaced bytes less one in its top three bits and, in the low five, the distance from the end of
// the previous replacement. Bytes that no command touches come from the row above, and for the
// first row they are zero.
TEST(DeltaRowTest, DecodesRowsAgainstTheSeedRow) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    size_t rowBytes;
    size_t rows;
    bool bigEndian;
    Rows out;
  };
  // Byte 290 is 31 + 255 + 4. Low bits of 31 say that more offset bytes follow, and an offset byte
  // of 255 says that one more follows it, so 1F FF 04 reaches 290 and the 77 after them is the
  // data.
  std::vector<uint8_t> far(300, 0);
  far[290] = 0x77;
  // In the third row of the first case, 00 11 writes byte 0 and leaves the position at 1. Then 01
  // 22 skips one byte and writes byte 2, so the AA at byte 1 survives from the row above. 0xE0 is
  // 7 << 5, eight bytes at offset 0, the most that one command can replace.
  const Case cases[] = {
      {"two bytes at offset 1, an empty row repeats the seed, then two one-byte commands",
       // length 3: (2-1)<<5 | 1, AA BB; length 0; length 4: 0x00 11, 0x01 22 (offset from the end of the last)
       {0x03, 0x00, 0x21, 0xAA, 0xBB, 0x00, 0x00, 0x04, 0x00, 0x00, 0x11, 0x01, 0x22},
       4,
       3,
       false,
       {{0, 0xAA, 0xBB, 0}, {0, 0xAA, 0xBB, 0}, {0x11, 0xAA, 0x22, 0}}},
      {"lengths high byte first", {0x00, 0x03, 0x21, 0xAA, 0xBB}, 4, 1, true, {{0, 0xAA, 0xBB, 0}}},
      {"eight bytes in one command",
       {0x09, 0x00, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8},
       8,
       1,
       false,
       {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"an offset of 31 + 255 + 4", {0x04, 0x00, 0x1F, 0xFF, 0x04, 0x77}, 300, 1, false, {far}},
      {"an offset of exactly 31", {0x03, 0x00, 0x1F, 0x00, 0x09}, 32, 1, false, {[] {
         // An offset of exactly 31 still needs its extra offset byte, here 00. Without it the
         // decoder would take the data byte 09 as a further offset.
         std::vector<uint8_t> v(32, 0);
         v[31] = 9;
         return v;
       }()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rows out;
    std::string error;
    ASSERT_TRUE(DecodeDeltaRows(c.in, c.rowBytes, c.rows, c.bigEndian, out, error)) << error;
    EXPECT_EQ(out, c.out);
  }
}

// The limits checked are the row's width, the row's own command bytes and the whole input. 0x23
// puts 2 bytes at offset 3 and so ends at 5 in a row of 4. 1F FF asks for one more offset byte
// after the row's 2 command bytes are used up. Input left over after the last row is refused too,
// as in the case with 2 bytes left.
TEST(DeltaRowTest, RefusesCommandsPastTheRowOrTheData) {
  struct Case {
    std::vector<uint8_t> in;
    size_t rowBytes;
    size_t rows;
    const char* says;
  };
  const Case cases[] = {
      {{0x03, 0x00, 0x23, 0xAA, 0xBB}, 4, 1, "passes the row's 4 bytes"},
      {{0x05, 0x00, 0x21, 0xAA}, 4, 1, "passes the end of the data"},
      {{0x00, 0x00}, 4, 2, "row 1 has no length"},
      {{0x00}, 4, 1, "row 0 has no length"},
      {{0x00, 0x00, 0x00, 0x00}, 4, 1, "2 bytes are left"},
      {{0x02, 0x00, 0x1F, 0xFF}, 300, 1, "an offset runs past"},
      {{0x02, 0x00, 0x21, 0xAA}, 4, 1, "2 replacement bytes pass the row's data"},
  };
  for (const Case& c : cases) {
    Rows out;
    std::string error;
    EXPECT_FALSE(DecodeDeltaRows(c.in, c.rowBytes, c.rows, false, out, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The inputs are nothing at all, bytes without the JPEG start marker FF D8, the start marker
// alone, and a quantization table segment (FF DB) cut off inside its length. Each must come back
// as an ordinary failure with a message and without pixels.
TEST(JpegTest, RefusesWhatIsNoJpeg) {
  const std::vector<uint8_t> cases[] = {{}, {0x00, 0x01, 0x02}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xDB, 0x00}};
  for (const std::vector<uint8_t>& in : cases) {
    JpegImage image;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(in, image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST(JpegTest, DecodesAJpegAndRefusesOneOfAnotherSizeFromItsHeader) {
  // 16 x 8 RGB: a red left half and a blue right half.
  std::vector<uint8_t> pixels;
  // Samples are interleaved, three to a pixel and row by row, which is the order the decoder is
  // expected to return them in.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) pixels.insert(pixels.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255)});
  const std::vector<uint8_t> jpeg = testing::EncodeJpeg(16, 8, 3, pixels, 95);
  JpegImage image;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(jpeg, image, error)) << error;
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 8u);
  EXPECT_EQ(image.components, 3u);
  ASSERT_EQ(image.pixels.size(), pixels.size());
  // Away from the edge between the halves (x 6..9), within a few levels.
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Sample i belongs to pixel i / 3, and the remainder by the width of 16 is its column. Sample
    // 75 is in pixel 25, so in column 9, and is skipped.
    const size_t x = (i / 3) % 16;
    // JPEG is lossy and blurs the hard edge between red and blue, so the columns next to it can be
    // far from their source values.
    if (x >= 6 && x <= 9) continue;
    EXPECT_NEAR(image.pixels[i], pixels[i], 8) << "sample " << i;
  }
  // The two extra arguments are the size the caller expects. The same data passes with 16 x 8 and
  // fails with 16 x 9, so the only thing that differs is that check.
  EXPECT_TRUE(DecodeJpeg(jpeg, image, error, 16, 8)) << error;
  EXPECT_FALSE(DecodeJpeg(jpeg, image, error, 16, 9));
  EXPECT_NE(error.find("a JPEG of 16x8 where 16x9 is due"), std::string::npos) << error;
  // The image still held the pixels of the successful call before, so a refusal has to clear them
  // and not merely leave the output alone.
  EXPECT_TRUE(image.pixels.empty());
}

// Pieces of hand-made image streams (low byte first).
const Piece kGray = {0xC0, 0x01, 0xF8, 0x03, 0x6A};  // ColorSpace eGray, SetColorSpace
const Piece kRgb = {0xC0, 0x02, 0xF8, 0x03, 0x6A};   // ColorSpace eRGB, SetColorSpace
const Piece kEnd = {0xB2};                           // EndImage

// BeginImage: ColorMapping, ColorDepth, SourceWidth, SourceHeight,
// DestinationSize.
std::vector<uint8_t> Begin(uint8_t mapping, uint8_t depth, uint16_t width, uint16_t height) {
  // A value comes before its attribute id, and the operator 0xB0 comes after all of them. 0xC0
  // marks a one-byte value and 0xC1 a two-byte one, written low byte first: a width of 300 becomes
  // 2C 01. The destination size is fixed at 16 by 16.
  return Bytes({{0xC0, mapping, 0xF8, 0x64, 0xC0, depth, 0xF8, 0x62},
                {0xC1, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), 0xF8, 0x6C},
                {0xC1, static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 0xF8, 0x6B},
                {0xD1, 0x10, 0x00, 0x10, 0x00, 0xF8, 0x67, 0xB0}});
}

// ReadImage: StartLine, BlockHeight, CompressMode, then the data
// (dataLengthByte below 256 bytes, else dataLength).
std::vector<uint8_t> Block(uint8_t start, uint8_t rows, uint8_t mode, std::vector<uint8_t> data) {
  // The length goes into the stream as given, so the caller's data must already carry the row
  // padding that its compression mode needs. Start line and row count are passed as single bytes
  // with a zero high byte, which limits both to 255.
  const uint32_t n = static_cast<uint32_t>(data.size());
  // The length has to follow the ReadImage tag 0xB1 directly, as embedded data belongs to the
  // operator before it. For 300 bytes the long form is FA 2C 01 00 00, and for 8 bytes the short
  // one is FB 08.
  std::vector<uint8_t> out =
      Bytes({{0xC1, start, 0x00, 0xF8, 0x6D, 0xC1, rows, 0x00, 0xF8, 0x63},
             {0xC0, mode, 0xF8, 0x65, 0xB1},
             n < 256 ? Piece({0xFB, uint8_t(n)})
                     : Piece({0xFA, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)})});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The ")" header makes the stream low byte first, as the pieces above are. False can come from
// reading the stream or from collecting the image, and the error tells which. The job is handed
// back so that a test can look up the operators that the image's indexes refer to.
bool ReadImageAt(const std::vector<uint8_t>& stream, Job& job, ImageInfo& image, ReadError& error) {
  const std::vector<uint8_t> bytes = Bytes({") HP-PCL XL;2;1;\n", stream});
  if (!ReadJob(bytes, job, error)) return false;
  return CollectImage(job, job.IndexOf("BeginImage"), image, error);
}

TEST(ImageTest, CollectsAndDecodesBlocksOfEachCompression) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint32_t components, bits;
    size_t rowBytes;
    Rows rows;
  };
  // Uncompressed and run-length rows are padded to a multiple of 4 bytes in the stream, while
  // delta rows are not, and the decoded rows never include padding. Three 4-bit pixels are 12
  // bits, so 2 bytes a row that travel as 4. An indexed image has one component even though its
  // colour space is RGB.
  const Case cases[] = {
      {"grey, 3 pixels: rows padded to 4 bytes, uncompressed then run-length",
       Bytes({kGray, Begin(0, 2, 3, 2), Block(0, 1, 0, {1, 2, 3, 0}), Block(1, 1, 1, {0x03, 4, 5, 6, 0}), kEnd}),
       1,
       8,
       3,
       {{1, 2, 3}, {4, 5, 6}}},
      {"RGB, blocks out of order, a run-length run across both rows",
       // 2 rows of 2 pixels (6 bytes, padded to 8): FF x 12 is row 0's 6
       // bytes, its 2 pad bytes and 4 of row 1; then 2 literal 9s... as
       // PackBits: 0xF5 FF (12 x FF), 0x03 9 9 0 0
       Bytes({kRgb, Begin(0, 2, 2, 3), Block(2, 1, 0, {7, 7, 7, 8, 8, 8, 0, 0}),
              Block(0, 2, 1, {0xF5, 0xFF, 0x03, 9, 9, 0, 0}), kEnd}),
       3,
       8,
       6,
       {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 9, 9}, {7, 7, 7, 8, 8, 8}}},
      {"indexed 1-bit, 10 pixels: 2 bytes a row, delta row without padding",
       // row 0: 2 bytes at 0 (0x20 | 0) AB CD; row 1: repeats
       Bytes({kRgb, Begin(1, 0, 10, 2), Block(0, 2, 3, {0x03, 0x00, 0x20, 0xAB, 0xCD, 0x00, 0x00}), kEnd}),
       1,
       1,
       2,
       {{0xAB, 0xCD}, {0xAB, 0xCD}}},
      {"a colour space saved by PushGS comes back with PopGS",
       Bytes({kRgb, {0x61}, kGray, {0x60}, Begin(0, 2, 1, 1), Block(0, 1, 0, {1, 2, 3, 0}), kEnd}),
       3,
       8,
       3,
       {{1, 2, 3}}},
      {"4-bit grey, 3 pixels: 2 bytes a row",
       Bytes({kGray, Begin(0, 1, 3, 1), Block(0, 1, 0, {0x12, 0x30, 0, 0}), kEnd}),
       1,
       4,
       2,
       {{0x12, 0x30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ImageInfo image;
    ReadError error;
    ASSERT_TRUE(ReadImageAt(c.stream, job, image, error)) << error.Text();
    EXPECT_EQ(image.components, c.components);
    EXPECT_EQ(image.bitsPerComponent, c.bits);
    EXPECT_EQ(image.RowBytes(), c.rowBytes);
    // The end index lets a caller carry on after the image, so it must be that of the EndImage
    // operator.
    EXPECT_EQ(image.endIndex, job.IndexOf("EndImage"));
    Rows rows;
    ASSERT_TRUE(DecodeImage(image, rows, error)) << error.Text();
    EXPECT_EQ(rows, c.rows);
  }
}

// Collecting succeeds for both heights, because the size in the JPEG's own header is compared with
// the block only when the image is decoded. The 8 x 2 JPEG fits a block of 2 rows and is refused
// for a block of 1.
TEST(ImageTest, DecodesAJpegBlockOfItsRowsAndRefusesOneOfOtherRows) {
  const std::vector<uint8_t> grey(8 * 2, 200);  // 8 x 2 grey pixels of 200
  const std::vector<uint8_t> jpeg = testing::EncodeJpeg(8, 2, 1, grey, 95);
  for (const uint8_t blockHeight : {uint8_t{2}, uint8_t{1}}) {
    SCOPED_TRACE(blockHeight);
    Job job;
    ImageInfo image;
    ReadError error;
    ASSERT_TRUE(ReadImageAt(Bytes({kGray, Begin(0, 2, 8, blockHeight), Block(0, blockHeight, 2, jpeg), kEnd}), job,
                            image, error))
        << error.Text();
    Rows rows;
    if (blockHeight == 2) {
      ASSERT_TRUE(DecodeImage(image, rows, error)) << error.Text();
      ASSERT_EQ(rows.size(), 2u);
      for (const std::vector<uint8_t>& row : rows) {
        ASSERT_EQ(row.size(), 8u);
        // A flat grey has no edges to blur, so the tolerance can be far tighter than for the red
        // and blue image.
        for (uint8_t v : row) EXPECT_NEAR(v, 200, 2);
      }
    } else {
      EXPECT_FALSE(DecodeImage(image, rows, error));
      EXPECT_NE(error.message.find("a JPEG of 8x2 where 8x1 is due"), std::string::npos) << error.Text();
    }
  }
}

TEST(ImageTest, RefusesImagesThatDoNotHoldTogether) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    bool collects;  // CollectImage accepts it, DecodeImage refuses
    const char* says;
  };
  // Faults in the operators and their attributes stop CollectImage, while those in the blocks'
  // rows or data appear only in DecodeImage. In the short run-length case 0xFD repeats its byte
  // 257 - 253 = 4 times, one padded row where two rows need 8 bytes.
  const Case cases[] = {
      {"no EndImage", Bytes({kGray, Begin(0, 2, 1, 1), Block(0, 1, 0, {1, 0, 0, 0})}), false, "no EndImage"},
      {"another operator inside", Bytes({kGray, Begin(0, 2, 1, 1), {0x85}, kEnd}), false, "NewPath inside the image"},
      {"no colour space in force", Bytes({Begin(0, 2, 1, 1), kEnd}), false, "without a grey or RGB colour space"},
      {"ColorDepth 3", Bytes({kGray, Begin(0, 3, 1, 1), kEnd}), false, "ColorDepth 3"},
      {"no pixels a row", Bytes({kGray, Begin(0, 2, 0, 1), kEnd}), false, "BeginImage of 0x1 pixels"},
      {"no rows", Bytes({kGray, Begin(0, 2, 1, 0), kEnd}), false, "BeginImage of 1x0 pixels"},
      {"ReadImage without data",
       Bytes({kGray, Begin(0, 2, 1, 1), {0xC1, 0, 0, 0xF8, 0x6D, 0xC1, 1, 0, 0xF8, 0x63, 0xB1}, kEnd}), false,
       "without its data"},
      {"a missing SourceWidth",
       Bytes({kGray, {0xC0, 0, 0xF8, 0x64, 0xC0, 2, 0xF8, 0x62, 0xC1, 1, 0, 0xF8, 0x6B, 0xB0}, kEnd}), false, "lacks"},
      {"two blocks over one row",
       Bytes({kGray, Begin(0, 2, 1, 1), Block(0, 1, 0, {1, 0, 0, 0}), Block(0, 1, 0, {1, 0, 0, 0}), kEnd}), true,
       "row 0 comes twice"},
      {"a block past the image", Bytes({kGray, Begin(0, 2, 1, 1), Block(1, 1, 0, {1, 0, 0, 0}), kEnd}), true,
       "passes the image's 1 rows"},
      {"a row in no block", Bytes({kGray, Begin(0, 2, 1, 2), Block(0, 1, 0, {1, 0, 0, 0}), kEnd}), true,
       "row 1 of the image is in no ReadImage block"},
      {"uncompressed data without its padding", Bytes({kGray, Begin(0, 2, 3, 1), Block(0, 1, 0, {1, 2, 3}), kEnd}),
       true, "3 bytes of pixels where 1 rows of 4 bytes are due"},
      {"run-length data one row short", Bytes({kGray, Begin(0, 2, 1, 2), Block(0, 2, 1, {0xFD, 1}), kEnd}), true,
       "4 bytes of pixels where 2 rows of 4 bytes are due"},
      {"an unknown CompressMode", Bytes({kGray, Begin(0, 2, 1, 1), Block(0, 1, 7, {1, 0, 0, 0}), kEnd}), true,
       "unknown CompressMode 7"},
      {"JPEG data that is none", Bytes({kGray, Begin(0, 2, 1, 1), Block(0, 1, 2, {1, 0, 0, 0}), kEnd}), true, "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ImageInfo image;
    ReadError error;
    const bool collected = ReadImageAt(c.stream, job, image, error);
    // This is an ASSERT because the checks below depend on it: blocks.back() needs an image that
    // was collected with at least one block.
    ASSERT_EQ(collected, c.collects) << error.Text();
    if (c.collects) {
      Rows rows;
      EXPECT_FALSE(DecodeImage(image, rows, error));
      EXPECT_TRUE(rows.empty());
      // The error names the ReadImage at fault.
      EXPECT_EQ(error.offset, job.operators.at(image.blocks.back().index).offset);
    }
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.Text();
  }
}

// High byte first: the attributes and the delta rows' lengths alike.
TEST(ImageTest, DecodesAHighByteFirstStream) {
  // The bytes are written out in full because Begin and Block produce low byte first. Here 00 03
  // is a width of 3, where the other order would read 768. The data length 8 covers row 0's length
  // and 4 command bytes, then row 1's length of zero.
  const std::vector<uint8_t> bytes = Bytes({
      "( HP-PCL XL;2;1;\n",
      {0xC0, 0x01, 0xF8, 0x03, 0x6A},  // ColorSpace eGray, SetColorSpace
      // ColorMapping 0, ColorDepth e8Bit, SourceWidth 3, SourceHeight 2, DestinationSize, BeginImage
      {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x00, 0x03, 0xF8, 0x6C, 0xC1, 0x00, 0x02, 0xF8, 0x6B},
      {0xD1, 0x00, 0x10, 0x00, 0x10, 0xF8, 0x67, 0xB0},
      // StartLine 0, BlockHeight 2, CompressMode delta row, ReadImage: row 0
      // is length 00 04, 3 bytes at 0 (0x40) 01 02 03; row 1 repeats it.
      {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x00, 0x02, 0xF8, 0x63, 0xC0, 0x03, 0xF8, 0x65, 0xB1},
      {0xFB, 0x08, 0x00, 0x04, 0x40, 0x01, 0x02, 0x03, 0x00, 0x00},
      {0xB2},
  });
  Job job;
  ReadError error;
  ASSERT_TRUE(ReadJob(bytes, job, error)) << error.Text();
  ImageInfo image;
  ASSERT_TRUE(CollectImage(job, job.IndexOf("BeginImage"), image, error)) << error.Text();
  EXPECT_TRUE(image.bigEndian);
  EXPECT_EQ(image.width, 3u);
  Rows rows;
  ASSERT_TRUE(DecodeImage(image, rows, error)) << error.Text();
  EXPECT_EQ(rows, (Rows{{1, 2, 3}, {1, 2, 3}}));
}

// The job holds a single operator, so index 0 exists but is another operator, and index 5 lies
// past the end of the list. Both must be refused without reading outside the list.
TEST(ImageTest, CollectImageRefusesAnIndexThatIsNoBeginImage) {
  Job job;
  ReadError error;
  ASSERT_TRUE(ReadJob(Bytes({") HP-PCL XL;2;1;\n", {0x41}}), job, error));
  ImageInfo image;
  EXPECT_FALSE(CollectImage(job, 0, image, error));
  EXPECT_NE(error.message.find("no BeginImage"), std::string::npos);
  EXPECT_FALSE(CollectImage(job, 5, image, error));
}

}  // namespace
}  // namespace kphost::pclxl
