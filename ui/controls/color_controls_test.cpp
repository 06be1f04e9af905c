/*
 * Runs the colour-correction list against real windows, with a scripted settings store and a
 * scripted constraint answer. The model maps the layout item to the two child windows, the rules
 * object supplies the feature state, and a CDspInfo owned by the list carries that state to it.
 * One list lives through all the cases, so each case must set both mode and action afresh.
 */
#include "ui/controls/color_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/ui_fixture.h"
#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr UINT kControlId = 501;
constexpr UINT kTitleId = 502;

// The list's layout item: its control and title items, and the settings.
class Model : public testing::ScriptedDataMgr {
 public:
  // Ignores the item name, as there is one list: "Resource" gives 501, "Title" gives 502, and
  // another kind fails.
  bool GetResource(const std::string&, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    if (kind == "Resource") id = kControlId;
    else if (kind == "Title") id = kTitleId;
    else return false;
    return true;
  }
};

// The constraint engine's answer for the list's feature.
class Rules : public Kppf::CCstHandler_Override {
 public:
  Rules() : CCstHandler_Override(nullptr) {}
  int32_t GetFeatureState(const std::string&) override { return action; }
  int32_t action = Kppf::kCstActionNone;
};

class ColorCorrectionTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    // The dialog itself must be visible, because IsWindowVisible also reports false for a child
    // whose parent is hidden.
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    control_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kControlId);
    title_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kTitleId);
  }

  HWND dialog_ = nullptr;
  HWND control_ = nullptr;
  HWND title_ = nullptr;
  Model model_;
  Rules rules_;
};

// In the "General" graphics mode the list and its title are shown and
// disabled whatever the rules say; in any other mode, or when the mode
// cannot be read, they take the rules' state.
TEST_F(ColorCorrectionTest, TheGeneralModeFreezesTheList) {
  struct Case {
    std::optional<std::string> mode;
    int32_t action;
    bool visible;
    bool enabled;
  };
  // The last row pins the comparison as case-sensitive: "general" follows the rules and hides.
  const std::vector<Case> cases = {
      {"General", Kppf::kCstActionHide, true, false},  {"General", Kppf::kCstActionNone, true, false},
      {"General", Kppf::kCstActionDimOut, true, false}, {"Expert", Kppf::kCstActionHide, false, false},
      {"Expert", Kppf::kCstActionNone, true, true},     {"Expert", Kppf::kCstActionDimOut, true, false},
      {std::nullopt, Kppf::kCstActionHide, false, false}, {std::nullopt, Kppf::kCstActionNone, true, true},
      {"general", Kppf::kCstActionHide, false, false},
  };
  CComboBox_RGBColorCorrection list(nullptr, &model_, dialog_, "CMB_D022_RGBColorCorrection");
  ASSERT_EQ(list.GetWindow(), control_);
  ASSERT_EQ(list.GetTitleWindow(), title_);
  auto info = std::make_unique<CDspInfo>(&model_, &rules_);
  // Ownership moves into the list below, so this raw pointer is valid only while the list lives.
  CDspInfo* held = info.get();
  list.SetDspInfo(std::move(info));
  held->SetFeature("RGBColorCorrection");
  for (const Case& c : cases) {
    model_.current.erase("GraphicsMode");
    if (c.mode) model_.current["GraphicsMode"] = *c.mode;
    rules_.action = c.action;
    // The display information takes up the new action first; the list would otherwise apply the
    // previous case's state.
    held->UpdateState();
    list.UpdateState();
    const std::string what = c.mode.value_or("(none)") + " " + std::to_string(c.action);
    for (HWND window : {control_, title_}) {
      EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << what;
      EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.enabled) << what;
    }
  }
}

}  // namespace
}  // namespace sheetui
