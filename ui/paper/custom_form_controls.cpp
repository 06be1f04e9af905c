/*
 * Connects the dialog's windows to its model variables, which are options read and written by name
 * through the data manager. A notification arrives in a control's OnCommand or OnKillFocus, the
 * text is tested, the value goes to the display information and the model, and a posted refresh
 * lets the controls read the model again. The controls meet in these shared options: an edit in
 * the name or size boxes turns "SaveCustomForm" on, and the range text follows "Units". Initialize
 * has to come first, because several handlers do nothing without display information; the range
 * text and the preview also rely on what InitDisplay read.
 */
#include "ui/paper/custom_form_controls.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "compat/common_controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/paper/custom_form_rules.h"
#include "ui/paper/custom_form_store.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

constexpr char kName[] = "CustomFormName";
constexpr char kWidth[] = "CustomFormWidth";
constexpr char kLength[] = "CustomFormLength";
constexpr char kAdd[] = "AddCustomForm";
constexpr char kListView[] = "CustomFormListView";
constexpr char kSizeInfo[] = "CustomFormSizeInfo";
constexpr char kSave[] = "SaveCustomForm";
constexpr char kUnits[] = "Units";
constexpr char kOversized[] = "DisplayOversizedPaper";
constexpr size_t kBoxTextLimit = 255;
// RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME
constexpr UINT kPreviewRedraw = 0x485;

// One flag for all size boxes, not one per box: a message opened for the width box takes the focus
// away, and the EN_KILLFOCUS this causes must not start a second check inside the first.
bool s_messageOpen = false;

// "SaveCustomForm" "Enable" when it is "Disable"; true when it changed.
bool EnableSave(Kppf::IDataMgr* dataMgr) {
  // Only the step from "Disable" reports a change, so the first keystroke posts a refresh and
  // later ones, finding "Enable" already set, do not.
  if (CurrentOptionOf(dataMgr, kSave) != "Disable") return false;
  return dataMgr->SetCurrentOption(kSave, "Enable") == S_OK;
}

// The first value of the feature's attribute as a number; false when it
// is missing or no number.
bool ReadNumber(Kppf::IDataMgr* dataMgr, const char* feature, const char* attribute, double& value) {
  // The result must be tested before the value is used: a missing attribute leaves it untouched,
  // while a text without a number sets it to 0. A number followed by other text is accepted, as
  // strtod stops at the first character that does not fit.
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureAttribute(feature, attribute, values)) || values.empty()) return false;
  const char* text = values.front().c_str();
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text;
}

// Sets the flag that holds the boxes' kill-focus check for its lifetime.
class MessageOpen {
 public:
  // The earlier state is remembered rather than assumed false, so the end of a nested scope leaves
  // the flag set for the outer one.
  MessageOpen() : m_was(s_messageOpen) { s_messageOpen = true; }
  ~MessageOpen() { s_messageOpen = m_was; }
  MessageOpen(const MessageOpen&) = delete;
  MessageOpen& operator=(const MessageOpen&) = delete;

 private:
  bool m_was;
};

}  // namespace

bool IsCustomFormDeviceMode(Kppf::CSystemUIInfo* owner) {
  // Without an owner the answer is false, so the dialog's buttons behave as in document settings.
  return owner && owner->GetUIMode() == Kppf::CSystemUIInfo::kDeviceSettings;
}

bool InitializeWithHandler(CCtrlBase& control, Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* handler,
                           CToolTip* toolTip) {
  if (control.HasDspInfo()) return true;
  std::string feature;
  // A control name without a feature gives an empty feature name instead of an early return, so
  // the remaining steps still run.
  if (!dataMgr->GetFeature(control.GetName(), feature)) feature.clear();
  control.SetDspInfo(CreateDspInfo(dataMgr, feature, handler));
  if (toolTip && control.GetWindow()) toolTip->AddWindow(control.GetWindow());
  if (!control.IsInLayout()) {
    control.SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- OK and Cancel

bool CButton_CustomFormOK::Initialize(CToolTip* toolTip) {
  if (IsCustomFormDeviceMode(m_owner)) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return CButton::Initialize(toolTip);
}

std::u16string CButton_CustomFormCancel::LoadTitleText() {
  if (!IsCustomFormDeviceMode(m_owner)) return CButton::LoadTitleText();
  std::u16string title;
  // When no string module supplies the title, the button keeps its ordinary one instead of
  // becoming blank.
  if (!m_dataMgr->LoadStringFromDlls(StringModuleNames(m_dataMgr), kCustomFormCloseTitleId, title))
    return CButton::LoadTitleText();
  SetTitleText(title);
  return title;
}

// ---------------------------------------------------------------- name box

LRESULT CEditBox_CustomFormName::OnCommand(CMsgInfo& message) {
  // An edit control sends EN_UPDATE before it shows changed text and EN_CHANGE afterwards, so the
  // model already holds the name when the save option is switched on.
  switch (HIWORD(message.GetWParam())) {
    case EN_UPDATE: return StoreText(message);
    case EN_CHANGE:
      // The focus test tells typing from text the program sets. The window test comes first
      // because GetFocus can return null, which would equal a missing window.
      if (m_window && GetFocus() == m_window && EnableSave(m_dataMgr)) message.PostRefresh();
      return 1;
    case EN_KILLFOCUS: return OnKillFocus(message);
    default: return 0;
  }
}

LRESULT CEditBox_CustomFormName::StoreText(CMsgInfo& message) {
  std::u16string text = GetText();
  if (LimitBytes(text)) SetText(text);
  std::u16string model;
  // A failed read counts as a difference, so the name is still written. The display information is
  // updated along with the model to keep the two equal.
  if (FAILED(m_dataMgr->GetCurrentOptionW(kName, model)) || model != text) {
    if (CDspInfo* info = GetDspInfo()) info->SetText(text);
    m_dataMgr->SetCurrentOptionW(kName, text);
  }
  (void)message;
  return 1;
}

bool CEditBox_CustomFormName::IsTextValid(const std::u16string& text) {
  return CEditBox::IsTextValid(text) && IsAcceptableCustomFormName(text);
}

void CEditBox_CustomFormName::ShowError() {
  Kppf::CCstMessage_96(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog).ShowWith(kName);
}

// Called with a message on leaving the box and with null from Validate, where no refresh is
// posted.
void CEditBox_CustomFormName::RefuseName(CMsgInfo* message) {
  m_dataMgr->SetCurrentOption("IsDeltaPosActive", "False");
  ShowError();
  m_checkSuppressed = true;  // the name put back is no new edit to test
  if (m_window) SetFocus(m_window);
  // StoreText has already sent the refused text to the model while it was typed, so the display
  // information and the model have to be put back as well as the box.
  SetText(m_lastAcceptedName);
  if (CDspInfo* info = GetDspInfo()) info->SetText(m_lastAcceptedName);
  m_dataMgr->SetCurrentOptionW(kName, m_lastAcceptedName);
  m_checkSuppressed = false;
  if (message) message->PostRefresh();
}

LRESULT CEditBox_CustomFormName::OnKillFocus(CMsgInfo& message) {
  // With "Wide" accepted earlier, typing " x" fails the test: RefuseName shows the message and
  // returns box and model to "Wide". Before a first accepted name the box becomes empty.
  if (!ShouldCheck(&message)) return 1;
  const std::u16string text = GetText();
  if (!IsTextValid(text)) {
    RefuseName(&message);
    return 1;
  }
  m_lastAcceptedName = text;
  if (CDspInfo* info = GetDspInfo()) info->SetText(text);
  m_dataMgr->SetCurrentOptionW(kName, text);
  return 1;
}

bool CEditBox_CustomFormName::Validate() {
  CDspInfo* info = GetDspInfo();
  // A box that is hidden or otherwise not in the normal state passes untested, so a name the user
  // cannot edit does not hold up the dialog.
  if (!info || info->GetState() != kDspStateNormal) return true;
  const std::u16string text = GetText();
  if (IsTextValid(text)) {
    m_lastAcceptedName = text;
    return true;
  }
  RefuseName(nullptr);
  return false;
}

// ---------------------------------------------------------------- size text

CStaticText_FormSizeInfo::CStaticText_FormSizeInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                                   const std::string& name, const std::string& page, UINT stringId,
                                                   Kppf::CForm* forms)
    : CStaticText(owner, dataMgr, dialog, name, page, stringId), m_forms(forms) {}

LRESULT CStaticText_FormSizeInfo::Refresh(CMsgInfo*) {
  std::u16string text;
  // A failed read blanks the text, so the size of a previously selected form does not stay on
  // show.
  if (FAILED(m_dataMgr->GetCurrentOptionW(kSizeInfo, text))) text.clear();
  if (HWND window = GetTextWindow()) SetWindowTextW(window, text.c_str());
  return 1;
}

// ---------------------------------------------------------------- add and share

CCheckBox_AddCustomForm::CCheckBox_AddCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                                 const std::string& name, Kppf::CForm* forms)
    : CCheckBox(owner, dataMgr, dialog, name), m_forms(forms) {}

// The display information refers to the handler: it goes first.
CCheckBox_AddCustomForm::~CCheckBox_AddCustomForm() { SetDspInfo(nullptr); }

bool CCheckBox_AddCustomForm::Initialize(CToolTip* toolTip) {
  // This test must come before the handler is made: assigning a new one would destroy the handler
  // that the existing display information still refers to. The same test inside
  // InitializeWithHandler would be too late.
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_AddCustomForm>(m_dataMgr->GetConstraintSide(), m_dataMgr, m_forms);
  return InitializeWithHandler(*this, m_dataMgr, m_handler.get(), toolTip);
}

LRESULT CCheckBox_AddCustomForm::OnCommand(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  {
    CCstMessageCreator_AddCustomForm creator(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog);
    const bool checked = IsDlgButtonChecked(m_dialog, static_cast<int>(m_controlId)) == BST_CHECKED;
    info->SelectIndex(&creator, info->CountVisibleOptions(FindOnOption(checked)));
  }
  // The model is asked again instead of using the box's state, since the rule behind the selection
  // may not have let the option change.
  if (CurrentOptionOf(m_dataMgr, kAdd) == "On") {
    std::u16string dlls = StringModuleNames(m_dataMgr), name;
    if (!m_dataMgr->LoadStringFromDlls(dlls, kNewCustomFormNameId, name)) name.clear();
    m_dataMgr->SetCurrentOptionW(kName, name);
    // The model is set before the list, because clearing an item's state makes the list view send
    // a change notification, and by then the option already reads "None".
    m_dataMgr->SetCurrentOption(kListView, "None");
    if (HWND list = GetDlgItem(m_dialog, kCustomFormListItem)) {
      // Starting at -1 searches from the first row; the result is -1 when no row is selected.
      const LRESULT selected = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
      if (selected >= 0) {
        LVITEMW item{};
        // The mask limits the change to the selection bit, which the zero state clears; the row's
        // focus mark is left alone.
        item.stateMask = LVIS_SELECTED;
        item.state = 0;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  message.PostRefresh();
  return 1;
}

CCheckBox_ShareCustomForm::CCheckBox_ShareCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     HWND dialog, const std::string& name, Kppf::CForm* forms)
    : CCheckBox(owner, dataMgr, dialog, name), m_forms(forms) {}

// Members of this class are destroyed before its base, so display information still held by the
// base would outlive the handler it refers to.
CCheckBox_ShareCustomForm::~CCheckBox_ShareCustomForm() { SetDspInfo(nullptr); }

bool CCheckBox_ShareCustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_ShareCustomForm>(m_dataMgr->GetConstraintSide(), m_forms, m_dataMgr);
  return InitializeWithHandler(*this, m_dataMgr, m_handler.get(), toolTip);
}

// ---------------------------------------------------------------- size boxes

CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm(Kppf::CSystemUIInfo* owner,
                                                                 Kppf::IDataMgr* dataMgr, HWND dialog,
                                                                 const std::string& name, uint16_t decimals,
                                                                 int32_t factor, bool unitConversion,
                                                                 Kppf::CForm* forms)
    : CSpinEditBox_Decimal(owner, dataMgr, dialog, name, decimals, factor, unitConversion), m_forms(forms) {}

CSpinEditBox_Decimal_CustomForm::~CSpinEditBox_Decimal_CustomForm() { SetDspInfo(nullptr); }

bool CSpinEditBox_Decimal_CustomForm::IsMessageOpen() { return s_messageOpen; }

bool CSpinEditBox_Decimal_CustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_Decimal_CustomForm>(m_dataMgr->GetConstraintSide(), m_forms, m_dataMgr);
  std::string feature;
  if (!m_dataMgr->GetFeature(GetName(), feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    // A size box consists of an edit window, a title and a spin control, so all three are hidden
    // here rather than through the shared initialisation. Disabling them also keeps them out of
    // keyboard navigation.
    for (HWND window : {m_window, m_titleWindow, GetBuddyWindow()}) {
      if (!window) continue;
      ShowWindow(window, SW_HIDE);
      EnableWindow(window, FALSE);
    }
    return false;
  }
  if (!UsesPPDCustomRange(m_dataMgr)) return true;
  CustomFormRange range;
  // On a failed read both limits stay 0, and the stored range falls back to the base class's.
  if (!CustomFormRangeFromPPD(m_dataMgr, range)) return false;
  const bool length = feature == kLength;
  m_ppdMin = length ? range.lengthMin : range.widthMin;
  m_ppdMax = length ? range.lengthMax : range.widthMax;
  return true;
}

int32_t CSpinEditBox_Decimal_CustomForm::GetStoredMinValue() {
  // Two zeros mean that no PostScript range was read; a range starting at 0 still counts through
  // its maximum.
  return UsesPPDRange() ? m_ppdMin : CSpinEditBox_Decimal::GetStoredMinValue();
}

int32_t CSpinEditBox_Decimal_CustomForm::GetStoredMaxValue() {
  return UsesPPDRange() ? m_ppdMax : CSpinEditBox_Decimal::GetStoredMaxValue();
}

bool CSpinEditBox_Decimal_CustomForm::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::u16string text = GetText();
  if (text.size() > kBoxTextLimit) text.resize(kBoxTextLimit);
  // CheckValueText returns true for a text it refuses, the reverse of the name box's IsTextValid.
  if (CheckValueText(text) && CurrentOptionOf(m_dataMgr, kOversized) != "On") return false;
  // The value shown is converted to the model's unit, tenths of a millimetre: 2100 appears as
  // 210.0 mm or 8.27 in. SetValue changes the display information, and ApplyToModel then carries
  // it to the model.
  info->SetValue(ToInternal(m_shownValue));
  info->ApplyToModel();
  return true;
}

// Names the base class's test explicitly, which bypasses the override above with its exception for
// oversized paper.
bool CSpinEditBox_Decimal_CustomForm::CanLeave() { return CSpinEditBox_Decimal::Validate(); }

LRESULT CSpinEditBox_Decimal_CustomForm::Refresh(CMsgInfo* message) {
  const std::u16string text = GetText();
  const bool focused = m_window && GetFocus() == m_window;
  const bool edited = text != m_lastText;
  // Remembered before the decision, so an edit holds back one refresh: after "210.0" becomes "150"
  // in the focused box, the first refresh leaves the typing alone and the next one with the same
  // text goes through.
  m_lastText = text;
  if (focused && edited) return 0;
  return CSpinEditBox_Decimal::Refresh(message);
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnCommand(CMsgInfo& message) {
  switch (HIWORD(message.GetWParam())) {
    case EN_KILLFOCUS: return OnKillFocus(message);
    case EN_CHANGE: {
      // Text equal to the last one seen, or changed while the focus is elsewhere, is not treated
      // as the user's edit.
      if (GetText() == m_lastText || !m_window || GetFocus() != m_window) return 0;
      if (EnableSave(m_dataMgr)) message.PostRefresh();
      return 1;
    }
    default: return CSpinEditBox_Decimal::OnCommand(message);
  }
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnDeltaPos(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  m_shownValue = StepValue(message);
  info->SetValue(ToInternal(m_shownValue));
  ShowValue(m_shownValue);
  return 1;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnKillFocus(CMsgInfo& message) {
  // The focus was lost to a message or update of one of these boxes, whose own check is still
  // running.
  if (s_messageOpen) return 1;
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text = GetText();
  if (!CheckValueText(text)) return CSpinEditBox_Decimal::OnKillFocus(message);
  // The model's value (which the box may not show yet) in the unit shown.
  int32_t modelValue = info->GetValue();
  // Read again from the display information on failure, because the failed call may have altered
  // the variable.
  if (m_dataMgr->GetCurrentOptionInt(GetFeatureName(), modelValue) != S_OK) modelValue = info->GetValue();
  const std::u16string modelText = FormatValue(FromInternal(modelValue));
  SetText(modelText);
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  int32_t value = 0;
  const bool negative = !modelText.empty() && modelText[0] == u'-';
  // A minus sign counts as no number when the range has no negative part, so it is handled here
  // rather than reported as out of range.
  if (modelText.empty() || (negative && minimum >= 0) ||
      !ParseDecimalText(modelText, value, GetScale(), GetDecimalDigits(), m_separator, false)) {
    // Emptying the undo buffer stops an undo from bringing the refused text back.
    if (m_window) SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
    {
      MessageOpen open;
      UpdateContent(0, false);
    }
    if (m_window) SetFocus(m_window);
    return 1;
  }
  // With "abc" typed, a model value of 4500 and a range of 148.0 to 420.0 mm, the box first gets
  // "450.0"; that exceeds the maximum, so message 86 names 420.0 and the box takes it. The base
  // class's handling at the end then brings 4200 into the model.
  if (value < minimum || value > maximum) {
    const std::u16string bound = FormatValue(value < minimum ? minimum : maximum);
    {
      // The guard's scope ends before the focus is set back, so the next loss of focus is checked
      // normally.
      MessageOpen open;
      Kppf::CCstMessage_86(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog).ShowWith(GetFeatureName(), modelText, bound);
    }
    SetText(bound);
    if (m_window) SetFocus(m_window);
    // Called directly because EN_CHANGE counts only while the box has the focus, and the text was
    // replaced before the focus was set back.
    EnableSave(m_dataMgr);
  } else {
    {
      MessageOpen open;
      UpdateContent(0, false);
    }
    if (m_window) SetFocus(m_window);
  }
  return CSpinEditBox_Decimal::OnKillFocus(message);
}

// ---------------------------------------------------------------- range text

void CStaticText_FormInfo::Show() {
  if (m_dialog) SetDlgItemTextW(m_dialog, static_cast<int>(GetControlID()), m_text.c_str());
}

LRESULT CStaticText_FormInfo::InitDisplay(CMsgInfo*) {
  // The range is read once here and kept; Refresh only formats it again.
  m_hasRange = ReadCustomFormRange(m_dataMgr, m_range);
  if (!m_hasRange) return 0;
  std::vector<std::string> defaults;
  // A missing default, or one other than "Inches", gives millimetres. The current option is not
  // consulted until Refresh.
  const bool inches = SUCCEEDED(m_dataMgr->GetFeatureAttribute(kUnits, "DefaultOption", defaults)) &&
                      !defaults.empty() && defaults.front() == "Inches";
  m_unit = inches ? CustomFormUnit::kInch : CustomFormUnit::kMillimetre;
  m_text = BuildCustomFormRangeText(m_dataMgr, m_range, m_unit);
  Show();
  return 1;
}

LRESULT CStaticText_FormInfo::Refresh(CMsgInfo*) {
  const CustomFormUnit unit = CurrentCustomFormUnit(m_dataMgr);
  if (unit != m_unit) {
    m_unit = unit;
    m_text = m_hasRange ? BuildCustomFormRangeText(m_dataMgr, m_range, unit) : std::u16string();
  }
  Show();
  if (HasDspInfo()) UpdateState();
  return 1;
}

// ---------------------------------------------------------------- preview

LRESULT CBitmapCtrl_CustomFormPreview::InitDisplay(CMsgInfo* message) {
  if (m_window) {
    if (HDC dc = GetDC(m_window)) {
      // Asks the dialog for the brush it paints static controls with, so the preview blends in.
      // The brush comes from the dialog and is not deleted here.
      m_background = reinterpret_cast<HBRUSH>(SendMessageW(m_dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(m_dialog)));
      ReleaseDC(m_window, dc);
    }
  }
  if (!ReadNumber(m_dataMgr, kWidth, "*MaxValue:", m_largestWidth)) m_largestWidth = 0;
  if (!ReadNumber(m_dataMgr, kLength, "*MaxValue:", m_largestLength)) m_largestLength = 0;
  if (m_window) {
    RECT client{};
    GetClientRect(m_window, &client);
    SetWindowPos(m_window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  return CBitmapCtrl::InitDisplay(message);
}

LRESULT CBitmapCtrl_CustomFormPreview::Refresh(CMsgInfo*) {
  Subclass();
  if (m_window && m_dialog) {
    RECT rect{};
    GetWindowRect(m_window, &rect);
    // Converts both corners from screen to dialog coordinates, since the dialog is what gets
    // redrawn; its children in that area, the preview among them, are repainted with it.
    MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
    RedrawWindow(m_dialog, &rect, nullptr, kPreviewRedraw);
  }
  return 1;
}

LRESULT CBitmapCtrl_CustomFormPreview::WindowProc(CMsgInfo& message) {
  if (message.GetMessage() != WM_PAINT || !m_window) return CBitmapCtrl::WindowProc(message);
  PAINTSTRUCT paint{};
  // BeginPaint marks the area as painted. Without it Windows would keep sending WM_PAINT, so the
  // pair runs even when there is no device context to draw on.
  HDC dc = BeginPaint(m_window, &paint);
  if (dc) Draw(dc);
  EndPaint(m_window, &paint);
  return 1;
}

void CBitmapCtrl_CustomFormPreview::Draw(HDC dc) {
  RECT client{};
  if (m_window) GetClientRect(m_window, &client);
  if (m_background) FillRect(dc, &client, m_background);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  // If no pen could be made, drawing goes on with the one already in the device context, and the
  // clean-up below is skipped.
  HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
  int32_t width = 0, length = 0, right = 0, bottom = 0;
  const int32_t clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
  std::string trace;
  // Size and largest form are in the same unit, for example 2100 x 2970 against 2970 x 4200. The
  // size is read at each paint, so the outline follows the model without a copy kept here.
  if (m_dataMgr->GetCurrentOptionInt(kWidth, width) == S_OK && m_dataMgr->GetCurrentOptionInt(kLength, length) == S_OK &&
      CustomFormPreviewOutline(m_largestWidth, m_largestLength, width, length, clientWidth, clientHeight, right,
                               bottom)) {
    // Rectangle fills its inside with the current brush and leaves out the right and bottom edges,
    // so the frame's last pixels lie at right - 1 and bottom - 1.
    Rectangle(dc, 0, 0, right, bottom);
    trace = "outline (0, 0)-(" + std::to_string(right) + ", " + std::to_string(bottom) + ")";
  } else {
    trace = "no outline";
  }
  trace += " in " + std::to_string(clientWidth) + " x " + std::to_string(clientHeight) + "\n";
  const std::u16string text = kCustomFormPreviewTrace + Kppf::Utf8ToWide(trace);
  if (text != m_lastTrace) {
    m_lastTrace = text;
    OutputDebugStringW(text.c_str());
  }
  if (pen) {
    // The pen has to be selected out first, as GDI does not delete a pen still in use by a device
    // context.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

}  // namespace sheetui
