/*
 * Lets the user change or read the printer's optional equipment, with the settings kept in the
 * model behind m_dataMgr and not in the controls. Handlers for changes made by hand also empty the
 * stored network address, while the two click handlers start a configuration run that writes its
 * outcome to the model. Most of the work is a step placed before or after the base class's own
 * handling, and that order decides which value stands at the end. Whatever a run or the constraint
 * engine has written must be read back from the model before it is shown.
 */
#include "ui/controls/device_options_controls.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "compat/controls.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/adc_information_control.h"

namespace sheetui {

namespace {

constexpr char kDefaultOption[] = "DefaultOption";
constexpr const char* kCreepSizes[] = {"NormalPaperCreepSize", "ThickPaperCreepSize"};

// The result of the write is ignored, so a model that refuses it does not stop the change the
// caller is making.
void EmptyNetworkAddress(Kppf::IDataMgr* dataMgr) {
  if (dataMgr) dataMgr->SetCurrentOption(kNetworkAddressFeature, "");
}

// The message type has to be tested because BN_CLICKED is 0: a WM_DRAWITEM whose wParam is just
// the control id 30096 also has a high word of 0 and would pass for a click.
bool IsClick(const CMsgInfo& message) {
  return message.GetMessage() == WM_COMMAND && HIWORD(message.GetWParam()) == BN_CLICKED;
}

}  // namespace

bool FixedItemId(Kppf::IDataMgr* dataMgr, const std::string& name, UINT& id) {
  std::u16string module;
  // A lookup that throws and one that answers false look the same to the caller, which may use id
  // only after true.
  try {
    return dataMgr && dataMgr->GetResource(name, "Resource", module, id);
  } catch (const std::exception&) {
    return false;  // the layout names no such item
  }
}

int RunAutoConfiguration(HWND dialog, Kppf::IDataMgr* dataMgr) {
  // The object lives for a single run; the text it hands back is dropped, since callers read the
  // outcome from the model.
  CADCInfomationControl run(dialog, dataMgr);
  std::string text;
  return run.GetResult(text);
}

// ---------------------------------------------------------------------------
// CListBox_OptionList

void CListBox_OptionList::UpdateState() {
  const int32_t state = GetFeatureState();
  const bool inLayout = IsInLayout();
  // State 6 in the layout gives a visible but greyed list; state 7, or a feature outside the
  // layout, gives one that is both hidden and disabled.
  const bool shown = state != kDspStateHidden && inLayout;
  const bool enabled = inLayout && state != kDspStateDisabled && state != kDspStateHidden;
  for (const char* kind : {"Resource", "Title"}) {
    std::u16string module;
    UINT id = 0;
    // A missing resource or window skips just that item, so a list without a title is still
    // updated.
    if (!m_dataMgr->GetResource(m_name, kind, module, id)) continue;
    const HWND item = GetDlgItem(m_dialog, static_cast<int>(id));
    if (!item) continue;
    ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(item, enabled ? TRUE : FALSE);
  }
}

LRESULT CListBox_OptionList::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) == LBN_DBLCLK) return OnDoubleClick(message);
  return CListBox::OnCommand(message);
}

void CListBox_OptionList::ApplyChanges(uint32_t flags, bool synced) {
  CListBox::ApplyChanges(flags, synced);
  if (!m_window) return;
  // Repainted even when nothing changed for the list's own feature, because the right column shows
  // the units' current options, which are values of other features.
  InvalidateRect(m_window, nullptr, TRUE);
  if (flags == 0 && !synced) return;
  ShowScrollBarForRows(m_window, m_itemHeight);
}

void CListBox_OptionList::DrawStateIcon(DRAWITEMSTRUCT*) {}

void CListBox_OptionList::RowTexts(uint32_t position, std::u16string& unit, std::u16string& setting) {
  unit.clear();
  setting.clear();
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  // The row counts visible options only, so it is mapped to an option index first. The option name
  // found there is also the name of the unit's own feature, which is why it serves below to read
  // the unit's setting.
  const std::string name = info->GetOptionName(info->VisibleToIndex(position));
  if (m_dataMgr->GetOptionDisplayName(info->GetFeatureName(), name, unit)) {
    unit = Kppf::StripAccelerators(unit);
  } else {
    unit.clear();
  }
  std::string option;
  if (m_dataMgr->GetCurrentOption(name, option) == S_OK &&
      !m_dataMgr->GetOptionDisplayName(name, option, setting)) {
    setting.clear();
  }
}

void CListBox_OptionList::DrawItemText(DRAWITEMSTRUCT* item) {
  std::u16string texts[2];
  RowTexts(item->itemID, texts[0], texts[1]);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  // The halves are taken from the right edge, with x 0 as the row's start: for 200 the unit gets 1
  // to 100 and the setting 101 to 200.
  const LONG w = item->rcItem.right;
  const LONG left[2] = {1, w / 2 + 1};
  const LONG right[2] = {w / 2, w};
  for (int i = 0; i < 2; ++i) {
    RECT rect{left[i], item->rcItem.top, right[i], item->rcItem.bottom};
    DrawTextW(item->hDC, texts[i].c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  // SetBkMode answers 0 on failure, in which case there is no earlier mode to restore.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

LRESULT CListBox_OptionList::OnDoubleClick(CMsgInfo& message) {
  if (!m_owner || !m_owner->HasPermission()) return TRUE;
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return FALSE;
  // LB_GETCURSEL answers LB_ERR, which is negative, when no row is selected.
  const LRESULT position = SendMessageW(m_window, LB_GETCURSEL, 0, 0);
  if (position < 0) return FALSE;
  const std::string unit = info->GetOptionName(info->VisibleToIndex(static_cast<uint32_t>(position)));
  // The list's own display information describes the list's feature, so stepping a unit needs a
  // temporary one for the unit's feature, brought up to date from the model before its state is
  // read.
  std::unique_ptr<CDspInfo> unitInfo = CreateDspInfo(m_dataMgr, unit, nullptr);
  if (!unitInfo) return FALSE;
  unitInfo->Update(unit);
  unitInfo->SyncFromModel();
  if (unitInfo->GetState() != kDspStateNormal) return FALSE;
  const uint32_t next = unitInfo->NextSelectableIndex();
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  // NextSelectableIndex answers an option index, which CountVisibleOptions converts for
  // SelectIndex. The refresh and the emptied address come after this test, so a refused change
  // leaves both alone.
  if (!unitInfo->SelectIndex(&creator, unitInfo->CountVisibleOptions(next))) return FALSE;
  message.PostRefresh();
  InvalidateRect(m_window, nullptr, TRUE);
  EmptyNetworkAddress(m_dataMgr);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CStaticText_ProductName

LRESULT CStaticText_ProductName::Refresh(CMsgInfo*) {
  if (!GetDspInfo()) return 0;
  if (CollectChanges() != 0 && m_owner) {
    // Level 2 and the PRINTER_INFO_2W cast below belong together. If the printer cannot be read,
    // the text stays as it was and only the state is updated.
    Kppf::CPrinterInfoBuffer info(m_owner->GetPrinter(), 2);
    const auto* record = info.Refresh() ? info.As<PRINTER_INFO_2W>() : nullptr;
    if (record && record->pDriverName) {
      SetDlgItemTextW(m_dialog, static_cast<int>(GetControlID()), record->pDriverName);
      CCtrlBase::SetTitleFont();
    }
  }
  UpdateState();
  return 1;
}

bool CStaticText_ProductName::IsTitleBold() { return true; }

// ---------------------------------------------------------------------------
// CComboBox_SettingsToChange

LRESULT CComboBox_SettingsToChange::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) == CBN_SELCHANGE) EmptyNetworkAddress(m_dataMgr);
  return CComboBox::OnCommand(message);
}

void CComboBox_SettingsToChange::ApplyChanges(uint32_t flags, bool synced) {
  CComboBox::ApplyChanges(flags, synced);
  CCtrlBase::UpdateContent(flags, synced);
}

// ---------------------------------------------------------------------------
// CButton_DefaultOptions

void CButton_DefaultOptions::OnDefault() {
  EmptyNetworkAddress(m_dataMgr);
  CButton::OnDefault();
  // Written after the page's defaults so that these values stand. Only the first value counts:
  // "20", "30" sets "20", and an empty list leaves the size alone.
  for (const char* feature : kCreepSizes) {
    std::vector<std::string> values;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, kDefaultOption, values)) && !values.empty())
      m_dataMgr->SetCurrentOption(feature, values.front());
  }
  Kppf::CFinalSolutionsInfo solutions;
  // Solved after the creep sizes are written, so a consequence that names one of them overrides
  // its default.
  m_dataMgr->SolveWithLayoutRules(nullptr, 0, "AllProp", "OPEN", solutions);
  for (const Kppf::CstSolution& solution : solutions.GetSolutions())
    m_dataMgr->SetCurrentOption(solution.feature, solution.option);
}

// ---------------------------------------------------------------------------
// CButton_GetprinterInfomation

LRESULT CButton_GetprinterInfomation::OnCommand(CMsgInfo& message) {
  if (IsClick(message)) RunAutoConfiguration(m_dialog, m_dataMgr);
  return CButton::OnCommand(message);
}

int32_t CButton_GetprinterInfomation::AdjustStateForDataType(int32_t state) { return state; }

// ---------------------------------------------------------------------------
// CRadioButtons_BiDirectionalCommunication

LRESULT CRadioButtons_BiDirectionalCommunication::OnCommand(CMsgInfo& message) {
  // The check state is read from the window, so the button must already be checked when its click
  // arrives, as an auto radio button is.
  if (IsClick(message) && LOWORD(message.GetWParam()) == kBidiOnButtonId && IsButtonChecked(kBidiOnButton)) {
    RunAutoConfiguration();
    // The run may have changed the feature in the model; without this the group would be drawn
    // from the value it held before.
    if (CDspInfo* info = GetDspInfo()) info->SyncFromModel();
    UpdateAppearance();
  }
  CRadioButtons::OnCommand(message);
  return 1;
}

bool CRadioButtons_BiDirectionalCommunication::IsButtonChecked(const std::string& name) {
  UINT id = 0;
  // An unknown name answers the same as an unchecked button.
  if (!FixedItemId(m_dataMgr, name, id)) return false;
  return IsDlgButtonChecked(m_dialog, static_cast<int>(id)) == BST_CHECKED;
}

void CRadioButtons_BiDirectionalCommunication::RunAutoConfiguration() {
  // The qualification is needed: inside the class the plain name finds the member without
  // parameters and hides the free function.
  sheetui::RunAutoConfiguration(m_dialog, m_dataMgr);
}

// ---------------------------------------------------------------------------
// CEdit_ADCResult

LRESULT CEdit_ADCResult::InitDisplay(CMsgInfo* message) {
  // Cleared before the base class sets up the box, so the text of an earlier reading is gone by
  // then.
  m_dataMgr->SetCurrentOption(kADCResultFeature, "");
  return CEditBox::InitDisplay(message);
}

int32_t CEdit_ADCResult::AdjustStateForDataType(int32_t state) { return state; }

}  // namespace sheetui
