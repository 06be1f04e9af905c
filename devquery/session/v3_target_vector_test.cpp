/*
 * Walks one vector through its life: the answers when empty, three appends, removal from the end,
 * then clearing. The order of the steps matters, since each check builds on what the earlier ones
 * left.
 */
#include "devquery/session/v3_target_vector.h"

#include <gtest/gtest.h>

#include "devquery/pmc_status.h"

namespace {

// The caller owns the result until append succeeds; the name is what tells the targets apart
// below.
IPmsV3Target* Named(const char* name) {
  IPmsV3Target* t = pms_create_v3_target(nullptr);
  t->set_security_name(name);
  return t;
}

TEST(V3TargetVectorTest, KeepsTargetsInOrderAndReleasesThem) {
  V3TargetVector v;
  EXPECT_TRUE(v.is_empty());
  EXPECT_EQ(v.front(), nullptr);
  EXPECT_EQ(v.get_at(0), nullptr);
  v.remove_last();  // nothing to remove
  EXPECT_EQ(v.append(nullptr), PMC_E_ARGUMENT);
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(v.append(Named(n)), PMC_OK);
  ASSERT_EQ(v.count(), 3u);
  EXPECT_STREQ(v.front()->get_security_name(), "a");
  EXPECT_STREQ(v.get_at(2)->get_security_name(), "c");
  EXPECT_EQ(v.get_at(3), nullptr);
  v.remove_last();
  ASSERT_EQ(v.count(), 2u);
  EXPECT_STREQ(v.get_at(1)->get_security_name(), "b");
  v.remove_all();
  EXPECT_TRUE(v.is_empty());
  // Targets still held are released with the vector (the sanitizer build
  // sees a leak otherwise).
  ASSERT_EQ(v.append(Named("d")), PMC_OK);
}

}  // namespace
