// The controls of the header/footer dialog and the font set-up dialog's
// size box, on a test page of their own over the sample model (a Unidrv
// printer with two device fonts), as the factory makes them.
#include "ui/controls/header_footer_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/control_teardown_fixture.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using testing::PageTest;
using testing::TestPage;
namespace user = compat::testing::user;

// The order of HFPrintedItems' options gives the rows of the list: 0 is PageNumber, 1 Date and 2
// UserName. Each option has two companion features named after it, such as HFPageNumberToPrint and
// HFPageNumberPosition, and they have to stay in step. The numbers after HFRes are control ids in
// kModule, and the StringRes numbers are ids in kStrings.
constexpr char kEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: HFRes
    {
        *Name: "KPHFTEST.DLL"
    }
}
*Feature: HFPrintedItems
{
    *rcNameID: RESDLL.StringRes.7400
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: PageNumber
    *Option: PageNumber
    {
        *rcNameID: RESDLL.StringRes.7401
    }
    *Option: Date
    {
        *rcNameID: RESDLL.StringRes.7402
    }
    *Option: UserName
    {
        *rcNameID: RESDLL.StringRes.7403
    }
}
*Feature: HFPageNumberToPrint
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    {
        *rcNameID: RESDLL.StringRes.7410
    }
    *Option: Off
    {
        *rcNameID: RESDLL.StringRes.7411
    }
}
*Feature: HFPageNumberPosition
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: LeftTop
    *Option: LeftTop
    {
    }
    *Option: Bottom
    {
    }
}
*Feature: HFDateToPrint
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: On
    {
        *rcNameID: RESDLL.StringRes.7410
    }
    *Option: Off
    {
        *rcNameID: RESDLL.StringRes.7411
    }
}
*Feature: HFDatePosition
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: RightTop
    *Option: RightTop
    {
    }
}
*Feature: HFUserNameToPrint
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    {
        *rcNameID: RESDLL.StringRes.7410
    }
    *Option: Off
    {
        *rcNameID: RESDLL.StringRes.7411
    }
}
*Feature: HFUserNamePosition
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Middle
    *Option: Middle
    {
    }
}
*Feature: HFLock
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
*% While the lock is on, whether the page number is printed cannot change.
*ConstraintsArray: LockedPageNumber
{
    *Constraint: LIST(HFPageNumberToPrint,DIMOUT,NONE)
    *Constraint: LIST(HFLock.LIST(On),NORMAL,NONE)
}
*Feature: HFFont
{
    *rcNameID: RESDLL.StringRes.7420
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *InputType: Text
    *MaxLength: 63
    *DefaultOption: ""
}
*Feature: HFFontSize
{
    *rcNameID: RESDLL.StringRes.7421
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *MinLength: 1
    *MaxLength: 3
    *MinValue: 6
    *MaxValue: 72
    *DefaultOption: 10
    *Option: 10
    {
        *rcNameID: RESDLL.StringRes.7430
    }
    *Option: 12
    {
        *rcNameID: RESDLL.StringRes.7431
    }
}
*Feature: FontSetupNotAppFontSize
{
    *rcNameID: RESDLL.StringRes.7422
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *MinLength: 1
    *MaxLength: 5
    *MinValue: 4
    *MaxValue: 99
    *DefaultOption: 10.0
    *Option: 10.0
    {
        *rcNameID: RESDLL.StringRes.7432
    }
}
*Feature: HFFontBold
{
    *rcNameID: RESDLL.StringRes.7423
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
*Feature: HFFontItalic
{
    *rcNameID: RESDLL.StringRes.7424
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
*Feature: HFFontColor
{
    *rcNameID: RESDLL.StringRes.7425
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Black
    *Option: Black
    {
    }
    *Option: Red
    {
    }
    *Option: Orange
    {
    }
    *Option: Yellow
    {
    }
    *Option: Green
    {
    }
    *Option: Blue
    {
    }
    *Option: Purple
    {
    }
    *Option: Pink
    {
    }
}
*Feature: Cancel
{
    *rcNameID: RESDLL.StringRes.7426
    *OEMDataType: TEMPORARY
}
*Tab: TAB_T092_HeaderFooter
{
    *Resource: RESDLL.HFRes.930
    *rcNameID: RESDLL.StringRes.7427
    *ListBox: LST_D056_HFPrintedItems
    {
        *Resource: RESDLL.HFRes.931
        *Feature: HFPrintedItems
    }
    *ComboBox: CMB_D056_HFFont
    {
        *Resource: RESDLL.HFRes.932
        *Feature: HFFont
    }
    *EditComboBox: CMB_D056_HFFontSize
    {
        *Resource: RESDLL.HFRes.933
        *Feature: HFFontSize
    }
    *CheckBox: CHK_D056_HFFontBold
    {
        *Resource: RESDLL.HFRes.934
        *Feature: HFFontBold
    }
    *CheckBox: CHK_D056_HFFontItalic
    {
        *Resource: RESDLL.HFRes.935
        *Feature: HFFontItalic
    }
    *ComboBox: CMB_D056_HFFontColor
    {
        *Resource: RESDLL.HFRes.936
        *Feature: HFFontColor
    }
    *EditComboBox: CMB_D054_FontSetupNotAppFontSize
    {
        *Resource: RESDLL.HFRes.937
        *Feature: FontSetupNotAppFontSize
    }
    *PushButton: BTN_T092_Cancel
    {
        *Resource: RESDLL.HFRes.2
        *Feature: Cancel
    }
}
)kp";

// Dialog 930 has a window for each control of the tab, under the number its *Resource gives. The
// combo boxes 933 and 937 are CBS_DROPDOWN, so they have an edit part to type in. Edit box 938
// belongs to no entry of the tab. The owner-drawn combo boxes need CBS_HASSTRINGS, or CB_GETLBTEXT
// would hand back item data instead of text.
constexpr char kModule[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 930 LINES END_DIALOG
DIALOG 0 0 300 200
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 931 ListBox "" 10 10 200 40 STYLE LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY
CONTROL 932 ComboBox "" 10 60 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 933 ComboBox "" 120 60 40 100 STYLE CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP
CONTROL 934 Button "bold" 10 80 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 935 Button "italic" 80 80 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 936 ComboBox "" 10 100 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 937 ComboBox "" 120 100 40 100 STYLE CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP
CONTROL 938 Edit "" 10 120 60 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 2 Button "Cancel" 200 170 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG
)kp";

// The test's names, in the test module.
constexpr char kStrings[] = R"kp(
STRINGTABLE
  7400 "Printed items"
  7401 "Page number"
  7402 "Date"
  7403 "User name"
  7410 "Yes"
  7411 "No"
  7420 "Font"
  7421 "&Size"
  7422 "Si&ze"
  7423 "Bold"
  7424 "Italic"
  7425 "Colour"
  7426 "Cancel"
  7427 "Header/Footer"
  7430 "10"
  7431 "12"
  7432 "10.0"
END
)kp";

// The controls' own strings, in the sample's string module (the default
// strings of the model).
constexpr char kControlStrings[] = R"kp(
STRINGTABLE
  20521 "Top left\rLST_D056_HFPrintedItems\rLeft top"
  20522 "Top"
  20523 "Top right"
  20524 "Bottom left"
  20525 "Bottom"
  20526 "Bottom right"
  20540 "Arial"
  20555 "Tahoma"
END
)kp";

// These repeat the control numbers of kModule and must change with them. kOtherId is the plain
// edit box, a place for the focus to go that has no control of the tab behind it. kCancelId has
// the value of IDCANCEL.
constexpr int kItemsId = 931;
constexpr int kFontId = 932;
constexpr int kSizeId = 933;
constexpr int kBoldId = 934;
constexpr int kItalicId = 935;
constexpr int kColorId = 936;
constexpr int kHalfPointsId = 937;
constexpr int kOtherId = 938;
constexpr int kCancelId = 2;

// Holds one open page at a time. A test sets its options first, then calls OpenControls, so that
// the controls start from those options; a test that runs through several cases closes the page at
// the end of each pass and opens it anew.
class HeaderFooterControlsTest : public PageTest {
 protected:
  // Puts the dialog, the names and the controls' own strings where the page will look for them, so
  // it has to run before any page is opened. Message boxes need a standing reply because the size
  // tests bring them up in the middle of a focus change.
  void SetUp() override {
    // A fatal failure in a helper returns from that helper alone; the wrapper ends SetUp as well,
    // so nothing is written on top of a half-loaded model.
    ASSERT_NO_FATAL_FAILURE(LoadPages(kEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPHFTEST.DLL"), kModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"),
                                   std::string(testing::kPageFixtureModule) + kStrings);
    // The sample's module is read back and written again with the strings added at its end, so the
    // strings it already has stay available.
    const auto sample = sys_.Host(dir_ + u"KPSAMPLE.DLL");
    compat::testing::WriteHostFile(sample, compat::testing::ReadHostFile(sample) + kControlStrings);
    // Every message box is answered with OK.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // Two TrueType families on the screen, one face each.
    sys_->display().setFontFamilies({{u"Arial"}, {u"Courier New"}});
  }
  // The page goes before the base fixture takes down what the page stands on. This also runs when
  // SetUp failed, with page_ still null, and after tests that closed the page themselves, so
  // ClosePage has to accept both.
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }

  // The page with the factory's controls, each shown.
  void OpenControls() {
    page_ = OpenPage("TAB_T092_HeaderFooter");
    // Without a window, every later Item() call would look up its id in a null dialog, so the test
    // stops here.
    ASSERT_NE(page_->GetWindow(), nullptr);
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->InitDisplay(nullptr);
  }
  // Gives null when no control has the name. The callers put the result through dynamic_cast,
  // which passes null on, so one check covers both a missing control and one of the wrong class.
  CCtrlBase* Named(const std::string& name) {
    for (size_t i = 0; i < page_->GetControlCount(); ++i)
      if (page_->GetControl(i)->GetName() == name) return page_->GetControl(i);
    return nullptr;
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  // Reports a failed read with EXPECT, since gtest's ASSERT macros need a function that returns
  // void. The test goes on, and the comparison at the caller then usually fails too.
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  std::u16string CurrentW(const char* feature) {
    std::u16string option;
    EXPECT_EQ(pageData_.GetCurrentOptionW(feature, option), S_OK) << feature;
    return option;
  }
  // Does not refresh any control: a page that is already open shows the new option only after a
  // Refresh, as the font list test does with Wingdings.
  void SetOption(const char* feature, const std::u16string& option) {
    ASSERT_EQ(pageData_.SetCurrentOptionW(feature, option), S_OK) << feature;
  }
  // Reads the list in its shown order. CB_GETLBTEXT takes no buffer length, so the items used here
  // must stay below 128 characters. Should the id be wrong, the count is not above 0 and the
  // result is empty.
  std::vector<std::u16string> ComboItems(int id) {
    std::vector<std::u16string> items;
    const LRESULT n = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[128] = {};
      SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // For a drop-down combo box this is the text of its edit part, whether typed or selected. Longer
  // texts are cut at 127 characters.
  std::u16string Text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
  }
  // Replaces the text of the edit combo box `id` as a user does, then
  // moves the focus to `next`.
  void TypeAndLeave(int id, const std::u16string& text, int next = kOtherId) {
    // The steps have to come in this order: focus first, so that leaving is a real loss of focus,
    // then selecting and typing, then moving on. Losing the focus is what makes the size boxes
    // take or refuse their text, so the callers check the outcome right after this returns.
    HWND box = Item(id);
    ASSERT_TRUE(user::Focus(box));
    // Start 0 and end -1 select the whole text. Without it the typed characters would be added to
    // the old size, 12 typed into 10 giving something like 1012.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    ASSERT_TRUE(user::Type(box, text));
    ASSERT_TRUE(user::Focus(Item(next)));
  }
  // The record grows through the whole test, so callers take its size before an action and compare
  // it with the size afterwards.
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  // Counts messages posted to the page's window since the trace was last cleared; a refresh that
  // is sent instead of posted does not count.
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }

  std::unique_ptr<TestPage> page_;
};

// The bold and italic boxes share one class, so the cast alone cannot tell them apart; their
// difference shows in the caption font test.
TEST_F(HeaderFooterControlsTest, TheFactoryMakesEachControlByItsName) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  EXPECT_NE(dynamic_cast<CListBox_HFPrintedItems*>(Named("LST_D056_HFPrintedItems")), nullptr);
  EXPECT_NE(dynamic_cast<CComboBox_HFFont*>(Named("CMB_D056_HFFont")), nullptr);
  EXPECT_NE(dynamic_cast<CEditComboBox_HFFontSize*>(Named("CMB_D056_HFFontSize")), nullptr);
  EXPECT_NE(dynamic_cast<CCheckBox_HFFontBoldItalic*>(Named("CHK_D056_HFFontBold")), nullptr);
  EXPECT_NE(dynamic_cast<CCheckBox_HFFontBoldItalic*>(Named("CHK_D056_HFFontItalic")), nullptr);
  EXPECT_NE(dynamic_cast<CComboBox_HFFontColor*>(Named("CMB_D056_HFFontColor")), nullptr);
  EXPECT_NE(dynamic_cast<CEditComboBox_FontSize*>(Named("CMB_D054_FontSetupNotAppFontSize")), nullptr);
}

// Each row shows the item, whether it is printed and where: nothing for
// where when it is not printed or its position has no name; the position
// text is the list's variant of its string.
TEST_F(HeaderFooterControlsTest, PrintedItemsShowThreeColumns) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  auto* list = dynamic_cast<CListBox_HFPrintedItems*>(Named("LST_D056_HFPrintedItems"));
  ASSERT_NE(list, nullptr);
  // `where` is empty for two different reasons, and both are covered: Date has a position with a
  // name but is not printed, while UserName is printed at a position without one.
  struct Case {
    uint32_t row;
    std::u16string item, printed, where;
  };
  const Case cases[] = {
      {0, u"Page number", u"Yes", u"Left top"},
      {1, u"Date", u"No", u""},       // not printed
      {2, u"User name", u"Yes", u""},  // "Middle" has no name
  };
  compat::DisplayDevice& display = sys_->display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::u16string item, printed, where;
    list->ItemTexts(c.row, item, printed, where);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(where, c.where);

    // Texts are found below by their left edge, which is the same for every row. Without clearing,
    // a text left from row 0 could stand in for one in row 1.
    display.ClearDrawn();
    HWND window = Item(kItemsId);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = kItemsId;
    draw.itemID = c.row;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = window;
    draw.hDC = GetDC(window);
    // Rows are 16 high, so row 2 spans 32 to 48. The width of 301 does not divide evenly: the
    // column edges 150 and 200 are 301 / 2 and 301 * 2 / 3 rounded down.
    draw.rcItem = RECT{0, 16 * static_cast<LONG>(c.row), 301, 16 * static_cast<LONG>(c.row) + 16};
    list->DrawItemText(&draw);
    ReleaseDC(window, draw.hDC);
    // Columns of a row 301 wide: 1..150, 151..200, 201..301.
    const struct {
      LONG left, right;
      std::u16string text;
    } columns[] = {{1, 150, c.item}, {151, 200, c.printed}, {201, 301, c.where}};
    for (const auto& column : columns) {
      // An empty column may draw an empty text or none at all, and both pass. A column with text
      // has to be found, otherwise the loop would check nothing and still succeed.
      bool found = false;
      for (const compat::TextDrawing& t : display.TextsDrawn()) {
        if (t.rect.left != column.left) continue;
        found = true;
        EXPECT_EQ(t.text, column.text);
        EXPECT_EQ(t.rect.right, column.right);
        EXPECT_EQ(t.rect.top, draw.rcItem.top);
        EXPECT_EQ(t.rect.bottom, draw.rcItem.bottom);
        EXPECT_EQ(t.format, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
        EXPECT_EQ(t.backMode, TRANSPARENT);
      }
      if (!column.text.empty()) EXPECT_TRUE(found) << "no text at " << column.left;
    }
  }
}

// A double click moves the selected item's "ToPrint" to its next choice
// and refreshes the page; without the permission, or while the choice is
// dimmed, nothing changes.
TEST_F(HeaderFooterControlsTest, ADoubleClickTogglesWhetherAnItemIsPrinted) {
  // `answer` is what OnCommand returns, and it separates the two refusals: without the permission
  // the click still answers TRUE, while a dimmed choice answers FALSE. Neither changes the option
  // or posts a refresh.
  struct Case {
    const char* what;
    bool permission;
    bool locked;
    LRESULT answer;
    const char* after;
    size_t refreshes;
  };
  const Case cases[] = {
      {"may change", true, false, TRUE, "Off", 1},
      {"no permission", false, false, TRUE, "On", 0},
      {"dimmed", true, true, FALSE, "On", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Permission, options and constraints are all set before the page opens, so the controls see
    // them from the start.
    MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, c.permission);
    // The first case leaves the option Off, so each pass starts it again from On.
    ASSERT_EQ(pageData_.SetCurrentOption("HFPageNumberToPrint", "On"), S_OK);
    ASSERT_EQ(pageData_.SetCurrentOption("HFLock", c.locked ? "On" : "Off"), S_OK);
    // Setting HFLock alone is not enough: the constraints are worked out again here, and
    // LockedPageNumber then dims HFPageNumberToPrint while the lock is On.
    pageData_.UpdateConstraints();
    ASSERT_NO_FATAL_FAILURE(OpenControls());
    auto* list = Named("LST_D056_HFPrintedItems");
    ASSERT_NE(list, nullptr);
    // The handler works on the selected row, here PageNumber. LB_SETCURSEL sends no notification
    // to the page, so the selection by itself sets nothing off.
    ASSERT_NE(SendMessageW(Item(kItemsId), LB_SETCURSEL, 0, 0), LB_ERR);
    // Cleared after opening and selecting, so that only a refresh caused by the click is counted.
    sys_->uiScript().ClearTrace();
    // The notification is built by hand and given straight to the control, because its return
    // value is part of what is checked.
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kItemsId, LBN_DBLCLK), reinterpret_cast<LPARAM>(Item(kItemsId)),
                   page_->GetWindow());
    EXPECT_EQ(list->OnCommand(click), c.answer);
    EXPECT_EQ(Current("HFPageNumberToPrint"), c.after);
    EXPECT_EQ(Refreshes(), c.refreshes);
    ClosePage(page_);
  }
  // The user's double click reaches the list through the page.
  MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, true);
  // The last case left the lock On. It is released here, and the date starts from Off, so the
  // click has to turn it On.
  ASSERT_EQ(pageData_.SetCurrentOption("HFLock", "Off"), S_OK);
  ASSERT_EQ(pageData_.SetCurrentOption("HFDateToPrint", "Off"), S_OK);
  pageData_.UpdateConstraints();
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  ASSERT_TRUE(user::SelectItem(Item(kItemsId), 1, true));
  EXPECT_EQ(Current("HFDateToPrint"), "On");
}

// The font list: the printer's device fonts, then the installed TrueType
// fonts, each group from its last name to its first. An empty setting
// becomes the default font; a name no choice has selects the first choice
// and leaves the setting; a choice writes its name.
TEST_F(HeaderFooterControlsTest, TheFontListOffersDeviceFontsThenTrueTypeFonts) {
  // Set before the page opens, so that the first display of the list already meets the empty
  // setting.
  SetOption("HFFont", u"");
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  auto* font = dynamic_cast<CComboBox_HFFont*>(Named("CMB_D056_HFFont"));
  ASSERT_NE(font, nullptr);
  // The families were installed as Arial, then Courier New, and come out in reverse. Arial is
  // therefore at index 3, which is the selection expected below.
  EXPECT_EQ(ComboItems(kFontId), (std::vector<std::u16string>{u"Times Roman (Printer)", u"Helvetica (Printer)",
                                                               u"Courier New", u"Arial"}));
  EXPECT_EQ(CurrentW("HFFont"), u"Arial");
  EXPECT_EQ(SendMessageW(Item(kFontId), CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(font->GetCurrentOptionText(), u"Arial");

  // No printer or screen font here has this name. The box then selects index 0, Times Roman
  // (Printer), yet GetCurrentOptionText still gives Wingdings: it follows the setting and not the
  // selection, so showing the list does not lose a font chosen elsewhere.
  SetOption("HFFont", u"Wingdings");
  font->Refresh(nullptr);
  EXPECT_EQ(SendMessageW(Item(kFontId), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(CurrentW("HFFont"), u"Wingdings");
  EXPECT_EQ(font->GetCurrentOptionText(), u"Wingdings");

  // One pick from each group. For a device font the stored name keeps its " (Printer)" ending,
  // which is the text shown in the list.
  ASSERT_TRUE(user::Select(Item(kFontId), 1));
  EXPECT_EQ(CurrentW("HFFont"), u"Helvetica (Printer)");
  ASSERT_TRUE(user::Select(Item(kFontId), 2));
  EXPECT_EQ(CurrentW("HFFont"), u"Courier New");
}

// The header/footer size is a whole number of points within the feature's
// range; leading zeros go. Anything else brings up the range message and
// the size held before, unless the focus goes to Cancel.
TEST_F(HeaderFooterControlsTest, TheHeaderFooterSizeTakesWholePointsInItsRange) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  auto* box = dynamic_cast<CEditComboBox_HFFontSize*>(Named("CMB_D056_HFFontSize"));
  ASSERT_NE(box, nullptr);
  // The limits come from *MinValue and *MaxValue of HFFontSize in kEntries, and the message below
  // quotes the same two numbers.
  EXPECT_EQ(box->GetMinSize(), 6);
  EXPECT_EQ(box->GetMaxSize(), 72);
  struct Case {
    std::u16string typed;
    std::string stored;  // empty: refused
  };
  // The cases run on one page and build on each other. After 6 is taken, 5, 73 and 1a are refused
  // and each brings 6 back; 12 is then taken, and -8 brings 12 back. 6 and 72 are the ends of the
  // range and are accepted, 5 and 73 lie just outside it.
  const Case cases[] = {
      {u"007", "7"}, {u"72", "72"}, {u"6", "6"}, {u"5", ""}, {u"73", ""}, {u"1a", ""}, {u"12", "12"}, {u"-8", ""},
  };
  // What the setting should be at any moment. It moves on with each accepted size, and a refused
  // one is checked against it, both in the setting and in the box.
  std::string held = Current("HFFontSize");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    const size_t boxes = Boxes().size();
    ASSERT_NO_FATAL_FAILURE(TypeAndLeave(kSizeId, c.typed));
    if (!c.stored.empty()) held = c.stored;
    EXPECT_EQ(Current("HFFontSize"), held);
    EXPECT_EQ(Text(Item(kSizeId)), std::u16string(held.begin(), held.end()));
    if (c.stored.empty()) {
      ASSERT_EQ(Boxes().size(), boxes + 1);
      // The title is string 7421, "&Size", shown without its access key mark.
      EXPECT_EQ(Boxes().back().text, u"Size: enter a number from 6 to 72.");
      // The focus is back in the box although it was sent to another window, so the user can
      // correct the size at once.
      EXPECT_EQ(GetFocus(), box->GetEditWindow());
    } else {
      EXPECT_EQ(Boxes().size(), boxes);
    }
  }
  // Towards Cancel: no message, nothing taken.
  const size_t boxes = Boxes().size();
  // 99 is above 72, so anywhere else this would bring up the message. The text stays in the box
  // unjudged, and the Validate call below is the one that meets it.
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(kSizeId, u"99", kCancelId));
  EXPECT_EQ(Boxes().size(), boxes);
  EXPECT_EQ(Current("HFFontSize"), held);
  // Leaving the dialog with a bad size: refused with the message, the size
  // held shown again.
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Boxes().size(), boxes + 1);
  EXPECT_EQ(Text(Item(kSizeId)), std::u16string(held.begin(), held.end()));
  // The refusal above put the held 12 back into the box, so the same call now passes.
  EXPECT_TRUE(box->Validate());
}

// The font set-up size goes in half points with the user's decimal
// separator.
TEST_F(HeaderFooterControlsTest, TheFontSetupSizeGoesInHalfPoints) {
  struct Case {
    const char16_t* separator;
    std::u16string typed;
    std::u16string stored;  // empty: refused
  };
  // A size goes down to the half point below it: 10.7 and 10.9 both give 10.5, and 10.3 gives
  // 10.0. The range is checked on what was typed, since 99.1 is refused although it would come
  // down to 99.0. 10.75 is refused for its second decimal, and the separator the user does not
  // have is refused as well.
  const Case cases[] = {
      {u".", u"10.7", u"10.5"}, {u".", u"10.3", u"10.0"}, {u".", u"10.5", u"10.5"}, {u".", u"10.9", u"10.5"},
      {u".", u"11", u"11.0"},   {u".", u"4", u"4.0"},      {u".", u"99", u"99.0"},   {u".", u"99.1", u""},
      {u".", u"3.9", u""},      {u".", u"10.75", u""},    {u".", u"10,5", u""},     {u",", u"10,7", u"10,5"},
      {u",", u"10,3", u"10,0"}, {u",", u"10.5", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()) + " with " +
                 std::string(c.separator, c.separator + 1));
    // Both are set before the page opens, and the page is closed after each case, so every case
    // has a box made for its own separator.
    SetOption("DecimalComma", c.separator);
    SetOption("FontSetupNotAppFontSize", u"10.0");
    ASSERT_NO_FATAL_FAILURE(OpenControls());
    auto* box = dynamic_cast<CEditComboBox_FontSize*>(Named("CMB_D054_FontSetupNotAppFontSize"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSeparator(), c.separator);
    const size_t boxes = Boxes().size();
    ASSERT_NO_FATAL_FAILURE(TypeAndLeave(kHalfPointsId, c.typed));
    // The starting 10.0 keeps its point even in the comma cases: a refused size leaves the setting
    // as it was written, while an accepted one is stored with the user's separator, as 10,5.
    const std::u16string held = c.stored.empty() ? u"10.0" : c.stored;
    EXPECT_EQ(CurrentW("FontSetupNotAppFontSize"), held);
    EXPECT_EQ(Boxes().size(), boxes + (c.stored.empty() ? 1 : 0));
    ClosePage(page_);
  }
}

// The shown size and its title use the user's separator.
TEST_F(HeaderFooterControlsTest, TheFontSetupTitleUsesTheSeparator) {
  SetOption("DecimalComma", u",");
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  auto* box = dynamic_cast<CEditComboBox_FontSize*>(Named("CMB_D054_FontSetupNotAppFontSize"));
  ASSERT_NE(box, nullptr);
  // Both points in the title are replaced, not just the first.
  EXPECT_EQ(box->BuildTitleText(u"10.5 pt (0.5 steps)"), u"10,5 pt (0,5 steps)");
  // The setting's default is written 10.0; only the text shown in the box has the comma.
  EXPECT_EQ(Text(Item(kHalfPointsId)), u"10,0");
}

// Both captions get a bold 10-point font of the caption face; the italic
// box's is italic too. The fonts go with their boxes.
TEST_F(HeaderFooterControlsTest, TheCaptionsHaveABoldFontOfTheirOwn) {
  // Counted before any control exists, so that the count after closing shows whether every font
  // made for the page is gone.
  const size_t fonts = sys_->display().LiveFonts();
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  const struct {
    const char* name;
    int id;
    BYTE italic;
  } boxes[] = {{"CHK_D056_HFFontBold", kBoldId, 0}, {"CHK_D056_HFFontItalic", kItalicId, 1}};
  HFONT seen[2] = {};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(boxes[i].name);
    auto* box = dynamic_cast<CCheckBox_HFFontBoldItalic*>(Named(boxes[i].name));
    ASSERT_NE(box, nullptr);
    HFONT font = box->GetCaptionFont();
    ASSERT_NE(font, nullptr);
    seen[i] = font;
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(boxes[i].id), WM_GETFONT, 0, 0)), font);
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(font, sizeof logFont, &logFont), 0);
    // 10 points at 96 dots an inch are 960 / 72 = 13.3, rounded to 13. The minus sign makes it the
    // height of the characters and not of the cell.
    EXPECT_EQ(logFont.lfHeight, -MulDiv(96, 10, 72));
    EXPECT_EQ(logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(logFont.lfItalic, boxes[i].italic);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"Tahoma");
    // Shown again: the same font.
    box->InitDisplay(nullptr);
    // A box that made a new font at each display would pile them up, so the handle itself has to
    // be the same.
    EXPECT_EQ(box->GetCaptionFont(), font);
  }
  EXPECT_NE(seen[0], seen[1]);
  ClosePage(page_);
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
}

// Each colour choice draws its swatch at the row's left edge: a square as
// high as the characters, framed in black, filled with the colour; a name
// without a colour is black.
TEST_F(HeaderFooterControlsTest, EachColourDrawsItsSwatch) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  auto* colour = dynamic_cast<CComboBox_HFFontColor*>(Named("CMB_D056_HFFontColor"));
  ASSERT_NE(colour, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made to match the screen and not `dc`: a new memory DC holds a monochrome bitmap, and one
  // compatible with it could not keep the colours.
  HBITMAP canvas = CreateCompatibleBitmap(screen, 60, 24);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(dc && canvas);
  HGDIOBJ old = SelectObject(dc, canvas);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  const int h = metrics.tmHeight;
  // The sample points below need a swatch with an inside, lower than the 24-pixel row. With h = 16
  // the swatch starts at y = 4: its corner is (2, 4), its middle (10, 12), and the points next to
  // it are (19, 12), (1, 12) and (10, 3).
  ASSERT_GT(h, 4);
  ASSERT_LT(h, 24);
  // In the order of HFFontColor's options in kEntries, because the index is handed over as the
  // item to draw.
  const struct {
    const char* name;
    COLORREF color;
  } cases[] = {{"Black", RGB(0, 0, 0)},        {"Red", RGB(255, 51, 0)},     {"Orange", RGB(255, 153, 51)},
               {"Yellow", RGB(255, 204, 0)},   {"Green", RGB(99, 137, 101)}, {"Blue", RGB(51, 102, 204)},
               {"Purple", RGB(141, 81, 147)},  {"Pink", RGB(0, 0, 0)}};
  for (UINT row = 0; row < 8; ++row) {
    SCOPED_TRACE(cases[row].name);
    RECT all{0, 0, 60, 24};
    // Painted white for each row, so that the points outside the swatch can show drawing beyond
    // its edge and no earlier swatch is left.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_COMBOBOX;
    draw.CtlID = kColorId;
    draw.itemID = row;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = Item(kColorId);
    draw.hDC = dc;
    // The row starts at 2, which leaves room on the left to see whether anything is drawn outside
    // it.
    draw.rcItem = RECT{2, 0, 60, 24};
    colour->DrawItemIcons(&draw);
    const compat::PixelSurface pixels = sys_->display().BitmapPixels(canvas);
    const int top = (24 - h) / 2;
    EXPECT_EQ(pixels.at(2, top), RGB(0, 0, 0));                   // the frame
    EXPECT_EQ(pixels.at(2 + h / 2, top + h / 2), cases[row].color);  // the fill
    EXPECT_EQ(pixels.at(2 + h + 1, top + h / 2), RGB(255, 255, 255));  // beside it
    EXPECT_EQ(pixels.at(1, top + h / 2), RGB(255, 255, 255));
    EXPECT_EQ(pixels.at(2 + h / 2, top - 1), RGB(255, 255, 255));  // above it
  }
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
}

// Needs no page, since both lookups take just a name. Position names are matched with their exact
// case, and 0 stands for a position without a string, as in the empty third column of the list.
TEST(HeaderFooterTables, PositionsAndColours) {
  EXPECT_EQ(HFPositionStringId("LeftTop"), 20521u);
  EXPECT_EQ(HFPositionStringId("RightBottom"), 20526u);
  EXPECT_EQ(HFPositionStringId("lefttop"), 0u);
  EXPECT_EQ(HFPositionStringId(""), 0u);
  EXPECT_EQ(HFFontColor("black"), RGB(0, 0, 0));
}

// The header/footer controls give back what they hold, whichever way they
// end: the caption font above all.
class HeaderFooterTeardown : public testing::ControlTeardownTest {};

// The address of a constructor cannot be taken, so this gives each class a plain function with the
// same signature for the table. It works for any control whose constructor takes these four
// arguments.
template <class Control>
std::unique_ptr<CCtrlBase> Plain(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name);
}

// The two edit combo boxes are the ones marked as subclassing a window.
TEST_F(HeaderFooterTeardown, EveryControlGivesBackWhatItHolds) {
  // clang-format off
  const testing::TeardownRow rows[] = {
      // class                       item               make                                     controls handlers subclasses
      {"CCheckBox_HFFontBoldItalic", "CHK_T089_Toner",  &Plain<CCheckBox_HFFontBoldItalic>,      1, 0, false},
      {"CListBox_HFPrintedItems",    "LST_T089_Finish", &Plain<CListBox_HFPrintedItems>,         1, 0, false},
      {"CComboBox_HFFont",           "CMB_T089_Paper",  &Plain<CComboBox_HFFont>,                1, 0, false},
      {"CComboBox_HFFontColor",      "CMB_T089_Paper",  &Plain<CComboBox_HFFontColor>,           1, 0, false},
      {"CEditComboBox_HFFontSize",   "CMB_T089_Name",   &Plain<CEditComboBox_HFFontSize>,        1, 0, true},
      {"CEditComboBox_FontSize",     "CMB_T089_Name",   &Plain<CEditComboBox_FontSize>,          1, 0, true},
  };
  // clang-format on
  for (const testing::TeardownRow& row : rows) RunTeardownRow(row);
}

}  // namespace
}  // namespace sheetui
