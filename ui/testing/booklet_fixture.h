// Test fixture of the booklet, folding and poster controls: the page
// fixture (ui/testing/page_fixture.h) over the sample model with the
// settings they need, defined anew in place of the sample's: the booklet and
// poster layouts, the division, finishing and sheet count of a booklet, the
// booklet limit ("Max_15", shown as "15 sheets"), the centre-margin note,
// a fold type group and its title (both its types dimmed for a poster),
// the constraint warnings shown, the poster's tiles ("Tile2x2" 0x0202,
// "Tile1x2" 258), a custom paper size that opens a dialog of its own
// (DLG_D096_CustomSize, template 2990) and the markers of the dialogs. The test tab
// TAB_T096_Booklet (template 2950 of KPBOOKLET.DLL) holds one control of
// each kind under the layout names of their dialogs:
//
//   RBN_D016_Divide             2951 group, 2952 Off, 2953 CustomSubsets
//   RBN_D016_BookletFinishing   2954 group, 2955 Off, 2956 Fold, 2957 FoldAndStaple
//   EDT_D016_SheetsPerSubsets   2958
//   SPN_D061_SheetsPerSubsets   2959, its arrows 2960
//   TXT_D061_CenterMarginInfo   2961
//   TXT_D014_CTRIFOLDSINGLETITLE 2962
//   CHK_T013_ApplicationZoom    2963
//   EDT_T013_SpecifyZoomValue   2964
//   RBN_D061_PageLayout         2965 group, 2966 None, 2967 Booklet, 2968 Poster
//   CMB_D061_PosterMode         2969
//   CMB_T013_PaperSize          2970
//   BTN_T096_Away               2971 (a push button to move the focus to)
//
// Set up: a custom-subset booklet folded and stapled with 16 sheets under
// "PCL"; zoom on at 100; A4 to the same paper. Message boxes are answered
// from the queue (OK when it is empty); the poster warnings have captions
// of their own (strings 4129 to 4138).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/testing/open_page_fixture.h"

namespace sheetui::testing {

inline const char kBookletFixtureEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: BookletRes
    {
        *Name: "KPBOOKLET.DLL"
    }
}
*Feature: PageLayout
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: None
    *Option: None
    {
        *Value: 0
    }
    *Option: Booklet
    {
        *Value: 1
    }
    *Option: Poster
    {
        *Value: 2
    }
}
*Feature: FoldingType
{
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: BiFoldAndStapleMultiple
    {
        *Value: 1
    }
    *Option: CTriFoldSingleInside
    {
        *Value: 2
    }
    *Option: CTriFoldSingleOutside
    {
        *Value: 3
    }
}
*% The C-fold types cannot be chosen for a poster.
*ConstraintsArray: NoCFoldForPosters
{
    *Constraint: LIST(FoldingType.LIST(CTriFoldSingleInside,CTriFoldSingleOutside),DIMOUT,NONE)
    *Constraint: LIST(PageLayout.Poster,NORMAL,NONE)
}
*Feature: Divide
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: CustomSubsets
    {
        *Value: 1
    }
}
*Feature: BookletFinishing
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: Fold
    {
        *Value: 1
    }
    *Option: FoldAndStaple
    {
        *Value: 2
    }
}
*Feature: SheetsPerSubsets
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 50
    *DefaultOption: 16
}
*Feature: MaxBookletNumber
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Max_15
    *Option: Max_15
    {
        *rcNameID: RESDLL.StringRes.2981
        *Value: 15
    }
    *Option: Max_20
    {
        *rcNameID: RESDLL.StringRes.2982
        *Value: 20
    }
}
*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: Show
    *Option: Show
    {
        *Value: 1
    }
    *Option: Hide
    {
        *Value: 0
    }
}
*Feature: CenterMarginInfo
{
    *rcNameID: RESDLL.StringRes.2980
    *OEMDataType: TEMPORARY
}
*Feature: CTriFoldSingleTitle
{
    *rcNameID: RESDLL.StringRes.2983
    *OEMDataType: TEMPORARY
}
*Feature: PosterMode
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Tile2x2
    *Option: Tile2x2
    {
        *DdmMap: 0x0202
        *Value: 0
    }
    *Option: Tile1x2
    {
        *DdmMap: 258
        *Value: 1
    }
}
*Feature: PaperSize
{
    *Option: SpecifySize
    {
        *Action: OpenDialog
        {
            *Target: DLG_D096_CustomSize
        }
    }
}
*Dialog: DLG_D096_CustomSize
{
    *Resource: RESDLL.BookletRes.2990
    *rcNameID: RESDLL.TestRes.6200
}
*Tab: TAB_T096_Booklet
{
    *Resource: RESDLL.BookletRes.2950
    *rcNameID: RESDLL.TestRes.6200
    *RadioButtonsWithGroup: RBN_D016_Divide
    {
        *Resource: RESDLL.BookletRes.2951
        *Feature: Divide
        *RadioButton: RBN_D016_DivideOff
        {
            *Resource: RESDLL.BookletRes.2952
        }
        *RadioButton: RBN_D016_DivideCustom
        {
            *Resource: RESDLL.BookletRes.2953
        }
    }
    *RadioButtonsWithGroup: RBN_D016_BookletFinishing
    {
        *Resource: RESDLL.BookletRes.2954
        *Feature: BookletFinishing
        *RadioButton: RBN_D016_FinishingOff
        {
            *Resource: RESDLL.BookletRes.2955
        }
        *RadioButton: RBN_D016_FinishingFold
        {
            *Resource: RESDLL.BookletRes.2956
        }
        *RadioButton: RBN_D016_FinishingStaple
        {
            *Resource: RESDLL.BookletRes.2957
        }
    }
    *EditBox: EDT_D016_SheetsPerSubsets
    {
        *Resource: RESDLL.BookletRes.2958
        *Feature: SheetsPerSubsets
    }
    *SpinEditBox: SPN_D061_SheetsPerSubsets
    {
        *Resource: RESDLL.BookletRes.2959
        *SubResource: RESDLL.BookletRes.2960
        *Feature: SheetsPerSubsets
    }
    *StaticText: TXT_D061_CenterMarginInfo
    {
        *Resource: RESDLL.BookletRes.2961
        *Feature: CenterMarginInfo
    }
    *StaticText: TXT_D014_CTRIFOLDSINGLETITLE
    {
        *Resource: RESDLL.BookletRes.2962
        *Feature: CTriFoldSingleTitle
    }
    *CheckBox: CHK_T013_ApplicationZoom
    {
        *Resource: RESDLL.BookletRes.2963
        *Feature: ApplicationZoom
    }
    *EditBox: EDT_T013_SpecifyZoomValue
    {
        *Resource: RESDLL.BookletRes.2964
        *Feature: SpecifyZoomValue
    }
    *RadioButtonsWithGroup: RBN_D061_PageLayout
    {
        *Resource: RESDLL.BookletRes.2965
        *Feature: PageLayout
        *RadioButton: RBN_D061_LayoutNone
        {
            *Resource: RESDLL.BookletRes.2966
        }
        *RadioButton: RBN_D061_LayoutBooklet
        {
            *Resource: RESDLL.BookletRes.2967
        }
        *RadioButton: RBN_D061_LayoutPoster
        {
            *Resource: RESDLL.BookletRes.2968
        }
    }
    *ComboBox: CMB_D061_PosterMode
    {
        *Resource: RESDLL.BookletRes.2969
        *Feature: PosterMode
    }
    *ComboBox: CMB_T013_PaperSize
    {
        *Resource: RESDLL.BookletRes.2970
        *Feature: PaperSize
    }
    *PushButton: BTN_T096_Away
    {
        *Resource: RESDLL.BookletRes.2971
        *Feature: ProbeButton
    }
}
)kp";

inline const char kBookletFixtureStrings[] = R"kp(
STRINGTABLE
  2980 "At most %s per booklet"
  2981 "15 sheets"
  2982 "20 sheets"
  2983 "C-fold"
  4129 "Page Larger Than Poster"
  4132 "Part of the page is lost."
  4133 "Poster Larger Than Needed"
  4134 "A sheet of the poster stays empty."
  4135 "Page Larger Than Poster (opening)"
  4136 "Part of the page is lost."
  4137 "Poster Larger Than Needed (opening)"
  4138 "A sheet of the poster stays empty."
END
)kp";

inline const char kBookletFixtureModule[] = R"kp(KPRESOURCE 1

RESOURCE DIALOG 2950 LINES END_DIALOG
DIALOG 0 0 320 240
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 2951 Button "divide" 5 5 100 40 STYLE BS_GROUPBOX
CONTROL 2952 Button "off" 10 15 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2953 Button "custom" 10 28 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2954 Button "finishing" 110 5 100 52 STYLE BS_GROUPBOX
CONTROL 2955 Button "off" 115 15 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2956 Button "fold" 115 28 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2957 Button "staple" 115 41 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2958 Edit "" 220 10 40 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 2959 Edit "" 220 30 40 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 2960 msctls_updown32 "" 260 30 10 12
CONTROL 2961 Static "" 5 60 200 8
CONTROL 2962 Static "" 5 72 200 8
CONTROL 2963 Button "zoom" 5 85 60 10 STYLE BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL 2964 Edit "" 70 85 40 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 2965 Button "layout" 5 100 100 52 STYLE BS_GROUPBOX
CONTROL 2966 Button "none" 10 110 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2967 Button "booklet" 10 123 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2968 Button "poster" 10 136 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 2969 ComboBox "" 110 100 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 2970 ComboBox "" 110 120 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 2971 Button "away" 220 100 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG

RESOURCE DIALOG 2990 LINES END_DIALOG
DIALOG 0 0 100 60
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
FONT 9 "Segoe UI"
CONTROL 1 Button "OK" 10 40 40 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 55 40 40 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG
)kp";

// The dialog items of the test tab.
struct BookletItems {
  static constexpr int kDivideOff = 2952;
  static constexpr int kDivideCustom = 2953;
  static constexpr int kFinishingOff = 2955;
  static constexpr int kFinishingStaple = 2957;
  static constexpr int kSheets = 2958;
  static constexpr int kSpinSheets = 2959;
  static constexpr int kCenterMarginInfo = 2961;
  static constexpr int kFoldTitle = 2962;
  static constexpr int kZoomCheck = 2963;
  static constexpr int kZoomValue = 2964;
  static constexpr int kLayoutNone = 2966;
  static constexpr int kLayoutPoster = 2968;
  static constexpr int kPosterMode = 2969;
  static constexpr int kPaperSize = 2970;
  static constexpr int kAway = 2971;
};

class BookletPageTest : public OpenPageTest {
 protected:
  // The sample's own controls of the names the test tab lays out (the Job
  // tab's zoom and paper size, the booklet dialog's sheet count) leave it:
  // each name is then the test tab's alone.
  void EditSample() override {
    const std::filesystem::path main = sys_.Host(dir_ + u"KPSAMPLE.dxd");
    std::string sample = compat::testing::ReadHostFile(main);
    for (const char* block : {"*CheckBox: CHK_T013_ApplicationZoom\n", "*EditBox: EDT_T013_SpecifyZoomValue\n",
                              "*ComboBox: CMB_T013_PaperSize\n", "*EditBox: EDT_D016_SheetsPerSubsets\n"}) {
      const size_t start = sample.find(block);
      ASSERT_NE(start, std::string::npos) << block;
      const size_t end = sample.find('}', start);
      ASSERT_NE(end, std::string::npos) << block;
      sample.erase(start, end + 1 - start);
    }
    compat::testing::WriteHostFile(main, sample);
  }
  void SetUp() override {
    sys_->spooler().AddBuiltInForms();
    ASSERT_NO_FATAL_FAILURE(LoadPages(kBookletFixtureEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPBOOKLET.DLL"), kBookletFixtureModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"),
                                   std::string(kPageFixtureModule) + kBookletFixtureStrings);
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    SetOption("PDLKind", "PCL");
    SetOption("PageLayout", "Booklet");
    SetOption("Divide", "CustomSubsets");
    SetOption("BookletFinishing", "FoldAndStaple");
    SetOption("SheetsPerSubsets", "16");
    SetOption("ApplicationZoom", "On");
    SetOption("SpecifyZoomValue", "100");
    SetOption("PaperSize", "A4");
    SetOption("OutputPaperSize", "SameAsPaperSize");
    SetOption("IsDeltaPosActive", "True");
  }
  // Opens the test tab with the controls the factory makes, shown.
  void Open() {
    ClosePage(page_);
    page_ = OpenPage("TAB_T096_Booklet");
    ASSERT_NE(page_->GetWindow(), nullptr);
    ShowWindow(page_->GetWindow(), SW_SHOW);
    Pump();
  }
  void Click(int id) {
    ASSERT_TRUE(compat::testing::user::Click(Item(id)));
    Pump();
  }
  // Whether a page refresh is waiting in the queue (taken from it).
  bool TakeRefresh() {
    MSG posted{};
    bool found = false;
    while (PeekMessageW(&posted, page_->GetWindow(), WM_APP + 1, WM_APP + 1, PM_REMOVE)) found = true;
    return found;
  }
};

}  // namespace sheetui::testing
