/*
 * Checks the family id against small descriptions built from text, and against a null description.
 */
#include "framework/model/model_family.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"
#include "framework/testing/description_helpers.h"

namespace Kppf {
namespace {

// The 0x000F row has nothing but low bits, so its family is 0, the same answer as for the
// "*ModelName:" row, which lacks the node.
TEST(ModelFamilyTest, ModelFamilyId) {
  compat::testing::TestSystem sys;
  const struct {
    std::string text;
    uint16_t family;
  } cases[] = {
      {"*ModelID: 0x1234\n", 0x1230},
      {"*ModelID: 74565\n", 0x2340},  // 0x12345: cut to 16 bits
      {"*ModelID: 0x000F\n", 0},
      {"*ModelID: 0xABCD\n", 0xABC0},
      {"*ModelID: \"0x\"\n", 0},
      {"*ModelName: \"x\"\n", 0},
  };
  for (const auto& c : cases) {
    auto description = testing::MakeDescription(sys, c.text);
    EXPECT_EQ(GetModelFamilyId(description.get()), c.family) << c.text;
  }
  EXPECT_EQ(GetModelFamilyId(nullptr), 0);
}

}  // namespace
}  // namespace Kppf
