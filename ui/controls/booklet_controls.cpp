/*
 * Makes the tab-margin and creep controls follow one another's settings. The tab-margin list
 * writes a shift value when an entry is chosen, while the unit buttons read the current shift
 * again at each collection and move their own selection after it. The paper-type list caches two
 * sizes in Initialize, which has to run before CopyCreepSize can write anything; selections and
 * state updates then copy the matching size. The creep margin box only adjusts the range its base
 * class returns.
 */
#include "ui/controls/booklet_controls.h"

#include <algorithm>
#include <cstdint>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

uint32_t CRadioButtons_TabMarginShiftUnits::CollectChanges() {
  CCtrlBase::CollectChanges();
  std::string shift;
  // Stays null when the shift cannot be read or is not a template; the loop is then skipped and
  // the user's unit survives.
  const char* unit = nullptr;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("TabMarginShift", shift))) {
    if (shift == "LetterTemplate") unit = "Inches";
    else if (shift == "A4Template") unit = "Millimeter";
  }
  CDspInfo* info = GetDspInfo();
  if (unit && info) {
    const uint32_t count = info->GetOptionCount();
    for (uint32_t index = 0; index < count; ++index) {
      if (info->GetOptionName(index) != unit) continue;
      info->SetSelectedIndex(index);
      info->ApplyToModel();
      break;
    }
  }
  return kChangedFeature;
}

LRESULT CComboBox_TabMarginShift::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (info && m_window) {
    // CB_GETCURSEL gives -1 when nothing is selected, so the sign has to be tested before the cast
    // to an unsigned row.
    const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    if (position >= 0) {
      const auto row = static_cast<uint32_t>(position);
      const uint32_t index = info->VisibleToIndex(row);
      // Must be read before SelectIndex, which can move the selection. The comparison then
      // recognises an entry that was already current, even if SelectIndex returns false.
      const uint32_t previous = info->GetSelectedIndex();
      std::u16string dlls;
      m_dataMgr->GetResourceDllName("String", dlls);
      Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
      if (info->SelectIndex(&creator, row) || index == previous) {
        RunOptionAction(index);
        const std::string& option = info->GetOptionName(index);
        if (option == "LetterTemplate" || option == "A4Template") {
          m_dataMgr->SetCurrentOptionInt("TabMarginShiftValue", 127);
        } else if (option == "NoShift") {
          m_dataMgr->SetCurrentOptionInt("TabMarginShiftValue", 0);
        }
      }
    }
  }
  message.PostRefresh();
  return 1;
}

bool CComboBox_CreepPaperType::Initialize(CToolTip* toolTip) {
  m_normalRead = SUCCEEDED(m_dataMgr->GetCurrentOptionInt("NormalPaperCreepSize", m_normalSize));
  // The 0 is only a filler: the flag decides whether a size is copied, because 0 can also be a
  // size that was read.
  if (!m_normalRead) m_normalSize = 0;
  m_thickRead = SUCCEEDED(m_dataMgr->GetCurrentOptionInt("ThickPaperCreepSize", m_thickSize));
  if (!m_thickRead) m_thickSize = 0;
  return CComboBox::Initialize(toolTip);
}

void CComboBox_CreepPaperType::CopyCreepSize() {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  const std::string& option = info->GetOptionName(info->GetSelectedIndex());
  if (option == "Normal" && m_normalRead) {
    m_dataMgr->SetCurrentOptionInt("CreepSize", m_normalSize);
  } else if (option == "Thick" && m_thickRead) {
    m_dataMgr->SetCurrentOptionInt("CreepSize", m_thickSize);
  }
}

void CComboBox_CreepPaperType::UpdateState() {
  CopyCreepSize();
  UpdateWindowState(nullptr);
}

LRESULT CComboBox_CreepPaperType::OnSelEndOk(CMsgInfo& message) {
  // The base class goes first, since CopyCreepSize looks at the selected entry and would otherwise
  // copy the size of the previous type.
  const LRESULT result = CComboBox::OnSelEndOk(message);
  CopyCreepSize();
  return result;
}

void CSpinEditBox_CreepMarginSize::GetRange(int32_t& maximum, int32_t& minimum) {
  CSpinEditBox_Decimal::GetRange(maximum, minimum);
  // Counts the decimals the scale holds: 10 gives 1, 100 gives 2.
  int a = 0;
  for (int32_t scale = GetScale(); scale >= 10; scale /= 10) ++a;
  const int d = GetDecimalDigits();
  if (d >= a) return;
  // Half of the last shown digit, in stored units. Scale 100 with no decimals shown gives 50, so
  // 300 becomes 350; with one decimal shown it gives 5, so 300 becomes 305.
  int64_t half = 5;
  for (int i = 0; i < a - d - 1; ++i) half *= 10;
  const auto away = [half](int32_t& limit) {
    // Widened to 64 bits so that a limit near the end of the 32-bit range cannot overflow before
    // it is clamped.
    int64_t moved = limit;
    if (limit > 0) moved += half;
    else if (limit < 0) moved -= half;
    limit = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
  };
  away(maximum);
  away(minimum);
}

}  // namespace sheetui
