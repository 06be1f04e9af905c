#include "ui/dialogs/dsp_prop_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/activation_context.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;

class DspPropSheetTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets()); }

  // The sheet as the dialog factory makes it, owned by the owner window.
  std::unique_ptr<CDspPropSheet> Sheet() {
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, "DLG_D095_Sheet");
    auto* sheet = dynamic_cast<CDspPropSheet*>(made.get());
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return nullptr;
    made.release();
    sheet->SetParentInfo(OwnerWindow());
    return std::unique_ptr<CDspPropSheet>(sheet);
  }
};

// The pages are the items below the sheet that the custom-page factory
// makes pages of: the dialog listed before them is none.
TEST_F(DspPropSheetTest, TheSheetHasThePagesOfItsLayout) {
  auto sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetPageCount(), 2u);
  EXPECT_EQ(sheet->GetPage(0)->GetName(), "CTAB_C090_First");
  EXPECT_EQ(sheet->GetPage(1)->GetName(), "CTAB_C091_Second");
  EXPECT_EQ(sheet->GetPage(2), nullptr);
  EXPECT_EQ(sheet->GetStartPage(), 0u);
}

// The start page is the named page's place among the pages; a name that is
// no page's starts at the first.
TEST_F(DspPropSheetTest, TheStartPageIsCountedOverThePages) {
  auto sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  struct Case {
    const char* name;
    uint32_t start;
  } cases[] = {{"CTAB_C091_Second", 1}, {"CTAB_C090_First", 0}, {"CTAB_C099_Missing", 0}, {"DLG_D096_Inner", 0}};
  for (const Case& c : cases) {
    sheet->SelectStartPage("CTAB_C091_Second");
    sheet->SelectStartPage(c.name);
    EXPECT_EQ(sheet->GetStartPage(), c.start) << c.name;
  }
}

// Open shows the pages in order from the start page, with the sheet's
// title, inside the module's activation context; OK applies (IDOK), Cancel
// does not (IDCANCEL).
TEST_F(DspPropSheetTest, OpenRunsThePagesFromTheStartPage) {
  auto sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  sheet->SelectStartPage("CTAB_C091_Second");
  HWND shown = nullptr;
  size_t active = 0;
  sys_->uiScript().QueueAnswer(ModalScript::Sheet(u"Sheet")
                                   .Do("look",
                                       [&](HWND page) {
                                         shown = page;
                                         active = sys_->activationContexts().ActiveDepth();
                                       })
                                   .PressOK());
  EXPECT_EQ(sheet->Open(), IDOK);
  EXPECT_EQ(shown, sheet->GetPage(1)->GetWindow());
  EXPECT_EQ(active, 1u);
  auto modals = sys_->uiScript().Modals();
  ASSERT_EQ(modals.size(), 1u);
  ASSERT_EQ(modals[0].pages.size(), 2u);
  EXPECT_EQ(modals[0].pages[0].title, u"First");
  EXPECT_EQ(modals[0].pages[1].title, u"Second");
  EXPECT_FALSE(modals[0].pages[0].made);
  EXPECT_TRUE(modals[0].pages[1].made);

  sys_->uiScript().QueueAnswer(ModalScript::Sheet(u"Sheet").PressCancel());
  EXPECT_EQ(sheet->Open(), IDCANCEL);
  EXPECT_EQ(sys_->activationContexts().ActiveDepth(), 0u);
}

// A sheet that cannot be shown (its page has no template) changed
// nothing: it answers IDCANCEL, not OK.
TEST_F(DspPropSheetTest, ASheetThatCannotBeShownIsNoOk) {
  std::unique_ptr<CDspBase> broken = CreateDialogByName(owner_.get(), &data_, true, "DLG_D098_Broken");
  auto* sheet = dynamic_cast<CDspPropSheet*>(broken.get());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetPageCount(), 1u);
  EXPECT_EQ(sheet->Open(), IDCANCEL);
  EXPECT_TRUE(sys_->uiScript().Modals().empty());
}

// The factories by layout type: sheets and dialogs from the dialog factory,
// tabs from the tab factory, pages from the custom-page factory; a name of
// another type, or none the layout holds, gives nothing.
TEST_F(DspPropSheetTest, TheFactoriesMakeTheGenericObjectOfTheItemsType) {
  struct Case {
    const char* name;
    const char* tab;
    const char* dialog;
    bool page;
  } cases[] = {
      {"TAB_T092_Sheet", "CDspTab", nullptr, false},
      {"DLG_D094_Options", nullptr, "CDspDlg", false},
      {"DLG_D095_Sheet", nullptr, "CDspPropSheet", false},
      {"CTAB_C090_First", nullptr, nullptr, true},
      {"ST_T092_Probe1", nullptr, nullptr, false},
      {"DLG_D099_Missing", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDspBase> tab = CreateTabByName(owner_.get(), &data_, false, c.name);
    EXPECT_EQ(tab != nullptr, c.tab != nullptr);
    if (tab) {
      EXPECT_NE(dynamic_cast<CDspTab*>(tab.get()), nullptr);
      EXPECT_EQ(dynamic_cast<CDspPropPage*>(tab.get()), nullptr);
      EXPECT_FALSE(tab->GetPropertyKind());
    }
    std::unique_ptr<CDspBase> dialog = CreateDialogByName(owner_.get(), &data_, true, c.name);
    EXPECT_EQ(dialog != nullptr, c.dialog != nullptr);
    if (dialog) {
      EXPECT_NE(dynamic_cast<CDspDlg*>(dialog.get()), nullptr);
      EXPECT_EQ(dynamic_cast<CDspPropSheet*>(dialog.get()) != nullptr, std::string(c.dialog) == "CDspPropSheet");
      EXPECT_TRUE(dialog->GetPropertyKind());
    }
    EXPECT_EQ(CreateCustomPageByName(owner_.get(), &data_, true, c.name) != nullptr, c.page);
  }
}

}  // namespace
}  // namespace sheetui
