/*
 * Checks the emitters by what they print: a test sets up the PDEV or the model's settings, calls
 * the emitter, splits the printed bytes back into operators and compares codes, attribute tags and
 * numbers. The table-driven tests call Restart before each case, because their expectations cover
 * the whole output and not just its tail.
 */
#include "render/pclxl/page_start.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "render/pclxl/stream_encoder.h"
#include "render/testing/pclxl_stream_fixture.h"
#include "render/testing/pclxl_stream_helpers.h"

namespace render {
namespace {

using testing::Bytes;
using testing::CommentTexts;
using testing::OperatorCodes;
using testing::PclXlOperator;
using testing::SplitPclXl;

class PageStartTest : public testing::PclXlStreamTest {
 protected:
  // A parse error is recorded without ending the test, so callers assert on the operators before
  // they index into them.
  std::vector<PclXlOperator> PrintedOperators() {
    std::string error;
    auto ops = SplitPclXl(Printed(), 0, &error);
    EXPECT_TRUE(error.empty()) << error;
    return ops;
  }
};

TEST_F(PageStartTest, TheSessionOpensWithTheResolutionAndTheErrorReportOfTheSettings) {
  struct Case {
    std::optional<int32_t> errorReport;  // DDM 1336; none: not readable
    // The values 1, 5 and -1 all report 3, which shows that the setting works as a switch and is
    // not passed through.
    double reported;
  } cases[] = {{0, 0}, {1, 3}, {5, 3}, {-1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    Restart();
    // The two resolutions differ so that exchanged axes would show.
    Model().values[20] = 600;
    Model().values[21] = 1200;
    if (c.errorReport) Model().values[1336] = *c.errorReport;
    EXPECT_EQ(EmitBeginSession(Pdev()), 0);
    const auto ops = PrintedOperators();
    ASSERT_EQ(OperatorCodes(ops), Bytes({kOpBeginSession, kOpOpenDataSource}));
    EXPECT_EQ(ops[0].Tag(kAttrUnitsPerMeasure), kTagUInt16XY);
    EXPECT_EQ(ops[0].Number(kAttrUnitsPerMeasure, 0), 600);
    EXPECT_EQ(ops[0].Number(kAttrUnitsPerMeasure, 1), 1200);
    EXPECT_EQ(ops[0].Number(kAttrMeasure), 0);
    EXPECT_EQ(ops[0].Number(kAttrErrorReport), c.reported);
    EXPECT_EQ(ops[1].Number(kAttrSourceType), 0);
    EXPECT_EQ(ops[1].Number(kAttrDataOrg), 1);
  }
}

TEST_F(PageStartTest, PendingStreamDataFollowsTheSessionOnceAndIsFreed) {
  const std::vector<BYTE> pending = Bytes({0xC0, 0x07, 0xF8, 0x81, 0x42});  // a whole operator
  // The record comes from GlobalAlloc because EmitBeginSession releases it with GlobalFree; once
  // it is stored in the PDEV, the test must not free it.
  auto* record = static_cast<BYTE*>(GlobalAlloc(GPTR, 8 + pending.size()));
  ASSERT_NE(record, nullptr);
  const DWORD length = static_cast<DWORD>(pending.size());
  std::memcpy(record, &length, 4);
  std::memcpy(record + 8, pending.data(), pending.size());
  Pdev()->PendingStreamData = record;
  EXPECT_EQ(EmitBeginSession(Pdev()), 0);
  EXPECT_EQ(Pdev()->PendingStreamData, nullptr);
  // The second session finds no record and adds just its own two operators. The pending one
  // therefore appears once, as the kOpEndSession between the two pairs.
  EXPECT_EQ(EmitBeginSession(Pdev()), 0);
  EXPECT_EQ(OperatorCodes(PrintedOperators()),
            Bytes({kOpBeginSession, kOpOpenDataSource, kOpEndSession, kOpBeginSession, kOpOpenDataSource}));
}

TEST_F(PageStartTest, AFailedSessionIsReported) {
  // With the channel closed, the failure of the writes has to reach the caller as -1.
  ASSERT_EQ(SetOutputMode(Channel(), kOutputClosed), 0);
  EXPECT_EQ(EmitBeginSession(Pdev()), -1);
}

TEST_F(PageStartTest, TheTagsAndBeginPageOfAPageStart) {
  struct Case {
    const char* name;
    BYTE colour;
    int32_t direction;
    int source;
    int size;
    std::vector<std::string> tags;
    // An empty optional means that BeginPage must not carry the attribute at all, as for a
    // negative source or a custom size.
    std::optional<double> mediaSource;
    std::optional<double> mediaSize;
    bool custom;
  } cases[] = {
      {"colour page of three colours", 0x32, 1, 1, 2, {"KPPC=03", "KPDD=01"}, 1, 2, false},
      {"mono page", 0x01, 2, 4, 9, {"KPPC=01", "KPDD=02"}, 4, 9, false},
      {"unknown colour", 0x00, 3, 0, 2, {"KPDD=03"}, 0, 2, false},
      {"forced colour code 3", 0x03, 4, 0, 2, {"KPDD=04"}, 0, 2, false},
      {"direction 5", 0x01, 5, 1, 2, {"KPPC=01", "KPDD=00"}, 1, 2, false},
      {"direction 0", 0x01, 0, 1, 2, {"KPPC=01", "KPDD=00"}, 1, 2, false},
      {"no media source", 0x02, 1, -1, 2, {"KPPC=03", "KPDD=01"}, std::nullopt, 2, false},
      {"custom size", 0x02, 1, 1, kMediaSizeCustom, {"KPPC=03", "KPDD=01"}, 1, std::nullopt, true},
  };
  // Both numbers are exact in binary floating point, so they can be compared for equality after
  // the trip through 32-bit reals.
  const float customSize[2] = {210.5f, 297.25f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Pdev()->JobPage.directionCode = c.direction;
    EXPECT_EQ(EmitPageStart(Pdev(), c.colour, c.source, c.size, customSize), 0);
    const auto ops = PrintedOperators();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(CommentTexts(ops), c.tags);
    const PclXlOperator& page = ops.back();
    ASSERT_EQ(page.code, kOpBeginPage);
    // BeginPage comes last and nothing but the tags precedes it: the custom case has two tags and
    // so three operators.
    EXPECT_EQ(ops.size(), c.tags.size() + 1);
    EXPECT_EQ(page.Number(kAttrOrientation), 0);
    EXPECT_EQ(page.Number(kAttrMediaSource), c.mediaSource);
    EXPECT_EQ(page.Number(kAttrMediaSize), c.mediaSize);
    EXPECT_EQ(page.Has(kAttrCustomMediaSize), c.custom);
    if (c.custom) {
      EXPECT_EQ(page.Tag(kAttrCustomMediaSize), kTagReal32XY);
      EXPECT_EQ(page.Number(kAttrCustomMediaSize, 0), 210.5);
      EXPECT_EQ(page.Number(kAttrCustomMediaSize, 1), 297.25);
      EXPECT_EQ(page.Number(kAttrCustomMediaSizeUnits), 1);
    }
  }
}

TEST_F(PageStartTest, APageStartNeedsItsCustomSize) {
  // The size pointer is required even for media size 2, which would not use it. The refusal comes
  // before the first tag, so nothing is printed.
  EXPECT_EQ(EmitPageStart(Pdev(), 1, 1, 2, nullptr), -1);
  EXPECT_TRUE(Printed().empty());
}

}  // namespace
}  // namespace render
