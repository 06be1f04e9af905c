// The "SysListView32" class (compat/common_controls.h).
#include <algorithm>
#include <map>
#include <vector>

#include "compat/codepage.h"
#include "compat/image_list.h"
#include "compat/controls_internal.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

constexpr int kDefaultColumnWidth = 60;
constexpr LONG kAutosize = -1;            // LVSCW_AUTOSIZE
constexpr LONG kAutosizeHeader = -2;      // LVSCW_AUTOSIZE_USEHEADER
// The bits that a user's press takes from the other rows and gives to the pressed one.
constexpr UINT kOneState = LVIS_SELECTED | LVIS_FOCUSED;

struct Column {
  std::u16string text;
  int width = kDefaultColumnWidth;
  int format = LVCFMT_LEFT;
  // The key into Row::texts, not the column's place. It stays the same when other columns are
  // inserted or deleted, so the cells keep their text.
  int subItem = 0;
};

struct Row {
  // Sparse: a subitem without an entry reads as empty text.
  std::map<int, std::u16string> texts;  // by subitem; 0 is the item's own
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
};

// Rows are laid out from the top without scrolling. State changes on existing rows go through
// ChangeState, which asks and tells the parent. The parent may delete rows or the window during a
// notification, so code that goes on afterwards has to check `alive` and Valid again.
class ListView : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Valid(LRESULT row) const { return row >= 0 && static_cast<size_t>(row) < rows_.size(); }
  int RowHeight() const { return LineHeight() + 2; }
  // Zero unless the view is a report with its header shown. With a line height of 16 the header
  // takes 24 pixels and each row 18.
  int HeaderHeight() const {
    return (Style() & LVS_TYPEMASK) == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER) ? LineHeight() + 8 : 0;
  }
  RECT RowRect(int row) const;
  int RowAt(POINT point) const;
  int ColumnAt(int x) const;
  // Gives `row` the state `state`: LVN_ITEMCHANGING (which may refuse),
  // then LVN_ITEMCHANGED. False when refused or gone.
  bool ChangeState(int row, UINT state);
  // LVM_SETITEMSTATE for one row, with the single selection and focus the
  // control keeps.
  void SetState(int row, UINT state, UINT mask);
  // The user's press on `row` (-1: below the rows).
  void Press(int row);
  void Activate(UINT code, int row, POINT point);
  void DeleteAll();
  void Paint();

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  DWORD extended_ = 0;
  // Bare handles: the control neither copies nor destroys the lists.
  HIMAGELIST images_[2] = {};  // LVSIL_NORMAL, LVSIL_SMALL
  int pressedRow_ = -1;
  // 0 when no press is pending. A release counts only if it belongs to the same button.
  UINT pressed_ = 0;  // the mouse message that pressed
  POINT pressPoint_{};
};

// With a header of 24 and rows of 18, row 2 spans 24 + 2 * 18 = 60 to 78.
RECT ListView::RowRect(int row) const {
  const int height = RowHeight();
  const LONG top = HeaderHeight() + row * height;
  return RECT{0, top, ClientSize().cx, top + height};
}

int ListView::RowAt(POINT point) const {
  const int height = std::max(RowHeight(), 1);
  const int y = point.y - HeaderHeight();
  // Points in the header give a negative y, which the division would round to row 0. There is no
  // check against the right edge.
  if (y < 0 || point.x < 0) return -1;
  const int row = y / height;
  return Valid(row) ? row : -1;
}

// Answers the subitem of the column, not its position. With widths 60 and 100, x = 75 falls in the
// second column; right of the last column the answer is 0.
int ListView::ColumnAt(int x) const {
  int left = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (x >= left && x < left + columns_[i].width) return columns_[i].subItem;
    left += columns_[i].width;
  }
  return 0;
}

bool ListView::ChangeState(int row, UINT state) {
  if (!Valid(row)) return false;
  const UINT old = rows_[static_cast<size_t>(row)].state;
  // An unchanged state counts as success and sends nothing.
  if (old == state) return true;
  NMLISTVIEW record{};
  record.iItem = row;
  record.uNewState = state;
  record.uOldState = old;
  record.uChanged = LVIF_STATE;
  record.lParam = rows_[static_cast<size_t>(row)].param;
  // A nonzero answer refuses the change. The parent may also have destroyed the window or deleted
  // rows meanwhile, so the index is checked again before it is used.
  if (Notify(record.hdr, LVN_ITEMCHANGING) != 0 || !alive || !Valid(row)) return false;
  // Stored before LVN_ITEMCHANGED, so a parent that queries the row then sees the new state.
  rows_[static_cast<size_t>(row)].state = state;
  Invalidate();
  // Filled anew, since the parent was given a pointer to the first record and may have written to
  // it.
  record = NMLISTVIEW{};
  record.iItem = row;
  record.uNewState = state;
  record.uOldState = old;
  record.uChanged = LVIF_STATE;
  record.lParam = rows_[static_cast<size_t>(row)].param;
  Notify(record.hdr, LVN_ITEMCHANGED);
  // False here means that the window went away during the last notification; the state had already
  // been stored.
  return alive;
}

void ListView::SetState(int row, UINT state, UINT mask) {
  if (!Valid(row)) return;
  // Bits outside `mask` are kept. From selected and focused, a `state` of 0 with the mask
  // LVIS_SELECTED leaves LVIS_FOCUSED.
  const UINT wanted = (rows_[static_cast<size_t>(row)].state & ~mask) | (state & mask);
  // One row at a time is focused, and with LVS_SINGLESEL one is selected.
  UINT exclusive = wanted & mask & LVIS_FOCUSED;
  // Only bits being switched on are exclusive; clearing a bit leaves the other rows alone.
  if ((Style() & LVS_SINGLESEL) && (wanted & mask & LVIS_SELECTED)) exclusive |= LVIS_SELECTED;
  // The other rows give up the bits before this row gets them. If the parent refuses for one of
  // them, that row keeps its state and the loop goes on.
  if (exclusive)
    for (int other = 0; Valid(other) && alive; ++other)
      if (other != row && (rows_[static_cast<size_t>(other)].state & exclusive))
        ChangeState(other, rows_[static_cast<size_t>(other)].state & ~exclusive);
  if (alive) ChangeState(row, wanted);
}

void ListView::Press(int row) {
  // Clears the other rows whether or not LVS_SINGLESEL is set, and leaves their remaining bits,
  // such as LVIS_CUT, untouched. With a row of -1 every row is cleared and none is chosen.
  for (int other = 0; Valid(other) && alive; ++other)
    if (other != row && (rows_[static_cast<size_t>(other)].state & kOneState))
      ChangeState(other, rows_[static_cast<size_t>(other)].state & ~kOneState);
  if (alive && Valid(row)) ChangeState(row, rows_[static_cast<size_t>(row)].state | kOneState);
}

// Reports a click or double click; a row of -1 is passed on as such, with subitem 0.
void ListView::Activate(UINT code, int row, POINT point) {
  NMITEMACTIVATE record{};
  record.iItem = row;
  record.iSubItem = row >= 0 ? ColumnAt(point.x) : 0;
  record.ptAction = point;
  // The row may have been deleted between press and release; state and param then stay 0.
  if (Valid(row)) {
    record.uNewState = record.uOldState = rows_[static_cast<size_t>(row)].state;
    record.lParam = rows_[static_cast<size_t>(row)].param;
  }
  Notify(record.hdr, code);
}

void ListView::DeleteAll() {
  // An empty list sends nothing, so destroying the window after LVM_DELETEALLITEMS does not
  // announce the deletion twice.
  if (rows_.empty()) return;
  NMLISTVIEW all{};
  all.iItem = -1;
  // A nonzero answer only spares the parent the LVN_DELETEITEM per row; the rows go either way.
  const bool quiet = Notify(all.hdr, LVN_DELETEALLITEMS) != 0;
  if (!alive) return;
  if (!quiet) {
    // The rows stay in place during the notices so the parent can still query them. Size and
    // `alive` are read on each turn because the parent may change both.
    for (size_t i = 0; i < rows_.size() && alive; ++i) {
      NMLISTVIEW record{};
      record.iItem = static_cast<int>(i);
      record.lParam = rows_[i].param;
      Notify(record.hdr, LVN_DELETEITEM);
    }
  }
  rows_.clear();
  Invalidate();
}

// Records texts only: neither the selection nor the images show up in the drawing.
void ListView::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
  const LONG height = ClientSize().cy;
  const LONG header = HeaderHeight();
  if (header > 0) {
    LONG left = 0;
    for (const Column& column : columns_) {
      if (!column.text.empty())
        DrawLabel(dc, column.text, RECT{left, 0, left + column.width, header}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      left += column.width;
    }
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    RECT r = RowRect(static_cast<int>(i));
    // Tops only grow, so the first row below the client area ends the loop; a row cut off at the
    // bottom is still drawn.
    if (r.top >= height) break;
    // Without columns the item's own text takes the full width of the row.
    if (columns_.empty()) {
      auto it = rows_[i].texts.find(0);
      if (it != rows_[i].texts.end() && !it->second.empty())
        DrawLabel(dc, it->second, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      continue;
    }
    LONG left = 0;
    for (const Column& column : columns_) {
      auto it = rows_[i].texts.find(column.subItem);
      if (it != rows_[i].texts.end() && !it->second.empty())
        DrawLabel(dc, it->second, RECT{left, r.top, left + column.width, r.bottom},
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      left += column.width;
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT ListView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Decoded once for the messages that carry an index in wParam; the others do not use it.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    // Done while the window still exists, so that the parent hears of the rows and can release
    // what their param refers to.
    case WM_DESTROY: DeleteAll(); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LVM_INSERTCOLUMNW: {
      const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!in || index < 0) return -1;
      // An index past the end appends: 9 with two columns becomes 2, which is also the value
      // answered.
      const size_t at = std::min(static_cast<size_t>(index), columns_.size());
      Column column;
      // The position serves as subitem unless LVCF_SUBITEM names another one.
      column.subItem = static_cast<int>(at);
      if ((in->mask & LVCF_TEXT) && in->pszText) column.text = in->pszText;
      if (in->mask & LVCF_WIDTH) column.width = std::max(in->cx, 0);
      if (in->mask & LVCF_FMT) column.format = in->fmt;
      if (in->mask & LVCF_SUBITEM) column.subItem = in->iSubItem;
      columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at), column);
      Invalidate();
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || static_cast<size_t>(index) >= columns_.size()) return FALSE;
      // The rows keep their texts for this subitem; a column added later with the same subitem
      // shows them again.
      columns_.erase(columns_.begin() + index);
      Invalidate();
      return TRUE;
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      auto* io = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!io || index < 0 || static_cast<size_t>(index) >= columns_.size()) return FALSE;
      Column& column = columns_[static_cast<size_t>(index)];
      if (message == LVM_GETCOLUMNW) {
        // A negative cchTextMax becomes 0, for which CopyOut copies nothing; cast directly to
        // size_t it would be a huge size.
        if (io->mask & LVCF_TEXT) CopyOut(column.text, io->pszText, static_cast<size_t>(std::max(io->cchTextMax, 0)));
        if (io->mask & LVCF_WIDTH) io->cx = column.width;
        if (io->mask & LVCF_FMT) io->fmt = column.format;
        if (io->mask & LVCF_SUBITEM) io->iSubItem = column.subItem;
      } else {
        if (io->mask & LVCF_TEXT) column.text = io->pszText ? std::u16string(io->pszText) : std::u16string();
        if (io->mask & LVCF_WIDTH) column.width = std::max(io->cx, 0);
        if (io->mask & LVCF_FMT) column.format = io->fmt;
        if (io->mask & LVCF_SUBITEM) column.subItem = io->iSubItem;
        Invalidate();
      }
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && static_cast<size_t>(index) < columns_.size() ? columns_[static_cast<size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || static_cast<size_t>(index) >= columns_.size()) return FALSE;
      Column& column = columns_[static_cast<size_t>(index)];
      // The low word is read as signed, so 0xFFFF becomes -1 and selects LVSCW_AUTOSIZE.
      const auto width = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      if (width == kAutosize || width == kAutosizeHeader) {
        size_t widest = width == kAutosizeHeader ? column.text.size() : 0;
        for (const Row& row : rows_) {
          auto it = row.texts.find(column.subItem);
          if (it != row.texts.end()) widest = std::max(widest, it->second.size());
        }
        // An estimate from the text length and the fixed character width, not a measurement. With
        // 10 units and a width of 7 it gives 10 * 7 + 12 = 82.
        column.width = static_cast<int>(widest) * CharWidth() + 12;
      } else {
        column.width = std::max<int>(width, 0);
      }
      Invalidate();
      return TRUE;
    }
    case LVM_GETHEADER: return 0;
    case LVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || in->iSubItem != 0) return -1;
      Row row;
      // LPSTR_TEXTCALLBACKW is a marker, not a string, and must not be read. Such an item gets
      // empty text, as the later text messages also do.
      if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) row.texts[0] = in->pszText;
      if (in->mask & LVIF_PARAM) row.param = in->lParam;
      // Stored directly, so no LVN_ITEMCHANGING or LVN_ITEMCHANGED is sent for it.
      if (in->mask & LVIF_STATE) row.state = in->state & in->stateMask;
      if (in->mask & LVIF_IMAGE) row.image = in->iImage;
      size_t at = std::min(static_cast<size_t>(std::max(in->iItem, 0)), rows_.size());
      const DWORD style = Style();
      // A sort style overrides iItem. The place is found at insertion only; changing a text later
      // does not move the row.
      if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const std::u16string key = compat::UpcaseText(row.texts[0]);
        const bool ascending = (style & LVS_SORTASCENDING) != 0;
        at = 0;
        while (at < rows_.size()) {
          const std::u16string other = compat::UpcaseText(rows_[at].texts[0]);
          // The comparison is strict and ignores case, so equal texts keep their order of arrival.
          // Ascending, "b" added to "A", "B", "c" passes "B" and lands at 2.
          if (ascending ? other > key : other < key) break;
          ++at;
        }
      }
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
      Invalidate();
      NMLISTVIEW record{};
      record.iItem = static_cast<int>(at);
      // Read from rows_, as `row` has been moved from. The notice comes after the insertion, so
      // the parent can already query the item.
      record.lParam = rows_[at].param;
      Notify(record.hdr, LVN_INSERTITEM);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM: {
      if (!Valid(index)) return FALSE;
      NMLISTVIEW record{};
      record.iItem = index;
      record.lParam = rows_[static_cast<size_t>(index)].param;
      // Sent while the row is still there. The answer is ignored, but the parent may have removed
      // rows or the window, so both are checked before erasing.
      Notify(record.hdr, LVN_DELETEITEM);
      if (!alive || !Valid(index)) return FALSE;
      rows_.erase(rows_.begin() + index);
      Invalidate();
      return TRUE;
    }
    case LVM_DELETEALLITEMS: DeleteAll(); return TRUE;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(rows_.size());
    case LVM_SETITEMTEXTW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || !Valid(index)) return FALSE;
      // Any subitem number is accepted, even one that no column shows.
      rows_[static_cast<size_t>(index)].texts[in->iSubItem] =
          in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in->pszText) : std::u16string();
      Invalidate();
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* io = reinterpret_cast<LVITEMW*>(lParam);
      if (!io || !Valid(index)) return 0;
      const auto& texts = rows_[static_cast<size_t>(index)].texts;
      auto it = texts.find(io->iSubItem);
      return CopyOut(it == texts.end() ? std::u16string() : it->second, io->pszText,
                     static_cast<size_t>(std::max(io->cchTextMax, 0)));
    }
    case LVM_GETITEMW: {
      auto* io = reinterpret_cast<LVITEMW*>(lParam);
      // The row comes from the structure's iItem; wParam is not used, unlike in LVM_GETITEMTEXTW.
      if (!io || !Valid(io->iItem)) return FALSE;
      const Row& row = rows_[static_cast<size_t>(io->iItem)];
      if (io->mask & LVIF_TEXT) {
        auto it = row.texts.find(io->iSubItem);
        CopyOut(it == row.texts.end() ? std::u16string() : it->second, io->pszText,
                static_cast<size_t>(std::max(io->cchTextMax, 0)));
      }
      if (io->mask & LVIF_PARAM) io->lParam = row.param;
      if (io->mask & LVIF_STATE) io->state = row.state & io->stateMask;
      if ((io->mask & LVIF_IMAGE) && io->iSubItem == 0) io->iImage = row.image;
      return TRUE;
    }
    case LVM_SETITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || !Valid(in->iItem)) return FALSE;
      const int row = in->iItem;
      if (in->mask & LVIF_TEXT)
        rows_[static_cast<size_t>(row)].texts[in->iSubItem] =
            in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in->pszText) : std::u16string();
      if (in->mask & LVIF_PARAM) rows_[static_cast<size_t>(row)].param = in->lParam;
      if ((in->mask & LVIF_IMAGE) && in->iSubItem == 0) rows_[static_cast<size_t>(row)].image = in->iImage;
      Invalidate();
      // Comes last because its notifications may let the parent delete the row or the window;
      // nothing touches the row after it.
      if (in->mask & LVIF_STATE) SetState(row, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      // -1 stands for every row. Each keeps its bits outside stateMask, and the loop checks again
      // on each turn because the parent is notified within it.
      if (index == -1) {
        for (int row = 0; Valid(row) && alive; ++row) {
          const UINT state = (rows_[static_cast<size_t>(row)].state & ~in->stateMask) | (in->state & in->stateMask);
          ChangeState(row, state);
        }
        return TRUE;
      }
      if (!Valid(index)) return FALSE;
      SetState(index, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(index) ? static_cast<LRESULT>(rows_[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      UINT wanted = 0;
      if (lParam & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
      if (lParam & LVNI_SELECTED) wanted |= LVIS_SELECTED;
      if (lParam & LVNI_CUT) wanted |= LVIS_CUT;
      if (lParam & LVNI_DROPHILITED) wanted |= LVIS_DROPHILITED;
      // The search starts after `index`, or at row 0 for -1, and does not wrap. A row must have
      // all the wanted bits; with no flags set, the next row matches.
      for (int row = index < 0 ? 0 : index + 1; Valid(row); ++row)
        if ((rows_[static_cast<size_t>(row)].state & wanted) == wanted) return row;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !Valid(index)) return FALSE;
      *rect = RowRect(index);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = RowAt(info->pt);
      info->iSubItem = info->iItem >= 0 ? ColumnAt(info->pt.x) : 0;
      info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = extended_;
      // A mask of 0 means all bits. With styles 0x21, mask 0x20 and value 0, the result is 0x01.
      const auto mask = static_cast<DWORD>(wParam ? wParam : 0xFFFFFFFFu);
      extended_ = (extended_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return extended_;
    case LVM_GETIMAGELIST:
      return wParam < 2 ? reinterpret_cast<LRESULT>(images_[wParam]) : 0;
    case LVM_SETIMAGELIST: {
      // There are two slots, so other kinds are refused before the array is indexed. The former
      // list is handed back, and the control does not destroy it.
      if (wParam >= 2) return 0;
      HIMAGELIST before = images_[wParam];
      images_[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      Invalidate();
      return reinterpret_cast<LRESULT>(before);
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus and Press both notify the parent, so `alive` is checked after each.
      if (!alive) return 0;
      const POINT point = PointOf(lParam);
      const int row = RowAt(point);
      Press(row);
      if (!alive) return 0;
      if (message == WM_LBUTTONDBLCLK) {
        // With the press forgotten, the release that ends a double click sends no further
        // NM_CLICK.
        pressed_ = 0;
        Activate(NM_DBLCLK, row, point);
      } else {
        pressed_ = message;
        pressedRow_ = row;
        pressPoint_ = point;
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const UINT down = message == WM_LBUTTONUP ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
      if (pressed_ != down) return 0;
      pressed_ = 0;
      // Reports the row and point of the press, even if the mouse was released elsewhere.
      Activate(message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, pressedRow_, pressPoint_);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wParam);
      Notify(key.hdr, LVN_KEYDOWN);
      // The parent hears of the key even in an empty list, and may have emptied or destroyed it in
      // answer.
      if (!alive || rows_.empty()) return 0;
      const LRESULT focused = SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
      int next = -1;
      switch (wParam) {
        // Without a focused row both arrow keys go to row 0; at the last row the index stays.
        case VK_DOWN: next = focused < 0 ? 0 : std::min<int>(static_cast<int>(focused) + 1, static_cast<int>(rows_.size()) - 1); break;
        case VK_UP: next = focused <= 0 ? 0 : static_cast<int>(focused) - 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = static_cast<int>(rows_.size()) - 1; break;
        default: return 0;
      }
      // A key that leads to the focused row changes nothing, so other selected rows stay selected.
      if (next != focused) Press(next);
      return 0;
    }
    case WM_KILLFOCUS: pressed_ = 0; return 0;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

}  // namespace compat::controls

// Holds icon handles as given; destroying the list does not destroy the icons.
struct KpImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<HICON> icons;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx < 1 || cy < 1) return nullptr;
  return new KpImageList{cx, cy, flags, {}};
}

// A list view that was given this list still holds the pointer and would answer it to
// LVM_GETIMAGELIST, so take it out there first.
BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!list) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list || !icon) return -1;
  // A negative index appends and answers the new place: 3 if there were three icons. An index
  // equal to the count is refused, not appended.
  if (index < 0) {
    list->icons.push_back(icon);
    return static_cast<int>(list->icons.size()) - 1;
  }
  if (static_cast<size_t>(index) >= list->icons.size()) return -1;
  list->icons[static_cast<size_t>(index)] = icon;
  return index;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->icons.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

namespace compat::controls {

// Without CS_DBLCLKS the second press would come as WM_LBUTTONDOWN and NM_DBLCLK would not be
// sent.
void RegisterListView() { RegisterBuiltIn(WC_LISTVIEWW, &ClassProc<ListView>, CS_DBLCLKS); }

}  // namespace compat::controls
