/*
 * Ties one layout item to its dialog windows, its model feature and the display information that
 * carries the feature's state and text. The constructor resolves the window handles, Initialize
 * makes the display information, and the first Refresh binds it. From then on Refresh drives
 * everything: CollectChanges gathers flags, SyncFromModel compares the value, and ApplyChanges
 * sends the result through UpdateContent to the title and through UpdateAppearance to SetState.
 * These steps are virtual calls, so a derived control replaces one of them without rewriting the
 * sequence. Title and tooltip text share one buffer, and the bold font and living count are shared
 * by the whole process under a lock.
 */
#include "ui/dialogs/ctrl_base.h"

#include <algorithm>
#include <list>
#include <stdexcept>
#include <vector>

#include "compat/common_controls.h"
#include "compat/htmlhelp.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/title_text.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

namespace {

// These two are read as current options of the model; the names starting with an asterisk are read
// as global, feature, option or layout attributes. The two sorts go through different calls and
// cannot be swapped.
constexpr char kUseToolTip[] = "pfsst_UseToolTip";
constexpr char kHelpHotKeyDown[] = "IsHelpHotKeyDown";
constexpr char kContextMenuName[] = "MN_ContextMenu";
constexpr char kTitleNonBold[] = "*SetTitleFont_NonBold:";
constexpr char kAction[] = "*Action:";
constexpr char kOemDataType[] = "*OEMDataType:";
constexpr char kFeatureProperty[] = "*FeatureProperty:";
constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr LONG kBoldWeight = 700;
// The longest window text TextFits measures.
constexpr int kMaxFitText = 255;

// What every control of the process shares: the count of living controls
// and the bold title font, which is deleted with the last control. Both are
// changed under the one lock, so that no two sheets make a font each and
// none deletes it while another control is being made.
struct SharedControlState {
  // Guards both fields below, and is also held for plain reads of them.
  Kppf::CCriticalSection2 lock;
  long living = 0;
  HFONT boldFont = nullptr;
};

// A function-local static is constructed on first use and its initialization is thread-safe, so
// the lock exists before the first control on whichever thread takes it.
SharedControlState& Shared() {
  static SharedControlState state;
  return state;
}

// The first value of `key` of `feature`; false when it has none.
bool FirstFeatureValue(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* key, std::string& value) {
  std::vector<std::string> values;
  // A read that succeeds with an empty list counts as no value, which also keeps front() valid. On
  // either failure `value` stays untouched, and GetAction passes that promise on to its callers.
  if (FAILED(dataMgr->GetFeatureAttribute(feature, key, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The static texts whose tip is their title.
bool HasTitleTip(const std::string& feature) {
  return IsOneOf(feature, {"BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle", "ZTriFoldSingleTitle",
                           "2StapleTitle", "4StapleTitle", "PrintPositionTitle"});
}

// The input controls whose tip is the plain display text.
bool HasDisplayTextTip(const std::string& feature) {
  return IsOneOf(feature, {"Units", "Divide", "BindEdge", "BookletLayout", "BookletFinishing"});
}

// The buttons and menu items whose tip is the plain display text.
bool IsStandardButton(const std::string& feature) {
  return IsOneOf(feature, {"OK", "Cancel", "Defaults", "DefaultAll", "Help"});
}

}  // namespace

CCtrlBase::CCtrlBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     UINT stringId)
    : m_owner(owner), m_dataMgr(dataMgr), m_dialog(dialog), m_name(name), m_stringId(stringId) {
  // The module name is required by GetResource but not used here; it is cleared between the two
  // reads so that nothing of the first carries over. An item that is not found leaves its ID at 0
  // and its window null, which the later window checks rely on.
  std::u16string module;
  UINT id = 0;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) {
    m_controlId = id;
    m_window = GetDlgItem(m_dialog, static_cast<int>(id));
  }
  module.clear();
  id = 0;
  if (m_dataMgr->GetResource(m_name, "Title", module, id)) {
    m_titleId = id;
    m_titleWindow = GetDlgItem(m_dialog, static_cast<int>(id));
  }
  SharedControlState& shared = Shared();
  Kppf::CCriticalSection2::Lock lock(shared.lock);
  // Counted as the last step: if anything above throws, the destructor does not run, and a count
  // taken earlier would never reach 0 again, so the bold font would never be deleted.
  ++shared.living;
}

CCtrlBase::~CCtrlBase() {
  // Released before the lock is taken, so the display information's own teardown does not run
  // while other threads wait for the shared state.
  m_dspInfo.reset();
  SharedControlState& shared = Shared();
  Kppf::CCriticalSection2::Lock lock(shared.lock);
  if (--shared.living == 0 && shared.boldFont) {
    DeleteObject(shared.boldFont);
    shared.boldFont = nullptr;
  }
}

long CCtrlBase::LiveControlCount() {
  SharedControlState& shared = Shared();
  Kppf::CCriticalSection2::Lock lock(shared.lock);
  return shared.living;
}

bool CCtrlBase::HasBoldTitleFont() {
  SharedControlState& shared = Shared();
  Kppf::CCriticalSection2::Lock lock(shared.lock);
  return shared.boldFont != nullptr;
}

// ---------------------------------------------------------------- presence

bool CCtrlBase::Initialize(CToolTip* toolTip) {
  // The display information doubles as the mark that initialization was done. A control given one
  // through SetDspInfo beforehand therefore skips the tooltip registration and the layout check as
  // well.
  if (m_dspInfo) return true;
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  m_dspInfo = CreateDspInfo(m_dataMgr, feature, nullptr);
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    // The base SetState touches only the window handles, so hiding works although the display
    // information has not been bound to its feature yet.
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

bool CCtrlBase::IsInLayout() {
  std::string feature;
  // An item without a feature answers before the cache is consulted and leaves the cached answer
  // as it was.
  if (!m_dataMgr->GetFeature(m_name, feature)) return false;
  // The model's features are fixed once it is loaded: the answer for the
  // feature asked last is kept (a "*Switch:" may bind another one).
  if (m_inLayoutKnown && feature == m_inLayoutFeature) return m_inLayout;
  std::list<std::string> features;
  m_dataMgr->EnumFeaturesToList(features);
  m_inLayout = !features.empty() && std::find(features.begin(), features.end(), feature) != features.end();
  m_inLayoutFeature = feature;
  m_inLayoutKnown = true;
  return m_inLayout;
}

// ---------------------------------------------------------------- state

void CCtrlBase::SetState(int32_t state, HWND window) {
  // The two values are independent: state 6 gives a visible but disabled window, state 7 a hidden
  // and disabled one, and every other state a visible and enabled one.
  const BOOL enable = state != kDspStateDisabled && state != kDspStateHidden;
  const int show = state == kDspStateHidden ? SW_HIDE : SW_SHOW;
  if (window) {
    ShowWindow(window, show);
    EnableWindow(window, enable);
    return;
  }
  for (HWND each : {m_window, m_titleWindow}) {
    if (!each) continue;
    ShowWindow(each, show);
    EnableWindow(each, enable);
  }
}

void CCtrlBase::UpdateState() { UpdateWindowState(nullptr); }

void CCtrlBase::UpdateWindowState(HWND window) { SetState(ComputeState(), window); }

int32_t CCtrlBase::ComputeState() {
  int32_t state = m_dspInfo ? m_dspInfo->GetState() : kDspStateNormal;
  // A missing owner counts as a user without permission, so the control ends up disabled unless
  // its state is already above 5.
  if (!m_owner || !m_owner->HasPermission()) state = AdjustStateForDataType(state);
  // Checked last so that absence from the layout overrides whatever the display information or the
  // permission gave: a state of 0 or 6 still becomes 7.
  if (!IsInLayout()) return kDspStateHidden;
  return state;
}

int32_t CCtrlBase::AdjustStateForDataType(int32_t state) {
  // Only states up to 5 can be lowered to 6. A hidden control at 7 must pass through unchanged, or
  // the missing permission would make it visible again.
  if (state > kDspStateChecked) return state;
  if (!m_owner || m_owner->GetUIMode() != Kppf::CSystemUIInfo::kDeviceSettings) return kDspStateDisabled;
  const std::string feature = GetFeatureName();
  std::string dataType;
  // A feature without this attribute falls through to disabled. On the device sheet, state 5 stays
  // 5 for "EXTERNAL" but becomes 6 for "EXTERNAL_PRINTERDATA" without the matching property.
  if (FirstFeatureValue(m_dataMgr, feature, kOemDataType, dataType)) {
    if (dataType == "EXTERNAL") return state;
    std::string property;
    if (dataType == "EXTERNAL_PRINTERDATA" && FirstFeatureValue(m_dataMgr, feature, kFeatureProperty, property) &&
        property == "DEVICE_COMMUNICATION") {
      return state;
    }
  }
  return kDspStateDisabled;
}

bool CCtrlBase::IsControlID(UINT_PTR id) { return id != 0 && id == m_controlId; }
bool CCtrlBase::IsControlWindow(HWND window) { return window && window == m_window; }
bool CCtrlBase::IsTitleWindow(HWND window) { return window && window == m_titleWindow; }
bool CCtrlBase::Validate() { return true; }
// Goes through the virtual Validate, so a control that overrides only Validate also decides
// whether the page may be left.
bool CCtrlBase::CanLeave() { return Validate(); }
LRESULT CCtrlBase::OnLeave(CMsgInfo*) { return 0; }
LRESULT CCtrlBase::InitDisplay(CMsgInfo*) { return 0; }

// ---------------------------------------------------------------- refresh

LRESULT CCtrlBase::Refresh(CMsgInfo*) {
  if (!m_dspInfo) return 0;
  // Collected before the sync because this step may bind another feature, and the value has to be
  // compared for the feature that is bound now.
  const uint32_t flags = CollectChanges();
  const bool synced = m_dspInfo->SyncFromModel();
  ApplyChanges(flags, synced);
  return 0;
}

bool CCtrlBase::RebindFeature() {
  if (!m_dspInfo) return false;
  std::string feature;
  // A failed lookup binds the empty name instead of keeping the former feature, so the control
  // does not go on showing a feature its item no longer has.
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  return m_dspInfo->SetFeature(feature);
}

uint32_t CCtrlBase::CollectChanges() {
  if (!m_dspInfo) return 0;
  uint32_t flags = 0;
  // Rebinding comes first so that the state and options are updated for the new feature. Each of
  // the three calls runs whatever the others answer, since each also refreshes what the display
  // information holds.
  if (RebindFeature()) flags |= kChangedFeature;
  if (m_dspInfo->UpdateState()) flags |= kChangedState;
  if (m_dspInfo->UpdateOptions()) flags |= kChangedOptions;
  return flags;
}

void CCtrlBase::UpdateContent(uint32_t, bool) { UpdateTitle(); }

void CCtrlBase::UpdateAppearance() { UpdateState(); }

void CCtrlBase::ApplyChanges(uint32_t flags, bool synced) {
  // Only a changed feature rewrites the title; a change of state or value alone updates just the
  // appearance. For example, flags of 0x2 skip this line and run the next, as do flags of 0 with
  // `synced` true.
  if (flags & kChangedFeature) UpdateContent(flags, synced);
  if (flags != 0 || synced) UpdateAppearance();
}

// ---------------------------------------------------------------- handlers

LRESULT CCtrlBase::OnCommand(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnHScroll(CMsgInfo&) { return 0; }

LRESULT CCtrlBase::OnGetToolTipText(CMsgInfo& message) {
  auto* record = reinterpret_cast<NMTTDISPINFOW*>(message.GetLParam());
  if (!record) return 0;
  const std::string feature = GetFeatureName();
  std::u16string base;
  // The layout type decides between the plain display text and the title with its suffix. With a
  // string ID set, an "OK" button still gives "OK", while another button gives its title plus the
  // string, such as "Probe...". A static text outside the title list leaves `base` empty and so
  // gets an empty tip.
  switch (m_dataMgr->GetLayoutTypeID(m_name)) {
    case 5:  // *StaticText:
      if (HasTitleTip(feature)) base = LoadTitleText();
      break;
    case 9:   // *ComboBox:
    case 10:  // *IconicComboBox:
    case 11:  // *ListBox:
    case 12:  // *EditBox:
    case 13:  // *EditComboBox:
    case 15:  // *RadioButtons:
    case 18:  // *CheckBox:
    case 19:  // *SpinEditBox:
    case 22:  // *DateTime:
    case 23:  // *Slider:
      base = HasDisplayTextTip(feature) ? GetDisplayText() : LoadTitleText();
      break;
    case 14:  // *PushButton:
    case 25:  // *MenuItem:
      base = IsStandardButton(feature) ? GetDisplayText() : LoadTitleText();
      break;
    default: base = GetDisplayText(); break;
  }
  m_titleText = Kppf::StripAccelerators(BuildTitleText(base));
  // The record points into the member, not into a local, because the tooltip reads the text after
  // this handler returns. The pointer holds until the next title or tip text is composed for this
  // control.
  record->lpszText = m_titleText.data();
  return 0;
}

LRESULT CCtrlBase::OnDateTimeChange(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnDeltaPos(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnDrawItem(DRAWITEMSTRUCT*) { return 0; }
LRESULT CCtrlBase::OnCtlColorStatic(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnClick(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnDoubleClick(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnItemChanged(CMsgInfo&) { return 0; }
LRESULT CCtrlBase::OnKeyDown(CMsgInfo&) { return 0; }

LRESULT CCtrlBase::OnContextMenu(CMsgInfo& message) {
  const std::string topic = GetHelpTopic(message);
  if (topic.empty()) return 0;
  std::unique_ptr<CContextMenu> menu;
  try {
    // Both making and updating the menu stay inside the try block, as the catch covers either of
    // them.
    menu = std::make_unique<CContextMenu>(m_owner, m_dataMgr, m_dialog, kContextMenuName, topic);
    menu->Update();
  } catch (const std::invalid_argument&) {
    return 0;  // a layout without the context menu shows none
  }
  // The screen point: signed 16-bit halves of the second parameter.
  const LPARAM point = message.GetLParam();
  // The cast to a signed type keeps screen points left of or above the primary monitor: a half of
  // 0xFFF6 becomes -10 rather than 65526.
  const POINT at{static_cast<int16_t>(point & 0xFFFF), static_cast<int16_t>((point >> 16) & 0xFFFF)};
  return menu->Track(at) ? 1 : 0;
}

LRESULT CCtrlBase::OnHelp(CMsgInfo& message) {
  std::string pressed;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(kHelpHotKeyDown, pressed)) && pressed == "True") {
    // Reset at once so that one press suppresses one help request; the next request shows the
    // topic again.
    m_dataMgr->SetCurrentOption(kHelpHotKeyDown, "False");
    if (m_window) SetFocus(m_window);
    return 0;
  }
  std::u16string file;
  if (!m_owner || !m_owner->GetHelpFile(file)) file.clear();
  const std::string topic = GetHelpTopic(message);
  if (!topic.empty()) {
    const std::u16string target = file + u"::" + Kppf::Utf8ToWide(topic);
    HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
  }
  return 0;
}

bool CCtrlBase::IsToolTipEnabled() {
  std::string option;
  // A failed read leaves tooltips on.
  return !(SUCCEEDED(m_dataMgr->GetCurrentOption(kUseToolTip, option)) && option == "Off");
}

std::string CCtrlBase::GetMnemonic() {
  if (!m_dspInfo) return {};
  const int32_t state = m_dspInfo->GetState();
  if (state == kDspStateDisabled || state == kDspStateHidden) return {};
  // A key in the control's own text wins, and the options are then not looked at.
  if (auto key = AccessKeyOf(BuildTitleText(m_dspInfo->GetDisplayText()))) return *key;
  std::string keys;
  if (!dynamic_cast<CDspInfo_Select*>(m_dspInfo.get())) return keys;
  const uint32_t count = m_dspInfo->GetOptionCount();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t option = m_dspInfo->GetOptionState(i);
    if (option == kOptionStateDimmed || option == kOptionStateHidden) continue;
    // Hidden and dimmed options were skipped above and do not end the run; the first usable option
    // without a key does. With keys U and L followed by a keyless "Manual" the result is "UL";
    // with the first option dimmed and "Manual" hidden, the run continues past it and gives "LB".
    const auto key = AccessKeyOf(BuildTitleText(m_dspInfo->GetOptionText(i)));
    if (!key) break;
    keys += *key;
  }
  return keys;
}

// ---------------------------------------------------------------- geometry

bool CCtrlBase::TextFits(HWND window) {
  WCHAR text[kMaxFitText + 1] = {};
  // The size passed includes the terminating null, so longer texts are cut and measured by their
  // first 255 characters.
  GetWindowTextW(window, text, kMaxFitText + 1);
  RECT measured{};
  const HDC dc = GetDC(window);
  DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  ReleaseDC(window, dc);
  RECT client{};
  GetClientRect(window, &client);
  // The comparison is strict: a text 21 pixels wide fits a client area of 22 but not one of 21.
  return measured.right - measured.left < client.right - client.left;
}

void CCtrlBase::ShiftWindow(POINT offsets, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // MoveWindow expects a child's position in its parent's client coordinates, so the screen
  // rectangle is converted first. The count of 2 converts both corners in one call.
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  TEXTMETRICW metrics{};
  const HDC dc = GetDC(m_dialog);
  GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(m_dialog, dc);
  // Integer division truncates at each step, so the order matters: a width of 11 at 144 dpi gives
  // 1584 / 96 = 16, then 16 / 4 = 4 pixels a unit. Positive offsets move left and up, negative
  // ones right and down.
  const int unitX = metrics.tmAveCharWidth * dpi / 96 / 4;
  const int unitY = metrics.tmHeight * dpi / 96 / 8;
  MoveWindow(window, rect.left - offsets.x * unitX, rect.top - offsets.y * unitY, rect.right - rect.left,
             rect.bottom - rect.top, TRUE);
}

// ---------------------------------------------------------------- titles

bool CCtrlBase::HasDspInfo() { return m_dspInfo != nullptr; }

void CCtrlBase::UpdateTitle() {
  const UINT id = GetTitleID();
  if (id == 0) return;
  SetDlgItemTextW(m_dialog, static_cast<int>(id), LoadTitleText().c_str());
  SetTitleFont();
}

std::u16string CCtrlBase::LoadTitleText() {
  std::u16string suffix;
  // When the string cannot be loaded, the composed text keeps its former value, so GetTitleText
  // may then differ from what is answered here.
  if (m_stringId != 0 && !m_dataMgr->LoadString(m_stringId, suffix)) return GetDisplayText();
  // The variant is chosen from the display text alone and the suffix is added afterwards, so the
  // suffix takes no part in the selection: "Label" with the string ":" gives "Label:".
  m_titleText = BuildTitleText(GetDisplayText()) + suffix;
  return m_titleText;
}

std::u16string CCtrlBase::BuildTitleText(const std::u16string& text) { return SelectTitleVariant(text, m_name); }

void CCtrlBase::SetTitleFont() {
  if (!IsTitleBold()) return;
  const HWND title = GetDlgItem(m_dialog, static_cast<int>(GetTitleID()));
  if (!title) return;
  HFONT bold = nullptr;
  {
    SharedControlState& shared = Shared();
    Kppf::CCriticalSection2::Lock lock(shared.lock);
    // The first bold title that has a font sets face and size for all later ones. If the font
    // cannot be read or created, the shared handle stays null and the next title tries again.
    if (!shared.boldFont) {
      const auto font = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
      LOGFONTW logFont{};
      if (!font || GetObjectW(font, sizeof logFont, &logFont) == 0) return;
      logFont.lfWeight = kBoldWeight;
      shared.boldFont = CreateFontIndirectW(&logFont);
    }
    bold = shared.boldFont;
  }
  // This control lives, so the font stays until it is gone.
  if (bold) SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
}

bool CCtrlBase::IsTitleBold() {
  std::string value;
  return !(SUCCEEDED(m_dataMgr->GetGlobalAttribute(kTitleNonBold, value)) && value == "True");
}

std::string CCtrlBase::GetHelpTopic() { return m_dataMgr->GetLayoutAttrID(kHelpTopic, m_name); }

std::string CCtrlBase::GetHelpTopic(CMsgInfo&) { return GetHelpTopic(); }

// ---------------------------------------------------------------- actions

bool CCtrlBase::GetAction(std::string& action) {
  // Uses the feature held by the display information, not the item's current one, so the answer
  // follows the last binding.
  return FirstFeatureValue(m_dataMgr, GetFeatureName(), kAction, action);
}

bool CCtrlBase::HasAction() {
  std::string action;
  return GetAction(action) && (action == "OpenDialog" || action == "OpenMenu");
}

INT_PTR CCtrlBase::RunOptionAction(uint32_t index) {
  if (!m_dspInfo) return 0;
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttribute(GetFeatureName(), m_dspInfo->GetOptionName(index), kAction, values)) ||
      values.empty() || values.front() != "OpenDialog") {
    return 0;
  }
  // The first value names the action and the second the dialog; without a second value an empty
  // name is passed on.
  return OpenDialog(values.size() > 1 ? values[1] : std::string());
}

INT_PTR CCtrlBase::OpenDialog(const std::string& name) {
  const bool permission = m_owner && m_owner->HasPermission();
  std::unique_ptr<CDspBase> made = CreateDialogByName(m_owner, m_dataMgr, permission, name);
  // The factory's result stays owned by `made`, so an object that is not a dialog is deleted on
  // the early return.
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return 0;
  dialog->SetParentInfo(m_dialog);
  // Declared after `made` and therefore destroyed before it, so the command does not outlive the
  // dialog it was given.
  std::unique_ptr<CUICommand> command = CreateOpenDialogCommand(name, dialog, m_dataMgr, m_window);
  return command ? command->Execute() : 0;
}

// ---------------------------------------------------------------- accessors

Kppf::CSystemUIInfo* CCtrlBase::GetOwner() { return m_owner; }
Kppf::IDataMgr* CCtrlBase::GetDataMgr() { return m_dataMgr; }
const std::string& CCtrlBase::GetName() { return m_name; }
// Borrowed: the pointer is invalid once SetDspInfo replaces the object or the control is
// destroyed.
CDspInfo* CCtrlBase::GetDspInfo() { return m_dspInfo.get(); }
void CCtrlBase::SetDspInfo(std::unique_ptr<CDspInfo> dspInfo) { m_dspInfo = std::move(dspInfo); }
HWND CCtrlBase::GetDialogWindow() { return m_dialog; }
HWND CCtrlBase::GetWindow() { return m_window; }
HWND CCtrlBase::GetTitleWindow() { return m_titleWindow; }
UINT CCtrlBase::GetControlID() { return m_controlId; }
UINT CCtrlBase::GetTitleID() { return m_titleId; }
// The fallbacks here and in the next two accessors let callers run before Initialize without
// checking for a display information.
std::string CCtrlBase::GetFeatureName() { return m_dspInfo ? m_dspInfo->GetFeatureName() : std::string(); }
int32_t CCtrlBase::GetFeatureState() { return m_dspInfo ? m_dspInfo->GetState() : kDspStateNormal; }
std::u16string CCtrlBase::GetDisplayText() { return m_dspInfo ? m_dspInfo->GetDisplayText() : std::u16string(); }
void CCtrlBase::SetStringID(UINT id) { m_stringId = id; }
UINT CCtrlBase::GetStringID() { return m_stringId; }
void CCtrlBase::SetTitleText(const std::u16string& text) { m_titleText = text; }
// The reference shows later changes, since LoadTitleText and OnGetToolTipText write to the same
// string; copy it to keep a text.
const std::u16string& CCtrlBase::GetTitleText() { return m_titleText; }

bool GetCustomOptionName(Kppf::IDataMgr* dataMgr, const std::string& option, std::u16string& name) {
  // Read into a local so that a failed or empty read cannot disturb the caller's `name`. For the
  // option "Custom1" the value read is "Custom1_CustomName".
  std::u16string text;
  if (FAILED(dataMgr->GetCurrentOptionW(option + "_CustomName", text)) || text.empty()) return false;
  name = text;
  return true;
}

}  // namespace sheetui
