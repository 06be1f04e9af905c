// Test helpers: a description text made into its binary form through a file
// of the test's own system.
#pragma once

#include <memory>
#include <string>

#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"

namespace Kppf::testing {

// Writes `text` as C:\desc\<name> on the test's system and answers the path.
inline std::u16string WriteDescriptionFile(compat::testing::TestSystem& system, const std::string& text,
                                           const std::u16string& name = u"main.dxd") {
  const std::u16string path = u"C:\\desc\\" + name;
  compat::testing::WriteHostFile(system.Host(path), text);
  return path;
}

// The binary form of a description text (empty when it does not build).
inline DeviceDescriptionBinary BuildDescription(compat::testing::TestSystem& system, const std::string& text) {
  CDxdTree tree(WriteDescriptionFile(system, text));
  DeviceDescriptionBinary binary;
  binary.Build(tree);
  return binary;
}

inline std::unique_ptr<CDeviceDescription_PlugIn_bin> MakeDescription(compat::testing::TestSystem& system,
                                                                      const std::string& text) {
  return std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescription(system, text));
}

}  // namespace Kppf::testing
