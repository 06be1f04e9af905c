// Test fixture of the feature classes: a printer whose driver's dependent
// files are a description text and (optionally) a preconfiguration file, a
// stand-in core helper of either core driver, and a real device-model
// manager initialised over them (asking the constraint engine a test gives
// it, or its own).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/feature.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf::testing {

// Opens up what the manager keeps of the feature loading.
class FeatureTestManager : public CDeviceModelMgr {
 public:
  using CDeviceModelMgr::m_specialFeatureNames;
  // Lets a test put its own object in place of the factory's.
  using CDeviceModelMgr::m_features;
  // What Initialize found out about the build.
  bool IsCustomizedDriver() override { return m_customizedDriver; }
};

class FeatureTest : public FrameworkTest {
 protected:
  void SetUp() override { dir_ = sys_->driverDirectory() + u"\\"; }
  void TearDown() override {
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  // The manager over `description` (preceded by a registry sub key, so the
  // printer's per-user key path exists) under the Unidrv or the PostScript
  // core driver; a non-empty `cfg` becomes the driver's ".cfg" file, and
  // `core` is the core driver's table (host/standin/core_tables.h). Each
  // call makes a new printer of a new driver (and drops the last manager).
  void Start(const std::string& description, bool unidrv = true, const std::string& cfg = "",
             const std::string& core = "feature Resolution\noption Option300dpi\noption Option600dpi\n") {
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    const std::u16string n(1, static_cast<char16_t>(u'A' + starts_++));
    const std::string text = "*RegSubKey: \"Kp\\Feature\"\n" + description;
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"feature" + n + u".dxd"), text);
    std::vector<std::u16string> files = {dir_ + u"feature" + n + u".dxd"};
    if (!cfg.empty()) {
      compat::testing::WriteHostFile(sys_.Host(dir_ + u"feature" + n + u".cfg"), cfg);
      files.push_back(dir_ + u"feature" + n + u".cfg");
    }
    printer_ = sys_.OpenNewLocalPrinter(u"Feature Printer " + n, u"Feature Driver " + n, std::move(files));
    ASSERT_NE(printer_, nullptr);

    description_ = MakeDescription(sys_, text);
    ASSERT_NE(description_, nullptr);
    kphost::CoreTables tables;
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables(core, tables, error)) << error;
    manager_ = std::make_unique<FeatureTestManager>();
    manager_->SetConstraintEngine(constraintEngine_);
    if (unidrv) {
      uni_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
      manager_->SetCoreHelperUni(uni_.get());
    } else {
      ps_ = std::make_unique<kphost::StandInCoreHelperPS>(tables);
      manager_->SetCoreHelperPS(ps_.get());
    }
    manager_->SetPrinter(printer_);
    manager_->SetDeviceDescription(description_.get());
    ASSERT_EQ(manager_->Initialize(true), S_OK);
  }

  // Gives `engine` (null: the manager's own) to the current manager and to
  // every one Start makes; it must outlive their use of it (the managers
  // ask it no more once the test body ends).
  void UseConstraintEngine(IConstraintEngine* engine) {
    constraintEngine_ = engine;
    if (manager_) manager_->SetConstraintEngine(engine);
  }

  CFeature* Feature(const char* name) { return manager_->FindFeature(name); }

  // The feature's current option through the manager ("<error>" on
  // failure).
  std::string Current(const char* feature) {
    std::string option;
    return manager_->GetCurrentOption(feature, option) == S_OK ? option : "<error>";
  }

  std::u16string dir_;
  int starts_ = 0;
  HANDLE printer_ = nullptr;
  IConstraintEngine* constraintEngine_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<kphost::StandInCoreHelperUni> uni_;
  std::unique_ptr<kphost::StandInCoreHelperPS> ps_;
  // Destroyed before the description and the helpers it borrows.
  std::unique_ptr<FeatureTestManager> manager_;
};

}  // namespace Kppf::testing
