/*
 * Builds the effective zoom text, fills the custom size into a paper list, handles the choice of
 * that entry and spreads a slider's state over further items. Settings are read through the data
 * manager at the time of each call, while the zoom text and the composed size are kept as members
 * because pointers or references to them are handed out. A tooltip therefore shows what the last
 * Refresh stored. Choosing the custom size passes the constraint engine before the entry is
 * marked, and a refusal falls back to the list's ordinary selection.
 */
#include "ui/controls/zoom_controls.h"

#include <array>
#include <string_view>

#include "compat/commctrl.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_rule.h"
#include "framework/model/paper_info.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/resource_patterns.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kSpecifySize[] = "SpecifySize";
// The longest percentage piece of the QWL form.
constexpr size_t kPercentPieceLimit = 9;

bool Reads(Kppf::IDataMgr* dataMgr, const char* feature, std::string& option) {
  return SUCCEEDED(dataMgr->GetCurrentOption(feature, option));
}

// A setting that cannot be read counts as not matching, so a negated call is true on a failed
// read.
bool ReadsAs(Kppf::IDataMgr* dataMgr, const char* feature, std::string_view expected) {
  std::string option;
  return Reads(dataMgr, feature, option) && option == expected;
}

// Without a device model manager the result is 0, which the callers show as a zoom of 0 percent.
int32_t FitZoom(Kppf::IDataMgr* dataMgr, const std::string& paper, const std::string& output) {
  Kppf::IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  return manager ? Kppf::ComputeFitZoomPercent(*manager, paper, output) : 0;
}

std::u16string Percent(int32_t zoom) { return Kppf::Utf8ToWide(Kppf::IntToString(zoom)) + u"%"; }

}  // namespace

// ---------------------------------------------------------------- zoom text

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::TrimPaperName(const std::u16string& name) {
  // For "A4 (210 x 297)" the bracket is at 3, the cut is "A4 " with its last non-blank at 1, and
  // resizing to 2 leaves "A4".
  const size_t open = name.find(u'(');
  if (open == std::u16string::npos) return name;
  std::u16string cut = name.substr(0, open);
  const size_t last = cut.find_last_not_of(u' ');
  // Only blanks before the "(": they stay.
  if (last == std::u16string::npos) return cut;
  cut.resize(last + 1);
  return cut;
}

// An unreadable "MultipleUp" means no zoom applies, whereas an unreadable "PageLayout" does not
// rule one out.
bool CStaticText_ZoomInfo_AdvancePaperSelection::ZoomApplies() {
  return ReadsAs(m_dataMgr, "MultipleUp", "None") && !ReadsAs(m_dataMgr, "PageLayout", "Booklet");
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::BuildGeneralText(std::u16string& text) {
  text.clear();
  if (!ZoomApplies()) {
    // Having no zoom is a finished result, so this returns true even when the string fails to load
    // and the text stays empty.
    if (!m_dataMgr->LoadString(kZoomNotAppliedString, text)) text.clear();
    return true;
  }
  std::string paper, second;
  if (!Reads(m_dataMgr, "PaperSize", paper)) return false;
  // Unless "FitToNewPage" reads "On", the paper is measured against itself and the output paper
  // plays no part.
  const char* against = ReadsAs(m_dataMgr, "FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize";
  if (!Reads(m_dataMgr, against, second)) return false;
  text = Percent(FitZoom(m_dataMgr, paper, second));
  return true;
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::BuildQwlText(std::u16string& text) {
  text.clear();
  std::string paper, output;
  // Both settings are read before anything is appended, so a failure here leaves the text empty;
  // the later failure at "SpecifyZoomValue" leaves the paper names in place.
  if (!Reads(m_dataMgr, "PaperSize", paper) || !Reads(m_dataMgr, "OutputPaperSize", output)) return false;
  std::u16string name;
  if (!m_dataMgr->GetOptionDisplayName("PaperSize", paper, name)) name.clear();
  text += TrimPaperName(name);
  if (output != "SameAsPaperSize") {
    std::u16string separator, outputName;
    if (!m_dataMgr->LoadString(kZoomPaperSeparatorString, separator)) separator.clear();
    if (!m_dataMgr->GetOptionDisplayName("OutputPaperSize", output, outputName)) outputName.clear();
    text += separator + TrimPaperName(outputName);
  }
  if (!ZoomApplies()) {
    std::u16string none;
    if (m_dataMgr->LoadString(kZoomNotAppliedString, none)) text += none;
    return true;
  }
  int32_t zoom = 0;
  // A zoom set by the user is shown as stored; otherwise it is computed from the two papers.
  if (ReadsAs(m_dataMgr, "ApplicationZoom", "On")) {
    zoom = 100;
    if (FAILED(m_dataMgr->GetCurrentOptionInt("SpecifyZoomValue", zoom))) return false;
  } else {
    zoom = FitZoom(m_dataMgr, paper, output);
  }
  std::u16string pattern;
  std::optional<std::u16string> piece;
  if (m_dataMgr->LoadString(kZoomPercentString, pattern)) piece = FillNumberPattern(pattern, zoom);
  std::u16string shown = piece ? *piece : Percent(zoom);
  // The limit covers the percentage piece alone, so long paper names are not shortened by it. A
  // plain "71%" has 3 characters and passes unchanged.
  if (shown.size() > kPercentPieceLimit) shown.resize(kPercentPieceLimit);
  text += shown;
  return true;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::Refresh(CMsgInfo*) {
  CollectChanges();
  // The builders' results are not checked: after a failed read the item shows whatever was built,
  // which may be empty or just the paper names.
  if (ReadsAs(m_dataMgr, "PDLKind", "QWL")) {
    BuildQwlText(m_zoomText);
  } else {
    BuildGeneralText(m_zoomText);
  }
  if (m_dialog && m_controlId != 0) SetDlgItemTextW(m_dialog, static_cast<int>(m_controlId), m_zoomText.c_str());
  UpdateState();
  return 1;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::OnGetToolTipText(CMsgInfo& message) {
  auto* record = reinterpret_cast<NMTTDISPINFOW*>(message.GetLParam());
  // Hands out a pointer into the member instead of a copy, so it holds only until m_zoomText is
  // next changed or the control is destroyed.
  if (record) record->lpszText = m_zoomText.data();
  return 0;
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::IsToolTipEnabled() {
  static constexpr std::array<std::string_view, 4> kTipped = {
      "TXT_T013_PaperSizeZoomInfo", "TXT_T016_PaperSizeZoomInfo", "TXT_D061_PaperSizeZoomInfo",
      "TXT_D060_PaperSizeZoomInfo"};
  if (ReadsAs(m_dataMgr, "PDLKind", "QWL")) {
    for (std::string_view name : kTipped) {
      if (m_name == name) return true;
    }
  }
  return CStaticText::IsToolTipEnabled();
}

// ---------------------------------------------------------------- paper list

const std::u16string& CDspInfo_PaperSize::GetOptionText(uint32_t index) {
  // The returned reference for the custom entry points to one member that the next such call
  // overwrites, so a caller that needs the text longer must copy it.
  if (GetOptionName(index) != kSpecifySize) return CDspInfo_Select::GetOptionText(index);
  int32_t width = 0, length = 0;
  if (FAILED(m_dataMgr->GetCurrentOptionInt("CustomPageWidth", width))) width = 0;
  if (FAILED(m_dataMgr->GetCurrentOptionInt("CustomPageLength", length))) length = 0;
  // Integer division drops the last digit: 2159 becomes 215, and a size that could not be read
  // appears as 0.
  const std::array<std::u16string, 2> sizes = {Kppf::Utf8ToWide(Kppf::IntToString(width / 10)),
                                               Kppf::Utf8ToWide(Kppf::IntToString(length / 10))};
  std::optional<std::u16string> text = FillTextPattern(CDspInfo_Select::GetOptionText(index), sizes);
  m_specifySizeText = text ? *text : sizes[0] + u" x " + sizes[1];
  // The entry's text as a 256-character buffer would hold it.
  if (m_specifySizeText.size() > 255) m_specifySizeText.resize(255);
  return m_specifySizeText;
}

bool CComboBox_PaperSize::Initialize(CToolTip* toolTip) {
  // Keeps a repeated call from replacing the display information already in use.
  if (HasDspInfo()) return true;
  SetDspInfo(std::unique_ptr<CDspInfo>(new (std::nothrow) CDspInfo_PaperSize(m_dataMgr, nullptr)));
  SetToolTip(toolTip);
  if (!IsInLayout()) {
    UpdateState();
    return false;
  }
  return true;
}

LRESULT CComboBox_PaperSize::OnSelEndOk(CMsgInfo& message) { return SelectPaperSize(*this, message); }

LRESULT SelectPaperSize(CComboBox& list, CMsgInfo& message) {
  CDspInfo* info = list.GetDspInfo();
  HWND window = list.GetWindow();
  if (info && window) {
    const LRESULT position = SendMessageW(window, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is negative, when nothing is selected; the check keeps it
    // from being cast to a huge unsigned position.
    if (position >= 0) {
      // The combo box position has to be converted before it can be used as an option index for
      // the name, the selection and the action.
      const uint32_t index = info->VisibleToIndex(static_cast<uint32_t>(position));
      if (info->GetOptionName(index) == kSpecifySize) {
        Kppf::CWhyCstInfo why;
        // The kind of the answer is looked at only after the engine call has succeeded. A stronger
        // kind than a selection change leaves this branch without marking the entry.
        if (list.GetDataMgr()->ApplyRulesAndClear(nullptr, 0, "PaperSize", kSpecifySize, why) &&
            why.GetKind() <= Kppf::kCstSelectionChange) {
          // The entry is only marked chosen: the custom size dialog its
          // action opens stores the size.
          info->SetSelectedIndex(index);
          list.RunOptionAction(index);
          message.PostRefresh();
          return 1;
        }
      }
    }
  }
  // The qualified name bypasses virtual dispatch. A plain call on a CComboBox_PaperSize would
  // reach its override, which calls this function again without end.
  return list.CComboBox::OnSelEndOk(message);
}

// ---------------------------------------------------------------- slider

void CSliderCtrl_AppZoomValue::UpdateState() {
  // Computed once, so the five items receive the same state.
  const int32_t state = ComputeState();
  for (int id = 10533; id <= 10537; ++id) {
    // Items the page lacks are skipped, and without a dialog none is looked up.
    if (HWND item = m_dialog ? GetDlgItem(m_dialog, id) : nullptr) SetState(state, item);
  }
  UpdateWindowState(nullptr);
}

}  // namespace sheetui
