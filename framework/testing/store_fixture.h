// Test fixture of the settings stores: a printer of a driver whose
// description is the test's text (so that its per-user key exists), an
// administrator's and a user's handle, and stores initialized over the same
// description with their own data block.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/preservation.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {

inline constexpr char16_t kTestPrinter[] = u"Store Printer";

class StoreTest : public FrameworkTest {
 protected:
  // The description of the printer; a test may call it again before making
  // stores (a new printer identity and key are not needed for that).
  void UseDescription(const std::string& text) {
    stores_.clear();
    blocks_.clear();
    description_ = MakeDescription(sys_, "*RegSubKey: \"Kp\\Store\"\n" + text);
  }

  void SetUp() override {
    const std::u16string path = u"C:\\drv\\store.dxd";
    compat::testing::WriteHostFile(sys_.Host(path), "*RegSubKey: \"Kp\\Store\"\n*Feature: X\n{\n*Option: A\n}\n");
    compat::SpoolerDriver d;
    d.name = u"Store Driver";
    d.dependentFiles = {path};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = kTestPrinter;
    p.driverName = u"Store Driver";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    admin_ = Open(PRINTER_ALL_ACCESS);
    user_ = Open(PRINTER_ACCESS_USE);
    ASSERT_TRUE(GetOrCreatePrinterId(admin_, nullptr));  // the user's handle cannot make it
  }
  void TearDown() override {
    stores_.clear();
    if (admin_) ClosePrinter(admin_);
    if (user_) ClosePrinter(user_);
  }

  HANDLE Open(DWORD access) {
    std::u16string name = kTestPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    return h;
  }

  // A store of `kind`, initialized (no cache value written) and given a
  // zeroed block of its data size. The fixture keeps the block.
  template <class Store, class... Args>
  Store* Make(const char* kind, const char* featureType, const char* featureProperty, Args&&... args) {
    auto store = std::make_unique<Store>(std::forward<Args>(args)...);
    EXPECT_TRUE(store->Initialize(description_.get(), admin_, kind, featureType, featureProperty, false));
    auto block = std::make_unique<std::vector<BYTE>>(std::max<DWORD>(store->GetDataSize(), 1), 0);
    EXPECT_TRUE(store->AttachBuffer(block->data(), static_cast<DWORD>(block->size())));
    Store* raw = store.get();
    blocks_.push_back(std::move(block));
    stores_.push_back(std::move(store));
    return raw;
  }

  // The value of `name` as the store answers it; nothing on failure.
  static std::optional<std::string> Get(CPreservation* store, const char* name) {
    const char* text = nullptr;
    if (store->GetOption(nullptr, name, &text) != S_OK || text == nullptr) return std::nullopt;
    return std::string(text);
  }

  // Printer data "PrinterDriverData\<subKey>" and the user's per-printer
  // key <subPath>, read and written as REG_SZ.
  std::optional<std::u16string> PrinterData(const std::u16string& subKey, const std::u16string& name) {
    std::u16string v;
    if (!GetPrinterDataString(admin_, subKey, name, v)) return std::nullopt;
    return v;
  }
  void SetPrinterData(const std::u16string& subKey, const std::u16string& name, const std::u16string& value) {
    ASSERT_TRUE(SetPrinterDataString(admin_, subKey, name, value));
  }
  std::optional<std::u16string> UserValue(const std::u16string& subPath, const std::u16string& name) {
    std::u16string v;
    if (!GetPerPrinterString(admin_, subPath, name, v)) return std::nullopt;
    return v;
  }
  void SetUserValue(const std::u16string& subPath, const std::u16string& name, const std::u16string& value) {
    ASSERT_TRUE(SetPerPrinterString(admin_, subPath, name, value));
  }
  // Removes the per-user keys and the printer-data keys of the stores, so
  // that a table of cases starts each case from nothing.
  void ForgetValues() {
    stores_.clear();
    blocks_.clear();
    for (const char16_t* k : {u"UserInfo", u"NonDev", u"DriverSettings\\DeviceOptions",
                              u"DriverSettings\\DeviceCommunication", u"DriverSettings"}) {
      DeletePrinterKeyW(admin_, PrinterDataKey(k).c_str());
    }
    std::u16string key;
    ASSERT_TRUE(GetPerPrinterKeyPath(admin_, key));
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, key);
  }
  // Value names below the per-user key <subPath>.
  std::vector<std::u16string> UserValueNames(const std::u16string& subPath) {
    std::u16string key;
    EXPECT_TRUE(GetPerPrinterKeyPath(admin_, key));
    CCurrentUserRegAccess access(key + u"\\" + subPath);
    std::vector<std::u16string> names;
    access.EnumValueNames(names);
    return names;
  }

  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  HANDLE admin_ = nullptr;
  HANDLE user_ = nullptr;
  std::vector<std::unique_ptr<CPreservation>> stores_;
  std::vector<std::unique_ptr<std::vector<BYTE>>> blocks_;
};

}  // namespace Kppf::testing
