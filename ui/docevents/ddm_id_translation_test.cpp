/*
 * Checks the translation table itself and the two lookups over it: unique ids and sane bounds, the
 * round trip of each pair, a sample of literal pairs, and ids that must give 0. The round trip
 * leans on the uniqueness test, since a repeated id would make a lookup stop at an earlier pair.
 */
#include "ui/docevents/ddm_id_translation.h"

#include <gtest/gtest.h>

#include <set>

namespace sheetui {
namespace {

TEST(DdmIdTranslationTest, PairsAreUniqueOnBothSidesAndInsideTheirRange) {
  std::set<uint16_t> externals;
  std::set<uint16_t> internals;
  size_t pairs = 0;
  for (const DdmIdRange& range : DdmIdTranslationTable()) {
    EXPECT_LE(range.lowest, range.highest);
    for (const DdmIdPair& pair : range.pairs) {
      ++pairs;
      EXPECT_TRUE(externals.insert(pair.external).second) << pair.external;
      EXPECT_TRUE(internals.insert(pair.internal).second) << pair.internal;
      EXPECT_GE(pair.external, range.lowest);
      EXPECT_LE(pair.external, range.highest);
    }
  }
  // The literal totals catch a range or pair lost by accident; a deliberate change of the table
  // has to change them too.
  EXPECT_EQ(DdmIdTranslationTable().size(), 16u);
  EXPECT_EQ(pairs, 1193u);
}

TEST(DdmIdTranslationTest, EveryPairRoundTrips) {
  for (const DdmIdRange& range : DdmIdTranslationTable())
    for (const DdmIdPair& pair : range.pairs) {
      EXPECT_EQ(ToInternalDdmId(pair.external), pair.internal) << pair.external;
      EXPECT_EQ(ToExternalDdmId(pair.internal), pair.external) << pair.internal;
    }
}

TEST(DdmIdTranslationTest, KnownIds) {
  struct Case {
    uint16_t external;
    uint16_t internal;
  };
  const Case cases[] = {
      {1, 1},        {25, 25},       {289, 1832},    {463, 4129},   {4129, 482},   {1063, 5159},
      {1113, 5209},  {36865, 29186}, {36869, 29185}, {8240, 29259}, {8242, 29262}, {8245, 29275},
      {9489, 29258}, {1281, 8201},   {1674, 8215},   {769, 4097},   {4097, 448},   {988, 1375},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInternalDdmId(c.external), c.internal) << c.external;
}

TEST(DdmIdTranslationTest, GapsAndIdsOutsideEveryRangeGiveZero) {
  // 570 and 981 lie inside the bounds of a range without a pair; 0, 26 and
  // 65535 lie in none.
  for (uint16_t external : {uint16_t{570}, uint16_t{981}, uint16_t{0}, uint16_t{26}, uint16_t{65535}})
    EXPECT_EQ(ToInternalDdmId(external), 0) << external;
  // The reverse lookup gives 0 when no pair with a non-zero external id carries the internal one.
  for (uint16_t internal : {uint16_t{0}, uint16_t{26}, uint16_t{1295}, uint16_t{65535}})
    EXPECT_EQ(ToExternalDdmId(internal), 0) << internal;
}

TEST(DdmIdTranslationTest, AnInternalIdThatIsAlsoAnExternalOneTranslatesByItsOwnPair) {
  // 4129 is internal for the external 463 and external for the internal 482.
  EXPECT_EQ(ToExternalDdmId(4129), 463);
  // The same number goes in as an external id here, so the direction of the call decides between
  // 463 and 482.
  EXPECT_EQ(ToInternalDdmId(4129), 482);
  EXPECT_EQ(ToExternalDdmId(482), 4129);
}

}  // namespace
}  // namespace sheetui
