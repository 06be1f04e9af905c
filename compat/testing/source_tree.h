// The project's source tree as the tests see it: CTest gives each test the
// tree's top folder in KP_SOURCE_DIR (the sample model's data, committed
// fixtures); a test program run by hand from the top folder finds it as ".".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace compat::testing {

inline std::filesystem::path SourceDir() {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  return dir ? dir : ".";
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace compat::testing
