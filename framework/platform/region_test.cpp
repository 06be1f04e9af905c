/*
 * Sets the user's country code in a simulated system and checks the Letter answer for each code.
 */
#include "framework/platform/region.h"

#include <gtest/gtest.h>

#include "compat/testing/test_system.h"

namespace Kppf {
namespace {

TEST(RegionTest, LetterRegionsByCountryCode) {
  compat::testing::TestSystem sys;
  // The codes 0, 3, 49, 55, 60, 499, 593 and 600 lie one step outside the ranges, so a bound
  // widened by one fails here.
  const struct {
    DWORD country;
    bool letter;
  } cases[] = {{1, true},    {2, true},    {52, true},   {599, true},  {500, true},  {592, true},
               {594, true},  {56, true},   {0, false},   {3, false},   {49, false},  {55, false},
               {593, false}, {81, false},  {600, false}, {499, false}, {60, false},  {44, false}};
  for (const auto& c : cases) {
    compat::LocaleSettings locale;
    locale.country = c.country;
    sys->setLocale(locale);
    EXPECT_EQ(IsLetterRegion(), c.letter) << c.country;
  }
}

}  // namespace
}  // namespace Kppf
