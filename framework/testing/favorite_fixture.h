// Test fixture of the models' favorites: a driver whose description names
// the registry root Software\Kp\Fav, and printers of it opened with every
// right (closed after the test).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/favorite_reg_info.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {

class FavoritePrintersTest : public FrameworkTest {
 protected:
  static constexpr char16_t kDescription[] = u"C:\\drv\\fav.dxd";
  static constexpr char16_t kDriver[] = u"Fav Driver";

  void SetUp() override {
    compat::testing::WriteHostFile(sys_.Host(kDescription),
                                   "*RegSubKey: \"Kp\\Fav\"\n*Feature: X\n{\n*Option: A\n}\n");
    compat::SpoolerDriver d;
    d.name = kDriver;
    d.dependentFiles = {kDescription};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }

  // A new local printer of the driver, opened, with its printer identity.
  HANDLE AddPrinter(const std::u16string& name) {
    compat::SpoolerPrinter p;
    p.name = name;
    p.driverName = kDriver;
    p.attributes = PRINTER_ATTRIBUTE_LOCAL;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    std::u16string n = name;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, &defaults));
    EXPECT_TRUE(GetOrCreatePrinterId(h, nullptr));
    handles_.push_back(h);
    return h;
  }

  // The user's registry key of `favorite` of `printer`.
  std::u16string FavoriteKey(HANDLE printer, const std::u16string& favorite) {
    std::u16string key;
    EXPECT_TRUE(GetPerPrinterKeyPath(printer, key));
    return key + u"\\" + MakeFavoriteSubKey(favorite);
  }

  std::vector<HANDLE> handles_;
};

}  // namespace Kppf::testing
