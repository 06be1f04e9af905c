#include "ui/entry/dsp_creator.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/entry/named_pages.h"
#include "ui/testing/sheet_fixture.h"
#include "ui/testing/tree_page_fixture.h"

namespace sheetui {
namespace {

// The class of an object, as "sheetui::CDspTab".
template <class T>
std::string ClassOf(const T& object) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : typeid(object).name();
  std::free(name);
  return text;
}

// A layout item of `keyword` for each name of a factory's table, over the
// sheets' templates, and a few names of the tests' own.
std::string LayoutOfTheTables() {
  std::string text;
  const auto item = [&](const char* keyword, const std::string& name, int resource) {
    text += std::string(keyword) + " " + name + "\n{\n    *Resource: RESDLL.SheetRes." + std::to_string(resource) +
            "\n}\n";
  };
  for (const NamedPageClass& row : TabClasses()) item("*Tab:", row.name, 950);
  for (const NamedPageClass& row : DialogClasses()) item("*Dialog:", row.name, 960);
  for (const NamedCustomPageClass& row : CustomPageClasses()) item("*PropPage:", row.name, 950);
  item("*Dialog:", "DLG_D032_InstallableOptions", 960);
  item("*Tab:", "TAB_T099_Plain", 950);
  item("*Dialog:", "TAB_T098_ADialog", 960);
  item("*PropPage:", "CTAB_C099_Plain", 950);
  item("*Tab:", "CTAB_C098_ATab", 950);
  item("*PropSheet:", "DLG_D099_Sheet", 950);
  return text;
}

class DspCreatorTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets(LayoutOfTheTables())); }
};

// Every name of the tables: a class that is built makes its object; one
// that is not yet is served by the generic object of the item's type.
TEST_F(DspCreatorTest, EveryNameOfTheTablesMakesItsClassOrTheGenericOne) {
  for (const NamedPageClass& row : TabClasses()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDspBase> made = CreateTabByName(owner_.get(), &data_, true, row.name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), row.name);
    EXPECT_EQ(ClassOf(*made), row.make ? std::string("sheetui::") + row.className : "sheetui::CDspTab");
  }
  for (const NamedPageClass& row : DialogClasses()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, row.name);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CDspDlg*>(made.get()), nullptr);
    EXPECT_EQ(ClassOf(*made), row.make ? std::string("sheetui::") + row.className : "sheetui::CDspDlg");
  }
  for (const NamedCustomPageClass& row : CustomPageClasses()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDspPropPage> made = CreateCustomPageByName(owner_.get(), &data_, true, row.name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ClassOf(*made), row.make ? std::string("sheetui::") + row.className : "sheetui::CDspPropPage");
  }
}

// The rows that the factories' callers rely on, as the names are written,
// and the classes made here.
TEST_F(DspCreatorTest, TheTablesHoldTheClassesOfTheirNames) {
  const struct Case {
    bool tab;
    const char* name;
    const char* className;
    bool built;
  } cases[] = {
      {true, "TAB_T003_PaperOutput", "CTabPaperOutput", true},
      {true, "TAB_T013_Basic", "CTabBasic", true},
      {true, "TAB_T001_Configuration", "CTabConfiguration", true},
      {true, "TAB_T007_Advanced", "CDspAdvanced", true},
      {true, "TAB_T008_AdvancedConfiguration", "CDspAdvancedConfiguration", true},
      {true, "TAB_T010_SpecialPages", "CTabSepcialPage", true},
      {true, "TAB_T012_Fax", "CTabFax", true},
      {true, "TAB_T019_General", "CTabGeneral", true},
      {false, "DLG_D009_TransparencySeparators", "CDlgTransparencySeparators", true},
      {false, "DLG_D060_TransparencySeparators", "CDlgTransparencySeparators", true},
      {false, "DLG_D018_SaveSetting", "CDlgSaveSetting", true},
      {false, "DLG_D019_LoadSetting", "CDlgLoadSetting", true},
      {false, "DLG_D058_SaveSetting", "CDlgFavoriteSaveSetting", true},
      {false, "DLG_D026_EditWatermark", "CDlgEditWatermark", true},
      {false, "DLG_D016_BookletCreation", "CDlgBookletCreation", true},
      {false, "DLG_D025_BookletFinishing", "CDlgBookletCreation", true},
      {false, "DLG_D061_PosterBookletWithTrimmer_Creep", "CDlgPosterBooklet", true},
      {false, "DLG_D066_AdvancedTraySelection", "CDlgAdvancedTraySelection", true},
      {false, "DLG_D014_FoldingWithTrimmer", "CDlgFolding", true},
      {false, "DLG_D059_TrimmerSquareFold", "CDlgTrimmerSquareFold", true},
      {false, "DLG_D008_SeparatorsCovers", "CDlgSeparatorsCovers", true},
      {false, "DLG_D010_MixedSizeSettings", "CDlgMixedSizeSettings", true},
      {false, "DLG_D010_MixedSizeSettings_Second", "CDlgMixedSizeSettings", true},
      {false, "DLG_D052_CustomForm", "CDlgCustomForm", true},
      {false, "DLG_D093_PublicMailBox", "CDlgPublicMailbox", true},
      // The installable-options name without its prefix is the paper-size
      // dialog's.
      {false, "D032_InstallableOptions", "CDlgSpecifyPaperSize", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NamedPageClass* row = FindNamedClass(c.tab ? TabClasses() : DialogClasses(), c.name);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->className, c.className);
    EXPECT_EQ(row->make != nullptr, c.built);
  }
  EXPECT_EQ(FindNamedClass(DialogClasses(), "DLG_D032_InstallableOptions"), nullptr);
  EXPECT_EQ(FindNamedClass(DialogClasses(), "dlg_d018_savesetting"), nullptr);
  EXPECT_EQ(FindNamedClass(TabClasses(), "DLG_D018_SaveSetting"), nullptr);
  EXPECT_STREQ(CustomPageClasses()[0].name, "CTAB_C002_ProFileSettings");
  EXPECT_STREQ(CustomPageClasses()[1].className, "CPropPageEdgeErase");
  // One row per name in each table.
  for (auto table : {TabClasses(), DialogClasses()}) {
    std::set<std::string> names;
    for (const NamedPageClass& row : table) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  }
}

// A name of no table is decided by its layout type: 1 a tab, 2 a dialog,
// 3 a sheet with its pages, 4 a custom page; any other type, or a name the
// layout data does not hold, gives nothing.
TEST_F(DspCreatorTest, OtherNamesFallBackByTheirLayoutType) {
  const struct Case {
    const char* name;
    const char* tab;
    const char* dialog;
    const char* page;
  } cases[] = {
      {"TAB_T099_Plain", "sheetui::CDspTab", nullptr, nullptr},
      {"TAB_T098_ADialog", nullptr, "sheetui::CDspDlg", nullptr},
      {"DLG_D032_InstallableOptions", nullptr, "sheetui::CDspDlg", nullptr},
      {"DLG_D099_Sheet", nullptr, "sheetui::CDspPropSheet", nullptr},
      {"DLG_D095_Sheet", nullptr, "sheetui::CDspPropSheet", nullptr},
      {"CTAB_C099_Plain", nullptr, nullptr, "sheetui::CDspPropPage"},
      {"CTAB_C098_ATab", "sheetui::CDspTab", nullptr, nullptr},
      {"ST_T092_Probe1", nullptr, nullptr, nullptr},
      {"DLG_D099_Missing", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDspBase> tab = CreateTabByName(owner_.get(), &data_, false, c.name);
    EXPECT_EQ(tab ? ClassOf(*tab) : "none", c.tab ? c.tab : "none");
    if (tab) {
      EXPECT_FALSE(tab->GetPropertyKind());
    }
    std::unique_ptr<CDspBase> dialog = CreateDialogByName(owner_.get(), &data_, true, c.name);
    EXPECT_EQ(dialog ? ClassOf(*dialog) : "none", c.dialog ? c.dialog : "none");
    if (dialog) {
      EXPECT_TRUE(dialog->GetPropertyKind());
    }
    std::unique_ptr<CDspPropPage> page = CreateCustomPageByName(owner_.get(), &data_, true, c.name);
    EXPECT_EQ(page ? ClassOf(*page) : "none", c.page ? c.page : "none");
  }
  // The sheet is made with its pages.
  std::unique_ptr<CDspBase> sheet = CreateDialogByName(owner_.get(), &data_, true, "DLG_D095_Sheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(static_cast<CDspPropSheet*>(sheet.get())->GetPageCount(), 2u);
  // Without a data manager nothing is made.
  EXPECT_EQ(CreateTabByName(owner_.get(), nullptr, true, "TAB_T099_Plain"), nullptr);
  EXPECT_EQ(CreateDialogByName(owner_.get(), nullptr, true, "DLG_D094_Options"), nullptr);
  EXPECT_EQ(CreateCustomPageByName(owner_.get(), nullptr, true, "CTAB_C099_Plain"), nullptr);
}

// The document events reach the factories through a creator of their own.
TEST_F(DspCreatorTest, TheCreatorMakesWhatTheFactoriesMake) {
  const CDspCreator creator;
  std::unique_ptr<CDspBase> tab = creator.CreateTabByName(owner_.get(), &data_, true, "TAB_T012_Fax");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(ClassOf(*tab), "sheetui::CTabFax");
  std::unique_ptr<CDspBase> dialog = creator.CreateDialogByName(owner_.get(), &data_, true, "DLG_D094_Options");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ClassOf(*dialog), "sheetui::CDspDlg");
  EXPECT_NE(creator.CreateCustomPageByName(owner_.get(), &data_, true, "CTAB_C099_Plain"), nullptr);
}

// A model whose layout lacks a named page: its class is not made (the page
// base cannot read its item), and nothing is thrown at the caller.
class DspCreatorWithoutTheNamesTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets()); }
};

TEST_F(DspCreatorWithoutTheNamesTest, ANamedClassWithoutItsLayoutItemIsNotMade) {
  EXPECT_EQ(CreateTabByName(owner_.get(), &data_, true, "TAB_T012_Fax"), nullptr);
  EXPECT_EQ(CreateDialogByName(owner_.get(), &data_, true, "DLG_D009_TransparencySeparators"), nullptr);
  EXPECT_EQ(CreateDialogByName(owner_.get(), &data_, true, "DLG_D025_BookletFinishing"), nullptr);
  EXPECT_EQ(CreateCustomPageByName(owner_.get(), &data_, true, "CTAB_C004_EdgeErase"), nullptr);
}

// The factory's step after a named tab was made: a tree page builds its
// items; one whose layout item is missing is no tab; other pages pass.
class DspCreatorTreeTest : public testing::TreePageTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadTree()); }
};

TEST_F(DspCreatorTreeTest, ATreePageBuildsItsItemsAsItIsMade) {
  std::unique_ptr<CDspBase> made =
      PrepareTreeTab(std::make_unique<testing::TestTreeTab>(owner_.get(), &data_, "TAB_T094_Tree", true));
  auto* tree = dynamic_cast<CDspTreeTab*>(made.get());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetTabTitle(), u"Tree Tab");
  EXPECT_FALSE(tree->GetOptItems().empty());

  EXPECT_EQ(PrepareTreeTab(std::make_unique<testing::TestTreeTab>(owner_.get(), &data_, "TAB_T099_Missing", true)),
            nullptr);

  auto plain = std::make_unique<CDspTab>(owner_.get(), &data_, "TAB_T092_Sheet", true);
  CDspBase* kept = plain.get();
  EXPECT_EQ(PrepareTreeTab(std::move(plain)).get(), kept);
  EXPECT_EQ(PrepareTreeTab(nullptr), nullptr);
}

}  // namespace
}  // namespace sheetui
