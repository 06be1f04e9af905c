#include "ui/controls/ctr_creator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "compat/testing/test_system.h"
#include "ui/controls/color_controls.h"
#include "ui/controls/sp_paper_menu_items.h"
#include "ui/tabs/paper_menu_items.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/dialogs/node_item.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/favorites/edit_setting_dialog.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_tree_view.h"
#include "ui/dialogs/static_text.h"
#include "ui/testing/ctr_creator_fixture.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/page_fixture.h"
#include "ui/watermark/stamp_buttons.h"
#include "ui/watermark/watermark_name_box.h"
#include "ui/watermark/watermark_position.h"

namespace sheetui {
namespace {

using testing::LayoutModel;
using testing::MakeNothing;
using testing::Probe;
using testing::ProbeClass;

// The class of the object `p` points to.
template <class T>
std::type_index TypeOf(const T* p) {
  return typeid(*p);
}

// Probe classes told apart by the step of the creator whose table names
// them.
constexpr ControlClass kProbes[] = {
    ProbeClass<8>("Probe8"),   ProbeClass<14>("Probe14"), ProbeClass<16>("Probe16"),
    ProbeClass<18>("Probe18"), ProbeClass<39>("Probe39"), ProbeClass<56>("Probe56"),
    {"MakesNothing", &MakeNothing, &typeid(void)},
};

class CtrCreatorTest : public testing::CtrCreatorTest {
 protected:
  CtrCreatorTest() { probes_ = kProbes; }
};

// The generic class of each layout type code, with its title string; the
// static texts and the push button keep the page's name. Type codes
// without a generic class make nothing.
TEST_F(CtrCreatorTest, TheTypeCodeChoosesTheGenericClass) {
  struct Case {
    int32_t typeCode;
    std::type_index made;
    UINT stringId;
  };
  const std::vector<Case> cases = {
      {5, typeid(CStaticText), 0},
      {6, typeid(CStaticTextWithGroup), 0},
      {7, typeid(CStaticTextTitle), 3},
      {8, typeid(CStaticTextDescription), 0},
      {9, typeid(CComboBox), 3},
      {10, typeid(CIconicComboBox), 3},
      {11, typeid(CListBox), 3},
      {13, typeid(CEditComboBox), 3},
      {14, typeid(CButton), 0},
      {15, typeid(CRadioButtons), 3},
      {16, typeid(CRadioButtons_withGroupBox), 0},
      {18, typeid(CCheckBox), 0},
      {19, typeid(CSpinEditBox), 3},
      {20, typeid(CBitmapCtrl), 3},
      {22, typeid(CTimeCtrl), 3},
      {23, typeid(CSliderCtrl), 3},
      {27, typeid(CTreeView), 3},
      {30, typeid(CStaticControl), 3},
  };
  for (const Case& c : cases) {
    const std::string name = "ITEM_T092_" + std::to_string(c.typeCode);
    model_.Item(name, c.typeCode, "Finish");
    std::unique_ptr<CCtrlBase> control = Create(name);
    ASSERT_NE(control, nullptr) << c.typeCode;
    EXPECT_EQ(TypeOf(control.get()), c.made) << c.typeCode;
    EXPECT_EQ(control->GetStringID(), c.stringId) << c.typeCode;
    EXPECT_EQ(control->GetName(), name);
    if (auto* text = dynamic_cast<CStaticText*>(control.get())) {
      EXPECT_EQ(text->GetPageName(), "TAB_T092_Page");
    }
    if (auto* button = dynamic_cast<CButton*>(control.get())) {
      EXPECT_EQ(button->GetPageName(), "TAB_T092_Page");
    }
  }
  for (int32_t typeCode : {0, 1, 2, 4, 17, 24, 25, 26, 28, 29, 31, -1}) {
    model_.Item("ITEM_T092_None", typeCode, "Finish");
    EXPECT_EQ(Create("ITEM_T092_None"), nullptr) << typeCode;
  }
}

// An edit box item follows its feature's "*InputType:": a text box for
// "Text", a number box of scale 1 for "Integer", nothing for anything else
// or when it cannot be read.
TEST_F(CtrCreatorTest, AnEditBoxFollowsTheInputType) {
  struct Case {
    const char* feature;
    std::vector<std::string> inputType;  // empty: no "*InputType:"
    const std::type_info* made;          // null: nothing
  };
  const std::vector<Case> cases = {
      {"Name", {"Text"}, &typeid(CEditBox)},
      {"Count", {"Integer"}, &typeid(CEditBox_Value)},
      {"Count2", {"Integer", "Text"}, &typeid(CEditBox_Value)},
      {"Ratio", {"Decimal"}, nullptr},
      {"Lower", {"text"}, nullptr},
      {"Unread", {}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("EDT_T092_") + c.feature;
    model_.Item(name, 12, c.feature);
    if (!c.inputType.empty()) model_.featureAttributes[{c.feature, "*InputType:"}] = c.inputType;
    std::unique_ptr<CCtrlBase> control = Create(name);
    if (!c.made) {
      EXPECT_EQ(control, nullptr) << c.feature;
      continue;
    }
    ASSERT_NE(control, nullptr) << c.feature;
    EXPECT_EQ(TypeOf(control.get()), std::type_index(*c.made)) << c.feature;
    EXPECT_EQ(control->GetStringID(), 3u);
    if (auto* value = dynamic_cast<CEditBox_Value*>(control.get())) {
      EXPECT_EQ(value->GetFactor(), 1) << c.feature;
    }
  }
  // An edit box bound to no feature has no input type.
  model_.Item("EDT_T092_Loose", 12);
  EXPECT_EQ(Create("EDT_T092_Loose"), nullptr);
}

// A clickable picture: an action picture only for an "*Action:" of two
// values; otherwise an option picture when the feature has options, else
// a plain click picture.
TEST_F(CtrCreatorTest, AClickablePictureFollowsItsFeature) {
  struct Case {
    const char* feature;
    std::vector<std::string> action;  // empty: none
    bool options;
    const std::type_info& made;
  };
  const std::vector<Case> cases = {
      {"Opener", {"OpenDialog", "DLG_D004_MoreSettings"}, true, typeid(CActionBitmap)},
      {"OneAction", {"Default"}, true, typeid(CSelectOptionBitmap)},
      {"ThreeActions", {"OpenMenu", "MN_Test", "More"}, false, typeid(CClickBitmap)},
      {"Choice", {}, true, typeid(CSelectOptionBitmap)},
      {"Plain", {}, false, typeid(CClickBitmap)},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("BMP_T092_") + c.feature;
    model_.Item(name, 21, c.feature);
    if (!c.action.empty()) model_.featureAttributes[{c.feature, "*Action:"}] = c.action;
    if (c.options) model_.AddOption(c.feature, "First");
    std::unique_ptr<CCtrlBase> control = Create(name);
    ASSERT_NE(control, nullptr) << c.feature;
    EXPECT_EQ(TypeOf(control.get()), std::type_index(c.made)) << c.feature;
  }
}

// The factory's own rules: their names make their classes whatever the
// layout type code would choose, and only those names exactly.
TEST_F(CtrCreatorTest, TheFactorysRulesWinOverTheTypeCode) {
  model_.Item("CMB_D022_RGBColorCorrection", 11, "RGBColorCorrection");
  model_.Item("CMB_D022_CMYKColorCorrection", 9, "CMYKColorCorrection");
  model_.Item("CMB_D066_InputBin", 9, "InputBin");
  model_.Item("SPN_D074_ScaleVertical", 19, "ScaleVertical");
  model_.Item("SPN_D074_ScaleHorizontal", 12, "ScaleHorizontal");
  model_.Item("RBN_T019_OutputColor", 16, "OutputColor");
  model_.Item("CMB_D022_rgbColorCorrection", 9, "RGBColorCorrection");
  model_.Item("CMB_D066_InputBin ", 9, "InputBin");

  for (const char* name : {"CMB_D022_RGBColorCorrection", "CMB_D022_CMYKColorCorrection"}) {
    std::unique_ptr<CCtrlBase> combo = Create(name);
    ASSERT_NE(combo, nullptr) << name;
    EXPECT_EQ(TypeOf(combo.get()), std::type_index(typeid(CComboBox_RGBColorCorrection))) << name;
  }
  std::unique_ptr<CCtrlBase> trays = Create("CMB_D066_InputBin");
  ASSERT_NE(trays, nullptr);
  ASSERT_EQ(TypeOf(trays.get()), std::type_index(typeid(CComboBox_InputBinAndPaperInfo)));
  EXPECT_TRUE(static_cast<CComboBox_InputBinAndPaperInfo&>(*trays).ShowsAutoPaper());
  for (const char* name : {"SPN_D074_ScaleVertical", "SPN_D074_ScaleHorizontal"}) {
    std::unique_ptr<CCtrlBase> spin = Create(name);
    ASSERT_NE(spin, nullptr) << name;
    ASSERT_EQ(TypeOf(spin.get()), std::type_index(typeid(CSpinEditBox_Decimal))) << name;
    auto& box = static_cast<CSpinEditBox_Decimal&>(*spin);
    EXPECT_EQ(box.GetDecimalDigits(), 2) << name;
    EXPECT_EQ(box.GetFactor(), 100) << name;
    EXPECT_FALSE(box.HasUnitConversion()) << name;
  }
  std::unique_ptr<CCtrlBase> radios = Create("RBN_T019_OutputColor");
  ASSERT_NE(radios, nullptr);
  EXPECT_EQ(TypeOf(radios.get()), std::type_index(typeid(CRadioButtons_OutputColor)));
  EXPECT_EQ(radios->GetStringID(), 3u);

  // Names that differ in case or by a blank are the generic class's.
  std::unique_ptr<CCtrlBase> other = Create("CMB_D022_rgbColorCorrection");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(TypeOf(other.get()), std::type_index(typeid(CComboBox)));
  std::unique_ptr<CCtrlBase> blank = Create("CMB_D066_InputBin ");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(TypeOf(blank.get()), std::type_index(typeid(CComboBox)));
}

// The creators are asked in their order and the first that makes a
// control answers: a name two tables know is the earlier one's (the
// print-position defaults button before the graphics tab's), a row that
// makes nothing lets the later creators try, and a listed name beats its
// type code.
TEST_F(CtrCreatorTest, TheFirstCreatorThatMakesAControlAnswers) {
  constexpr ControlRow kFirst[] = {{"BTN_T005_Defaults", "Probe8", "CButton", {}}};
  constexpr ControlRow kLater[] = {{"BTN_T005_Defaults", "Probe14", "CButton", {}},
                                   {"LST_T092_Late", "Probe14", "CListBox", {}}};
  constexpr ControlRow kEmpty[] = {{"LST_T092_Late", "MakesNothing", "CListBox", {}}};
  constexpr ControlRow kLast[] = {{"LST_T092_Late", "Probe56", "CListBox", {}}};
  // The graphics tab is asked after print position, the creep dialog last.
  tables_.printPosition = kFirst;
  tables_.graphicsTab = kLater;
  tables_.accounting = kEmpty;
  tables_.creep = kLast;
  model_.Item("BTN_T005_Defaults", 14, "Defaults");
  model_.Item("LST_T092_Late", 11, "Finish");
  std::unique_ptr<CCtrlBase> defaults = Create("BTN_T005_Defaults");
  EXPECT_NE(dynamic_cast<Probe<8>*>(defaults.get()), nullptr);
  std::unique_ptr<CCtrlBase> late = Create("LST_T092_Late");
  EXPECT_NE(dynamic_cast<Probe<14>*>(late.get()), nullptr);
  tables_.graphicsTab = {};
  late = Create("LST_T092_Late");
  EXPECT_NE(dynamic_cast<Probe<56>*>(late.get()), nullptr);
  tables_.creep = {};
  late = Create("LST_T092_Late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(TypeOf(late.get()), std::type_index(typeid(CListBox)));
}

// The factory's rules sit between the tables: the colour dialog's rule
// comes after the favorite save and load dialogs' table and before the
// watermark editor's; the output-colour rule is the very last step.
TEST_F(CtrCreatorTest, TheRulesKeepTheirPlaceInTheOrder) {
  constexpr ControlRow kSaveLoad[] = {{"CMB_D022_RGBColorCorrection", "Probe16", "CComboBox", {}}};
  constexpr ControlRow kEditor[] = {{"CMB_D022_RGBColorCorrection", "Probe18", "CComboBox", {}},
                                    {"RBN_T019_OutputColor", "Probe18", "CRadioButtons", {}}};
  tables_.saveLoadSetting = kSaveLoad;
  tables_.editWatermark = kEditor;
  model_.Item("CMB_D022_RGBColorCorrection", 9, "RGBColorCorrection");
  model_.Item("RBN_T019_OutputColor", 15, "OutputColor");
  EXPECT_NE(dynamic_cast<Probe<16>*>(Create("CMB_D022_RGBColorCorrection", 7).get()), nullptr);
  std::unique_ptr<CCtrlBase> rule = Create("CMB_D022_RGBColorCorrection", 0);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(TypeOf(rule.get()), std::type_index(typeid(CComboBox_RGBColorCorrection)));
  EXPECT_NE(dynamic_cast<Probe<18>*>(Create("RBN_T019_OutputColor").get()), nullptr);
}

// The page's user data: the save and load dialogs' creator makes nothing
// without it (its names are then generic controls) and hands it to its
// controls; the edit dialog's creator hands it on as it is, 0 included.
TEST_F(CtrCreatorTest, TheUserDataReachesTheTwoCreatorsThatNeedIt) {
  constexpr ControlParams kKeepsUserData = ControlParams{}.Handing(Handover::kUserData);
  constexpr ControlRow kSaveLoad[] = {{"BTN_D018_Save", "Probe16", "CButton", kKeepsUserData}};
  constexpr ControlRow kEdit[] = {{"EDT_D048_Name", "Probe39", "CEditBox", kKeepsUserData}};
  tables_.saveLoadSetting = kSaveLoad;
  tables_.editSetting = kEdit;
  model_.Item("BTN_D018_Save", 14, "OK");
  model_.Item("EDT_D048_Name", 12, "FavoriteName");
  model_.featureAttributes[{"FavoriteName", "*InputType:"}] = {"Text"};

  std::unique_ptr<CCtrlBase> generic = Create("BTN_D018_Save", 0);
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(TypeOf(generic.get()), std::type_index(typeid(CButton)));
  std::unique_ptr<CCtrlBase> save = Create("BTN_D018_Save", 0x5150);
  ASSERT_NE(dynamic_cast<Probe<16>*>(save.get()), nullptr);
  EXPECT_EQ(static_cast<Probe<16>&>(*save).handedOver.userData, 0x5150);

  for (LONG_PTR userData : {LONG_PTR{0}, LONG_PTR{0x4D}}) {
    std::unique_ptr<CCtrlBase> edit = Create("EDT_D048_Name", userData);
    ASSERT_NE(dynamic_cast<Probe<39>*>(edit.get()), nullptr) << userData;
    EXPECT_EQ(static_cast<Probe<39>&>(*edit).handedOver.userData, userData);
  }
}

// The Edit Settings dialog's tree and buttons work on the dialog's working
// list, its user data; without it they are not made as such.
TEST_F(CtrCreatorTest, TheEditSettingControlsGetTheDialogsWorkingList) {
  plugin_ = true;
  model_.Item("TV_D048_FavoriteTreeView", 27);
  model_.Item("BTN_D048_FavoriteUp", 14, "FavoriteUp");
  model_.Item("BTN_D048_FavoriteFileRead", 14, "OpenFavoriteFileRead");
  CFavoriteDataCache list(&model_);
  const auto data = reinterpret_cast<LONG_PTR>(&list);

  std::unique_ptr<CCtrlBase> tree = Create("TV_D048_FavoriteTreeView", data, "DLG_D048_EditSetting");
  auto* favorites = dynamic_cast<CTreeView_Favorite*>(tree.get());
  ASSERT_NE(favorites, nullptr) << ClassOf(tree.get());
  EXPECT_EQ(favorites->GetCache(), &list);
  std::unique_ptr<CCtrlBase> up = Create("BTN_D048_FavoriteUp", data, "DLG_D048_EditSetting");
  ASSERT_NE(dynamic_cast<CButton_FavoriteUp*>(up.get()), nullptr) << ClassOf(up.get());
  EXPECT_EQ(static_cast<CButton_FavoriteUp&>(*up).GetList(), &list);
  std::unique_ptr<CCtrlBase> read = Create("BTN_D048_FavoriteFileRead", data, "DLG_D048_EditSetting");
  EXPECT_NE(dynamic_cast<CButton_FavoriteFileRead*>(read.get()), nullptr) << ClassOf(read.get());

  EXPECT_EQ(dynamic_cast<CTreeView_Favorite*>(Create("TV_D048_FavoriteTreeView", 0).get()), nullptr);
  EXPECT_EQ(dynamic_cast<CButton_FavoriteUp*>(Create("BTN_D048_FavoriteUp", 0).get()), nullptr);
}

// A name no creator knows whose type code has no class, and a name the
// layout does not hold, make nothing and raise nothing.
TEST_F(CtrCreatorTest, UnknownNamesMakeNothingSilently) {
  model_.Item("RB_T092_Single", 17, "Finish");
  EXPECT_EQ(Create("RB_T092_Single"), nullptr);
  EXPECT_EQ(Create("NOT_IN_THE_LAYOUT"), nullptr);
  EXPECT_EQ(Create(""), nullptr);
}

// Each layout name is in one of the plug-in's tables only; a name of
// several rows in its table is a choice (every row but the last has a
// condition). Every row names its class and base.
// The watermark editor's choosers, positions and name boxes are made as
// their own classes, the font button with the screen's resolution of its
// own.
TEST_F(CtrCreatorTest, TheWatermarkEditorsChoosersAreTheirOwnClasses) {
  plugin_ = true;
  const std::map<std::string, std::type_index> expected = {
      {"BTN_D026_wmOpenStampColor", typeid(CButton_OpenStampColor)},
      {"BTN_D026_wmOpenStampFont", typeid(CButton_OpenStampFont)},
      {"BTN_D026_wmOpenSelectBitmap", typeid(CButton_OpenSelectBitmap)},
      {"RBN_D026_wmPosition", typeid(CRadioButtons_WmPosition)},
      {"EDT_D026_wmName", typeid(CEditBox_WmName)},
      {"EDT_D026_wmText", typeid(CEditBox_WmName)},
  };
  for (const auto& [name, made] : expected) {
    model_.Item(name, name.starts_with("RBN") ? 15 : name.starts_with("EDT") ? 12 : 14, "Finish");
    std::unique_ptr<CCtrlBase> control = Create(name, 0, "DLG_D026_EditWatermark");
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(TypeOf(control.get()), made) << name;
    if (made == std::type_index(typeid(CButton_OpenStampFont)))
      EXPECT_NE(static_cast<CButton_OpenStampFont&>(*control).GetGDIInfo(), nullptr);
  }
}

TEST_F(CtrCreatorTest, ThePluginsTablesNameEachItemOnce) {
  const SpecificControlTables& t = DefaultSpecificControlTables();
  const std::vector<std::span<const ControlRow>> tables = {
      t.accounting, t.jobTypeEdit, t.paperSummary, t.separatorsCovers, t.mixedSize, t.booklet, t.density,
      t.printPosition, t.eMail, t.marginShift, t.about, t.installableOptions, t.paperOutputTab, t.graphicsTab,
      t.layoutWatermarkTab, t.saveLoadSetting, t.editWatermark, t.deviceInfo, t.specialPagesTab, t.addCovers,
      t.addInserts, t.addExceptions, t.colorTab, t.advancedPaperSelection, t.specifyPaperSize, t.spPaperSelection,
      t.spSpecifyPaperSize, t.tabMarginShift, t.fontSetup, t.bookletCreationBitmap, t.bookletFinishingBitmap,
      t.specialPagesDlg, t.form, t.customForm, t.headerFooter, t.profileSettings, t.imageSettings, t.editSetting,
      t.saveSetting, t.trimmer, t.basicTab, t.watermarkFormTab, t.trayOutputTab, t.folding, t.faxTab,
      t.imageSettingsTab, t.posterBooklet, t.transparencySeparators, t.margins, t.configurationTab, t.enterURL,
      t.wayfind, t.creep};
  std::map<std::string_view, size_t> tableOf;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::span<const ControlRow> table = tables[i];
    for (size_t r = 0; r < table.size(); ++r) {
      const ControlRow& row = table[r];
      EXPECT_FALSE(row.className.empty()) << row.name;
      EXPECT_FALSE(row.baseName.empty()) << row.name;
      const auto [at, added] = tableOf.emplace(row.name, i);
      EXPECT_EQ(at->second, i) << row.name << " is in two tables";
      bool later = false;
      for (size_t n = r + 1; n < table.size(); ++n) later = later || table[n].name == row.name;
      if (later) EXPECT_FALSE(row.params.whenFeature.empty()) << row.name << ": a later row of its name is unreachable";
    }
  }
  std::set<std::pair<int32_t, std::string_view>> menus;
  for (const NamedMenu& row : t.menus) {
    EXPECT_TRUE(row.typeCode == 24 || row.typeCode == 25) << row.name;
    EXPECT_TRUE(menus.insert({row.typeCode, row.name}).second) << row.name;
  }
}

// A menu entry that counts the builds it gets.
class CountingItems : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  void Update() override {
    ++updates;
    CMenuItems::Update();
  }
  int updates = 0;
};

std::unique_ptr<CMenuEntry> MakeCounting(const MenuArgs& a) {
  return std::make_unique<CountingItems>(a.owner, a.dataMgr, a.dialog, a.name, a.firstId);
}

// Menus: a named entry of its type code, else the generic one of the type
// code; each built before it is answered; a menu item of a hidden feature
// (state 9) is not made at all.
TEST_F(CtrCreatorTest, MenusAreSpecificThenGenericAndBuilt) {
  constexpr NamedMenu kMenus[] = {{25, "MI_T092_Named", &MakeCounting}, {24, "MN_T092_Named", &MakeCounting}};
  tables_.menus = kMenus;
  model_.Item("MI_T092_Named", 25, "Finish");
  model_.Item("MN_T092_Named", 24, "Finish");
  model_.Item("MI_T092_Tone", 25, "Finish");
  model_.Item("MI_T092_Open", 25, "Opener");
  model_.Item("MS_T092_Line", 26);
  model_.Item("MN_T092_Menu", 24);
  model_.features = {"Finish", "Opener"};
  for (const char* option : {"Matte", "Gloss", "Plain"}) model_.AddOption("Finish", option);
  model_.featureAttributes[{"Opener", "*Action:"}] = {"OpenDialog", "DLG_D004_MoreSettings"};

  std::unique_ptr<CMenuEntry> named = CreateMenu(25, "MI_T092_Named");
  ASSERT_NE(dynamic_cast<CountingItems*>(named.get()), nullptr);
  EXPECT_EQ(static_cast<CountingItems&>(*named).updates, 1);
  std::unique_ptr<CMenuEntry> namedMenu = CreateMenu(24, "MN_T092_Named");
  ASSERT_NE(dynamic_cast<CountingItems*>(namedMenu.get()), nullptr);
  // A row serves its own type code only.
  std::unique_ptr<CMenuEntry> asMenu = CreateMenu(24, "MI_T092_Named");
  ASSERT_NE(asMenu, nullptr);
  EXPECT_EQ(TypeOf(asMenu.get()), std::type_index(typeid(CMenu)));

  // An item list of a feature without "*Action:", built: an item per
  // option.
  std::unique_ptr<CMenuEntry> items = CreateMenu(25, "MI_T092_Tone");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(TypeOf(items.get()), std::type_index(typeid(CMenuItems)));
  EXPECT_EQ(items->GetNextId(), 43);
  std::unique_ptr<CMenuEntry> action = CreateMenu(25, "MI_T092_Open");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(TypeOf(action.get()), std::type_index(typeid(CMenuAction)));
  std::unique_ptr<CMenuEntry> separator = CreateMenu(26, "MS_T092_Line");
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(TypeOf(separator.get()), std::type_index(typeid(CMenuSeparator)));
  for (int32_t typeCode : {9, 14, 17, 27}) EXPECT_EQ(CreateMenu(typeCode, "MI_T092_Tone"), nullptr) << typeCode;

  model_.featureStates["Finish"] = 9;
  EXPECT_EQ(CreateMenu(25, "MI_T092_Named"), nullptr);
  EXPECT_EQ(CreateMenu(25, "MI_T092_Tone"), nullptr);
  model_.featureStates["Finish"] = 8;
  EXPECT_NE(CreateMenu(25, "MI_T092_Named"), nullptr);
  EXPECT_NE(CreateMenu(25, "MI_T092_Tone"), nullptr);
}

// The plug-in's named menu items.
TEST_F(CtrCreatorTest, ThePluginsNamedMenuItems) {
  model_.Item("MI_PaperInDevice", 25, "PaperInDevice");
  CCtrCreator creator(nullptr, &model_);
  std::unique_ptr<CMenuEntry> trays = creator.CreateMenu(nullptr, 25, "MI_PaperInDevice", 1);
  ASSERT_NE(trays, nullptr);
  EXPECT_EQ(TypeOf(trays.get()), std::type_index(typeid(CMenuItems_PaperInDevice)));

  // The paper tab's size and tray lists.
  model_.Item("MI_PaperSize", 25, "PaperSize");
  model_.Item("MI_InputBin", 25, "InputBin");
  std::unique_ptr<CMenuEntry> sizes = creator.CreateMenu(nullptr, 25, "MI_PaperSize", 1);
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(TypeOf(sizes.get()), std::type_index(typeid(CMenuItems_PaperSize)));
  std::unique_ptr<CMenuEntry> bins = creator.CreateMenu(nullptr, 25, "MI_InputBin", 1);
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(TypeOf(bins.get()), std::type_index(typeid(CMenuItems_InputBin)));

  // The special pages' paper lists, and not as menus.
  for (const char* name : {"MI_CoverPaperSize", "MI_CoverPaperColor", "MI_CoverPaperType", "MI_BackCoverPaperSize",
                           "MI_BackCoverPaperColor", "MI_BackCoverPaperType", "MI_InsertPaperSize",
                           "MI_InsertPaperColor", "MI_InsertPaperType", "MI_ExceptionPaperSize",
                           "MI_ExceptionPaperColor", "MI_ExceptionPaperType"}) {
    model_.Item(name, 25, "SPPaperSize");
    std::unique_ptr<CMenuEntry> paper = creator.CreateMenu(nullptr, 25, name, 1);
    ASSERT_NE(paper, nullptr) << name;
    EXPECT_EQ(TypeOf(paper.get()), std::type_index(typeid(CMenuItems_SPPaper))) << name;
    std::unique_ptr<CMenuEntry> menu = creator.CreateMenu(nullptr, 24, name, 1);
    ASSERT_NE(menu, nullptr) << name;
    EXPECT_EQ(TypeOf(menu.get()), std::type_index(typeid(CMenu))) << name;
  }
  model_.featureStates["SPPaperSize"] = 9;
  EXPECT_EQ(creator.CreateMenu(nullptr, 25, "MI_CoverPaperSize", 1), nullptr);
}


// A page of the sample model made from its layout: the page hands every
// item to the factory; the factory's rules win over the layout's keywords,
// the other items are their keyword's generic class, and a name the layout
// does not hold makes nothing.
constexpr char kFactoryPageEntries[] = R"kp(
*Tab: TAB_T093_Factory
{
    *Resource: RESDLL.TestRes.900
    *rcNameID: RESDLL.TestRes.6200
    *ListBox: CMB_D022_RGBColorCorrection
    {
        *Feature: Finish
    }
    *ComboBox: CMB_D066_InputBin
    {
        *Feature: InputBin
    }
    *SpinEditBox: SPN_D074_ScaleVertical
    {
        *Feature: Finish
    }
    *RadioButtonsWithGroup: RBN_T019_OutputColor
    {
        *Feature: Finish
    }
    *ComboBox: CMB_T093_Finish
    {
        *Feature: Finish
    }
    *RadioButton: RB_T093_Single
    {
        *Feature: Finish
    }
}
)kp";

class FactoryPageTest : public testing::PageTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadPages(kFactoryPageEntries)); }
};

TEST_F(FactoryPageTest, APageMakesItsControlsThroughTheFactory) {
  std::unique_ptr<testing::TestPage> page = OpenPage("TAB_T093_Factory");
  ASSERT_NE(page->GetWindow(), nullptr);
  std::map<std::string, std::type_index> made;
  for (size_t i = 0; i < page->GetControlCount(); ++i)
    made.emplace(page->GetControl(i)->GetName(), TypeOf(page->GetControl(i)));
  const std::map<std::string, std::type_index> expected = {
      {"CMB_D022_RGBColorCorrection", typeid(CComboBox_RGBColorCorrection)},
      {"CMB_D066_InputBin", typeid(CComboBox_InputBinAndPaperInfo)},
      {"SPN_D074_ScaleVertical", typeid(CSpinEditBox_Decimal)},
      {"RBN_T019_OutputColor", typeid(CRadioButtons_OutputColor)},
      {"CMB_T093_Finish", typeid(CComboBox)},
  };
  EXPECT_EQ(made, expected);
  CCtrCreator creator(owner_.get(), &pageData_);
  EXPECT_EQ(creator.CreateControl("CMB_T093_NotThere", page->GetWindow(), "TAB_T093_Factory", 0), nullptr);
  ClosePage(page);
}

}  // namespace
}  // namespace sheetui
