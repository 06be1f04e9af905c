// Page colour detection: the exact and tolerant grey tests, when a page is
// tested and becomes a colour page, the page's colour list, and the image
// turn of a quarter.
#include "render/pclxl/colour_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace render {
namespace {

// Starts each test with an open page and an empty list of fifteen in mode 0, so a test changes
// only the state it is about.
class ColourDetectionTest : public testing::DdmPdevTest {
 protected:
  ColourDetectionTest() {
    // DetectImageColour needs all three bits; without them it would report kColourNotTested for
    // any pixels.
    Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
    ResetList(15, 0);
  }
  // Refills the slots with 0xFFFFFF as well, which lets a test prove that a slot was not written.
  void ResetList(WORD capacity, DWORD mode) {
    StoredColourList& list = Pdev()->JobPage.colourList;
    list.on = 1;
    list.reserved = 0;
    list.count = capacity;
    list.value = mode;
    for (DWORD& c : list.colours) c = 0xFFFFFF;
  }
  StoredColourList& List() { return Pdev()->JobPage.colourList; }
  // Passes the bytes as a single row of 24-bit pixels and no list, so only the grey test and
  // pageValue are exercised.
  DWORD Detect(const std::vector<BYTE>& pixels) {
    DWORD result = 0;
    EXPECT_EQ(DetectImageColour(&result, nullptr, Pdev(), pixels.data(), static_cast<DWORD>(pixels.size() / 3), 1,
                                nullptr, 0, kPixelsDirect, 24),
              0);
    return result;
  }
};

TEST_F(ColourDetectionTest, ANearGreyPageIsGreyForTheTolerantTestAndColourForTheExactOne) {
  // The average is 200, where the tolerance is 2: 198 and 202 sit exactly on the limits, while the
  // exact test fails because the bytes differ.
  const std::vector<BYTE> page = {200, 198, 202, 200, 198, 202, 200, 198, 202};
  Pdev()->JobSettings.ddm1289Flag = 1;
  EXPECT_EQ(Detect(page), kGreyNear);
  EXPECT_EQ(Pdev()->JobPage.pageValue, 0) << "still unknown";
  // The same page can be tested again because the grey result above left pageValue at 0.
  Pdev()->JobSettings.ddm1289Flag = 0;
  EXPECT_EQ(Detect(page), kColourFound);
  EXPECT_EQ(Pdev()->JobPage.pageValue, 2) << "a colour page";
  // Known: not tested again.
  EXPECT_EQ(Detect(page), kColourNotTested);
}

TEST_F(ColourDetectionTest, NearGreyHasATighterToleranceInTheLightColours) {
  // The cases sit at the limits. For 100, 108, 100 the average truncates to 102, so 108 exceeds
  // 107; for 255, 253, 255 it is 254, and 253 is within 2.
  struct Case {
    BYTE c[3];
    bool near;
  } cases[] = {
      {{100, 100, 100}, true}, {{95, 100, 105}, true},  {{94, 100, 106}, false}, {{100, 108, 100}, false},
      {{200, 198, 202}, true}, {{200, 197, 203}, false}, {{191, 186, 196}, true}, {{255, 253, 255}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNearGrey(c.c), c.near) << int(c.c[0]) << "," << int(c.c[1]) << "," << int(c.c[2]);
  const BYTE exact[6] = {7, 7, 7, 9, 9, 9};
  EXPECT_EQ(IsGrayImage24(exact, 2, false), kGreyExact);
  // The tolerant test answers kGreyNear even when each pixel is exactly grey; the result tells
  // which test ran.
  EXPECT_EQ(IsGrayImage24(exact, 2, true), kGreyNear);
}

TEST_F(ColourDetectionTest, OnlyAnOpenPageOfUnknownColourIsTested) {
  const std::vector<BYTE> red = {0, 0, 255};
  // The physical page bit is missing, so red must neither be tested nor change pageValue.
  Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted;
  EXPECT_EQ(Detect(red), kColourNotTested);
  EXPECT_EQ(Pdev()->JobPage.pageValue, 0);
  Pdev()->JobPage.jobState |= kJobPhysicalPageOpen;
  Pdev()->JobPage.pageValue = 1;  // a monochrome page by the settings
  EXPECT_EQ(Detect(red), kColourNotTested);
  EXPECT_EQ(Pdev()->JobPage.pageValue, 1);
  // The argument check comes before the page state is looked at, so null pixels give -1 although
  // this page is already decided.
  DWORD result = 0;
  EXPECT_EQ(DetectImageColour(&result, nullptr, Pdev(), nullptr, 1, 1, nullptr, 0, kPixelsDirect, 24), -1);
}

TEST_F(ColourDetectionTest, AnIndexedImageIsGreyWhenItsPaletteOrItsPixelsAre) {
  // Entry 0 grey, entry 1 green.
  const BYTE palette[8] = {50, 50, 50, 0, 255, 0, 0, 0};
  const BYTE onlyGrey[2] = {0x00, 0x00};  // 1-bit rows of 8 pixels, every pixel entry 0
  // 0x40 in the second row sets its pixel 1 to entry 1, the single green pixel of the image.
  const BYTE someGreen[2] = {0x00, 0x40};
  DWORD result = 0;
  // The green entry fails the palette check, which forces the scan of the pixels.
  ASSERT_EQ(DetectImageColour(&result, nullptr, Pdev(), onlyGrey, 8, 2, palette, 2, kPixelsIndexed, 1), 0);
  EXPECT_EQ(result, kGreyExact) << "the green entry is not used";
  ASSERT_EQ(DetectImageColour(&result, nullptr, Pdev(), someGreen, 8, 2, palette, 2, kPixelsIndexed, 1), 0);
  EXPECT_EQ(result, kColourFound);
  EXPECT_EQ(Pdev()->JobPage.pageValue, 2);
  // Back to unknown; otherwise the next call would skip the test.
  Pdev()->JobPage.pageValue = 0;
  const BYTE greys[8] = {10, 10, 10, 0, 99, 99, 99, 0};
  ASSERT_EQ(DetectImageColour(&result, nullptr, Pdev(), someGreen, 8, 2, greys, 2, kPixelsIndexed, 1), 0);
  EXPECT_EQ(result, kGreyExact) << "a grey palette decides at once";
  // Two bits count as neither direct nor indexed, so the call succeeds with nothing tested.
  ASSERT_EQ(DetectImageColour(&result, nullptr, Pdev(), someGreen, 8, 2, greys, 2, kPixelsIndexed, 2), 0);
  EXPECT_EQ(result, kColourNotTested) << "a depth it does not know";
}

TEST_F(ColourDetectionTest, TheSixteenthColourTurnsAListOfFifteenOff) {
  // The last byte is one more than the other two, as in 0x010102 for i = 1, so the fifteen values
  // are distinct and none is white.
  for (DWORD i = 1; i <= 15; ++i) ASSERT_EQ(AddPageColour(&List(), i * 0x010101 + 1), 0);
  EXPECT_EQ(List().on, 1);
  EXPECT_EQ(List().reserved, 15);
  EXPECT_EQ(List().colours[14], 15u * 0x010101 + 1);
  EXPECT_EQ(List().colours[15], 0xFFFFFFu);
  // The list is full here, but white and listed colours return before the counter moves, so they
  // do not switch it off.
  ASSERT_EQ(AddPageColour(&List(), 2 * 0x010101 + 1), 0);  // listed already
  ASSERT_EQ(AddPageColour(&List(), 0xFFFFFF), 0);           // white
  EXPECT_EQ(List().on, 1);
  // The sixteenth new colour raises reserved to 16, above the count of 15.
  ASSERT_EQ(AddPageColour(&List(), 0x123456), 0);
  EXPECT_EQ(List().on, 0);
  EXPECT_EQ(List().colours[15], 0xFFFFFFu) << "nothing stored past the capacity";
  ASSERT_EQ(AddPageColour(&List(), 0x654321), 0) << "an inactive list takes nothing";
}

TEST_F(ColourDetectionTest, TheListsModesLeaveOutWhiteBlackAndGreys) {
  // Mode 0 drops white alone and keeps three. Mode 1 also drops black and keeps two. Mode 2 folds
  // black and both greys into the one entry 0, which with 0x0000FF makes two.
  struct Case {
    DWORD mode;
    std::vector<DWORD> added;
    WORD counted;
  } cases[] = {
      {0, {0xFFFFFF, 0x000000, 0x808080, 0x0000FF}, 3},
      {1, {0xFFFFFF, 0x000000, 0x808080, 0x0000FF}, 2},
      {2, {0xFFFFFF, 0x000000, 0x808080, 0x404040, 0x0000FF}, 2},
  };
  for (const Case& c : cases) {
    ResetList(15, c.mode);
    for (DWORD colour : c.added) ASSERT_EQ(AddPageColour(&List(), colour), 0);
    EXPECT_EQ(List().reserved, c.counted) << c.mode;
  }
  // The list must be on for this check, since an inactive one returns 0 before its mode is read.
  ResetList(15, 3);
  EXPECT_EQ(AddPageColour(&List(), 0x0000FF), -1);
}

TEST_F(ColourDetectionTest, AnActiveListCollectsTheColoursOfWhatIsDrawnEvenOnAColourPage) {
  ResetList(4, 0);
  // A page already known as colour skips the grey test, which isolates the collecting.
  Pdev()->JobPage.pageValue = 2;
  // Two rows of four pixels, blue, green, red.
  const std::vector<BYTE> pixels = {1, 2, 3, 1, 2, 3, 4, 5, 6, 255, 255, 255, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  DWORD result = 0;
  ASSERT_EQ(DetectImageColour(&result, &List(), Pdev(), pixels.data(), 4, 2, nullptr, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(result, kColourNotTested);
  // Eight pixels hold three distinct colours besides white, below the capacity of 4, so the list
  // stays on.
  EXPECT_EQ(List().reserved, 3);
  EXPECT_EQ(List().colours[0], 0x010203u);
  EXPECT_EQ(List().colours[2], 0x070809u);

  // A one-bit image: both entries from the first row.
  ResetList(4, 0);
  const BYTE palette[8] = {1, 1, 2, 0, 3, 3, 4, 0};
  // In 0x7F pixel 0 is entry 0 and pixel 1 is entry 1, which fixes the order of the two listed
  // colours.
  const BYTE rows[2] = {0x7F, 0xFF};
  ASSERT_EQ(CollectImageColours(&List(), rows, 8, 2, 1, palette, 2), 0);
  EXPECT_EQ(List().reserved, 2);
  EXPECT_EQ(List().colours[0], 0x010102u);
  EXPECT_EQ(List().colours[1], 0x030304u);
  EXPECT_EQ(CollectImageColours(&List(), rows, 8, 2, 1, nullptr, 0), -1);
}

// The image turned by the test: output row x is source column x from the
// bottom row up.
std::vector<BYTE> TurnedByHand(const std::vector<BYTE>& source, DWORD width, DWORD height, size_t stride,
                               size_t pixel) {
  // Built by appending in output order, with no index arithmetic shared with RotateImage90, so it
  // serves as an independent check.
  std::vector<BYTE> out;
  for (DWORD x = 0; x < width; ++x)
    for (DWORD y = height; y-- > 0;)
      for (size_t b = 0; b < pixel; ++b) out.push_back(source[y * stride + x * pixel + b]);
  return out;
}

TEST_F(ColourDetectionTest, AThreeByTwoImageOfEachDepthTurnsClockwiseIntoTwoByThree) {
  for (const int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    const size_t pixel = static_cast<size_t>(bits / 8);
    // One-byte pixels give 3 bytes padded to 4, and three-byte pixels 9 padded to 12.
    const size_t stride = (3 * pixel + 3) & ~size_t{3};  // rows padded to 4 bytes
    // The padding keeps 0xEE, which no pixel byte reaches (the largest is 24), so padding copied
    // by mistake would show.
    std::vector<BYTE> source(2 * stride, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
      if (i % stride < 3 * pixel) source[i] = static_cast<BYTE>(i + 1);
    ImageWorkBuffer record{};
    BYTE* turned = nullptr;
    ASSERT_EQ(RotateImage90(&record, 3, 2, static_cast<LONG>(stride), bits, source.data(), &turned), 0);
    ASSERT_EQ(turned, record.buffer);
    EXPECT_EQ(record.used, 1);
    EXPECT_EQ(record.size, 6 * pixel);
    EXPECT_EQ(std::vector<BYTE>(turned, turned + 6 * pixel), TurnedByHand(source, 3, 2, stride, pixel));

    // Bottom-up bits: the same picture from its last row with a negative
    // stride; a smaller image keeps the buffer.
    std::vector<BYTE> flipped(source.size());
    // Swapping the rows and starting at the second with a negative stride describes the same
    // picture, so the same result is expected.
    std::memcpy(flipped.data(), source.data() + stride, stride);
    std::memcpy(flipped.data() + stride, source.data(), stride);
    BYTE* again = nullptr;
    ASSERT_EQ(RotateImage90(&record, 3, 2, -static_cast<LONG>(stride), bits, flipped.data() + stride, &again), 0);
    EXPECT_EQ(std::vector<BYTE>(again, again + 6 * pixel), TurnedByHand(source, 3, 2, stride, pixel));
    BYTE* buffer = record.buffer;
    // One pixel needs less than the record's size, so the buffer must be reused.
    ASSERT_EQ(RotateImage90(&record, 1, 1, static_cast<LONG>(stride), bits, source.data(), &again), 0);
    EXPECT_EQ(record.buffer, buffer);
    // The buffer belongs to the record's holder; RotateImage90 frees it only when replacing it.
    GlobalFree(record.buffer);
  }
  ImageWorkBuffer record{};
  BYTE* turned = nullptr;
  const BYTE pixels[4] = {};
  // The depth is refused before any allocation, which leaves the record empty.
  EXPECT_EQ(RotateImage90(&record, 2, 2, 4, 4, pixels, &turned), 1);
  EXPECT_EQ(record.buffer, nullptr);
}

}  // namespace
}  // namespace render
