// Test fixture of the rule and target tests: the shared constraint fixture
// (a real device-model manager over a plug-in description) over a small
// description of its own, plus what a test adds to it, and a PostScript core
// driver whose PaperSize options carry their dimensions.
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
#include "framework/model/dxd_access.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {

inline std::string CstBaseDescription() {
  DescriptionBuilder d;
  d.Feature("Duplex", {"None", "DuplexLongEdge", "DuplexShortEdge"});
  d.Feature("PaperType", {"Plain", "Recycled", "Label", "Transparency"});
  d.Feature("PunchHoleInMenu", {"None", "2Holes"});
  d.Feature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3", "Letter"});
  d.Feature("StapleInMenu", {"Off", "On"});
  d.Feature("Copies", {}, "1");
  d.Feature("JobOwnerName", {}, "owner");
  return d.Text();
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

class CstEngineTest : public CstModelTest {
 protected:
  void TearDown() override {
    overlay_.reset();
    CstModelTest::TearDown();
  }
  // A manager over the base description followed by `extra` (macros,
  // groups, global keywords in description text).
  void Start(const std::string& extra = "") {
    overlay_.reset();
    CstModelOptions options;
    options.unidrv = false;
    options.core = kCstCoreTables;
    CstModelTest::Start(CstBaseDescription() + extra, options);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    overlay_ = std::make_unique<CstTestOverlay>(&Manager());
  }
  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "." << option;
    std::string now;
    ASSERT_EQ(manager_->GetCurrentOption(feature, now), S_OK) << feature;
    ASSERT_EQ(now, option) << feature;
  }
  std::unique_ptr<CTarget> Target(const std::string& feature, const std::string& text) {
    return CTarget::Parse(feature, text, Access(), *overlay_);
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
    EXPECT_TRUE(Access().FindChildByValue(nullptr, keyword, name.c_str(), node)) << name;
    return CConstraintsArray::Create(Access(), *overlay_, node);
  }

  // The overlay the tests ask through (over the manager_ of the shared
  // fixture).
  std::unique_ptr<CCstDMM> overlay_;
};

}  // namespace Kppf::testing
