#include "framework/ddm/device_model_mgr_ddm.h"

#include <gtest/gtest.h>

#include "framework/ddm/ddm_test_fixture.h"

namespace Kppf::testing {
namespace {

TEST_F(DdmModelTest, SmokeLoads) {
  DescriptionBuilder d;
  d.Feature("Staple", {"Off", "On"});
  d.Find("*Feature:", "Staple")->With("*DdmMap:", "0x146");
  Start(d);
  EXPECT_EQ(Current("Staple"), "Off");
}

}  // namespace
}  // namespace Kppf::testing
