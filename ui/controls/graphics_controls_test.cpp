/*
 * Checks the graphics controls by what can be seen from outside: window visibility and enabling,
 * pixels on the indicator's surface, title strings, and the options left after a reset. Most tests
 * share a fixture in which Model stands for the layout and options and Rules for the constraint
 * engine. Item creates a window and registers its name, Bind ties a control to a feature, and Rule
 * changes the engine's answer and refreshes the bound infos. Windows are made before the controls
 * that look them up. The Defaults buttons run on a loaded sheet instead, because their resets act
 * on whole pages.
 */
#include "ui/controls/graphics_controls.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/print_position_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

// Items by layout name, each with its dialog item and feature.
class Model : public testing::ScriptedDataMgr {
 public:
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    const auto it = ids.find(item);
    // An unknown item is answered with false, which ItemWindow turns into a null window. The
    // module name is filled in either way.
    if (kind != "Resource" || it == ids.end()) return false;
    id = it->second;
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    // An empty feature list is reported as a failure; otherwise the names are appended, and what
    // `list` already holds stays.
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    // A missing binding gives false rather than an exception, so erasing an entry of `bound` is
    // enough to make an item unbound.
    const auto it = bound.find(item);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }
  std::map<std::string, UINT> ids;
  std::map<std::string, std::string> bound;
};

// The constraint engine's answer for every feature.
class Rules : public Kppf::CCstHandler_Override {
 public:
  Rules() : CCstHandler_Override(nullptr) {}
  // The feature name is ignored, so one value of `action` governs the bound controls together.
  int32_t GetFeatureState(const std::string&) override { return action; }
  int32_t action = Kppf::kCstActionNone;
};

class GraphicsControlsTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    owner_.SetPermission(true);
  }
  // Registers the name under the same id as the new child window, so that GetResource followed by
  // GetDlgItem leads from the layout name to this window. The default empty rectangle suits tests
  // that look at state and not at position.
  HWND Item(const std::string& name, UINT id, const RECT& rect = RECT{}) {
    model_.ids[name] = id;
    return MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, static_cast<int>(id), rect);
  }
  // `control` bound to `feature` with the rules' answer.
  void Bind(CCtrlBase& control, const std::string& feature) {
    model_.features.push_back(feature);
    model_.bound[control.GetName()] = feature;
    auto info = std::make_unique<CDspInfo>(&model_, &rules_);
    // The raw pointer is taken before the move, since `info` is null afterwards. The control
    // receives the object, so the entries of infos_ may be used only while their controls live and
    // keep the same info.
    CDspInfo* held = info.get();
    control.SetDspInfo(std::move(info));
    held->SetFeature(feature);
    infos_.push_back(held);
  }
  void Rule(int32_t action) {
    rules_.action = action;
    // Changing `action` alone is not enough: the infos are updated here, and a test then calls
    // UpdateState on the control to carry the new answer to its windows.
    for (CDspInfo* info : infos_) info->UpdateState();
  }
  static bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }
  static bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

  HWND dialog_ = nullptr;
  Kppf::CSystemUIInfo owner_{nullptr};  // a user who may change settings
  Model model_;
  Rules rules_;
  std::vector<CDspInfo*> infos_;
};

// The toner-save title is hidden or greyed out with the control the layout
// binds it to, and left alone by the other one.
TEST_F(GraphicsControlsTest, TheTonerSaveTitleFollowsItsControl) {
  HWND box = Item("CHK_T005_TonerSave", 801);
  HWND list = Item("CMB_T005_TonerSave", 802);
  HWND title = Item("TXT_T005_TonerSave", 803);
  CCheckBox_TonerSave check(&owner_, &model_, dialog_, "CHK_T005_TonerSave");
  CComboBox_TonerSave combo(&owner_, &model_, dialog_, "CMB_T005_TonerSave");
  Bind(check, "TonerSave");
  Bind(combo, "TonerSaveMode");
  struct Case {
    std::optional<std::string> titleFeature;  // what the title is bound to
    bool checkMovesTitle;
    bool comboMovesTitle;
  };
  const Case cases[] = {
      {"TonerSaveTitle", true, false},
      {"TonerSaveTitleComboBox", false, true},
      {"SomethingElse", false, false},
      {std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.titleFeature.value_or("(unbound)");
    // Removes the binding left by the previous case; without this the unbound case would still see
    // "SomethingElse".
    model_.bound.erase("TXT_T005_TonerSave");
    if (c.titleFeature) model_.bound["TXT_T005_TonerSave"] = *c.titleFeature;
    for (bool byCheck : {true, false}) {
      CCtrlBase& control = byCheck ? static_cast<CCtrlBase&>(check) : combo;
      HWND window = byCheck ? box : list;
      const bool moves = byCheck ? c.checkMovesTitle : c.comboMovesTitle;
      // The title is made visible and enabled before each pass, so that a change seen below comes
      // from this pass and not from an earlier one.
      ShowWindow(title, SW_SHOW);
      EnableWindow(title, TRUE);
      Rule(Kppf::kCstActionHide);
      // The rule covers both controls, but only `control` is told to update, so a title that
      // disappears here was hidden by it.
      control.UpdateState();
      EXPECT_FALSE(Shown(window)) << what;
      EXPECT_EQ(Shown(title), !moves) << what << (byCheck ? " check box" : " list");
      Rule(Kppf::kCstActionDimOut);
      control.UpdateState();
      EXPECT_TRUE(Shown(window));
      EXPECT_FALSE(Enabled(window));
      // The title is visible in either case: a control that moves it shows it again, greyed out,
      // after the hide step, and one that does not never hid it.
      EXPECT_TRUE(Shown(title)) << what;
      EXPECT_EQ(Enabled(title), !moves) << what << (byCheck ? " check box" : " list");
      Rule(Kppf::kCstActionNone);
      control.UpdateState();
      EXPECT_TRUE(Shown(window));
      EXPECT_TRUE(Enabled(window));
      EXPECT_TRUE(Enabled(title)) << what;
    }
  }
}

// ---------------------------------------------------------------- indicator

class IndicatorTest : public GraphicsControlsTest {
 protected:
  // Lays out the indicator at (20, 20) with markers 16 pixels wide and high, 20 pixels apart,
  // starting at (25, 25). In the indicator's client coordinates the cell in row r and column c
  // then starts at (5 + 20c, 5 + 20r). Ids run from 910 row after row, so 910 is "Low_M3" and 930
  // is "High_P3".
  void SetUp() override {
    GraphicsControlsTest::SetUp();
    indicator_ = Item("BMP_D023_INDICATOR", 900, RECT{20, 20, 180, 90});
    const char* rows[] = {"Low", "Mid", "High"};
    const char* columns[] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};
    UINT id = 910;
    for (int r = 0; r < kIndicatorRows; ++r) {
      for (int c = 0; c < kIndicatorColumns; ++c) {
        const int left = 25 + c * 20, top = 25 + r * 20;
        Item(std::string("BMP_D023_") + rows[r] + "_" + columns[c], id++, RECT{left, top, left + 16, top + 16});
      }
    }
  }
  // The colour in the middle of cell (row, column) on the surface.
  static COLORREF Cell(const CBitmapCtrl_Indicator& indicator, int row, int column) {
    // The middle is sampled because the one-pixel edge is black whatever the fill: a cell from 5
    // to 21 is read at 13.
    const RECT& rect = indicator.GetCell(row, column);
    return GetPixel(indicator.GetSurface(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
  // Stores the values as text under the feature names the indicator reads for `color`; the options
  // of the other colours are left alone.
  void Densities(const std::string& color, int32_t low, int32_t middle, int32_t high) {
    model_.current["LowDensity_" + color] = std::to_string(low);
    model_.current["MiddleDensity_" + color] = std::to_string(middle);
    model_.current["HighDensity_" + color] = std::to_string(high);
  }

  HWND indicator_ = nullptr;
};

// The cells lie where their marker items are, in the indicator's client
// coordinates; the surface is framed in black and white inside.
TEST_F(IndicatorTest, TheCellsLieOverTheirMarkers) {
  CBitmapCtrl_Indicator indicator(nullptr, &model_, dialog_, "BMP_D023_INDICATOR");
  ASSERT_EQ(indicator.GetWindow(), indicator_);
  indicator.InitDisplay(nullptr);
  ASSERT_TRUE(indicator.IsInitialised());
  ASSERT_NE(indicator.GetSurface(), nullptr);
  for (int r = 0; r < kIndicatorRows; ++r) {
    for (int c = 0; c < kIndicatorColumns; ++c) {
      const RECT& cell = indicator.GetCell(r, c);
      EXPECT_EQ(cell.left, 5 + c * 20) << r << "," << c;
      EXPECT_EQ(cell.top, 5 + r * 20) << r << "," << c;
      EXPECT_EQ(cell.right, 21 + c * 20) << r << "," << c;
      EXPECT_EQ(cell.bottom, 21 + r * 20) << r << "," << c;
      // Each cell has its black one-pixel edge.
      EXPECT_EQ(GetPixel(indicator.GetSurface(), cell.left, cell.top + 5), RGB(0, 0, 0));
    }
  }
  EXPECT_EQ(GetPixel(indicator.GetSurface(), 0, 0), RGB(0, 0, 0));
  // Pixel (2, 2) lies inside the surface's frame but before the first cell, which starts at 5, so
  // it shows the white of the first DrawCell on the client area.
  EXPECT_EQ(GetPixel(indicator.GetSurface(), 2, 2), RGB(255, 255, 255));
  // Moving the markers later changes nothing: the places are taken once.
  MoveWindow(GetDlgItem(dialog_, 910), 0, 0, 5, 5, FALSE);
  // Id 910 is the marker of cell (0, 0), now at the dialog's corner. Measured again, it would give
  // a left edge of 0 - 20 = -20; the second call returns early and the 5 stays.
  indicator.InitDisplay(nullptr);
  EXPECT_EQ(indicator.GetCell(0, 0).left, 5);
}

// Each row fills level + 1 cells from the left (level = value + 3, not
// clamped) in its shade of the target colour, only while
// "AdjustColorBalance" is "On"; every other cell is white.
TEST_F(IndicatorTest, EachRowFillsItsLevelInTheTargetColour) {
  struct Case {
    std::optional<std::string> target;
    std::optional<std::string> balance;
    std::string densities;  // the feature suffix of the densities set
    int32_t low, middle, high;
    std::array<COLORREF, 3> colors;  // of the filled cells, by row
    std::array<int, 3> filled;       // cells filled, by row
  };
  // A row's count is its density plus 4, held between 0 and 7 by the number of columns. The
  // magenta case shows it: -4 gives level -1 and no cell, 4 gives level 7 and all seven, 1 gives
  // level 4 and five. "Green" and a missing target fall back to yellow and read its densities. In
  // the cases without "On" the colours are left empty, since no cell is compared with them.
  const std::vector<Case> cases = {
      {"Cyan", "On", "Cyan", -3, 0, 3,
       {RGB(164, 249, 249), RGB(0, 255, 255), RGB(48, 205, 205)}, {1, 4, 7}},
      {"Magenta", "On", "Magenta", -4, 4, 1,
       {RGB(249, 164, 249), RGB(255, 0, 255), RGB(205, 30, 205)}, {0, 7, 5}},
      {"Yellow", "On", "Yellow", 2, -2, 100,
       {RGB(249, 249, 164), RGB(255, 255, 0), RGB(205, 205, 48)}, {6, 2, 7}},
      {"Green", "On", "Yellow", -1, -1, -100,
       {RGB(249, 249, 164), RGB(255, 255, 0), RGB(205, 205, 48)}, {3, 3, 0}},
      {std::nullopt, "On", "Yellow", 0, 0, 0,
       {RGB(249, 249, 164), RGB(255, 255, 0), RGB(205, 205, 48)}, {4, 4, 4}},
      {"Black", "On", "Black", 0, 3, -3,
       {RGB(120, 120, 120), RGB(70, 70, 70), RGB(0, 0, 0)}, {4, 7, 1}},
      {"Black", "Off", "Black", 3, 3, 3, {}, {0, 0, 0}},
      {"Black", std::nullopt, "Black", 3, 3, 3, {}, {0, 0, 0}},
      // Densities that cannot be read count as Standard.
      {"Cyan", "On", "None", 0, 0, 0,
       {RGB(164, 249, 249), RGB(0, 255, 255), RGB(48, 205, 205)}, {4, 4, 4}},
  };
  // One indicator serves all the cases, so each Refresh must also turn white the cells that the
  // case before had filled.
  CBitmapCtrl_Indicator indicator(nullptr, &model_, dialog_, "BMP_D023_INDICATOR");
  indicator.InitDisplay(nullptr);
  for (const Case& c : cases) {
    // Clearing the options makes those a case leaves out unreadable, which is how the missing
    // target, balance and densities are produced.
    model_.current.clear();
    if (c.target) model_.current["TargetColor"] = *c.target;
    if (c.balance) model_.current["AdjustColorBalance"] = *c.balance;
    if (c.densities != "None") Densities(c.densities, c.low, c.middle, c.high);
    EXPECT_EQ(indicator.Refresh(nullptr), 1);
    const std::string what = c.target.value_or("(none)") + " " + c.balance.value_or("(none)");
    for (int r = 0; r < kIndicatorRows; ++r) {
      for (int col = 0; col < kIndicatorColumns; ++col) {
        // Cells fill from the left without gaps, so the count alone decides: with 4 filled,
        // columns 0 to 3 have the row's shade and 4 to 6 are white.
        const COLORREF expected = col < c.filled[r] ? c.colors[r] : RGB(255, 255, 255);
        EXPECT_EQ(Cell(indicator, r, col), expected) << what << " row " << r << " column " << col;
      }
    }
  }
  EXPECT_TRUE(indicator.IsSubclassed());
}

// The window shows the surface where it is painted.
TEST_F(IndicatorTest, PaintingCopiesTheSurface) {
  // Bound to a feature the model knows, the indicator is shown.
  model_.features = {"TargetColor"};
  model_.bound["BMP_D023_INDICATOR"] = "TargetColor";
  CBitmapCtrl_Indicator indicator(&owner_, &model_, dialog_, "BMP_D023_INDICATOR");
  model_.current = {{"TargetColor", "Magenta"}, {"AdjustColorBalance", "On"}};
  Densities("Magenta", 3, 3, 3);
  // The test makes no Refresh call of its own; the filled cell expected below has to come from the
  // display that InitDisplay starts.
  indicator.InitDisplay(nullptr);
  ASSERT_TRUE(IsWindowVisible(indicator_));
  // UpdateWindow delivers a pending WM_PAINT at once, so the window's pixels are up to date before
  // they are read.
  UpdateWindow(indicator_);
  const compat::PixelSurface seen = compat::System::Current().display().WindowSurface(indicator_);
  ASSERT_GT(seen.width, 0);
  // At least one write must have reached the window; otherwise the pixels compared below would not
  // come from painting.
  ASSERT_GT(seen.writes, 0u);
  // The pixels are stored row after row, so the index is y times the width plus x.
  auto pixel = [&seen](int x, int y) { return seen.pixels[static_cast<size_t>(y) * seen.width + x]; };
  const RECT& cell = indicator.GetCell(1, 6);
  // Cell (1, 6) is the last of the middle row. Density 3 gives level 6, just enough to fill column
  // 6, so this pixel checks both the fill and its place at the far right.
  EXPECT_EQ(pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), RGB(255, 0, 255));
  EXPECT_EQ(pixel(cell.left, cell.top + 3), RGB(0, 0, 0));
  EXPECT_EQ(pixel(0, 0), RGB(0, 0, 0));
}

// ---------------------------------------------------------------- density

TEST_F(GraphicsControlsTest, TheDensityRangeTitleIsTheFirstLineOfTheDisplayText) {
  struct Case {
    std::u16string display;
    std::u16string title;
  };
  // Each case stresses one step. An access key in brackets goes with its brackets, which leaves
  // the blank before it. Text from "%s" on is dropped, a leading newline leaves an empty first
  // line, blanks alone give an empty title, and "&&" stands for a single "&".
  const Case cases[] = {
      {u"&Low Density", u"Low Density"},
      {u"  Lightness (&L)\nfrom -3 to 3", u"Lightness "},
      {u"Contrast %s\n(x)", u"Contrast "},
      {u"\t Saturation: %s %s", u"Saturation: "},
      {u"\nSecond line", u""},
      {u"   ", u""},
      {u"", u""},
      {u"Bright&&ness", u"Bright&ness"},
  };
  Item("SPN_D023_LowDensity", 820);
  CSpinEditBox_Density spin(nullptr, &model_, dialog_, "SPN_D023_LowDensity");
  for (const Case& c : cases) {
    // The display text comes from the name of the bound feature, so each case changes that name
    // and gives the control a newly made info.
    model_.featureNames["LowDensity_Cyan"] = c.display;
    auto info = std::make_unique<CDspInfo>(&model_, &rules_);
    info->SetFeature("LowDensity_Cyan");
    spin.SetDspInfo(std::move(info));
    EXPECT_EQ(spin.DensityRangeTitle(), c.title) << Kppf::WideToUtf8(c.display);
  }
}

// ---------------------------------------------------------------- defaults

constexpr char kProfileEntries[] = R"kp(
*Feature: PDLKind
{
    *Option: PS
    {
        *Value: 2
    }
    *Option: TRNL
    {
        *Value: 4
    }
}
*Feature: MonitorICCSetting
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: InputImageICCSetting
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
)kp";

class DefaultButtonsTest : public testing::SheetTest {
 protected:
  // A fatal assertion inside LoadSheets would return only from LoadSheets; the wrapper makes SetUp
  // stop as well.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets(kProfileEntries)); }
};

// Which features each Defaults button puts back on the sheet fixture's tab
// (its own features and the dialog's below it). The buttons stand on an
// item of that tab: their windows are not needed.
TEST_F(DefaultButtonsTest, EachButtonResetsAsItsPageWants) {
  // Each feature is moved to the option given here before a button is pressed. One that no longer
  // has that option afterwards counts as reset.
  const std::vector<std::pair<std::string, std::string>> changed = {
      {"DefColor", "Color"}, {"DefBelow", "High"}, {"DefExternal", "High"}, {"PrintPositionBitmap", "High"},
      {"MonitorICCSetting", "monitor.icm"}, {"InputImageICCSetting", "input.icm"}};
  using Make = std::unique_ptr<CButton> (*)(Kppf::CSystemUIInfo*, Kppf::IDataMgr*);
  struct Case {
    const char* what;
    Make make;
    const char* language;
    std::set<std::string> reset;
  };
  const std::string page = "TAB_T092_Sheet";
  // The makers are plain function pointers, so their lambdas cannot capture; a static variable can
  // be used inside them without a capture.
  static std::string pageName;
  pageName = page;
  const Make graphics = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_DefaultGraphics>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const Make watermark = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_DefaultLayoutWatermark>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const Make advanced = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_Advanced>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const Make color = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_DefaultColor>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const Make profile = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_DefaultProFile>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const Make position = [](Kppf::CSystemUIInfo* o, Kppf::IDataMgr* d) -> std::unique_ptr<CButton> {
    return std::make_unique<CButton_PrintPosition_Default>(o, d, nullptr, "CMB_T092_Color", pageName);
  };
  const std::set<std::string> all = {"DefColor", "DefBelow", "DefExternal", "PrintPositionBitmap"};
  // The same set without "DefExternal", the feature that the "PS" and "PCL" reset leaves alone.
  const std::set<std::string> kept = {"DefColor", "DefBelow", "PrintPositionBitmap"};
  const std::set<std::string> profiles = {"DefColor", "DefBelow", "DefExternal", "PrintPositionBitmap",
                                          "MonitorICCSetting", "InputImageICCSetting"};
  // The language matters to the first three kinds of button. The two colour buttons are run under
  // "PCL" and still reset "DefExternal", which shows that they do not branch on it, and they add
  // both profiles. The print-position button is there for contrast: it keeps
  // "PrintPositionBitmap", which the others reset.
  const Case cases[] = {
      {"graphics, PCL", graphics, "PCL", kept},
      {"graphics, PS", graphics, "PS", kept},
      {"graphics, QWL: the tab alone", graphics, "QWL", {"DefColor", "DefExternal", "PrintPositionBitmap"}},
      {"graphics, TRNL", graphics, "TRNL", all},
      {"layout and watermark, PS", watermark, "PS", kept},
      {"layout and watermark, TRNL", watermark, "TRNL", all},
      {"advanced, PCL", advanced, "PCL", kept},
      {"advanced, TRNL", advanced, "TRNL", all},
      {"colour", color, "PCL", profiles},
      {"colour profile", profile, "PCL", profiles},
      {"print position", position, "PCL", {"DefColor", "DefBelow", "DefExternal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case has reset some of these features, so they are all changed again before the
    // language is set and the button is made.
    ASSERT_NO_FATAL_FAILURE(Set(changed));
    ASSERT_NO_FATAL_FAILURE(Set({{"PDLKind", c.language}}));
    std::unique_ptr<CButton> button = c.make(owner_.get(), &data_);
    // The call through the base pointer reaches the override of the class under test.
    button->OnDefault();
    std::set<std::string> reset;
    for (const auto& [feature, option] : changed) {
      if (data_.Option(feature) != option) reset.insert(feature);
    }
    // Comparing whole sets catches a feature reset by mistake as well as one that was missed.
    EXPECT_EQ(reset, c.reset);
  }
}

}  // namespace
}  // namespace sheetui
