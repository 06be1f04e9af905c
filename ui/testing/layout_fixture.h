// Test support: a layout handler over a description text of the test's own,
// with a device-model manager whose current options the test sets (they
// pick the branches of "*Switch:" blocks).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "ui/dialogs/layout_handler.h"

namespace sheetui::testing {

class LayoutFixture : public Kppf::testing::FrameworkTest {
 protected:
  // Builds the description from `text` and initialises the handler on it.
  void Load(const std::string& text) {
    Kppf::CDxdTree tree(Kppf::testing::WriteDescriptionFile(sys_, text));
    Kppf::DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    description_ = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    ASSERT_TRUE(handler_.Initialize(description_.get(), &model_));
  }

  Kppf::testing::ScriptedModelMgr model_;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description_;
  CLayoutHandler handler_;
};

// The text of the std::invalid_argument that `call` raises; "" when it
// raises none, "<other>" when it raises another kind of error.
template <typename Call>
std::string InvalidArgumentText(Call&& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return e.what();
  } catch (...) {
    return "<other>";
  }
  return "";
}

}  // namespace sheetui::testing
