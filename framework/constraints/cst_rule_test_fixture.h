// Test fixture of the rule and target tests: the real device-model manager
// over a small plug-in description (plus what a test adds to it) and a core
// driver whose PaperSize options carry their dimensions, with the engine's
// description reader and overlay over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_macro.h"
#include "framework/constraints/cst_rule.h"
#include "framework/constraints/cst_target.h"
#include "framework/model/device_model_mgr_test_fixture.h"
#include "framework/model/dxd_access.h"

namespace Kppf::testing {

inline std::string PlugInFeature(const std::string& name, const std::string& defaultOption,
                                 const std::vector<std::string>& options, const std::string& extra = "") {
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: \"" +
                     defaultOption + "\"\n" + extra;
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

inline std::string CstBaseDescription() {
  return PlugInFeature("Duplex", "None", {"None", "DuplexLongEdge", "DuplexShortEdge"}) +
         PlugInFeature("PaperType", "Plain", {"Plain", "Recycled", "Label", "Transparency"}) +
         PlugInFeature("PunchHoleInMenu", "None", {"None", "2Holes"}) +
         PlugInFeature("OutputPaperSize", "SameAsPaperSize", {"SameAsPaperSize", "A4", "A3", "Letter"}) +
         PlugInFeature("StapleInMenu", "Off", {"Off", "On"}) + PlugInFeature("Copies", "1", {}) +
         PlugInFeature("JobOwnerName", "owner", {});
}

// PaperSize is a core feature: its options have dimensions (A4R lies
// across).
inline constexpr char kCstCoreTables[] =
    "feature PaperSize\n"
    "option A4\n"
    "option-attribute PaperDimension size 210 297\n"
    "option A4R\n"
    "option-attribute PaperDimension size 297 210\n"
    "option A3\n"
    "option-attribute PaperDimension size 297 420\n"
    "option Letter\n"
    "option-attribute PaperDimension size 216 279\n"
    "option A5\n"
    "option-attribute PaperDimension size 148 210\n"
    "option Postcard\n"
    "default A4\n";

// The overlay over the real manager; the stand-in core driver has no
// factory default for PaperSize, so the overlay gives "Letter".
class CstTestOverlay : public CCstDMM {
 public:
  using CCstDMM::CCstDMM;
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                              std::vector<std::string>& values) override {
    if (feature == "PaperSize" && keyword == "*FactoryDefault:") {
      values.push_back("Letter");
      return S_OK;
    }
    return CCstDMM::GetFeatureAttribute(feature, keyword, values);
  }
};

class CstEngineTest : public ManagerTest {
 protected:
  // A manager over the base description followed by `extra` (macros,
  // groups, global keywords).
  void Start(const std::string& extra = "") {
    UseDescription(CstBaseDescription() + extra);
    UseCoreTables(kCstCoreTables);
    manager_ = &Ready(Core::kPS);
    access_ = std::make_unique<CDXDAccess>(description_.get());
    overlay_ = std::make_unique<CstTestOverlay>(manager_);
  }
  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
    std::string now;
    ASSERT_EQ(manager_->GetCurrentOption(feature, now), S_OK) << feature;
    ASSERT_EQ(now, option) << feature;
  }
  std::unique_ptr<CTarget> Target(const std::string& feature, const std::string& text) {
    return CTarget::Parse(feature, text, *access_, *overlay_);
  }
  // The options the target merges into an empty list.
  CstOptionList ListOf(const std::string& feature, const std::string& text) {
    CstOptionList list;
    Target(feature, text)->Evaluate(list);
    return list;
  }
  // The group named `name` of the description.
  std::unique_ptr<CConstraintsArray> Group(const std::string& name,
                                           const char* keyword = "*ConstraintsArray:") {
    DescriptionNodeRef node;
    EXPECT_TRUE(access_->FindChildByValue(nullptr, keyword, name.c_str(), node)) << name;
    return CConstraintsArray::Create(*access_, *overlay_, node);
  }

  InspectableManager* manager_ = nullptr;
  std::unique_ptr<CDXDAccess> access_;
  std::unique_ptr<CCstDMM> overlay_;
};

}  // namespace Kppf::testing
