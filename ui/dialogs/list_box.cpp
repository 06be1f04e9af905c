/*
 * Fills, selects and draws the list box of a bound feature, and holds a list view control that
 * reports its changes as flags. ApplyChanges rebuilds the rows from the options that are not
 * hidden and then sets the selection; an LBN_SELCHANGE goes the other way, passes the choice to
 * the CDspInfo and posts a refresh. Because hidden options get no row, row numbers and option
 * indexes can differ, and drawing converts through OptionOfRow. ShowScrollBarForRows works on a
 * plain window handle and keeps its measured row height with the caller.
 */
#include "ui/dialogs/list_box.h"
#include "compat/scroll_bar.h"

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr UINT kTitleSuffix = 3;
constexpr WORD kWarningIcon = 32515;

}  // namespace

CListBox::CListBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

LRESULT CListBox::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CListBox::OnCommand(CMsgInfo& message) {
  return HIWORD(message.GetWParam()) == LBN_SELCHANGE ? OnSelChange(message) : 0;
}

LRESULT CListBox::OnSelChange(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  const LRESULT position = SendMessageW(m_window, LB_GETCURSEL, 0, 0);
  if (position < 0) return 0;  // nothing selected
  {
    std::u16string dlls;
    m_dataMgr->GetResourceDllName("String", dlls);
    Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
    info->SelectIndex(&creator, static_cast<uint32_t>(position));
  }
  message.PostRefresh();
  return 1;
}

// With options 0, 1 and 2 and option 1 hidden, option 2 stands in row 1, so the index is
// converted. LB_SETCURSEL sends no LBN_SELCHANGE, so this does not come back to OnSelChange.
void CListBox::UpdateAppearance() {
  CDspInfo* info = GetDspInfo();
  if (info && m_window) SendMessageW(m_window, LB_SETCURSEL, info->CountVisibleOptions(info->GetSelectedIndex()), 0);
  UpdateState();
}

void CListBox::ApplyChanges(uint32_t flags, bool synced) {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  if (flags & kChangedFeature) UpdateContent(flags, synced);
  if ((flags & (kChangedFeature | kChangedOptions)) && m_window) {
    SendMessageW(m_window, LB_RESETCONTENT, 0, 0);
    const uint32_t count = info->GetOptionCount();
    for (uint32_t i = 0; i < count; ++i) {
      if (info->GetOptionState(i) == kOptionStateHidden) continue;
      const std::u16string text = BuildTitleText(info->GetOptionText(i));
      SendMessageW(m_window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (GetWindowLongPtrW(m_window, GWL_STYLE) & LBS_OWNERDRAWFIXED) {
      const HDC dc = GetDC(m_window);
      if (dc) {
        SetupItemHeights(dc);
        ReleaseDC(m_window, dc);
      }
    }
  }
  // Comes last because LB_RESETCONTENT may have dropped the selection.
  if (flags != 0 || synced) UpdateAppearance();
}

uint32_t CListBox::OptionOfRow(const DRAWITEMSTRUCT* item) { return GetDspInfo()->VisibleToIndex(item->itemID); }

LRESULT CListBox::OnDrawItem(DRAWITEMSTRUCT* item) {
  if (!item || !GetDspInfo()) return 0;
  // A pure focus change needs no drawing, and an empty list reports item -1.
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 0;
  if (static_cast<int>(item->itemID) < 0) return 0;
  // The background goes before the icon and text that lie on it; the old colours are put back
  // because the device context is the caller's.
  const COLORREF oldText = SetItemTextColor(item);
  const COLORREF oldBack = FillItemBackground(item);
  DrawStateIcon(item);
  DrawItemText(item);
  SetTextColor(item->hDC, oldText);
  SetBkColor(item->hDC, oldBack);
  return 1;
}

COLORREF CListBox::SetItemTextColor(DRAWITEMSTRUCT* item) { return SetRowTextColor(item); }

COLORREF CListBox::FillItemBackground(DRAWITEMSTRUCT* item) { return FillRowBackground(item); }

void CListBox::DrawStateIcon(DRAWITEMSTRUCT* item) {
  if (GetDspInfo()->GetOptionState(OptionOfRow(item)) != kOptionStateNotAllowed) return;
  const int cx = GetSystemMetrics(SM_CXSMICON);
  const int cy = GetSystemMetrics(SM_CYSMICON);
  // LR_SHARED icons belong to the system and must not be destroyed. A failed load is tried again
  // at the next draw.
  if (!m_warningIcon)
    m_warningIcon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kWarningIcon), IMAGE_ICON, cx, cy, LR_SHARED));
  if (!m_warningIcon) return;
  DrawIconEx(item->hDC, item->rcItem.left + 1, item->rcItem.top, m_warningIcon, cx, cy, 0, nullptr, DI_NORMAL);
}

void CListBox::DrawItemText(DRAWITEMSTRUCT* item) {
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const std::u16string text = BuildTitleText(GetDspInfo()->GetOptionText(OptionOfRow(item)));
  RECT rect = item->rcItem;
  // With a 16 pixel icon the text starts at 17, just past an icon drawn at 1 to 16. Rows without
  // an icon keep the same indent, so the texts line up.
  rect.left = GetSystemMetrics(SM_CXSMICON) + 1;
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

void CListBox::SetupItemHeights(HDC dc) {
  TEXTMETRICW metrics{};
  if (!m_window || !GetTextMetricsW(dc, &metrics)) return;
  // A tmHeight of 16 gives 13 at 96 dpi and 20 at 144, as MulDiv rounds 19.5 up.
  // ShowScrollBarForRows uses the same formula; change both together.
  const int height = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  SendMessageW(m_window, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendMessageW(m_window, LB_SETITEMHEIGHT, 0, height);
}

// rowHeight is measured only while it is 0 and then reused, so a caller must set it back to 0 to
// have it measured anew.
void ShowScrollBarForRows(HWND list, int& rowHeight) {
  if (!list) return;
  const DWORD rows = GetListBoxInfo(list);
  if (static_cast<int32_t>(rows) <= 0) return;
  if (rowHeight == 0) {
    if (HDC dc = GetDC(list)) {
      TEXTMETRICW metrics{};
      if (GetTextMetricsW(dc, &metrics)) rowHeight = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
      ReleaseDC(list, dc);
    }
  }
  if (rowHeight <= 0) return;
  RECT client{};
  GetClientRect(list, &client);
  // A client height of 100 with rows of 13 shows 7 whole rows, so 8 rows need the bar and 7 do
  // not.
  const bool needed = (client.bottom - client.top) / rowHeight < static_cast<LONG>(rows);
  if (ShowScrollBar(list, SB_VERT, needed ? TRUE : FALSE)) InvalidateRect(list, nullptr, TRUE);
}

// ---------------------------------------------------------------- CListView

CListView::CListView(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     UINT stringId)
    : CCtrlBase(owner, dataMgr, dialog, name, stringId) {}

LRESULT CListView::InitDisplay(CMsgInfo* message) { return Refresh(message); }
LRESULT CListView::OnClick(CMsgInfo&) { return 1; }
LRESULT CListView::OnDoubleClick(CMsgInfo&) { return 1; }
LRESULT CListView::OnItemChanged(CMsgInfo&) { return 1; }

uint32_t CListView::CollectChanges() {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  uint32_t flags = 0;
  if (RebindFeature()) flags |= kChangedFeature;
  if (info->UpdateState()) flags |= kChangedState;
  // Options are refreshed without a flag, so a result of 0 does not mean that they are unchanged.
  info->UpdateOptions();
  return flags;
}

}  // namespace sheetui
