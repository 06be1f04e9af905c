/*
 * Builds a private System over a unique temporary folder and keeps it current from construction to
 * destruction. The printer helpers fill that System's spooler, and the file helpers work directly
 * on host paths. Nested instances must end in reverse order, since each reinstalls the System it
 * found.
 */
#include "compat/testing/test_system.h"

#include "compat/spooler.h"
#include "compat/testing/spooler.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace compat::testing {
namespace {
std::atomic<int> g_counter{0};
}

TestSystem::TestSystem() {
  // Process id plus counter keeps parallel processes and instances apart: the second instance in
  // process 4711 gets "kp-test-4711-1".
  root_ = std::filesystem::temp_directory_path() /
          ("kp-test-" + std::to_string(getpid()) + "-" + std::to_string(g_counter.fetch_add(1)));
  // A reused process id could otherwise inherit an earlier run's files.
  std::filesystem::remove_all(root_);
  system_ = std::make_unique<System>(root_);
  previous_ = System::Install(system_.get());
}

bool TestSystem::AddPrinter(std::u16string_view printer, std::u16string_view driver, std::u16string_view port) {
  if (!system_->spooler().FindDriver(driver)) {
    SpoolerDriver d;
    d.name = driver;
    if (!system_->spooler().AddDriver(d)) return false;
  }
  SpoolerPrinter p;
  p.name = printer;
  p.driverName = driver;
  p.portName = port;
  return system_->spooler().AddPrinter(p);
}

HANDLE TestSystem::OpenNewLocalPrinter(std::u16string_view printer, std::u16string_view driver,
                                       std::vector<std::u16string> dependentFiles) {
  SpoolerDriver d;
  d.name = driver;
  d.dependentFiles = std::move(dependentFiles);
  SpoolerPrinter p;
  p.name = printer;
  p.driverName = driver;
  p.attributes = PRINTER_ATTRIBUTE_LOCAL;
  // Unlike AddPrinter above, this replaces an existing driver of the same name, dependent files
  // included.
  if (!system_->spooler().AddDriver(d) || !system_->spooler().AddPrinter(p)) return nullptr;
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(p.name.data(), &handle, &defaults)) return nullptr;
  return handle;
}

TestSystem::~TestSystem() {
  // Must precede the reset, or the current System would briefly be a destroyed one.
  System::Install(previous_);
  system_.reset();
  std::error_code ec;
  // The error_code overload reports failure without throwing, which in a destructor would
  // terminate the process.
  std::filesystem::remove_all(root_, ec);
}

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Truncates an existing file; the temporary stream closes at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace compat::testing
