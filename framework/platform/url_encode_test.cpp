/*
 * Checks both encoders against tables of input and wanted output, including the bytes and sizes
 * where a simpler implementation would differ.
 */
#include "framework/platform/url_encode.h"

#include <gtest/gtest.h>

#include <climits>

namespace Kppf {
namespace {

TEST(UrlEncodeTest, KeepsOnlyLettersAndDigits) {
  const struct {
    // A std::string, not a char pointer, so the case with an embedded NUL keeps its three bytes.
    std::string text;
    std::string want;
  } cases[] = {
      {"a b&c", "a+b%26c"},
      {"AZaz09", "AZaz09"},
      {"-_.~", "%2D%5F%2E%7E"},
      {"\xc3\xa9/\n", "%C3%A9%2F%0A"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.text), c.want) << c.want;
}

// 23 shows the same effect as 16: 23000 / 254 = 90, 90 × 72 / 100 = 64, 69 / 10 = 6, although 23
// tenths are about 6.52 points.
TEST(ConvertTenthMmToPointsTest, RoundsThroughTruncatingSteps) {
  const struct {
    int32_t tenths;
    int32_t points;
  } cases[] = {
      {2100, 595}, {2970, 842}, {-2100, -595}, {0, 0}, {1, 0}, {-1, 0},
      // Truncation before the rounding step: 16 tenths are 4.54 points, but
      // 16000 / 254 = 62, 62 × 72 / 100 = 44, (44 + 5) / 10 = 4.
      {16, 4}, {-16, -4}, {23, 6},
      // No overflow at the ends of the range.
      {INT32_MAX, 608735522}, {INT32_MIN, -608735522},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertTenthMmToPoints(c.tenths), c.points) << c.tenths;
}

}  // namespace
}  // namespace Kppf
