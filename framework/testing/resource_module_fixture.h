// Test support: resource modules in the stand-in system's text format, and
// a fixture that places them in the driver directory with a fresh
// process-wide resource cache.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "compat/testing/test_system.h"
#include "framework/platform/resource_handler.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {

// A resource module with a string table of (id, text) pairs and more lines.
inline std::string ResourceModule(std::initializer_list<std::pair<int, std::string>> strings,
                                  const std::string& more = "") {
  std::string text = "KPRESOURCE 1\nSTRINGTABLE\n";
  for (const auto& [id, s] : strings) text += std::to_string(id) + " \"" + s + "\"\n";
  return text + "END\n" + more;
}

// The driver directory, the only folder modules load from.
inline const std::u16string kResourceDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

class ResourceModuleTest : public FrameworkTest {
 protected:
  // Writes `text` as the file `name` of the driver directory.
  void Place(const std::u16string& name, const std::string& text) {
    compat::testing::WriteHostFile(sys_.Host(kResourceDriverDir + u"\\" + name), text);
  }
};

}  // namespace Kppf::testing
