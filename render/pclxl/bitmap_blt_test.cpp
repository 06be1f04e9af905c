// Blits, images, transparent blits, blends and the application's JPEG
// bitmap, read back with the host's PCL XL reader (images decoded by its
// decoders): the ROP4 routing, fills cut by one clip rectangle, images of
// every depth with their palettes, mirrors, turned paper and reduction,
// two-colour images, the masks and ROP sequences of transparent colours and
// alpha, and the escape's bitmap headers.
#include "render/pclxl/bitmap_blt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/testing/graphics_engine.h"
#include "compat/testing/system.h"
#include "host/pclxl_reader/pclxl_image.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/alpha_blend.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/drawing.h"
#include "render/pclxl/image_colour.h"
#include "render/pclxl/image_store.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

namespace pclxl = kphost::pclxl;
using compat::EngineFunction;
using testing::Numbers;
using testing::Strings;
using Rows = std::vector<std::vector<uint8_t>>;

// Fixture for the blit tests: a colour job with an image store on top of GraphicsTest's device. A
// test draws with Blt or a Draw call, then reads the stream back. NewOperators gives what was
// written since it was last asked, Images and Rops go through the whole job. A loop therefore
// either calls Restart for each case or looks at the last image only.
class BitmapTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Model().values[270] = 2;  // colour
    Model().values[455] = 0;
    Model().values[454] = 0;
    // The reduction test divides by this 600: with its own 150, 40 pixels become 40 x 150 / 600 =
    // 10. Another value here changes the sizes expected there.
    Model().values[348] = 600;
    Model().values[386] = 0;
    ASSERT_EQ(CreateImageStore(Pdev(), 1), 0);
    // The device only borrows this pointer to a member of the fixture, so TearDown has to clear it
    // before the fixture goes away.
    Pdev()->JobResources.ColorDetection = &detection_;
  }
  // Everything hung on the device by SetUp or a test is released here, ahead of the base's
  // TearDown, because each step still goes through Pdev().
  void TearDown() override {
    FreeImageStore(Pdev());
    Pdev()->JobResources.ColorDetection = nullptr;
    if (Pdev()->JobResources.ImageWork) {
      // The buffer is a block of its own and its handle lives inside ImageWork, so it must be
      // freed first; after the next line the handle could no longer be read.
      if (Pdev()->JobResources.ImageWork->buffer) GlobalFree(Pdev()->JobResources.ImageWork->buffer);
      GlobalFree(Pdev()->JobResources.ImageWork);
      Pdev()->JobResources.ImageWork = nullptr;
    }
    GraphicsTest::TearDown();
  }
  // Replaces the store made by SetUp, which has setting 1, with one for another setting. The old
  // store is freed first, as the device holds one at a time. A failed ASSERT leaves only this
  // helper; the calling test runs on.
  void UseImageMode(WORD setting) {
    FreeImageStore(Pdev());
    ASSERT_EQ(CreateImageStore(Pdev(), setting), 0);
  }
  compat::GraphicsEngine& Engine() { return sys_->graphicsEngine(); }

  // Draws through DrawBitBlt onto the fixture's surface at one source pixel to one target pixel.
  // The source is read from its origin, so tests that need other source rectangles or a stretch
  // mode call DrawBitBlt themselves.
  BOOL Blt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL target, BRUSHOBJ* brush,
           ROP4 rop4, ULONG kind = kBlitBitBlt) {
    // The source rectangle takes the absolute size of the target, so it stays upright even for a
    // mirrored target: 10,10,18,18 gives 0,0,8,8. Without a source the target rectangle merely
    // fills the argument.
    RECTL sourceRect = source ? RECTL{0, 0, std::abs(target.right - target.left), std::abs(target.bottom - target.top)}
                              : target;
    POINTL point{0, 0};
    return DrawBitBlt(Surface(), source, mask, clip, xlate, &target, &sourceRect, &point, nullptr, brush, nullptr,
                      rop4, kind, nullptr, 0);
  }

  // The images written so far, decoded (the job is read once for all).
  struct Image {
    pclxl::ImageInfo info;
    // The decoded bytes, one vector a row, packed as in the stream: three bytes a pixel, red
    // first, for RGB, two pixels a byte for 4-bit indices and eight for 1-bit ones.
    Rows rows;
  };
  // Reads the job from its beginning, finds each BeginImage and lets the reader collect and decode
  // what belongs to it. Images drawn earlier in the same job are returned again, in stream order,
  // so a count of one holds only after Restart or in a test that draws once.
  std::vector<Image> Images() {
    job_ = ReadAll();
    std::vector<Image> images;
    for (size_t i = 0; i < job_.operators.size(); ++i) {
      if (std::string(job_.operators[i].name) != "BeginImage") continue;
      Image image;
      pclxl::ReadError error;
      // EXPECT and not ASSERT, since ASSERT needs a function that returns void. An image that
      // fails to decode is still added, so the number of images stays right while the test is
      // marked as failed.
      EXPECT_TRUE(pclxl::CollectImage(job_, i, image.info, error)) << error.Text();
      EXPECT_TRUE(pclxl::DecodeImage(image.info, image.rows, error)) << error.Text();
      images.push_back(std::move(image));
    }
    return images;
  }
  // Indexes the job kept by the last Images() call; before that call job_ holds no operators to
  // index.
  const pclxl::Operator& Op(size_t index) { return job_.operators[index]; }
  // The ROP3 of each SetROP in the order written, over the whole job. The order matters to the
  // masked blits, whose result depends on which step comes first. The values are doubles so that
  // they compare with Numbers.
  std::vector<double> Rops() {
    std::vector<double> rops;
    for (const auto* op : ReadAll().All("SetROP")) rops.push_back(*op->Int("ROP3"));
    return rops;
  }

  // Storage behind the device's ColorDetection pointer for as long as a test runs.
  DWORD detection_ = 0;
  pclxl::Job job_;
};

std::unique_ptr<compat::Surface> Bitmap(ULONG format, LONG width, LONG height) {
  return compat::Surface::Bitmap(format, width, height, true);
}

// --- Routing -----------------------------------------------------------------

TEST_F(BitmapTest, RopsRouteToFillsImagesOrTheEngine) {
  auto brush = compat::Brush::Solid(0x0000FF);
  auto source = Bitmap(BMF_24BPP, 8, 8);
  auto mask = Bitmap(BMF_1BPP, 8, 8);
  struct Case {
    // The low byte is the ROP3 where the mask is 1, the high byte where it is 0. 0xAAF0 thus
    // paints the brush under the mask's ones and leaves the page elsewhere; two equal bytes, as in
    // 0xCCCC, need no mask at all.
    ROP4 rop;
    bool withSource;
    bool withMask;
    bool withBrush;
    // The three counts are checked together for each case, so a blit that takes the right route
    // and a second one besides fails too. Three zeros mean that the blit leaves no mark and still
    // returns TRUE.
    size_t rectangles;
    size_t images;
    size_t engineBlits;
  } cases[] = {
      {0xF0F0, false, false, true, 1, 0, 0},  // a solid brush: one Rectangle
      {0x0000, false, false, false, 1, 0, 0},  // black
      {0xFFFF, false, false, false, 1, 0, 0},  // white
      {0xCCAA, true, false, true, 0, 0, 0},   // nothing, and TRUE
      {0xAAF0, false, true, true, 0, 0, 1},   // with a mask: the engine
      {0xAAF0, false, false, true, 1, 0, 0},  // without: a brush fill
      {0xAAAA, true, false, false, 0, 0, 0},  // the page stays
      {0xCCCC, true, false, false, 0, 1, 0},  // an image
      {0xCCAA, true, false, false, 0, 0, 1},  // no brush: the engine
      {0xB8CC, true, false, true, 0, 0, 1},   // two ROP3s: the engine
  };
  for (const Case& c : cases) {
    Restart();
    // The record of engine calls is emptied for each case, because the checks below count the
    // calls and look at the first one.
    Engine().ClearCalls();
    const BOOL result = Blt(c.withSource ? source->get() : nullptr, c.withMask ? mask->get() : nullptr, nullptr,
                            nullptr, RECTL{10, 10, 18, 18}, c.withBrush ? brush->get() : nullptr, c.rop);
    EXPECT_TRUE(result) << std::hex << c.rop;
    const auto ops = NewOperators();
    EXPECT_EQ(Count(ops, "Rectangle"), c.rectangles) << std::hex << c.rop;
    EXPECT_EQ(Count(ops, "BeginImage"), c.images) << std::hex << c.rop;
    EXPECT_EQ(Engine().CallsOf(EngineFunction::BitBlt).size(), c.engineBlits) << std::hex << c.rop;
    if (c.engineBlits) {
      // The engine must get the ROP4 as it came in, with both bytes, since it has to do the whole
      // blit in the driver's place.
      EXPECT_EQ(Engine().Calls()[0].rop4, c.rop);
    }
  }
}

TEST_F(BitmapTest, SolidFillsAreGreyLevels) {
  for (ROP4 rop : {0x0000u, 0xFFFFu}) {
    Restart();
    ASSERT_TRUE(Blt(nullptr, nullptr, nullptr, nullptr, RECTL{0, 0, 50, 40}, nullptr, rop));
    const auto ops = NewOperators();
    const auto* brush = FirstOf(ops, "SetBrushSource");
    ASSERT_NE(brush, nullptr);
    // No brush is passed: the grey level comes from the ROP alone, 0 for 0x0000 and 255 for
    // 0xFFFF.
    EXPECT_EQ(brush->Int("GrayLevel"), rop == 0 ? 0 : 255);
    const auto* rop3 = FirstOf(ops, "SetROP");
    ASSERT_NE(rop3, nullptr);
    // 240 is 0xF0, the plain pattern copy. The fill is black or white through its brush and not
    // through a ROP3 of 0 or 255.
    EXPECT_EQ(rop3->Int("ROP3"), 240);
    EXPECT_EQ(Count(ops, "Rectangle"), 1u);
  }
}

// 0x66CC has two different ROP3s, so it cannot become an image. Both stretch kinds end in the
// engine's StretchBltROP, with the stretch mode handed on.
TEST_F(BitmapTest, StretchesGoToTheEngineStretch) {
  auto source = Bitmap(BMF_8BPP, 4, 4);
  RECTL target{0, 0, 8, 8}, sourceRect{0, 0, 4, 4};
  POINTL point{0, 0};
  EXPECT_TRUE(DrawBitBlt(Surface(), source->get(), nullptr, nullptr, nullptr, &target, &sourceRect, &point, nullptr,
                         nullptr, nullptr, 0x66CC, kBlitStretchBlt, nullptr, HALFTONE));
  const auto calls = Engine().CallsOf(EngineFunction::StretchBltROP);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].mode, HALFTONE);
  // With the engine made to fail, its FALSE has to come back as the result of DrawBitBlt.
  Engine().SetResult(EngineFunction::StretchBltROP, FALSE);
  EXPECT_FALSE(DrawBitBlt(Surface(), source->get(), nullptr, nullptr, nullptr, &target, &sourceRect, &point, nullptr,
                          nullptr, nullptr, 0x66CC, kBlitStretchBltROP, nullptr, HALFTONE));
}

TEST_F(BitmapTest, OneClipRectangleIsCutByHand) {
  auto brush = compat::Brush::Solid(0x000000);
  auto cut = compat::Clip::Rectangle(RECTL{30, 0, 200, 25});
  ASSERT_TRUE(Blt(nullptr, nullptr, cut->get(), nullptr, RECTL{10, 10, 60, 40}, brush->get(), 0xF0F0));
  auto ops = NewOperators();
  // The clip is applied to the rectangle itself, so no clip operator is needed. The box is the
  // overlap of 10,10,60,40 and 30,0,200,25, which is 30,10,60,25.
  EXPECT_EQ(Count(ops, "SetClipRectangle"), 0u);
  const auto* rect = FirstOf(ops, "Rectangle");
  ASSERT_NE(rect, nullptr);
  const auto box = rect->BoxOf("BoundingBox");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x1, 30);
  EXPECT_EQ(box->y1, 10);
  EXPECT_EQ(box->x2, 60);
  EXPECT_EQ(box->y2, 25);
  // No overlap: nothing is drawn.
  auto away = compat::Clip::Rectangle(RECTL{500, 500, 600, 600});
  // Still TRUE: a blit that is clipped away completely counts as done, not as failed.
  ASSERT_TRUE(Blt(nullptr, nullptr, away->get(), nullptr, RECTL{10, 10, 60, 40}, brush->get(), 0xF0F0));
  ops = NewOperators();
  EXPECT_EQ(Count(ops, "Rectangle"), 0u);
  EXPECT_EQ(Count(ops, "SetClipRectangle"), 0u);
}

// --- Images ------------------------------------------------------------------

TEST_F(BitmapTest, DeepSourcesNeedATranslationUnless24Bit) {
  auto rgb = Bitmap(BMF_24BPP, 3, 2);
  rgb->SetPixel(0, 0, 0x0000FF);  // the low byte, blue
  rgb->SetPixel(1, 0, 0xFF0000);
  // In memory this pixel is 56 34 12, blue first; the expected row has it as 12 34 56. The pixels
  // that are not set stay 0 and come out black.
  rgb->SetPixel(2, 1, 0x123456);
  ASSERT_TRUE(Blt(rgb->get(), nullptr, nullptr, nullptr, RECTL{0, 0, 3, 2}, nullptr, 0xCCCC));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].info.colorSpace, kColorSpaceRgb);
  // Written red first: the low byte (blue) last.
  EXPECT_EQ(images[0].rows[0], (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0}));
  EXPECT_EQ(images[0].rows[1], (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56}));
  auto deep16 = Bitmap(BMF_16BPP, 3, 2);
  // The same blit passes for 24 bits without a translation, but 16-bit pixels have no colour until
  // a translation gives them one. With the one made below the blit succeeds.
  EXPECT_FALSE(Blt(deep16->get(), nullptr, nullptr, nullptr, RECTL{0, 0, 3, 2}, nullptr, 0xCCCC));
  auto swap = compat::Translation::Between(PAL_RGB, PAL_BGR);
  EXPECT_TRUE(Blt(deep16->get(), nullptr, nullptr, swap->get(), RECTL{0, 0, 3, 2}, nullptr, 0xCCCC));
}

TEST_F(BitmapTest, IndexedSourcesCarryTheirPaletteRedFirst) {
  auto source = Bitmap(BMF_4BPP, 5, 2);
  for (LONG x = 0; x < 5; ++x) source->SetPixel(x, 0, static_cast<ULONG>(x));
  source->SetPixel(4, 1, 2);
  auto palette = compat::Translation::Table({0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF});
  ASSERT_TRUE(Blt(source->get(), nullptr, nullptr, palette->get(), RECTL{0, 0, 5, 2}, nullptr, 0xCCCC));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].info.colorMapping, 1);
  EXPECT_EQ(images[0].info.bitsPerComponent, 4u);
  // Indices 0 to 4 are packed two a byte, the left pixel in the high half: 01, 23, then 4 with an
  // empty low half.
  EXPECT_EQ(images[0].rows[0], (std::vector<uint8_t>{0x01, 0x23, 0x40}));
  const auto* space = ReadAll().First("SetColorSpace");
  ASSERT_NE(space, nullptr);
  const auto bytes = space->Array("PaletteData");
  ASSERT_TRUE(bytes);
  // Entry 1, 0x0000FF, is blue: red first, 00 00 FF.
  const std::vector<double> first(bytes->begin(), bytes->begin() + 15);
  EXPECT_EQ(first, (Numbers{0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
}

TEST_F(BitmapTest, MirroredTargetsMirrorRowsAndFlippedOnesSendThemBottomFirst) {
  auto source = Bitmap(BMF_8BPP, 3, 2);
  const ULONG values[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) source->SetPixel(x, y, values[y][x]);
  std::vector<ULONG> grey(256);
  // Entry i is the grey level i, so an expected row reads the same whether the image carries
  // indices or grey bytes.
  for (ULONG i = 0; i < 256; ++i) grey[i] = i * 0x010101;
  auto palette = compat::Translation::Table(grey);
  struct Case {
    // The direction is in the order of the edges: right < left mirrors each row, bottom < top
    // sends the last row first, and both together turn the image by 180 degrees. The source
    // rectangle stays upright in each case.
    RECTL target;
    Rows rows;
  } cases[] = {{{0, 0, 3, 2}, {{1, 2, 3}, {4, 5, 6}}},
               {{3, 0, 0, 2}, {{3, 2, 1}, {6, 5, 4}}},
               {{0, 2, 3, 0}, {{4, 5, 6}, {1, 2, 3}}},
               {{3, 2, 0, 0}, {{6, 5, 4}, {3, 2, 1}}}};
  for (const Case& c : cases) {
    Restart();
    RECTL target = c.target;
    RECTL sourceRect{0, 0, 3, 2};
    POINTL point{0, 0};
    ASSERT_TRUE(DrawBitBlt(Surface(), source->get(), nullptr, nullptr, palette->get(), &target, &sourceRect, &point,
                           nullptr, nullptr, nullptr, 0xCCCC, kBlitStretchBlt, nullptr, 0));
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rows, c.rows) << c.target.left << "," << c.target.top;
  }
  // One-bit and four-bit rows mirror within their bits.
  std::vector<uint8_t> bits = {0b10110000};
  // Only the five pixels 10110 change places and become 01101; the three spare bits stay at the
  // right end. Mirroring the whole byte would move the padding into the image.
  MirrorRow(bits.data(), 5, 1);
  EXPECT_EQ(bits[0], 0b01101000);
  std::vector<uint8_t> nibbles = {0x12, 0x30};
  // Three pixels 1, 2, 3 become 3, 2, 1. With an odd width the empty half byte has to stay last,
  // so 12 30 turns into 32 10 and not 03 21.
  MirrorRow(nibbles.data(), 3, 4);
  EXPECT_EQ(nibbles, (std::vector<uint8_t>{0x32, 0x10}));
}

TEST_F(BitmapTest, ABlackAndWhiteSourceUnderB8IsATwoColourImage) {
  auto source = Bitmap(BMF_1BPP, 16, 2);
  source->SetPixel(0, 0, 1);
  source->SetPixel(15, 1, 1);
  auto palette = compat::Translation::Table({0x000000, 0xFFFFFF});
  auto brush = compat::Brush::Solid(0x0000FF);
  // ROP3 0xB8 yields the brush where the source is 0 and the page where it is 1. That is what lets
  // a black and white source be drawn as an image of two colours.
  ASSERT_TRUE(Blt(source->get(), nullptr, nullptr, palette->get(), RECTL{0, 0, 16, 2}, brush->get(), 0xB8B8));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].info.colorMapping, 1);
  EXPECT_EQ(images[0].info.bitsPerComponent, 1u);
  EXPECT_EQ(images[0].rows[0], (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(images[0].rows[1], (std::vector<uint8_t>{0x00, 0x01}));
  const pclxl::Operator* space = nullptr;
  // SetColorSpace is also written without a palette, so the loop keeps the last one that has
  // PaletteData.
  for (const auto* op : ReadAll().All("SetColorSpace"))
    if (op->Has("PaletteData")) space = op;
  ASSERT_NE(space, nullptr);
  // Black, entry 0, has become the brush colour 0x0000FF, written red first as 0, 0, 255; white,
  // entry 1, is unchanged. The pixel bits above are still those of the source.
  EXPECT_EQ(*space->Array("PaletteData"), (Numbers{0, 0, 0, 255, 255, 255}));
  // A 24-bit source with one grey pixel is no longer two-colour.
  auto deep = Bitmap(BMF_24BPP, 2, 1);
  deep->SetPixel(0, 0, 0xFFFFFF);
  // Pixel 1 was not set and is black, so the two pixels are exactly white and black. A single
  // 0x808080 below is enough to end that.
  EXPECT_TRUE(IsTwoColourSource(deep->get(), SIZEL{2, 1}, POINTL{0, 0}, nullptr, brush->get(), 0xB8));
  deep->SetPixel(1, 0, 0x808080);
  EXPECT_FALSE(IsTwoColourSource(deep->get(), SIZEL{2, 1}, POINTL{0, 0}, nullptr, brush->get(), 0xB8));
  // The pixels are black and white here, but the answer also depends on the ROP3: 0xCC does not
  // use the brush, so there is no second colour to put in.
  EXPECT_FALSE(IsTwoColourSource(source->get(), SIZEL{16, 2}, POINTL{0, 0}, palette->get(), brush->get(), 0xCC));
}

TEST_F(BitmapTest, ImagesOnTurnedPaperAreTurnedFrom65Pixels) {
  Pdev()->JobPage.trayPaperValue = 1;
  // Zeroed by GPTR, so its buffer starts as null. TearDown frees this block and whatever buffer
  // the drawing has put into it.
  Pdev()->JobResources.ImageWork = static_cast<ImageWorkBuffer*>(GlobalAlloc(GPTR, sizeof(ImageWorkBuffer)));
  // The two sizes lie on either side of the limit: 64 pixels are written upright, 65 are turned.
  for (LONG size : {64L, 65L}) {
    Restart();
    auto source = Bitmap(BMF_24BPP, size, size);
    // One coloured corner is enough to tell a turn to the left from one to the right and from a
    // mirror image, as each would put it in another corner.
    source->SetPixel(size - 1, 0, 0x0000FF);  // the top right corner
    ASSERT_TRUE(Blt(source->get(), nullptr, nullptr, nullptr, RECTL{100, 200, 100 + size, 200 + size}, nullptr,
                    0xCCCC));
    const auto ops = NewOperators();
    const bool turned = size == 65;
    // A turned image needs a pair: 90 degrees before it and 270 after it. Together they make 360,
    // so what follows is placed upright again.
    EXPECT_EQ(Count(ops, "SetPageRotation"), turned ? 2u : 0u) << size;
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    if (turned) {
      const auto rotations = ReadAll().All("SetPageRotation");
      ASSERT_EQ(rotations.size(), 2u);
      EXPECT_EQ(rotations[0]->Int("PageAngle"), 90);
      EXPECT_EQ(rotations[1]->Int("PageAngle"), 270);
      const auto* cursor = ReadAll().First("SetCursor");
      ASSERT_NE(cursor, nullptr);
      // Turning the page by 90 degrees takes a point x,y to -y,x. The image then starts at the
      // target's bottom left corner, 100,265, which becomes -265,100.
      EXPECT_EQ(cursor->XyOf("Point")->x, -(200 + size));
      EXPECT_EQ(cursor->XyOf("Point")->y, 100);
      // The top right corner ends at the bottom right: the column read
      // from the bottom up.
      const auto& last = images[0].rows[size - 1];
      EXPECT_EQ(last[3 * (size - 1) + 2], 0xFF);
    } else {
      EXPECT_EQ(images[0].rows[0][3 * (size - 1) + 2], 0xFF);
    }
  }
}

TEST_F(BitmapTest, HighResolutionSourcesAreReduced) {
  Model().values[1302] = 1;
  // 150 against the 600 from SetUp is a quarter in each direction, so 40 x 8 source pixels leave
  // 10 x 2.
  Model().values[350] = 150;
  auto source = Bitmap(BMF_24BPP, 40, 8);
  // The edge at 20 lands at column 5 of the reduced row. The checks look at columns 0 and 9, well
  // away from it, so they do not depend on how neighbouring pixels are combined.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 40; ++x) source->SetPixel(x, y, x < 20 ? 0x000000 : 0xFFFFFF);
  RECTL target{0, 0, 40, 8}, sourceRect{0, 0, 40, 8};
  POINTL point{0, 0};
  ASSERT_TRUE(DrawBitBlt(Surface(), source->get(), nullptr, nullptr, nullptr, &target, &sourceRect, &point, nullptr,
                         nullptr, nullptr, 0xCCCC, kBlitCopyBits, nullptr, 0));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].info.width, 10u);  // 40 x 150 / 600
  EXPECT_EQ(images[0].info.height, 2u);
  const auto* begin = ReadAll().First("BeginImage");
  // Only the pixels sent become fewer; the image still covers its full 40 units on the page.
  EXPECT_EQ(begin->XyOf("DestinationSize")->x, 40);
  EXPECT_EQ(images[0].rows[0][0], 0);
  EXPECT_EQ(images[0].rows[0][3 * 9], 0xFF);
  EXPECT_EQ(images[0].rows[1][3 * 9], 0xFF);
}

TEST_F(BitmapTest, TheJobsModeChoosesTheBlocksMethod) {
  auto source = Bitmap(BMF_24BPP, 200, 20);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 200; ++x) source->SetPixel(x, y, static_cast<ULONG>(x * 0x010203));
  std::vector<ULONG> greys(256);
  for (ULONG i = 0; i < 256; ++i) greys[i] = i * 0x010101;
  struct Case {
    WORD setting;
    int compression;
  } cases[] = {{0, pclxl::kNoCompression}, {1, pclxl::kDeltaRowCompression}, {2, pclxl::kJpegCompression}};
  for (const Case& c : cases) {
    Restart();
    // The method belongs to the store, so each case needs a new one before it draws: setting 0
    // leaves the blocks plain, 1 gives delta row and 2 gives JPEG.
    UseImageMode(c.setting);
    ASSERT_TRUE(Blt(source->get(), nullptr, nullptr, nullptr, RECTL{0, 0, 200, 20}, nullptr, 0xCCCC));
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    ASSERT_FALSE(images[0].info.blocks.empty());
    EXPECT_EQ(images[0].info.blocks[0].compressMode, c.compression) << c.setting;
  }
}

// --- Transparent blits and blends ---------------------------------------------

TEST_F(BitmapTest, Type4DrawsNeitherAndLeavesTheEngineAlone) {
  Pdev()->JobSettings.transparencyMethod = 0;
  auto source = Bitmap(BMF_32BPP, 4, 4);
  RECTL target{0, 0, 4, 4}, sourceRect{0, 0, 4, 4};
  BLENDOBJ blend{{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}};
  // With method 0 both calls answer FALSE before anything happens: no engine call is made and no
  // operator is written, so the return value is all the caller gets.
  EXPECT_FALSE(DrawAlphaBlend(Surface(), source->get(), nullptr, nullptr, &target, &sourceRect, &blend));
  EXPECT_FALSE(DrawTransparentBlt(Surface(), source->get(), nullptr, nullptr, &target, &sourceRect, 0, 0));
  EXPECT_TRUE(Engine().Calls().empty());
  EXPECT_TRUE(NewOperators().empty());
}

TEST_F(BitmapTest, ATransparentColourWithWhiteORsTheMaskAndANDsTheCopy) {
  Pdev()->JobSettings.transparencyMethod = kTransparencyTransparentBlt;
  auto source = Bitmap(BMF_24BPP, 4, 1);
  source->SetPixel(0, 0, 0x00FF00);  // transparent green
  source->SetPixel(1, 0, 0x0000FF);
  source->SetPixel(2, 0, 0x00FF00);
  source->SetPixel(3, 0, 0x000000);
  RECTL target{10, 10, 14, 11}, sourceRect{0, 0, 4, 1};
  ASSERT_TRUE(DrawTransparentBlt(Surface(), source->get(), nullptr, nullptr, &target, &sourceRect, 0x00FF00, 0));
  // ORing the mask turns the page white where the source is drawn and leaves it alone elsewhere.
  // ANDing the copy then gives the source on the white and, where the copy is white, the old page.
  // In the other order the OR would wipe out the drawn pixels.
  EXPECT_EQ(Rops(), (Numbers{0xEE, 0x88}));
  const auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  // One bit a pixel from the left: pixels 1 and 3 are not green, hence 0101 and four spare zeros.
  EXPECT_EQ(images[0].rows[0], (std::vector<uint8_t>{0b01010000}));  // the mask: drawn where not green
  // The copy: green became white, the rest as it was (red first).
  EXPECT_EQ(images[1].rows[0], (std::vector<uint8_t>{255, 255, 255, 0, 0, 255, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(source->Pixel(0, 0), 0x00FF00u);  // the source itself is untouched
  EXPECT_TRUE(Engine().Calls().empty());
}

TEST_F(BitmapTest, AFourBitSourceWithoutWhiteUsesXorAndXorAgain) {
  Pdev()->JobSettings.transparencyMethod = kTransparencyTransparentBlt;
  auto source = Bitmap(BMF_4BPP, 4, 1);
  source->SetPixel(1, 0, 1);
  auto palette = compat::Translation::Table({0x000000, 0x0000FF, 0x00FF00});
  RECTL target{0, 0, 4, 1}, sourceRect{0, 0, 4, 1};
  // The transparent colour is given as a source value, here index 1, and not as the colour
  // 0x0000FF that the palette makes of it.
  ASSERT_TRUE(DrawTransparentBlt(Surface(), source->get(), nullptr, palette->get(), &target, &sourceRect, 1, 0));
  // No palette entry is white, so the page is XORed with the source, blanked under the mask and
  // XORed again. Drawn pixels go from blank to the source; the others are XORed twice with the
  // same value and return to the old page.
  EXPECT_EQ(Rops(), (Numbers{0x66, 0x22, 0x66}));
  const auto images = Images();
  ASSERT_EQ(images.size(), 3u);
  // The second of the three images is the mask. Only pixel 1 has the transparent index, so the
  // bits are 1011 and then padding.
  EXPECT_EQ(images[1].rows[0], (std::vector<uint8_t>{0b10110000}));
}

TEST_F(BitmapTest, PerPixelAlphaIsDrawnFrom0x80) {
  Pdev()->JobSettings.transparencyMethod = kTransparencyAlphaBlend;
  auto source = Bitmap(BMF_32BPP, 3, 1);
  // The alpha is the top byte. 0x7F is just below the limit and leaves its pixel out, while 0x80
  // and 0xFF draw theirs in full, which gives the mask 011.
  source->SetPixel(0, 0, 0x7F123456);
  source->SetPixel(1, 0, 0x80123456);
  source->SetPixel(2, 0, 0xFF000000);
  RECTL target{0, 0, 3, 1}, sourceRect{0, 0, 3, 1};
  BLENDOBJ blend{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  auto identity = compat::Translation::Identity();
  ASSERT_TRUE(DrawAlphaBlend(Surface(), source->get(), nullptr, identity->get(), &target, &sourceRect, &blend));
  const auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].rows[0], (std::vector<uint8_t>{0b01100000}));
  // 16-bit sources with per-pixel alpha go to the engine.
  auto deep16 = Bitmap(BMF_16BPP, 3, 1);
  EXPECT_TRUE(DrawAlphaBlend(Surface(), deep16->get(), nullptr, identity->get(), &target, &sourceRect, &blend));
  EXPECT_EQ(Engine().CallsOf(EngineFunction::AlphaBlend).size(), 1u);
}

TEST_F(BitmapTest, ConstantAlphaOf255IsACopyAndOf0Nothing) {
  Pdev()->JobSettings.transparencyMethod = kTransparencyAlphaBlend;
  auto source = Bitmap(BMF_24BPP, 4, 4);
  RECTL target{0, 0, 4, 4}, sourceRect{0, 0, 4, 4};
  BLENDOBJ opaque{{AC_SRC_OVER, 0, 255, 0}};
  ASSERT_TRUE(DrawAlphaBlend(Surface(), source->get(), nullptr, nullptr, &target, &sourceRect, &opaque));
  auto ops = NewOperators();
  EXPECT_EQ(Count(ops, "BeginImage"), 1u);
  // No mask and no second pass: an opaque blend without per-pixel alpha is the plain source copy.
  EXPECT_EQ(FirstOf(ops, "SetROP")->Int("ROP3"), 0xCC);
  BLENDOBJ clear{{AC_SRC_OVER, 0, 0, 0}};
  ASSERT_TRUE(DrawAlphaBlend(Surface(), source->get(), nullptr, nullptr, &target, &sourceRect, &clear));
  ops = NewOperators();
  EXPECT_EQ(Count(ops, "BeginImage"), 0u);
  ASSERT_NE(FirstOf(ops, "SetROP"), nullptr);
  // 0xAA is the ROP3 that keeps the page. It is still written to the stream, but no image follows
  // it.
  EXPECT_EQ(FirstOf(ops, "SetROP")->Int("ROP3"), 0xAA);
  EXPECT_TRUE(Engine().Calls().empty());
}

TEST_F(BitmapTest, WhiteValuesByFormat) {
  auto identity = compat::Translation::Identity();
  auto b24 = Bitmap(BMF_24BPP, 1, 1), b32 = Bitmap(BMF_32BPP, 1, 1), b8 = Bitmap(BMF_8BPP, 1, 1);
  EXPECT_EQ(FindWhiteSourceValue(b24->get(), identity->get()), 0xFFFFFF);
  EXPECT_EQ(FindWhiteSourceValue(b32->get(), identity->get()), 0xFFFFFF);
  auto table = compat::Translation::Table({0x000000, 0x808080, 0xFFFFFF});
  // For an indexed source the answer is the index of the white entry, not a colour; -1 says that
  // the table has none, the case in which a transparent blit falls back to the XOR sequence.
  EXPECT_EQ(FindWhiteSourceValue(b8->get(), table->get()), 2);
  auto none = compat::Translation::Table({0x000000, 0x808080});
  EXPECT_EQ(FindWhiteSourceValue(b8->get(), none->get()), -1);
}

// --- The application's JPEG bitmap ---------------------------------------------

// A data block: the image header at 8, a bitmap information header at 40,
// the JPEG bytes at 80.
struct AppBitmap {
  // The 80 bytes start as zeros, and the two header words that must be 0, at 16 and 18, rely on
  // that. The image header cannot lie at 0, because an offset of 0 means an absent item.
  std::vector<BYTE> block = std::vector<BYTE>(80);
  DownloadedBitmapHeader header{};

  // Builds a block that is accepted as it stands, so a test can spoil one field and know what was
  // refused. A field at +N of the image header is at 8 + N here: the width, +12, is at 20.
  AppBitmap(WORD width, WORD height, int components, DWORD compression = kBiJpeg) {
    auto put16 = [&](size_t at, int v) {
      block[at] = static_cast<BYTE>(v);
      block[at + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) block[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put16(8, 100);
    put16(10, 200);
    // The target is twice the bitmap in both directions, so a mix-up of source and target sizes
    // shows in the operators.
    put16(12, 2 * width);
    put16(14, 2 * height);
    put16(20, width);
    put16(22, height);
    put32(24, 80);  // the JPEG bytes
    put32(28, 40);  // the information header
    put32(36, 0xCC0020);
    put32(40, 40);
    // Width and height are repeated from the image header, and a block in which the two disagree
    // is refused.
    put32(44, width);
    put32(48, height);
    put32(56, compression);
    // SOI, a frame header with its components, EOI.
    const std::vector<BYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, static_cast<BYTE>(height >> 8),
                                    static_cast<BYTE>(height), static_cast<BYTE>(width >> 8),
                                    static_cast<BYTE>(width), static_cast<BYTE>(components), 1, 0x11, 0,
                                    0xFF, 0xD9};
    block.insert(block.end(), jpeg.begin(), jpeg.end());
    header.imageHeaderOffset = 8;
    // The length of the whole JPEG, 17 bytes. It equals partLength only while the bitmap comes in
    // one part.
    header.dataLength = static_cast<DWORD>(jpeg.size());
    header.partLength = static_cast<DWORD>(jpeg.size());
  }
  int Emit(RenderPdev* pdev, DWORD blockSize) {
    return EmitDownloadedBitmap(pdev, block.data(), &header, blockSize, static_cast<DWORD>(block.size()));
  }
};

TEST_F(BitmapTest, TheApplicationsBitmapIsOneJpegImage) {
  Pdev()->JobPage.pageValue = 0;
  AppBitmap bitmap(16, 8, 3);
  ASSERT_EQ(bitmap.Emit(Pdev(), 0), 0);
  const auto ops = NewOperators();
  // The page starts at 0 and is raised by the three components in the JPEG's frame header.
  EXPECT_EQ(Pdev()->JobPage.pageValue, 2);  // a colour JPEG: a colour page
  const auto* space = FirstOf(ops, "SetColorSpace");
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->Int("ColorSpace"), 6);
  const auto* begin = FirstOf(ops, "BeginImage");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Int("SourceWidth"), 16);
  EXPECT_EQ(begin->XyOf("DestinationSize")->x, 32);
  const auto* read = FirstOf(ops, "ReadImage");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Int("CompressMode"), pclxl::kJpegCompression);
  EXPECT_EQ(read->data.size(), bitmap.header.dataLength);
  EXPECT_EQ(Count(ops, "EndImage"), 1u);
  EXPECT_EQ(FirstOf(ops, "SetCursor")->XyOf("Point")->x, 100);
}

TEST_F(BitmapTest, MalformedBitmapHeadersAreRefused) {
  struct Case {
    const char* what;
    int result;
    // Spoils one thing in a good block. Byte 83 is the fourth of the JPEG, the C0 of its frame
    // header marker, and byte 56 is the low byte of the compression.
    void (*change)(AppBitmap&);
    // What the application claims, 0 for no claim. With 30 the image header would end at 8 + 32 =
    // 40, past the claim, although the 97 input bytes do hold it.
    DWORD blockSize;
  } cases[] = {
      {"rotation 45", -5, [](AppBitmap& b) { b.header.rotation = 45; }, 0},
      {"BI_RGB", -1, [](AppBitmap& b) { b.block[56] = 0; }, 0},
      {"a word not 0", -5, [](AppBitmap& b) { b.block[16] = 1; }, 0},
      {"sizes that differ", -5, [](AppBitmap& b) { b.block[44] = 17; }, 0},
      {"header past the input", -5, [](AppBitmap& b) { b.header.imageHeaderOffset = 90; }, 0},
      {"header past the block size", -5, [](AppBitmap&) {}, 30},
      {"part longer than the input", -5, [](AppBitmap& b) { b.header.partLength = b.header.dataLength = 5000; }, 0},
      {"no frame header", -1, [](AppBitmap& b) { b.block[83] = 0xC4; }, 0},
      {"rotation 90", 0, [](AppBitmap& b) { b.header.rotation = 90; }, 0},
  };
  for (const Case& c : cases) {
    Restart();
    AppBitmap bitmap(16, 8, 1);
    c.change(bitmap);
    EXPECT_EQ(bitmap.Emit(Pdev(), c.blockSize), c.result) << c.what;
    const auto ops = NewOperators();
    if (c.result != 0) {
      // A refused block must not leave a ReadImage behind, since the stream would then announce
      // bytes that do not follow.
      EXPECT_EQ(Count(ops, "ReadImage"), 0u) << c.what;
    }
  }
}

TEST_F(BitmapTest, TheApplicationsBitmapInParts) {
  AppBitmap bitmap(16, 8, 1);
  const DWORD total = bitmap.header.dataLength;
  // 14 of the 17 bytes. The component count is byte 11 of the JPEG, so the first part still holds
  // what is needed to begin the image.
  bitmap.header.partLength = 14;  // the frame header and a little more
  ASSERT_EQ(bitmap.Emit(Pdev(), 0), 0);
  // (The stream cannot be read between the parts: the image is open.)
  // The rest, as a later part: only its bytes, then EndImage.
  AppBitmap rest(16, 8, 1);
  // Moves the last three bytes, from 80 + 14 on, to the place where the block's header says its
  // JPEG bytes start. Each part's offset refers to its own block.
  std::memmove(rest.block.data() + 80, rest.block.data() + 94, total - 14);
  // A value other than 0 marks a later part, which must not place the image again. 14 + 3 reaches
  // dataLength, and that ends the image.
  rest.header.continuation = 14;
  rest.header.partLength = total - 14;
  ASSERT_EQ(rest.Emit(Pdev(), 0), 0);
  const auto ops = NewOperators();
  EXPECT_EQ(Count(ops, "BeginImage"), 1u);
  // One ReadImage covers both parts, as the first part already announces all 17 bytes; the second
  // only supplies the missing ones.
  EXPECT_EQ(Count(ops, "ReadImage"), 1u);
  ASSERT_EQ(Count(ops, "EndImage"), 1u);
  EXPECT_EQ(ops.back()->name, std::string("EndImage"));
  const auto* read = ReadAll().First("ReadImage");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->data.size(), total);
}

// --- Colour conversion of images -------------------------------------------

// The job's colour context as the first page builds it from the settings.
class ImageColourTest : public BitmapTest {
 protected:
  // Sets the colour settings to a neutral state, so that a case changes only what it names.
  void SetUp() override {
    BitmapTest::SetUp();
    for (WORD id : {273, 1314, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 1326, 1327, 286, 287, 288,
                    1303, 1304, 1305, 291})
      Model().values[id] = 0;
    Model().values[293] = 2;  // the colour settings apply
  }
  // The colour engine is closed while the device still exists, before the base fixture takes it
  // down.
  void TearDown() override {
    CloseColorEngine(Pdev());
    BitmapTest::TearDown();
  }
  // Builds the colour context from the settings as they are now, so values must be set before the
  // call. An earlier context is closed first, which lets a loop open a new one for each case.
  void Open() {
    CloseColorEngine(Pdev());
    ASSERT_EQ(OpenColorEngine(&Pdev()->JobResources.Color, Pdev(), nullptr, nullptr, nullptr), 0);
  }
};

TEST_F(ImageColourTest, BlackAndWhitePaletteUnderAnotherRopGoesGrey) {
  Open();
  auto source = Bitmap(BMF_8BPP, 4, 2);
  source->SetPixel(1, 0, 1);
  source->SetPixel(3, 1, 1);
  auto bw = compat::Translation::Table({0x000000, 0xFFFFFF});
  auto brush = compat::Brush::Solid(0x0000FF);
  struct Case {
    ROP4 rop;
    compat::Translation* palette;
    int space;
  };
  auto colour = compat::Translation::Table({0x000000, 0x0000FF});
  // Grey needs both a black and white palette and a ROP3 other than the plain copy; the other two
  // cases each lack one of these and stay RGB.
  const Case cases[] = {{0x6666, bw.get(), kColorSpaceGray},
                        {0xCCCC, bw.get(), kColorSpaceRgb},
                        {0x6666, colour.get(), kColorSpaceRgb}};
  for (const Case& c : cases) {
    // Called only to move past the operators written so far. There is no Restart in this loop, so
    // Images returns the earlier cases' images too, and the checks take the last.
    NewOperators();
    ASSERT_TRUE(Blt(source->get(), nullptr, nullptr, c.palette->get(), RECTL{0, 0, 4, 2}, brush->get(), c.rop));
    const auto images = Images();
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.back().info.colorSpace, c.space) << std::hex << c.rop;
    EXPECT_EQ(images.back().rows[0], (std::vector<uint8_t>{0, 1, 0, 0})) << "the indices stay";
  }
  // The grey palette holds one byte an entry.
  const pclxl::Operator* space = nullptr;
  for (const auto* op : ReadAll().All("SetColorSpace"))
    if (op->Has("PaletteData") && op->Int("ColorSpace") == kColorSpaceGray) space = op;
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(*space->Array("PaletteData"), (Numbers{0, 255}));
}

TEST_F(ImageColourTest, ImageStepsReachThePixelsWritten) {
  auto rgb = Bitmap(BMF_24BPP, 2, 1);
  rgb->SetPixel(0, 0, 0x1E140A);  // red 0x1E, green 0x14, blue 0x0A
  rgb->SetPixel(1, 0, 0x808080);
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, int>> values;
    int space;
    // The expected bytes, red first. A brightness of 40 adds 20 to each component, so 30, 20, 10
    // become 50, 40, 30. The grey weights add up to 256, so 128 stays 128, and the first pixel
    // gives 5610 / 256, cut to 21.
    std::vector<uint8_t> row;
  } cases[] = {
      {"nothing", {}, kColorSpaceRgb, {0x1E, 0x14, 0x0A, 0x80, 0x80, 0x80}},
      {"image brightness", {{1314, 1}, {273, 4}, {277, 40}}, kColorSpaceRgb, {50, 40, 30, 148, 148, 148}},
      {"text brightness leaves images", {{1314, 1}, {273, 4}, {275, 40}}, kColorSpaceRgb,
       {0x1E, 0x14, 0x0A, 0x80, 0x80, 0x80}},
      // (green 151 + blue 28 + red 77) / 256
      {"monochrome", {{270, 1}}, kColorSpaceGray, {(20 * 151 + 10 * 28 + 30 * 77) / 256, 128}},
  };
  for (const Case& c : cases) {
    for (const auto& [id, v] : c.values) Model().values[id] = v;
    Open();
    NewOperators();
    ASSERT_TRUE(Blt(rgb->get(), nullptr, nullptr, nullptr, RECTL{0, 0, 2, 1}, nullptr, 0xCCCC)) << c.what;
    const auto images = Images();
    ASSERT_FALSE(images.empty()) << c.what;
    EXPECT_EQ(images.back().info.colorSpace, c.space) << c.what;
    EXPECT_EQ(images.back().rows[0], c.row) << c.what;
    // Puts the fixture's values back, 2 for the colour mode and 0 for the rest; otherwise the next
    // case would inherit this one's settings.
    for (const auto& [id, v] : c.values) Model().values[id] = id == 270 ? 2 : 0;
  }
}

}  // namespace
}  // namespace render
