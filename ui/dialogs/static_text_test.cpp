#include "ui/dialogs/static_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;
using testing::PageTest;
using testing::TestPage;

class StaticTextTest : public PageTest {
 protected:
  static LONG WeightOf(HWND window) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    if (!font || GetObjectW(font, sizeof logFont, &logFont) == 0) return -1;
    return logFont.lfWeight;
  }
  static HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }
  // A refresh of `page` as a change posts it, run by the message loop.
  void Refresh(TestPage& page) {
    PostMessageW(page.GetWindow(), kMsgRefresh, 0, 0);
    PumpMessages();
  }
  size_t SetTextsTo(HWND window) {
    size_t count = 0;
    for (const auto& m : sys_->uiScript().Trace())
      if (m.window == window && m.message == WM_SETTEXT && m.kind == MessageKind::Sent) ++count;
    return count;
  }
};

// The test tab makes one object per static text whose feature the model
// knows, each with its text; the two others are hidden and dropped.
TEST_F(StaticTextTest, TheTestTabShowsEachKindOfStaticText) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  const long before = CCtrlBase::LiveControlCount();
  auto page = OpenPage("TAB_T090_Test", true, testing::kProbes);
  ASSERT_NE(page->GetWindow(), nullptr);
  EXPECT_EQ(page->GetControlCount(), 6u);
  EXPECT_EQ(CCtrlBase::LiveControlCount(), before + 6);
  const std::pair<int, std::u16string> texts[] = {
      {901, u"Group"},                // the group's frame
      {902, u"&Label text"},          // the variant for ST_T090_Label
      {903, u"Tit&le:"},              // the title suffix, string 3
      {904, u"A matte finish."},      // the current option's description
      {905, u"Template text"},        // a static control keeps the template's
      {906, u"unknown"},              // dropped, untouched
      {907, u"unbound"},              // dropped, untouched
      {908, u"Print Position (&P)"},  // a plain text
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(ItemText(*page, id), text) << id;
  for (int id : {901, 902, 903, 904, 905, 908}) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->GetWindow(), id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page->GetWindow(), id))) << id;
  }
  for (int id : {906, 907}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(page->GetWindow(), id))) << id;
  // The order of creation: groups first, then the texts by layout type.
  std::vector<std::string> names;
  for (size_t i = 0; i < page->GetControlCount(); ++i) names.push_back(page->GetControl(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"ST_T090_Group", "ST_T090_Label", "ST_T090_PrintPosition",
                                             "ST_T090_Title", "ST_T090_Description", "ST_T090_Control"}));
  EXPECT_NE(dynamic_cast<CStaticTextWithGroup*>(page->GetControl(0)), nullptr);
  EXPECT_NE(dynamic_cast<CStaticTextTitle*>(page->GetControl(3)), nullptr);
  EXPECT_NE(dynamic_cast<CStaticTextDescription*>(page->GetControl(4)), nullptr);
  EXPECT_NE(dynamic_cast<CStaticControl*>(page->GetControl(5)), nullptr);
  ClosePage(page);
  EXPECT_EQ(CCtrlBase::LiveControlCount(), before);
}

TEST_F(StaticTextTest, GroupsAndTitlesShareOneBoldFontThatGoesWithTheLastControl) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  const size_t fonts = sys_->display().LiveFonts();
  const size_t windows = compat::testing::LiveWindows();
  auto page = OpenPage("TAB_T090_Test");
  const HWND group = GetDlgItem(page->GetWindow(), 901);
  const HWND title = GetDlgItem(page->GetWindow(), 903);
  const HWND label = GetDlgItem(page->GetWindow(), 902);
  EXPECT_EQ(WeightOf(group), 700);
  EXPECT_EQ(FontOf(group), FontOf(title));
  EXPECT_NE(WeightOf(label), 700);  // a plain text keeps the dialog's font
  EXPECT_NE(WeightOf(GetDlgItem(page->GetWindow(), 904)), 700);
  EXPECT_TRUE(CCtrlBase::HasBoldTitleFont());
  // A second page shares the font.
  auto second = OpenPage("TAB_T090_Test");
  EXPECT_EQ(FontOf(GetDlgItem(second->GetWindow(), 901)), FontOf(group));
  ClosePage(second);
  EXPECT_TRUE(CCtrlBase::HasBoldTitleFont());
  ClosePage(page);
  EXPECT_FALSE(CCtrlBase::HasBoldTitleFont());
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
  // The owner window stays, with the tooltips it owns (they go with it).
  EXPECT_EQ(compat::testing::LiveWindows(), windows + 3);
  // The next bold title makes a new font.
  auto third = OpenPage("TAB_T090_Test");
  EXPECT_EQ(WeightOf(GetDlgItem(third->GetWindow(), 901)), 700);
  ClosePage(third);
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
}

TEST_F(StaticTextTest, NonBoldTitlesMakeNoFont) {
  ASSERT_NO_FATAL_FAILURE(LoadPages("*SetTitleFont_NonBold: True\n"));
  auto page = OpenPage("TAB_T090_Test");
  EXPECT_NE(WeightOf(GetDlgItem(page->GetWindow(), 901)), 700);
  EXPECT_EQ(FontOf(GetDlgItem(page->GetWindow(), 901)), FontOf(GetDlgItem(page->GetWindow(), 902)));
  EXPECT_FALSE(CCtrlBase::HasBoldTitleFont());
  ClosePage(page);
}

TEST_F(StaticTextTest, ATextIsRewrittenOnlyWhenItChangesButItsStateFollows) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  auto page = OpenPage("TAB_T090_Test");
  const HWND label = GetDlgItem(page->GetWindow(), 902);
  const size_t written = SetTextsTo(label);
  EXPECT_EQ(written, 1u);
  Refresh(*page);
  EXPECT_EQ(SetTextsTo(label), written);
  // Without permission the same refresh disables the text.
  owner_->SetPermission(false);
  Refresh(*page);
  EXPECT_EQ(SetTextsTo(label), written);
  EXPECT_FALSE(IsWindowEnabled(label));
  EXPECT_TRUE(IsWindowVisible(label));
  ClosePage(page);
}

TEST_F(StaticTextTest, TheDescriptionFollowsTheCurrentOption) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  auto page = OpenPage("TAB_T090_Test");
  const std::pair<const char*, std::u16string> cases[] = {
      {"Gloss", u"A glossy finish."}, {"Plain", u""}, {"Matte", u"A matte finish."}};
  for (const auto& [option, text] : cases) {
    ASSERT_EQ(pageData_.SetCurrentOption("Finish", option), S_OK);
    Refresh(*page);
    EXPECT_EQ(ItemText(*page, 904), text) << option;
  }
  ClosePage(page);
}

TEST_F(StaticTextTest, TheUnitsTextNamesTheCurrentUnit) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  auto page = OpenPage("TAB_T091_Extra", false);
  page->AddControl(std::make_unique<CStaticText_Units>(owner_.get(), &pageData_, page->GetWindow(), "ST_T091_Units",
                                                       "TAB_T091_Extra", 0));
  ASSERT_EQ(page->GetControlCount(), 1u);
  const std::pair<const char*, std::u16string> cases[] = {
      {"Millimeter", u"mm"}, {"Inches", u"inch"}, {"Point", u"pt"}, {"Pica", u""}};
  for (const auto& [unit, text] : cases) {
    ASSERT_EQ(pageData_.SetCurrentOption("Units", unit), S_OK);
    Refresh(*page);
    EXPECT_EQ(ItemText(*page, 909), text) << unit;
  }
  ClosePage(page);
}

TEST_F(StaticTextTest, AnInformationTextStaysEnabledWithoutPermission) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  owner_->SetPermission(false);
  auto page = OpenPage("TAB_T091_Extra", false);
  page->AddControl(std::make_unique<CStaticText_Info>(owner_.get(), &pageData_, page->GetWindow(), "ST_T091_Info",
                                                      "TAB_T091_Extra", 0));
  page->AddControl(std::make_unique<CStaticText>(owner_.get(), &pageData_, page->GetWindow(), "ST_T091_Plain",
                                                 "TAB_T091_Extra", 0));
  Refresh(*page);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page->GetWindow(), 910)));
  EXPECT_EQ(ItemText(*page, 910), u"Information");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->GetWindow(), 902)));
  ClosePage(page);
}

// Each page of the sample's sheets shows its texts from the layout
// module, with its other controls (combo boxes, a check box, a radio
// group); the push button and the edit box, whose classes come later, are
// not made yet.
TEST_F(StaticTextTest, TheSamplesPagesShowTheirTexts) {
  ASSERT_NO_FATAL_FAILURE(LoadPages());
  struct Case {
    const char* page;
    size_t controls;
    std::vector<std::pair<int, std::u16string>> texts;
    int bold;  // the item with the bold group font, 0 for none
  };
  const Case cases[] = {
      // The basic tab's More, Paper Menu, Margin Shift and Paper Guide
      // buttons, the dialog's owner name and copy count, the favorites combo
      // and its three save and load buttons and the Edit Settings button are
      // controls too.
      {"TAB_T002_Basic", 15, {{1000, u"Paper"}, {1010, u"These settings apply to this document."}}, 1000},
      // The radio group, the resolution list, the orientation's picture,
      // the finishing preview with its staple and mixed-size lists, and the
      // margins and trimmer buttons.
      {"TAB_T004_Layout", 8, {}, 0},
      // The model name, the description and the device-information button.
      {"TAB_T005_Device", 3, {{1300, u"KP Sample 3000"}, {1301, u"A printer with two trays and two-sided printing."}}, 0},
      {"DLG_D004_MoreSettings", 3, {{1200, u"The owner name is printed on the banner page."}}, 0},
      // The unit buttons, the two shifts and their unit texts, in the
      // sample's default unit.
      {"DLG_D028_MarginShift", 5, {{1407, u"inch"}, {1411, u"inch"}}, 0},
      // The trimming switch, the width, its range text (of A3, in the
      // sample's default unit) and the unit buttons.
      {"DLG_D059_TrimmerSquareFold", 4, {{5905, u"(7.09 to 8.27 in)"}}, 0},
  };
  const long before = CCtrlBase::LiveControlCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    auto page = OpenPage(c.page);
    ASSERT_NE(page->GetWindow(), nullptr);
    EXPECT_EQ(page->GetControlCount(), c.controls);
    for (const auto& [id, text] : c.texts) {
      EXPECT_EQ(ItemText(*page, id), text) << id;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page->GetWindow(), id))) << id;
    }
    if (c.bold) {
      EXPECT_EQ(WeightOf(GetDlgItem(page->GetWindow(), c.bold)), 700);
    }
    ClosePage(page);
  }
  EXPECT_EQ(CCtrlBase::LiveControlCount(), before);
}

}  // namespace
}  // namespace sheetui
