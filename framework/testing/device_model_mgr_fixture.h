// Test fixture of the device-model manager: a plug-in description written by
// the test into the driver directory, the stand-in Unidrv and PostScript
// core helpers over a core table, a public DEVMODE and an opened printer of
// the driver; then a manager over any of them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/feature.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf::testing {

// The manager with a look at what it keeps. Its customised-build answer is
// the flag its first Initialize computed.
class InspectableManager : public CDeviceModelMgr {
 public:
  bool IsCustomizedDriver() override { return m_customizedDriver; }
  bool Initialized() const { return m_initialized; }
  bool CustomizedFlag() const { return m_customizedDriver; }
  unsigned PluginFeatureCount() const { return m_pluginFeatureCount; }
  const std::vector<std::string>& SpecialNames() const { return m_specialFeatureNames; }
  CVlkInfo* Vlk() const { return m_vlkInfo.get(); }
  size_t RegisteredCount() const { return m_features.size(); }
  std::vector<std::string> Listed() {
    const char** list = nullptr;
    DWORD count = 0;
    std::vector<std::string> names;
    if (EnumFeaturesA(&list, &count) != S_OK) return {"<fail>"};
    for (DWORD i = 0; i < count; ++i) names.emplace_back(list[i]);
    return names;
  }
};

enum class Core { kNone, kUni, kPS, kBoth };

inline const char* CoreName(Core core) {
  switch (core) {
    case Core::kNone: return "no core";
    case Core::kUni: return "Unidrv";
    case Core::kPS: return "PostScript";
    case Core::kBoth: return "both helpers";
  }
  return "?";
}

// Core features: Duplex is mirrored by the plug-in's Duplex; RESDLL and
// %PageOrder never become features of their own.
inline constexpr char kManagerCoreTables[] =
    "feature Duplex\n"
    "option None\n"
    "option DuplexNoTumble\n"
    "feature Resolution\n"
    "feature-attribute DisplayName ascii Print Quality\n"
    "feature-attribute *Bitmap: ascii lonely\n"
    "option 300dpi\n"
    "option 600dpi\n"
    "default 600dpi\n"
    "feature RESDLL\n"
    "option Only\n"
    "feature %PageOrder\n"
    "feature-attribute OpenGroupType ascii General\n"
    "option FrontToBack\n"
    "option BackToFront\n"
    "feature PageRegion\n"
    "option A4\n"
    "option-attribute ImageableArea rect 1 2 3 4\n"
    "option-attribute PaperDimension size 10 20\n"
    "option-attribute Weight dword 80\n"
    "option-attribute Note ascii @CM_CoreNote\n"
    "option-attribute Caption ascii plain\n"
    "option Letter\n"
    "option-attribute ImageableArea ascii 1,2,3,4\n"
    "feature Option1\n"
    "feature-attribute OpenGroupType ascii InstallableOptions\n"
    "option False\n"
    "option True\n"
    "global-attribute LanguageLevel ascii 3\n"
    "global-attribute Product ascii Core Product\n"
    "global-attribute Speed dword 40\n";

// The plug-in description. Stapler maps to a core feature that does not
// exist; Paper is fixed to Letter in a customised build.
inline constexpr char kManagerDescription[] =
    "*Product: \"KP 3000\"\n"
    "*ModeText: \"@CM_GlobalMode\"\n"
    "*PlainText: \"plain\"\n"
    "*Feature: RESDLL\n{\n*Option: Pics\n{\n*Name: \"pics.dll\"\n}\n}\n"
    "*Feature: Color\n{\n*Name: \"Colour\"\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*DefaultOption: Mono\n*Label: \"@CM_ColorLabel\"\n*Bitmap: RESDLL.Pics.7\n"
    "*Action: OpenDialog\n{\n*Target: \"@CM_ColorTarget\"\n*ActivePage: \"2\"\n}\n"
    "*Option: Mono\n{\n*Name: \"Black\"\n*Depth: \"@CM_Depth\"\n*Action: OpenMenu\n{\n*Target: \"@CM_MenuTarget\"\n}\n"
    "*CodeRange: Range\n{\n*MinMaxSb: \"1\"\n*MinMaxSb: \"10\"\n}\n}\n"
    "*Option: Color\n{\n*Name: \"Full\"\n*Action: Show\n}\n}\n"
    "*Feature: Notes\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: \"note\"\n"
    "*Action: OpenMenu\n*CodeRange: Limits\n{\n*MinMaxSb: \"0\"\n*MinMaxSb: \"31\"\n}\n*ErrMsgID: \"77\"\n}\n"
    "*Feature: Title\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: \"@CM_TitleDefault\"\n"
    "*ErrMsgID: \"78\"\n*Bitmap: nodots\n}\n"
    "*Feature: Key\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE(4)\n*DefaultOption: \"AB\"\n}\n"
    "*Feature: Duplex\n{\n*GPDKeywordMap: Duplex\n*PPDKeywordMap: Duplex\n*OEMDataType: TEMPORARY\n"
    "*DataType: STR(16)\n*DefaultOption: Off\n"
    "*Option: Off\n{\n*GPDKeywordMap: None\n*PPDKeywordMap: None\n}\n"
    "*Option: Book\n{\n*GPDKeywordMap: DuplexNoTumble\n*PPDKeywordMap: DuplexNoTumble\n}\n}\n"
    "*Feature: Stapler\n{\n*GPDKeywordMap: Staple\n*PPDKeywordMap: Staple\n*OEMDataType: TEMPORARY\n"
    "*DataType: STR(16)\n*DefaultOption: On\n*Option: On\n*Option: Off\n}\n"
    "*Feature: Paper\n{\n*CustomizeFlag: NotChange\n*CustomizedDefault: Letter\n*OEMDataType: TEMPORARY\n"
    "*DataType: STR(16)\n*DefaultOption: A4\n*Option: A4\n*Option: Letter\n}\n"
    "*Feature: Panel\n{\n*Featuretype: PRINTER_PROPERTY\n*InputType: Integer\n*Action: Toggle\n*OEMDataType: TEMPORARY\n"
    "*DataType: STR(16)\n*DefaultOption: \"5\"\n}\n";

// What the manager lists over kManagerDescription and kManagerCoreTables.
inline std::vector<std::string> ManagerListedFeatures() {
  return {"RESDLL", "Color",      "Notes",      "Title",  "Key",  "Duplex",
          "Paper",  "Panel",      "Resolution", "PageRegion", "Option1"};
}

class ManagerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    dir_ = sys_->driverDirectory() + u"\\";
    printer_ = sys_.OpenNewLocalPrinter(u"Manager Printer", u"Manager Driver", {dir_ + u"model.dxd"});
    ASSERT_NE(printer_, nullptr);
    UseDescription(kManagerDescription);
    UseCoreTables(kManagerCoreTables);
    std::memset(&publicDevmode_, 0, sizeof publicDevmode_);
    publicDevmode_.dmSize = sizeof(DEVMODEW);
    publicDevmode_.dmOrientation = DMORIENT_PORTRAIT;
  }
  void TearDown() override {
    managers_.clear();
    ClosePrinter(printer_);
  }

  void UseDescription(const std::string& text) {
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"model.dxd"), text);
    description_ = MakeDescription(sys_, text);
    description_->SetBaseDirectory(dir_ + u"model.dxd");
  }
  void UseCoreTables(const std::string& text) {
    kphost::CoreTables tables;
    std::string error;
    ASSERT_TRUE(kphost::ParseCoreTables(text, tables, error)) << error;
    uni_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    ps_ = std::make_unique<kphost::StandInCoreHelperPS>(tables);
  }

  // A manager with the description, the public DEVMODE, the printer and the
  // helpers of `core`, not yet initialised. It lives until the test ends.
  InspectableManager& Prepare(Core core, bool withDescription = true) {
    managers_.push_back(std::make_unique<InspectableManager>());
    InspectableManager& m = *managers_.back();
    m.SetConstraintEngine(constraintEngine_);
    if (withDescription) m.SetDeviceDescription(description_.get());
    m.SetPublicDevmode(&publicDevmode_);
    m.SetPrinter(printer_);
    if (core == Core::kPS || core == Core::kBoth) m.SetCoreHelperPS(ps_.get());
    if (core == Core::kUni || core == Core::kBoth) m.SetCoreHelperUni(uni_.get());
    return m;
  }
  // Gives `engine` (null: each manager's own) to every manager made from
  // now on; it must outlive their use of it (the managers ask it no more
  // once the test body ends).
  void UseConstraintEngine(IConstraintEngine* engine) { constraintEngine_ = engine; }

  // Prepare, then a successful Initialize.
  InspectableManager& Ready(Core core) {
    InspectableManager& m = Prepare(core);
    EXPECT_EQ(m.Initialize(true), S_OK) << CoreName(core);
    return m;
  }

  std::u16string dir_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<kphost::StandInCoreHelperUni> uni_;
  std::unique_ptr<kphost::StandInCoreHelperPS> ps_;
  DEVMODEW publicDevmode_{};
  IConstraintEngine* constraintEngine_ = nullptr;
  // Destroyed first: the managers borrow everything above.
  std::vector<std::unique_ptr<InspectableManager>> managers_;
};

}  // namespace Kppf::testing
