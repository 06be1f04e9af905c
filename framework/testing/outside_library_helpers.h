// Test support for the loaders of the optional outside libraries: puts a
// test library (a module the build made, or a resource-module text that
// exports nothing) into the test system's driver directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"

namespace Kppf::testing {

inline std::filesystem::path DriverFile(compat::testing::TestSystem& sys, std::u16string_view name) {
  return sys.Host(sys->driverDirectory() + u"\\" + std::u16string(name));
}

// Copies the module at `builtPath` into the driver directory as `name`.
inline void InstallDriverLibrary(compat::testing::TestSystem& sys, const char* builtPath, std::u16string_view name) {
  const auto target = DriverFile(sys, name);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(builtPath, target, std::filesystem::copy_options::overwrite_existing);
}

// A library that loads but exports nothing.
inline void InstallEmptyDriverLibrary(compat::testing::TestSystem& sys, std::u16string_view name) {
  compat::testing::WriteHostFile(DriverFile(sys, name), "KPRESOURCE 1\n");
}

// A resource module with the given string table lines ("<id> \"text\"").
inline void InstallStringModule(compat::testing::TestSystem& sys, std::u16string_view name, std::string_view lines) {
  compat::testing::WriteHostFile(DriverFile(sys, name),
                                 "KPRESOURCE 1\nSTRINGTABLE\n" + std::string(lines) + "\nEND\n");
}

}  // namespace Kppf::testing
