/*
 * Converts between the amount a booklet trimmer cuts off and the finished page width, and drives
 * the controls that show or edit either one. GetMaxTrimWidth converts with the long edge that
 * GetBookletLongEdge finds, and CDspInfo_TrimWidth applies it between model and held value and to
 * the ends of the range. Initialize must run first on the spin field and the range text, as it
 * gives them that display information. The model behind the data manager is the shared state: a
 * new paper, unit or trimming switch shifts the results, and the texts follow when Refresh
 * rebuilds them.
 */
#include "ui/paper/trim_width.h"

#include <algorithm>
#include <climits>

#include "framework/constraints/cst_messages.h"
#include "framework/model/paper_info.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/region.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/paper/paper_texts.h"

namespace sheetui {

namespace {

constexpr char kBookletTrim[] = "BookletTrim";
constexpr char kStandardPaperSize[] = "StandardPaperSize";
constexpr char kLongEdgeSize[] = "TrimWidthLongEdgeSize";
constexpr char kTrimWidth[] = "TrimWidth";
constexpr char kUnits[] = "Units";
constexpr char kDecimalComma[] = "DecimalComma";

// A failed read, or a unit other than "Inches" such as "Point", counts as millimetres.
bool IsInches(Kppf::IDataMgr* dataMgr) {
  std::string units;
  return SUCCEEDED(dataMgr->GetCurrentOption(kUnits, units)) && units == "Inches";
}

// The user's decimal separator; "." when it cannot be read or is empty.
std::u16string Separator(Kppf::IDataMgr* dataMgr) {
  std::u16string separator;
  if (SUCCEEDED(dataMgr->GetCurrentOptionW(kDecimalComma, separator)) && !separator.empty()) return separator;
  return std::u16string(1, u'.');
}

std::u16string DisplayName(Kppf::IDataMgr* dataMgr, const char* name) {
  std::u16string text;
  if (!dataMgr->GetFeatureDisplayName(name, text)) text.clear();
  return text;
}

// The shared initialisation of the trim-width controls.
bool InitializeTrimControl(CCtrlBase& control, Kppf::IDataMgr* dataMgr, CToolTip* toolTip) {
  // The display information doubles as the mark of a finished initialisation, so a repeated call
  // neither replaces it nor registers the window with the tool tip again.
  if (control.HasDspInfo()) return true;
  control.SetDspInfo(std::make_unique<CDspInfo_TrimWidth>(dataMgr, nullptr));
  if (toolTip && control.GetWindow()) toolTip->AddWindow(control.GetWindow());
  if (control.IsInLayout()) return true;
  control.UpdateState();
  return false;
}

}  // namespace

// ---------------------------------------------------------------- the transform

bool GetStandardPaperLongEdge(Kppf::IDataMgr* dataMgr, int32_t& longEdge) {
  std::string setting, paper;
  // Two reads, because the first yields the name of another setting: "StandardPaperSize" holds
  // "PaperSize", and "PaperSize" then holds "A3".
  if (FAILED(dataMgr->GetCurrentOption(kStandardPaperSize, setting)) || setting.empty()) return false;
  if (FAILED(dataMgr->GetCurrentOption(setting, paper)) || paper.empty()) return false;
  Kppf::IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  if (!manager) return false;
  const std::unique_ptr<Kppf::CPaperInfo> info = Kppf::CPaperInfo::Create(*manager, paper);
  if (!info) return false;
  const int64_t longer = std::max(info->GetPaperWidth(), info->GetPaperHeight());
  // Rounds the paper's thousandths of a millimetre to the nearest tenth: 420000 for A3 gives 4200,
  // and 148050 would give 1481.
  longEdge = static_cast<int32_t>((longer + 50) / 100);
  return true;
}

bool GetBookletLongEdge(Kppf::IDataMgr* dataMgr, int32_t& longEdge) {
  std::string trim;
  if (FAILED(dataMgr->GetCurrentOption(kBookletTrim, trim))) return false;
  // Any value but "Off" counts as trimming on. With "Off" the current paper is ignored and the
  // recorded edge decides, even a recorded 0.
  if (trim != "Off") return GetStandardPaperLongEdge(dataMgr, longEdge);
  int32_t recorded = 0;
  if (FAILED(dataMgr->GetCurrentOptionInt(kLongEdgeSize, recorded))) return false;
  longEdge = recorded;
  return true;
}

int32_t GetMaxTrimWidth(int32_t value, Kppf::IDataMgr* dataMgr) {
  int32_t longEdge = 0;
  // The 0 returned here looks the same as a real width of 0, so callers cannot tell a failure from
  // it.
  if (!dataMgr || !GetBookletLongEdge(dataMgr, longEdge)) return 0;
  // Halving before subtracting keeps the transform its own inverse for odd edges: 4201 gives 2100,
  // so 100 becomes 2000 and 2000 becomes 100 again. The subtraction needs 64 bits, since INT32_MIN
  // as `value` would overflow 32. A clamped result no longer converts back.
  const int64_t width = int64_t{longEdge / 2} - value;
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------- display information

bool CDspInfo_TrimWidth::SyncFromModel() {
  int32_t stored = 0;
  m_dataMgr->GetCurrentOptionInt(m_featureName, stored);
  const int32_t shown = GetMaxTrimWidth(stored, m_dataMgr);
  if (shown == m_value) return false;
  m_value = shown;
  return true;
}

bool CDspInfo_TrimWidth::ApplyToModel() {
  int32_t stored = 0;
  m_dataMgr->GetCurrentOptionInt(m_featureName, stored);
  // Compares finished widths, not amounts trimmed, so an unchanged field leaves the model alone.
  // With A3, a stored 100 reads as 2000; a held 1950 differs and is written back as 2100 - 1950 =
  // 150.
  if (GetMaxTrimWidth(stored, m_dataMgr) == m_value) return false;
  m_dataMgr->SetCurrentOptionInt(m_featureName, GetMaxTrimWidth(m_value, m_dataMgr));
  return true;
}

// Subtraction reverses the order, so the smallest trim gives the largest width: on A3 a feature
// range of 0 to 300 becomes 1800 to 2100. The base class is named explicitly because an
// unqualified call would reach the overrides and recurse.
int32_t CDspInfo_TrimWidth::GetMaxValue() { return GetMaxTrimWidth(CDspInfo_Value::GetMinValue(), m_dataMgr); }

int32_t CDspInfo_TrimWidth::GetMinValue() { return GetMaxTrimWidth(CDspInfo_Value::GetMaxValue(), m_dataMgr); }

// ---------------------------------------------------------------- the spin field

bool CSpinEditBox_TrimWidth::Initialize(CToolTip* toolTip) { return InitializeTrimControl(*this, m_dataMgr, toolTip); }

std::u16string CSpinEditBox_TrimWidth::TrimRangeTitle() {
  std::u16string title = Kppf::StripAccelerators(BuildTitleText(GetDisplayText()));
  // Whichever of "%s" and the line break comes first ends the title. Blanks before the cut stay,
  // as in "Finished Width ".
  const size_t insert = title.find(u"%s");
  if (insert != std::u16string::npos) title.resize(insert);
  const size_t lineBreak = title.find(u'\n');
  if (lineBreak != std::u16string::npos) title.resize(lineBreak);
  return title;
}

void CSpinEditBox_TrimWidth::ShowError() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  int32_t maximum = 0, minimum = 0;
  // The maximum is passed first; both variables have the same type, so a swap would compile and
  // reverse the range in the message.
  GetRange(maximum, minimum);
  Kppf::CCstMessage_01 box(m_dataMgr, dlls, m_dialog);
  box.ShowWith(TrimRangeTitle(), FormatValue(minimum), FormatValue(maximum));
}

// ---------------------------------------------------------------- the range text

bool CStaticText_DisplayTrimWidth::Initialize(CToolTip* toolTip) {
  return InitializeTrimControl(*this, m_dataMgr, toolTip);
}

std::u16string CStaticText_DisplayTrimWidth::BuildRangeText() {
  CDspInfo* info = GetDspInfo();
  if (!info) return {};
  const bool inches = IsInches(m_dataMgr);
  // Worked out anew for each text, since the ends move with the paper: a trim of 0 to 300 gives
  // 1185 to 1485 on A4.
  int32_t minimum = info->GetMinValue();
  int32_t maximum = info->GetMaxValue();
  // Converted before formatting, so 1800 and 2100 tenths of a millimetre appear as 7.09 and 8.27
  // inches.
  if (inches) {
    minimum = TenthMmToHundredthInch(minimum);
    maximum = TenthMmToHundredthInch(maximum);
  }
  const std::u16string separator = Separator(m_dataMgr);
  const std::u16string arguments[] = {TrimLimitText(minimum, inches, separator),
                                      TrimLimitText(maximum, inches, separator),
                                      DisplayName(m_dataMgr, inches ? "Units_Inches" : "Units_Millimeter")};
  return FormatString128(DisplayName(m_dataMgr, "InputRange"), arguments);
}

LRESULT CStaticText_DisplayTrimWidth::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  CollectChanges();
  const std::u16string text = BuildRangeText();
  SetTitleText(text);
  if (m_window) SetWindowTextW(m_window, text.c_str());
  UpdateState();
  return 1;
}

// ---------------------------------------------------------------- the trimming size

std::u16string CStaticText_TrimmingSize::BuildTrimmingText() {
  CDspInfo* info = GetDspInfo();
  if (!info) return {};
  const bool inches = IsInches(m_dataMgr);
  int32_t trimmed = 0;
  // Reads "TrimWidth" itself, whichever feature the control is bound to; the bound feature
  // supplies only the message pattern.
  m_dataMgr->GetCurrentOptionInt(kTrimWidth, trimmed);
  // The divisor and the number of decimals go together: 125 is shown as 12.5 mm, or as 49
  // hundredths, 0.49, in inches.
  const std::u16string value = inches ? FormatDecimalText(TenthMmToHundredthInch(trimmed), 100, 2,
                                                          Separator(m_dataMgr), false)
                                      : FormatDecimalText(trimmed, 10, 1, Separator(m_dataMgr), false);
  return FormatMessageText(info->GetDisplayText(), value, inches ? u"\"" : u"mm");
}

LRESULT CStaticText_TrimmingSize::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  CollectChanges();
  const std::u16string text = BuildTrimmingText();
  if (m_window) SetWindowTextW(m_window, text.c_str());
  UpdateState();
  return 1;
}

// ---------------------------------------------------------------- the check box

LRESULT CCheckBox_TrimWidth::OnCommand(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const bool checked = IsDlgButtonChecked(m_dialog, static_cast<int>(m_controlId)) == BST_CHECKED;
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  info->SelectIndex(&creator, info->CountVisibleOptions(FindOnOption(checked)));
  if (checked) {
    std::string pdl, paper;
    // The switch has already been selected by now, so even the failing paths post a refresh before
    // they answer 0.
    if (FAILED(m_dataMgr->GetCurrentOption("PDLKind", pdl))) {
      message.PostRefresh();
      return 0;
    }
    if (pdl == "PS") {
      if (FAILED(m_dataMgr->GetCurrentOption("PaperSize", paper))) {
        message.PostRefresh();
        return 0;
      }
      static constexpr const char* kTrimmable[] = {"A3", "A4", "A5", "B4", "B5", "Statement", "Letter", "Tabloid"};
      if (std::find(std::begin(kTrimmable), std::end(kTrimmable), paper) == std::end(kTrimmable)) {
        // Clearing the box later does not undo this choice, as the paper rule runs only when the
        // box is ticked.
        m_dataMgr->SetCurrentOption("BookletOutputPaperSize", Kppf::IsLetterRegion() ? "Tabloid" : "A3");
      }
    }
  }
  message.PostRefresh();
  return 1;
}

}  // namespace sheetui
