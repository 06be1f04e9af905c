#include "ui/controls/print_position_controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "compat/testing/ui_fixture.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr UINT kSummaryId = 601;

// The summary's item and the print-position settings.
class Model : public testing::ScriptedDataMgr {
 public:
  Model() {
    featureNames["PrintPositionTitle"] = u"Print &Position";
    featureNames["AdjustPrintPosition"] = u"&Shift";
    optionNames[{"SpecifyPrintPosition", "Custom"}] = u"Custom";
    current["SpecifyPrintPosition"] = "Custom";
    current["PrintPosition"] = "Adjust";
    current["LeftRightShift"] = "25";
    current["UpDownShift"] = "-10";
    Inches(false);
  }
  void Inches(bool inches) { featureAttributes[{"Units", "DefaultOption"}] = {inches ? "Inches" : "Millimeter"}; }
  bool GetResource(const std::string&, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    if (kind != "Resource") return false;
    id = kSummaryId;
    return true;
  }
};

class ImageShiftSummaryTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    box_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kSummaryId);
  }
  std::u16string Shown() {
    WCHAR text[512] = {};
    GetWindowTextW(box_, text, 512);
    return text;
  }

  HWND dialog_ = nullptr;
  HWND box_ = nullptr;
  Model model_;
};

// A shift in tenths of a millimetre as the summary shows it: one decimal
// in millimetres; in inches hundredths, rounded half up on the magnitude,
// the sign before the whole number.
TEST_F(ImageShiftSummaryTest, FormatsEachShiftInItsUnit) {
  struct Case {
    int32_t value;
    bool inches;
    const char16_t* text;
  };
  const Case cases[] = {
      {25, false, u"2.5"},    {-5, false, u"-0.5"},  {0, false, u"0.0"},    {-300, false, u"-30.0"},
      {100, true, u"0.39"},   {1, true, u"0.00"},    {2, true, u"0.01"},    {-300, true, u"-1.18"},
      {-5, true, u"-0.02"},   {254, true, u"1.00"},  {0, true, u"0.00"},
  };
  CEditBox_ImageShiftSummary summary(nullptr, &model_, dialog_, "EDT_T005_ImageShiftSummary");
  for (const Case& c : cases) {
    model_.Inches(c.inches);
    EXPECT_EQ(summary.FormatShiftValue(ToDisplayShiftUnits(c.value, c.inches)), c.text)
        << c.value << (c.inches ? " in" : " mm");
  }
  // The extremes neither overflow nor lose their sign.
  EXPECT_EQ(ToDisplayShiftUnits(INT32_MIN, true), -845466003);
  EXPECT_EQ(ToDisplayShiftUnits(INT32_MAX, true), 845466003);
  model_.Inches(false);
  EXPECT_EQ(summary.FormatShiftValue(INT32_MIN), u"-214748364.8");
}

// The summary: the position's title without its access key and the chosen
// option, then, while the position is "Adjust", the shift caption as it
// is and both shifts with their unit. The unit is read at each refresh.
TEST_F(ImageShiftSummaryTest, ShowsThePositionAndTheShiftsInTheCurrentUnit) {
  CEditBox_ImageShiftSummary summary(nullptr, &model_, dialog_, "EDT_T005_ImageShiftSummary");
  ASSERT_EQ(summary.GetWindow(), box_);
  EXPECT_EQ(summary.GetDecimals(), 1);
  EXPECT_EQ(summary.GetMenuName(), "");
  summary.Refresh(nullptr);
  EXPECT_EQ(Shown(), u"Print Position: Custom\r\n&Shift: X:2.5mm, Y:-1.0mm");
  model_.Inches(true);
  summary.Refresh(nullptr);
  EXPECT_EQ(Shown(), u"Print Position: Custom\r\n&Shift: X:0.10\", Y:-0.04\"");
  // "Units" reads something else than "Inches" exactly, or not at all.
  model_.featureAttributes[{"Units", "DefaultOption"}] = {"inches"};
  summary.Refresh(nullptr);
  EXPECT_EQ(Shown(), u"Print Position: Custom\r\n&Shift: X:2.5mm, Y:-1.0mm");
  model_.featureAttributes.erase({"Units", "DefaultOption"});
  summary.Refresh(nullptr);
  EXPECT_EQ(Shown(), u"Print Position: Custom\r\n&Shift: X:2.5mm, Y:-1.0mm");
}

TEST_F(ImageShiftSummaryTest, LeavesOutWhatTheModelDoesNotSay) {
  struct Case {
    const char* specify;   // nullptr: not in the model
    const char* position;  // nullptr: not in the model
    const char16_t* text;
  };
  const Case cases[] = {
      {"Custom", "NotAdjust", u"Print Position: Custom\r\n"},
      {"Custom", nullptr, u"Print Position: Custom\r\n"},
      {nullptr, "Adjust", u"&Shift: X:2.5mm, Y:-1.0mm"},
      {nullptr, "adjust", u""},
      {nullptr, nullptr, u""},
  };
  CEditBox_ImageShiftSummary summary(nullptr, &model_, dialog_, "EDT_T005_ImageShiftSummary");
  for (const Case& c : cases) {
    model_.current.erase("SpecifyPrintPosition");
    model_.current.erase("PrintPosition");
    if (c.specify) model_.current["SpecifyPrintPosition"] = c.specify;
    if (c.position) model_.current["PrintPosition"] = c.position;
    summary.Refresh(nullptr);
    EXPECT_EQ(Shown(), c.text) << (c.specify ? c.specify : "-") << " " << (c.position ? c.position : "-");
  }
}

}  // namespace
}  // namespace sheetui
