/*
 * Tests the controls at two levels. The first part opens a page on real setting entries, switches
 * the governing setting and compares the refreshed control's state with its window. The second
 * part calls single overrides directly on a table-backed Model: Bind gives a control its option
 * list, and Choose moves the list window's selection and calls the handler by hand. The cases of a
 * test share one Model, so each case puts back the settings it depends on before it acts.
 */
#include "ui/controls/booklet_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compat/testing/ui_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/graphics_controls.h"
#include "ui/controls/print_position_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/control_teardown_fixture.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// ---------------------------------------------------------------- handlers

// The settings that govern the controls with a handler of their own (the
// sample has "PrintPosition").
constexpr char kGoverningEntries[] = R"kp(
*Feature: PageLayout
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Standard
    *Option: Standard
    {
        *Value: 0
    }
    *Option: Booklet
    {
        *Value: 1
    }
}
*Feature: CenterMargin
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: TabMarginShift
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: NoShift
    *Option: NoShift
    {
        *Value: 0
    }
    *Option: Custom
    {
        *Value: 1
    }
    *Option: LetterTemplate
    {
        *Value: 2
    }
}
*Feature: Creep
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: GraphicsMode
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: General
    *Option: General
    {
        *Value: 0
    }
    *Option: Expert
    {
        *Value: 1
    }
}
)kp";

// The three makers share one signature, so the case table can hold a pointer to whichever one
// suits the constructor of its control.
template <class Control>
std::unique_ptr<CCtrlBase> Plain(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name);
}
template <class Control>
std::unique_ptr<CCtrlBase> Text(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, 0);
}
// One shown decimal at scale 10, in the same argument order as the creep margin box at the end of
// the file.
template <class Control>
std::unique_ptr<CCtrlBase> Decimal(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, 1, 10, true);
}

class OwnHandlersTest : public testing::ControlTeardownTest {
 protected:
  // Hands the governing features to the fixture, so that the test can switch them through
  // pageData_ and expect S_OK.
  std::string TeardownEntries() override { return kGoverningEntries; }
};

// Each control with a handler of its own greys out (or hides) while its
// governing setting says so, and takes the rules' state otherwise.
TEST_F(OwnHandlersTest, EachControlFollowsItsGoverningSetting) {
  // A case borrows a page item with a suitable kind of window, so several button classes use the
  // same item in turn, each on a page opened for it. The tab-margin units appear twice because
  // both "NoShift" and a template have to grey them out; of the options tried here, only "Custom"
  // leaves them usable.
  struct Case {
    const char* className;
    const char* item;
    MakeControl make;
    const char* feature;
    const char* offOption;  // the option that greys out or hides
    const char* onOption;   // the option that leaves the rules' state
    int32_t offState;
  };
  // clang-format off
  const Case cases[] = {
      {"CRadioButtons_BookletFinishingUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_BookletFinishingUnits>, "PageLayout", "Standard", "Booklet", kDspStateDisabled},
      {"CStaticText_BookletFinishingUnits", "ST_T089_Note", &Text<CStaticText_BookletFinishingUnits>, "CenterMargin", "Off", "On", kDspStateDisabled},
      {"CRadioButtons_TabMarginShiftUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_TabMarginShiftUnits>, "TabMarginShift", "NoShift", "Custom", kDspStateDisabled},
      {"CRadioButtons_TabMarginShiftUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_TabMarginShiftUnits>, "TabMarginShift", "LetterTemplate", "Custom", kDspStateDisabled},
      {"CSpinEditBox_TabMarginShiftValue", "SPN_T089_Count", &Decimal<CSpinEditBox_TabMarginShiftValue>, "TabMarginShift", "NoShift", "Custom", kDspStateDisabled},
      {"CStaticText_TabMarginShiftUnitsText", "ST_T089_Note", &Text<CStaticText_TabMarginShiftUnitsText>, "TabMarginShift", "NoShift", "Custom", kDspStateDisabled},
      {"CRadioButtons_CreepSettingUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_CreepSettingUnits>, "Creep", "Off", "On", kDspStateDisabled},
      {"CRadioButtons_PrintPositionUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_PrintPositionUnits>, "PrintPosition", "NotAdjust", "Adjust", kDspStateHidden},
      {"CStaticText_PrintPositionUnits", "ST_T089_Note", &Text<CStaticText_PrintPositionUnits>, "PrintPosition", "NotAdjust", "Adjust", kDspStateHidden},
      {"CListBox_GraphicsMode", "LST_T089_Finish", &Plain<CListBox_GraphicsMode>, "GraphicsMode", "General", "Expert", kDspStateHidden},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + c.offOption);
    std::unique_ptr<testing::TestPage> page = OpenTeardownPage();
    ASSERT_NE(page->GetWindow(), nullptr);
    const std::string item = c.item, pageName = page->GetName();
    // Taken before the control is made, so that the later checks measure only this control's
    // handler: one more after a successful Initialize, and back to this number once the control is
    // destroyed.
    const long before = COwnedCstHandler::LiveCount();
    std::unique_ptr<CCtrlBase> control = c.make(ControlArgs{owner_.get(), &pageData_, page->GetWindow(), item, pageName});
    EXPECT_EQ(ControlClassName(*control), c.className);
    const bool initialised = control->Initialize(nullptr);
    // A failure here is recorded without leaving the test, so the control is still destroyed and
    // the page still closed below.
    EXPECT_TRUE(initialised);
    EXPECT_EQ(COwnedCstHandler::LiveCount(), before + (initialised ? 1 : 0));
    HWND window = control->GetWindow();
    EXPECT_NE(window, nullptr);
    // The third pass matters: it shows that a control which has returned to the normal state can
    // be greyed out or hidden again.
    for (const bool off : {true, false, true}) {
      if (!initialised || !window) break;
      EXPECT_EQ(pageData_.SetCurrentOption(c.feature, off ? c.offOption : c.onOption), S_OK);
      // Changing the setting alone is not what is tested; the control takes its new state in this
      // refresh, so it has to come between the write and the checks.
      control->Refresh(nullptr);
      const int32_t expected = off ? c.offState : kDspStateNormal;
      EXPECT_EQ(control->GetFeatureState(), expected) << (off ? c.offOption : c.onOption);
      // A greyed control stays visible but does not accept input, while a hidden one fails both
      // window checks. For kDspStateDisabled the expected pair is visible and not enabled; for
      // kDspStateHidden it is neither.
      EXPECT_EQ(IsWindowVisible(window) != FALSE, expected != kDspStateHidden);
      EXPECT_EQ(IsWindowEnabled(window) != FALSE, expected == kDspStateNormal);
    }
    // Destroyed while its page is still open, so that the handler count can be checked before the
    // windows go away.
    control.reset();
    EXPECT_EQ(COwnedCstHandler::LiveCount(), before);
    ClosePage(page);
  }
}

// ---------------------------------------------------------------- the logic of single controls

constexpr UINT kListId = 1301;

// The dialogs' settings in tables; a write to a refused feature fails.
class Model : public testing::ScriptedDataMgr {
 public:
  // Every item resolves to the same id whatever its name, which is how a control made on dialog_
  // finds list_ as its window. Kinds other than "Resource" are reported as absent.
  bool GetResource(const std::string&, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    if (kind != "Resource") return false;
    id = kListId;
    return true;
  }
  // An item has no feature until Bind has entered its name in the table.
  bool GetFeature(const std::string& item, std::string& feature) override {
    const auto it = bound.find(item);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }
  // A refusal returns before the current option is touched. The refused cases rely on this: with
  // "NoShift" current and "LetterTemplate" chosen, "NoShift" must still be current afterwards.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    executed.push_back(feature + "=" + option);
    if (refusedSets.count(feature)) return false;
    current[feature] = option;
    return true;
  }
  // CComboBox_TabMarginShift asks for this list before it builds its message creator.
  bool GetResourceDllName(const std::string&, std::u16string& list) override {
    list = u"KPTEST.DLL";
    return true;
  }
  std::map<std::string, std::string> bound;
  std::vector<std::string> executed;
};

class BookletControlsTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Carries the id that Model::GetResource hands out; with another id the controls would not
    // find this window.
    list_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, kListId, RECT{10, 10, 110, 100}, u"",
                       u"ComboBox");
    model_.features = {"TabMarginShift", "CreepPaperType", "Units"};
  }
  // `control`'s list of `feature` with `options`, bound and synced.
  CDspInfo* Bind(CCtrlBase& control, const std::string& feature, const std::vector<std::string>& options) {
    // The options are added to the shared Model and outlive the control, so a caller binds a
    // feature once or erases its options before binding it again.
    model_.bound[control.GetName()] = feature;
    for (const std::string& option : options) model_.AddOption(feature, option, Kppf::Utf8ToWide(option));
    auto info = std::make_unique<CDspInfo_Select>(&model_, nullptr);
    // The control takes ownership in the next step; this plain pointer stays usable only while the
    // control keeps the object.
    CDspInfo* held = info.get();
    control.SetDspInfo(std::move(info));
    held->SetFeature(feature);
    // Comes after SetFeature, because the feature has to be known before its current option can be
    // taken over.
    held->SyncFromModel();
    // The window's rows are rebuilt in the order of the options, so a position given to Choose is
    // also the option's index. With the tab-margin options, position 2 is "LetterTemplate".
    SendMessageW(list_, CB_RESETCONTENT, 0, 0);
    for (const std::string& option : options) {
      const std::u16string text = Kppf::Utf8ToWide(option);
      SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return held;
  }
  LRESULT Choose(CComboBox& list, int position) {
    // CB_SETCURSEL sends the parent no selection notification, so the message is made up here and
    // the handler called directly.
    SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kListId, CBN_SELENDOK), reinterpret_cast<LPARAM>(list_), dialog_);
    const LRESULT result = list.OnSelEndOk(message);
    MSG posted{};
    // Looks for the refresh message alone and removes it, so that one left over from this choice
    // cannot satisfy the check of the next.
    refreshPosted_ = PeekMessageW(&posted, dialog_, WM_APP + 1, WM_APP + 1, PM_REMOVE) != FALSE;
    return result;
  }

  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  Model model_;
  bool refreshPosted_ = false;
};

// The templates set the shift to half an inch, "NoShift" to none; the
// custom shift keeps its value. The entry that is current already takes
// its value rule again; one refused by the rules takes none. The page's
// refresh is posted whatever happened.
TEST_F(BookletControlsTest, TheTabMarginTemplatesSetTheShift) {
  CComboBox_TabMarginShift list(nullptr, &model_, dialog_, "CMB_D046_TabMarginShift");
  ASSERT_EQ(list.GetWindow(), list_);
  struct Case {
    const char* current;
    int position;
    bool refused;
    std::optional<std::string> value;  // "TabMarginShiftValue" afterwards
    const char* option;                // "TabMarginShift" afterwards
  };
  const std::vector<std::string> options = {"NoShift", "Custom", "LetterTemplate", "A4Template"};
  // 55 stands for "not written", as the handler itself writes only 127 or 0. Choosing
  // "LetterTemplate" when it is current gives index 2 equal to previous 2, so 127 is written. When
  // the same choice is refused from "NoShift", index 2 differs from previous 0 and SelectIndex
  // fails, so 55 remains.
  const Case cases[] = {
      {"NoShift", 2, false, "127", "LetterTemplate"},
      {"NoShift", 3, false, "127", "A4Template"},
      {"Custom", 0, false, "0", "NoShift"},
      {"NoShift", 1, false, "55", "Custom"},
      {"LetterTemplate", 2, false, "127", "LetterTemplate"},
      {"NoShift", 0, false, "0", "NoShift"},
      {"NoShift", 2, true, "55", "NoShift"},
      {"Custom", 0, true, "55", "Custom"},
  };
  bool bound = false;
  for (const Case& c : cases) {
    model_.current["TabMarginShift"] = c.current;
    model_.current["TabMarginShiftValue"] = "55";
    model_.refusedSets.clear();
    if (c.refused) model_.refusedSets.insert("TabMarginShift");
    CDspInfo* info = list.GetDspInfo();
    // Bound in the first case only, since a second call would add the same options to the Model
    // again.
    if (!bound) {
      info = Bind(list, "TabMarginShift", options);
      bound = true;
    }
    // Brings the selection in line with this case's current option. Without it the handler would
    // compare the choice with the entry left by the case before.
    info->SyncFromModel();
    EXPECT_EQ(Choose(list, c.position), 1);
    EXPECT_TRUE(refreshPosted_);
    EXPECT_EQ(model_.current["TabMarginShiftValue"], c.value.value()) << c.current << " -> " << options[c.position];
    EXPECT_EQ(model_.current["TabMarginShift"], c.option) << c.current << " -> " << options[c.position];
  }
}

// The template chosen forces the units at every refresh; the other shifts
// leave them as the user set them.
TEST_F(BookletControlsTest, TheTabMarginTemplateForcesItsUnits) {
  CRadioButtons_TabMarginShiftUnits units(nullptr, &model_, dialog_, "RBN_D046_Units");
  // Set before Bind, whose sync reads the current unit.
  model_.current["Units"] = "Point";
  Bind(units, "Units", {"Millimeter", "Inches", "Point"});
  struct Case {
    const char* shift;  // nullptr: not readable
    const char* before;
    const char* after;
  };
  // "Point" is a unit that no template picks, so finding it afterwards shows that the buttons were
  // left alone. The second "A4Template" case starts from the unit it forces and must stay there.
  const Case cases[] = {
      {"LetterTemplate", "Millimeter", "Inches"}, {"A4Template", "Inches", "Millimeter"},
      {"A4Template", "Millimeter", "Millimeter"}, {"NoShift", "Point", "Point"},
      {"Custom", "Inches", "Inches"},             {nullptr, "Point", "Point"},
  };
  for (const Case& c : cases) {
    // Erased rather than emptied, so that the nullptr case has no shift to read at all.
    model_.current.erase("TabMarginShift");
    if (c.shift) model_.current["TabMarginShift"] = c.shift;
    model_.current["Units"] = c.before;
    units.GetDspInfo()->SyncFromModel();
    // The same flag is expected in every case, including those where the unit does not change.
    EXPECT_EQ(units.CollectChanges(), kChangedFeature);
    EXPECT_EQ(model_.current["Units"], c.after) << (c.shift ? c.shift : "(none)");
  }
}

// The paper type's creep size (as read when the list was initialised)
// becomes the creep size, when it could be read.
TEST_F(BookletControlsTest, TheCreepPaperTypeCopiesItsSize) {
  struct Case {
    std::optional<std::string> normal, thick;  // the sizes when the list is initialised
    int position;                              // 0 Normal, 1 Thick, 2 Coated
    std::string creep;                         // "CreepSize" afterwards (it was "7")
  };
  // Both the read flag and the name decide. With no thick size, choosing row 1 leaves 7, because
  // m_thickRead is false; row 2, "Coated", leaves 7 although both sizes were read. The last case
  // shows that a negative size is copied as it is.
  const Case cases[] = {
      {"12", "30", 1, "30"},         {"12", "30", 0, "12"},        {"12", std::nullopt, 1, "7"},
      {std::nullopt, "30", 0, "7"},  {"12", "30", 2, "7"},         {"-4", "0", 0, "-4"},
  };
  for (const Case& c : cases) {
    model_.current.erase("NormalPaperCreepSize");
    model_.current.erase("ThickPaperCreepSize");
    if (c.normal) model_.current["NormalPaperCreepSize"] = *c.normal;
    if (c.thick) model_.current["ThickPaperCreepSize"] = *c.thick;
    model_.current["CreepPaperType"] = "Normal";
    // Clears the options the previous case added, as Bind adds the three again for the new list.
    model_.options.erase("CreepPaperType");
    // A new list for each case, because the sizes and their flags are filled in by Initialize.
    CComboBox_CreepPaperType list(nullptr, &model_, dialog_, "CMB_D078_CreepPaperType");
    list.Initialize(nullptr);
    // Later changes of the two sizes are not picked up.
    model_.current["NormalPaperCreepSize"] = "99";
    // No case expects 99, so a list that read the sizes at the time of copying would fail here.
    model_.current["ThickPaperCreepSize"] = "99";
    Bind(list, "CreepPaperType", {"Normal", "Thick", "Coated"});
    // No case stores 7 as a paper size, so a 7 afterwards means that nothing was copied.
    model_.current["CreepSize"] = "7";
    Choose(list, c.position);
    EXPECT_EQ(model_.current["CreepSize"], c.creep) << c.position;
    // A refresh of the state copies it again.
    model_.current["CreepSize"] = "7";
    // No new choice is made: the entry selected by Choose still stands, so the outcome has to be
    // the same as before.
    list.UpdateState();
    EXPECT_EQ(model_.current["CreepSize"], c.creep) << c.position;
  }
}

// The creep margin's range moves away from zero by half a shown step when
// the box shows fewer decimals than its scale holds.
TEST_F(BookletControlsTest, TheCreepMarginRangeIsRoundedAwayFromZero) {
  struct Case {
    uint16_t decimals;
    int16_t scale;
    const char* units;
    int32_t storedMin, storedMax;
    int32_t min, max;
  };
  // In the first case scale 10 holds one decimal and none is shown, so half a step is 5: 300
  // becomes 305 and 0 stays 0. At scale 100 with none shown it is 50, hence 350. A positive
  // minimum moves up as well, from 10 to 15. The last two cases show every decimal the scale holds
  // and keep their limits.
  const Case cases[] = {
      {0, 10, "Millimeter", 0, 300, 0, 305},
      {0, 10, "Millimeter", -300, 300, -305, 305},
      {0, 100, "Millimeter", -300, 300, -350, 350},
      {1, 100, "Millimeter", 10, 300, 15, 305},
      {1, 10, "Millimeter", -300, 300, -300, 300},
      {2, 100, "Millimeter", -300, 300, -300, 300},
  };
  for (const Case& c : cases) {
    model_.current["Units"] = c.units;
    CSpinEditBox_CreepMarginSize box(nullptr, &model_, dialog_, "SPN_D078_CreepMarginSize", c.decimals, c.scale,
                                     true);
    model_.optionAttributes.clear();
    // The limits are stored as text on the feature. The base class's range comes from them, and
    // the override only shifts it.
    model_.featureAttributes[{"CreepMarginSize", "*MinValue:"}] = {std::to_string(c.storedMin)};
    model_.featureAttributes[{"CreepMarginSize", "*MaxValue:"}] = {std::to_string(c.storedMax)};
    auto info = std::make_unique<CDspInfo_Value>(&model_, nullptr);
    info->SetFeature("CreepMarginSize");
    box.SetDspInfo(std::move(info));
    int32_t maximum = 0, minimum = 0;
    // The maximum is the first argument. Both are int32_t references, so swapping them would still
    // compile.
    box.GetRange(maximum, minimum);
    EXPECT_EQ(minimum, c.min) << c.decimals << " " << c.scale << " " << c.storedMin;
    EXPECT_EQ(maximum, c.max) << c.decimals << " " << c.scale << " " << c.storedMax;
  }
}

}  // namespace
}  // namespace sheetui
