// Test fixture of the coded DDM adapters: a description built by the test
// (DescriptionBuilder) under a real settings-by-id manager, registered the
// way the plug-ins register it (its first LoadSettings), with helpers to
// read and write by id.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {

// The settings-by-id manager with its feature table opened up, so that a
// test can put a scripted feature in place of the factory's.
// It also records, while `recording` is set, the DEVMODE and size that
// every option read and write was given.
class DdmTestManager : public CDeviceModelMgrDdm {
 public:
  using CDeviceModelMgr::m_features;

  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override {
    if (recording) devmodes.emplace_back(devmode, size);
    return CDeviceModelMgrDdm::GetOptionFromDevmode(devmode, size, feature, option);
  }
  HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override {
    if (recording) devmodes.emplace_back(devmode, size);
    return CDeviceModelMgrDdm::SetOptionToDevmode(devmode, size, feature, option);
  }

  bool recording = false;
  std::vector<std::pair<const DEVMODEW*, DWORD>> devmodes;
};

class DdmAdapterTest : public CstModelTest {
 protected:
  void TearDown() override {
    ddm_.reset();
    CstModelTest::TearDown();
  }

  // A feature that the description maps to DDM id `id` as an integer, so
  // that adapters reading that id through the manager find it.
  static DescNode& MappedInteger(DescriptionBuilder& d, const std::string& name, int id,
                                 const std::string& initial = "0") {
    return d.Top("*Feature:", name)
        .With("*OEMDataType:", "TEMPORARY")
        .With("*DataType:", "DWORD")
        .With("*InputType:", "Integer")
        .With("*DefaultOption:", initial)
        .With("*DdmMap:", std::to_string(id));
  }

  // Builds the model, then a settings-by-id manager over the same
  // description, printer and core helper, and loads its settings (which
  // registers the adapters).
  void StartDdm(const DescriptionBuilder& d, bool unidrv = true) {
    ddm_.reset();
    CstModelOptions options;
    options.unidrv = unidrv;
    Start(d, options);
    if (::testing::Test::HasFatalFailure()) return;
    ddm_ = std::make_unique<DdmTestManager>();
    if (unidrv) {
      ddm_->SetCoreHelperUni(uni_.get());
    } else {
      ddm_->SetCoreHelperPS(ps_.get());
    }
    ddm_->SetPrinter(printer_);
    ddm_->SetDeviceDescription(description_.get());
    ASSERT_EQ(ddm_->Initialize(false), S_OK);
    ddm_->LoadSettings(printer_, 4, false);
  }

  DdmTestManager& Ddm() { return *ddm_; }

  // Sets an option of the settings-by-id manager (the test fails when
  // refused).
  void Put(const std::string& feature, const std::string& option) {
    ASSERT_EQ(ddm_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
  }
  // The current option of the settings-by-id manager ("<error>" on failure).
  std::string Now(const std::string& feature) {
    std::string option;
    return ddm_->GetCurrentOption(feature, option) == S_OK ? option : "<error>";
  }
  // The value of an id as text: the number, or "E_FAIL" / the HRESULT.
  std::string ReadId(WORD id) {
    int32_t value = -12345;
    const HRESULT hr = ddm_->GetValue(nullptr, 0, id, &value);
    if (hr == E_FAIL) return "E_FAIL";
    if (hr != S_OK) return "hr " + std::to_string(static_cast<long>(hr));
    return std::to_string(value);
  }
  HRESULT WriteId(WORD id, int32_t value) { return ddm_->SetValue(nullptr, 0, id, value); }
  // Runs `operation` with `devmode` and answers whether every option read
  // and write it made was given that DEVMODE and its size (false when it
  // made none).
  template <class Operation>
  bool PassesDevmode(DEVMODEW& devmode, Operation operation) {
    ddm_->devmodes.clear();
    ddm_->recording = true;
    operation(&devmode, static_cast<DWORD>(sizeof devmode));
    ddm_->recording = false;
    if (ddm_->devmodes.empty()) return false;
    for (const auto& [seen, size] : ddm_->devmodes) {
      if (seen != &devmode || size != sizeof devmode) return false;
    }
    return true;
  }
  std::vector<int32_t> List(WORD id, bool* result = nullptr) {
    std::vector<int32_t> values = {-1};
    const bool ok = ddm_->GetValueList(id, values);
    if (result) *result = ok;
    return values;
  }
  bool Lists(WORD id) {
    std::vector<WORD> ids;
    ddm_->GetDdmIds(ids);
    for (WORD listed : ids) {
      if (listed == id) return true;
    }
    return false;
  }

  // Puts a feature of class T (built like the factory's, over the same
  // description node) in place of the manager's feature `name`.
  template <class T>
  T* Replace(const char* name) {
    auto* made = dynamic_cast<CFeature_PlugIn*>(ddm_->FindFeature(name));
    EXPECT_NE(made, nullptr) << name;
    if (made == nullptr) return nullptr;
    auto feature = std::make_unique<T>(ddm_.get(), &ddm_->GetModelContainer(), made->GetName(), made->Node(), false);
    T* raw = feature.get();
    ddm_->m_features[name] = std::move(feature);
    return raw;
  }

  std::unique_ptr<DdmTestManager> ddm_;
};

}  // namespace Kppf::testing
