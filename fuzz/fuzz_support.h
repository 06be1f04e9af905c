// What the fuzz targets share: an abort on a failed property check, a
// little-endian 32-bit read of a record's field, one stand-in System for the whole run in a temporary folder of its own, and
// writing a file of that System.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "compat/testing/spooler.h"
#include "compat/testing/system.h"

namespace kpfuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// The 32-bit value stored at `p` in the machine's (little-endian) order.
inline uint32_t U32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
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


// The sample model's files copied into the driver directory of `s` and the
// printer "KP Sample" of the driver "KP Sample Driver" that lists them, with
// the built-in forms.
inline void InstallSamplePrinter(compat::System& s, const std::filesystem::path& sample) {
  const std::u16string dir = s.driverDirectory();
  std::vector<std::u16string> files;
  for (const auto& entry : std::filesystem::directory_iterator(sample)) {
    const std::string name = entry.path().filename().string();
    const std::u16string file = dir + u"\\" + std::u16string(name.begin(), name.end());
    std::filesystem::copy_file(entry.path(), s.MapPath(file), std::filesystem::copy_options::overwrite_existing);
    files.push_back(file);
  }
  s.spooler().AddBuiltInForms();
  compat::SpoolerDriver driver;
  driver.name = u"KP Sample Driver";
  driver.dependentFiles = files;
  Check(s.spooler().AddDriver(driver));
  compat::SpoolerPrinter printer;
  printer.name = u"KP Sample";
  printer.driverName = u"KP Sample Driver";
  Check(s.spooler().AddPrinter(printer));
}

}  // namespace kpfuzz
