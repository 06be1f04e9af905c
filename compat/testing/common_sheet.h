// The print system's common property sheet (compat/compstui.h) as tests
// and the host play it: a host object that offers the callback a plug-in
// adds its pages and tree items with, records every call, and then runs the
// sheet on the engine of PropertySheetW (compat/prsht.h).
//
//   CommonSheetHost host;
//   PROPSHEETUI_INFO info = host.Info();
//   plugin(&info);            // calls info.pfnComPropSheet(info.hComPropSheet, ...)
//   script.QueueAnswer(ModalScript::Sheet().Do(SelectOptItem(2, 1)).PressOK());
//   LONG_PTR result = host.Run(u"Printing Preferences");
//
// The callback's functions:
//   CPSFUNC_ADD_PROPSHEETPAGEW (lParam1 a PROPSHEETPAGEW*): keeps a copy of
//     the page and answers a page handle (never 0); 0 for a null record or a
//     dwSize below sizeof(PROPSHEETPAGEW).
//   CPSFUNC_ADD_HPROPSHEETPAGE (lParam1 an HPROPSHEETPAGE): takes the page
//     over and answers a page handle.
//   CPSFUNC_ADD_PCOMPROPSHEETUIW (lParam1 a COMPROPSHEETUI*, lParam2 null
//     or a LONG* that gets the number of pages added): keeps a copy of the
//     record, whose OPTITEM array stays the caller's (the host reads and
//     writes the items in place, as the platform does), and adds one page
//     per DLGPAGE: a tree page for DP_STD_TREEVIEWPAGE; other pages are not
//     supported (answer 0). Answers a handle for the record's pages; 0 for
//     a null record, a cbSize that is not sizeof(COMPROPSHEETUI), no
//     DLGPAGE or a null callback.
//   CPSFUNC_DELETE_HCOMPROPSHEET (lParam1 a handle answered before): drops
//     the page(s) of that handle before the sheet runs: TRUE; FALSE
//     otherwise.
//   CPSFUNC_GET_PAGECOUNT: the number of pages kept.
//   CPSFUNC_SET_RESULT (lParam1 a page handle, lParam2 the result): recorded;
//     answers 1, or -1 when the test made the host refuse it
//     (RefuseSetResult) or the handle is no page of the host.
//   any other function: 0, recorded.
//
// A tree page is a page dialog (with a child of class "SysTreeView32" when
// that class is registered) whose items are the COMPROPSHEETUI's OPTITEMs.
// The host calls the record's callback for the items that have
// OPTIF_CALLBACK, with a CPSUICBPARAM (hDlg the page, pOptItem/cOptItem the
// items, pCurItem the item concerned, UserData the record's, OldSel the
// previous Sel):
//   - CPSUICB_REASON_SETACTIVE at every activation (pCurItem the first item)
//     and CPSUICB_REASON_KILLACTIVE when the page is left;
//   - CPSUICB_REASON_APPLYNOW at OK and Apply: CPSUICB_ACTION_NO_APPLY_EXIT
//     keeps the sheet open on the page (PSNRET_INVALID_NOCHANGEPAGE);
//   - the reasons of the scripted user's actions below.
// After each call the host takes the answer: CPSUICB_ACTION_OPTIF_CHANGED
// re-reads the items that have OPTIF_CHANGED and clears that flag,
// CPSUICB_ACTION_REINIT_ITEMS re-reads all of them; every call is recorded
// (ItemCallbacks()) with the items it re-read.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/compstui.h"
#include "compat/testing/ui_script.h"

namespace compat::testing {

// One call of the common sheet's callback.
struct CommonSheetCall {
  UINT function = 0;
  LPARAM lParam1 = 0;
  LPARAM lParam2 = 0;
  LONG_PTR answer = 0;
};

// One CPSFUNC_SET_RESULT.
struct CommonSheetResult {
  HANDLE page = nullptr;
  LPARAM result = 0;
  LONG_PTR answer = 0;
};

// One call of a tree page's item callback.
struct ItemCallbackRecord {
  WORD reason = 0;
  int item = -1;       // the index of pCurItem in the record's items
  LONG oldSel = 0;
  LONG answer = 0;     // CPSUICB_ACTION_*
  std::vector<int> refreshed;  // items re-read after the answer
};

class KP_API CommonSheetHost {
 public:
  CommonSheetHost();
  ~CommonSheetHost();
  CommonSheetHost(const CommonSheetHost&) = delete;
  CommonSheetHost& operator=(const CommonSheetHost&) = delete;

  // The record a plug-in is called with: cbSize, Version, Flags
  // PSUIINFO_UNICODE, `reason`, hComPropSheet (this host), pfnComPropSheet
  // (Callback), `lParamInit`.
  PROPSHEETUI_INFO Info(WORD reason = PROPSHEETUI_REASON_INIT, LPARAM lParamInit = 0) const;
  HANDLE handle() const;
  // The callback of every host: finds the host by its handle (0 for a
  // handle that is no living host).
  static LONG_PTR Callback(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

  // The next `count` CPSFUNC_SET_RESULT calls answer -1.
  void RefuseSetResult(int count = 1);

  std::vector<CommonSheetCall> Calls() const;
  std::vector<CommonSheetResult> Results() const;
  std::vector<ItemCallbackRecord> ItemCallbacks() const;
  // Pages kept so far (a COMPROPSHEETUI counts its pages).
  size_t PageCount() const;
  // The kept copy of the COMPROPSHEETUI answered as `handle`; null for
  // another handle.
  const COMPROPSHEETUI* TreeRecord(HANDLE handle) const;

  // Runs the sheet with the pages kept, in the order they were added, and
  // answers CPSUI_OK when changes were applied, CPSUI_CANCEL when not, -1
  // when it could not run (no page can be shown, the script ran out:
  // compat/prsht.h). The pages go with the sheet: a host runs once.
  LONG_PTR Run(std::u16string caption, HWND owner = nullptr, UINT startPage = 0);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The COMPROPSHEETUI whose tree page is the window `page` (a page of a
// running sheet of any host); its items are the caller's, as the page shows
// them. Null for any other window.
KP_API const COMPROPSHEETUI* TreePageRecord(HWND page);

// Actions of the scripted user on a tree page (ModalScript::Do); `item` is
// an index into the page's items. Each changes the item as the user would,
// then calls the item callback when the item has OPTIF_CALLBACK. An item
// the user cannot reach (hidden, disabled, out of range, not of that kind)
// or a value it does not offer leaves a failure record instead.
//   SelectOptItem: a new Sel (TVOT_COMBOBOX, TVOT_LISTBOX: a shown, enabled
//     parameter's index; TVOT_UDARROW: within the range), reason
//     CPSUICB_REASON_SEL_CHANGED; a selection that differs from the one
//     before marks the item OPTIF_CHANGEONCE (the user changed it).
//   CheckOptItemExtension: the extension check box (OPTIF_ECB_CHECKED set or
//     cleared), reason CPSUICB_REASON_ECB_CHANGED.
//   PushOptItem: a TVOT_PUSHBUTTON item, reason CPSUICB_REASON_PUSHBUTTON.
//   PushOptItemExtension: the extension push (OPTIF_EXT_IS_EXTPUSH),
//     reason CPSUICB_REASON_EXTPUSH.
//   FocusOptItem: reason CPSUICB_REASON_OPTITEM_SETFOCUS.
KP_API UiAction SelectOptItem(int item, LONG sel);
KP_API UiAction CheckOptItemExtension(int item, bool checked);
KP_API UiAction PushOptItem(int item);
KP_API UiAction PushOptItemExtension(int item);
KP_API UiAction FocusOptItem(int item);

}  // namespace compat::testing
