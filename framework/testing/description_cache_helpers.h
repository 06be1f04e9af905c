// Test helper: the driver "Test Driver" and its printer "Test Printer" on a
// test's system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"

namespace Kppf::testing {

// Installs (or replaces) "Test Driver" with the dependent files `files`;
// while `printer` is still null, also adds "Test Printer" on that driver and
// opens it with full access into `printer`.
inline void InstallTestDriver(compat::testing::TestSystem& system, std::vector<std::u16string> files,
                              HANDLE& printer) {
  compat::SpoolerDriver d;
  d.name = u"Test Driver";
  d.dependentFiles = std::move(files);
  ASSERT_TRUE(system->spooler().AddDriver(d));
  if (printer) return;
  compat::SpoolerPrinter p;
  p.name = u"Test Printer";
  p.driverName = u"Test Driver";
  p.portName = u"USB001";
  ASSERT_TRUE(system->spooler().AddPrinter(p));
  std::u16string name = u"Test Printer";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
}

}  // namespace Kppf::testing
