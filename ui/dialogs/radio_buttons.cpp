/*
 * Shows a feature's options as radio buttons and writes the user's pick back to the feature.
 * Buttons and options are joined by position alone: entry j of m_buttons stands for option j.
 * Initialize empties that list and UpdateContent fills it from the layout, so checking, tooltips
 * and clicks find buttons only after UpdateContent has run. In the other direction, OnCommand
 * looks for the checked button, selects its option and posts a refresh. The Units variant also
 * puts its setting back to the default while it is being bound.
 */
#include "ui/dialogs/radio_buttons.h"

#include <algorithm>
#include <list>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"

namespace sheetui {

namespace {

constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kUnits[] = "Units";
constexpr char kDefaultOption[] = "DefaultOption";
// The tooltip record's own buffer, its NUL included.
constexpr size_t kTipBuffer = 80;

// The worse of two states: hidden before disabled before normal.
int32_t WorseState(int32_t group, int32_t option) {
  // The two arguments use different scales, so each is compared with its own constants and the
  // result is on the group's scale. A disabled group with a hidden option gives hidden, because
  // that test comes first.
  if (group == kDspStateHidden || option == kOptionStateHidden) return kDspStateHidden;
  if (group == kDspStateDisabled || option == kOptionStateDimmed) return kDspStateDisabled;
  return kDspStateNormal;
}

}  // namespace

CRadioButtons::CRadioButtons(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                             const std::string& name, UINT stringId)
    : CCtrlBase(owner, dataMgr, dialog, name, stringId) {}

std::list<std::string> CRadioButtons::ChildItems() {
  std::list<std::string> children;
  // A failed enumeration may have left some names behind; clearing them makes failure look like a
  // group without children.
  if (!m_dataMgr->EnumLayout(m_name, children, true)) children.clear();
  return children;
}

HWND CRadioButtons::ChildWindow(const std::string& child, UINT* id) {
  std::u16string module;
  UINT resource = 0;
  if (!m_dataMgr->GetResource(child, "Resource", module, resource)) return nullptr;
  // The ID is written even when the dialog has no such item, so a button can have an ID and a null
  // window. Without a resource the caller's value stays as it was.
  if (id) *id = resource;
  return GetDlgItem(m_dialog, static_cast<int>(resource));
}

void CRadioButtons::HideChildren() {
  for (const std::string& child : ChildItems()) {
    if (HWND window = ChildWindow(child)) {
      SetState(kDspStateHidden, window);
    } else {
      SetState(kDspStateHidden, nullptr);
    }
  }
}

bool CRadioButtons::Initialize(CToolTip* toolTip) {
  // A repeated call stops here, so the button list is kept and the windows are not added to the
  // tooltip again.
  if (HasDspInfo()) return true;
  CCtrlBase::Initialize(toolTip);
  m_buttons.clear();
  const bool inLayout = IsInLayout();
  if (!inLayout) {
    HideChildren();
    return false;
  }
  if (toolTip) {
    for (const std::string& child : ChildItems())
      if (HWND window = ChildWindow(child)) toolTip->AddWindow(window);
  }
  return true;
}

void CRadioButtons::UpdateContent(uint32_t, bool) {
  UpdateTitle();
  m_buttons.clear();
  const std::string groupTopic = GetHelpTopic();
  for (const std::string& child : ChildItems()) {
    Button button;
    button.window = ChildWindow(child, &button.id);
    button.helpTopic = m_dataMgr->GetLayoutAttrID(kHelpTopic, child);
    if (button.helpTopic.empty()) button.helpTopic = groupTopic;
    // A child without a window is listed too, to keep positions aligned: if the second of three is
    // missing, the third still gets option text 2.
    m_buttons.push_back(std::move(button));
  }
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  for (uint32_t j = 0; j < m_buttons.size(); ++j) {
    if (!m_buttons[j].window) continue;
    SetWindowTextW(m_buttons[j].window, BuildTitleText(info->GetOptionText(j)).c_str());
  }
}

void CRadioButtons::UpdateAppearance() {
  CDspInfo* info = GetDspInfo();
  if (info && !m_buttons.empty()) {
    // CheckRadioButton works on an ID range, and layout order need not be ID order. IDs 1003,
    // 1001, 1002 with index 0 selected give the range 1001 to 1003 with 1003 checked.
    UINT first = m_buttons.front().id;
    UINT last = first;
    for (const Button& b : m_buttons) {
      first = std::min(first, b.id);
      last = std::max(last, b.id);
    }
    const uint32_t selected = info->GetSelectedIndex();
    // An index beyond the buttons checks none of them.
    const int check = selected < m_buttons.size() ? static_cast<int>(m_buttons[selected].id) : 0;
    CheckRadioButton(m_dialog, static_cast<int>(first), static_cast<int>(last), check);
  }
  UpdateState();
}

void CRadioButtons::UpdateState() {
  UpdateWindowState(nullptr);
  CDspInfo* info = GetDspInfo();
  // A missing owner counts as no permission, so the states are then adjusted as well.
  const bool permission = m_owner && m_owner->HasPermission();
  const int32_t group = GetFeatureState();
  for (uint32_t j = 0; j < m_buttons.size(); ++j) {
    if (!m_buttons[j].window) continue;
    int32_t state = WorseState(group, info ? info->GetOptionState(j) : kOptionStateNormal);
    if (!permission) state = AdjustStateForDataType(state);
    SetState(state, m_buttons[j].window);
  }
  // Comes last to override the states set above, and reads the layout instead of m_buttons, so it
  // works before the list is filled.
  if (!IsInLayout()) HideChildren();
}

bool CRadioButtons::IsControlID(UINT_PTR id) {
  // Zero is the ID of a button whose resource was not found, so it must not match one.
  if (id == 0) return false;
  if (CCtrlBase::IsControlID(id)) return true;
  return std::any_of(m_buttons.begin(), m_buttons.end(), [&](const Button& b) { return b.id == id; });
}

bool CRadioButtons::IsControlWindow(HWND window) {
  return CCtrlBase::IsControlWindow(window) || (window && FindButton(window));
}

const CRadioButtons::Button* CRadioButtons::FindButton(HWND window) const {
  for (const Button& b : m_buttons)
    if (b.window && b.window == window) return &b;
  return nullptr;
}

LRESULT CRadioButtons::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CRadioButtons::OnCommand(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  for (uint32_t i = 0; i < m_buttons.size(); ++i) {
    // The dialog is asked for the check marks, not the message for its sender; the first checked
    // button in layout order wins.
    if (m_buttons[i].id == 0 || IsDlgButtonChecked(m_dialog, static_cast<int>(m_buttons[i].id)) != BST_CHECKED)
      continue;
    {
      std::u16string dlls;
      m_dataMgr->GetResourceDllName("String", dlls);
      Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
      info->SelectIndex(&creator, info->CountVisibleOptions(i));
    }
    // Posted after the selection, so that the refresh finds the new option in place.
    message.PostRefresh();
    return 1;
  }
  return 0;
}

LRESULT CRadioButtons::OnGetToolTipText(CMsgInfo& message) {
  auto* record = reinterpret_cast<NMTTDISPINFOW*>(message.GetLParam());
  CDspInfo* info = GetDspInfo();
  if (!record || !info) return 0;
  const HWND target = message.GetTargetWindow();
  for (uint32_t j = 0; j < m_buttons.size(); ++j) {
    if (!m_buttons[j].window || m_buttons[j].window != target) continue;
    std::u16string text = Kppf::StripAccelerators(BuildTitleText(info->GetOptionText(j)));
    const size_t start = text.find_first_not_of(u' ');
    // The npos case needs its own branch: substr would throw on it. A text of blanks alone gives
    // an empty tip.
    text = start == std::u16string::npos ? std::u16string() : text.substr(start);
    // One place is kept for the NUL: a text of 100 characters is cut to 79, and the terminator
    // goes to index 79.
    const size_t length = std::min(text.size(), kTipBuffer - 1);
    std::copy_n(text.begin(), length, record->szText);
    record->szText[length] = 0;
    // Points into the record itself, since the local string is gone once the handler returns.
    record->lpszText = record->szText;
    return 0;
  }
  return 0;
}

std::string CRadioButtons::GetHelpTopic(CMsgInfo& message) {
  if (const Button* button = FindButton(message.GetTargetWindow())) return button->helpTopic;
  return CCtrlBase::GetHelpTopic(message);
}

// ---------------------------------------------------------------- CRadioButtons_Units

bool CRadioButtons_Units::Initialize(CToolTip* toolTip) {
  // Tested here as well because the base also returns true when already bound; without this line a
  // later call would overwrite the user's choice with the default.
  if (HasDspInfo()) return true;
  if (!CRadioButtons::Initialize(toolTip)) return false;
  std::vector<std::string> defaults;
  std::string current;
  // The order matters: front() is read only once the list is known to have an entry. If either
  // read fails, the setting is left alone.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(kUnits, kDefaultOption, defaults)) && !defaults.empty() &&
      SUCCEEDED(m_dataMgr->GetCurrentOption(kUnits, current)) && current != defaults.front()) {
    m_dataMgr->SetCurrentOption(kUnits, defaults.front());
  }
  return true;
}

void CRadioButtons_Units::ApplyChanges(uint32_t flags, bool synced) {
  // The content goes first because UpdateAppearance works on the button list it rebuilds. Without
  // the feature flag the existing list is used again.
  if (flags & kChangedFeature) UpdateContent(flags, synced);
  UpdateAppearance();
}

}  // namespace sheetui
