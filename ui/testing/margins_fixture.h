// Test fixture of the print margins and the booklet trimmer: the page
// fixture (ui/testing/page_fixture.h) over the sample model, whose margins
// dialog "DLG_D071_Margins" and trimmer dialog "DLG_D059_TrimmerSquareFold"
// the tests open as pages with the controls the factory makes, plus what
// the sample lacks: a PostScript printer kind, a paper the booklet trimmer
// cannot trim ("Postcard", with margins of 3, 6 and 4 or 5 mm; the core
// driver knows it by the keyword of A5, which the sample does not offer),
// Tabloid (by the keyword of Legal), the margin
// mode ("Margins"), the booklet's output paper, and a test tab
// ("TAB_T098_Trim") with the trim-width field and the trimming-size text of
// the folding dialog and the poster dialog's trim-width field (bound to a
// width whose title holds a range and a second line), in a resource module
// of its own (KPTRIM.DLL). The
// margins of entry 3 and of the other sizes have defaults of their own, one
// per side (31 to 34 and 71 to 74 for left, right, top and bottom).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/testing/open_page_fixture.h"

namespace sheetui::testing {

inline const char kMarginsFixtureEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: TrimRes
    {
        *Name: "KPTRIM.DLL"
    }
}
*Feature: PDLKind
{
    *Option: PS
    {
        *Value: 2
    }
}
*Feature: PaperSize
{
    *Option: Postcard
    {
        *rcNameID: RESDLL.StringRes.9801
        *GPDKeywordMap: A5
        *dmPaperSize: 12
        *DdmMap: 43
        *PageDimensions: (100000, 148000)
        *PrintableOrigin: (3000, 5000)
        *PrintableArea: (91000, 139000)
    }
}
*Feature: Margins
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Standard
    *Option: Standard
    {
        *Value: 0
    }
    *Option: None
    {
        *Value: 1
    }
}
*Feature: BookletOutputPaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: A4
}
*% Defaults of their own for entry 3 and for the other sizes, side by side
*% (the sample's are 42 each).
*Feature: MarginsEntry3_Left
{
    *DefaultOption: 31
}
*Feature: MarginsEntry3_Right
{
    *DefaultOption: 32
}
*Feature: MarginsEntry3_Top
{
    *DefaultOption: 33
}
*Feature: MarginsEntry3_Bottom
{
    *DefaultOption: 34
}
*Feature: Margins_Left
{
    *DefaultOption: 71
}
*Feature: Margins_Right
{
    *DefaultOption: 72
}
*Feature: Margins_Top
{
    *DefaultOption: 73
}
*Feature: Margins_Bottom
{
    *DefaultOption: 74
}
*Feature: PaperSize
{
    *Option: Tabloid
    {
        *rcNameID: RESDLL.StringRes.9803
        *GPDKeywordMap: LEGAL
        *dmPaperSize: 3
        *DdmMap: 3
        *PageDimensions: (279400, 431800)
        *PrintableOrigin: (4200, 4200)
        *PrintableArea: (271000, 423400)
    }
}
*% A trim width whose title has a range to fill and a second line.
*Feature: TitledTrimWidth
{
    *rcNameID: RESDLL.StringRes.9804
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 300
    *DefaultOption: 0
}
*Feature: TrimmingSizeText
{
    *rcNameID: RESDLL.StringRes.9802
    *OEMDataType: TEMPORARY
}
*Tab: TAB_T098_Trim
{
    *Resource: RESDLL.TrimRes.980
    *rcNameID: RESDLL.StringRes.9800
    *SpinEditBox: SPN_D014_TrimWidth
    {
        *Resource: RESDLL.TrimRes.981
        *SubResource: RESDLL.TrimRes.982
        *Title: RESDLL.TrimRes.983
        *Feature: TrimWidth
    }
    *StaticText: TXT_D014_TrimmingSize
    {
        *Resource: RESDLL.TrimRes.984
        *Feature: TrimmingSizeText
    }
    *SpinEditBox: SPN_D061_TrimWidth
    {
        *Resource: RESDLL.TrimRes.985
        *SubResource: RESDLL.TrimRes.986
        *Feature: TitledTrimWidth
    }
}
)kp";

// The test's strings, added to the page fixture's string module.
inline const char kMarginsFixtureStrings[] = R"kp(
STRINGTABLE
  9800 "Trim"
  9801 "Postcard"
  9802 "Trimmed off: %1 %2"
  9803 "Tabloid"
  9804 "Finished &Width %s\nof the booklet's pages"
END
)kp";

inline const char kMarginsFixtureModule[] = R"kp(KPRESOURCE 1

RESOURCE DIALOG 980 LINES END_DIALOG
DIALOG 0 0 200 80
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 983 Static "width" 10 10 40 8
CONTROL 981 Edit "" 60 10 40 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 982 msctls_updown32 "" 100 10 10 12
CONTROL 984 Static "" 10 30 180 8
CONTROL 985 Edit "" 60 45 40 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 986 msctls_updown32 "" 100 45 10 12
END_DIALOG
)kp";

// The dialog items of the sample's margins and trimmer dialogs.
struct MarginItems {
  static constexpr int kSpecify = 7101;
  static constexpr int kEntryList = 7103;
  static constexpr int kPaperSize = 7105;
  static constexpr int kLeft = 7121;
  static constexpr int kRight = 7124;
  static constexpr int kTop = 7127;
  static constexpr int kBottom = 7130;
  // The unit buttons, millimetres, inches and points in a row.
  static constexpr int kMillimeter = 7111;
  static constexpr int kTrimMillimeter = 5911;
  static constexpr int kTrimCheck = 5901;
  static constexpr int kTrimWidth = 5903;
  static constexpr int kTrimRange = 5905;
};

class MarginsPageTest : public OpenPageTest {
 protected:
  // Description entries a derived fixture adds to the margins fixture's.
  virtual std::string ExtraEntries() const { return {}; }
  void SetUp() override {
    // The papers of the model are the spooler's forms: the built-in ones
    // (A3 the 8th, Tabloid the 3rd) and the postcard after them.
    sys_->spooler().AddBuiltInForms();
    ASSERT_TRUE(sys_->spooler().AddForm(
        compat::SpoolerForm{u"Postcard", FORM_USER, SIZEL{100000, 148000}, RECTL{0, 0, 100000, 148000}}));
    ASSERT_NO_FATAL_FAILURE(LoadPages(std::string(kMarginsFixtureEntries) + ExtraEntries()));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTRIM.DLL"), kMarginsFixtureModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"),
                                   std::string(kPageFixtureModule) + kMarginsFixtureStrings);
    // Every box is answered OK; the tests read what was shown.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    SetOption("Units", "Millimeter");
    // The spin arrows step (the page fixture's default holds them).
    SetOption("IsDeltaPosActive", "True");
  }
  // Opens the layout item `name` as the test's page, with the controls the
  // factory makes for it. The dialogs' unit buttons put "Units" back to its
  // default as they open; the unit set before is then chosen again with
  // the dialog's button for it, as a user does.
  void Open(const std::string& name) {
    const std::string units = Current("Units");
    ClosePage(page_);
    page_ = OpenPage(name);
    ASSERT_NE(page_->GetWindow(), nullptr) << name;
    // A dialog's template makes a hidden window; the user sees it.
    ShowWindow(page_->GetWindow(), SW_SHOW);
    if (Current("Units") == units) return;
    const int first = Item(MarginItems::kMillimeter) ? MarginItems::kMillimeter : MarginItems::kTrimMillimeter;
    const int button = first + (units == "Inches" ? 1 : units == "Point" ? 2 : 0);
    ASSERT_NE(Item(button), nullptr) << name << " has no button for " << units;
    ASSERT_TRUE(compat::testing::user::Click(Item(button)));
    Pump();
    ASSERT_EQ(Current("Units"), units);
  }
  int32_t CurrentInt(const std::string& feature) {
    int32_t value = -1;
    EXPECT_EQ(pageData_.GetCurrentOptionInt(feature, value), S_OK) << feature;
    return value;
  }

  // Chooses the item `text` of the combo box `id` as a user does; false
  // when it has none.
  bool SelectText(int id, const std::u16string& text) {
    const LRESULT position =
        SendMessageW(Item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    return position >= 0 && compat::testing::user::Select(Item(id), static_cast<int>(position));
  }
};

}  // namespace sheetui::testing
