/*
 * Marks the mixed-size dialog as open in the model while it is up, and fills its two texts from
 * the current settings. The marker is set before the base class initialises the dialog and cleared
 * before the dialog ends. Both texts are worked out again from the model at each refresh, so they
 * keep no copy of a setting that could go stale.
 */
#include "ui/tabs/mixed_size_dialog.h"

#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/tabs/paper_summary.h"

namespace sheetui {

namespace {

constexpr char kOpenMarker[] = "IsOpenMixSizeDialog";

// A failed read gives an empty string, so callers cannot tell it from an empty option.
std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

}  // namespace

// ---------------------------------------------------------------- CDlgMixedSizeSettings

CDlgMixedSizeSettings::~CDlgMixedSizeSettings() = default;

LRESULT CDlgMixedSizeSettings::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->ExecuteConstraintActionWithMessages(kOpenMarker, "True", m_dataMgr->GetConstraintSide(), m_window);
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgMixedSizeSettings::OnOK(CMsgInfo&) {
  // Checked first, so that a refusal returns with the marker still "True".
  if (!CanClose()) return 0;
  m_dataMgr->SetCurrentOption(kOpenMarker, "False");
  return EndDialog(m_window, IDOK);
}

// Does not ask CanClose, so a control that refuses OK does not block this path.
LRESULT CDlgMixedSizeSettings::OnCancel(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kOpenMarker, "False");
  return CDspDlg::OnCancel(message);
}

// ---------------------------------------------------------------- CStaticText_MixPageSize

CStaticText_MixPageSize::~CStaticText_MixPageSize() = default;

LRESULT CStaticText_MixPageSize::Refresh(CMsgInfo*) {
  CollectChanges();
  UpdateTitle();
  if (m_window) SetWindowTextW(m_window, PartnerText().c_str());
  UpdateState();
  return 1;
}

std::u16string CStaticText_MixPageSize::PartnerText() {
  std::string partner;
  std::u16string text;
  // The name is looked up only when a partner exists. Clearing the text on failure keeps anything
  // a failed lookup wrote from being shown.
  if (!GetMixedSizePartner(Current(m_dataMgr, "PaperSize"), partner) ||
      !m_dataMgr->GetOptionDisplayName("PaperSize", partner, text))
    text.clear();
  return text;
}

// Names CCtrlBase directly, so an override in CStaticText would be skipped.
UINT CStaticText_MixPageSize::GetTitleID() { return CCtrlBase::GetTitleID(); }

void CStaticText_MixPageSize::SetTitleFont() { CCtrlBase::SetTitleFont(); }

// ---------------------------------------------------------------- CStaticText_MixPageInfo

CStaticText_MixPageInfo::~CStaticText_MixPageInfo() = default;

// The order of the tests decides: mixed sizes off gives text A whatever the paper, and the second
// pattern with FitToOrientation on looks only at the rotation. Otherwise the paper's size class
// chooses, and a paper in neither list gets text A.
LRESULT CStaticText_MixPageInfo::Refresh(CMsgInfo*) {
  CollectChanges();
  const std::string paper = Current(m_dataMgr, "PaperSize");
  const std::string rotation = Current(m_dataMgr, "ImageRotation");
  if (IsCurrentOption(m_dataMgr, "EnableMixSizePrint", "False")) {
    ShowText(InfoText(false));
  } else if (IsCurrentOption(m_dataMgr, "pfsst_MixSizeSettingPattern", "Second") &&
             IsCurrentOption(m_dataMgr, "FitToOrientation", "On")) {
    // Any value but "Off" gives text B, including the empty string of a failed read.
    ShowText(InfoText(rotation != "Off"));
  } else if (IsSmallPaper(paper)) {
    ChooseTextForSmallPaper(rotation);
  } else if (IsBigPaper(paper)) {
    ChooseTextForBigPaper(rotation);
  } else {
    ShowText(InfoText(false));
  }
  return 1;
}

bool CStaticText_MixPageInfo::IsSmallPaper(const std::string& paper) {
  return IsPaperSizeInMacro(m_dataMgr, "@CM_PaperSize_Small", paper);
}

bool CStaticText_MixPageInfo::IsBigPaper(const std::string& paper) {
  return IsPaperSizeInMacro(m_dataMgr, "@CM_PaperSize_Big", paper);
}

bool CStaticText_MixPageInfo::IsFixedOrientation(const std::string& value) { return IsFixedRotation(value); }

// Each branch of Refresh ends here once, so UpdateState runs once per refresh, even without a
// window.
bool CStaticText_MixPageInfo::ShowText(const std::u16string& text) {
  if (m_window) SetWindowTextW(m_window, text.c_str());
  UpdateState();
  return true;
}

// Any result other than kB shows text A. The false argument stands for a small paper; the
// big-paper twin passes true.
bool CStaticText_MixPageInfo::ChooseTextForSmallPaper(const std::string& rotation) {
  return ShowText(InfoText(ChooseMixSizeInfoTextForPaper(m_dataMgr, false, rotation) == MixSizeInfoText::kB));
}

bool CStaticText_MixPageInfo::ChooseTextForBigPaper(const std::string& rotation) {
  return ShowText(InfoText(ChooseMixSizeInfoTextForPaper(m_dataMgr, true, rotation) == MixSizeInfoText::kB));
}

std::u16string CStaticText_MixPageInfo::InfoText(bool textB) {
  std::u16string text;
  // Without a display name the text becomes empty, so the window is blanked and does not keep the
  // previous explanation.
  if (!m_dataMgr->GetFeatureDisplayName(textB ? "MixSizeInfo_B" : "MixSizeInfo_A", text)) text.clear();
  return text;
}

}  // namespace sheetui
