// The trim width: the transform between the amount trimmed and the
// finished width, its display information, the fields and texts of the
// sample's trimmer dialog and of the folding and poster dialogs, the
// trimming check box's paper rule, and the trimmer dialog's OK.
#include "ui/paper/trim_width.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/ui_script.h"
#include "framework/testing/cst_fixture.h"
#include "ui/entry/data_mgr.h"
#include "ui/entry/dsp_creator.h"
#include "ui/paper/trimmer_dialog.h"
#include "ui/testing/margins_fixture.h"

namespace sheetui {
namespace {

using testing::MarginItems;

class TrimWidthTest : public testing::MarginsPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing::MarginsPageTest::SetUp());
    SetOption("DecimalComma", ".");
    TrimOn("A3");
  }
  // Trimming on, the booklet's paper `paper` (through "StandardPaperSize").
  void TrimOn(const std::string& paper) {
    SetOption("BookletTrim", "On");
    SetOption("StandardPaperSize", "PaperSize");
    SetOption("PaperSize", paper);
  }
  std::vector<compat::MessageBoxRecord> Shown() { return Boxes(); }
};

// A3 is 420 mm long: half of it less the amount trimmed, either way.
TEST_F(TrimWidthTest, TheTransformIsHalfTheLongEdgeLessTheValue) {
  struct Case {
    const char* trim;
    const char* paper;
    const char* recorded;
    int32_t value;
    int32_t expected;
  } cases[] = {
      {"On", "A3", "0", 100, 2000},
      {"On", "A3", "0", 2000, 100},
      {"On", "A3", "0", 0, 2100},
      {"On", "A3", "0", 2500, -400},
      {"On", "A4", "0", 100, 1385},       // 297 mm: 1485
      {"On", "Postcard", "0", 0, 740},    // 148 mm, the longer side
      {"Off", "A4", "4201", 100, 2000},   // the recorded edge, halved and truncated
      {"Off", "A3", "0", 100, -100},      // nothing recorded
      {"On", "A3", "0", INT32_MIN, INT32_MAX},  // kept within 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trim) + " " + c.paper + " " + std::to_string(c.value));
    TrimOn(c.paper);
    SetOption("BookletTrim", c.trim);
    SetOption("TrimWidthLongEdgeSize", c.recorded);
    EXPECT_EQ(GetMaxTrimWidth(c.value, &pageData_), c.expected);
    // Its own inverse.
    if (c.value != INT32_MIN) EXPECT_EQ(GetMaxTrimWidth(GetMaxTrimWidth(c.value, &pageData_), &pageData_), c.value);
  }
  // A paper setting that cannot be read gives no long edge.
  SetOption("BookletTrim", "On");
  SetOption("StandardPaperSize", "NoSuchSetting");
  EXPECT_EQ(GetMaxTrimWidth(100, &pageData_), 0);
  SetOption("StandardPaperSize", "");
  EXPECT_EQ(GetMaxTrimWidth(100, &pageData_), 0);
  EXPECT_EQ(GetMaxTrimWidth(100, nullptr), 0);
}

class TrimModelTest : public Kppf::testing::CstModelTest {};

// A model without the trimming switch, or without the recorded edge.
TEST_F(TrimModelTest, WithoutTheSwitchOrTheRecordedEdgeThereIsNoLongEdge) {
  {
    Kppf::testing::DescriptionBuilder description;
    description.Feature("TrimWidthLongEdgeSize", {}, "4200");
    ASSERT_NO_FATAL_FAILURE(Start(description));
    CDataMgr data;
    data.SetDeviceModelMgr(&Manager());
    EXPECT_EQ(GetMaxTrimWidth(100, &data), 0);
  }
  {
    Kppf::testing::DescriptionBuilder description;
    description.Feature("BookletTrim", {"Off", "On"}, "Off");
    ASSERT_NO_FATAL_FAILURE(Start(description));
    CDataMgr data;
    data.SetDeviceModelMgr(&Manager());
    EXPECT_EQ(GetMaxTrimWidth(100, &data), 0);
  }
  {
    Kppf::testing::DescriptionBuilder description;
    description.Feature("BookletTrim", {"Off", "On"}, "Off");
    description.Feature("TrimWidthLongEdgeSize", {}, "3001");
    ASSERT_NO_FATAL_FAILURE(Start(description));
    CDataMgr data;
    data.SetDeviceModelMgr(&Manager());
    EXPECT_EQ(GetMaxTrimWidth(100, &data), 1400);
  }
}

TEST_F(TrimWidthTest, TheDisplayInformationHoldsTheFinishedWidth) {
  SetOption("TrimWidth", "100");
  CDspInfo_TrimWidth info(&pageData_, nullptr);
  info.Update("TrimWidth");
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetValue(), 2000);
  EXPECT_FALSE(info.SyncFromModel());
  // "*MinValue:" 0 and "*MaxValue:" 300.
  EXPECT_EQ(info.GetMinValue(), 1800);
  EXPECT_EQ(info.GetMaxValue(), 2100);
  info.SetValue(1950);
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_EQ(CurrentInt("TrimWidth"), 150);
  EXPECT_FALSE(info.ApplyToModel());
  EXPECT_EQ(CurrentInt("TrimWidth"), 150);
}

TEST_F(TrimWidthTest, TheTrimmerDialogShowsTheWidthAndItsRange) {
  SetOption("TrimWidth", "100");
  ASSERT_NO_FATAL_FAILURE(Open("DLG_D059_TrimmerSquareFold"));
  auto* width = Control<CSpinEditBox_TrimWidth>("SPN_D059_TrimWidth");
  ASSERT_NE(width, nullptr);
  EXPECT_NE(dynamic_cast<CDspInfo_TrimWidth*>(width->GetDspInfo()), nullptr);
  EXPECT_NE(Control<CStaticText_DisplayTrimWidth>("TXT_D059_DisplayTrimWidth"), nullptr);
  EXPECT_NE(Control<CCheckBox_TrimWidth>("CHK_D059_BookletTrim"), nullptr);
  EXPECT_EQ(Text(MarginItems::kTrimWidth), u"200.0");
  EXPECT_EQ(Text(MarginItems::kTrimRange), u"(180.0 to 210.0 mm)");

  // Typing 195 trims 15 mm.
  ASSERT_NO_FATAL_FAILURE(Retype(MarginItems::kTrimWidth, u"195"));
  ASSERT_NO_FATAL_FAILURE(FocusOn(MarginItems::kTrimCheck));
  Pump();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CurrentInt("TrimWidth"), 150);

  // Inches: hundredths with two decimals, the separator of the user's.
  struct Case {
    const char* separator;
    std::u16string range;
  } cases[] = {{".", u"(7.09 to 8.27 in)"}, {",", u"(7,09 to 8,27 in)"}, {"", u"(7.09 to 8.27 in)"}};
  SetOption("Units", "Inches");
  for (const Case& c : cases) {
    SetOption("DecimalComma", c.separator);
    RefreshAll();
    EXPECT_EQ(Text(MarginItems::kTrimRange), c.range) << c.separator;
  }
}

// Out of range: the range message titled by the field's title up to its
// range and its line break, with the range as decimal texts.
TEST_F(TrimWidthTest, TheRangeMessageIsTitledByTheFirstLineBeforeTheRange) {
  SetOption("TitledTrimWidth", "100");
  ASSERT_NO_FATAL_FAILURE(Open("TAB_T098_Trim"));
  auto* titled = Control<CSpinEditBox_TrimWidth>("SPN_D061_TrimWidth");
  ASSERT_NE(titled, nullptr);
  EXPECT_EQ(titled->TrimRangeTitle(), u"Finished Width ");
  ASSERT_NO_FATAL_FAILURE(Retype(985, u"250"));
  ASSERT_NO_FATAL_FAILURE(FocusOn(981));
  Pump();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Value Out of Range");
  EXPECT_EQ(Boxes()[0].text, u"Finished Width : enter a number from 180.0 to 210.0.");
  EXPECT_EQ(CurrentInt("TitledTrimWidth"), 100);
  EXPECT_EQ(Text(985), u"200.0");

  // A title without either keeps all of it.
  auto* plain = Control<CSpinEditBox_TrimWidth>("SPN_D014_TrimWidth");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->TrimRangeTitle(), u"Width");
}

TEST_F(TrimWidthTest, TheTrimmingSizeShowsTheAmountTrimmedInTheUnit) {
  SetOption("TrimWidth", "125");
  ASSERT_NO_FATAL_FAILURE(Open("TAB_T098_Trim"));
  ASSERT_NE(Control<CStaticText_TrimmingSize>("TXT_D014_TrimmingSize"), nullptr);
  EXPECT_EQ(Text(984), u"Trimmed off: 12.5 mm");
  struct Case {
    const char* units;
    const char* separator;
    std::u16string text;
  } cases[] = {{"Inches", ".", u"Trimmed off: 0.49 \""},
               {"Inches", ",", u"Trimmed off: 0,49 \""},
               {"Millimeter", ",", u"Trimmed off: 12,5 mm"},
               {"Point", ".", u"Trimmed off: 12.5 mm"}};
  for (const Case& c : cases) {
    SetOption("Units", c.units);
    SetOption("DecimalComma", c.separator);
    RefreshAll();
    EXPECT_EQ(Text(984), c.text) << c.units << " " << c.separator;
  }
}

// Ticking the box on a PostScript printer with a paper the trimmer cannot
// take: the booklet goes onto A3, or Tabloid where Letter is the paper.
TEST_F(TrimWidthTest, TrimmingAnUntrimmablePaperOnPostScriptChoosesTheBookletsPaper) {
  struct Case {
    const char* pdl;
    const char* paper;
    DWORD country;
    const char* booklet;
  } cases[] = {
      {"PS", "Postcard", 49, "A3"},
      {"PS", "Postcard", 1, "Tabloid"},
      {"PS", "A4", 49, "A4"},       // trimmable: left alone
      {"PCL", "Postcard", 49, "A4"},  // not PostScript: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.paper + " " + std::to_string(c.country));
    compat::LocaleSettings locale = sys_->locale();
    locale.country = c.country;
    sys_->setLocale(locale);
    SetOption("BookletTrim", "Off");
    SetOption("PDLKind", c.pdl);
    SetOption("PaperSize", c.paper);
    SetOption("BookletOutputPaperSize", "A4");
    ASSERT_NO_FATAL_FAILURE(Open("DLG_D059_TrimmerSquareFold"));
    ASSERT_TRUE(compat::testing::user::Click(Item(MarginItems::kTrimCheck)));
    Pump();
    EXPECT_EQ(Current("BookletTrim"), "On");
    EXPECT_EQ(Current("BookletOutputPaperSize"), c.booklet);
    ASSERT_TRUE(compat::testing::user::Click(Item(MarginItems::kTrimCheck)));
    Pump();
    EXPECT_EQ(Current("BookletTrim"), "Off");
    EXPECT_EQ(Current("BookletOutputPaperSize"), c.booklet);
  }
}

// The dialog marks itself open while it exists; OK with trimming on
// records the booklet paper's long edge, with trimming off nothing.
TEST_F(TrimWidthTest, OkWithTrimmingOnRecordsTheLongEdge) {
  struct Case {
    const char* trim;
    const char* paper;
    int32_t recorded;
  } cases[] = {{"On", "A3", 4200}, {"On", "A4", 2970}, {"Off", "A3", 1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trim) + " " + c.paper);
    TrimOn(c.paper);
    SetOption("BookletTrim", c.trim);
    SetOption("TrimWidthLongEdgeSize", "1234");
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &pageData_, true, "DLG_D059_TrimmerSquareFold");
    auto* dialog = dynamic_cast<CDlgTrimmerSquareFold*>(made.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Current("IsOpenTrimmerSquareFoldDialog"), "False");
    dialog->SetParentInfo(OwnerWindow());
    std::string whileOpen;
    sys_->uiScript().QueueAnswer(compat::testing::ModalScript::Dialog(259)
                                     .Do("read the marker",
                                         [&](HWND) { whileOpen = Current("IsOpenTrimmerSquareFoldDialog"); })
                                     .PressOK());
    EXPECT_EQ(dialog->Open(), IDOK);
    EXPECT_EQ(whileOpen, "True");
    EXPECT_EQ(CurrentInt("TrimWidthLongEdgeSize"), c.recorded);
    EXPECT_EQ(Current("IsOpenTrimmerSquareFoldDialog"), "True");
    made.reset();
    EXPECT_EQ(Current("IsOpenTrimmerSquareFoldDialog"), "False");
  }
}

// A field that refuses its entry keeps the dialog open, and nothing is
// recorded.
TEST_F(TrimWidthTest, OkStaysOpenWhileTheWidthIsRefused) {
  SetOption("TrimWidthLongEdgeSize", "1234");
  std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &pageData_, true, "DLG_D059_TrimmerSquareFold");
  auto* dialog = dynamic_cast<CDlgTrimmerSquareFold*>(made.get());
  ASSERT_NE(dialog, nullptr);
  dialog->SetParentInfo(OwnerWindow());
  sys_->messageBoxes().QueueReply(IDOK);
  sys_->uiScript().QueueAnswer(compat::testing::ModalScript::Dialog(259)
                                   .Do("type a width out of range",
                                       [](HWND window) { SetDlgItemTextW(window, MarginItems::kTrimWidth, u"300"); })
                                   .PressOK()
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Value Out of Range");
  EXPECT_EQ(CurrentInt("TrimWidthLongEdgeSize"), 1234);
}

}  // namespace
}  // namespace sheetui
