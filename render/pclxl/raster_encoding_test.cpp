// The raster utilities and the image blocks, read back with the host's
// PCL XL reader and its decoders (PackBits, delta row, libjpeg) and, for
// JPEG, decoded once more by djpeg: the reducer's weights and averages,
// the run-length encoder, the method choice, the block cutting and pads,
// the delta-row commands, the fallbacks to uncompressed blocks, and JPEG
// through the scratch file with its full-disk dialog.
#include "render/pclxl/raster_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "compat/message_box.h"
#include "compat/testing/system.h"
#include "host/pclxl_reader/pclxl_image.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/raster_utils.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

namespace pclxl = kphost::pclxl;
using Rows = std::vector<std::vector<uint8_t>>;

// --- The reducer -----------------------------------------------------------

TEST(ImageReducer, WeightsOfTenPixelsOntoFour) {
  ReductionWeight w[4];
  BuildWeightTable(10, 4, w);
  const int first[] = {0, 2, 5, 7}, firstWeight[] = {256, 128, 256, 128};
  const int last[] = {2, 4, 7, 9}, lastWeight[] = {128, 256, 128, 256};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w[i].first, first[i]) << i;
    EXPECT_EQ(w[i].firstWeight, firstWeight[i]) << i;
    EXPECT_EQ(w[i].last, last[i]) << i;
    EXPECT_EQ(w[i].lastWeight, lastWeight[i]) << i;
  }
}

TEST(ImageReducer, RefusesRatiosAboveFourteenAndEnlargements) {
  struct Case {
    DWORD sw, sh, w, h;
    int accepted;
  } cases[] = {{15, 1, 1, 1, 0}, {14, 1, 1, 1, 1}, {1, 15, 1, 1, 0}, {1, 14, 1, 1, 1},
               {4, 4, 5, 4, 0},  {4, 4, 4, 4, 1}, {0, 4, 1, 1, 0}};
  for (const Case& c : cases) {
    ImageReducer r{};
    r.enabled = 1;
    EXPECT_EQ(InitReducer(&r, c.sw, c.sh, c.w, c.h), c.accepted) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    FreeReducer(&r);
  }
  // The size it proposes never asks for more than 14.
  ImageReducer r{};
  r.enabled = 1;
  r.xResolution = 600;
  r.yResolution = 600;
  r.reductionResolution = 150;
  DWORD w = 0, h = 0;
  ASSERT_EQ(ComputeReducedSize(3000, 40, 20, 40, &w, &h, &r), 1);
  EXPECT_EQ(w, 3000u / 14 + 1);  // 20 x 150 / 600 = 5 would be 600:1
  EXPECT_EQ(h, 10u);
  EXPECT_EQ(InitReducer(&r, 3000, 40, w, h), 1);
  FreeReducer(&r);
  r.enabled = 0;
  EXPECT_EQ(ComputeReducedSize(3000, 40, 20, 40, &w, &h, &r), 0);
}

// Rows of three-byte pixels through the reducer.
Rows Reduce(const Rows& source, DWORD width, DWORD height, DWORD reducedWidth, DWORD reducedHeight) {
  ImageReducer r{};
  r.enabled = 1;
  EXPECT_EQ(InitReducer(&r, width, height, reducedWidth, reducedHeight), 1);
  Rows out;
  for (const auto& row : source) {
    const int n = AddRowToReducer(&r, row.data(), static_cast<DWORD>(row.size()));
    EXPECT_GE(n, 0);
    if (n > 0) out.emplace_back(r.reducedRow, r.reducedRow + n);
  }
  FreeReducer(&r);
  return out;
}

TEST(ImageReducer, AveragesByAreaEachByteOnItsOwn) {
  // 10 pixels onto 4: pixel 1 takes half of source 2, all of 3 and 4.
  std::vector<uint8_t> row;
  for (int i = 0; i < 10; ++i) row.insert(row.end(), {static_cast<uint8_t>(10 * i), 200, static_cast<uint8_t>(i)});
  const Rows out = Reduce({row}, 10, 1, 4, 1);
  ASSERT_EQ(out.size(), 1u);
  // (256*0 + 256*10 + 128*20) / 640 = 8; (128*20 + 256*30 + 256*40) / 640 = 32.
  EXPECT_EQ(out[0][0], 8);
  EXPECT_EQ(out[0][3], 32);
  EXPECT_EQ(out[0][1], 200);
  EXPECT_EQ(out[0][4], 200);
  // Four rows onto two: each output row is the mean of two.
  Rows tall;
  for (int y = 0; y < 4; ++y) tall.push_back({static_cast<uint8_t>(40 * y), 0, 0, static_cast<uint8_t>(40 * y + 20), 0, 0});
  const Rows halved = Reduce(tall, 2, 4, 1, 2);
  ASSERT_EQ(halved.size(), 2u);
  EXPECT_EQ(halved[0][0], 30);   // (0 + 20 + 40 + 60) / 4
  EXPECT_EQ(halved[1][0], 110);  // (80 + 100 + 120 + 140) / 4
  // Three rows onto two: the middle row is shared by both.
  const Rows shared = Reduce({{0, 0, 0}, {90, 0, 0}, {180, 0, 0}}, 1, 3, 1, 2);
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0][0], 30);   // (256*0 + 128*90) / 384
  EXPECT_EQ(shared[1][0], 150);  // (128*90 + 256*180) / 384
}

// --- Run-length, swap and method -------------------------------------------

std::vector<uint8_t> Rle(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(EncodeRle(nullptr, in.data(), static_cast<DWORD>(in.size())));
  EXPECT_EQ(EncodeRle(out.data(), in.data(), static_cast<DWORD>(in.size())), out.size());
  return out;
}

TEST(RunLength, GroupsOfAtMost127DecodeToTheirBytes) {
  EXPECT_EQ(Rle({0x42}), (std::vector<uint8_t>{0x00, 0x42}));
  const std::vector<uint8_t> same(200, 7);
  const auto encoded = Rle(same);
  // Two runs: 127 and 73 bytes, each a count byte and the byte.
  EXPECT_EQ(encoded, (std::vector<uint8_t>{static_cast<uint8_t>(1 - 127), 7, static_cast<uint8_t>(1 - 73), 7}));
  std::vector<std::vector<uint8_t>> inputs = {same, {1, 1, 2}, {1, 2, 3, 3, 3, 4}, {5, 5}, {}};
  std::vector<uint8_t> mixed;
  for (int i = 0; i < 600; ++i) mixed.push_back(static_cast<uint8_t>(i % 7 == 0 ? 9 : (i * 37) & 0xFF));
  inputs.push_back(mixed);
  for (const auto& in : inputs) {
    std::vector<uint8_t> decoded;
    std::string error;
    const auto rle = Rle(in);
    ASSERT_TRUE(pclxl::DecodePackBits(rle, decoded, error)) << error;
    EXPECT_EQ(decoded, in);
    // No group holds more than 127 bytes.
    for (size_t i = 0; i < rle.size();) {
      const int8_t control = static_cast<int8_t>(rle[i]);
      ASSERT_NE(control, -128);
      EXPECT_LE(control >= 0 ? control + 1 : 1 - control, 127);
      i += control >= 0 ? control + 2 : 2;
    }
  }
}

TEST(RunLength, SwapRedBlueExchangesTheOuterBytes) {
  std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SwapRedBlue(px.data(), 2, 2);
  EXPECT_EQ(px, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(ImageMethod, SmallBlocksAreNeverCompressed) {
  struct Case {
    ImageMethodRequest request;
    int method;
  } cases[] = {
      {{1, 8, 1023, 4, 3, 1023, 2, 0xCC}, kMethodNone},
      {{1, 8, 1024, 4, 3, 1024, 2, 0xCC}, kMethodJpeg},
      {{1, 24, 400, 4, 4, 1200, 2, 0xCC}, kMethodJpeg},
      {{0, 24, 400, 4, 4, 1200, 2, 0xCC}, kMethodNone},  // no source
      {{1, 24, 400, 4, 4, 1200, 2, 0xB8}, kMethodEight},  // not a copy: no JPEG
      {{1, 8, 1024, 4, 11, 1024, 2, 0xCC}, kMethodEight},  // an RGB palette
      {{1, 1, 8192, 7, 11, 1024, 2, 0xCC}, kMethodOneBitSeven},
      {{1, 1, 8192, 6, 10, 1024, 2, 0xCC}, kMethodOneBitSix},
      {{1, 24, 400, 7, 4, 1200, 2, 0xCC}, kMethodNone},
  };
  for (const Case& c : cases) {
    int method = 0;
    EXPECT_EQ(ChooseImageMethod(c.request, &method), c.method == kMethodNone ? 1 : 0);
    EXPECT_EQ(method, c.method) << c.request.bitsPerPixel << " bits, " << c.request.bytes << " bytes, mode "
                                << c.request.mode;
  }
}

// --- Delta rows ------------------------------------------------------------

std::vector<uint8_t> Delta(const std::vector<uint8_t>& row, const std::vector<uint8_t>& seed) {
  std::vector<uint8_t> out(2 * row.size() + 16);
  const DWORD n = EncodeDeltaRow(row.data(), seed.data(), static_cast<DWORD>(row.size()), out.data(),
                                 static_cast<DWORD>(out.size()));
  out.resize(n);
  return out;
}

TEST(DeltaRow, CommandsOfTheEdgeCases) {
  const std::vector<uint8_t> seed(64, 0);
  EXPECT_EQ(Delta(seed, seed), (std::vector<uint8_t>{0x00, 0x00}));
  // Nine changed bytes: eight, then one more with offset 0.
  std::vector<uint8_t> nine = seed;
  for (int i = 3; i < 12; ++i) nine[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Delta(nine, seed),
            (std::vector<uint8_t>{11, 0, (7 << 5) | 3, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11}));
  // A change 40 bytes after the previous run: offset 31 and one byte 9.
  std::vector<uint8_t> far = seed;
  far[0] = 1;
  far[41] = 2;
  EXPECT_EQ(Delta(far, seed), (std::vector<uint8_t>{5, 0, 0, 1, 31, 9, 2}));
  // Long offsets take bytes of 255; every case decodes back.
  std::vector<uint8_t> wide(700, 0), wideSeed(700, 0);
  wide[600] = 5;
  const auto encoded = Delta(wide, wideSeed);
  EXPECT_EQ(encoded, (std::vector<uint8_t>{5, 0, 31, 255, 255, 59, 5}));
  for (const auto& [row, base] : {std::pair{nine, seed}, std::pair{far, seed}, std::pair{wide, wideSeed}}) {
    Rows out;
    std::string error;
    ASSERT_TRUE(pclxl::DecodeDeltaRows(Delta(row, base), row.size(), 1, false, out, error)) << error;
    EXPECT_EQ(out[0], row);
  }
  // Too small an output is refused, not overrun.
  std::vector<uint8_t> tiny(4);
  EXPECT_EQ(EncodeDeltaRow(nine.data(), seed.data(), 64, tiny.data(), 4), 0u);
}

// The commands of a row taken byte by byte: each run of changed bytes in
// commands of at most eight, the first with the offset from the previous
// run's end (31 and then bytes of 255 and a last byte from 31 on).
std::vector<uint8_t> CommandsByteByByte(const std::vector<uint8_t>& row, const std::vector<uint8_t>& seed) {
  std::vector<uint8_t> out(2);
  size_t last = 0;
  for (size_t i = 0; i < row.size();) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    size_t offset = i - last;
    while (i < row.size() && row[i] != seed[i]) {
      size_t length = 0;
      while (length < 8 && i + length < row.size() && row[i + length] != seed[i + length]) ++length;
      out.push_back(static_cast<uint8_t>((length - 1) << 5 | (offset < 31 ? offset : 31)));
      if (offset >= 31) {
        size_t rest = offset - 31;
        for (; rest >= 255; rest -= 255) out.push_back(255);
        out.push_back(static_cast<uint8_t>(rest));
      }
      out.insert(out.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + length));
      i += length;
      offset = 0;
    }
    last = i;
  }
  out[0] = static_cast<uint8_t>((out.size() - 2) & 0xFF);
  out[1] = static_cast<uint8_t>((out.size() - 2) >> 8);
  return out;
}

TEST(DeltaRow, RowsOfManyRunsAreTheCommandsOfEachRunExactly) {
  // Runs and gaps of the given lengths, repeated along rows of a few
  // lengths: short runs close together, runs across every place of a
  // 64-byte stretch, long runs, far gaps, a change in the last byte.
  struct Case {
    std::vector<size_t> runs;
    std::vector<size_t> gaps;
  } cases[] = {
      {{2}, {1}},                   // photo-like: two of every three bytes
      {{1, 2, 1, 3}, {1, 2, 0, 1}},  // gaps of 0 join runs
      {{5, 8, 9, 1}, {3, 30, 31, 2}},
      {{60, 1, 70}, {5, 1, 2}},  // runs over 64-byte stretches
      {{1}, {300}},              // offsets of 255 and more
      {{130}, {64}},
      {{7, 1}, {63, 65}},
  };
  uint32_t noise = 2024;
  for (const Case& c : cases) {
    for (size_t length : {8u, 70u, 71u, 72u, 135u, 999u, 4096u}) {
      std::vector<uint8_t> seed(length), row;
      for (auto& b : seed) b = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
      row = seed;
      size_t at = 0;
      for (size_t k = 0; at < length; ++k) {
        for (size_t n = 0; n < c.runs[k % c.runs.size()] && at < length; ++n, ++at) row[at] ^= 0x5A;
        at += c.gaps[k % c.gaps.size()];
      }
      row[length - 1] ^= 0x81;
      const std::vector<uint8_t> expected = CommandsByteByByte(row, seed);
      EXPECT_EQ(Delta(row, seed), expected) << "length " << length << ", first run " << c.runs[0];
      // An output of exactly the size holds it; one byte less is refused.
      std::vector<uint8_t> out(expected.size());
      EXPECT_EQ(EncodeDeltaRow(row.data(), seed.data(), static_cast<DWORD>(length), out.data(),
                               static_cast<DWORD>(out.size())),
                expected.size());
      EXPECT_EQ(out, expected);
      EXPECT_EQ(EncodeDeltaRow(row.data(), seed.data(), static_cast<DWORD>(length), out.data(),
                               static_cast<DWORD>(out.size() - 1)),
                0u);
    }
  }
}

// --- Blocks in the stream --------------------------------------------------

class ImageBlockTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UseMode(1);
  }
  void TearDown() override {
    FreeImageStore(Pdev());
    GraphicsTest::TearDown();
  }
  // The job's compression from the image-compression setting's value.
  void UseMode(WORD setting) { ASSERT_EQ(CreateImageStore(Pdev(), setting), 0); }
  TempFileState& Scratch() { return *ImageScratchFile(Pdev()); }

  // An image of `rows` (rowBytes each) written with `compression`, read
  // back: its blocks and decoded rows.
  struct Written {
    pclxl::Job job;  // what the ones below point into
    pclxl::ImageInfo image;
    Rows rows;
    std::vector<const pclxl::Operator*> ops;
  };
  Written WriteImage(const Rows& rows, BYTE space, BYTE depth, WORD width, WORD compression) {
    Written w;
    std::vector<BYTE> data;
    for (const auto& r : rows) data.insert(data.end(), r.begin(), r.end());
    EXPECT_EQ(SetColorSpace(Pdev(), space), 0);
    EXPECT_EQ(BeginImage(Pdev(), kColorMappingDirect, depth, width, static_cast<WORD>(rows.size()), width,
                         static_cast<WORD>(rows.size())),
              0);
    ImageBlockState state{};
    state.compression = compression;
    EXPECT_EQ(WriteImageBlocks(Pdev(), static_cast<DWORD>(rows[0].size()), static_cast<DWORD>(rows.size()), &state,
                               data.data()),
              1);
    EXPECT_EQ(EmitByte(Pdev(), kOpEndImage), 0);
    w.job = ReadAll();
    const pclxl::Job& job = w.job;
    for (const auto& op : job.operators) w.ops.push_back(&op);
    pclxl::ReadError error;
    const size_t begin = job.IndexOf("BeginImage");
    EXPECT_TRUE(pclxl::CollectImage(job, begin, w.image, error)) << error.Text();
    EXPECT_TRUE(pclxl::DecodeImage(w.image, w.rows, error)) << error.Text();
    return w;
  }
};

Rows Gradient(DWORD width, DWORD height, int bytesPerPixel) {
  Rows rows(height, std::vector<uint8_t>(width * bytesPerPixel));
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width * bytesPerPixel; ++x) rows[y][x] = static_cast<uint8_t>((x / 3 + y / 4) & 0xFF);
  return rows;
}

TEST_F(ImageBlockTest, RowsArePaddedToFourBytesWithoutPadAttribute) {
  for (DWORD rowBytes : {10u, 12u}) {
    Restart();
    Rows rows(5, std::vector<uint8_t>(rowBytes));
    for (size_t y = 0; y < rows.size(); ++y)
      for (DWORD x = 0; x < rowBytes; ++x) rows[y][x] = static_cast<uint8_t>(y * 16 + x + 1);
    const Written w = WriteImage(rows, kColorSpaceGray, kColorDepth8Bit, static_cast<WORD>(rowBytes), kBlockNone);
    const auto* read = FirstOf(w.ops, "ReadImage");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Has("PadBytesMultiple"));
    const size_t padded = rowBytes == 10 ? 12 : 12;
    EXPECT_EQ(read->data.size(), padded * rows.size()) << rowBytes;
    // The pad bytes are zeros and the rows come back whole.
    EXPECT_EQ(read->data[rowBytes], rowBytes == 10 ? 0 : rows[1][0]);
    EXPECT_EQ(w.rows, rows);
  }
}

TEST_F(ImageBlockTest, LargeImagesGoInBlocksOfAtMost350000Bytes) {
  const Rows rows = Gradient(3000, 3000, 3);
  const Written w = WriteImage(rows, kColorSpaceRgb, kColorDepth8Bit, 3000, kBlockDeltaRow);
  ASSERT_EQ(w.image.blocks.size(), 79u);
  for (size_t i = 0; i < 78; ++i) {
    EXPECT_EQ(w.image.blocks[i].blockHeight, 38u) << i;
    EXPECT_EQ(w.image.blocks[i].startLine, 38u * i);
    EXPECT_EQ(w.image.blocks[i].compressMode, pclxl::kDeltaRowCompression);
  }
  EXPECT_EQ(w.image.blocks[78].blockHeight, 36u);
  EXPECT_EQ(w.rows, rows);
}

TEST_F(ImageBlockTest, EachMethodDecodesToTheRows) {
  const Rows grey = Gradient(700, 40, 1);
  const Rows rgb = Gradient(333, 40, 3);
  struct Case {
    const Rows* rows;
    BYTE space;
    WORD compression;
    int mode;
  } cases[] = {{&grey, kColorSpaceGray, kBlockRle, pclxl::kRleCompression},
               {&rgb, kColorSpaceRgb, kBlockRle, pclxl::kRleCompression},
               {&rgb, kColorSpaceRgb, kBlockDeltaRow, pclxl::kDeltaRowCompression},
               {&grey, kColorSpaceGray, kBlockNone, pclxl::kNoCompression}};
  for (const Case& c : cases) {
    Restart();
    const WORD width = static_cast<WORD>((*c.rows)[0].size() / (c.space == kColorSpaceRgb ? 3 : 1));
    const Written w = WriteImage(*c.rows, c.space, kColorDepth8Bit, width, c.compression);
    ASSERT_FALSE(w.image.blocks.empty());
    EXPECT_EQ(w.image.blocks[0].compressMode, c.mode) << c.compression;
    EXPECT_EQ(w.rows, *c.rows) << c.compression;
  }
}

TEST_F(ImageBlockTest, AFirstBlockThatDoesNotShrinkSendsTheImageRaw) {
  // Noise: every byte differs from the row above, so delta rows grow.
  Rows noise(2000, std::vector<uint8_t>(600));
  uint32_t seed = 12345;
  for (auto& row : noise)
    for (auto& b : row) {
      seed = seed * 1103515245 + 12345;
      b = static_cast<uint8_t>(seed >> 16);
    }
  // Later rows are flat: they would compress, but the image stays raw.
  for (size_t y = 600; y < noise.size(); ++y) std::fill(noise[y].begin(), noise[y].end(), 0x80);
  const Written w = WriteImage(noise, kColorSpaceRgb, kColorDepth8Bit, 200, kBlockDeltaRow);
  ASSERT_GT(w.image.blocks.size(), 2u);
  for (const auto& block : w.image.blocks) EXPECT_EQ(block.compressMode, pclxl::kNoCompression);
  EXPECT_EQ(w.rows, noise);
}

// --- JPEG --------------------------------------------------------------------

// Peak signal-to-noise ratio of two byte strings, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// A photo-like patch, blue first: smooth colour ramps.
std::vector<uint8_t> PhotoBgr(DWORD width, DWORD height) {
  std::vector<uint8_t> px(3 * width * height);
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x) {
      uint8_t* p = &px[3 * (y * width + x)];
      p[0] = static_cast<uint8_t>(40 + x * 150 / width);          // blue
      p[1] = static_cast<uint8_t>(60 + y * 120 / height);         // green
      p[2] = static_cast<uint8_t>(200 - (x + y) * 100 / (width + height));  // red
    }
  return px;
}

class JpegImageTest : public ImageBlockTest {
 protected:
  void SetUp() override {
    ImageBlockTest::SetUp();
    FreeImageStore(Pdev());
    UseMode(2);
    ASSERT_EQ(Scratch().kind, kImageModeJpeg);
  }
  // An image descriptor of width x height pixels of a kind.
  static ImageDescriptor Descriptor(DWORD width, DWORD height, BYTE kind) {
    ImageDescriptor d{};
    d.sourceWidth = static_cast<WORD>(width);
    d.sourceHeight = static_cast<WORD>(height);
    d.sourceFlag = 2;
    d.pixelKind = kind;
    d.bitsPerComponent = 8;
    d.jpegMark = kJpegMarkNone;
    d.rawSize = width * height * (kind == kImageDirect ? 3 : 1);
    d.targetWidth = static_cast<int32_t>(width);
    d.targetHeight = static_cast<int32_t>(height);
    return d;
  }
  BOOL Send(ImageDescriptor& d, const std::vector<uint8_t>& pixels) {
    ImageBlockState state{};
    state.colorSpace = d.pixelKind == kImageDirect ? kColorSpaceRgb : kColorSpaceGray;
    state.colorDepth = kColorDepth8Bit;
    state.cursorX = 10;
    state.cursorY = 20;
    return WriteJpegImage(Pdev(), &d, &state, pixels.data());
  }
  // The JPEG block sent, decoded by libjpeg (through the reader) and by
  // djpeg; both must agree.
  pclxl::JpegImage Decoded(const std::vector<const pclxl::Operator*>& ops) {
    pclxl::JpegImage image;
    const auto* read = FirstOf(ops, "ReadImage");
    EXPECT_NE(read, nullptr);
    if (!read) return image;
    EXPECT_EQ(read->Int("CompressMode"), pclxl::kJpegCompression);
    EXPECT_EQ(read->Int("PadBytesMultiple"), 3);
    std::string error;
    EXPECT_TRUE(pclxl::DecodeJpeg(read->data, image, error)) << error;
    kphost::pclxl::testing::ScratchFolder folder("kp-jpeg");
    const auto jpeg = folder.path() / "block.jpg";
    const auto ppm = folder.path() / "block.ppm";
    {
      std::ofstream out(jpeg, std::ios::binary);
      out.write(reinterpret_cast<const char*>(read->data.data()), static_cast<std::streamsize>(read->data.size()));
    }
    const auto run = kphost::pclxl::testing::RunProgram({"djpeg", "-outfile", ppm.string(), jpeg.string()},
                                                         folder.path());
    EXPECT_TRUE(run.Succeeded()) << run.Describe();
    const std::vector<uint8_t> bytes = kphost::pclxl::testing::ReadBytes(ppm);
    // P6 or P5, width, height, 255, then the pixels.
    size_t at = 0;
    int fields = 0;
    while (at < bytes.size() && fields < 4) {
      while (at < bytes.size() && std::isspace(bytes[at])) ++at;
      while (at < bytes.size() && !std::isspace(bytes[at])) ++at;
      ++fields;
    }
    ++at;
    EXPECT_LE(at, bytes.size());
    if (at <= bytes.size()) {
      const std::vector<uint8_t> djpegPixels(bytes.begin() + static_cast<long>(at), bytes.end());
      EXPECT_EQ(djpegPixels, image.pixels) << "djpeg and libjpeg decode differently";
    }
    return image;
  }
};

TEST_F(JpegImageTest, PhotoDecodesToItsColoursInRedGreenBlueOrder) {
  const DWORD width = 96, height = 64;
  const std::vector<uint8_t> bgr = PhotoBgr(width, height);
  ImageDescriptor d = Descriptor(width, height, kImageDirect);
  ASSERT_TRUE(Send(d, bgr));
  EXPECT_EQ(d.jpegMark, kJpegMarkSent);
  EXPECT_EQ(d.pixelKind, kImageJpeg);
  const auto ops = NewOperators();
  EXPECT_EQ(Names(ops), (testing::Strings{"SetCursor", "SetColorSpace", "BeginImage", "ReadImage"}));
  const pclxl::JpegImage image = Decoded(ops);
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.components, 3u);
  std::vector<uint8_t> rgb = bgr;
  SwapRedBlue(rgb.data(), width, height);
  EXPECT_GT(Psnr(image.pixels, rgb), 35.0);
}

TEST_F(JpegImageTest, PureRedDecodesRed) {
  const DWORD width = 64, height = 32;
  std::vector<uint8_t> red(3 * width * height);
  for (size_t i = 0; i < red.size(); i += 3) red[i + 2] = 255;  // blue 0, green 0, red 255
  ImageDescriptor d = Descriptor(width, height, kImageDirect);
  ASSERT_TRUE(Send(d, red));
  const pclxl::JpegImage image = Decoded(NewOperators());
  ASSERT_EQ(image.pixels.size(), red.size());
  const size_t middle = 3 * (16 * width + 32);
  EXPECT_GT(image.pixels[middle], 240);     // red
  EXPECT_LT(image.pixels[middle + 1], 15);  // green
  EXPECT_LT(image.pixels[middle + 2], 15);  // blue
}

TEST_F(JpegImageTest, GreyImagesFrom1024BytesAndTheScratchFileIsReused) {
  // 1023 bytes: nothing is sent, the caller writes the rows.
  std::vector<uint8_t> grey(1023);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i / 8);
  ImageDescriptor small = Descriptor(1023, 1, kImageGrey);
  ASSERT_TRUE(Send(small, grey));
  EXPECT_EQ(small.jpegMark, kJpegMarkNone);
  EXPECT_TRUE(NewOperators().empty());
  // Two images, the second smaller than the first: each decodes to its own.
  std::vector<uint8_t> big(128 * 64), less(64 * 32);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i % 128) * 2);
  for (size_t i = 0; i < less.size(); ++i) less[i] = static_cast<uint8_t>(255 - (i / 64) * 4);
  ImageDescriptor first = Descriptor(128, 64, kImageGrey);
  ASSERT_TRUE(Send(first, big));
  const pclxl::JpegImage one = Decoded(NewOperators());
  EXPECT_GT(Psnr(one.pixels, big), 35.0);
  ImageDescriptor second = Descriptor(64, 32, kImageGrey);
  ASSERT_TRUE(Send(second, less));
  const pclxl::JpegImage two = Decoded(NewOperators());
  EXPECT_EQ(two.components, 1u);
  EXPECT_GT(Psnr(two.pixels, less), 35.0);
}

TEST_F(JpegImageTest, AJpegNotSmallerThanTheRowsIsNotUsed) {
  const DWORD width = 64, height = 48;
  const std::vector<uint8_t> photo = PhotoBgr(width, height);
  // The size it compresses to, with room to spare.
  std::vector<uint8_t> pixels = photo;
  BYTE kind = kImageDirect, mark = kJpegMarkNone;
  DWORD size = static_cast<DWORD>(pixels.size());
  ASSERT_EQ(CompressJpegImage(&Scratch(), &kind, 24, width, height, &mark, &size, pixels.data()), kJpegCompressed);
  EXPECT_EQ(kind, kImageJpeg);
  EXPECT_EQ(mark, kJpegMarkSent);
  const DWORD jpegSize = size;
  ASSERT_LT(jpegSize, photo.size());
  // A limit of exactly that size: not smaller, not used, pixels untouched.
  pixels = photo;
  kind = kImageDirect;
  mark = kJpegMarkNone;
  size = jpegSize;
  EXPECT_EQ(CompressJpegImage(&Scratch(), &kind, 24, width, height, &mark, &size, pixels.data()), kJpegNotSmaller);
  EXPECT_EQ(kind, kImageDirect);
  EXPECT_EQ(mark, kJpegMarkNone);
  EXPECT_EQ(size, jpegSize);
  EXPECT_EQ(pixels, photo);
  // One byte more is enough.
  size = jpegSize + 1;
  EXPECT_EQ(CompressJpegImage(&Scratch(), &kind, 24, width, height, &mark, &size, pixels.data()), kJpegCompressed);
  EXPECT_EQ(size, jpegSize);
}

TEST_F(JpegImageTest, CancelInTheFullDiskDialogEndsJpegForLaterImages) {
  ASSERT_EQ(OpenTempFile(&Scratch()), 0);
  // The disk is full from the first byte on, and stays so.
  sys_->setFileWriteFault(compat::FileWriteFault{Scratch().name, 0, 1000});
  sys_->messageBoxes().QueueReply(IDCANCEL);
  const DWORD width = 200, height = 100;
  const std::vector<uint8_t> photo = PhotoBgr(width, height);
  ImageDescriptor d = Descriptor(width, height, kImageDirect);
  ASSERT_TRUE(Send(d, photo));
  EXPECT_EQ(d.jpegMark, kJpegMarkNone);  // the rows go without JPEG
  EXPECT_TRUE(NewOperators().empty());
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Scratch().enabled, 0);
  // Room again: a later image still goes without JPEG, and asks nothing.
  sys_->setFileWriteFault(std::nullopt);
  ImageDescriptor later = Descriptor(width, height, kImageDirect);
  ASSERT_TRUE(Send(later, photo));
  EXPECT_EQ(later.jpegMark, kJpegMarkNone);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(JpegImageTest, IndexedGreyBecomesDirectGreyInTheJpeg) {
  const DWORD width = 64, height = 32;
  BYTE palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<BYTE>(255 - i);
  std::vector<uint8_t> indexes(width * height), expected(width * height);
  for (size_t i = 0; i < indexes.size(); ++i) {
    indexes[i] = static_cast<uint8_t>((i % width) * 3);
    expected[i] = palette[indexes[i]];
  }
  ImageDescriptor d = Descriptor(width, height, kImageIndexedGrey);
  d.palette = palette;
  d.paletteEntries = 256;
  d.paletteBytes = 256;
  ImageBlockState state{};
  state.colorSpace = kColorSpaceGray;
  state.colorMapping = kColorMappingIndexed;
  state.colorDepth = kColorDepth8Bit;
  ASSERT_TRUE(WriteJpegImage(Pdev(), &d, &state, indexes.data()));
  EXPECT_EQ(state.colorMapping, kColorMappingDirect);
  const auto ops = NewOperators();
  const auto* begin = FirstOf(ops, "BeginImage");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Int("ColorMapping"), 0);
  const pclxl::JpegImage image = Decoded(ops);
  EXPECT_GT(Psnr(image.pixels, expected), 35.0);
}

}  // namespace
}  // namespace render
