// Test fixture of the controls' teardown: what a control made, took over
// or counted while it lived is given back when it is deleted, whichever
// way its page goes.
//
// LiveCounts is what the process holds at one moment: living controls
// (menu entries included), the constraint handlers that controls own,
// windows, and GDI objects by kind. A row of a test's table (TeardownRow)
// names a control class and how to make it over an item of the teardown
// page; RunTeardownRow takes the row through the three ways a control
// ends, each starting and ending with no page and no control:
//
//   the sheet's way    made by the page's factory call, added to the page
//                      (initialised with the page's tooltip), shown and
//                      refreshed; then the sheet's frame (the owner
//                      window) is destroyed with the page's window and
//                      its tooltip, and the page object deleted with its
//                      controls
//   the dialog's way   made, initialised, shown and refreshed; deleted
//                      while the page's windows still live: every window
//                      of the page has its own procedure, user data and
//                      subclass property back
//   never initialised  made and deleted at once
//
// Each way opens the page under a frame of its own and destroys it at the
// end (a page's tooltip is owned by the frame and goes with it), and
// checks that the counts are back where they started, and while the
// control lives that it is the controls and owns the handlers the row
// says. A class with owned members joins by a row in its test's table;
// items of its own go into TeardownEntries.
//
// The teardown page TAB_T089_Teardown (template 890 of KPTEARDOWN.DLL)
// has a window of each kind, each item bound to a feature of the sample:
//   EDT_T089_Text       Edit                 JobOwnerName_User (text)
//   SPN_T089_Count      Edit + up-down       CopyCount (number)
//   CMB_T089_Paper      ComboBox (list)      PaperSize
//   CMB_T089_Tray       ComboBox (list)      InputBin
//   CMB_T089_Name       ComboBox (editable)  Finish
//   LST_T089_Finish     ListBox              Finish
//   CHK_T089_Toner      check box            SaveToner
//   BTN_T089_More       push button          MoreSettingsDialog (opens a dialog)
//   BTN_T089_Probe      push button          ProbeButton (no action)
//   RBN_T089_Orientation  group + 2 radios   Orientation
//   ST_T089_Note        Static               DocumentNote
//   BMP_T089_Picture    owner-drawn Static   Orientation (its pictures)
//   SLD_T089_Count      trackbar             CopyCount
// and a menu MN_T089_Menu: an option list (MI_T089_Paper), a special
// page's paper list (MI_CoverPaperSize, SPPaperSize), the trays' paper
// (MI_PaperInDevice), a separator and an action (MI_T089_More).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "compat/testing/source_tree.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/controls/ctr_creator.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/sub_class_base.h"
#include "ui/testing/page_fixture.h"

namespace sheetui::testing {

struct LiveCounts {
  long controls = 0;
  long cstHandlers = 0;
  size_t windows = 0;
  size_t fonts = 0;
  size_t brushes = 0;
  size_t deviceContexts = 0;
  size_t icons = 0;
  size_t bitmaps = 0;
  size_t pens = 0;

  static LiveCounts Now() {
    const compat::DisplayDevice& display = compat::System::Current().display();
    LiveCounts c;
    c.controls = CCtrlBase::LiveControlCount();
    c.cstHandlers = COwnedCstHandler::LiveCount();
    c.windows = compat::testing::LiveWindows();
    c.fonts = display.LiveFonts();
    c.brushes = display.LiveBrushes();
    c.deviceContexts = display.LiveDeviceContexts();
    c.icons = display.LiveIcons();
    c.bitmaps = display.LiveBitmaps();
    c.pens = display.LivePens();
    return c;
  }

  // The kinds whose counts differ from `before`, each as "N KIND (M
  // before)", joined by ", "; empty when every count is the same.
  std::string ChangedFrom(const LiveCounts& before) const {
    std::string changed;
    const auto note = [&changed](const char* kind, auto now, auto then) {
      if (now == then) return;
      if (!changed.empty()) changed += ", ";
      changed += std::to_string(now) + " " + kind + " (" + std::to_string(then) + " before)";
    };
    note("controls", controls, before.controls);
    note("per-control constraint handlers", cstHandlers, before.cstHandlers);
    note("windows", windows, before.windows);
    note("fonts", fonts, before.fonts);
    note("brushes", brushes, before.brushes);
    note("device contexts", deviceContexts, before.deviceContexts);
    note("icons", icons, before.icons);
    note("bitmaps", bitmaps, before.bitmaps);
    note("pens", pens, before.pens);
    return changed;
  }
};

// One control class of a teardown table.
struct TeardownRow {
  const char* className;  // named in the failures
  const char* item;       // the layout item of the teardown page it serves
  MakeControl make;       // the control over the item (the page's window as its dialog)
  long controls = 1;      // the living controls it is (a menu: itself and its entries)
  long cstHandlers = 0;   // the constraint handlers it owns once initialised
  bool subclasses = false;  // it takes over a window of the page when it is shown
  bool menu = false;        // a menu entry: made built, never added to a page
};

// The teardown page's entries (the sample's features and the page
// fixture's "Finish" and "ProbeButton").
inline const char kTeardownEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: TeardownRes
    {
        *Name: "KPTEARDOWN.DLL"
    }
}
*Tab: TAB_T089_Teardown
{
    *Resource: RESDLL.TeardownRes.890
    *rcNameID: RESDLL.TestRes.6200
    *EditBox: EDT_T089_Text
    {
        *Resource: RESDLL.TeardownRes.891
        *Title: RESDLL.TeardownRes.906
        *Feature: JobOwnerName_User
    }
    *SpinEditBox: SPN_T089_Count
    {
        *Resource: RESDLL.TeardownRes.892
        *SubResource: RESDLL.TeardownRes.893
        *Feature: CopyCount
    }
    *ComboBox: CMB_T089_Paper
    {
        *Resource: RESDLL.TeardownRes.894
        *Title: RESDLL.TeardownRes.907
        *Feature: PaperSize
    }
    *ComboBox: CMB_T089_Tray
    {
        *Resource: RESDLL.TeardownRes.908
        *Feature: InputBin
    }
    *EditComboBox: CMB_T089_Name
    {
        *Resource: RESDLL.TeardownRes.895
        *Feature: Finish
    }
    *ListBox: LST_T089_Finish
    {
        *Resource: RESDLL.TeardownRes.896
        *Feature: Finish
    }
    *CheckBox: CHK_T089_Toner
    {
        *Resource: RESDLL.TeardownRes.897
        *Feature: SaveToner
    }
    *PushButton: BTN_T089_More
    {
        *Resource: RESDLL.TeardownRes.898
        *Feature: MoreSettingsDialog
    }
    *PushButton: BTN_T089_Probe
    {
        *Resource: RESDLL.TeardownRes.909
        *Feature: ProbeButton
    }
    *RadioButtonsWithGroup: RBN_T089_Orientation
    {
        *Resource: RESDLL.TeardownRes.899
        *Feature: Orientation
        *RadioButton: RBN_T089_Portrait
        {
            *Resource: RESDLL.TeardownRes.900
        }
        *RadioButton: RBN_T089_Landscape
        {
            *Resource: RESDLL.TeardownRes.901
        }
    }
    *StaticText: ST_T089_Note
    {
        *Resource: RESDLL.TeardownRes.902
        *Feature: DocumentNote
    }
    *Bitmap: BMP_T089_Picture
    {
        *Resource: RESDLL.TeardownRes.903
        *Feature: Orientation
    }
    *Slider: SLD_T089_Count
    {
        *Resource: RESDLL.TeardownRes.904
        *Feature: CopyCount
    }
}
*Menu: MN_T089_Menu
{
    *MenuItem: MI_T089_Paper
    {
        *Feature: PaperSize
    }
    *MenuItem: MI_CoverPaperSize
    {
        *Feature: SPPaperSize
    }
    *MenuItem: MI_PaperInDevice
    {
        *Feature: PaperSize
    }
    *MenuSeparator: MS_T089_Line
    {
    }
    *MenuItem: MI_T089_More
    {
        *Feature: MoreSettingsDialog
    }
}
)kp";

// The teardown page's template.
inline const char kTeardownModule[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 890 LINES END_DIALOG
DIALOG 0 0 300 240
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 906 Static "text" 10 10 40 8
CONTROL 891 Edit "" 60 10 100 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 892 Edit "" 170 10 40 12 STYLE ES_NUMBER | WS_TABSTOP
CONTROL 893 msctls_updown32 "" 210 10 10 12 STYLE UDS_SETBUDDYINT | UDS_ALIGNRIGHT
CONTROL 907 Static "paper" 10 30 40 8
CONTROL 894 ComboBox "" 60 30 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 908 ComboBox "" 170 30 100 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 895 ComboBox "" 60 50 100 100 STYLE CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL
CONTROL 896 ListBox "" 10 70 100 40 STYLE LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY
CONTROL 897 Button "toner" 120 70 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 898 Button "more" 120 85 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 909 Button "probe" 180 85 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 899 Button "orientation" 10 115 140 40 STYLE BS_GROUPBOX
CONTROL 900 Button "portrait" 15 125 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 901 Button "landscape" 15 140 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 902 Static "note" 160 115 120 8
CONTROL 903 Static "" 160 130 40 40 STYLE SS_OWNERDRAW | SS_NOTIFY
CONTROL 904 msctls_trackbar32 "" 10 180 280 15 STYLE TBS_HORZ
END_DIALOG
)kp";

class ControlTeardownTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages(std::string(kTeardownEntries) + TeardownEntries()));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEARDOWN.DLL"), kTeardownModule);
  }

  // Entries a test appends to the teardown page's (features, items of
  // pages or menus of its own).
  virtual std::string TeardownEntries() { return {}; }

  // The teardown page, its window made, without controls.
  std::unique_ptr<TestPage> OpenTeardownPage(const std::string& name = kTeardownPage) {
    std::unique_ptr<TestPage> page = OpenPage(name, false);
    EXPECT_NE(page->GetWindow(), nullptr);
    return page;
  }

  // `row`'s control over its item of `page`, made as the factory makes it.
  std::unique_ptr<CCtrlBase> Make(const TeardownRow& row, TestPage& page) {
    const std::string item = row.item;
    const std::string pageName = page.GetName();
    const ControlArgs args{owner_.get(), &pageData_, page.GetWindow(), item, pageName};
    return row.make(args);
  }

  // What a window of the page is as far as a control may take it over.
  using WindowHold = std::tuple<LONG_PTR, LONG_PTR, HANDLE>;  // procedure, user data, subclass property
  static std::map<HWND, WindowHold> Holds(HWND page) {
    std::map<HWND, WindowHold> holds;
    EnumChildWindows(
        page,
        [](HWND window, LPARAM param) -> BOOL {
          (*reinterpret_cast<std::map<HWND, WindowHold>*>(param))[window] = {
              GetWindowLongPtrW(window, GWLP_WNDPROC), GetWindowLongPtrW(window, GWLP_USERDATA),
              GetPropW(window, kSubClassProperty)};
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&holds));
    return holds;
  }

  // While a control of `row` lives: the controls and handlers it is and
  // owns on top of `before`.
  static void ExpectAlive(const TeardownRow& row, const LiveCounts& before) {
    const LiveCounts alive = LiveCounts::Now();
    EXPECT_EQ(alive.controls, before.controls + row.controls);
    EXPECT_EQ(alive.cstHandlers, before.cstHandlers + row.cstHandlers);
  }

  // The three ways a control of `row` ends (see the file note).
  void RunTeardownRow(const TeardownRow& row) {
    SCOPED_TRACE(row.className);
    ASSERT_NO_FATAL_FAILURE(EndTheSheetsWay(row));
    ASSERT_NO_FATAL_FAILURE(EndTheDialogsWay(row));
    ASSERT_NO_FATAL_FAILURE(EndUninitialised(row));
  }

  // The sheet's frame goes, and with it every window below or owned by it
  // (the page's, its tooltip's): the next page opens under a new frame.
  void CloseOwnerWindow() {
    if (ownerWindow_ && IsWindow(ownerWindow_)) DestroyWindow(ownerWindow_);
    ownerWindow_ = nullptr;
  }

  void EndTheSheetsWay(const TeardownRow& row) {
    SCOPED_TRACE("the sheet's windows first, then the page with its controls");
    CloseOwnerWindow();
    const LiveCounts before = LiveCounts::Now();
    std::unique_ptr<TestPage> page = OpenTeardownPage();
    ASSERT_NE(page->GetWindow(), nullptr);
    std::unique_ptr<CCtrlBase> control = Make(row, *page);
    ASSERT_NE(control, nullptr);
    std::unique_ptr<CCtrlBase> menu;
    if (row.menu) {
      menu = std::move(control);
    } else {
      page->AddControl(std::move(control));
      ASSERT_EQ(page->GetControlCount(), 1u) << "the control was refused by its initialisation";
      page->GetControl(0)->InitDisplay(nullptr);
      page->GetControl(0)->Refresh(nullptr);
    }
    ExpectAlive(row, before);
    CloseOwnerWindow();
    EXPECT_FALSE(IsWindow(page->GetWindow()));
    menu.reset();
    page.reset();
    EXPECT_EQ(LiveCounts::Now().ChangedFrom(before), "");
  }

  void EndTheDialogsWay(const TeardownRow& row) {
    SCOPED_TRACE("the control first, its windows alive");
    CloseOwnerWindow();
    const LiveCounts before = LiveCounts::Now();
    std::unique_ptr<TestPage> page = OpenTeardownPage();
    ASSERT_NE(page->GetWindow(), nullptr);
    const std::map<HWND, WindowHold> own = Holds(page->GetWindow());
    std::unique_ptr<CCtrlBase> control = Make(row, *page);
    ASSERT_NE(control, nullptr);
    if (!row.menu) {
      ASSERT_TRUE(control->Initialize(nullptr));
      control->InitDisplay(nullptr);
      control->Refresh(nullptr);
    }
    ExpectAlive(row, before);
    EXPECT_EQ(Holds(page->GetWindow()) != own, row.subclasses);
    control.reset();
    EXPECT_EQ(Holds(page->GetWindow()), own);
    ClosePage(page);
    CloseOwnerWindow();
    EXPECT_EQ(LiveCounts::Now().ChangedFrom(before), "");
  }

  void EndUninitialised(const TeardownRow& row) {
    SCOPED_TRACE("never initialised");
    std::unique_ptr<TestPage> page = OpenTeardownPage();
    ASSERT_NE(page->GetWindow(), nullptr);
    const LiveCounts before = LiveCounts::Now();
    const std::map<HWND, WindowHold> own = Holds(page->GetWindow());
    std::unique_ptr<CCtrlBase> control = Make(row, *page);
    ASSERT_NE(control, nullptr);
    if (!row.menu) EXPECT_EQ(COwnedCstHandler::LiveCount(), before.cstHandlers);
    control.reset();
    EXPECT_EQ(Holds(page->GetWindow()), own);
    EXPECT_EQ(LiveCounts::Now().ChangedFrom(before), "");
    ClosePage(page);
    CloseOwnerWindow();
  }

  static constexpr char kTeardownPage[] = "TAB_T089_Teardown";
};

}  // namespace sheetui::testing
