// CCtrlBase: the base of every control wrapper of a page or dialog. A
// wrapper binds one layout item (a "CMB_", "EDT_", "ST_" ... name of the
// layout data) to its dialog items in the page's window, the control item
// (the item's "*Resource:") and the title item ("*Title:"), and to the one
// feature the item is bound to ("*Feature:"). It owns the display
// information of that feature and turns it into the items' text, enabled
// and visible state; the page hands it the messages of its windows.
//
// The life of a control: the control factory constructs it; the page runs
// Initialize (a control whose feature the model does not know hides itself,
// answers false and is deleted); InitDisplay when the page is shown;
// Refresh of every control, in the order the page added them, after each
// change (WM_APP+1); the handlers of the page's messages; Validate before
// the page may be left, OnLeave when it is left; the destructor with the
// page.
//
// A control without a "*Resource:" or "*Title:" item has no such window:
// what would touch that window does nothing.
//
// Shared by every control of the process: the count of living controls and
// the bold title font, made from the first bold title's font and deleted
// with the last control; both are changed under one lock, as sheets may
// live on several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CDspInfo;
class CMsgInfo;
class CToolTip;

// The change flags of CollectChanges.
constexpr uint32_t kChangedFeature = 0x1;  // the bound feature, its display text or its options
constexpr uint32_t kChangedState = 0x2;    // the display state
constexpr uint32_t kChangedOptions = 0x4;  // the option states

class CCtrlBase {
 public:
  // Reads the item's control ID and title ID ("Resource" and "Title" of the
  // layout item `name`) and finds those items in `dialog`. `stringId`, when
  // not 0, is the string appended to the title text. Neither `owner` nor
  // `dataMgr` is owned; both outlive the control.
  CCtrlBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
            UINT stringId);
  CCtrlBase(const CCtrlBase&) = delete;
  CCtrlBase& operator=(const CCtrlBase&) = delete;
  // Deletes the display information; the last control of the process also
  // deletes the shared bold title font.
  virtual ~CCtrlBase();

  // Binds the control: once, makes its display information for the item's
  // feature (not yet bound: the first refresh binds it), registers the
  // control window with `toolTip` (may be null) and answers IsInLayout; a
  // control that is not in the layout is hidden first (state 7). A control
  // that holds a display information already answers true at once.
  virtual bool Initialize(CToolTip* toolTip);
  // Shows or hides and enables or disables for the display state `state`:
  // enabled unless it is 6 or 7, hidden only for 7. With `window`, that
  // window alone; without, the control and the title window (each when it
  // exists).
  virtual void SetState(int32_t state, HWND window);
  // UpdateWindowState(null).
  virtual void UpdateState();
  // SetState(ComputeState(), window).
  virtual void UpdateWindowState(HWND window);
  // True when `id` is not 0 and is the control ID.
  virtual bool IsControlID(UINT_PTR id);
  // True when `window` is given and is the control window.
  virtual bool IsControlWindow(HWND window);
  // True when `window` is given and is the title window.
  virtual bool IsTitleWindow(HWND window);
  // True.
  virtual bool Validate();
  // Validate().
  virtual bool CanLeave();
  // Nothing; 0.
  virtual LRESULT OnLeave(CMsgInfo* message);
  // Nothing; 0. Controls show their first content here.
  virtual LRESULT InitDisplay(CMsgInfo* message);
  // CollectChanges, then the display information's SyncFromModel (true when
  // the model's value differs from the held one), then ApplyChanges. 0.
  // Nothing without a display information.
  virtual LRESULT Refresh(CMsgInfo* message);

  // Handlers of the page's messages (0 unless stated).
  virtual LRESULT OnCommand(CMsgInfo& message);
  virtual LRESULT OnHScroll(CMsgInfo& message);
  // The tooltip's NMTTDISPINFOW (lParam) gets the control's tip text: the
  // text by the layout type (StripAccelerators of the variant for this
  // control), kept as the composed text, which the record points to.
  virtual LRESULT OnGetToolTipText(CMsgInfo& message);
  virtual LRESULT OnDateTimeChange(CMsgInfo& message);
  virtual LRESULT OnDeltaPos(CMsgInfo& message);
  virtual LRESULT OnDrawItem(DRAWITEMSTRUCT* item);
  virtual LRESULT OnCtlColorStatic(CMsgInfo& message);
  virtual LRESULT OnClick(CMsgInfo& message);
  virtual LRESULT OnDoubleClick(CMsgInfo& message);
  virtual LRESULT OnItemChanged(CMsgInfo& message);
  virtual LRESULT OnKeyDown(CMsgInfo& message);
  // Without a help topic nothing is shown and the answer is 0. Otherwise the
  // context menu "MN_ContextMenu" with the topic is shown at the message's
  // screen point (lParam, signed 16-bit halves) over the dialog window: 1
  // when the user chose an entry (which ran), else 0. A layout without that
  // menu shows none.
  virtual LRESULT OnContextMenu(CMsgInfo& message);
  // "IsHelpHotKeyDown" "True" (the help key was pressed in an edit field):
  // sets it to "False" and gives the control window the focus, no help.
  // Otherwise the help topic, when there is one, is shown in the sheet's
  // help file (HH_DISPLAY_TOPIC "<file>::<topic>" over the desktop). 0.
  virtual LRESULT OnHelp(CMsgInfo& message);
  // False only when "pfsst_UseToolTip" reads "Off".
  virtual bool IsToolTipEnabled();
  // The access keys the page collects for its hot-key table (UTF-8): empty
  // without a display information or in the states 6 and 7; else the key
  // of the variant of the display text; when it has none and the display
  // information is an option list, the keys of its leading options (states
  // 6 and 7 skipped), up to the first option without one.
  virtual std::string GetMnemonic();
  // Flags: RebindFeature (kChangedFeature), then the display information's
  // UpdateState (kChangedState), then its UpdateOptions (kChangedOptions).
  virtual uint32_t CollectChanges();
  // UpdateTitle.
  virtual void UpdateContent(uint32_t flags, bool synced);
  // UpdateState.
  virtual void UpdateAppearance();
  // UpdateContent when the feature changed; then UpdateAppearance when
  // anything changed or the model's value was synced.
  virtual void ApplyChanges(uint32_t flags, bool synced);
  // Binds the display information to the item's feature as it is now (a
  // "*Switch:" may choose another): true when the feature, its display text
  // or its options changed.
  virtual bool RebindFeature();
  // True when the window's text (at most 255 characters), measured on one
  // line with the window's device context, is narrower than its client
  // area.
  virtual bool TextFits(HWND window);
  virtual bool HasDspInfo();
  // The title item (dialog item GetTitleID) gets LoadTitleText, then
  // SetTitleFont. Nothing without a title ID.
  virtual void UpdateTitle();
  // The first value of the bound feature's "*Action:": true with the value
  // written to `action`; false, `action` untouched, when the attribute
  // cannot be read or has no value.
  virtual bool GetAction(std::string& action);
  // True when GetAction gives "OpenDialog" or "OpenMenu".
  virtual bool HasAction();
  virtual Kppf::CSystemUIInfo* GetOwner();
  virtual Kppf::IDataMgr* GetDataMgr();
  virtual const std::string& GetName();
  virtual CDspInfo* GetDspInfo();
  // Deletes the held display information and holds `dspInfo`.
  virtual void SetDspInfo(std::unique_ptr<CDspInfo> dspInfo);
  virtual HWND GetDialogWindow();
  virtual HWND GetWindow();
  virtual HWND GetTitleWindow();
  virtual UINT GetControlID();
  virtual UINT GetTitleID();
  // The display information's feature, state and display text (empty, 0
  // and empty without one).
  virtual std::string GetFeatureName();
  virtual int32_t GetFeatureState();
  virtual std::u16string GetDisplayText();
  virtual void SetStringID(UINT id);
  virtual UINT GetStringID();
  // The composed text: the latest title or tooltip text of the control.
  virtual void SetTitleText(const std::u16string& text);
  virtual const std::u16string& GetTitleText();
  // With a string ID whose string cannot be loaded: the display text as it
  // is. Otherwise the composed text becomes BuildTitleText(display text)
  // followed by the string (none for ID 0), and is answered.
  virtual std::u16string LoadTitleText();
  // False when the model knows no features, the item has no feature, or
  // the model does not know the item's feature.
  virtual bool IsInLayout();
  // The variant of `text` for this control (SelectTitleVariant with the
  // layout name); `text` is not changed.
  virtual std::u16string BuildTitleText(const std::u16string& text);
  // Moves `window` left by offsets.x and up by offsets.y dialog units of
  // the dialog's default font (the units at the dialog's vertical
  // resolution, truncated), keeping its size, and repaints it.
  virtual void ShiftWindow(POINT offsets, HWND window);
  // The item's "*HelpTopic:" (UTF-8), empty when none.
  virtual std::string GetHelpTopic();
  // The help topic for what `message` (WM_HELP, WM_CONTEXTMENU) points at:
  // here GetHelpTopic(); a control of several windows may answer one of
  // its parts' own.
  virtual std::string GetHelpTopic(CMsgInfo& message);
  // The "*Action:" of option `index` of the bound feature: "OpenDialog"
  // opens its dialog (OpenDialog's answer); anything else 0.
  virtual INT_PTR RunOptionAction(uint32_t index);
  // Opens the dialog `name`: the dialog factory makes it (with the owner's
  // permission); anything but a dialog (CDspDlg) opens nothing and answers
  // 0. The dialog is owned by the control's dialog window and runs through
  // the command for its name (CreateOpenDialogCommand, with the control
  // window for the paper-size dialogs' messages), which backs the settings
  // up and restores them when the dialog is cancelled; it is deleted after.
  // The command's answer (IDOK, IDCANCEL, -1).
  virtual INT_PTR OpenDialog(const std::string& name);
  // Unless IsTitleBold is false: the title item gets the shared bold font
  // (WM_SETFONT, no redraw), which is made first, when there is none, from
  // the title item's font with the weight 700. Nothing for a title item
  // without a font.
  virtual void SetTitleFont();
  // False only when the model's "*SetTitleFont_NonBold:" reads "True".
  virtual bool IsTitleBold();
  // For a user without permission: states above 5 as they are; on the
  // document sheet 6; on the device sheet the state as it is for a feature
  // whose data lives outside the driver's settings ("*OEMDataType:"
  // "EXTERNAL", or "EXTERNAL_PRINTERDATA" with "*FeatureProperty:"
  // "DEVICE_COMMUNICATION"), else 6.
  virtual int32_t AdjustStateForDataType(int32_t state);
  // 7 when not IsInLayout; else the display information's state, adjusted
  // by AdjustStateForDataType when the user may not change settings.
  virtual int32_t ComputeState();

  // Controls made and not yet destroyed in the process.
  static long LiveControlCount();
  // Whether the shared bold title font exists.
  static bool HasBoldTitleFont();

 protected:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  HWND m_dialog;
  HWND m_titleWindow = nullptr;
  UINT m_titleId = 0;
  HWND m_window = nullptr;
  UINT m_controlId = 0;
  std::string m_name;
  std::unique_ptr<CDspInfo> m_dspInfo;
  std::u16string m_titleText;
  UINT m_stringId;

 private:
  // IsInLayout's last answer and the feature it was for.
  bool m_inLayoutKnown = false;
  bool m_inLayout = false;
  std::string m_inLayoutFeature;
};

// The user's name of a custom option: the model value named `option`
// followed by "_CustomName" (GetCurrentOptionW). False when it cannot be
// read or is empty; `name` is written only on success.
bool GetCustomOptionName(Kppf::IDataMgr* dataMgr, const std::string& option, std::u16string& name);

}  // namespace sheetui
