/*
 * Guides the user through choosing paper on a set of model variables, so the real settings stay
 * untouched until Finish. Opening copies the settings into the variables, the step functions move
 * the status, and finishing copies the choices back in a fixed order. Beyond the Finish caption,
 * the state lives in the data manager, which is how the dialog and its separate buttons agree on
 * the current step. The step buttons change the status first and then post a refresh, and Finish
 * works out from the status whether to show itself.
 */
#include "ui/paper/wayfind.h"

#include <algorithm>
#include <vector>

#include "compat/dialog.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kInputBin[] = "InputBin";
constexpr char kPaperSize[] = "PaperSize";
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kFitToNewPage[] = "FitToNewPage";
constexpr char kPaperType[] = "PaperType";
constexpr char kBypassPaperType[] = "BypassPaperType";
constexpr char kPDLKind[] = "PDLKind";
constexpr char kFeedDirection[] = "pfsst_FeedDirection";

constexpr char kBypass[] = "Bypass";
constexpr char kTray1[] = "Tray1";
constexpr char kQWL[] = "QWL";
constexpr char kOff[] = "Off";
constexpr char kOn[] = "On";
// A value of OutputPaperSize that points at PaperSize instead of naming a size, so it has to be
// resolved before a size is compared.
constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
constexpr char kSpecifySize[] = "SpecifySize";
constexpr char kEnvelope[] = "Envelope";
constexpr char kPostcard[] = "Postcard";
constexpr char kOther[] = "Other";

constexpr UINT kFinishCaption = 31196;

// The current option; an empty text when it cannot be read.
std::string Read(Kppf::IDataMgr* dataMgr, const char* name) {
  std::string value;
  if (FAILED(dataMgr->GetCurrentOption(name, value))) value.clear();
  return value;
}

void SetPlain(Kppf::IDataMgr* dataMgr, const char* name, const std::string& value) {
  dataMgr->SetCurrentOption(name, value);
}

// Whatever the engine answers is dropped here, so callers that make several changes go on to the
// next one after a refusal.
void ChangeSilently(Kppf::IDataMgr* dataMgr, const char* name, const std::string& value) {
  dataMgr->TrySolveConstraintAction(name, value, dataMgr->GetConstraintSide());
}

}  // namespace

bool WayfindMacroAllows(Kppf::IDataMgr* dataMgr, const std::string& macro, const std::string& variable,
                        const std::string& value) {
  std::vector<std::string> options;
  if (!dataMgr->EvaluateMacro(macro, variable, options)) return false;
  return std::find(options.begin(), options.end(), value) != options.end();
}

void FillWayfindVariables(Kppf::IDataMgr* dataMgr, HWND owner) {
  const std::string bin = Read(dataMgr, kInputBin);
  const std::string direction = Read(dataMgr, kFeedDirection);
  const std::string pdl = Read(dataMgr, kPDLKind);

  std::string size;
  if (pdl != kQWL) {
    // Only a readable "Off" selects PaperSize. An unreadable FitToNewPage arrives as an empty
    // text, differs from "Off" and so selects OutputPaperSize.
    size = Read(dataMgr, Read(dataMgr, kFitToNewPage) != kOff ? kOutputPaperSize : kPaperSize);
  } else {
    size = Read(dataMgr, kOutputPaperSize);
    if (size == kSameAsPaperSize) size = Read(dataMgr, kPaperSize);
  }
  SetPlain(dataMgr, kWayfindPaperSize, size);

  const bool bypass = bin == kBypass;
  const std::string type = Read(dataMgr, bypass ? kBypassPaperType : kPaperType);
  SetPlain(dataMgr, kWayfindPaperType, type);
  // Any source but the bypass becomes Tray1: opened with InputBin "Tray2", the wizard holds
  // "Tray1", and Finish then writes "Tray1" to InputBin.
  SetPlain(dataMgr, kWayfindSourceTray, bypass ? kBypass : kTray1);

  const char* feed = direction == "LR" ? "Landscape" : "Portrait";
  SetPlain(dataMgr, kBypassFeedOrienation, feed);
  SetPlain(dataMgr, kTrayFeedOrienation, feed);

  // Set before the kind is decided, because the branch for printable fixed sizes returns early and
  // its rules should already find the wizard on its first step.
  SetPlain(dataMgr, kWayfindStatus, kWayfindPage1);

  // The kind of media, the first that applies. A printable fixed size is
  // "Other" through the rules, which may set the other variables for it.
  const char* kind = kOther;
  // Sizes are asked before types, so an envelope size with a postcard type becomes "Envelope". The
  // types count only when no size macro applies.
  if (WayfindMacroAllows(dataMgr, kMacroEnvelopeSize, kWayfindPaperSize, size)) {
    kind = kEnvelope;
  } else if (WayfindMacroAllows(dataMgr, kMacroPostcardSize, kWayfindPaperSize, size)) {
    kind = kPostcard;
  } else if (WayfindMacroAllows(dataMgr, kMacroFixedSizeCanOutput, kWayfindPaperSize, size)) {
    dataMgr->ExecuteConstraintActionWithMessages(kWayfindObjectType, kOther, dataMgr->GetConstraintSide(), owner);
    // The change above already carries the kind. Going on to the plain write below would set it
    // again past the rules.
    return;
  } else if (WayfindMacroAllows(dataMgr, kMacroEnvelopeType, kWayfindPaperType, type)) {
    kind = kEnvelope;
  } else if (WayfindMacroAllows(dataMgr, kMacroPostcardType, kWayfindPaperType, type)) {
    kind = kPostcard;
  }
  SetPlain(dataMgr, kWayfindObjectType, kind);
}

void WayfindStepBack(Kppf::IDataMgr* dataMgr) {
  const std::string status = Read(dataMgr, kWayfindStatus);
  // Both tests use the one value read above, so "page3" goes back to "page2" and no further in a
  // single call.
  if (status == kWayfindPage2) SetPlain(dataMgr, kWayfindStatus, kWayfindPage1);
  if (status == kWayfindPage3) SetPlain(dataMgr, kWayfindStatus, kWayfindPage2);
}

void WayfindStepNext(Kppf::IDataMgr* dataMgr) {
  const std::string status = Read(dataMgr, kWayfindStatus);
  if (status == kWayfindPage1) {
    SetPlain(dataMgr, kWayfindStatus, kWayfindPage2);
  } else if (status == kWayfindPage2) {
    std::vector<std::string> guidance;
    // With no option, or with two or more, the earlier guidance stays. It is written ahead of the
    // step change so that it is in place when the rules for "page3" run.
    if (dataMgr->EvaluateMacro(kMacroGuidance, kWayfindPaperSize, guidance) && guidance.size() == 1)
      SetPlain(dataMgr, kWayfindGuidance, guidance.front());
    ChangeSilently(dataMgr, kWayfindStatus, kWayfindPage3);
  }
}

void ApplyWayfindResult(Kppf::IDataMgr* dataMgr) {
  // All three choices are copied out before the first write. The rules that run with each change
  // may alter the variables, but not what is written here.
  const std::string size = Read(dataMgr, kWayfindPaperSize);
  const std::string type = Read(dataMgr, kWayfindPaperType);
  const std::string tray = Read(dataMgr, kWayfindSourceTray);

  ChangeSilently(dataMgr, kInputBin, tray);
  // Only the type setting that belongs to the source is written: for "Bypass" with "Envelope",
  // BypassPaperType gets the value and PaperType is not addressed.
  ChangeSilently(dataMgr, tray != kBypass ? kPaperType : kBypassPaperType, type);

  const bool specify = size == kSpecifySize;
  if (Read(dataMgr, kPDLKind) != kQWL) {
    // These writes mirror how the size is read at opening. With "A4", FitToNewPage becomes "On"
    // and both sizes "A4", so the next opening reads OutputPaperSize; with "SpecifySize" it
    // becomes "Off" and the next opening reads PaperSize.
    ChangeSilently(dataMgr, kFitToNewPage, specify ? kOff : kOn);
    ChangeSilently(dataMgr, kPaperSize, size);
    if (!specify) ChangeSilently(dataMgr, kOutputPaperSize, size);
  } else {
    ChangeSilently(dataMgr, kPaperSize, size);
    // "SameAsPaperSize" leads the next opening back to PaperSize, where "SpecifySize" was just
    // written.
    ChangeSilently(dataMgr, kOutputPaperSize, specify ? std::string(kSameAsPaperSize) : size);
  }

  if (Read(dataMgr, kWayfindStatus) == kWayfindPage3) SetPlain(dataMgr, kWayfindStatus, kWayfindPage0);
}

void CancelWayfind(Kppf::IDataMgr* dataMgr) { SetPlain(dataMgr, kWayfindStatus, kWayfindPage0); }

std::u16string DescribeWayfind(Kppf::IDataMgr* dataMgr, const std::string& what) {
  std::string line = "Paper guide:";
  for (const char* name : {kWayfindStatus, kWayfindObjectType, kWayfindPaperSize, kWayfindPaperType,
                           kWayfindSourceTray, kWayfindGuidance, kBypassFeedOrienation, kTrayFeedOrienation}) {
    line += ' ';
    line += name;
    line += '=';
    line += Read(dataMgr, name);
  }
  if (!what.empty()) line += " | " + what;
  line += '\n';
  return Kppf::Utf8ToWide(line);
}

// ---------------------------------------------------------------- CDlgWayfind

bool CDlgWayfind::IsToolTipEnabled() { return true; }

LRESULT CDlgWayfind::OnInitDialog(CMsgInfo& message) {
  // Has to come before the base initialisation, so that what the base takes from the model is
  // already the first step and the copied settings.
  FillWayfindVariables(m_dataMgr, m_window);
  const LRESULT result = CDspDlg::OnInitDialog(message);
  OutputDebugStringW(DescribeWayfind(m_dataMgr).c_str());
  return result;
}

LRESULT CDlgWayfind::OnRefresh(CMsgInfo& message) {
  const LRESULT result = CDspDlg::OnRefresh(message);
  OutputDebugStringW(DescribeWayfind(m_dataMgr).c_str());
  return result;
}

LRESULT CDlgWayfind::OnOK(CMsgInfo&) {
  // The controls validate before anything is written: a refused entry keeps
  // the dialog open with the real settings as they were.
  if (!CanClose()) return 0;
  ApplyWayfindResult(m_dataMgr);
  std::string written;
  // The settings are read back after the changes, so the line shows what the rules let through,
  // which can differ from what was asked for.
  for (const char* name : {kInputBin, kPaperType, kBypassPaperType, kPaperSize, kFitToNewPage, kOutputPaperSize}) {
    if (!written.empty()) written += ' ';
    written += std::string(name) + "=" + Read(m_dataMgr, name);
  }
  OutputDebugStringW(DescribeWayfind(m_dataMgr, "finished: " + written).c_str());
  return EndDialog(m_window, IDOK);
}

LRESULT CDlgWayfind::OnCancel(CMsgInfo& message) {
  CancelWayfind(m_dataMgr);
  OutputDebugStringW(DescribeWayfind(m_dataMgr, "cancelled").c_str());
  return CDspDlg::OnCancel(message);
}

bool CDlgWayfind::MacroAllows(const std::string& macro, const std::string& variable, const std::string& value) {
  return WayfindMacroAllows(m_dataMgr, macro, variable, value);
}

// ---------------------------------------------------------------- the buttons

LRESULT CButton_WayfindBack::OnCommand(CMsgInfo& message) {
  // The high word of WM_COMMAND's WPARAM holds the notification code, so focus notifications fall
  // through to the base without a step.
  if (HIWORD(message.GetWParam()) == BN_CLICKED) {
    WayfindStepBack(m_dataMgr);
    message.PostRefresh();
  }
  return CButton::OnCommand(message);
}

void CButton_WayfindBack::UpdateWindowState(HWND window) {
  const int32_t state = ComputeState();
  // A WPARAM of 0 with FALSE asks for the next control in tab order. The message is sent, not
  // posted, so the focus has moved before SetState disables the button.
  if (state == 6 && m_window && GetFocus() == m_window && m_dialog)
    SendMessageW(m_dialog, WM_NEXTDLGCTL, 0, FALSE);
  SetState(state, window);
}

LRESULT CButton_WayfindNext::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) == BN_CLICKED) {
    WayfindStepNext(m_dataMgr);
    message.PostRefresh();
  }
  return CButton::OnCommand(message);
}

bool CButton_WayfindOk::LoadCaption() {
  std::u16string dlls;
  std::u16string text;
  // The caption is assigned only when both lookups succeed; after a failure it keeps what it held.
  if (!m_dataMgr->GetResourceDllName("String", dlls) || !m_dataMgr->LoadStringFromDlls(dlls, kFinishCaption, text))
    return false;
  m_caption = text;
  return true;
}

std::u16string CButton_WayfindOk::LoadTitleText() {
  if (m_caption.empty()) return CButton::LoadTitleText();
  SetTitleText(m_caption);
  return m_caption;
}

LRESULT CButton_WayfindOk::InitDisplay(CMsgInfo*) {
  LoadCaption();
  if (m_window && !m_caption.empty()) SetWindowTextW(m_window, m_caption.c_str());
  std::string status;
  // An unreadable status leaves the button's state alone here, while ApplyStep hides the button in
  // that case.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(kWayfindStatus, status)) && status == kWayfindPage1) SetState(7, nullptr);
  return 0;
}

LRESULT CButton_WayfindOk::Refresh(CMsgInfo* message) {
  // The base refresh runs first so that the step has the last word on the button's state.
  const LRESULT result = CButton::Refresh(message);
  ApplyStep();
  return result;
}

void CButton_WayfindOk::ApplyStep() {
  std::string status;
  const bool last = SUCCEEDED(m_dataMgr->GetCurrentOption(kWayfindStatus, status)) && status == kWayfindPage3;
  // State 7 hides and disables; 0 shows and enables.
  SetState(last ? 0 : 7, nullptr);
}

LRESULT CRadioButtons_ObjectType::OnCommand(CMsgInfo& message) {
  // Posted for every notification, not just clicks. Because it is only posted, the base can still
  // store the selection before the refresh is handled.
  message.PostRefresh();
  return CRadioButtons::OnCommand(message);
}

}  // namespace sheetui
