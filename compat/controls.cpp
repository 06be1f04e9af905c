/*
 * Keeps the per-window state of the built-in controls and gives them shared plumbing. Attach ties
 * a Control to its window in one mutex-guarded table, Find hands it out, and Detach drops it.
 * Through the Control base a control reports to its parent with WM_COMMAND, WM_NOTIFY and colour
 * queries, while ItemList holds the item and selection logic for list-like controls and FontDc
 * lends a device context for measuring and drawing. Window classes are registered during static
 * initialization, so the table is built on first use rather than in a fixed order.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "compat/codepage.h"
#include "compat/controls_internal.h"
#include "compat/gdi_pixels.h"
#include "compat/light_mutex.h"
#include "compat/testing/controls.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// The mutex guards the map only; a Control reached through it is used after the lock is released.
struct StateTable {
  LightMutex mutex;
  std::unordered_map<HWND, std::shared_ptr<Control>> states;
};

StateTable& States() {
  static StateTable* table = new StateTable;  // windows may outlive static destructors
  return *table;
}

}  // namespace

// Attaching to a window that already has a state replaces that state.
void Attach(HWND window, std::shared_ptr<Control> state) {
  StateTable& table = States();
  std::lock_guard lock(table.mutex);
  table.states[window] = std::move(state);
}

// The caller receives shared ownership, so a state in use survives a Detach that happens
// meanwhile. Null means the window has no state.
std::shared_ptr<Control> Find(HWND window) {
  StateTable& table = States();
  std::lock_guard lock(table.mutex);
  auto it = table.states.find(window);
  return it == table.states.end() ? nullptr : it->second;
}

void Detach(HWND window) {
  // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
  // unlocked first, and only then can the Control's destructor run.
  std::shared_ptr<Control> gone;  // released after the lock
  StateTable& table = States();
  std::lock_guard lock(table.mutex);
  auto it = table.states.find(window);
  if (it == table.states.end()) return;
  gone = std::move(it->second);
  table.states.erase(it);
}

LRESULT Control::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's redraw flag. Only the font handle is kept, so the
      // font remains the sender's to delete.
      if (LOWORD(static_cast<DWORD_PTR>(lParam))) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

DWORD Control::Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

int Control::Id() const { return GetDlgCtrlID(hwnd); }

HWND Control::Parent() const { return GetParent(hwnd); }

bool Control::Enabled() const { return IsWindowEnabled(hwnd) != FALSE; }

SIZE Control::ClientSize() const {
  RECT r{};
  GetClientRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void Control::Command(WORD code) {
  const HWND parent = Parent();
  if (!parent) return;
  // WM_COMMAND has just 16 bits for the id, next to the notification code in the high word; the
  // control's handle goes in lParam.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT Control::Notify(NMHDR& hdr, UINT code) {
  hdr.hwndFrom = hwnd;
  // Widening through the signed type keeps a negative id recognizable: -1 becomes all ones in
  // UINT_PTR at either pointer size.
  hdr.idFrom = static_cast<UINT_PTR>(static_cast<LONG_PTR>(Id()));
  hdr.code = code;
  const HWND parent = Parent();
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}

void Control::Invalidate() { InvalidateRect(hwnd, nullptr, TRUE); }

HBRUSH Control::AskColors(UINT message, HDC dc) {
  const HWND parent = Parent();
  const LRESULT brush =
      parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd))
             : DefWindowProcW(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  // The answer is remembered for AnsweredBrush to read later; the brush is not owned here.
  colorBrush = reinterpret_cast<HBRUSH>(brush);
  return colorBrush;
}

// What FontDc(hwnd, font).Metrics() answers, without a device context.
TEXTMETRICW Control::FontMetrics() const {
  // Once the window is gone, fixed sizes stand in, so LineHeight and CharWidth still give nonzero
  // values for layout arithmetic.
  if (IsWindow(hwnd)) return compat::FontMetrics(font);
  TEXTMETRICW tm{};
  tm.tmHeight = 16;
  tm.tmAveCharWidth = 7;
  return tm;
}

int Control::LineHeight() const { return FontMetrics().tmHeight; }

int Control::CharWidth() const { return FontMetrics().tmAveCharWidth; }

std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  // GetWindowTextW counts the NUL in its size argument but not in its result. For length 5 the
  // buffer has 6 units, and the resize trims it to what was really copied, which may be less than
  // announced.
  text.resize(static_cast<size_t>(std::max(GetWindowTextW(window, text.data(), length + 1), 0)));
  return text;
}

std::u16string TextArg(LPARAM lParam) {
  const auto* text = reinterpret_cast<LPCWSTR>(lParam);
  return text ? std::u16string(text) : std::u16string();
}

// The size includes the NUL, and longer text is cut: "Hello" into a size of 4 stores "Hel" plus
// NUL and returns 3. A null buffer or zero size writes nothing.
int CopyOut(const std::u16string& text, LPWSTR buffer, size_t size) {
  if (!buffer || size < 1) return 0;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

FontDc::FontDc(HWND window, HFONT font) : window_(window), dc_(GetDC(window)) {
  // A font its owner deleted meanwhile names nothing: the default stays.
  if (dc_ && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc_, font);
}

FontDc::~FontDc() {
  if (dc_) ReleaseDC(window_, dc_);
}

TEXTMETRICW FontDc::Metrics() const {
  TEXTMETRICW tm{};
  if (!dc_ || !GetTextMetricsW(dc_, &tm)) {
    tm.tmHeight = 16;
    tm.tmAveCharWidth = 7;
  }
  return tm;
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The inverse of PointOf for coordinates that fit in 16 signed bits: -1 is packed as 0xFFFF and
// read back as -1.
LPARAM PointParam(POINT point) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)), static_cast<WORD>(static_cast<SHORT>(point.y)));
}

bool Inside(POINT point, SIZE size) { return point.x >= 0 && point.y >= 0 && point.x < size.cx && point.y < size.cy; }

void DrawLabel(HDC dc, const std::u16string& text, const RECT& rect, UINT format) {
  if (!dc) return;
  // DrawTextW can modify its rectangle, for example with DT_CALCRECT, so it works on a copy.
  RECT r = rect;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Runs one list operation on behalf of a control's message. Failures and searches without a match
// return -1. The optional callback hears about each removed item after the list has been updated.
LRESULT ItemList::Apply(ItemOp op, WPARAM wParam, LPARAM lParam,
                        const std::function<void(int, const ListItem&)>& deleted) {
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const auto itemOf = [&] {
    return hasStrings ? ListItem{TextArg(lParam), 0} : ListItem{std::u16string(), static_cast<ULONG_PTR>(lParam)};
  };
  const auto insertAt = [&](size_t at, ListItem item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // Keeps the selection on the same item: with item 2 selected, inserting at 2 moves it to 3,
    // while appending leaves it alone. No selection, -1, is below every position and stays.
    if (selection >= static_cast<int>(at)) ++selection;
    return static_cast<LRESULT>(at);
  };
  switch (op) {
    case ItemOp::Add: {
      ListItem item = itemOf();
      size_t at = items.size();
      // The upper bound over upcased text places a new item after its equals: "b" added to "A",
      // "B", "C" lands at 2. This relies on the items already being in that order.
      if (sorted && hasStrings) {
        const std::u16string key = compat::UpcaseText(item.text);
        at = static_cast<size_t>(std::upper_bound(items.begin(), items.end(), key,
                                                  [](const std::u16string& k, const ListItem& i) {
                                                    return k < compat::UpcaseText(i.text);
                                                  }) -
                                 items.begin());
      }
      return insertAt(at, std::move(item));
    }
    case ItemOp::Insert:
      // Index -1 appends, and an explicit position is honoured even in a sorted list.
      if (index == -1) return insertAt(items.size(), itemOf());
      if (index < 0 || static_cast<size_t>(index) > items.size()) return -1;
      return insertAt(static_cast<size_t>(index), itemOf());
    case ItemOp::Delete: {
      if (!Valid(index)) return -1;
      // Copied before the erase, since the callback still needs the item's text and data.
      const ListItem item = items[static_cast<size_t>(index)];
      items.erase(items.begin() + index);
      if (selection == index) {
        selection = -1;
      } else if (selection > index) {
        --selection;
      }
      if (deleted) deleted(index, item);
      return static_cast<LRESULT>(items.size());
    }
    case ItemOp::Reset: {
      // The list is emptied before the callbacks run, so one that looks at it sees no items.
      const std::vector<ListItem> old = std::exchange(items, {});
      selection = -1;
      if (deleted)
        for (size_t i = 0; i < old.size(); ++i) deleted(static_cast<int>(i), old[i]);
      return 0;
    }
    case ItemOp::Count: return static_cast<LRESULT>(items.size());
    case ItemOp::Text: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!Valid(index) || !buffer) return -1;
      const ListItem& item = items[static_cast<size_t>(index)];
      if (!hasStrings) {
        // Without strings, the item's value itself is the "text", so the buffer receives the bytes
        // of a ULONG_PTR and no NUL.
        std::memcpy(buffer, &item.data, sizeof item.data);
        return static_cast<LRESULT>(sizeof item.data);
      }
      // The caller's buffer holds the length it asked for and a NUL.
      std::memcpy(buffer, item.text.c_str(), (item.text.size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(item.text.size());
    }
    case ItemOp::TextLength:
      if (!Valid(index)) return -1;
      return hasStrings ? static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size())
                        : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case ItemOp::Find:
    case ItemOp::FindExact:
    case ItemOp::Select: {
      int found = -1;
      if (hasStrings) {
        found = Search(index, TextArg(lParam), op == ItemOp::FindExact);
      } else {
        for (size_t i = 0; i < items.size() && found < 0; ++i)
          if (items[i].data == static_cast<ULONG_PTR>(lParam)) found = static_cast<int>(i);
      }
      // A failed Select leaves the previous selection in place. With strings, Select accepts a
      // prefix match, as Find does; without them, the data value is compared from the first item
      // and the start index is ignored.
      if (op == ItemOp::Select && found >= 0) selection = found;
      return found;
    }
    case ItemOp::GetData:
      if (!Valid(index)) return -1;
      return static_cast<LRESULT>(items[static_cast<size_t>(index)].data);
    case ItemOp::SetData:
      if (!Valid(index)) return -1;
      items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return 0;
  }
  return -1;
}

int ItemList::Search(int start, const std::u16string& text, bool exact) const {
  const size_t n = items.size();
  if (n == 0) return -1;
  // The search begins after start and wraps round to end on start itself: start 1 of 4 items
  // visits 2, 3, 0, 1. A start out of range, such as -1, begins at 0.
  const size_t begin = (start < 0 || static_cast<size_t>(start) >= n) ? 0 : static_cast<size_t>(start) + 1;
  const std::u16string key = compat::UpcaseText(text);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (begin + k) % n;
    const std::u16string candidate = compat::UpcaseText(items[i].text);
    if (exact ? candidate == key : candidate.compare(0, key.size(), key) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::u16string ItemList::TextOf(int index) const {
  return Valid(index) ? items[static_cast<size_t>(index)].text : std::u16string();
}

void TellDeleted(HWND owner, UINT ctlType, int id, HWND control, int index, const ListItem& item) {
  // Items with zero data are skipped, so the owner is told only about items that carry a value of
  // its own.
  if (!owner || item.data == 0) return;
  DELETEITEMSTRUCT record{ctlType, static_cast<UINT>(id), static_cast<UINT>(index), control, item.data};
  SendMessageW(owner, WM_DELETEITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&record));
}

void RegisterBuiltIn(LPCWSTR name, WNDPROC proc, UINT style) {
  WNDCLASSW wc{};
  // CS_GLOBALCLASS makes the class available to every module in the process, whatever instance a
  // window is created with.
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

namespace {

// The platform has its controls' classes before any program runs.
[[maybe_unused]] const bool kRegistered = [] {
  RegisterButton();
  RegisterEdit();
  RegisterComboBox();
  RegisterListBox();
  RegisterStatic();
  RegisterUpDown();
  RegisterTrackbar();
  RegisterDateTime();
  RegisterTreeView();
  RegisterListView();
  RegisterTooltip();
  return true;
}();

}  // namespace

}  // namespace compat::controls

namespace compat::testing {

HBRUSH AnsweredBrush(HWND control) {
  const auto state = compat::controls::Find(control);
  return state ? state->colorBrush : nullptr;
}

}  // namespace compat::testing
