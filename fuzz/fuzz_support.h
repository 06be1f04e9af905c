// What the fuzz targets share: an abort on a failed property check, one
// stand-in System for the whole run in a temporary folder of its own, and
// writing a file of that System.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include <unistd.h>

#include "compat/testing/system.h"

namespace kpfuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// The run's System, installed as current on first use: rooted in the
// temporary folder "kp-fuzz-<tag>-<pid>", with the Windows `folders` made.
// It lives for the whole run.
inline compat::System& RunSystem(const char* tag, std::initializer_list<std::u16string> folders = {}) {
  static compat::System* system = [&] {
    const auto root =
        std::filesystem::temp_directory_path() / ("kp-fuzz-" + std::string(tag) + "-" + std::to_string(getpid()));
    auto* s = new compat::System(root);
    compat::System::Install(s);
    for (const std::u16string& folder : folders) std::filesystem::create_directories(s->MapPath(folder));
    return s;
  }();
  return *system;
}

// Writes `bytes` as the file at the Windows `path` of the current System.
inline bool WriteFile(const std::u16string& path, std::string_view bytes) {
  std::ofstream out(compat::System::Current().MapPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace kpfuzz
