// Test fixture of the settings-by-id manager and its adapters: a printer of
// a driver whose description a test builds (DescriptionBuilder of the
// constraint fixture), a stand-in core helper, and a CDeviceModelMgrDdm
// over them, initialised as a settings-by-id session does and loaded.
//
//   DescriptionBuilder d;
//   d.Feature("Staple", {"Off", "On"}).With("*DdmMap:", "0x146");
//   Start(d);                                 // every adapter of the table
//   DdmModelOptions own;  own.registration = MyAdapters;
//   Start(d, own);                            // only the test's adapters
//   EXPECT_EQ(Value(326), 0);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/testing/cst_fixture.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {

struct DdmModelOptions {
  bool unidrv = true;  // else the PostScript core
  // Null: RegisterDdmAdapters, as the plug-ins register.
  CDeviceModelMgrDdm::Registration registration;
  bool load = true;  // run LoadSettings (which registers the adapters)
  std::string core = "feature Resolution\noption Option300dpi\noption Option600dpi\n";
};

class DdmModelTest : public FrameworkTest {
 protected:
  void SetUp() override { dir_ = sys_->driverDirectory() + u"\\"; }
  void TearDown() override {
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  void Start(const DescriptionBuilder& description, const DdmModelOptions& options = {}) {
    Start(description.Text(), options);
  }
  // Each call makes a new printer of a new driver and a new manager.
  void Start(const std::string& description, const DdmModelOptions& options = {}) {
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    const std::u16string n(1, static_cast<char16_t>(u'A' + starts_++));
    const std::string text = "*RegSubKey: \"Kp\\Ddm\"\n" + description;
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"ddm" + n + u".dxd"), text);
    printer_ = sys_.OpenNewLocalPrinter(u"Ddm Printer " + n, u"Ddm Driver " + n, {dir_ + u"ddm" + n + u".dxd"});
    ASSERT_NE(printer_, nullptr);
    description_ = MakeDescription(sys_, text);
    ASSERT_NE(description_, nullptr);
    kphost::CoreTables tables;
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables(options.core, tables, error)) << error;
    manager_ = options.registration ? std::make_unique<CDeviceModelMgrDdm>(options.registration)
                                    : std::make_unique<CDeviceModelMgrDdm>();
    if (options.unidrv) {
      uni_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
      manager_->SetCoreHelperUni(uni_.get());
    } else {
      ps_ = std::make_unique<kphost::StandInCoreHelperPS>(tables);
      manager_->SetCoreHelperPS(ps_.get());
    }
    manager_->SetPrinter(printer_);
    manager_->SetDeviceDescription(description_.get());
    ASSERT_EQ(manager_->Initialize(false), S_OK);
    if (options.load) manager_->LoadSettings(printer_, 4, false);
  }

  CDeviceModelMgrDdm& Manager() { return *manager_; }

  // The integer of an id with the current settings (-99999 on failure).
  int32_t Value(WORD id) {
    int32_t value = 0;
    return manager_->GetValue(nullptr, 0, id, &value) == S_OK ? value : -99999;
  }
  // The text of an id through GetStringPtr ("<error>" on failure).
  std::u16string Text(WORD id) {
    const WCHAR* text = nullptr;
    if (manager_->GetStringPtr(nullptr, 0, id, &text) != S_OK || text == nullptr) return u"<error>";
    return text;
  }
  std::string Current(const std::string& feature) {
    std::string option;
    return manager_->GetCurrentOption(feature, option) == S_OK ? option : "<error>";
  }
  void SetCurrent(const std::string& feature, const std::string& option) {
    EXPECT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
  }

  std::u16string dir_;
  int starts_ = 0;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<kphost::StandInCoreHelperUni> uni_;
  std::unique_ptr<kphost::StandInCoreHelperPS> ps_;
  // Destroyed before the description and the helpers it borrows.
  std::unique_ptr<CDeviceModelMgrDdm> manager_;
};

// A feature whose value is any text, `initial` at first. The settings
// store keeps only features with a default.
inline DescNode& TextFeature(DescriptionBuilder& d, const std::string& name, const std::string& initial = {}) {
  DescNode& feature = d.Feature(name, {}, initial).With("*InputType:", "Text");
  if (initial.empty()) feature.With("*DefaultOption:", "");
  return feature;
}

class DdmIdAdapterTest : public DdmModelTest {
 protected:
  void TearDown() override {
    if (otherPrinter_) ClosePrinter(otherPrinter_);
    otherPrinter_ = nullptr;
    DdmModelTest::TearDown();
  }

  // The value of an id in the current settings, -12345 when the adapter
  // leaves it alone; `hr` receives the answer.
  int32_t Value(WORD id, HRESULT* hr = nullptr) {
    int32_t value = -12345;
    const HRESULT result = manager_->GetValue(nullptr, 0, id, &value);
    if (hr != nullptr) *hr = result;
    return value;
  }
  HRESULT SetValue(WORD id, int32_t value) { return manager_->SetValue(nullptr, 0, id, value); }
  // The id's value list, {-999} when there is none.
  std::vector<int32_t> List(WORD id) {
    std::vector<int32_t> values;
    if (!manager_->GetValueList(id, values)) return {-999};
    return values;
  }

  // Gives the manager a printer of a driver named `driver`.
  void UsePrinterOfDriver(const std::u16string& driver) {
    if (otherPrinter_) ClosePrinter(otherPrinter_);
    const std::u16string n(1, static_cast<char16_t>(u'A' + others_++));
    otherPrinter_ = sys_.OpenNewLocalPrinter(u"Ddm Other Printer " + n, driver);
    ASSERT_NE(otherPrinter_, nullptr);
    manager_->SetPrinter(otherPrinter_);
  }

 private:
  HANDLE otherPrinter_ = nullptr;
  int others_ = 0;
};

}  // namespace Kppf::testing
