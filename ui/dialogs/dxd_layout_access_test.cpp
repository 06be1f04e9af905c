#include "ui/dialogs/dxd_layout_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>

#include "ui/testing/layout_fixture.h"

namespace sheetui {
namespace {

using Names = std::list<std::string>;

class DXDLayoutAccessTest : public testing::LayoutFixture {};

// "*Menu:" and "*Tree:" have a row at level 1 and one at level 2: a
// collection over both levels lists them once for each row.
TEST_F(DXDLayoutAccessTest, KeywordsWithTwoRowsAreCollectedForEachRow) {
  Load(R"(*Menu: MN_One
{
}
*Tree: TV_One
{
}
*Tab: TAB_One
{
}
*MenuItem: MI_One
{
}
*ComboBox: CMB_One
{
}
)");
  CDXDLayoutAccess access(description_.get());
  struct Case {
    int level;
    bool deeper;
    Names names;
  };
  const Case cases[] = {
      {1, false, {"TAB_One", "MN_One", "TV_One"}},
      {1, true, {"TAB_One", "MN_One", "TV_One", "MN_One", "MI_One", "TV_One", "CMB_One"}},
      {2, false, {"MN_One", "MI_One", "TV_One"}},
      {2, true, {"MN_One", "MI_One", "TV_One", "CMB_One"}},
      {3, false, {"CMB_One"}},
  };
  for (const Case& c : cases) {
    Names names{"kept"};
    ASSERT_TRUE(access.CollectLayoutNames(nullptr, c.level, names, c.deeper, false));
    Names expected = c.names;
    expected.push_front("kept");
    EXPECT_EQ(names, expected) << c.level << c.deeper;
    std::list<Kppf::DescriptionNodeRef> nodes;
    EXPECT_EQ(access.CollectLayoutNodes(nullptr, c.level, nodes, c.deeper), static_cast<int>(c.names.size()));
    EXPECT_EQ(nodes.size(), c.names.size());
  }
  // In file order every child is listed once, whatever rows name it.
  Names names;
  ASSERT_TRUE(access.CollectLayoutNames(nullptr, 1, names, true, true));
  EXPECT_EQ(names, (Names{"MN_One", "TV_One", "TAB_One", "MI_One", "CMB_One"}));
}

}  // namespace
}  // namespace sheetui
