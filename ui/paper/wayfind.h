// The guided paper selection ("DLG_D091_Wayfind"): a wizard of three steps
// that works on variables of its own in the model and writes the real paper
// settings only when the user finishes it.
//
//   step       "WayfindStatus": "page1" the kind of media, "page2" its
//              size, type and source, "page3" the loading guidance;
//              "page0" once the wizard closed
//   variables  "WayfindObjectType" ("Envelope", "Postcard", "Other"),
//              "WayfindPaperSize", "WayfindPaperType", "WayfindSourceTray"
//              ("Bypass" or "Tray1"), "WayfindGuidance", and the feed
//              orientations "BypassFeedOrienation" and "TrayFeedOrienation"
//              ("Portrait", "Landscape"; the names are spelled so in the
//              device data)
//   settings   "InputBin", "PaperType" or "BypassPaperType", "PaperSize",
//              "OutputPaperSize" and "FitToNewPage", which Finish writes
//
// The wizard's logic is a set of plain functions over the data manager;
// the dialog and its buttons call them:
//
//   CDlgWayfind               the dialog: fills the variables when it opens,
//                             writes the settings at Finish (its OK), marks
//                             the wizard closed at Cancel
//   CButton_WayfindBack       Back: the previous step; moves the focus on
//                             before it becomes disabled while it has it
//   CButton_WayfindNext       Next: the next step (with the guidance of the
//                             last step)
//   CButton_WayfindOk         Finish: its caption is string 31196; shown and
//                             enabled on the last step only
//   CRadioButtons_ObjectType  the kind of media; every choice refreshes the
//                             dialog
//
// How each variable is written matters: a plain write leaves the constraint
// rules out, a silent change solves them without a message, a change with
// messages reports what the rules refuse over the dialog.
#pragma once

#include <string>

#include "compat/windows.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/radio_buttons.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The wizard's model variables and the values it compares.
inline constexpr char kWayfindStatus[] = "WayfindStatus";
inline constexpr char kWayfindObjectType[] = "WayfindObjectType";
inline constexpr char kWayfindPaperSize[] = "WayfindPaperSize";
inline constexpr char kWayfindPaperType[] = "WayfindPaperType";
inline constexpr char kWayfindSourceTray[] = "WayfindSourceTray";
inline constexpr char kWayfindGuidance[] = "WayfindGuidance";
inline constexpr char kBypassFeedOrienation[] = "BypassFeedOrienation";
inline constexpr char kTrayFeedOrienation[] = "TrayFeedOrienation";
inline constexpr char kWayfindPage0[] = "page0";
inline constexpr char kWayfindPage1[] = "page1";
inline constexpr char kWayfindPage2[] = "page2";
inline constexpr char kWayfindPage3[] = "page3";

// The macros the wizard asks.
inline constexpr char kMacroEnvelopeSize[] = "@CM_PaperSize_CanSelectWhen_Wayfind_ObjectEnvelope";
inline constexpr char kMacroPostcardSize[] = "@CM_PaperSize_CanSelectWhen_Wayfind_ObjectPostcard";
inline constexpr char kMacroFixedSizeCanOutput[] = "@CM_PaperSize_Fixed_CanOutput";
inline constexpr char kMacroEnvelopeType[] = "@CM_PaperType_CanSelectWhen_Wayfind_ObjectEnvelope";
inline constexpr char kMacroPostcardType[] = "@CM_PaperType_CanSelectWhen_Wayfind_ObjectPostcard";
inline constexpr char kMacroGuidance[] = "@CM_WayfindGuidance_SelectWhen_StatusPage3";

// True when the macro, evaluated for `variable`, yields `value` among its
// options; false also when it is no macro of the model.
bool WayfindMacroAllows(Kppf::IDataMgr* dataMgr, const std::string& macro, const std::string& variable,
                        const std::string& value);

// The opening: the variables from the real settings, in this order (a
// setting that cannot be read counts as an empty text):
//   the size   not "QWL": "OutputPaperSize" unless "FitToNewPage" is "Off",
//              then "PaperSize"; "QWL": "OutputPaperSize", or "PaperSize"
//              when that is "SameAsPaperSize"
//   the type   "BypassPaperType" when "InputBin" is "Bypass", else
//              "PaperType"
//   the source "Bypass" when "InputBin" is "Bypass", else "Tray1"
//   the feeds  both "Landscape" when "pfsst_FeedDirection" is "LR", else
//              "Portrait"
//   the step   "page1"
// all written plainly. Then the kind of media, the first that applies: a
// size the envelope size macro allows "Envelope"; the postcard size macro
// "Postcard"; a fixed size that can be printed "Other", changed through the
// constraint engine with its messages over `owner` (its rules may change
// other variables); a type the envelope type macro allows "Envelope"; the
// postcard type macro "Postcard"; else "Other". All but the third are
// written plainly.
void FillWayfindVariables(Kppf::IDataMgr* dataMgr, HWND owner);

// The steps of Back and Next ("page1" <-> "page2" <-> "page3"; no change on
// "page1" for Back, on "page3" for Next, or for any other value), written
// plainly, except Next on "page2": the guidance macro for the size, when it
// yields exactly one option, sets "WayfindGuidance" to it (plainly); then
// "page3" is a silent change through the constraint engine, so that the
// rules on the step apply.
void WayfindStepBack(Kppf::IDataMgr* dataMgr);
void WayfindStepNext(Kppf::IDataMgr* dataMgr);

// Finish's writes, each a silent change through the constraint engine, in
// this order: "InputBin" the source; the type into "PaperType" (into
// "BypassPaperType" for the bypass); then by "PDLKind":
//   not "QWL", "SpecifySize"   "FitToNewPage" "Off", "PaperSize"
//   not "QWL", another size    "FitToNewPage" "On", "PaperSize",
//                              "OutputPaperSize"
//   "QWL", "SpecifySize"       "PaperSize", "OutputPaperSize"
//                              "SameAsPaperSize"
//   "QWL", another size        "PaperSize", "OutputPaperSize"
// Then a step of "page3" becomes "page0" (plainly).
void ApplyWayfindResult(Kppf::IDataMgr* dataMgr);

// Cancel: the step becomes "page0" (plainly); no real setting is touched.
void CancelWayfind(Kppf::IDataMgr* dataMgr);

// The line the dialog tells the debugger about the wizard: "Paper guide: "
// and each variable as NAME=VALUE, blank-separated, in the order of the
// class note (a variable that cannot be read shows an empty value), then
// `what` after " | " when it is not empty, and a line feed.
std::u16string DescribeWayfind(Kppf::IDataMgr* dataMgr, const std::string& what = {});

class CDlgWayfind : public CDspDlg {
 public:
  CDlgWayfind(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspDlg(owner, dataMgr, name, permission) {}

  // True: the wizard shows its tips whatever the model says.
  bool IsToolTipEnabled() override;
  // FillWayfindVariables (the rules' messages over the dialog), then the
  // dialog's own initialisation.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The dialog's refresh.
  LRESULT OnRefresh(CMsgInfo& message) override;
  // Finish. The controls are asked first: when one refuses its entry the
  // dialog stays open and no setting changes; otherwise ApplyWayfindResult,
  // and the dialog ends with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;
  // CancelWayfind, then the dialog's Cancel.
  LRESULT OnCancel(CMsgInfo& message) override;
  // Each of the four tells the debugger the variables afterwards
  // (DescribeWayfind; Finish with the settings it wrote).

  // WayfindMacroAllows over the dialog's data manager.
  bool MacroAllows(const std::string& macro, const std::string& variable, const std::string& value);
};

class CButton_WayfindBack : public CButton {
 public:
  using CButton::CButton;
  // A click: WayfindStepBack, the refresh posted, then the button's own
  // handling. Other notifications: the button's handling alone.
  LRESULT OnCommand(CMsgInfo& message) override;
  // When the state computed is 6 (disabled) while the button has the
  // keyboard focus, the focus moves on to the next control of the dialog
  // (WM_NEXTDLGCTL) first, so that it is not left on a disabled button.
  void UpdateWindowState(HWND window) override;
};

class CButton_WayfindNext : public CButton {
 public:
  using CButton::CButton;
  // A click: WayfindStepNext, the refresh posted, then the button's own
  // handling.
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_WayfindOk : public CButton {
 public:
  using CButton::CButton;
  // The caption (string 31196 of the "String" modules) set into the button;
  // hidden and disabled on "page1".
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The button's refresh; then shown and enabled exactly on "page3",
  // hidden and disabled otherwise.
  LRESULT Refresh(CMsgInfo* message) override;
  // The caption once loaded; the button's own title before (or when the
  // string cannot be loaded).
  std::u16string LoadTitleText() override;

  // Loads string 31196 into the caption: false when no module holds it.
  bool LoadCaption();
  const std::u16string& GetCaption() const { return m_caption; }

 private:
  void ApplyStep();

  std::u16string m_caption;
};

class CRadioButtons_ObjectType : public CRadioButtons {
 public:
  CRadioButtons_ObjectType(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                           UINT stringId)
      : CRadioButtons(owner, dataMgr, dialog, name, stringId) {}
  // The refresh posted, then the group's handling (which selects the kind).
  LRESULT OnCommand(CMsgInfo& message) override;
};

}  // namespace sheetui
