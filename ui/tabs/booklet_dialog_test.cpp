// The centre-margin width's conversions between the stored tenths of a
// millimetre and the shown unit.
#include "ui/tabs/booklet_dialog.h"

#include <gtest/gtest.h>

#include <climits>

namespace sheetui {
namespace {

TEST(CenterMarginWidthTest, TypedValuesAreStoredAsWholeMillimetres) {
  struct Case {
    int32_t unit, shown, stored;
  } cases[] = {
      {kUnitsInches, 100, 250},  // 1.00 in = 25.4 mm
      {kUnitsInches, 2, 10},     // 0.508 mm rounds up
      {kUnitsInches, 1, 0},      // 0.254 mm rounds down
      {kUnitsInches, 0, 0},
      {kUnitsInches, INT32_MAX, INT32_MAX},  // kept within 32 bits
      {kUnitsMillimeter, 123, 123},
      {kUnitsMillimeter, -5, -5},
      {kUnitsPoints, 72, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterMarginDisplayToModel(c.unit, c.shown), c.stored) << c.unit << " " << c.shown;
  }
}

TEST(CenterMarginWidthTest, StoredValuesShowAtATenthOfAnInchCutAtTheLimits) {
  // The range 5.0 to 30.0 mm.
  struct Case {
    int32_t unit, stored, shown;
  } cases[] = {
      {kUnitsInches, 250, 100},  // 0.984 in rounds to 1.0
      {kUnitsInches, 299, 120},  // 1.177 in rounds to 1.2
      {kUnitsInches, 300, 110},  // the maximum, 1.181 in, is cut
      {kUnitsInches, 301, 110},  // beyond it too
      {kUnitsInches, 50, 10},    // the minimum, 0.197 in, is cut
      {kUnitsInches, 51, 20},    // 0.201 in rounds to 0.2
      {kUnitsInches, -250, 90},   // the magnitude, outside the range: cut
      {kUnitsMillimeter, 300, 300},
      {kUnitsPoints, 250, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterMarginModelToDisplay(c.unit, c.stored, 50, 300), c.shown) << c.unit << " " << c.stored;
  }
  // A typed inch comes back as itself.
  EXPECT_EQ(CenterMarginModelToDisplay(kUnitsInches, CenterMarginDisplayToModel(kUnitsInches, 100), 50, 300), 100);
  EXPECT_EQ(CenterMarginModelToDisplay(kUnitsInches, INT32_MIN, INT32_MIN, INT32_MAX), 845466000);
}

}  // namespace
}  // namespace sheetui
