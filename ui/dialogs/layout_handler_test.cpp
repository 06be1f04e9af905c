#include "ui/dialogs/layout_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sheetui {
namespace {

// A handler that was never initialised knows no item: every lookup by name
// refuses it with the error its callers catch.
TEST(LayoutHandlerTest, UninitialisedHandlerRefusesEveryName) {
  CLayoutHandler handler;
  std::list<std::string> names;
  std::u16string module;
  UINT id = 7;
  std::string text;
  std::vector<std::string> features;
  EXPECT_THROW(handler.GetLayoutTypeID("TAB_Basic"), std::invalid_argument);
  EXPECT_THROW(handler.EnumLayout("TAB_Basic", names, false), std::invalid_argument);
  EXPECT_THROW(handler.GetResource("TAB_Basic", "Resource", module, id), std::invalid_argument);
  EXPECT_THROW(handler.GetFeature("TAB_Basic", text), std::invalid_argument);
  EXPECT_THROW(handler.GetFeatureList("TAB_Basic", features), std::invalid_argument);
  EXPECT_THROW(handler.GetLayoutAttrID("*HelpTopic:", "TAB_Basic"), std::invalid_argument);
  EXPECT_THROW(handler.GetLayoutLevel("TAB_Basic"), std::invalid_argument);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace sheetui
