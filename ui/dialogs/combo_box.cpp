/*
 * Ties a Win32 combo box to the options of one feature: it fills the list, keeps the selection in
 * step, draws owner-drawn rows and sizes the dropped list. ApplyChanges carries data from the
 * display information to the control, while OnCommand and OnSelEndOk carry the user's choice back
 * and post a refresh. Hidden options get no row, so drawing and choosing turn a row into an option
 * index before reading the option. Painting runs through small virtual steps that CIconicComboBox
 * overrides to make room for a picture. The texts, states and widest width of the last fill are
 * kept, so that an unchanged list is not filled again.
 */
#include "ui/dialogs/combo_box.h"

#include <algorithm>
#include <vector>

#include "compat/common_controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"

namespace sheetui {

namespace {

constexpr char kUseExtension[] = "pfsst_UseComboBoxExtension";
constexpr char kUseToolTip[] = "pfsst_UseToolTip";
constexpr char kIcon[] = "*Icon:";
constexpr UINT kTitleSuffix = 3;
constexpr WORD kInformationIcon = 32516;
constexpr WORD kWarningIcon = 32515;
constexpr int kVisibleRows = 10;

// Whether the system shows a chosen number of rows in a dropped list
// (version 5.1 on); asked once per process.
bool HasMinVisibleRows() {
  static const bool answer = Kppf::IsWindowsVersionAtLeast(5, 1);
  return answer;
}

}  // namespace

// The factor is a floating-point value: 6 pixels at 120 dpi give 1.25 * 6 = 7.5, returned as 7. An
// integer division would make the factor 1.
int ScalePixels(int dpi, int pixels) { return static_cast<int>(dpi / 96.0 * pixels); }

CComboBox::CComboBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

CComboBox::~CComboBox() {
  if (m_warningIcon) DestroyIcon(m_warningIcon);
  if (m_infoIcon) DestroyIcon(m_infoIcon);
}

bool CComboBox::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (!CCtrlBase::Initialize(nullptr)) return false;
  // SetToolTip is virtual, so a derived box can register a tooltip of its own in place of the one
  // passed in.
  SetToolTip(toolTip);
  return true;
}

bool CComboBox::IsControlWindow(HWND window) {
  if (!window) return false;
  if (window == m_window) return true;
  if (!m_window) return false;
  // The dropped list lives as long as its combo box: asked for once.
  if (!m_listWindow) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(m_window, &info)) m_listWindow = info.hwndList;
  }
  // When the query above failed, the handle is still null: the answer is false and the next call
  // asks again.
  return m_listWindow && m_listWindow == window;
}

LRESULT CComboBox::InitDisplay(CMsgInfo* message) {
  SetupDropList();
  return Refresh(message);
}

LRESULT CComboBox::OnCommand(CMsgInfo& message) {
  switch (HIWORD(message.GetWParam())) {
    case CBN_DROPDOWN: return OnDropDown(message);
    case CBN_CLOSEUP: return Refresh(&message);
    // Windows sends this notification also when the row already selected is picked again, which
    // OnSelEndOk relies on to rerun an option's action.
    case CBN_SELENDOK: return OnSelEndOk(message);
    default: return 0;
  }
}

bool CComboBox::IsOn(const char* name) {
  std::string option;
  return SUCCEEDED(m_dataMgr->GetCurrentOption(name, option)) && option == "On";
}

bool CComboBox::IsToolTipEnabled() { return IsOn(kUseExtension) || IsOn(kUseToolTip); }

bool CComboBox::IsOwnerDrawn() {
  return m_window && (GetWindowLongPtrW(m_window, GWL_STYLE) & CBS_OWNERDRAWFIXED) != 0;
}

// With options 0 to 3 and option 1 hidden, row 1 is option 2 and row 2 is option 3.
uint32_t CComboBox::OptionOfRow(const DRAWITEMSTRUCT* item) { return GetDspInfo()->VisibleToIndex(item->itemID); }

// ---------------------------------------------------------------- fill and select

void CComboBox::ApplyChanges(uint32_t flags, bool synced) {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  // The flags guard just the list and the dropped width; the selection, the base class and the
  // tooltip below are brought up to date on every call that has display information.
  if (flags & (kChangedFeature | kChangedOptions)) {
    // Only a box that may be widened needs the widths of its texts.
    const bool measure = IsOn(kUseExtension);
    std::vector<std::u16string> texts;
    std::vector<int32_t> states;
    const uint32_t count = info->GetOptionCount();
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t state = info->GetOptionState(i);
      if (state == kOptionStateHidden) continue;
      // A text and its state are pushed together, so both vectors have one entry per row in list
      // order.
      texts.push_back(BuildTitleText(info->GetOptionText(i)));
      states.push_back(state);
    }
    // m_listed tells "never filled" from "filled with no rows", which compare alike by their empty
    // texts. The last test forces a refill when the extension was switched on after a fill that
    // measured nothing.
    if (!m_listed || texts != m_listedTexts || (measure && !m_listedMeasured)) {
      // Clearing the content also drops the selection; the comparison with CB_GETCURSEL further
      // down then sees -1 and selects the row again.
      if (m_window) SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
      m_widest = 0;
      for (const std::u16string& text : texts) {
        if (m_window) SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (measure) m_widest = std::max(m_widest, MeasureText(text));
      }
      m_listedTexts = std::move(texts);
      m_listedMeasured = measure;
      m_listed = true;
    } else if (states != m_listedStates && m_window) {
      // The same rows in other states: drawn anew, not listed anew.
      InvalidateRect(m_window, nullptr, TRUE);
      // The dropped list is a window of its own, so invalidating the box does not repaint it.
      if (!m_listWindow) {
        COMBOBOXINFO box{};
        box.cbSize = sizeof box;
        if (GetComboBoxInfo(m_window, &box)) m_listWindow = box.hwndList;
      }
      if (m_listWindow) InvalidateRect(m_listWindow, nullptr, TRUE);
    }
    m_listedStates = std::move(states);
    // m_widest survives from the last fill, so the width can be worked out anew even when the rows
    // were not listed again.
    ComputeDroppedWidth(m_widest);
  }
  if (m_window) {
    // The position is the number of visible options before the selected one: with option 1 hidden
    // and option 3 selected, options 0 and 2 count, giving position 2.
    const auto position = static_cast<LRESULT>(info->CountVisibleOptions(info->GetSelectedIndex()));
    // A drop-down list already showing that row is left as it is; a box
    // with an edit field always gets the row's text anew.
    const bool dropList = (GetWindowLongPtrW(m_window, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (!dropList || SendMessageW(m_window, CB_GETCURSEL, 0, 0) != position)
      SendMessageW(m_window, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  }
  CCtrlBase::ApplyChanges(flags, synced);
  // Comes after ComputeDroppedWidth, because m_extended decides which text the tooltip gets.
  UpdateToolTipText();
}

LRESULT CComboBox::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
  // Nothing chosen (an empty list): nothing to apply.
  if (position < 0) return 0;
  const auto row = static_cast<uint32_t>(position);
  const uint32_t index = info->VisibleToIndex(row);
  // Read before SelectIndex, which may move the selection; afterwards a repeated choice could not
  // be told from a new one.
  const uint32_t previous = info->GetSelectedIndex();
  {
    std::u16string dlls;
    m_dataMgr->GetResourceDllName("String", dlls);
    Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
    // SelectIndex takes the row, RunOptionAction the option index. SelectIndex stands first in the
    // condition, so it runs even when the same option was picked again. The block ends the
    // creator's life before the refresh is posted.
    if (info->SelectIndex(&creator, row) || index == previous) RunOptionAction(index);
  }
  message.PostRefresh();
  UpdateToolTipText();
  return 1;
}

// ---------------------------------------------------------------- owner drawing

LRESULT CComboBox::OnDrawItem(DRAWITEMSTRUCT* item) {
  if (!item || !GetDspInfo()) return 0;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 0;
  // Windows passes -1 as the item when the box has no row to draw, for example when the list is
  // empty.
  if (static_cast<int>(item->itemID) < 0) return 0;
  // Must precede the two colour steps, since both test ODS_DISABLED to choose their colours.
  if (GetDspInfo()->GetOptionState(OptionOfRow(item)) == kOptionStateDimmed) item->itemState |= ODS_DISABLED;
  const COLORREF oldText = SetItemTextColor(item);
  const COLORREF oldBack = FillItemBackground(item);
  DrawItemIcons(item);
  DrawItemText(item);
  // The device context belongs to the control, so both colours are put back before returning.
  SetTextColor(item->hDC, oldText);
  SetBkColor(item->hDC, oldBack);
  return 1;
}

COLORREF SetRowTextColor(DRAWITEMSTRUCT* item) {
  const COLORREF old = GetTextColor(item->hDC);
  if (item->itemState & ODS_DISABLED) {
    SetTextColor(item->hDC, GetSysColor(COLOR_GRAYTEXT));
  } else if (item->itemState & ODS_SELECTED) {
    SetTextColor(item->hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  return old;
}

COLORREF FillRowBackground(DRAWITEMSTRUCT* item) {
  const COLORREF old = GetBkColor(item->hDC);
  COLORREF color = old;
  if (item->itemState & ODS_SELECTED)
    color = GetSysColor((item->itemState & ODS_DISABLED) ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
  SetBkColor(item->hDC, color);
  // The brush is made for this one fill and deleted at once. If it cannot be made, the row stays
  // unfilled, but the background colour is already set.
  if (HBRUSH brush = CreateSolidBrush(color)) {
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
  }
  return old;
}

COLORREF CComboBox::SetItemTextColor(DRAWITEMSTRUCT* item) { return SetRowTextColor(item); }

COLORREF CComboBox::FillItemBackground(DRAWITEMSTRUCT* item) { return FillRowBackground(item); }

void CComboBox::DrawItemIcons(DRAWITEMSTRUCT* item) { DrawStateIcon(item); }

void CComboBox::DrawStateIcon(DRAWITEMSTRUCT* item) {
  int cx = GetSystemMetrics(SM_CXSMICON);
  int cy = GetSystemMetrics(SM_CYSMICON);
  FitIconSize(cx, cy);
  HICON icon = nullptr;
  switch (GetDspInfo()->GetOptionState(OptionOfRow(item))) {
    case kOptionStateChange:
    case kOptionStateSelection:
      // The cached icon keeps the size of its first load; DrawIconEx below stretches it to the
      // current cx and cy.
      if (!m_infoIcon) m_infoIcon = LoadStockIcon(kInformationIcon, cx, cy);
      icon = m_infoIcon;
      break;
    case kOptionStateNotAllowed:
      if (!m_warningIcon) m_warningIcon = LoadStockIcon(kWarningIcon, cx, cy);
      icon = m_warningIcon;
      break;
    default: return;
  }
  if (!icon) return;
  RECT place = item->rcItem;
  OffsetStateIcon(item->hDC, place);
  DrawIconEx(item->hDC, place.left + 1, place.top, icon, cx, cy, 0, nullptr, DI_NORMAL);
}

void CComboBox::DrawOptionIcon(DRAWITEMSTRUCT*) {}

void CComboBox::DrawItemText(DRAWITEMSTRUCT* item) {
  // Transparent mode keeps the filled row visible behind the letters. SetBkMode answers 0 on
  // failure, and then there is no mode to restore.
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const std::u16string text = BuildTitleText(GetDspInfo()->GetOptionText(OptionOfRow(item)));
  RECT rect = item->rcItem;
  SetTextLeft(item->hDC, rect);
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

void CComboBox::SetupDropList() {
  if (!m_window) return;
  if (IsOwnerDrawn()) {
    const HDC dc = GetDC(m_window);
    const int height = GetItemHeight(dc);
    if (dc) ReleaseDC(m_window, dc);
    // Item -1 addresses the selection field. In a box with rows of fixed height, item 0 sets the
    // height of all rows.
    SendMessageW(m_window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    SendMessageW(m_window, CB_SETITEMHEIGHT, 0, height);
  }
  if (HasMinVisibleRows()) SendMessageW(m_window, CB_SETMINVISIBLE, kVisibleRows, 0);
}

void CComboBox::OffsetStateIcon(HDC, RECT&) {}

void CComboBox::OffsetOptionIcon(HDC, RECT& rect) { rect.left += 1; }

void CComboBox::SetTextLeft(HDC, RECT& rect) { rect.left = GetSystemMetrics(SM_CXSMICON) + 4; }

int CComboBox::GetItemHeight(HDC dc) { return GetTextItemHeight(dc); }

int CComboBox::GetTextItemHeight(HDC dc) {
  if (!dc) return 0;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) return 0;
  // MulDiv rounds to the nearest number, unlike ScalePixels: a text height of 20 at 120 dpi gives
  // 18 * 120 / 96 = 22.5, returned as 23.
  return MulDiv(metrics.tmHeight - 2, GetDeviceCaps(dc, LOGPIXELSY), 96);
}

HICON CComboBox::LoadStockIcon(WORD id, int cx, int cy) {
  if (Kppf::IsWindowsVistaOrLater()) {
    HICON icon = nullptr;
    if (FAILED(LoadIconWithScaleDown(nullptr, MAKEINTRESOURCEW(id), cx, cy, &icon))) return nullptr;
    return icon;
  }
  return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

void CComboBox::FitIconSize(int& cx, int& cy) {
  const HDC dc = m_window ? GetDC(m_window) : nullptr;
  // GetItemHeight is virtual, so the limit follows the derived class's rows. With a height of 14
  // on Vista or later, a 16 by 16 icon becomes 13 by 13.
  int height = GetItemHeight(dc);
  if (dc) ReleaseDC(m_window, dc);
  if (height == 0) return;
  if (Kppf::IsWindowsVistaOrLater()) height -= 1;
  cx = std::min(cx, height);
  cy = std::min(cy, height);
}

// ---------------------------------------------------------------- dropped width and tooltip

LRESULT CComboBox::OnDropDown(CMsgInfo&) {
  // The notification arrives just before the list is shown, so the width computed last takes
  // effect in time.
  if (m_window) SendMessageW(m_window, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(m_droppedWidth), 0);
  return 1;
}

void CComboBox::ComputeDroppedWidth(int widest) {
  if (!IsOn(kUseExtension) || !m_window) return;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(m_window, &info)) return;
  const int itemWidth = info.rcItem.right - info.rcItem.left;
  const int allowance = IsOwnerDrawn() ? GetSystemMetrics(SM_CXSMICON) + 4 : 0;
  // Example for an owner-drawn box with a field of 100, small icons of 16 and a scroll bar of 17:
  // the allowance is 20. A widest text of 120 needs 140, so the width becomes 120 + 17 + 20 + 4 =
  // 161. A text of 80 needs exactly 100 and still fits.
  if (itemWidth < widest + allowance) {
    m_extended = true;
    m_droppedWidth = widest + GetSystemMetrics(SM_CXVSCROLL) + allowance + 4;
  } else {
    m_extended = false;
    m_droppedWidth = itemWidth;
  }
}

int CComboBox::MeasureText(const std::u16string& text) {
  if (!m_window) return 0;
  const HDC dc = GetDC(m_window);
  if (!dc) return 0;
  // A fresh device context has the system font, so the dialog's font is selected for measuring; a
  // null answer means that the dialog uses the system font.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(m_dialog, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT rect{};
  DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT);
  if (old) SelectObject(dc, old);
  ReleaseDC(m_window, dc);
  return rect.right - rect.left;
}

void CComboBox::SetToolTip(CToolTip* toolTip) {
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  m_toolTip = toolTip;
}

CToolTip* CComboBox::GetToolTip() { return m_toolTip; }

void CComboBox::UpdateToolTipText() {
  if (!m_toolTip) return;
  std::u16string text;
  if (m_extended) {
    // An extended box with the extension switched off gets an empty text; it does not fall back to
    // the title.
    if (IsOn(kUseExtension)) text = GetCurrentOptionText();
  } else if (IsOn(kUseToolTip)) {
    text = Kppf::StripAccelerators(BuildTitleText(LoadTitleText()));
  }
  m_toolTip->SetToolText(m_window, text.c_str());
}

std::u16string CComboBox::GetCurrentOptionText() {
  const std::string feature = GetFeatureName();
  std::string option;
  std::u16string name;
  if (FAILED(m_dataMgr->GetCurrentOption(feature, option))) return name;
  if (!m_dataMgr->GetOptionDisplayName(feature, option, name)) name.clear();
  return name;
}

// ---------------------------------------------------------------- CIconicComboBox

void CIconicComboBox::ApplyChanges(uint32_t flags, bool synced) {
  CComboBox::ApplyChanges(flags, synced);
  // Nothing changed: nothing to draw anew.
  if (!m_window || (flags == 0 && !synced)) return;
  RECT client{};
  GetClientRect(m_window, &client);
  RedrawWindow(m_window, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CIconicComboBox::DrawItemIcons(DRAWITEMSTRUCT* item) {
  // The state icon gets a copy, so a change an override makes to it cannot shift the option's
  // picture.
  DRAWITEMSTRUCT copy = *item;
  DrawStateIcon(&copy);
  DrawOptionIcon(item);
}

void CIconicComboBox::DrawOptionIcon(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  if (info->GetOptionCount() == 0) return;
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttribute(GetFeatureName(), info->GetOptionName(OptionOfRow(item)), kIcon, values)) ||
      values.size() < 2) {
    return;
  }
  const int32_t number = ParseDecimal(values[1]);
  // Resource numbers have 16 bits. Without the upper limit the cast to WORD below would wrap,
  // turning 65537 into 1.
  if (number <= 0 || number > 0xFFFF) return;
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("Layout", dlls)) return;
  const HMODULE module = m_dataMgr->LoadResourceModule(dlls, static_cast<UINT>(number), RT_GROUP_ICON, 0);
  if (!module) return;
  // Loaded without LR_SHARED, so this call owns the icon and destroys it after drawing.
  const auto icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(number)), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  if (!icon) return;
  RECT place = item->rcItem;
  OffsetOptionIcon(item->hDC, place);
  DrawIcon(item->hDC, place.left, place.top, icon);
  DestroyIcon(icon);
}

void CIconicComboBox::OffsetStateIcon(HDC dc, RECT& rect) {
  const int dy = ScalePixels(GetDeviceCaps(dc, LOGPIXELSY), 6);
  // Top and bottom move together, which keeps the height; at 144 dpi the shift is 1.5 * 6 = 9
  // pixels.
  rect.top += dy;
  rect.bottom += dy;
}

void CIconicComboBox::OffsetOptionIcon(HDC dc, RECT& rect) {
  const int dx = ScalePixels(GetDeviceCaps(dc, LOGPIXELSX), 16);
  const int dy = ScalePixels(GetDeviceCaps(dc, LOGPIXELSY), 1);
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

void CIconicComboBox::SetTextLeft(HDC dc, RECT& rect) {
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  // Each part is truncated by itself: 120 dpi gives 25 + 33 = 58. The edge is set, not added to
  // the row's left.
  rect.left = ScalePixels(dpi, 20) + ScalePixels(dpi, 27);
}

int CIconicComboBox::GetItemHeight(HDC dc) { return ScalePixels(GetDeviceCaps(dc, LOGPIXELSY), 26); }

}  // namespace sheetui
