// CDspTab: a property page of the printing-preferences or printer-properties
// sheet, a "TAB_" layout item that the common property-sheet UI of the
// print system shows. Create hands the page to that UI through the sheet's
// callback; the page's window is made when the user first shows it.
//
// What the page does with the sheet's notifications:
//   PSN_SETACTIVE   the page becomes the current display; "Units" back to
//                   its default; the constraints recomputed; the controls
//                   shown (InitControls);
//   PSN_KILLACTIVE  every control must accept its entry, or the page stays
//                   (TRUE through DWLP_MSGRESULT); leaving tells every
//                   control it is left;
//   PSN_APPLY       the document sheet's security-marking check may keep
//                   the page (PSNRET_INVALID_NOCHANGEPAGE); a control that
//                   refuses its entry keeps the sheet open on the page
//                   (PSNRET_INVALID); otherwise the page reports CPSUI_OK to
//                   the sheet's callback, which then stores the settings;
//   PSN_QUERYCANCEL every control is told it is left; cancel is allowed;
//   PSN_RESET       nothing.
// WM_APP+1 on a tab first records the page as the current display and
// marks the sheet changed (PSM_CHANGED), then refreshes the controls as
// every page does; WM_APP+2 runs the commands queued on the page, in order,
// then the job-type input check (a refresh when it fails).
//
// The page keeps the activation context of its page record, made at the
// first Create that can make it, and releases it when it is deleted.
//
// DspPageProc is the dialog procedure of every property page: at
// WM_INITDIALOG lParam is the page's PROPSHEETPAGEW, whose lParam holds the
// object, which is attached to the window there.
#pragma once

#include <string>

#include "compat/windows.h"
#include "ui/dialogs/act_ctx.h"
#include "ui/dialogs/dsp_basic.h"

namespace sheetui {

class CDspTab : public CDspBasic {
 public:
  // The page of the layout item `name` (see CDspBasic); no activation
  // context yet.
  CDspTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // Releases the page's activation context when it holds one.
  ~CDspTab() override;

  // Adds the page to the common property sheet: a page record of the
  // item's template and title with DspPageProc and this object, in the
  // page's activation context when it has one (made here the first time it
  // can be), handed to the owner's sheet callback (CPSFUNC_ADD_PROPSHEETPAGEW)
  // when the owner has sheet parameters and a callback. The page handle
  // the callback answers, 0 without a callback, becomes the context and is
  // answered.
  INT_PTR Create() override;
  // The sheet's notifications and WM_INITDIALOG, WM_APP+1 and WM_APP+2 to
  // the operations below; every other message as CDspBasic.
  LRESULT HandleMessage(CMsgInfo& message) override;
  // The page's window is there: the model is prepared (InitializeModel,
  // first time) and the controls are made; they are shown at activation.
  // 1.
  LRESULT OnInitDialog(CMsgInfo& message) override;

  // WM_APP+1: "CurrentDisplay" becomes the page's name and PSM_CHANGED goes
  // to the sheet (the page window's parent); then CDspBasic::HandleMessage
  // refreshes the controls, whose answer is answered.
  virtual LRESULT OnTabRefresh(CMsgInfo& message);
  // PSN_SETACTIVE: see above; InitControls' answer.
  virtual LRESULT OnSetActive(CMsgInfo& message);
  // PSN_APPLY: 1 with DWLP_MSGRESULT PSNRET_INVALID_NOCHANGEPAGE when the
  // security-marking check (document sheets only) refuses; 2 with
  // PSNRET_INVALID when CanClose refuses; otherwise CPSFUNC_SET_RESULT
  // (the page handle, CPSUI_OK) through the sheet's callback, when there is
  // one, and 0 (no error).
  virtual LRESULT OnApply(CMsgInfo& message);
  // PSN_KILLACTIVE: 0 when CanClose (after "Units" and NotifyLeave);
  // otherwise 1 with DWLP_MSGRESULT TRUE.
  virtual LRESULT OnKillActive(CMsgInfo& message);
  // PSN_RESET: 0.
  virtual LRESULT OnReset(CMsgInfo& message);
  // PSN_QUERYCANCEL: NotifyLeave; 0.
  virtual LRESULT OnQueryCancel(CMsgInfo& message);
  // WM_APP+2: the queued commands (RunCommands), then the job-type input
  // check of the owner's settings for this page; a check that fails posts
  // a refresh. 1.
  virtual LRESULT OnRunCommands(CMsgInfo& message);

  // The page's activation context (INVALID_HANDLE_VALUE until made).
  HANDLE GetActivationContext() const { return m_actCtx.Get(); }

 protected:
  // The owner's sheet callback, null when the owner has no sheet parameters
  // or no callback.
  PFNCOMPROPSHEET SheetCallback() const;

 private:
  CActCtx m_actCtx;
};

// The dialog procedure of the property pages: at WM_INITDIALOG lParam is
// the PROPSHEETPAGEW of the page, whose lParam holds the object (a
// CDspBasic; a record or object that is null answers FALSE), attached to
// the window there; later messages go to the object in DWLP_USER, and
// messages before WM_INITDIALOG answer FALSE.
INT_PTR DspPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sheetui
