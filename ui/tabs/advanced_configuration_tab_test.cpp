#include "ui/tabs/advanced_configuration_tab.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/menu.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "host/core_ui/core_ui_objects.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/advanced_tabs_fixture.h"

namespace sheetui {
namespace {

class AdvancedConfigurationTabTest : public testing::AdvancedTabsTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadAdvanced()); }

  std::unique_ptr<CDspAdvancedConfiguration> Tab(Kppf::CSystemUIInfo* owner) {
    return MakeTab<CDspAdvancedConfiguration>(owner, "TAB_T008_AdvancedConfiguration");
  }
  std::unique_ptr<Kppf::CSystemUIInfo> DeviceOwner(bool permission = true, HANDLE printer = nullptr,
                                                   const std::u16string& name = u"KP Sample") {
    return Owner(nullptr, permission, Kppf::CSystemUIInfo::kDeviceSettings, printer, name);
  }

  // A printer of the sample's driver whose dependent files are the
  // description and, when `cfg` is given, a preconfiguration file with that
  // text.
  HANDLE PrinterWithCfg(const char* cfg, const std::u16string& name = u"KP Config") {
    std::vector<std::u16string> files = {dir_ + u"KPSAMPLE.dxd"};
    if (cfg) {
      const std::u16string path = dir_ + u"KPCONFIG.cfg";
      compat::testing::WriteHostFile(sys_.Host(path), cfg);
      files.push_back(path);
    }
    HANDLE printer = sys_.OpenNewLocalPrinter(name, name + u" Driver", files);
    EXPECT_NE(printer, nullptr);
    return printer;
  }

  static std::vector<OPTITEM*> FontItems(CDspAdvancedConfiguration& tab) {
    std::vector<OPTITEM*> items;
    for (OPTITEM& item : tab.GetOptItems())
      if (CDspAdvancedConfiguration::IsFontItem(item)) items.push_back(&item);
    return items;
  }
  static std::u16string Entry(const CDspAdvancedConfiguration& tab, size_t index) {
    return *std::next(tab.GetDeviceFonts().begin(), static_cast<std::ptrdiff_t>(index));
  }
  // The stored substitute of `font`, read by a table of its own.
  std::u16string Stored(const std::u16string& font) {
    auto table = CFontSubstitute::Create(&data_, printer_);
    table->Load();
    std::u16string device;
    table->GetSubstitution(font, device);
    return device;
  }
};

// The tab factory makes the tab for its layout name.
TEST_F(AdvancedConfigurationTabTest, TheTabFactoryMakesTheTab) {
  auto owner = DeviceOwner();
  std::unique_ptr<CDspBase> made = CreateTabByName(owner.get(), &data_, true, "TAB_T008_AdvancedConfiguration");
  ASSERT_NE(dynamic_cast<CDspAdvancedConfiguration*>(made.get()), nullptr);
}

// DEVMODE emulation is shown only when the driver's preconfiguration file
// has the section "DME,1", in any case.
TEST_F(AdvancedConfigurationTabTest, TheEmulationSwitchFollowsThePreconfigurationFile) {
  struct Case {
    const char* name;
    const char* cfg;  // null: no file
    const char* option;
  };
  const Case cases[] = {
      {"no file", nullptr, "False"},
      {"no section", "[Log]\nLog=0\n", "False"},
      {"another number", "[DME,2]\nbin.mode=1\n", "False"},
      {"the section", "[Log]\nLog=0\n[DME,1]\nbin.mode=1\n", "True"},
      {"in another case", "[dme,1]\n", "True"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(data_.SetCurrentOption("DevmodeEmulationDisplaySwitch", std::string(c.option) == "True" ? "False" : "True"),
              S_OK);
    HANDLE printer = PrinterWithCfg(c.cfg, u"KP Config " + std::u16string(1, static_cast<char16_t>(u'A' + n++)));
    auto owner = DeviceOwner(true, printer);
    auto tab = Tab(owner.get());
    EXPECT_EQ(data_.Option("DevmodeEmulationDisplaySwitch"), c.option);
    tab.reset();
    ClosePrinter(printer);
  }
}

// The number items show their unit texts; the time-outs share one, the two
// font sizes another.
TEST_F(AdvancedConfigurationTabTest, NumberItemsShowTheirUnitTexts) {
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  struct Case {
    const char* feature;
    std::u16string unit;
  };
  const Case cases[] = {
      {"UsedPSMemory", u"KB"},
      {"JobTimeOut", u"seconds"},
      {"WaitTimeOut", u"seconds"},
      {"MinFontSizeAsOutline", u"points"},
      {"MaxFontSizeAsBitmap", u"points"},
  };
  for (const Case& c : cases) {
    const OPTITEM& item = At(*tab, c.feature);
    ASSERT_NE(item.pOptType, nullptr) << c.feature;
    ASSERT_EQ(item.pOptType->Type, TVOT_UDARROW) << c.feature;
    ASSERT_NE(item.pOptType->pOptParam[0].pData, nullptr) << c.feature;
    EXPECT_EQ(std::u16string(item.pOptType->pOptParam[0].pData), c.unit) << c.feature;
  }
  EXPECT_EQ(tab->GetUnitTexts().size(), 5u);
}

// One font item per TrueType font below the font-table node, each a list of
// the device fonts with "not substituted" first, showing the stored
// substitute; the node's last item is collapsed.
TEST_F(AdvancedConfigurationTabTest, FontItemsListTheDeviceFontsAndShowTheStoredSubstitute) {
  {
    auto table = CFontSubstitute::Create(&data_, printer_);
    std::list<std::u16string> choices;
    ASSERT_EQ(table->GetDeviceFontChoices(choices), S_OK);
    ASSERT_GE(choices.size(), 3u);
    ASSERT_EQ(table->SetSubstitution(u"Arial", *std::next(choices.begin(), 2)), S_OK);
    table->Save();
  }
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  const std::vector<OPTITEM*> fonts = FontItems(*tab);
  ASSERT_EQ(fonts.size(), tab->GetTrueTypeFonts().size());
  ASSERT_FALSE(fonts.empty());
  std::u16string noSubstitution;
  ASSERT_TRUE(data_.GetFeatureDisplayName("DontSubstiture", noSubstitution));
  EXPECT_EQ(Entry(*tab, 0), noSubstitution);
  auto name = tab->GetTrueTypeFonts().begin();
  for (OPTITEM* item : fonts) {
    EXPECT_EQ(item->cbSize, 88);
    EXPECT_EQ(item->Level, data_.GetLayoutLevel("ND_T008_TrueTypeFontTable") - 1);
    EXPECT_EQ(item->Flags & OPTIF_CALLBACK, OPTIF_CALLBACK);
    EXPECT_EQ(item->UserItemID, 102);
    EXPECT_EQ(std::u16string(item->pName), *name);
    ASSERT_NE(item->pOptType, nullptr);
    EXPECT_EQ(item->pOptType->cbSize, 48);
    EXPECT_EQ(item->pOptType->Type, TVOT_COMBOBOX);
    ASSERT_EQ(item->pOptType->Count, tab->GetDeviceFonts().size());
    for (WORD i = 0; i < item->pOptType->Count; ++i) {
      EXPECT_EQ(item->pOptType->pOptParam[i].cbSize, 48);
      EXPECT_EQ(std::u16string(item->pOptType->pOptParam[i].pData), Entry(*tab, i));
    }
    EXPECT_EQ(item->Sel, *name == u"Arial" ? 2 : 0) << compat::Utf16ToUtf8(*name);
    ++name;
  }
  // The node's child before them is collapsed; the items follow it.
  const OPTITEM& last = At(*tab, "AdvSettings");
  EXPECT_EQ(last.Flags & OPTIF_COLLAPSE, OPTIF_COLLAPSE);
  EXPECT_EQ(&last + 1, fonts.front());
  EXPECT_EQ(tab->GetSubstituteIndex(u"No Such Font"), 0);
}

// A choice stays in its item until Apply, which writes the items the user
// changed and stores the table.
TEST_F(AdvancedConfigurationTabTest, ChangedFontItemsAreWrittenAtApply) {
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  std::vector<OPTITEM*> fonts = FontItems(*tab);
  ASSERT_GE(fonts.size(), 2u);
  const std::u16string first(fonts[0]->pName), second(fonts[1]->pName);
  const std::u16string before = Stored(second);
  fonts[0]->Sel = 1;
  fonts[0]->Flags |= OPTIF_CHANGEONCE;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, compat::Utf16ToUtf8(first), nullptr), CPSUICB_ACTION_NONE);
  EXPECT_NE(Stored(first), Entry(*tab, 1));
  EXPECT_TRUE(data_.executed.empty());
  // An item the user did not change is not written, whatever it shows.
  fonts[1]->Sel = 2;
  Call(*tab, CPSUICB_REASON_APPLYNOW, "", nullptr);
  EXPECT_EQ(Stored(first), Entry(*tab, 1));
  EXPECT_EQ(Stored(second), before);
  // Back to no substitution.
  fonts[0]->Sel = 0;
  Call(*tab, CPSUICB_REASON_APPLYNOW, "", nullptr);
  EXPECT_NE(Stored(first), Entry(*tab, 1));
}

// Defaults resets and stores the table first; every font item then shows
// the restored substitute, marked changed.
TEST_F(AdvancedConfigurationTabTest, DefaultsRestoresAndStoresTheTableFirst) {
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  std::vector<OPTITEM*> fonts = FontItems(*tab);
  ASSERT_FALSE(fonts.empty());
  // What the defaults give, from a table of its own.
  auto defaults = CFontSubstitute::Create(&data_, printer_);
  defaults->BuildDefaultTable();
  FontSubstitutionTable expected;
  defaults->GetTable(expected);
  ASSERT_FALSE(expected.empty());
  // Something else is stored and shown.
  for (OPTITEM* item : fonts) {
    item->Sel = 1;
    item->Flags |= OPTIF_CHANGEONCE;
  }
  Call(*tab, CPSUICB_REASON_APPLYNOW, "", nullptr);
  for (OPTITEM* item : fonts) item->Flags &= ~(OPTIF_CHANGED | OPTIF_CHANGEONCE);
  ASSERT_EQ(data_.SetCurrentOption("JobTimeOut", "30"), S_OK);

  EXPECT_TRUE(tab->ResetDefaults());
  for (OPTITEM* item : fonts) {
    const std::u16string font(item->pName);
    const auto it = expected.find(font);
    const std::u16string shown = Entry(*tab, static_cast<size_t>(item->Sel));
    if (it == expected.end()) {
      EXPECT_EQ(item->Sel, 0) << compat::Utf16ToUtf8(font);
    } else {
      EXPECT_EQ(shown, it->second) << compat::Utf16ToUtf8(font);
    }
    EXPECT_EQ(item->Flags & OPTIF_CHANGED, OPTIF_CHANGED);
    // Stored already.
    EXPECT_EQ(Stored(font), it == expected.end() ? Entry(*tab, 0) : it->second);
  }
  EXPECT_EQ(data_.Option("JobTimeOut"), "0");
}

// The memory is written as decimal text (which hands it to the core
// driver's "%PSMemory") and then goes through the constraint engine.
TEST_F(AdvancedConfigurationTabTest, UsedMemoryIsWrittenAsTextBeforeTheBaseHandling) {
  kphost::RecordingCoreUI coreUI;
  data_.SetCoreUI(&coreUI, reinterpret_cast<POEMUIOBJ>(0x5150));
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  At(*tab, "UsedPSMemory").Sel = 4096;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, "UsedPSMemory", nullptr), CPSUICB_ACTION_OPTIF_CHANGED);
  const auto& calls = coreUI.setOptionsCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().settings, std::string("%PSMemory\0" "4096\0\0", 16));
  EXPECT_EQ(data_.executed, (std::vector<testing::Setting>{{"UsedPSMemory", "4096"}}));
  // Another number only through the constraint engine.
  const size_t sent = calls.size();
  At(*tab, "JobTimeOut").Sel = 60;
  Call(*tab, CPSUICB_REASON_SEL_CHANGED, "JobTimeOut", nullptr);
  EXPECT_EQ(data_.executed.back(), (testing::Setting{"JobTimeOut", "60"}));
  EXPECT_EQ(coreUI.setOptionsCalls().size(), sent);
  data_.SetCoreUI(nullptr, nullptr);
}

// Without the right to change settings, items of features stored outside
// the DEVMODE stay enabled below state 6; the others follow the base rule.
TEST_F(AdvancedConfigurationTabTest, ExternalSettingsStayEnabledWithoutTheRight) {
  struct Case {
    const char* feature;
    int state;  // -1: the model's own
    bool disabled;
  };
  const Case cases[] = {
      {"ExternalSetting", -1, false},
      {"ExternalSetting", 5, false},
      {"ExternalSetting", 6, true},
      {"InternalSetting", -1, true},
      {"JobTimeOut", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::to_string(c.state));
    states_->features.clear();
    if (c.state >= 0) states_->features[c.feature] = c.state;
    auto owner = DeviceOwner(false);
    auto tab = Tab(owner.get());
    EXPECT_EQ((At(*tab, c.feature).Flags & OPTIF_DISABLED) != 0, c.disabled);
    // Font items cannot be changed without the right.
    EXPECT_NE(FontItems(*tab).front()->Flags & OPTIF_DISABLED, 0u);
  }
  // With the right nothing is locked.
  states_->features.clear();
  auto owner = DeviceOwner(true);
  auto tab = Tab(owner.get());
  EXPECT_EQ(At(*tab, "InternalSetting").Flags & OPTIF_DISABLED, 0u);
}

// The page title holds the printer's name, cut at 256 characters.
TEST_F(AdvancedConfigurationTabTest, ThePageTitleHoldsThePrinterName) {
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  EXPECT_EQ(tab->GetTabTitle(), u"Advanced of KP Sample");
  HANDLE printer = PrinterWithCfg(nullptr, std::u16string(250, u'P'));
  auto longOwner = DeviceOwner(true, printer, std::u16string(250, u'P'));
  auto longTab = Tab(longOwner.get());
  EXPECT_EQ(longTab->GetTabTitle(), (u"Advanced of " + std::u16string(250, u'P')).substr(0, 256));
  longTab.reset();
  ClosePrinter(printer);
}

// The page's context menu, and the push-button label.
TEST_F(AdvancedConfigurationTabTest, ContextMenuAndPushButtonLabel) {
  auto owner = DeviceOwner();
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  ASSERT_NE(dynamic_cast<CAdvancedConfigurationTabSubClass*>(tab->GetDialogSubClass()), nullptr);
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  EXPECT_EQ(SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(20, 0xFFF0)), 1);
  const auto tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].y, -16);
  EXPECT_EQ(tracked[0].items.size(), 1u);

  const HWND sheetButton = CreateWindowExW(0, u"Button", u"sheet", WS_CHILD | WS_VISIBLE, 100, 100, 40, 14, page,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(3000)), nullptr, nullptr);
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "OpenCustomPaperSize", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Set&up...");
  EXPECT_EQ(tab->GetButtonSubClass().GetWindow(), sheetButton);
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "JobTimeOut", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"");
  DestroyWindow(page);
}

}  // namespace
}  // namespace sheetui
