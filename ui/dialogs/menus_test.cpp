// The pop-up menus: entries built from the layout, their ids and states,
// the choice carried out, the context menu, and the tray menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/html_help.h"
#include "compat/testing/menu.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/dialogs/msg_info.h"
#include "ui/tabs/tray_texts.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ChooseMenuPath;
using compat::testing::DismissMenu;

constexpr char kEntries[] = R"kp(
*Feature: MnTone
{
    *rcNameID: RESDLL.StringRes.7000
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Medium
    *Option: Light
    {
        *rcNameID: RESDLL.StringRes.7001
    }
    *Option: Medium
    {
        *rcNameID: RESDLL.StringRes.7002
    }
    *Option: Dark
    {
        *rcNameID: RESDLL.StringRes.7003
    }
    *Option: Extra
    {
        *rcNameID: RESDLL.StringRes.7004
    }
}
*Feature: MnSide
{
    *rcNameID: RESDLL.StringRes.7010
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Left
    *Option: Left
    {
        *rcNameID: RESDLL.StringRes.7011
    }
    *Option: Right
    {
        *rcNameID: RESDLL.StringRes.7012
    }
}
*Feature: MnMore
{
    *rcNameID: RESDLL.StringRes.7020
    *OEMDataType: TEMPORARY
    *Action: OpenMenu
    {
        *Target: MN_T090_Sub
    }
}
*Feature: Help
{
    *rcNameID: RESDLL.StringRes.7030
    *OEMDataType: TEMPORARY
}
*Feature: OpenVersions
{
    *rcNameID: RESDLL.StringRes.7031
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_None
    }
}
*Menu: MN_T090_Menu
{
    *MenuSeparator: MS_T090_Lead
    {
    }
    *MenuItem: MI_T090_Tone
    {
        *Feature: MnTone
    }
    *MenuSeparator: MS_T090_First
    {
    }
    *MenuSeparator: MS_T090_Second
    {
    }
    *Menu: MN_T090_Sub
    {
        *Feature: MnSide
        *MenuItem: MI_T090_Side
        {
            *Feature: MnSide
        }
    }
    *MenuItem: MI_T090_More
    {
        *Feature: MnMore
    }
    *MenuSeparator: MS_T090_Tail
    {
    }
}
*Menu: MN_ContextMenu
{
    *MenuSeparator: MS_CTX_Lead
    {
    }
    *MenuItem: MI_CTX_Help
    {
        *Feature: Help
    }
    *MenuSeparator: MS_CTX_One
    {
    }
    *MenuSeparator: MS_CTX_Two
    {
    }
    *MenuItem: MI_CTX_Versions
    {
        *Feature: OpenVersions
    }
}
)kp";

constexpr char kTrayEntries[] = R"kp(
*Feature: PaperType
{
    *rcNameID: RESDLL.StringRes.7100
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Plain
    *Option: Plain
    {
        *rcNameID: RESDLL.StringRes.7101
    }
    *Option: Thick
    {
        *rcNameID: RESDLL.StringRes.7102
    }
    *Option: CustomType1
    {
        *rcNameID: RESDLL.StringRes.7103
    }
}
*Feature: CustomType1_CustomName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: ""
}
*Feature: PaperColor
{
    *rcNameID: RESDLL.StringRes.7105
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: White
    *Option: White
    {
        *rcNameID: RESDLL.StringRes.7106
    }
    *Option: Yellow
    {
        *rcNameID: RESDLL.StringRes.7107
    }
}
*Feature: pfsst_UseComboBoxExtension
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: pfsst_FeedDirection
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Standard
    *Option: Standard
    {
    }
    *Option: FB
    {
    }
}
*Feature: ValidTray
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Tab: TAB_T090_Trays
{
    *Resource: RESDLL.TestRes.900
    *ComboBox: CMB_T090_Trays
    {
        *Feature: InputBin
    }
    *ComboBox: CMB_T090_TrayWindow
    {
        *Resource: RESDLL.TestRes.905
        *Feature: InputBin
    }
    *ComboBox: CMB_T090_TrayCombo
    {
        *Resource: RESDLL.TestRes.916
        *Feature: InputBin
    }
}
*% The custom size kept with the test's settings (not in a DEVMODE).
*Feature: CustomPageWidth
{
    *OEMDataType: TEMPORARY
}
*Feature: CustomPageLength
{
    *OEMDataType: TEMPORARY
}
*Menu: MN_T090_Trays
{
    *MenuItem: MI_PaperInDevice
    {
        *Feature: PaperSize
    }
}
)kp";

// The per-tray variables of device trays 1 to 6.
std::string TrayVariables() {
  std::string entries;
  for (int n = 1; n <= 6; ++n) {
    for (const char* prefix : {"PaperSize_Tray", "PaperColor_Tray", "PaperType_Tray", "PaperDirection_Tray"}) {
      entries += std::string("*Feature: ") + prefix + std::to_string(n) +
                 "\n{\n    *OEMDataType: TEMPORARY\n    *DataType: STR(32)\n    *DefaultOption: \"\"\n}\n";
    }
  }
  return entries;
}

constexpr char kStrings[] = R"kp(
STRINGTABLE
  4 "..."
  7000 "&Tone"
  7001 "Light"
  7002 "Medium"
  7003 "Dark"
  7004 "Extra"
  7010 "&Side"
  7011 "Left"
  7012 "Right"
  7020 "More"
  7030 "&Help"
  7031 "Versions"
  7100 "Paper Type"
  7101 "Plain"
  7102 "Thick"
  7103 "Custom 1"
  7105 "Paper Color"
  7106 "White"
  7107 "Yellow"
  7110 "Tray 3"
END
)kp";

// The sample's main constraint handler with the option states the test
// gives (constraint action kinds by feature and option).
class ScriptedStates : public Kppf::CCstHandler_Override {
 public:
  using Kppf::CCstHandler_Override::CCstHandler_Override;
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override {
    const auto it = states.find(feature);
    if (it == states.end()) return GetBaseHandler()->GetConstrainedOptions(devmode, size, feature, info);
    for (const auto& [option, state] : it->second) info.Add(option, state, "");
    return true;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return GetBaseHandler()->EvaluateMacro(macro, feature, options);
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros;
  int32_t GetFeatureState(const std::string& feature) override {
    const auto it = featureStates.find(feature);
    return it == featureStates.end() ? GetBaseHandler()->GetFeatureState(feature) : it->second;
  }
  std::map<std::string, std::map<std::string, int32_t>> states;
  std::map<std::string, int32_t> featureStates;
};

std::string SeparatorCaseEntries();

class MenusTest : public testing::PageTest {
 protected:
  void SetUp() override {
    // The papers of the model are the spooler's forms.
    sys_->spooler().AddBuiltInForms();
    ASSERT_NO_FATAL_FAILURE(LoadPages(kEntries + SeparatorCaseEntries() + kTrayEntries + TrayVariables()));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"),
                                   std::string(testing::kPageFixtureModule) + kStrings);
    states_ = std::make_unique<ScriptedStates>(cstHandler_.get());
    pageData_.SetConstraintHandler(states_.get());
    page_ = OpenPage("TAB_T090_Test", false);
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  void TearDown() override {
    ClosePage(page_);
    EXPECT_EQ(sys_->menus().LiveMenus(), 0u);
    testing::PageTest::TearDown();
  }
  std::unique_ptr<CMenu> MakeMenu(const std::string& name = "MN_T090_Menu") {
    CCtrCreator creator(owner_.get(), &pageData_);
    std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(page_->GetWindow(), 24, name, 1);
    auto* menu = dynamic_cast<CMenu*>(entry.get());
    if (menu) entry.release();
    return std::unique_ptr<CMenu>(menu);
  }
  // The tree of the last menu shown.
  std::string Shown() {
    const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
    return tracked.empty() ? std::string("<none>") : compat::DescribeMenu(tracked.back().items);
  }
  std::string Option(const char* feature) {
    std::string option;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, option)) ? option : "<none>";
  }
  HWND Probe() { return GetDlgItem(page_->GetWindow(), 911); }

  std::unique_ptr<ScriptedStates> states_;
  std::unique_ptr<testing::TestPage> page_;
};

// The layout's leading separator and the second of two in a row are left
// out, a trailing one stays; the option items take consecutive ids after
// the menu's own, the sub-menu its own id before its items; hidden options
// have no item; the current option is checked and dimmed ones are greyed.
TEST_F(MenusTest, TheMenuTreeOfTheLayout) {
  states_->states["MnTone"] = {{"Light", Kppf::kCstActionHide}, {"Extra", Kppf::kCstActionDimOut}};
  std::unique_ptr<CMenu> menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  sys_->uiScript().QueueAnswer(DismissMenu());
  EXPECT_FALSE(menu->Track(POINT{40, 50}));
  EXPECT_EQ(Shown(),
            "2 \"Medium\" checked\n"
            "3 \"Dark\"\n"
            "4 \"Extra\" grayed\n"
            "5 ---\n"
            "6 \"Side\" >\n"
            "  7 \"Left\" checked\n"
            "  8 \"Right\"\n"
            "9 \"More...\"\n"
            "10 ---\n");
  const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].flags, static_cast<UINT>(TPM_RETURNCMD | TPM_NONOTIFY));
  EXPECT_EQ(tracked[0].owner, page_->GetWindow());
  EXPECT_EQ(tracked[0].x, 40);
  EXPECT_EQ(tracked[0].y, 50);
  EXPECT_EQ(menu->GetNextId(), 11);
  // Dismissed: nothing changed.
  EXPECT_EQ(Option("MnTone"), "Medium");
}

// Layouts of separators (S) and items (I), each a menu MN_T090_CaseN of
// the description, and what the menu keeps of them (i an item, - a
// separator).
struct SeparatorCase {
  const char* layout;
  const char* kept;
};
constexpr SeparatorCase kSeparatorCases[] = {
    {"SI", "i"}, {"SSI", "i"}, {"ISSI", "i-i"}, {"IS", "i-"}, {"ISS", "i-"}, {"S", ""}, {"ISISSI", "i-i-i"}, {"", ""},
};

std::string SeparatorCaseEntries() {
  std::string entries;
  int menu = 0;
  for (const SeparatorCase& c : kSeparatorCases) {
    const std::string prefix = "T090_Case" + std::to_string(menu++) + "_";
    entries += "*Menu: MN_" + prefix + "\n{\n";
    int n = 0;
    for (char k : std::string(c.layout)) {
      const std::string item = prefix + std::to_string(n++);
      if (k == 'S') {
        entries += "    *MenuSeparator: MS_" + item + "\n    {\n    }\n";
      } else {
        entries += "    *MenuItem: MI_" + item + "\n    {\n        *Feature: MnMore\n    }\n";
      }
    }
    entries += "}\n";
  }
  return entries;
}

TEST_F(MenusTest, SeparatorsNeverLeadNorFollowEachOther) {
  int menuNumber = 0;
  for (const SeparatorCase& c : kSeparatorCases) {
    std::unique_ptr<CMenu> menu = MakeMenu("MN_T090_Case" + std::to_string(menuNumber++) + "_");
    ASSERT_NE(menu, nullptr) << c.layout;
    std::string kept;
    UINT id = 2;  // after the menu's own item
    for (const auto& child : menu->GetChildren()) {
      for (const auto& item : child->GetItems()) {
        kept += (item->fType & MFT_SEPARATOR) ? '-' : 'i';
        EXPECT_EQ(item->wID, id++) << c.layout;
      }
    }
    EXPECT_EQ(kept, c.kept) << c.layout;
    EXPECT_EQ(menu->GetNextId(), id) << c.layout;
  }
}

// Choosing the third visible item selects the third visible option; a
// choice in the sub-menu reaches its entry.
TEST_F(MenusTest, AChoiceSelectsTheOptionOfTheItem) {
  states_->states["MnTone"] = {{"Light", Kppf::kCstActionHide}};
  {
    std::unique_ptr<CMenu> menu = MakeMenu();
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"Extra"));
    EXPECT_TRUE(menu->Track(POINT{0, 0}));
  }
  EXPECT_EQ(Option("MnTone"), "Extra");
  {
    std::unique_ptr<CMenu> menu = MakeMenu();
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"Side/Right"));
    EXPECT_TRUE(menu->Track(POINT{0, 0}));
    EXPECT_NE(Shown().find("4 \"Extra\" checked"), std::string::npos) << Shown();
  }
  EXPECT_EQ(Option("MnSide"), "Right");
  EXPECT_EQ(Option("MnTone"), "Extra");
  // An action entry without "OpenDialog" claims its command and does
  // nothing else.
  {
    std::unique_ptr<CMenu> menu = MakeMenu();
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"More..."));
    EXPECT_TRUE(menu->Track(POINT{0, 0}));
  }
  EXPECT_EQ(Option("MnSide"), "Right");
}

// Without the right to change settings every option item but the current
// one is greyed.
TEST_F(MenusTest, WithoutPermissionOnlyTheCurrentOptionStaysOpen) {
  MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, false);
  std::unique_ptr<CMenu> menu = MakeMenu();
  sys_->uiScript().QueueAnswer(DismissMenu());
  menu->Track(POINT{0, 0});
  const std::string shown = Shown();
  EXPECT_EQ(shown.substr(0, shown.find("6 ")),
            "2 \"Light\" grayed\n"
            "3 \"Medium\" checked\n"
            "4 \"Dark\" grayed\n"
            "5 \"Extra\" grayed\n");
}

// Below a window: at its bottom left corner, the first item widened with
// blanks to the window's width in the menu font; a narrow button widens
// nothing.
TEST_F(MenusTest, OpenBelowPadsTheFirstItemToTheWindowsWidth) {
  {
    std::unique_ptr<CMenu> narrow = MakeMenu();
    sys_->uiScript().QueueAnswer(DismissMenu());
    narrow->OpenBelow(Probe());
    EXPECT_EQ(sys_->menus().Tracked().back().items.at(0).text, u"Light");
    sys_->menus().ClearTracked();
  }
  std::unique_ptr<CMenu> menu = MakeMenu();
  const HWND wide = page_->GetWindow();
  RECT rect{};
  GetWindowRect(wide, &rect);
  sys_->uiScript().QueueAnswer(DismissMenu());
  // The outer menu is bound to no feature and names no string: without a
  // title it pads.
  EXPECT_FALSE(menu->OpenBelow(wide));
  const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].x, rect.left);
  EXPECT_EQ(tracked[0].y, rect.bottom);
  const std::u16string first = tracked[0].items.at(0).text;
  ASSERT_EQ(first.substr(0, 5), u"Light");
  const std::u16string padding = first.substr(5);
  EXPECT_FALSE(padding.empty());
  EXPECT_EQ(padding.find_first_not_of(u' '), std::u16string::npos);
  // The padded text measured in the menu font reaches the button's width
  // less five check-mark widths, short of one blank.
  HDC dc = GetWindowDC(page_->GetWindow());
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ old = SelectObject(dc, font);
  auto width = [&](const std::u16string& text) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
  };
  const int room = (rect.right - rect.left) - 5 * GetSystemMetrics(SM_CXMENUCHECK);
  const int blank = width(u" ");
  ASSERT_GT(blank, 0);
  const int plain = width(u"Light");
  ASSERT_GE(room, plain);
  EXPECT_EQ(static_cast<int>(padding.size()), (room - plain) / blank);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(page_->GetWindow(), dc);
}

// The context menu: from id 1, may start with a separator, shows no two in
// a row; its help entry opens the topic, also claims its command with an
// empty topic; the versions entry has no suffix.
TEST_F(MenusTest, TheContextMenuOffersHelpAndVersions) {
  {
    CContextMenu menu(owner_.get(), &pageData_, page_->GetWindow(), "MN_ContextMenu", "label.htm");
    menu.Update();
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"Help"));
    EXPECT_TRUE(menu.Track(POINT{5, 6}));
  }
  EXPECT_EQ(Shown(),
            "1 ---\n"
            "2 \"&Help\"\n"
            "3 ---\n"
            "4 \"Versions\"\n");
  const std::vector<compat::HtmlHelpCall> calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  EXPECT_NE(calls[0].file.find(u"::label.htm"), std::u16string::npos);
  {
    CContextMenu menu(owner_.get(), &pageData_, page_->GetWindow(), "MN_ContextMenu", "");
    menu.Update();
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"Help"));
    EXPECT_TRUE(menu.Track(POINT{5, 6}));
  }
  EXPECT_EQ(sys_->htmlHelp().Calls().size(), 1u);
}

// A control with a help topic shows the context menu at the message's
// point (signed halves); one without shows none.
TEST_F(MenusTest, AControlWithATopicShowsTheContextMenu) {
  CCtrCreator creator(owner_.get(), &pageData_);
  std::unique_ptr<CCtrlBase> label = creator.CreateControl("ST_T090_Label", page_->GetWindow(), "TAB_T090_Test", 0);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->Initialize(nullptr));
  sys_->uiScript().QueueAnswer(DismissMenu());
  const LPARAM point = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(-20)) << 16) | 30u);
  CMsgInfo message(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(label->GetWindow()), point, page_->GetWindow());
  EXPECT_EQ(label->OnContextMenu(message), 0);
  const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].x, 30);
  EXPECT_EQ(tracked[0].y, -20);
  sys_->uiScript().QueueAnswer(ChooseMenuPath(u"Help"));
  EXPECT_EQ(label->OnContextMenu(message), 1);
  std::unique_ptr<CCtrlBase> other = creator.CreateControl("ST_T090_Group", page_->GetWindow(), "TAB_T090_Test", 0);
  ASSERT_NE(other, nullptr);
  other->Initialize(nullptr);
  CMsgInfo none(WM_CONTEXTMENU, 0, point, page_->GetWindow());
  ASSERT_TRUE(other->GetHelpTopic().empty());
  EXPECT_EQ(other->OnContextMenu(none), 0);
  EXPECT_EQ(sys_->menus().Tracked().size(), 2u);
}

// The factory: a menu item whose feature is hidden has no entry; a name
// the layout does not hold makes no menu.
TEST_F(MenusTest, TheFactoryLeavesOutHiddenItemsAndUnknownMenus) {
  CCtrCreator creator(owner_.get(), &pageData_);
  EXPECT_EQ(creator.CreateMenu(page_->GetWindow(), 24, "MN_NotInTheLayout", 1), nullptr);
  EXPECT_EQ(creator.CreateMenu(page_->GetWindow(), 17, "MI_T090_More", 1), nullptr);
  EXPECT_NE(dynamic_cast<CMenuAction*>(creator.CreateMenu(page_->GetWindow(), 25, "MI_T090_More", 1).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMenuItems*>(creator.CreateMenu(page_->GetWindow(), 25, "MI_T090_Tone", 1).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMenuSeparator*>(creator.CreateMenu(page_->GetWindow(), 26, "MS_T090_Tail", 1).get()),
            nullptr);
  states_->featureStates["MnMore"] = Kppf::kCstActionHide;
  EXPECT_EQ(creator.CreateMenu(page_->GetWindow(), 25, "MI_T090_More", 1), nullptr);
  // A menu of the item leaves it out: the ids close up.
  std::unique_ptr<CMenu> menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetNextId(), 11);
}


// ---------------------------------------------------------------- the tray menu

// The data manager of the tray menu: the pages' own, with the default unit
// the test gives and the solves it refuses.
class TrayDataMgr : public testing::CountingDataMgr {
 public:
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (feature == "Units" && attribute == "DefaultOption" && !units.empty()) {
      values.push_back(units);
      return S_OK;
    }
    return CountingDataMgr::GetFeatureAttribute(feature, attribute, values);
  }
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    solved.push_back(feature + "=" + option);
    if (refused.count(feature + "=" + option)) return false;
    return CountingDataMgr::TrySolveConstraintAction(feature, option, handler);
  }
  std::string units;
  std::set<std::string> refused;
  std::vector<std::string> solved;
};

class TrayMenuTest : public MenusTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MenusTest::SetUp());
    trays_.SetDeviceModelMgr(manager_.get());
    trays_.SetConstraintHandler(states_.get());
    trays_.SetLayoutHandler(layout_.get());
    trays_.SetResourceHandler(resources_.get());
    ASSERT_EQ(trays_.SetCurrentOption("GetTrayInfomation", "On"), S_OK);
  }
  void Tray(int n, const char* size, const char* color, const char* type) {
    ASSERT_EQ(trays_.SetCurrentOption("PaperSize_Tray" + std::to_string(n), size), S_OK);
    ASSERT_EQ(trays_.SetCurrentOption("PaperColor_Tray" + std::to_string(n), color), S_OK);
    ASSERT_EQ(trays_.SetCurrentOption("PaperType_Tray" + std::to_string(n), type), S_OK);
  }
  std::unique_ptr<CMenuItems_PaperInDevice> Entry() {
    CCtrCreator creator(owner_.get(), &trays_);
    std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(page_->GetWindow(), 25, "MI_PaperInDevice", 1);
    auto* trays = dynamic_cast<CMenuItems_PaperInDevice*>(entry.get());
    if (trays) entry.release();
    return std::unique_ptr<CMenuItems_PaperInDevice>(trays);
  }
  // The entry's items: text, then " greyed" and " checked" by state.
  static std::vector<std::string> Items(const CMenuEntry& entry) {
    std::vector<std::string> items;
    for (const auto& item : entry.GetItems()) {
      std::string line = Kppf::WideToUtf8(item->dwTypeData ? item->dwTypeData : u"");
      if ((item->fState & MFS_GRAYED) == MFS_GRAYED) line += " greyed";
      if (item->fState & MFS_CHECKED) line += " checked";
      items.push_back(line);
    }
    return items;
  }
  std::string Current(const char* feature) {
    std::string option;
    return SUCCEEDED(trays_.GetCurrentOption(feature, option)) ? option : "<none>";
  }
  int32_t CurrentInt(const char* feature) {
    int32_t value = -1;
    return SUCCEEDED(trays_.GetCurrentOptionInt(feature, value)) ? value : -1;
  }

  TrayDataMgr trays_;
};

// One item per device tray with the paper the device reports; the Bypass
// tray has none; a tray whose paper is listed already, one with a missing
// or undefined value and one with a malformed custom size are left out.
// Without bidirectional communication: no item.
TEST_F(TrayMenuTest, OneItemPerDeviceTray) {
  // Bins: Auto, Tray1 (1), Tray2 (2), Bypass (3).
  Tray(1, "*Size:210000,297000", "White", "Plain");
  Tray(2, "A4", "Yellow", "CustomType1");
  Tray(3, "A3", "White", "Plain");  // the Bypass tray's number: no item
  ASSERT_EQ(trays_.SetCurrentOption("CustomType1_CustomName", "Heavy gloss"), S_OK);
  trays_.units = "Millimeter";
  std::unique_ptr<CMenuItems_PaperInDevice> entry = Entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Items(*entry), (std::vector<std::string>{"210x297mm, White, Plain", "A4, Yellow, Heavy gloss"}));
  EXPECT_EQ(entry->GetNextId(), 3);
  EXPECT_EQ(entry->GetTrays().at(0).size, "SpecifySize");
  EXPECT_EQ(entry->GetTrays().at(0).width, 210000);
  EXPECT_EQ(entry->GetTrays().at(0).length, 297000);
  // The same paper in two trays: one item.
  Tray(2, "*Size:210000,297000", "White", "Plain");
  EXPECT_EQ(Items(*Entry()), std::vector<std::string>{"210x297mm, White, Plain"});
  Tray(2, "A4", "Yellow", "Thick");

  trays_.units = "Inches";
  EXPECT_EQ(Items(*Entry()).at(0), "8.2x11.6\", White, Plain");

  struct Bad {
    const char* size;
    const char* color;
    const char* type;
  };
  for (const Bad& bad : {Bad{"*Size:210000", "White", "Plain"}, Bad{"*Size:,297000", "White", "Plain"},
                         Bad{"*Size:21x,297", "White", "Plain"}, Bad{"A4", "", "Plain"},
                         Bad{"*Undefined", "White", "Plain"}, Bad{"A4", "White", "*Undefined"},
                         Bad{"A4", "*Undefined", "Plain"}}) {
    Tray(1, bad.size, bad.color, bad.type);
    EXPECT_EQ(Items(*Entry()), std::vector<std::string>{"A4, Yellow, Thick"})
        << bad.size << " " << bad.color << " " << bad.type;
  }

  ASSERT_EQ(trays_.SetCurrentOption("GetTrayInfomation", "Off"), S_OK);
  EXPECT_TRUE(Entry()->GetItems().empty());
}

// Hidden bins are skipped without counting; paper hidden by the
// constraints leaves the tray out, disabled paper greys it, the current
// paper is checked.
TEST_F(TrayMenuTest, StatesComeFromTheHiddenAndDisabledSets) {
  // Bins: Tray1 hidden, Tray2 (1), Bypass (2).
  Tray(1, "A4", "White", "Plain");
  Tray(2, "A3", "White", "Plain");
  states_->states["InputBin"] = {{"Tray1", Kppf::kCstActionHide}};
  {
    std::unique_ptr<CMenuItems_PaperInDevice> entry = Entry();
    EXPECT_EQ(Items(*entry), std::vector<std::string>{"A4, White, Plain checked"});
  }
  states_->states["InputBin"] = {};
  Tray(2, "A4", "Yellow", "Plain");
  Tray(3, "A3", "White", "Thick");  // never read: the Bypass tray's
  states_->states["PaperType"] = {{"Thick", Kppf::kCstActionHide}};
  states_->states["PaperColor"] = {{"Yellow", Kppf::kCstActionDimOut}};
  ASSERT_EQ(trays_.SetCurrentOption("PaperSize", "A4"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("PaperType", "Plain"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("PaperColor", "White"), S_OK);
  std::unique_ptr<CMenuItems_PaperInDevice> entry = Entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Items(*entry), (std::vector<std::string>{"A4, White, Plain checked", "A4, Yellow, Plain greyed"}));
  Tray(2, "A3", "White", "Thick");
  EXPECT_EQ(Items(*Entry()), std::vector<std::string>{"A4, White, Plain checked"});
}

// Choosing a tray sets the custom size in tenths of a millimetre, then the
// size, type and colour; the item is then the checked one.
TEST_F(TrayMenuTest, ChoosingATraySetsItsPaper) {
  Tray(1, "A4", "White", "Plain");
  Tray(2, "*Size:210000,297000", "Yellow", "Thick");
  trays_.units = "Millimeter";
  {
    CCtrCreator creator(owner_.get(), &trays_);
    std::unique_ptr<CMenuEntry> made = creator.CreateMenu(page_->GetWindow(), 24, "MN_T090_Trays", 1);
    auto* menu = dynamic_cast<CMenu*>(made.get());
    ASSERT_NE(menu, nullptr);
    sys_->uiScript().QueueAnswer(ChooseMenuPath(u"210x297mm, Yellow, Thick"));
    EXPECT_TRUE(menu->Track(POINT{0, 0})) << Shown();
  }
  EXPECT_EQ(trays_.solved, (std::vector<std::string>{"PaperSize=SpecifySize", "PaperType=Thick", "PaperColor=Yellow"}));
  EXPECT_EQ(CurrentInt("CustomPageWidth"), 2100);
  EXPECT_EQ(CurrentInt("CustomPageLength"), 2970);
  EXPECT_EQ(Current("PaperSize"), "SpecifySize");
  EXPECT_EQ(Current("PaperType"), "Thick");
  EXPECT_EQ(Current("PaperColor"), "Yellow");
  EXPECT_EQ(Items(*Entry()), (std::vector<std::string>{"A4, White, Plain", "210x297mm, Yellow, Thick checked"}));
  // Another custom length is another paper.
  ASSERT_EQ(trays_.SetCurrentOptionInt("CustomPageLength", 2960), S_OK);
  EXPECT_EQ(Items(*Entry()).at(1), "210x297mm, Yellow, Thick");
}

// A tray whose paper cannot be set as a whole leaves the custom width and
// length, the size and the type as they were, and sets nothing after the
// option that failed.
TEST_F(TrayMenuTest, ATrayThatCannotBeSetChangesNothing) {
  Tray(1, "*Size:210000,297000", "Yellow", "Thick");
  Tray(2, "A3", "Yellow", "Thick");
  ASSERT_EQ(trays_.SetCurrentOption("PaperSize", "A4"), S_OK);
  const int32_t width = CurrentInt("CustomPageWidth");
  const int32_t length = CurrentInt("CustomPageLength");
  ASSERT_NE(width, 2100);
  std::unique_ptr<CMenuItems_PaperInDevice> entry = Entry();
  ASSERT_EQ(entry->GetTrays().size(), 2u);
  // The custom size is written first; its paper size is refused.
  trays_.refused = {"PaperSize=SpecifySize"};
  EXPECT_FALSE(entry->OnCommand(UINT{1}));
  EXPECT_EQ(trays_.solved, std::vector<std::string>{"PaperSize=SpecifySize"});
  EXPECT_EQ(CurrentInt("CustomPageWidth"), width);
  EXPECT_EQ(CurrentInt("CustomPageLength"), length);
  EXPECT_EQ(Current("PaperSize"), "A4");
  // The size is set, then its type refused: the size goes back, no colour
  // is set.
  trays_.solved.clear();
  trays_.refused = {"PaperType=Thick"};
  EXPECT_FALSE(entry->OnCommand(UINT{2}));
  EXPECT_EQ(trays_.solved, (std::vector<std::string>{"PaperSize=A3", "PaperType=Thick"}));
  EXPECT_EQ(Current("PaperSize"), "A4");
  EXPECT_EQ(Current("PaperType"), "Plain");
  EXPECT_EQ(Current("PaperColor"), "White");
  // The custom size is set, then its type refused: the size, the custom
  // width and the length go back.
  trays_.solved.clear();
  trays_.refused = {"PaperType=Thick"};
  EXPECT_FALSE(entry->OnCommand(UINT{1}));
  EXPECT_EQ(trays_.solved, (std::vector<std::string>{"PaperSize=SpecifySize", "PaperType=Thick"}));
  EXPECT_EQ(CurrentInt("CustomPageWidth"), width);
  EXPECT_EQ(CurrentInt("CustomPageLength"), length);
  EXPECT_EQ(Current("PaperSize"), "A4");
  EXPECT_EQ(Current("PaperType"), "Plain");
  // An id outside the entry's is not its.
  trays_.solved.clear();
  EXPECT_FALSE(entry->OnCommand(UINT{3}));
  EXPECT_TRUE(trays_.solved.empty());
}

// The size texts: whole millimetres, inches with one truncated decimal.
TEST(TrayTextsTest, CustomSizeTexts) {
  struct Case {
    int64_t width;
    int64_t length;
    bool inches;
    const char16_t* text;
  };
  for (const Case& c : {Case{210000, 297000, false, u"210x297mm"}, Case{210000, 297000, true, u"8.2x11.6\""},
                        Case{215900, 279400, true, u"8.5x11.0\""}, Case{999, 1000, false, u"0x1mm"},
                        Case{0, 2540, true, u"0.0x0.1\""}}) {
    EXPECT_EQ(FormatCustomSize(c.width, c.length, c.inches), c.text) << c.width << "x" << c.length;
  }
  int32_t w = 0, l = 0;
  EXPECT_TRUE(ParseCustomSize("*Size:1,2", w, l));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(l, 2);
  for (const char* bad : {"*Size:", "*Size:1", "*Size:,2", "*Size:1,", "*Size:-1,2", "*Size:99999999999,1",
                          "Size:1,2", "*Size:1,2,3"}) {
    EXPECT_FALSE(ParseCustomSize(bad, w, l)) << bad;
  }
}

// ---------------------------------------------------------------- the tray list

// The valid trays are the device's sequence less the hidden bins, each
// followed by "#", written and read back.
TEST_F(TrayMenuTest, TheTrayListPublishesTheValidTrays) {
  states_->macros["@CM_InputBin_ADCSequence"] = {"Tray1", "Tray2", "Tray3", "Tray4"};
  states_->states["InputBin"] = {{"Tray3", Kppf::kCstActionHide}};
  CComboBox_InputBinAndPaperInfo list(owner_.get(), &trays_, page_->GetWindow(), "CMB_T090_Trays", true);
  list.Initialize(nullptr);
  EXPECT_EQ(Current("ValidTray"), "Tray1#Tray2#Tray4#");
  EXPECT_EQ(list.GetValidTrays(), (std::vector<std::string>{"Tray1", "Tray2", "Tray4"}));
}

// The texts of each tray: the device's paper in the tray of its position;
// a bin that is no valid tray has none; Auto shows the current paper.
TEST_F(TrayMenuTest, TheTrayListReadsEachTraysPaper) {
  states_->macros["@CM_InputBin_ADCSequence"] = {"Tray2"};
  Tray(1, "A4", "Yellow", "Thick");
  Tray(2, "A3", "Yellow", "CustomType1");
  ASSERT_EQ(trays_.SetCurrentOption("CustomType1_CustomName", "Heavy gloss"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("PaperType", "Thick"), S_OK);
  CComboBox_InputBinAndPaperInfo list(owner_.get(), &trays_, page_->GetWindow(), "CMB_T090_Trays", true);
  list.Initialize(nullptr);
  list.Refresh(nullptr);
  list.BuildTrayInfo();
  // Bins: Auto, Tray1, Tray2, Bypass: Tray2 is the first valid tray.
  EXPECT_EQ(list.GetTrayPosition(2), 1);
  EXPECT_EQ(list.GetTrayPosition(1), -1);
  ASSERT_NE(list.GetTrayInfo("Tray2"), nullptr);
  EXPECT_EQ(list.GetTrayInfo("Tray2")->size, u"A4 ");
  EXPECT_EQ(list.GetTrayInfo("Tray2")->type, u"Thick");
  EXPECT_EQ(list.GetTrayInfo("Tray2")->color, u"Yellow");
  EXPECT_EQ(list.GetTrayInfo("Tray1"), nullptr);
  ASSERT_NE(list.GetTrayInfo("Auto"), nullptr);
  EXPECT_EQ(list.GetTrayInfo("Auto")->type, u"Thick");
  EXPECT_EQ(list.GetTrayInfo("Auto")->color, u"White");
  EXPECT_EQ(list.GetTrayInfo("Auto")->size, u"");
}

// Without the extension the columns are fixed in dialog units whatever the
// texts; a tray without colour lets its type run to the row's end.
TEST_F(TrayMenuTest, TheTrayListsFixedColumns) {
  CComboBox_InputBinAndPaperInfo list(owner_.get(), &trays_, page_->GetWindow(), "CMB_T090_TrayWindow", true);
  list.Initialize(nullptr);
  auto units = [&](int x) {
    RECT r{0, 0, x, 0};
    MapDialogRect(page_->GetWindow(), &r);
    return static_cast<int>(r.right);
  };
  HDC dc = GetDC(page_->GetWindow());
  const int allowance = static_cast<int>(GetDeviceCaps(dc, LOGPIXELSX) / 96.0 * 14);
  ReleaseDC(page_->GetWindow(), dc);
  const RECT row{0, 10, 400, 30};
  RECT size{}, type{}, color{};
  list.GetColumns(row, true, size, type, color);
  EXPECT_EQ(size.left, units(71) + allowance);
  EXPECT_EQ(size.right, units(123));
  EXPECT_EQ(type.left, units(123));
  EXPECT_EQ(type.right, units(164));
  EXPECT_EQ(color.left, units(164));
  EXPECT_EQ(color.right, 400);
  list.GetColumns(row, false, size, type, color);
  EXPECT_EQ(type.right, 400);
}

// The tooltip row of the selected tray: its text and its paper's texts,
// each padded with blanks to its column; the widened list is as wide as
// the columns together.
TEST_F(TrayMenuTest, TheTrayListsTooltipRowIsAlignedByBlanks) {
  states_->macros["@CM_InputBin_ADCSequence"] = {"Tray1", "Tray2"};
  Tray(2, "A4", "Yellow", "Thick");
  ASSERT_EQ(trays_.SetCurrentOption("InputBin", "Tray2"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("pfsst_UseComboBoxExtension", "On"), S_OK);
  CComboBox_InputBinAndPaperInfo list(owner_.get(), &trays_, page_->GetWindow(), "CMB_T090_TrayWindow", true);
  list.Initialize(nullptr);
  list.Refresh(nullptr);
  const std::u16string row = list.GetCurrentOptionText();
  const int blank = list.MeasureText(u" ");
  ASSERT_GT(blank, 0);
  std::u16string expected;
  for (const auto& [text, width] : std::vector<std::pair<std::u16string, int32_t>>{
           {u"Tray 2", list.GetNameWidth()}, {u"A4 ", list.GetSizeWidth()}, {u"Thick", list.GetTypeWidth()},
           {u"Yellow", list.GetColorWidth()}}) {
    expected += text;
    const int blanks = PaddingBlanks(width, list.MeasureText(text), blank);
    EXPECT_GT(blanks, 0) << Kppf::WideToUtf8(text);
    expected.append(static_cast<size_t>(blanks), u' ');
  }
  EXPECT_EQ(row, expected);
  HDC dc = GetDC(page_->GetWindow());
  const int allowance = static_cast<int>(GetDeviceCaps(dc, LOGPIXELSX) / 96.0 * 14);
  ReleaseDC(page_->GetWindow(), dc);
  EXPECT_EQ(list.GetTotalWidth(), GetSystemMetrics(SM_CXSMICON) + list.GetNameWidth() + list.GetSizeWidth() +
                                      list.GetTypeWidth() + list.GetColorWidth() + allowance + 4);
}

// The dropped tray list as the stand-in paints it, each row through the
// owner drawing: the selected row highlighted and the others on the
// window's colour, each across the whole row and no further; a device
// tray's row with its feed-direction icon at its column (swapped by "FB")
// and its paper's texts in their columns, within the row.
TEST_F(TrayMenuTest, TheDroppedTrayListDrawsEachRowWithItsTray) {
  states_->macros["@CM_InputBin_ADCSequence"] = {"Tray1", "Tray2"};
  Tray(1, "A4", "White", "Plain");
  Tray(2, "A3", "Yellow", "Thick");
  ASSERT_EQ(trays_.SetCurrentOption("PaperDirection_Tray1", "SEF"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("PaperDirection_Tray2", "LEF"), S_OK);
  ASSERT_EQ(trays_.SetCurrentOption("InputBin", "Tray2"), S_OK);
  const HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                         CBS_HASSTRINGS,
                                     10, 150, 300, 200, page_->GetWindow(), reinterpret_cast<HMENU>(916), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  auto made = std::make_unique<CComboBox_InputBinAndPaperInfo>(owner_.get(), &trays_, page_->GetWindow(),
                                                               "CMB_T090_TrayCombo", true);
  CComboBox_InputBinAndPaperInfo* list = made.get();
  page_->AddControl(std::move(made));
  ASSERT_EQ(page_->GetControlCount(), 1u);
  list->InitDisplay(nullptr);
  // Bins: Auto, Tray1, Tray2, Bypass; the box shows Tray2.
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
  ASSERT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  const int rowHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rowHeight, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  auto units = [&](int x) {
    RECT r{0, 0, x, 0};
    MapDialogRect(page_->GetWindow(), &r);
    return static_cast<int>(r.right);
  };
  HDC screen = GetDC(nullptr);
  const int allowance = static_cast<int>(GetDeviceCaps(screen, LOGPIXELSX) / 96.0 * 14);
  ReleaseDC(nullptr, screen);
  compat::DisplayDevice& display = sys_->display();

  // The list dropped and painted; `swapped`: "pfsst_FeedDirection" is "FB".
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "FB" : "standard");
    ASSERT_EQ(trays_.SetCurrentOption("pfsst_FeedDirection", swapped ? "FB" : "Standard"), S_OK);
    list->BuildTrayInfo();
    display.ClearDrawn();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    InvalidateRect(info.hwndList, nullptr, TRUE);
    UpdateWindow(info.hwndList);
    const compat::PixelSurface seen = display.WindowSurface(info.hwndList);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    ASSERT_GE(seen.height, 4 * rowHeight);
    for (int row = 0; row < 4; ++row) {
      const COLORREF back = GetSysColor(row == 2 ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      for (const int y : {row * rowHeight, row * rowHeight + rowHeight - 1}) {
        for (const int x : {0, seen.width / 2, seen.width - 1}) EXPECT_EQ(seen.at(x, y), back) << row << ": " << x << "," << y;
      }
    }
    EXPECT_EQ(seen.at(0, 4 * rowHeight), 0xFFFFFFu);  // below the rows: nothing drawn
    // One feed-direction icon per device tray, at the size column's icon
    // place in its row.
    std::vector<std::pair<int, WORD>> icons;
    for (const compat::IconDrawing& icon : display.IconsDrawn()) {
      if (icon.window != info.hwndList || (icon.source.id != 22720 && icon.source.id != 22721)) continue;
      EXPECT_EQ(icon.x, units(71));
      icons.emplace_back(icon.y, icon.source.id);
    }
    const WORD shortEdge = swapped ? 22721 : 22720;
    const WORD longEdge = swapped ? 22720 : 22721;
    EXPECT_EQ(icons, (std::vector<std::pair<int, WORD>>{{rowHeight, shortEdge}, {2 * rowHeight, longEdge}}));
    // Each tray's texts in its columns, within its row.
    std::map<std::u16string, RECT> texts;
    for (const compat::TextDrawing& text : display.TextsDrawn())
      if (text.window == info.hwndList) texts[text.text] = text.rect;
    struct Column {
      const char16_t* text;
      int row;
      int left;
      int right;
    };
    // The directions' texts swap with the icons.
    const char16_t* first = swapped ? u"A4 LEF" : u"A4 SEF";
    const char16_t* second = swapped ? u"A3 SEF" : u"A3 LEF";
    const int end = seen.width;
    for (const Column& c : {Column{first, 1, units(71) + allowance, units(123)}, Column{u"Plain", 1, units(123), units(164)},
                            Column{u"White", 1, units(164), end}, Column{second, 2, units(71) + allowance, units(123)},
                            Column{u"Thick", 2, units(123), units(164)}, Column{u"Yellow", 2, units(164), end}}) {
      const auto found = texts.find(c.text);
      ASSERT_NE(found, texts.end()) << Kppf::WideToUtf8(c.text);
      EXPECT_EQ(found->second.left, c.left) << Kppf::WideToUtf8(c.text);
      EXPECT_EQ(found->second.right, c.right) << Kppf::WideToUtf8(c.text);
      EXPECT_EQ(found->second.top, c.row * rowHeight) << Kppf::WideToUtf8(c.text);
      EXPECT_EQ(found->second.bottom, (c.row + 1) * rowHeight) << Kppf::WideToUtf8(c.text);
    }
  }
}

// The sample with a third paper tray after the bypass tray (in the core
// driver's trays too): the bins are Auto, Tray1 (device tray 1), Tray2
// (2), Bypass (3) and Tray3 (4).
class TrayAfterBypassTest : public TrayMenuTest {
 protected:
  void EditSample() override {
    const std::filesystem::path core = sys_.Host(dir_ + u"KPSAMPLE_UNIDRV.features");
    std::string features = compat::testing::ReadHostFile(core);
    const size_t manual = features.find("option MANUAL\n");
    if (manual == std::string::npos) {
      ADD_FAILURE() << "the sample's core driver has no manual tray to add a tray after";
      return;
    }
    features.insert(manual + 14, "option TRAY3\n");
    compat::testing::WriteHostFile(core, features);
    const std::filesystem::path paper = sys_.Host(dir_ + u"KPSAMPLE_PAPER.dxi");
    std::string text = compat::testing::ReadHostFile(paper);
    const size_t bypass = text.find("*rcNameID: STR.2043");
    const size_t end = bypass == std::string::npos ? bypass : text.find("    }\n", bypass);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the sample has no bypass tray to add a tray after";
      return;
    }
    text.insert(end + 6,
                "    *Option: Tray3\n    {\n        *GPDKeywordMap: TRAY3\n        *PPDKeywordMap: Tray3\n"
                "        *rcNameID: RESDLL.StringRes.7110\n        *Value: 5\n        *DdmMap: 0x103\n    }\n");
    compat::testing::WriteHostFile(paper, text);
  }
};

// The tray menu counts the bypass tray without listing it, so the tray
// after it is device tray 4; the tray list's positions skip the bypass
// tray's number alike, and both show tray 4's paper for Tray3.
TEST_F(TrayAfterBypassTest, TheTrayAfterBypassIsTheNextDeviceTrayInBoth) {
  std::vector<std::string> bins;
  trays_.EnumOptions("InputBin", bins, 0);
  ASSERT_EQ(bins, (std::vector<std::string>{"Auto", "Tray1", "Tray2", "Bypass", "Tray3"}));
  Tray(1, "A4", "White", "Plain");
  Tray(2, "A3", "White", "Plain");
  Tray(3, "A4", "Yellow", "Plain");  // the bypass tray's number: in neither
  Tray(4, "A3", "Yellow", "Thick");
  EXPECT_EQ(Items(*Entry()),
            (std::vector<std::string>{"A4, White, Plain checked", "A3, White, Plain", "A3, Yellow, Thick"}));

  states_->macros["@CM_InputBin_ADCSequence"] = {"Tray1", "Tray2", "Tray3"};
  CComboBox_InputBinAndPaperInfo list(owner_.get(), &trays_, page_->GetWindow(), "CMB_T090_Trays", true);
  list.Initialize(nullptr);
  list.Refresh(nullptr);
  list.BuildTrayInfo();
  EXPECT_EQ(list.GetTrayPosition(1), 1);
  EXPECT_EQ(list.GetTrayPosition(2), 2);
  EXPECT_EQ(list.GetTrayPosition(3), -1);  // Bypass is no valid tray
  EXPECT_EQ(list.GetTrayPosition(4), 4);
  ASSERT_NE(list.GetTrayInfo("Tray3"), nullptr);
  EXPECT_EQ(list.GetTrayInfo("Tray3")->size, u"A3 ");
  EXPECT_EQ(list.GetTrayInfo("Tray3")->type, u"Thick");
  EXPECT_EQ(list.GetTrayInfo("Tray3")->color, u"Yellow");
  ASSERT_NE(list.GetTrayInfo("Tray2"), nullptr);
  EXPECT_EQ(list.GetTrayInfo("Tray2")->size, u"A3 ");
  EXPECT_EQ(list.GetTrayInfo("Tray2")->type, u"Plain");
}

TEST(TrayListTest, ValidTrayTexts) {
  const struct {
    const char* text;
    std::vector<std::string> trays;
  } cases[] = {
      {"Tray1#Tray2#Tray4#", {"Tray1", "Tray2", "Tray4"}}, {"Tray1#Tray2", {"Tray1"}}, {"##Tray1##", {"Tray1"}},
      {"", {}}, {"#", {}}, {"Tray1", {}}, {"#a##b#c", {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadValidTrays(c.text), c.trays) << c.text;
}

// A listed Bypass bin shifts the trays from its ordinal on by one.
TEST(TrayListTest, TrayPositions) {
  const std::vector<std::string> valid = {"Tray1", "Tray2", "Tray3", "Tray4", "Tray5"};
  const std::vector<std::string> withBypass = {"Auto", "Tray1", "Tray2", "Tray3", "Tray4", "Bypass", "Tray5"};
  const std::vector<std::string> without = {"Auto", "Tray1", "Tray2", "Tray3", "Tray4", "Tray5"};
  EXPECT_EQ(TrayPosition("Tray5", valid, withBypass), 6);
  EXPECT_EQ(TrayPosition("Tray4", valid, withBypass), 4);
  EXPECT_EQ(TrayPosition("Tray5", valid, without), 5);
  EXPECT_EQ(TrayPosition("Tray1", valid, {"Bypass", "Tray1"}), 2);
  EXPECT_EQ(TrayPosition("Interposer", valid, withBypass), -1);
  // Tray1, Tray2, Tray4 valid with Tray3 hidden: positions 1, 2, 3.
  const std::vector<std::string> published = {"Tray1", "Tray2", "Tray4"};
  const std::vector<std::string> listed = {"Tray1", "Tray2", "Tray4"};
  EXPECT_EQ(TrayPosition("Tray4", published, listed), 3);
}

TEST(TrayListTest, FeedDirectionIconsAndPadding) {
  EXPECT_EQ(FeedDirectionIcon("SEF", false), 22720);
  EXPECT_EQ(FeedDirectionIcon("LEF", false), 22721);
  EXPECT_EQ(FeedDirectionIcon("SEF", true), 22721);
  EXPECT_EQ(FeedDirectionIcon("LEF", true), 22720);
  EXPECT_EQ(FeedDirectionIcon("sef", false), 0);
  EXPECT_EQ(PaddingBlanks(100, 40, 6), 10);  // (60 + 3) / 6
  EXPECT_EQ(PaddingBlanks(100, 40, 7), 9);   // (60 + 3.5) / 7
  EXPECT_EQ(PaddingBlanks(40, 100, 6), 0);
  EXPECT_EQ(PaddingBlanks(40, 10, 0), 0);
}

}  // namespace
}  // namespace sheetui
