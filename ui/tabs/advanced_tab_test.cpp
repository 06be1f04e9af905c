#include "ui/tabs/advanced_tab.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/prsht.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/menu.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/entry/dsp_creator.h"
#include "ui/tabs/advanced_tab_rules.h"
#include "ui/testing/advanced_tabs_fixture.h"
#include "ui/testing/doc_monitor_install.h"

namespace sheetui {
namespace {

using compat::testing::CommonSheetHost;
using compat::testing::MessageKind;
using compat::testing::ModalScript;

class AdvancedTabTest : public testing::AdvancedTabsTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadAdvanced()); }

  std::unique_ptr<CDspAdvanced> Tab(Kppf::CSystemUIInfo* owner) {
    return MakeTab<CDspAdvanced>(owner, "TAB_T007_Advanced");
  }

  // Registers the document-monitor product with its stand-in library.
  void InstallMonitor() {
    // The test keeps its own reference, to talk to the stand-in: it starts
    // for the flag 0 the tab gives.
    testing::InstallDocumentMonitor(sys_, monitor_);
  }
  void TearDown() override {
    if (monitor_) FreeLibrary(monitor_);
    testing::AdvancedTabsTest::TearDown();
  }
  void MonitorCounts(int& inits, int& uninits) {
    int execs = 0;
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(monitor_, "QvdFakeCounts"))(&inits, &uninits, &execs);
  }
  HMODULE monitor_ = nullptr;

  // The Versions, Defaults and Help buttons of `page` by their ids after
  // the largest other child id `largest`.
  static HWND Button(HWND page, UINT largest, int which) {
    return GetDlgItem(page, static_cast<int>(largest) + 1 + which);
  }
  static RECT PlaceOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT origin{0, 0};
    ClientToScreen(GetParent(window), &origin);
    OffsetRect(&rect, -origin.x, -origin.y);
    return rect;
  }
};

// The tab factory makes the Advanced tab for its layout name and builds its
// items at once.
TEST_F(AdvancedTabTest, TheTabFactoryMakesTheAdvancedTab) {
  auto owner = Owner(nullptr);
  std::unique_ptr<CDspBase> made = CreateTabByName(owner.get(), &data_, true, "TAB_T007_Advanced");
  auto* tab = dynamic_cast<CDspAdvanced*>(made.get());
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(tab->GetOptItems().empty());
  EXPECT_EQ(tab->GetTabTitle(), u"Advanced");
  EXPECT_EQ(tab->GetConstraintSide(), tab->GetItemFilter());
}

// The item filter hides the resource features always and the document
// monitor's switch when its library cannot be started; the library is let
// go again at once when it can.
TEST_F(AdvancedTabTest, TheFilterHidesWhatTheTabMustNotShow) {
  auto owner = Owner(nullptr);
  {
    auto tab = Tab(owner.get());
    EXPECT_FALSE(tab->GetItemFilter()->HasDocumentMonitor());
    EXPECT_TRUE(At(*tab, "UseDocumentMonitor").Flags & OPTIF_HIDE);
    EXPECT_TRUE(At(*tab, "PageRegion").Flags & OPTIF_HIDE);
    EXPECT_FALSE(At(*tab, "OffsetStacking").Flags & OPTIF_HIDE);
    EXPECT_EQ(tab->GetItemFilter()->GetFeatureState("RESDLL"), 9);
    // Any other feature: the wrapped side's answer.
    states_->features["OffsetStacking"] = 8;
    EXPECT_EQ(tab->GetItemFilter()->GetFeatureState("OffsetStacking"), 8);
    // The resources' feature is placed nowhere, so it is a detail item,
    // never shown.
    EXPECT_TRUE(At(*tab, "RESDLL").Flags & OPTIF_HIDE);
  }
  ASSERT_NO_FATAL_FAILURE(InstallMonitor());
  auto tab = Tab(owner.get());
  EXPECT_TRUE(tab->GetItemFilter()->HasDocumentMonitor());
  EXPECT_FALSE(At(*tab, "UseDocumentMonitor").Flags & OPTIF_HIDE);
  EXPECT_TRUE(At(*tab, "PageRegion").Flags & OPTIF_HIDE);
  // Started and stopped at once: only the test holds the library.
  int inits = 0, uninits = 0;
  MonitorCounts(inits, uninits);
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(uninits, 1);
  EXPECT_EQ(compat::ModuleReferenceCount(monitor_), 1);
}

// The document options: a header with its own icon over its children; the
// copies counter with its unit; the detail node's features after it.
TEST_F(AdvancedTabTest, DocumentOptionsAreAHeaderOverTheirChildren) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const auto& items = tab->GetOptItems();
  ASSERT_GE(items.size(), 2u);
  const OPTITEM& header = items[0];
  EXPECT_EQ(header.cbSize, 88);
  EXPECT_EQ(header.Level, data_.GetLayoutLevel("ND_T007_DocumentOption") - 2);
  EXPECT_EQ(header.Flags & OPTIF_CALLBACK, OPTIF_CALLBACK);
  EXPECT_EQ(header.Sel, 64066);
  EXPECT_EQ(header.pOptType, nullptr);
  EXPECT_EQ(std::u16string(header.pName), u"Document Options");
  EXPECT_EQ(CDspTreeTab::RecordOf(header)->feature, "");
  // The children one level below, in layout order.
  const OPTITEM& copies = At(*tab, "Copies");
  EXPECT_EQ(&copies, &items[1]);
  EXPECT_EQ(copies.Level, header.Level + 1);
  ASSERT_NE(copies.pOptType, nullptr);
  ASSERT_EQ(copies.pOptType->Type, TVOT_UDARROW);
  ASSERT_NE(copies.pOptType->pOptParam[0].pData, nullptr);
  EXPECT_EQ(std::u16string(copies.pOptType->pOptParam[0].pData), u"copies");
  EXPECT_EQ(tab->GetCopiesUnit(), u"copies");
  EXPECT_EQ(copies.pOptType->pOptParam[1].lParam, 999);
  EXPECT_EQ(At(*tab, "OffsetStacking").Level, header.Level + 1);
  // Another number has no unit.
  ASSERT_NE(At(*tab, "Details").pName, nullptr);

  // After the detail header: every feature the sheet places nowhere, one
  // level below it.
  const int detail = ItemOf(*tab, "Details");
  ASSERT_GT(detail, 0);
  EXPECT_EQ(items[static_cast<size_t>(detail)].Level, header.Level + 1);
  std::list<std::string> expected;
  tab->CollectDetailFeatures(expected);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(items.size(), static_cast<size_t>(detail) + 1 + expected.size());
  size_t i = static_cast<size_t>(detail) + 1;
  for (const std::string& feature : expected) {
    EXPECT_EQ(CDspTreeTab::RecordOf(items[i])->feature, feature);
    EXPECT_EQ(items[i].Level, header.Level + 2);
    ++i;
  }
}

// Choosing an offset-stacking option opens its dialog; Cancel puts the
// option chosen before back, OK keeps the new one; another option opens
// nothing; a dialog that cannot be made reverts nothing.
TEST_F(AdvancedTabTest, OffsetStackingOpensItsDialogAndCancelPutsTheOptionBack) {
  struct Case {
    const char* name;
    LONG sel;        // 0 None, 1 OffsetPerPage, 2 OffsetPerCollate
    int dialog;      // the template that opens, 0 none
    bool cancel;
    const char* after;
  };
  const Case cases[] = {
      {"per page, cancelled", 1, 980, true, "None"},
      {"per page, OK", 1, 980, false, "OffsetPerPage"},
      {"per collate, cancelled", 2, 981, true, "None"},
      {"per collate, OK", 2, 981, false, "OffsetPerCollate"},
      {"none", 0, 0, false, "None"},
  };
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(data_.SetCurrentOption("OffsetStacking", "None"), S_OK);
    tab->UpdateItems();
    OPTITEM& item = At(*tab, "OffsetStacking");
    const LONG old = item.Sel;
    ASSERT_EQ(old, 0);
    item.Sel = c.sel;
    const size_t modals = sys_->uiScript().Modals().size();
    if (c.dialog)
      sys_->uiScript().QueueAnswer(c.cancel ? ModalScript::Dialog(c.dialog).PressCancel()
                                            : ModalScript::Dialog(c.dialog).PressOK());
    EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, "OffsetStacking", page, old), CPSUICB_ACTION_REINIT_ITEMS);
    EXPECT_EQ(sys_->uiScript().Modals().size(), modals + (c.dialog ? 1 : 0));
    EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
    EXPECT_EQ(data_.Option("OffsetStacking"), c.after);
    // The item shows what the settings hold.
    EXPECT_EQ(At(*tab, "OffsetStacking").Sel, data_.GetOptionIndex("OffsetStacking", c.after));
  }
  DestroyWindow(page);
}

TEST_F(AdvancedTabTest, AnOffsetDialogThatCannotBeMadeRevertsNothing) {
  // The per-page dialog's template is missing from the module.
  std::string module = testing::kAdvancedTabsModule;
  const size_t from = module.find("RESOURCE DIALOG 980");
  const size_t to = module.find("RESOURCE DIALOG 981");
  module.erase(from, to - from);
  compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPADV.DLL"), module);
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  OPTITEM& item = At(*tab, "OffsetStacking");
  item.Sel = 1;
  const size_t modals = sys_->uiScript().Modals().size();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, "OffsetStacking", page, 0), CPSUICB_ACTION_REINIT_ITEMS);
  EXPECT_EQ(data_.Option("OffsetStacking"), "OffsetPerPage");
  EXPECT_EQ(sys_->uiScript().Modals().size(), modals);
  DestroyWindow(page);
}

// The extension push button of offset stacking opens the dialog of the
// current option; OK marks the sheet changed.
TEST_F(AdvancedTabTest, TheOffsetExtensionOpensTheDialogAndOkMarksTheSheetChanged) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  ASSERT_EQ(data_.SetCurrentOption("OffsetStacking", "OffsetPerCollate"), S_OK);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(981).PressOK());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, "OffsetStacking", page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, 0x0468, OwnerWindow()), 1u);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(981).PressCancel());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, "OffsetStacking", page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, 0x0468, OwnerWindow()), 1u);
  EXPECT_EQ(data_.Option("OffsetStacking"), "OffsetPerCollate");
  // No offset: no dialog.
  ASSERT_EQ(data_.SetCurrentOption("OffsetStacking", "None"), S_OK);
  const size_t modals = sys_->uiScript().Modals().size();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, "OffsetStacking", page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sys_->uiScript().Modals().size(), modals);
  DestroyWindow(page);
}

// The tray selection method sets the input bin to "Auto" only for an
// application's document that takes its source from the form and lets the
// application choose, never under PostScript.
TEST_F(AdvancedTabTest, TraySelectionSetsAutoOnlyForAnApplicationsOwnSource) {
  struct Case {
    const char* name;
    bool application;  // the sheet of an application's document (context 3)
    const char* source;
    const char* method;
    const char* pdl;
    const char* bin;
  };
  const Case cases[] = {
      {"application, form source", true, "FormSource", "Application", "PCL", "Auto"},
      {"printing preferences", false, "FormSource", "Application", "PCL", "Tray1"},
      {"another source", true, "Other", "Application", "PCL", "Tray1"},
      {"the printer chooses", true, "FormSource", "Printer", "PCL", "Tray1"},
      {"PostScript", true, "FormSource", "Application", "PS", "Tray1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owner = Owner(nullptr);
    // Who opened the sheet is classified once, from the page's window: an
    // application's document has no user-default flag.
    if (!c.application) params_.dwFlags |= DM_USER_DEFAULT;
    auto tab = Tab(owner.get());
    const HWND page = PageWindow();
    ASSERT_EQ(data_.SetCurrentOption("InputBin", "Tray1"), S_OK);
    ASSERT_EQ(data_.SetCurrentOption("DefaultSource", c.source), S_OK);
    ASSERT_EQ(data_.SetCurrentOption("PDLKind", c.pdl), S_OK);
    OPTITEM& item = At(*tab, "PaperTraySelectionMethod");
    const LONG old = item.Sel;
    item.Sel = data_.GetOptionIndex("PaperTraySelectionMethod", c.method);
    EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, "PaperTraySelectionMethod", page, old),
              CPSUICB_ACTION_REINIT_ITEMS);
    EXPECT_EQ(data_.Option("InputBin"), c.bin);
    EXPECT_EQ(At(*tab, "InputBin").Sel, data_.GetOptionIndex("InputBin", c.bin));
    if (std::string(c.pdl) != "PS") EXPECT_EQ(owner->GetOwnerWindow(), page);
    DestroyWindow(page);
  }
}

// The page's buttons: after the largest child id, along the bottom of the
// page, Versions as wide as its text needs, Defaults and Help of the
// standard width; the tree leaves room for them.
TEST_F(AdvancedTabTest, ActivationAddsTheButtonRowBelowTheTree) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SETACTIVE, "", page), 1);
  auto* subClass = dynamic_cast<CAdvancedTabSubClass*>(tab->GetDialogSubClass());
  ASSERT_NE(subClass, nullptr);
  EXPECT_EQ(subClass->GetWindow(), page);
  ASSERT_EQ(subClass->GetButtons().size(), 3u);
  const HWND versions = Button(page, 1500, 0);
  const HWND defaults = Button(page, 1500, 1);
  const HWND help = Button(page, 1500, 2);
  ASSERT_NE(versions, nullptr);
  ASSERT_NE(defaults, nullptr);
  ASSERT_NE(help, nullptr);
  for (HWND button : {versions, defaults, help}) {
    EXPECT_TRUE(subClass->IsOwnWindow(button));
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY, WS_EX_NOPARENTNOTIFY);
  }
  WCHAR text[64] = {};
  GetWindowTextW(help, text, 64);
  EXPECT_EQ(std::u16string(text), u"&Help");

  RECT unit{0, 0, 7, 7};
  MapDialogRect(page, &unit);
  RECT standard{0, 0, 68, 14};
  MapDialogRect(page, &standard);
  RECT client{};
  GetClientRect(page, &client);
  const RECT v = PlaceOf(versions), d = PlaceOf(defaults), h = PlaceOf(help);
  EXPECT_EQ(v.left, unit.right);
  EXPECT_EQ(v.top, d.top);
  EXPECT_EQ(d.top, h.top);
  EXPECT_EQ(d.right - d.left, standard.right);
  EXPECT_EQ(h.right - h.left, standard.right);
  EXPECT_EQ(v.right - v.left, standard.right);  // a short name
  EXPECT_EQ(h.bottom - h.top, standard.bottom);
  // Help ends 7 units from the right edge, the row 7 units above the bottom
  // (within the rounding of the units).
  EXPECT_NEAR(client.right - h.right, unit.right, 2);
  EXPECT_NEAR(client.bottom - h.bottom, unit.bottom, 2);
  EXPECT_LT(d.right, h.left);

  // The tree leaves 7 + 14 units below it.
  const HWND tree = GetDlgItem(page, 1500);
  const RECT t = PlaceOf(tree);
  RECT room{0, 0, 0, 21};
  MapDialogRect(page, &room);
  EXPECT_EQ(t.bottom, client.bottom - t.top - room.bottom);
  EXPECT_EQ(t.right, client.right - t.left);
  EXPECT_LE(t.bottom, h.top);

  // Activated again: the same buttons.
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  EXPECT_EQ(tab->GetDialogSubClass(), subClass);
  EXPECT_EQ(GetDlgItem(page, 1504), nullptr);
  DestroyWindow(page);
}

class AdvancedTabLongNameTest : public AdvancedTabTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadAdvanced("", "Show the &versions of every part of this printer driver"));
  }
};

TEST_F(AdvancedTabLongNameTest, ALongVersionsNameWidensOnlyTheVersionsButton) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  RECT standard{0, 0, 68, 14};
  MapDialogRect(page, &standard);
  const RECT v = PlaceOf(Button(page, 1500, 0));
  EXPECT_GT(v.right - v.left, standard.right);
  EXPECT_EQ(PlaceOf(Button(page, 1500, 1)).right - PlaceOf(Button(page, 1500, 1)).left, standard.right);
  EXPECT_EQ(PlaceOf(Button(page, 1500, 2)).right - PlaceOf(Button(page, 1500, 2)).left, standard.right);
  DestroyWindow(page);
}

TEST_F(AdvancedTabTest, DefaultsIsDisabledWithoutTheRightToChangeSettings) {
  for (const bool permission : {true, false}) {
    auto owner = Owner(nullptr, permission);
    auto tab = Tab(owner.get());
    const HWND page = PageWindow();
    Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
    EXPECT_EQ(IsWindowEnabled(Button(page, 1500, 1)) != FALSE, permission);
    EXPECT_TRUE(IsWindowEnabled(Button(page, 1500, 2)));
    DestroyWindow(page);
  }
}

// The page's context menu: outside the buttons the tab's own with its help
// topic, on a button that button's own; from the keyboard at the page.
TEST_F(AdvancedTabTest, TheContextMenuOfThePageAndOfItsButtons) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  const HWND help = Button(page, 1500, 2);
  const HWND text = GetDlgItem(page, 1200);

  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  EXPECT_EQ(SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(text), MAKELPARAM(0xFFF6, 40)), 1);
  auto tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].x, -10);  // signed halves
  EXPECT_EQ(tracked[0].y, 40);
  EXPECT_EQ(tracked[0].items.size(), 1u);  // MN_AdvancedContextMenu

  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  POINT at{3, 3};
  ClientToScreen(help, &at);
  SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(help), MAKELPARAM(at.x, at.y));
  tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 2u);
  EXPECT_EQ(tracked[1].items.size(), 2u);  // the button's MN_ContextMenu
  EXPECT_EQ(tracked[1].x, at.x);

  // From the keyboard: at the page's corner.
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  EXPECT_EQ(SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(0xFFFF, 0xFFFF)), 1);
  tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 3u);
  POINT corner{0, 0};
  ClientToScreen(page, &corner);
  EXPECT_EQ(tracked[2].x, corner.x);
  EXPECT_EQ(tracked[2].y, corner.y);
  DestroyWindow(page);
}

// Push-button items: the sheet's button shows "Setup" for the setup items
// and the item's own text for the others; the page's own buttons keep
// theirs.
TEST_F(AdvancedTabTest, PushButtonItemsLabelTheSheetsButton) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  // The sheet's own push button of the selected item.
  const HWND sheetButton = CreateWindowExW(0, u"Button", u"sheet", WS_CHILD | WS_VISIBLE, 100, 100, 40, 14, page,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(3000)), nullptr, nullptr);
  ASSERT_NE(sheetButton, nullptr);
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "OpenMargins", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Set&up...");
  EXPECT_EQ(tab->GetButtonSubClass().GetWindow(), sheetButton);
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "AdvSettings", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Advanced Settings...");
  // Help: the label and nothing more (no suffix).
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "Help", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Help");
  // Not a push button: the label is cleared.
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, "OffsetStacking", page);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"");
  for (const auto& [window, button] : dynamic_cast<CAdvancedTabSubClass*>(tab->GetDialogSubClass())->GetButtons())
    EXPECT_NE(tab->GetButtonSubClass().GetWindow(), window);
  DestroyWindow(page);
}

// After activation a selected tree item is selected again by a posted
// message, so that its focus handling runs after the sheet's.
TEST_F(AdvancedTabTest, ActivationSelectsTheSelectedTreeItemAgain) {
  auto owner = Owner(nullptr);
  auto tab = Tab(owner.get());
  const HWND page = PageWindow();
  const HWND tree = GetDlgItem(page, 1500);
  TVINSERTSTRUCTW insert{};
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(u"item");
  const auto item = reinterpret_cast<LPARAM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  ASSERT_NE(item, 0);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item);
  Call(*tab, CPSUICB_REASON_SETACTIVE, "", page);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  compat::testing::PumpMessages();
  EXPECT_EQ(static_cast<LPARAM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), item);
  DestroyWindow(page);
}

// In the common sheet: Defaults restores the defaults and the sheet reloads
// every item.
TEST_F(AdvancedTabTest, DefaultsReloadsEveryItemOfTheSheet) {
  CommonSheetHost host;
  auto owner = Owner(&host);
  auto tab = Tab(owner.get());
  ASSERT_NE(tab->Create(), 0);
  const int copies = ItemOf(*tab, "Copies");
  LONG copiesAfter = -1;
  sys_->uiScript().QueueAnswer(ModalScript::Sheet()
                                   .Do(compat::testing::SelectOptItem(copies, 25))
                                   .Do("defaults",
                                       [&](HWND page) {
                                         const HWND tree = FindWindowExW(page, nullptr, WC_TREEVIEWW, nullptr);
                                         const UINT largest = static_cast<UINT>(GetDlgCtrlID(tree));
                                         compat::testing::user::Click(Button(page, largest, 1));
                                         copiesAfter = tab->GetOptItems()[static_cast<size_t>(copies)].Sel;
                                       })
                                   .PressCancel());
  host.Run(u"Printing Preferences", OwnerWindow());
  EXPECT_EQ(copiesAfter, 1);
  EXPECT_EQ(data_.Option("Copies"), "1");
  int activations = 0;
  for (const auto& call : host.ItemCallbacks())
    if (call.reason == CPSUICB_REASON_SETACTIVE) ++activations;
  EXPECT_EQ(activations, 2);
}

}  // namespace
}  // namespace sheetui
