// CDspBasic: what every page and dialog built from layout controls adds to
// CDspBase: its dialog template, title and help topic, the controls it
// owns (in the order they were made), its tooltip window, the dispatch of
// its window messages and the routing of each to the control it concerns,
// and the refresh protocol:
//
//   a control that changed a setting calls CMsgInfo::PostRefresh on the
//   record of the message it handles, so one message posts WM_APP+1 to the
//   page at most once; when it arrives, OnRefresh recomputes the feature
//   states (IDataMgr::UpdateConstraints) once and refreshes every control
//   in creation order.
//
// WM_APP+4 collects the controls' access keys into the model variable
// "HotKeyTable". The dialog procedures (of tabs and dialogs) attach the
// window with AttachWindow at WM_INITDIALOG and hand every message, each
// in a record of its own, to HandleMessage.
//
// The object outlives its window; it deletes its controls when it is
// deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/dsp_base.h"
#include "ui/dialogs/tool_tip.h"

namespace sheetui {

class CCtrlBase;
class CMsgInfo;

class CDspBasic : public CDspBase {
 public:
  // The largest width of the page's tips, in pixels.
  static constexpr int32_t kMaxTipWidth = 256;

  // Reads the item's dialog template ID ("Resource"; 0 without one), its
  // "*HelpTopic:" and its title (the string of its "*rcNameID:"). A name
  // the layout data does not hold raises the layout handler's
  // invalid-argument error.
  CDspBasic(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // Deletes the controls in creation order, then the rest.
  ~CDspBasic() override;

  virtual void SetFocusControl(const std::string& name);
  virtual HWND GetWindow();
  virtual UINT GetResourceID();
  virtual const std::u16string& GetTitle();
  // What the control factory is handed for this page (0 unless set).
  virtual LONG_PTR GetUserData();
  virtual void SetUserData(LONG_PTR data);
  // Initializes `control` with the page's tooltip (none when the control
  // says tooltips are off) and keeps it, or deletes it when Initialize
  // fails (its feature is not the model's).
  virtual void AddControl(std::unique_ptr<CCtrlBase> control);
  // Keeps `window`, puts the object into its DWLP_USER and creates the
  // page's tooltip for it.
  virtual void AttachWindow(HWND window);
  // The page's answer to one message:
  //   WM_DESTROY OnDestroy; WM_DRAWITEM OnDrawItem; WM_NOTIFY OnNotify;
  //   WM_HELP OnHelp; WM_CONTEXTMENU OnContextMenu; WM_COMMAND OnCommand
  //   (0); WM_HSCROLL OnHScroll (0); WM_CTLCOLORSTATIC OnCtlColorStatic;
  //   WM_QUERYNEWPALETTE, WM_PALETTECHANGED, WM_APP+1 OnRefresh;
  //   WM_APP+4 OnCollectMnemonics then OnNotify (0); anything else 0.
  virtual LRESULT HandleMessage(CMsgInfo& message);
  // UpdateConstraints once, then Refresh of every control in creation
  // order: the OR of their answers.
  virtual LRESULT OnRefresh(CMsgInfo& message);
  // The controls' GetMnemonic, in creation order, joined, become the
  // current option of "HotKeyTable". 1.
  virtual LRESULT OnCollectMnemonics(CMsgInfo& message);
  // 0 (dialogs and tabs make their controls here).
  virtual LRESULT OnInitDialog(CMsgInfo& message);
  // WM_NOTIFY by its code: NM_CLICK OnClick, NM_DBLCLK OnDoubleClick,
  // LVN_ITEMCHANGED OnItemChanged, LVN_KEYDOWN OnKeyDown, TTN_GETDISPINFOW
  // OnGetToolTipText, UDN_DELTAPOS OnDeltaPos, DTN_DATETIMECHANGE
  // OnDateTimeChange; any other code, a record without NMHDR or another
  // message 0.
  virtual LRESULT OnNotify(CMsgInfo& message);
  // The handlers below hand the message to the control FindControl names
  // and answer its answer; 0 when no control claims the message.
  virtual LRESULT OnDrawItem(CMsgInfo& message);
  virtual LRESULT OnCommand(CMsgInfo& message);
  virtual LRESULT OnHScroll(CMsgInfo& message);
  virtual LRESULT OnDateTimeChange(CMsgInfo& message);
  // The first spin notification after "IsDeltaPosActive" was set to
  // anything but "True" only arms it (sets it to "True") and answers 0; from
  // then on the control's OnDeltaPos answers.
  virtual LRESULT OnDeltaPos(CMsgInfo& message);
  // True when "IsDeltaPosActive" reads "True".
  virtual bool IsDeltaPosActive();
  virtual LRESULT OnClick(CMsgInfo& message);
  virtual LRESULT OnDoubleClick(CMsgInfo& message);
  virtual LRESULT OnItemChanged(CMsgInfo& message);
  virtual LRESULT OnKeyDown(CMsgInfo& message);
  virtual LRESULT OnGetToolTipText(CMsgInfo& message);
  // The control's answer (a brush) is the dialog procedure's.
  virtual LRESULT OnCtlColorStatic(CMsgInfo& message);
  // InitDisplay of every control in creation order; then with a focus
  // control that has a dialog item: that item gets the focus and the
  // answer is 0 (the dialog manager keeps it); otherwise 1 (also for a
  // focus control the layout does not hold).
  virtual LRESULT InitControls(CMsgInfo& message);
  // Closes every HTML Help window when one for the sheet's help file is
  // open. 0.
  virtual LRESULT OnDestroy(CMsgInfo& message);
  // The control FindControl names, else the one whose title window the
  // message names, gets the message; 0 when none.
  virtual LRESULT OnContextMenu(CMsgInfo& message);
  virtual LRESULT OnHelp(CMsgInfo& message);
  // Validate of every control in creation order; false at the first that
  // refuses (the rest are not asked).
  virtual bool ValidateAll();
  // ValidateAll.
  virtual bool CanClose();
  // OnLeave of every control. True.
  virtual bool NotifyLeave(CMsgInfo& message);
  // The control a message concerns: the first control, in creation order,
  // whose window is the message's target window (CMsgInfo::GetTargetWindow)
  // or, failing that, whose control ID is the message's item ID (WM_DRAWITEM
  // wParam, WM_NOTIFY the sender id, WM_COMMAND the low word of wParam;
  // none for other messages). Null when none.
  virtual CCtrlBase* FindControl(CMsgInfo& message);
  // The first control whose title window is the message's target window.
  virtual CCtrlBase* FindControlByTitle(CMsgInfo& message);
  // Makes a control with the control factory for each group and control of
  // the item (layout type order) and adds the ones it makes.
  virtual void CreateControls();

  // The page's model preparations that tabs and dialogs share: "Units" back
  // to its "DefaultOption" when it differs.
  void SyncUnitsDefault();

  // The controls, in creation order.
  size_t GetControlCount() const { return m_controls.size(); }
  CCtrlBase* GetControl(size_t index) const { return index < m_controls.size() ? m_controls[index].get() : nullptr; }

 protected:
  UINT m_resourceId = 0;
  HWND m_window = nullptr;
  std::string m_helpTopic;
  std::u16string m_title;
  CToolTip m_toolTip;
  std::vector<std::unique_ptr<CCtrlBase>> m_controls;
  LONG_PTR m_userData = 0;
  std::string m_focusControl;
};

}  // namespace sheetui
