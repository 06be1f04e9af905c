/*
 * Drives CommonSheetHost from both sides: as the plug-in, which adds pages through the callback in
 * the info record, and as the user, whose clicks come from a queued modal script. The script has
 * to be queued before Run, which returns only when the sheet has closed; after that the tests
 * compare the host's logs with their own. CommonSheetTest provides one template page backed by a
 * RecordingDialog, and TreePageTest adds a COMPROPSHEETUI with five items whose callback notes
 * what it was given. The records point into the fixture, so changes made by the script show up
 * directly in its members.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "compat/compstui.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/dialog.h"
#include "compat/testing/dialog_fixture.h"

namespace {

using compat::testing::CheckOptItemExtension;
using compat::testing::CommonSheetHost;
using compat::testing::DialogTest;
using compat::testing::FocusOptItem;
using compat::testing::ItemCallbackRecord;
using compat::testing::ModalScript;
using compat::testing::PushOptItem;
using compat::testing::PushOptItemExtension;
using compat::testing::RecordingDialog;
using compat::testing::SelectOptItem;

// The dialog number 301 is the one that SetUp puts into pszTemplate.
constexpr char kPage[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 301 LINES END_DIALOG\n"
    "DIALOG 0 0 220 150\n"
    "CAPTION \"Layout\"\n"
    "CONTROL 1001 KpTestItem \"\" 7 7 100 12 STYLE WS_TABSTOP\n"
    "END_DIALOG\n";

class CommonSheetTest : public DialogTest {
 protected:
  void SetUp() override {
    module_ = LoadTemplates(kPage);
    // A fatal failure in SetUp keeps the test body from running with a null module.
    ASSERT_NE(module_, nullptr);
    page_ = PROPSHEETPAGEW{};
    page_.dwSize = sizeof(PROPSHEETPAGEW);
    page_.dwFlags = PSP_USETITLE;
    page_.hInstance = module_;
    page_.pszTemplate = MAKEINTRESOURCEW(301);
    page_.pfnDlgProc = &RecordingDialog::PageProc;
    // Hands the page procedure its RecordingDialog; the first test checks that this value arrives
    // at WM_INITDIALOG.
    page_.lParam = reinterpret_cast<LPARAM>(&proc_);
    page_.pszTitle = u"Layout";
  }

  // Adds the page as the plug-in does; the handle the host answers.
  HANDLE AddPage(const PROPSHEETUI_INFO& info) {
    return reinterpret_cast<HANDLE>(
        info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page_), 0));
  }

  HMODULE module_ = nullptr;
  PROPSHEETPAGEW page_{};
  RecordingDialog proc_;
};

// Runs the same sheet twice. Without a refusal the host answers the result with 1, with one
// refusal it answers -1. The sheet closes with CPSUI_OK in both passes, since the handler only
// notes the answer and does not refuse the apply.
TEST_F(CommonSheetTest, APageAddedThroughTheCallbackRunsAndItsResultIsRecorded) {
  struct Case {
    int refusals;
    LONG_PTR setResultAnswer;
  };
  for (const Case c : {Case{0, 1}, Case{1, -1}}) {
    SCOPED_TRACE(c.refusals);
    CommonSheetHost host;
    host.RefuseSetResult(c.refusals);
    const PROPSHEETUI_INFO info = host.Info(PROPSHEETUI_REASON_INIT, 0x55);
    EXPECT_EQ(info.cbSize, sizeof(PROPSHEETUI_INFO));
    EXPECT_EQ(info.Version, PROPSHEETUI_INFO_VERSION);
    EXPECT_EQ(info.lParamInit, 0x55);
    const HANDLE handle = AddPage(info);
    ASSERT_NE(handle, nullptr);
    // This query is logged too and becomes calls[1], which is why three calls are expected below.
    EXPECT_EQ(info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), 1);
    // On PSN_APPLY the page reports its result, as a tab does.
    LONG_PTR answered = 0;
    LPARAM lParamAtInit = 0;
    // proc_ belongs to the fixture and would otherwise carry the messages of the first pass into
    // the second.
    proc_.messages.clear();
    proc_.handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        // For a property page, the lParam of WM_INITDIALOG points to the page's PROPSHEETPAGEW and
        // is not the lParam given in that record.
        lParamAtInit = reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam;
        return TRUE;
      }
      // Only with WM_NOTIFY does lParam point to an NMHDR, so the message is tested before the
      // code is read.
      if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY)
        answered = info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(handle),
                                        CPSUI_OK);
      // FALSE for PSN_APPLY accepts the apply and lets OK close the sheet.
      return FALSE;
    };
    script().QueueAnswer(ModalScript::Sheet(u"Printing Preferences").PressOK());
    EXPECT_EQ(host.Run(u"Printing Preferences"), CPSUI_OK);
    EXPECT_EQ(lParamAtInit, reinterpret_cast<LPARAM>(&proc_));
    EXPECT_EQ(answered, c.setResultAnswer);
    const auto results = host.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].page, handle);
    EXPECT_EQ(results[0].result, CPSUI_OK);
    // A refused result is in the log as well, with the -1 it got.
    EXPECT_EQ(results[0].answer, c.setResultAnswer);
    const auto calls = host.Calls();
    // The page was added, the count was asked for and the result was set, in this order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, CPSFUNC_ADD_PROPSHEETPAGEW);
    EXPECT_EQ(calls[0].answer, reinterpret_cast<LONG_PTR>(handle));
    EXPECT_EQ(calls[2].function, CPSFUNC_SET_RESULT);
    const auto modals = script().Modals();
    ASSERT_FALSE(modals.empty());
    EXPECT_EQ(modals.back().caption, u"Printing Preferences");
    EXPECT_EQ(modals.back().pages.at(0).title, u"Layout");
    // Leaves the second pass with the record of its own sheet only.
    script().ClearModals();
  }
}

// Each case is one callback call that must fail without leaving a page behind. The cases share a
// host, so the final page count and the length of the call log cover all of them.
TEST_F(CommonSheetTest, RefusesWhatItCannotKeep) {
  CommonSheetHost host;
  const PROPSHEETUI_INFO info = host.Info();
  PROPSHEETPAGEW shortPage = page_;
  // Smaller than the structure, so no page can be created from it and the host answers 0.
  shortPage.dwSize = 40;
  COMPROPSHEETUI badSize{};
  // That is 120. AddTree compares cbSize with the size of the structure before it looks at the
  // fields after it.
  badSize.cbSize = 128 - 8;
  struct Case {
    const char* what;
    UINT function;
    LPARAM lParam1;
    LONG_PTR answer;
  };
  const Case cases[] = {
      {"a null page", CPSFUNC_ADD_PROPSHEETPAGEW, 0, 0},
      {"a short page record", CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&shortPage), 0},
      {"a record of another size", CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&badSize), 0},
      {"a result for no page", CPSFUNC_SET_RESULT, 0x1234, -1},
      {"deleting no page", CPSFUNC_DELETE_HCOMPROPSHEET, 0x1234, FALSE},
      {"an unknown function", 99, 0, 0},
  };
  // CPSUI_OK goes along as lParam2 in every case, though only CPSFUNC_SET_RESULT takes it as a
  // result. For a tree record it would be the address to store the page count at, so a record in
  // this table has to be one that is refused.
  for (const Case& c : cases)
    EXPECT_EQ(info.pfnComPropSheet(info.hComPropSheet, c.function, c.lParam1, CPSUI_OK), c.answer) << c.what;
  EXPECT_EQ(host.PageCount(), 0u);
  // Refused calls and the unknown function are logged like the others.
  EXPECT_EQ(host.Calls().size(), std::size(cases));
  // A handle that is no living host.
  EXPECT_EQ(CommonSheetHost::Callback(reinterpret_cast<HANDLE>(0x10), CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
}

// A tree page's items, as a tree tab builds them: a list, a number with a
// range, an item with an extension check box, a push button and a hidden
// item.
class TreePageTest : public CommonSheetTest {
 protected:
  void SetUp() override {
    CommonSheetTest::SetUp();
    const auto param = [](BYTE style, ULONG_PTR iconId, LPARAM lParam) {
      OPTPARAM p{};
      p.cbSize = sizeof(OPTPARAM);
      p.Style = style;
      p.IconID = iconId;
      p.lParam = lParam;
      return p;
    };
    // All three options start out enabled; the next line disables option 1, which leaves 0 and 2
    // to choose from.
    for (OPTPARAM& p : listParams_) p = param(0, 64072, 0);
    listParams_[1].Flags = OPTPF_DISABLED;
    listType_ = OPTTYPE{};
    listType_.cbSize = sizeof(OPTTYPE);
    listType_.Type = TVOT_COMBOBOX;
    listType_.Count = 3;
    listType_.pOptParam = listParams_;
    rangeParams_[0] = param(0, 0, 0);
    // IconID is unsigned, so -5 is stored wrapped around, and Select casts it back to a LONG.
    // Together with lParam this allows -5 to 20.
    rangeParams_[1] = param(0, static_cast<ULONG_PTR>(-5), 20);  // the lowest and the highest value
    // Copied for the cbSize; the type, the count and the parameters are then replaced. Item 1
    // starts at 3, inside the range.
    rangeType_ = listType_;
    rangeType_.Type = TVOT_UDARROW;
    rangeType_.Count = 2;
    rangeType_.pOptParam = rangeParams_;
    pushParam_ = param(PUSHBUTTON_TYPE_CALLBACK, 0, 0);
    pushType_ = listType_;
    pushType_.Type = TVOT_PUSHBUTTON;
    pushType_.Count = 1;
    pushType_.pOptParam = &pushParam_;
    check_ = EXTCHKBOX{};
    check_.cbSize = sizeof(EXTCHKBOX);
    extPush_ = EXTPUSH{};
    extPush_.cbSize = sizeof(EXTPUSH);
    for (OPTITEM& item : items_) {
      item = OPTITEM{};
      item.cbSize = sizeof(OPTITEM);
      // Without this flag the host would change the items but not call ItemCallback for them.
      item.Flags = OPTIF_CALLBACK;
    }
    items_[0].pOptType = &listType_;
    items_[0].Sel = 0;
    items_[1].pOptType = &rangeType_;
    items_[1].Sel = 3;
    // Shares the list type with items 0 and 4, which is fine because the selection is kept in the
    // item and not in the type.
    items_[2].pOptType = &listType_;
    items_[2].pExtChkBox = &check_;
    items_[3].pOptType = &pushType_;
    // Marks the extension as a push button, so the item can be pushed itself and through its
    // extension.
    items_[3].Flags |= OPTIF_EXT_IS_EXTPUSH;
    items_[3].pExtPush = &extPush_;
    items_[4].Flags |= OPTIF_HIDE;
    items_[4].pOptType = &listType_;
    dlgPage_ = DLGPAGE{};
    dlgPage_.cbSize = sizeof(DLGPAGE);
    // pTabName is a pointer to non-const, but the host only reads it.
    dlgPage_.pTabName = const_cast<LPWSTR>(u"Advanced");
    dlgPage_.DlgTemplateID = DP_STD_TREEVIEWPAGE;
    ui_ = COMPROPSHEETUI{};
    ui_.cbSize = sizeof(COMPROPSHEETUI);
    ui_.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
    // An arbitrary mark that has to come back in each callback's UserData.
    ui_.UserData = 0xABCD;
    ui_.pfnCallBack = &TreePageTest::ItemCallback;
    ui_.pOptItem = items_;
    // Has to match the length of items_, as the host takes its valid indexes, 0 to 4, from here.
    ui_.cOptItem = 5;
    ui_.pDlgPage = &dlgPage_;
    ui_.cDlgPage = 1;
    ui_.IconID = 64062;
    ui_.CallerVersion = 0x0100;
    ui_.OptItemVersion = 0x0100;
    // ItemCallback is a static function without a `this`, so it finds the running test here. It
    // has to be set before a sheet runs.
    current_ = this;
  }
  void TearDown() override {
    current_ = nullptr;
    CommonSheetTest::TearDown();
  }

  // Copies the values as they were at the time of the callback, since later steps go on changing
  // the same items.
  struct Seen {
    WORD reason;
    HWND dialog;
    int item;
    LONG oldSel;
    LONG sel;
    DWORD flags;
    ULONG_PTR userData;
  };

  static LONG ItemCallback(PCPSUICBPARAM param) {
    TreePageTest& self = *current_;
    // The host passes pointers into the one item array, so their difference is the index. A null
    // current item is noted as -1.
    const int item = param->pCurItem ? static_cast<int>(param->pCurItem - param->pOptItem) : -1;
    self.seen_.push_back(Seen{param->Reason, param->hDlg, item, param->OldSel, param->pCurItem ? param->pCurItem->Sel : 0,
                              param->pCurItem ? param->pCurItem->Flags : 0, param->UserData});
    // The call is noted before answer_ runs, so flags that answer_ sets appear only in later
    // entries.
    return self.answer_ ? self.answer_(*param) : CPSUICB_ACTION_NONE;
  }

  // Adds the tree page; the handle the host answers.
  HANDLE AddTree(CommonSheetHost& host, LONG* added = nullptr) {
    const PROPSHEETUI_INFO info = host.Info();
    // A null `added` is allowed; the host then does not store the count.
    return reinterpret_cast<HANDLE>(info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                         reinterpret_cast<LPARAM>(&ui_), reinterpret_cast<LPARAM>(added)));
  }

  std::vector<WORD> Reasons() const {
    std::vector<WORD> out;
    for (const Seen& s : seen_) out.push_back(s.reason);
    return out;
  }

  inline static TreePageTest* current_ = nullptr;
  OPTPARAM listParams_[3]{};
  OPTTYPE listType_{};
  OPTPARAM rangeParams_[2]{};
  OPTTYPE rangeType_{};
  OPTPARAM pushParam_{};
  OPTTYPE pushType_{};
  EXTCHKBOX check_{};
  EXTPUSH extPush_{};
  OPTITEM items_[5]{};
  DLGPAGE dlgPage_{};
  COMPROPSHEETUI ui_{};
  std::vector<Seen> seen_;
  // When it is empty, each callback is answered with CPSUICB_ACTION_NONE.
  std::function<LONG(CPSUICBPARAM&)> answer_;
};

// One run goes through each kind of item action once or twice; the test then compares three views
// of it: the test's own log, the items in place and the host's records.
TEST_F(TreePageTest, TheHostKeepsTheItemsAndTheScriptCallsTheItemCallback) {
  CommonSheetHost host;
  LONG added = 0;
  const HANDLE handle = AddTree(host, &added);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(added, 1);
  const COMPROPSHEETUI* kept = host.TreeRecord(handle);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->pOptItem, items_);  // the caller's items, read in place
  EXPECT_EQ(kept->UserData, 0xABCDu);
  // The list item's change marks item 1 changed; the host re-reads it.
  answer_ = [this](CPSUICBPARAM& p) -> LONG {
    if (p.Reason != CPSUICB_REASON_SEL_CHANGED) return CPSUICB_ACTION_NONE;
    // Item 1 is flagged although item 0 may be the one that changed, so the check on refreshed
    // tells a re-read flagged item from the item of the callback.
    items_[1].Flags |= OPTIF_CHANGED;
    return CPSUICB_ACTION_OPTIF_CHANGED;
  };
  HWND pageWindow = nullptr;
  const COMPROPSHEETUI* pageRecord = nullptr;
  script().QueueAnswer(ModalScript::Sheet()
                           .Do("look",
                               [&](HWND page) {
                                 pageWindow = page;
                                 // The record of the page's window; none for any other window.
                                 pageRecord = compat::testing::TreePageRecord(page);
                                 // The parent is the sheet's window, which is not in the map of
                                 // tree pages.
                                 EXPECT_EQ(compat::testing::TreePageRecord(GetParent(page)), nullptr);
                                 EXPECT_EQ(compat::testing::TreePageRecord(nullptr), nullptr);
                               })
                           .Do(SelectOptItem(0, 2))
                           .Do(SelectOptItem(1, -5))
                           .Do(CheckOptItemExtension(2, true))
                           .Do(PushOptItem(3))
                           .Do(PushOptItemExtension(3))
                           .Do(FocusOptItem(1))
                           .PressOK());
  EXPECT_EQ(host.Run(u"Printing Preferences"), CPSUI_OK);
  ASSERT_NE(pageWindow, nullptr);
  EXPECT_EQ(pageRecord, kept);
  EXPECT_EQ(compat::testing::TreePageRecord(pageWindow), nullptr);  // the page is gone
  // Activation comes first, then the six actions in script order. OK then deactivates the page
  // before it applies.
  EXPECT_EQ(Reasons(), (std::vector<WORD>{CPSUICB_REASON_SETACTIVE, CPSUICB_REASON_SEL_CHANGED,
                                          CPSUICB_REASON_SEL_CHANGED, CPSUICB_REASON_ECB_CHANGED,
                                          CPSUICB_REASON_PUSHBUTTON, CPSUICB_REASON_EXTPUSH,
                                          CPSUICB_REASON_OPTITEM_SETFOCUS, CPSUICB_REASON_KILLACTIVE,
                                          CPSUICB_REASON_APPLYNOW}));
  for (const Seen& s : seen_) {
    EXPECT_EQ(s.dialog, pageWindow);
    EXPECT_EQ(s.userData, 0xABCDu);
  }
  // Entry 0 is the activation, so the first action is at index 1.
  EXPECT_EQ(seen_[1].item, 0);
  EXPECT_EQ(seen_[1].oldSel, 0);
  EXPECT_EQ(seen_[1].sel, 2);
  EXPECT_EQ(seen_[2].item, 1);
  EXPECT_EQ(seen_[2].oldSel, 3);
  EXPECT_EQ(seen_[2].sel, -5);
  // The host sets the flag before it calls back, so the callback already sees it.
  EXPECT_TRUE(seen_[3].flags & OPTIF_ECB_CHECKED);
  EXPECT_EQ(items_[0].Sel, 2);
  EXPECT_EQ(items_[1].Sel, -5);
  // Both were changed by the user; the others never.
  EXPECT_TRUE(items_[0].Flags & OPTIF_CHANGEONCE);
  EXPECT_TRUE(items_[1].Flags & OPTIF_CHANGEONCE);
  // Ticking the extension check box is not a change of the selection, which is what sets this
  // flag.
  EXPECT_FALSE(items_[2].Flags & OPTIF_CHANGEONCE);
  EXPECT_TRUE(items_[2].Flags & OPTIF_ECB_CHECKED);
  // The flags read back: OPTIF_CHANGED cleared after each re-read.
  EXPECT_FALSE(items_[1].Flags & OPTIF_CHANGED);
  const auto callbacks = host.ItemCallbacks();
  ASSERT_EQ(callbacks.size(), seen_.size());
  EXPECT_EQ(callbacks[1].answer, CPSUICB_ACTION_OPTIF_CHANGED);
  // Item 0 was selected, but only item 1 carried OPTIF_CHANGED.
  EXPECT_EQ(callbacks[1].refreshed, std::vector<int>{1});
  // The check box callback was answered with CPSUICB_ACTION_NONE, which re-reads nothing.
  EXPECT_TRUE(callbacks[3].refreshed.empty());
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].pages.at(0).title, u"Advanced");
}

// A refused action must record exactly one failure, leave the item alone and make no item
// callback. The script then carries on and OK closes the sheet as usual.
TEST_F(TreePageTest, WhatTheUserCannotReachIsAScriptFailure) {
  struct Case {
    compat::testing::UiAction action;
    const char* failure;
  };
  const Case cases[] = {
      {SelectOptItem(0, 1), "selectOptItem(0, 1): the item 0 does not offer 1"},  // a disabled option
      {SelectOptItem(0, 3), "selectOptItem(0, 3): the item 0 does not offer 3"},
      {SelectOptItem(1, 21), "selectOptItem(1, 21): the item 1 does not offer 21"},
      {SelectOptItem(4, 0), "selectOptItem(4, 0): the item 4 is hidden"},
      {SelectOptItem(5, 0), "selectOptItem(5, 0): the tree page has no item 5 (it has 5)"},
      {SelectOptItem(3, 0), "selectOptItem(3, 0): the item 3 is of a kind (8) that takes no selection"},
      {CheckOptItemExtension(0, true),
       "checkOptItemExtension(0, true): the item 0 has no extension check box the user can reach"},
      {PushOptItem(0), "pushOptItem(0): the item 0 is no push button"},
      {PushOptItemExtension(2),
       "pushOptItemExtension(2): the item 2 has no extension push button the user can reach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    seen_.clear();
    // A host runs only once, so each case needs a new one, while the items and their state are
    // shared by all cases.
    CommonSheetHost host;
    ASSERT_NE(AddTree(host), nullptr);
    items_[0].Sel = 0;
    script().QueueAnswer(ModalScript::Sheet().Do(c.action).PressOK());
    EXPECT_EQ(host.Run(u"Sheet"), CPSUI_OK);
    // Taking the failures also empties the list, so that they do not count against the next case
    // or the test itself.
    EXPECT_EQ(script().TakeFailures(), std::vector<std::string>{c.failure});
    // No item callback for the refused action.
    EXPECT_EQ(Reasons(), (std::vector<WORD>{CPSUICB_REASON_SETACTIVE, CPSUICB_REASON_KILLACTIVE,
                                            CPSUICB_REASON_APPLYNOW}));
    EXPECT_EQ(items_[0].Sel, 0);
  }
}

// The tree page is added second and so has index 1. The first OK is refused by its callback, the
// second goes through.
TEST_F(TreePageTest, NoApplyExitKeepsTheSheetOpenAndAPageSitsBesideIt) {
  CommonSheetHost host;
  const PROPSHEETUI_INFO info = host.Info();
  const HANDLE pageHandle = AddPage(info);
  ASSERT_NE(pageHandle, nullptr);
  ASSERT_NE(AddTree(host), nullptr);
  EXPECT_EQ(host.PageCount(), 2u);
  int refusals = 1;
  answer_ = [&](CPSUICBPARAM& p) -> LONG {
    // The count is touched only for CPSUICB_REASON_APPLYNOW. At the first OK 1 > 0 refuses and
    // leaves 0; at the second 0 > 0 is false and the answer is CPSUICB_ACTION_ITEMS_APPLIED.
    if (p.Reason == CPSUICB_REASON_APPLYNOW && refusals-- > 0) return CPSUICB_ACTION_NO_APPLY_EXIT;
    return p.Reason == CPSUICB_REASON_APPLYNOW ? CPSUICB_ACTION_ITEMS_APPLIED : CPSUICB_ACTION_NONE;
  };
  bool openAfterRefusal = false;
  script().QueueAnswer(ModalScript::Sheet()
                           .SwitchPage(1)
                           .PressOK()
                           .Do("look",
                               [&](HWND page) {
                                 const auto state = compat::SheetState(GetParent(page));
                                 // After the refusal the sheet still exists, shows the tree page
                                 // and does not count as applied.
                                 openAfterRefusal = state.has_value() && state->current == 1 && !state->applied;
                               })
                           .PressOK());
  EXPECT_EQ(host.Run(u"Printing Preferences"), CPSUI_OK);
  EXPECT_TRUE(openAfterRefusal);
  // The property page got PSN_APPLY both times, the tree page APPLYNOW both times.
  size_t applies = 0;
  // The comparison adds 1 for each match. Two are expected because the property page comes first
  // in the sheet and is asked to apply before the tree page refuses.
  for (const auto& m : proc_.Of(WM_NOTIFY)) applies += m.code == PSN_APPLY;
  EXPECT_EQ(applies, 2u);
  size_t applyNow = 0;
  for (WORD r : Reasons()) applyNow += r == CPSUICB_REASON_APPLYNOW;
  EXPECT_EQ(applyNow, 2u);
}

// The tree page is added first and then deleted, so the remaining property page moves to the
// front.
TEST_F(TreePageTest, APageDeletedBeforeTheSheetRunsIsNotShown) {
  CommonSheetHost host;
  const PROPSHEETUI_INFO info = host.Info();
  const HANDLE tree = AddTree(host);
  ASSERT_NE(AddPage(info), nullptr);
  EXPECT_EQ(info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(tree), 0),
            TRUE);
  // The record had a single DLGPAGE, so deleting its handle takes one page off the count.
  EXPECT_EQ(host.PageCount(), 1u);
  script().QueueAnswer(ModalScript::Sheet().PressCancel());
  EXPECT_EQ(host.Run(u"Sheet"), CPSUI_CANCEL);
  // Not even an activation was reported, so no tree page took part in the sheet.
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(host.Run(u"Sheet"), -1);  // a host runs once
}

}  // namespace
