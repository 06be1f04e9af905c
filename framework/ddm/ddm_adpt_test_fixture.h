// Test fixture of the coded DDM adapters: a real settings-by-id manager over
// a built description (framework/constraints/cst_test_fixture.h builds it),
// a stand-in core driver and a printer of a driver whose name the test
// chooses; the manager's settings are loaded, so its adapters are
// registered.
//
//   DescriptionBuilder d;
//   d.Global("*ModelID:", "0x7C5");
//   d.Feature("TrayComposition", {"Standard", "4Tray", "4TrayHC"});
//   Start(d);
//   EXPECT_EQ(Value(4357), 1);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/constraints/cst_test_fixture.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/description_cache.h"
#include "framework/model/description_test_util.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/core_helper/fake_core_helper.h"

namespace Kppf::testing {

struct DdmModelOptions {
  bool unidrv = true;                    // else the PostScript core
  std::u16string driver;  // the printer's driver name; empty: "Ddm Driver X"
  std::string core = "feature Resolution\noption Option300dpi\noption Option600dpi\n";
};

// A feature whose value is any text, `initial` at first. The settings
// store keeps only features with a default.
inline DescNode& TextFeature(DescriptionBuilder& d, const std::string& name, const std::string& initial = {}) {
  DescNode& feature = d.Feature(name, {}, initial).With("*InputType:", "Text");
  if (initial.empty()) feature.With("*DefaultOption:", "");
  return feature;
}

class DdmAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDXDSingleton::ResetForTesting();
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    dir_ = sys_->driverDirectory() + u"\\";
  }
  void TearDown() override {
    Drop();
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    CDXDSingleton::ResetForTesting();
    PostScriptCoreFlag = kCoreUnidrv;
  }

  void Start(const DescriptionBuilder& description, const DdmModelOptions& options = DdmModelOptions()) {
    Drop();
    const std::u16string n(1, static_cast<char16_t>(u'A' + starts_++));
    const std::string text = "*RegSubKey: \"Kp\\Ddm\"\n" + description.Text();
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"ddm" + n + u".dxd"), text);
    printer_ = sys_.OpenNewLocalPrinter(u"Ddm Printer " + n, options.driver.empty() ? u"Ddm Driver " + n : options.driver,
                                        {dir_ + u"ddm" + n + u".dxd"});
    ASSERT_NE(printer_, nullptr);
    description_ = MakeDescription(sys_, text);
    ASSERT_NE(description_, nullptr);
    kphost::CoreTables tables;
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables(options.core, tables, error)) << error;
    manager_ = std::make_unique<CDeviceModelMgrDdm>();
    if (options.unidrv) {
      uni_ = std::make_unique<kphost::FakeCoreHelperUni>(tables);
      manager_->SetCoreHelperUni(uni_.get());
    } else {
      ps_ = std::make_unique<kphost::FakeCoreHelperPS>(tables);
      manager_->SetCoreHelperPS(ps_.get());
    }
    manager_->SetPrinter(printer_);
    manager_->SetDeviceDescription(description_.get());
    ASSERT_EQ(manager_->Initialize(true), S_OK);
    manager_->LoadSettings(printer_, 1, false);
  }

  CDeviceModelMgrDdm& Manager() { return *manager_; }

  // Commits an option through the manager (the test fails when refused).
  void SetCurrent(const std::string& feature, const std::string& option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
  }
  std::string Current(const std::string& feature) {
    std::string option;
    return manager_->GetCurrentOption(feature, option) == S_OK ? option : "<error>";
  }

  // The value of an id in the current settings; `hr` receives the answer.
  int32_t Value(WORD id, HRESULT* hr = nullptr) {
    int32_t value = -12345;
    const HRESULT result = manager_->GetValue(nullptr, 0, id, &value);
    if (hr != nullptr) *hr = result;
    return value;
  }
  HRESULT SetValue(WORD id, int32_t value) { return manager_->SetValue(nullptr, 0, id, value); }
  // The text of an id ("<fail>" when the read fails).
  std::u16string Text(WORD id) {
    const WCHAR* text = nullptr;
    if (manager_->GetStringPtr(nullptr, 0, id, &text) != S_OK || text == nullptr) return u"<fail>";
    return text;
  }
  std::vector<int32_t> List(WORD id) {
    std::vector<int32_t> values;
    if (!manager_->GetValueList(id, values)) return {-999};
    return values;
  }

 private:
  void Drop() {
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }

 protected:
  compat::testing::TestSystem sys_;
  std::u16string dir_;
  int starts_ = 0;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<kphost::FakeCoreHelperUni> uni_;
  std::unique_ptr<kphost::FakeCoreHelperPS> ps_;
  // Destroyed before the description and the helpers it borrows.
  std::unique_ptr<CDeviceModelMgrDdm> manager_;
};

}  // namespace Kppf::testing
