// The four margin fields of the sample's margins dialog: the landscape
// mapping, the margin and its opposite measured against the paper (message
// 50), and the paper's own margins while the user's margins are off.
#include "ui/paper/margin_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/model/paper_info.h"
#include "ui/testing/margins_fixture.h"

namespace sheetui {
namespace {

using testing::MarginItems;

TEST(MarginMapping, TurnedPagesEditTheNextSide) {
  struct Case {
    const char* name;
    bool portrait;
    const char* mapped;
  } cases[] = {
      {"MarginsEntry3_Left", true, "MarginsEntry3_Left"},
      {"MarginsEntry3_Left", false, "MarginsEntry3_Bottom"},
      {"MarginsEntry3_Right", false, "MarginsEntry3_Top"},
      {"MarginsEntry3_Top", false, "MarginsEntry3_Left"},
      {"MarginsEntry3_Bottom", false, "MarginsEntry3_Right"},
      {"Margins_Left", false, "Margins_Bottom"},
      {"Margins_Top", true, "Margins_Top"},
      // The keys are looked for in the order Bottom, Left, Right, Top; the
      // name is cut at the first one found.
      {"LeftBottom", false, "LeftRight"},
      {"TopLeft_x", false, "TopBottom"},
      {"PaperSize", false, "PaperSize"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapMarginVariable(c.name, c.portrait), c.mapped) << c.name << (c.portrait ? " portrait" : " landscape");
  }
}

class MarginFieldsTest : public testing::MarginsPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing::MarginsPageTest::SetUp());
    SetOption("SpecifyMargins", "On");
    SetOption("DecimalComma", ".");
    SetOption("MarginsEntryList", "MarginsEntry1_PaperSize");
    SetOption("MarginsEntry1_PaperSize", "A4");  // 210 x 297 mm
  }
  void OpenMargins() { ASSERT_NO_FATAL_FAILURE(Open("DLG_D071_Margins")); }
  CSpinEditBox_PrintMargins* Field(const char* name) { return Control<CSpinEditBox_PrintMargins>(name); }
  // Types `text` into the field `id` and leaves it for the field `next`.
  void TypeAndLeave(int id, const std::u16string& text, int next) {
    ASSERT_NO_FATAL_FAILURE(Retype(id, text));
    ASSERT_NO_FATAL_FAILURE(FocusOn(next));
    Pump();
  }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const auto& box : Boxes()) captions.push_back(box.caption);
    return captions;
  }
};

TEST_F(MarginFieldsTest, TheFactoryMakesEachSideWithItsAxis) {
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  struct Row {
    const char* name;
    const char* axis;
  } rows[] = {{kMarginFieldLeft, "Portrait"},
              {kMarginFieldRight, "Portrait"},
              {kMarginFieldTop, "Landscape"},
              {kMarginFieldBottom, "Landscape"}};
  for (const Row& row : rows) {
    CSpinEditBox_PrintMargins* field = Field(row.name);
    ASSERT_NE(field, nullptr) << row.name;
    EXPECT_EQ(field->GetAxisOrientation(), row.axis);
    EXPECT_EQ(field->GetScale(), 10);
    EXPECT_EQ(field->GetDecimalDigits(), 1);
    EXPECT_NE(dynamic_cast<CDspInfo_Margins*>(field->GetDspInfo()), nullptr);
  }
  EXPECT_NE(dynamic_cast<CSpinEditBox_MarginLeft*>(Field(kMarginFieldLeft)), nullptr);
  EXPECT_NE(dynamic_cast<CSpinEditBox_MarginRight*>(Field(kMarginFieldRight)), nullptr);
  EXPECT_NE(dynamic_cast<CSpinEditBox_MarginTop*>(Field(kMarginFieldTop)), nullptr);
  EXPECT_NE(dynamic_cast<CSpinEditBox_MarginBottom*>(Field(kMarginFieldBottom)), nullptr);
}

// Portrait, A4 (2100 across): 1000 with 1100 reaches the width and is
// refused, once, the old value back and the focus kept; 1000 with 1099 is
// taken.
TEST_F(MarginFieldsTest, APairThatReachesThePaperWidthIsRefusedWithMessage50) {
  SetOption("MarginsEntry1_Left", "250");
  SetOption("MarginsEntry1_Right", "1100");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  EXPECT_EQ(Text(MarginItems::kLeft), u"25.0");
  EXPECT_EQ(Text(MarginItems::kRight), u"110.0");

  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"100", MarginItems::kTop));
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(Boxes()[0].text, u"The margins are too large for the paper. Enter smaller margins.");
  EXPECT_EQ(Text(MarginItems::kLeft), u"25.0");
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 250);
  EXPECT_EQ(GetFocus(), Item(MarginItems::kLeft));
  EXPECT_FALSE(IsMarginMessageOpen());

  SetOption("MarginsEntry1_Right", "1099");
  RefreshAll();
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"100", MarginItems::kTop));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 1000);
  EXPECT_EQ(Text(MarginItems::kLeft), u"100.0");
}

// While message 50 is up the box has the focus: the notifications of the
// fields that lose it on the way do nothing, even for a field whose own
// text would bring up a message. One box for the leave, the flag down
// again after it.
TEST_F(MarginFieldsTest, TheFocusChangesOfMessage50CheckNoField) {
  SetOption("MarginsEntry1_Right", "1100");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  // The right field, holding a text that does not parse, loses the focus
  // to the box.
  const auto rightLosesFocus = [&] {
    SetWindowTextW(Item(MarginItems::kRight), u"abc");
    SendMessageW(page_->GetWindow(), WM_COMMAND, MAKEWPARAM(MarginItems::kRight, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(Item(MarginItems::kRight)));
  };
  std::vector<bool> openWhileShown;
  sys_->messageBoxes().SetOnShow([&](const compat::MessageBoxRecord&) {
    openWhileShown.push_back(IsMarginMessageOpen());
    if (openWhileShown.size() == 1) rightLosesFocus();
  });
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"100", MarginItems::kTop));
  sys_->messageBoxes().SetOnShow(nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(openWhileShown, (std::vector<bool>{true}));
  EXPECT_FALSE(IsMarginMessageOpen());
  EXPECT_EQ(GetFocus(), Item(MarginItems::kLeft));

  // Without a box up the same notification checks the right field: its
  // range message, its value back.
  rightLosesFocus();
  Pump();
  ASSERT_EQ(Captions().size(), 2u);
  EXPECT_NE(Captions()[1], u"Margins");
  EXPECT_EQ(Text(MarginItems::kRight), u"110.0");
}

// Top and bottom are measured against the height (2970).
TEST_F(MarginFieldsTest, TopAndBottomInPortraitAreMeasuredAgainstTheHeight) {
  SetOption("MarginsEntry1_Bottom", "1500");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kTop, u"146.9", MarginItems::kLeft));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CurrentInt("MarginsEntry1_Top"), 1469);
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kTop, u"147", MarginItems::kLeft));
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(CurrentInt("MarginsEntry1_Top"), 1469);
}

// A turned page: the left field edits the bottom margin, measured with the
// top one (the right field's) against the height; the top field edits the
// left margin, measured with the right one against the width. The titles
// keep the fields' own sides.
TEST_F(MarginFieldsTest, InLandscapeEachFieldEditsTheNextSideAgainstTheOtherExtent) {
  SetOption("Orientation", "Landscape");
  SetOption("MarginsEntry1_Bottom", "300");
  SetOption("MarginsEntry1_Top", "1100");
  SetOption("MarginsEntry1_Right", "1100");
  SetOption("MarginsEntry1_Left", "200");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  CSpinEditBox_PrintMargins* left = Field(kMarginFieldLeft);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetDspInfo()->GetFeatureName(), "MarginsEntry1_Bottom");
  EXPECT_EQ(left->GetDspInfo()->GetDisplayText(), u"&Left");
  EXPECT_EQ(Field(kMarginFieldRight)->GetDspInfo()->GetFeatureName(), "MarginsEntry1_Top");
  EXPECT_EQ(Field(kMarginFieldTop)->GetDspInfo()->GetFeatureName(), "MarginsEntry1_Left");
  EXPECT_EQ(Field(kMarginFieldBottom)->GetDspInfo()->GetFeatureName(), "MarginsEntry1_Right");
  EXPECT_EQ(Text(MarginItems::kLeft), u"30.0");   // the bottom margin
  EXPECT_EQ(Text(MarginItems::kTop), u"20.0");    // the left margin

  // 1000 + 1100 reaches the width but not the height: taken.
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"100", MarginItems::kBottom));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CurrentInt("MarginsEntry1_Bottom"), 1000);
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 200);

  // The top field edits the left margin; with the right one (1100) 1000
  // reaches the width.
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kTop, u"100", MarginItems::kBottom));
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 200);
  EXPECT_EQ(Text(MarginItems::kTop), u"20.0");

  // The left field against the height: 1870 + 1100 reaches 2970.
  SetOption("MarginsEntry1_Top", "1500");
  RefreshAll();
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"147", MarginItems::kBottom));
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(CurrentInt("MarginsEntry1_Bottom"), 1000);
}

TEST_F(MarginFieldsTest, TheMarginsOfTheOtherSizesAreNeverMeasured) {
  SetOption("MarginsEntryList", "MarginsEntry_OtherSize");
  SetOption("Margins_Right", "1500");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  EXPECT_EQ(Field(kMarginFieldLeft)->GetDspInfo()->GetFeatureName(), "Margins_Left");
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"150", MarginItems::kTop));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CurrentInt("Margins_Left"), 1500);
}

TEST_F(MarginFieldsTest, AnEntryNotInUseIsNotMeasured) {
  SetOption("MarginsEntryList", "MarginsEntry2_PaperSize");
  SetOption("MarginsEntry2_PaperSize", "NotDefined");
  SetOption("MarginsEntry2_Right", "1500");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"150", MarginItems::kTop));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CurrentInt("MarginsEntry2_Left"), 1500);
}

// A text that is no number: the range message, the value back, the focus
// kept; no message 50.
TEST_F(MarginFieldsTest, AnInvalidTextShowsTheRangeMessage) {
  SetOption("MarginsEntry1_Left", "250");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(MarginItems::kLeft, u"12x", MarginItems::kTop));
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Value Out of Range"}));
  EXPECT_EQ(Text(MarginItems::kLeft), u"25.0");
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 250);
  EXPECT_EQ(GetFocus(), Item(MarginItems::kLeft));
}

// Leaving the dialog: a pair too large is refused there too.
TEST_F(MarginFieldsTest, ValidationRefusesAPairTooLarge) {
  SetOption("MarginsEntry1_Right", "1100");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  CSpinEditBox_PrintMargins* left = Field(kMarginFieldLeft);
  SetWindowTextW(Item(MarginItems::kLeft), u"100.0");
  EXPECT_FALSE(left->Validate());
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(Text(MarginItems::kLeft), u"4.2");
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 42);
  SetWindowTextW(Item(MarginItems::kLeft), u"109.9");
  SetOption("MarginsEntry1_Right", "1000");
  EXPECT_TRUE(left->Validate());
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 1099);
}

// The spin arrow steps into a pair too large: message 50, and the step
// stays.
TEST_F(MarginFieldsTest, AStepIntoAPairTooLargeWarnsAndStays) {
  SetOption("MarginsEntry1_Left", "999");
  SetOption("MarginsEntry1_Right", "1100");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  ASSERT_TRUE(compat::testing::user::Spin(Item(MarginItems::kLeft + 1), 1));
  Pump();
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Margins"}));
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 1000);
}

// Margins not given: the paper's own margins, disabled with their titles
// and arrows, in the unit shown; none at all with the margin mode "None".
TEST_F(MarginFieldsTest, WithoutTheUsersMarginsTheFieldsShowThePapersOwn) {
  SetOption("SpecifyMargins", "Off");
  SetOption("MarginsEntry1_PaperSize", "Postcard");
  SetOption("MarginsEntry1_Left", "500");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  const std::unique_ptr<Kppf::CPaperInfo> postcard = Kppf::CPaperInfo::Create(*manager_, "Postcard");
  ASSERT_NE(postcard, nullptr);
  const auto tenths = [](int32_t micrometres) { return (micrometres + 50) / 100; };
  ASSERT_EQ(tenths(postcard->GetLeftMargin()), 30);
  ASSERT_EQ(tenths(postcard->GetRightMargin()), 60);
  EXPECT_EQ(Text(MarginItems::kLeft), u"3.0");
  EXPECT_EQ(Text(MarginItems::kRight), u"6.0");
  CSpinEditBox_PrintMargins* top = Field(kMarginFieldTop);
  EXPECT_EQ(Text(MarginItems::kTop), top->FormatValue(tenths(postcard->GetTopMargin())));
  EXPECT_EQ(Text(MarginItems::kBottom),
            Field(kMarginFieldBottom)->FormatValue(tenths(postcard->GetBottomMargin())));
  for (int id : {MarginItems::kLeft, MarginItems::kRight, MarginItems::kTop, MarginItems::kBottom}) {
    EXPECT_TRUE(IsWindowVisible(Item(id))) << id;
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    EXPECT_FALSE(IsWindowEnabled(Item(id + 1))) << id;  // the arrows
    EXPECT_FALSE(IsWindowEnabled(Item(id - 1))) << id;  // the title
  }
  // Nothing is taken from them.
  EXPECT_TRUE(Field(kMarginFieldLeft)->Validate());
  EXPECT_EQ(CurrentInt("MarginsEntry1_Left"), 500);

  // Every unit converts the paper's margin as it converts a margin: 30
  // tenths of a millimetre are 0.12 inches and 8 points (8.5 truncated).
  struct Unit {
    const char* units;
    std::u16string left;
  } units[] = {{"Inches", u"0.12"}, {"Point", u"8"}};
  for (const Unit& unit : units) {
    SetOption("Units", unit.units);
    RefreshAll();
    CSpinEditBox_PrintMargins* left = Field(kMarginFieldLeft);
    EXPECT_EQ(Text(MarginItems::kLeft), left->FormatValue(left->FromInternal(30))) << unit.units;
    EXPECT_EQ(Text(MarginItems::kLeft), unit.left) << unit.units;
  }

  SetOption("Units", "Millimeter");
  SetOption("Margins", "None");
  RefreshAll();
  for (int id : {MarginItems::kLeft, MarginItems::kRight, MarginItems::kTop, MarginItems::kBottom})
    EXPECT_EQ(Text(id), u"0.0") << id;
}

// With inches the sample's 4.2 mm of A4 show as 0.17; in every unit as a
// margin of 4.2 mm would.
TEST_F(MarginFieldsTest, AHardwareMarginIsShownInInches) {
  SetOption("SpecifyMargins", "Off");
  SetOption("Units", "Inches");
  ASSERT_NO_FATAL_FAILURE(OpenMargins());
  EXPECT_EQ(Text(MarginItems::kLeft), u"0.17");
  EXPECT_EQ(Field(kMarginFieldLeft)->GetHardwareMargin(), 17);

  // In points (and millimetres) the hardware margin reads as a margin of
  // the same length given by the user does.
  for (const char* units : {"Point", "Millimeter"}) {
    SetOption("Units", units);
    SetOption("SpecifyMargins", "On");
    SetOption("MarginsEntry1_Left", "42");
    RefreshAll();
    const std::u16string given = Text(MarginItems::kLeft);
    SetOption("MarginsEntry1_Left", "500");
    SetOption("SpecifyMargins", "Off");
    RefreshAll();
    EXPECT_EQ(Text(MarginItems::kLeft), given) << units;
  }
  EXPECT_EQ(Text(MarginItems::kLeft), u"4.2");
}

}  // namespace
}  // namespace sheetui
