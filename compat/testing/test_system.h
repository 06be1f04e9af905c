// A private stand-in system for one test: its own root folder (removed at the
// end), registry, spooler and settings, installed as current for the test's
// lifetime.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/system.h"

namespace compat::testing {

class TestSystem {
 public:
  TestSystem();
  ~TestSystem();
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  System& operator*() { return *system_; }
  System* operator->() { return system_.get(); }
  System& get() { return *system_; }

  // Host path of a Windows path of this system.
  std::filesystem::path Host(std::u16string_view windowsPath) const { return system_->MapPath(windowsPath); }

  // Adds a driver of that name (unless one exists) and a printer that uses
  // it on the port; false when the spooler refuses either.
  bool AddPrinter(std::u16string_view printer, std::u16string_view driver, std::u16string_view port = u"");

  // Adds a driver that lists `dependentFiles` and a local printer that uses
  // it, and opens the printer with PRINTER_ALL_ACCESS; null when the
  // spooler refuses any step. The caller closes the handle.
  HANDLE OpenNewLocalPrinter(std::u16string_view printer, std::u16string_view driver,
                             std::vector<std::u16string> dependentFiles = {});

 private:
  std::filesystem::path root_;
  std::unique_ptr<System> system_;
  System* previous_;
};

// Whole host files, for setting up and checking what the code under test
// reads and writes. ReadHostFile gives "" for a missing file; WriteHostFile
// creates the parent folders.
std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace compat::testing
