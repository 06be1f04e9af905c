/*
 * Turns the two stored image shifts into the summary text of the print position, and runs the
 * command behind its Defaults button. A shift passes through ToDisplayShiftUnits, which gives a
 * whole number of display steps, and then FormatShiftValue, which places the decimal point. Both
 * depend on the unit, so the caller must convert with the same unit that FormatShiftValue reads
 * for itself.
 */
#include "ui/controls/print_position_controls.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/ui_command.h"

namespace sheetui {

namespace {

constexpr char kUnits[] = "Units";
constexpr char kDefaultOption[] = "DefaultOption";

}  // namespace

bool IsInchUnits(Kppf::IDataMgr* dataMgr) {
  std::vector<std::string> values;
  return dataMgr && SUCCEEDED(dataMgr->GetFeatureAttribute(kUnits, kDefaultOption, values)) && !values.empty() &&
         values.front() == "Inches";
}

int32_t ToDisplayShiftUnits(int32_t value, bool inches) {
  if (!inches) return value;
  // In 64 bits: the magnitude of the most negative value and its product
  // by 1000 do not fit in 32.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
  // The first division leaves one extra digit, and adding 5 before dropping it rounds. For 100:
  // 100000 / 254 is 393, plus 5 is 398, and 398 / 10 gives 39.
  const int64_t shown = (magnitude * 1000 / 254 + 5) / 10;
  return static_cast<int32_t>(value < 0 ? -shown : shown);
}

CEditBox_ImageShiftSummary::CEditBox_ImageShiftSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                       HWND dialog, const std::string& name, uint16_t decimals)
    : CEditBox_Summary(owner, dataMgr, dialog, name), m_decimals(decimals) {}

std::u16string CEditBox_ImageShiftSummary::FormatShiftValue(int32_t value) {
  // One decimal in millimetres and two in inches with the factory's
  // setting; a count beyond 9 is shown as 9.
  int decimals = m_decimals + (IsInchUnits(m_dataMgr) ? 1 : 0);
  if (decimals > 9) decimals = 9;
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long long magnitude = std::llabs(static_cast<long long>(value));
  char buffer[256];
  if (decimals == 0) {
    std::snprintf(buffer, sizeof buffer, "%lld", magnitude);
  } else {
    // The remainder is padded with zeros to `decimals` places: 4 in inches has scale 100 and gives
    // "0.04", not "0.4".
    std::snprintf(buffer, sizeof buffer, "%lld.%0*lld", magnitude / scale, decimals, magnitude % scale);
  }
  // The sign is added apart from the digits, since -5 / 10 is 0 and would lose it.
  std::u16string text = value < 0 ? u"-" : u"";
  return text + Kppf::Utf8ToWide(buffer);
}

std::u16string CEditBox_ImageShiftSummary::BuildSummary() {
  std::u16string text;
  std::string option;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("SpecifyPrintPosition", option))) {
    std::u16string title, name;
    // A name that cannot be found leaves its place empty; the line is still written.
    if (!m_dataMgr->GetFeatureDisplayName("PrintPositionTitle", title)) title.clear();
    if (!m_dataMgr->GetOptionDisplayName("SpecifyPrintPosition", option, name)) name.clear();
    text += Kppf::StripAccelerators(title) + u": " + name + u"\r\n";
  }
  std::string position;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("PrintPosition", position)) && position == "Adjust") {
    const bool inches = IsInchUnits(m_dataMgr);
    const std::u16string unit = inches ? u"\"" : u"mm";
    std::u16string caption;
    if (!m_dataMgr->GetFeatureDisplayName("AdjustPrintPosition", caption)) caption.clear();
    int32_t x = 0, y = 0;
    // A shift that cannot be read is shown as zero.
    if (FAILED(m_dataMgr->GetCurrentOptionInt("LeftRightShift", x))) x = 0;
    if (FAILED(m_dataMgr->GetCurrentOptionInt("UpDownShift", y))) y = 0;
    text += caption + u": X:" + FormatShiftValue(ToDisplayShiftUnits(x, inches)) + unit + u", Y:" +
            FormatShiftValue(ToDisplayShiftUnits(y, inches)) + unit;
  }
  return text;
}

LRESULT CEditBox_ImageShiftSummary::Refresh(CMsgInfo*) {
  CollectChanges();
  CCtrlBase::UpdateContent(0, false);
  const std::u16string text = BuildSummary();
  if (m_window) SetWindowTextW(m_window, text.c_str());
  UpdateState();
  return 1;
}

void CButton_PrintPosition_Default::OnDefault() {
  CUICmd_Default_PrintPosition(m_dataMgr, m_owner ? m_owner->GetUIMode() : 0, 0, m_pageName).Execute();
}

}  // namespace sheetui
