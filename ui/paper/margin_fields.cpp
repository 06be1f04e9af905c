/*
 * Lets the margin fields edit the selected entry's margins, refuse a margin that together with its
 * opposite fills the paper, and show the hardware margins while the user's are off.
 * CDspInfo_Margins picks the variable to edit for the current orientation, and the field base
 * converts between the shown unit and tenths of a millimetre, in which the model's values and all
 * measuring are kept. Validate, OnDeltaPos and OnKillFocus share the test in IsPairTooLarge but
 * answer it differently: the first puts the held value back, the second lets the step stand, the
 * third undoes the edit. The side classes only name the paper margin and the controls to read.
 */
#include "ui/paper/margin_fields.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "compat/common_controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/paper_info.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/paper/margins.h"
#include "ui/paper/margins_entry.h"

namespace sheetui {

namespace {

constexpr char kOrientation[] = "Orientation";
constexpr char kPortrait[] = "Portrait";
constexpr char kEntryList[] = "MarginsEntryList";
constexpr char kSpecifyMargins[] = "SpecifyMargins";
constexpr char kMarginsMode[] = "Margins";
constexpr char kDeltaPosActive[] = "IsDeltaPosActive";

// Shown while a field's kill-focus handling shows message 50: the focus
// changes the box makes reach the other fields' handling too. The dialogs
// run on one thread each, and a box is shown by one field at a time.
bool g_marginMessageOpen = false;

// Limits the value while it still has 64 bits, since a plain cast would wrap.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Micrometres of the paper geometry as tenths of a millimetre.
int32_t TenthMillimetres(int32_t micrometres) { return Clamp32((int64_t{micrometres} + 50) / 100); }

// The value is empty after a failed read, whatever the call left in it.
bool Reads(Kppf::IDataMgr* dataMgr, const char* feature, std::string& value) {
  value.clear();
  if (SUCCEEDED(dataMgr->GetCurrentOption(feature, value))) return true;
  value.clear();
  return false;
}

// An option that cannot be read equals nothing: an unreadable "Orientation" counts as turned, and
// an unreadable "SpecifyMargins" as not "Off".
bool Is(Kppf::IDataMgr* dataMgr, const char* feature, const char* option) {
  std::string value;
  return Reads(dataMgr, feature, value) && value == option;
}

}  // namespace

std::string MapMarginVariable(const std::string& name, bool portrait) {
  if (portrait) return name;
  // In a turned page each side's margin lies where the next one was.
  static constexpr const char* kKeys[][2] = {
      {"Bottom", "Right"}, {"Left", "Bottom"}, {"Right", "Top"}, {"Top", "Left"}};
  // Returning at the first key found keeps a result from being mapped again: "MarginsEntry3_Left"
  // becomes "MarginsEntry3_Bottom" and must not go on to "Right".
  for (const auto& key : kKeys) {
    const size_t at = name.find(key[0]);
    if (at != std::string::npos) return name.substr(0, at) + key[1];
  }
  return name;
}

bool IsMarginMessageOpen() { return g_marginMessageOpen; }

// ---------------------------------------------------------------- display information

bool CDspInfo_Margins::SetFeature(const std::string& name) {
  // The title depends on the requested name alone, so it survives a change of orientation. The
  // binding below is made anew even for the same name, because the page may have been turned
  // since.
  if (name != m_requestedName) {
    m_requestedName = name;
    m_cachedText.clear();
    m_cached = false;
  }
  return CDspInfo_Value::SetFeature(MapMarginVariable(name, Is(m_dataMgr, kOrientation, kPortrait)));
}

const std::u16string& CDspInfo_Margins::GetDisplayText() {
  if (!m_cached) {
    // A missing title is kept as an empty one, so the model is not asked again on each call.
    if (!m_dataMgr->GetFeatureDisplayName(m_requestedName, m_cachedText)) m_cachedText.clear();
    m_cached = true;
  }
  return m_cachedText;
}

// ---------------------------------------------------------------- the field base

CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     HWND dialog, const std::string& name, uint16_t decimals,
                                                     int32_t factor, bool unitConversion, std::string orientation)
    : CSpinEditBox_Decimal(owner, dataMgr, dialog, name, decimals, factor, unitConversion),
      m_orientation(std::move(orientation)) {}

bool CSpinEditBox_PrintMargins::Initialize(CToolTip* toolTip) {
  // A second call must neither replace the display information nor register the tool tip again.
  if (HasDspInfo()) return true;
  SetDspInfo(std::make_unique<CDspInfo_Margins>(m_dataMgr, nullptr));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (IsInLayout()) return true;
  SetState(kDspStateHidden, nullptr);
  if (HWND buddy = GetBuddyWindow()) SetState(kDspStateHidden, buddy);
  return false;
}

bool CSpinEditBox_PrintMargins::IsSpecifyMarginsOff() { return Is(m_dataMgr, kSpecifyMargins, "Off"); }

bool CSpinEditBox_PrintMargins::IsPortrait() { return Is(m_dataMgr, kOrientation, kPortrait); }

void CSpinEditBox_PrintMargins::UpdateState() {
  if (!IsSpecifyMarginsOff()) {
    CSpinEditBox_Decimal::UpdateState();
    return;
  }
  SetState(kDspStateDisabled, nullptr);
  if (HWND buddy = GetBuddyWindow()) SetState(kDspStateDisabled, buddy);
}

void CSpinEditBox_PrintMargins::ShowValue(int32_t value) {
  // The hardware margin comes already in the shown unit, so it can stand in for `value` directly.
  // Validate and OnKillFocus take nothing in this mode, which keeps it from being stored as the
  // user's margin.
  if (IsSpecifyMarginsOff()) value = Is(m_dataMgr, kMarginsMode, "None") ? 0 : GetHardwareMargin();
  CSpinEditBox_Decimal::ShowValue(value);
}

void CSpinEditBox_PrintMargins::ShowPairMessage() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessage_50 box(m_dataMgr, dlls, m_dialog);
  box.Show();
}

bool CSpinEditBox_PrintMargins::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  const int32_t state = info->GetState();
  if (state != kDspStateNormal && state != kDspStateDisabled && state != kDspStateHidden) return true;
  if (IsSpecifyMarginsOff()) return true;
  std::u16string text = GetText();
  // True means the text is refused. This has to come before the pair test, which works with the
  // field's parsed value and is skipped for an invalid text.
  const bool invalid = CheckValueText(text);
  if (invalid || IsPairTooLarge()) {
    // The boxes move the focus: this field's own kill-focus check waits.
    m_checkSuppressed = true;
    // Nothing has been stored yet, so the display information still holds the last good value.
    // With 42 held and 1100 opposite on A4, "100.0" makes 2100, reaches the width and goes back to
    // "4.2".
    SetText(FormatValue(FromInternal(info->GetValue())));
    if (m_window) SetFocus(m_window);
    if (invalid) {
      ShowError();
    } else {
      ShowPairMessage();
    }
    m_checkSuppressed = false;
    return false;
  }
  info->SetValue(ToInternal(GetShownValue()));
  // The value is held in either case but reaches the model only while the user's margins are on.
  if (Is(m_dataMgr, kSpecifyMargins, "On")) info->ApplyToModel();
  return true;
}

LRESULT CSpinEditBox_PrintMargins::OnDeltaPos(CMsgInfo& message) {
  // The step comes first so that the pair is measured with the new value: 999 stepped to 1000
  // against 1100 on A4 brings the message, and 1000 stays.
  const LRESULT result = CSpinEditBox_Decimal::OnDeltaPos(message);
  if (GetDspInfo() && IsPairTooLarge()) {
    m_checkSuppressed = true;
    ShowPairMessage();
    m_checkSuppressed = false;
  }
  return result;
}

LRESULT CSpinEditBox_PrintMargins::OnKillFocus(CMsgInfo& message) {
  if (g_marginMessageOpen) return 1;
  if (IsSpecifyMarginsOff()) return 0;
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text = GetText();
  if (CheckValueText(text)) {
    if (ShouldCheck(&message)) {
      m_dataMgr->SetCurrentOption(kDeltaPosActive, "False");
      ShowError();
      SetText(FormatValue(FromInternal(info->GetValue())));
      if (m_window) SetFocus(m_window);
      return 1;
    }
  } else if (IsPairTooLarge() && ShouldCheck(&message)) {
    // Undone before the box appears, so the refused text is not left in the field behind it.
    if (m_window) SendMessageW(m_window, EM_UNDO, 0, 0);
    std::u16string restored = GetText();
    CheckValueText(restored);  // the restored text's value is the shown one again
    g_marginMessageOpen = true;
    ShowPairMessage();
    // Lowered as soon as the box closes: while it is set, every margin field in the process
    // ignores losing the focus.
    g_marginMessageOpen = false;
    if (m_window) SetFocus(m_window);
    return 1;
  }
  // Also reached with a refused text or pair when ShouldCheck says no. The call names
  // CEditBox_Decimal, so it bypasses any version in CSpinEditBox_Decimal.
  return CEditBox_Decimal::OnKillFocus(message);
}

// ---------------------------------------------------------------- geometry and the pair

std::unique_ptr<Kppf::CPaperInfo> CSpinEditBox_PrintMargins::GetEntryPaperInfo() {
  std::string entry, paper;
  // The lookup has two steps: the option selected in the list is itself the name of a feature,
  // such as "MarginsEntry1_PaperSize", whose option is the paper, such as "A4".
  if (!Reads(m_dataMgr, kEntryList, entry) || entry.empty() || !Reads(m_dataMgr, entry.c_str(), paper) ||
      paper.empty() || paper == kMarginsNotDefined) {
    return nullptr;
  }
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  return manager ? Kppf::CPaperInfo::Create(*manager, paper) : nullptr;
}

int32_t CSpinEditBox_PrintMargins::GetHardwareMargin() { return 0; }
// A sum of 0 stays below any positive extent, so a field that does not override this refuses no
// pair.
int64_t CSpinEditBox_PrintMargins::GetOppositeSum() { return 0; }
int32_t CSpinEditBox_PrintMargins::GetShownModelValue() { return 0; }

int32_t CSpinEditBox_PrintMargins::GetPaperExtentAlongAxis(const std::string& paper) {
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (!manager) return 0;
  const std::unique_ptr<Kppf::CPaperInfo> info = Kppf::CPaperInfo::Create(*manager, paper);
  if (!info) return 0;
  // For A4 a left field, with axis "Portrait", gets 2100 in portrait and 2970 in landscape; a top
  // field, with axis "Landscape", gets the reverse.
  const bool alongAxis = Is(m_dataMgr, kOrientation, m_orientation.c_str());
  return TenthMillimetres(alongAxis ? info->GetPaperWidth() : info->GetPaperHeight());
}

bool CSpinEditBox_PrintMargins::IsPairTooLarge() {
  std::string entry, paper;
  if (!Reads(m_dataMgr, kEntryList, entry) || entry.empty() || entry == kMarginsOtherSize) return false;
  if (!Reads(m_dataMgr, entry.c_str(), paper) || paper.empty() || paper == kMarginsNotDefined) return false;
  const int32_t extent = GetPaperExtentAlongAxis(paper);
  // A paper without a geometry cannot be measured against.
  if (extent <= 0) return false;
  // Reaching the extent is already too much, as no printable width would be left: on A4, 1000 with
  // 1100 is refused and 1000 with 1099 is taken.
  return GetOppositeSum() >= extent;
}

int32_t CSpinEditBox_PrintMargins::ValueOfControl(const std::string& name) {
  std::string variable;
  try {
    // This gives the variable the layout binds, without the landscape mapping, so callers pass the
    // control named after the side they want.
    if (!m_dataMgr->GetFeature(name, variable)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;  // the dialog's layout does not hold that field
  }
  int32_t value = 0;
  if (FAILED(m_dataMgr->GetCurrentOptionInt(variable, value))) return 0;
  return value;
}

int32_t CSpinEditBox_PrintMargins::HardwareMarginOf(int32_t (Kppf::CPaperInfo::*side)() const) {
  const std::unique_ptr<Kppf::CPaperInfo> paper = GetEntryPaperInfo();
  // `side` is the field's own side in both orientations; only the fallback follows the turned
  // page. Both are tenths of a millimetre, so one conversion serves them: 30 shows as 0.12 inches.
  const int32_t margin = paper ? TenthMillimetres(((*paper).*side)()) : GetShownModelValue();
  // The unit shown, whichever it is: a hardware margin reads as a model
  // value of the same length would.
  return FromInternal(margin);
}

int64_t CSpinEditBox_PrintMargins::OppositeSumWith(const char* portraitOpposite, const char* landscapeOpposite) {
  // The field's own part is the value shown, perhaps not stored yet, while the opposite part is
  // the model's. Adding in 64 bits keeps two large values from overflowing.
  return int64_t{ToInternal(GetShownValue())} + ValueOfControl(IsPortrait() ? portraitOpposite : landscapeOpposite);
}

int32_t CSpinEditBox_PrintMargins::ShownModelValueOf(const char* landscapeShown) {
  return ValueOfControl(IsPortrait() ? m_name : std::string(landscapeShown));
}

// ---------------------------------------------------------------- the four sides

int32_t CSpinEditBox_MarginLeft::GetHardwareMargin() { return HardwareMarginOf(&Kppf::CPaperInfo::GetLeftMargin); }
// On a turned page this field edits the bottom margin, so the opposite one is the top.
int64_t CSpinEditBox_MarginLeft::GetOppositeSum() { return OppositeSumWith(kMarginFieldRight, kMarginFieldTop); }
int32_t CSpinEditBox_MarginLeft::GetShownModelValue() { return ShownModelValueOf(kMarginFieldBottom); }

int32_t CSpinEditBox_MarginRight::GetHardwareMargin() { return HardwareMarginOf(&Kppf::CPaperInfo::GetRightMargin); }
// Turned, this field edits the top margin, which is measured with the bottom one.
int64_t CSpinEditBox_MarginRight::GetOppositeSum() { return OppositeSumWith(kMarginFieldLeft, kMarginFieldBottom); }
int32_t CSpinEditBox_MarginRight::GetShownModelValue() { return ShownModelValueOf(kMarginFieldTop); }

int32_t CSpinEditBox_MarginTop::GetHardwareMargin() { return HardwareMarginOf(&Kppf::CPaperInfo::GetTopMargin); }
// Turned, this field edits the left margin, which is measured with the right one.
int64_t CSpinEditBox_MarginTop::GetOppositeSum() { return OppositeSumWith(kMarginFieldBottom, kMarginFieldRight); }
int32_t CSpinEditBox_MarginTop::GetShownModelValue() { return ShownModelValueOf(kMarginFieldLeft); }

int32_t CSpinEditBox_MarginBottom::GetHardwareMargin() {
  return HardwareMarginOf(&Kppf::CPaperInfo::GetBottomMargin);
}
// Turned, this field edits the right margin, which is measured with the left one.
int64_t CSpinEditBox_MarginBottom::GetOppositeSum() { return OppositeSumWith(kMarginFieldTop, kMarginFieldLeft); }
int32_t CSpinEditBox_MarginBottom::GetShownModelValue() { return ShownModelValueOf(kMarginFieldRight); }

}  // namespace sheetui
