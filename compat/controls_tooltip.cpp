// The "tooltips_class32" class (compat/common_controls.h).
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "compat/controls_internal.h"
#include "compat/resource.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// The units of a tool's text that TTM_GETTEXTW and TTM_GETTOOLINFOW copy
// when the caller names no size: the record's first version assumed 80.
constexpr size_t kTextUnits = 80;
// LoadStringW counts the terminator within this size, so a longer resource string is cut to 1023
// units.
constexpr int kMaxResourceText = 1024;

// SetText picks the kind from the record's lpszText. Show can later turn a Callback tool into a
// Plain one.
enum class TextKind { Plain, Callback, Resource };

// A tool is looked up by the pair of hwnd and id. Which text field counts depends on kind: text
// for Plain, resource with hinst for Resource, shown for Callback.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  TextKind kind = TextKind::Plain;
  std::u16string text;
  UINT resource = 0;
  LPARAM lParam = 0;
  std::u16string shown;  // a callback tool's text when it was last shown
};

// The match is exact, so a size between two versions is refused. Later code relies on this when it
// decides from cbSize alone whether lParam is part of the caller's record.
bool SizeKnown(UINT size) {
  return size == TTTOOLINFOW_V1_SIZE || size == TTTOOLINFOW_V2_SIZE || size == TTTOOLINFOW_V3_SIZE;
}

std::u16string LoadText(HINSTANCE instance, UINT id) {
  WCHAR buffer[kMaxResourceText];
  const int n = LoadStringW(instance, id, buffer, kMaxResourceText);
  return n > 0 ? std::u16string(buffer, static_cast<size_t>(n)) : std::u16string();
}

// The text the answerer of TTN_GETDISPINFOW left in the record.
std::u16string AnsweredText(const NMTTDISPINFOW& record) {
  const WCHAR* text = record.lpszText;
  // A small integer in lpszText is a string id, but just when a module came with it. Null also
  // passes IS_INTRESOURCE, hence the separate test for it.
  if (record.hinst && text && IS_INTRESOURCE(text))
    return LoadText(record.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
  if (!text) text = record.szText;
  // The callback marker and a bare id are not addresses of text, so they have to be turned away
  // before the pointer is read below.
  if (text == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(text)) return {};
  const WCHAR* begin = record.szText;
  const WCHAR* end = record.szText + std::size(record.szText);
  if (text >= begin && text < end) {
    // Inside the record's own buffer: read no further than its end.
    const WCHAR* stop = std::find(text, end, u'\0');
    return std::u16string(text, stop);
  }
  // Text outside the record is read up to its terminator, so the answerer has to supply one. The
  // result is a copy, and its buffer is not needed afterwards.
  return std::u16string(text);
}

class Tooltip : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Shows the tip of the first tool for `window` at `point`; its text.
  std::optional<std::u16string> ShowFor(HWND window, POINT point);

 private:
  // Gives the index of the first match, or -1. Adding does not reject duplicates, so a second tool
  // with the same pair stays hidden behind the first.
  int Find(HWND window, UINT_PTR id) const;
  int Find(const TOOLINFOW& record) const { return Find(record.hwnd, record.uId); }
  static void SetText(Tool& tool, const TOOLINFOW& record);
  static std::u16string TextOf(const Tool& tool);
  static void Fill(const Tool& tool, TOOLINFOW& record);
  bool Show(size_t index);
  void Pop();
  void Place(const Tool& tool);

  // Kept in the order of adding, which ShowFor uses as priority and TTM_ENUMTOOLSW as index.
  std::vector<Tool> tools_;
  bool active_ = true;
  // A value above zero wraps the text at that width; zero or less keeps it on a single line.
  int maxWidth_ = -1;
  // The shown tool, held by its key and not by its index, because deleting an earlier tool shifts
  // the indexes.
  std::optional<std::pair<HWND, UINT_PTR>> current_;
  std::u16string shownText_;
};

int Tooltip::Find(HWND window, UINT_PTR id) const {
  for (size_t i = 0; i < tools_.size(); ++i)
    if (tools_[i].hwnd == window && tools_[i].id == id) return static_cast<int>(i);
  return -1;
}

// Clears the old text, id and last answer first, so nothing of the former kind survives. The
// callback marker is tested before the pointer is treated as text. An id without a module becomes
// a Plain tool with empty text, as does a null pointer, and an empty text shows no tip.
void Tooltip::SetText(Tool& tool, const TOOLINFOW& record) {
  tool.hinst = record.hinst;
  tool.shown.clear();
  tool.text.clear();
  tool.resource = 0;
  if (record.lpszText == LPSTR_TEXTCALLBACKW) {
    tool.kind = TextKind::Callback;
  } else if (record.lpszText && IS_INTRESOURCE(record.lpszText)) {
    tool.kind = record.hinst ? TextKind::Resource : TextKind::Plain;
    tool.resource = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(record.lpszText));
  } else {
    tool.kind = TextKind::Plain;
    if (record.lpszText) tool.text = record.lpszText;
  }
}

// Sends no notification: for a callback tool it returns the answer from the last showing, which is
// empty before the first one. A resource string is loaded anew on each call.
std::u16string Tooltip::TextOf(const Tool& tool) {
  switch (tool.kind) {
    case TextKind::Plain: return tool.text;
    case TextKind::Callback: return tool.shown;
    case TextKind::Resource: return LoadText(tool.hinst, tool.resource);
  }
  return {};
}

// Expects a record whose cbSize has passed SizeKnown. For a plain tool the caller's lpszText is an
// output buffer that must hold kTextUnits; null, the callback marker or an id there means that no
// text is copied.
void Tooltip::Fill(const Tool& tool, TOOLINFOW& record) {
  record.uFlags = tool.flags;
  record.hwnd = tool.hwnd;
  record.uId = tool.id;
  record.rect = tool.rect;
  record.hinst = tool.hinst;
  switch (tool.kind) {
    case TextKind::Callback: record.lpszText = LPSTR_TEXTCALLBACKW; break;
    case TextKind::Resource: record.lpszText = MAKEINTRESOURCEW(tool.resource); break;
    case TextKind::Plain:
      if (record.lpszText && record.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(record.lpszText))
        CopyOut(tool.text, record.lpszText, kTextUnits);
      break;
  }
  if (record.cbSize >= TTTOOLINFOW_V2_SIZE) record.lParam = tool.lParam;
}

void Tooltip::Place(const Tool& tool) {
  RECT anchor{};
  // With TTF_IDISHWND the id is itself a window handle and its screen rectangle is the anchor.
  // Otherwise the rectangle is in client coordinates of the tool's window, and its two corners are
  // mapped to the screen.
  if (tool.flags & TTF_IDISHWND) {
    GetWindowRect(reinterpret_cast<HWND>(tool.id), &anchor);
  } else {
    anchor = tool.rect;
    MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  }
  RECT size{0, 0, maxWidth_ > 0 ? maxWidth_ : 0, 0};
  {
    const FontDc dc(hwnd, font);
    // DT_CALCRECT measures without drawing. Wrapping takes the width preset in size and grows the
    // height, while a single line sets the width from the text. WM_PAINT has to use the same
    // flags, or the text would not fit the measured window.
    UINT format = DT_CALCRECT | (maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    if (Style() & TTS_NOPREFIX) format |= DT_NOPREFIX;
    DrawTextW(dc.dc(), shownText_.c_str(), static_cast<int>(shownText_.size()), &size, format);
  }
  // The extra 8 and 4 are the margins that WM_PAINT leaves, 4 at each side and 2 above and below.
  // A text of 100 by 16 gets a window of 108 by 20.
  SetWindowPos(hwnd, HWND_TOPMOST, anchor.left, anchor.bottom + 2, size.right + 8, size.bottom + 4,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool Tooltip::Show(size_t index) {
  // A copy, because the WM_NOTIFY below runs foreign code that may add or delete tools and so
  // invalidate a reference into tools_.
  const Tool tool = tools_[index];
  std::u16string text;
  if (tool.kind == TextKind::Callback) {
    NMTTDISPINFOW record{};
    record.hdr.hwndFrom = hwnd;
    record.hdr.idFrom = tool.id;
    record.hdr.code = TTN_GETDISPINFOW;
    // Points at the record's own buffer, so an answerer can write there and leave the pointer
    // alone.
    record.lpszText = record.szText;
    record.uFlags = tool.flags;
    record.lParam = tool.lParam;
    if (IsWindow(tool.hwnd))
      SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&record));
    // The answerer may have destroyed the tooltip window during the send, so nothing more is done
    // with it then.
    if (!alive) return false;
    text = AnsweredText(record);
    // The index passed in may be out of date after the send, so the tool is searched again by its
    // key.
    const int at = Find(tool.hwnd, tool.id);
    if (at < 0) return false;  // the answerer took the tool away
    Tool& kept = tools_[static_cast<size_t>(at)];
    kept.shown = text;
    // The answerer asks for its text to be kept: the tool becomes Plain and later showings no
    // longer send TTN_GETDISPINFOW.
    if (record.uFlags & TTF_DI_SETITEM) {
      kept.kind = TextKind::Plain;
      kept.text = text;
    }
  } else {
    text = TextOf(tool);
  }
  if (text.empty()) {
    Pop();
    return false;
  }
  current_ = std::make_pair(tool.hwnd, tool.id);
  shownText_ = text;
  // Calling DefWindowProcW directly stores the window text without a trip through Handle.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shownText_.c_str()));
  Place(tool);
  return true;
}

void Tooltip::Pop() {
  if (!current_) return;
  current_.reset();
  shownText_.clear();
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  ShowWindow(hwnd, SW_HIDE);
}

// The first matching tool in order of adding wins, even if its text turns out empty; later tools
// are not tried. The point is in client coordinates of the window.
std::optional<std::u16string> Tooltip::ShowFor(HWND window, POINT point) {
  if (!active_) return std::nullopt;
  // Without TTS_ALWAYSTIP tips show only over an active window.
  if (!(Style() & TTS_ALWAYSTIP) && GetActiveWindow() != GetAncestor(window, GA_ROOT)) return std::nullopt;
  for (size_t i = 0; i < tools_.size(); ++i) {
    const Tool& tool = tools_[i];
    // PtInRect leaves out the right and bottom edges: for a rectangle from 100 to 200, x = 199
    // hits and x = 200 does not.
    const bool hit = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) == window
                                                : tool.hwnd == window && PtInRect(&tool.rect, point);
    if (!hit) continue;
    if (!Show(i)) return std::nullopt;
    return shownText_;
  }
  Pop();
  return std::nullopt;
}

LRESULT Tooltip::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The messages that carry a TOOLINFOW read it only after this check.
  auto* record = reinterpret_cast<TOOLINFOW*>(lParam);
  // Worked out once before the switch. A null pointer stops at the first operand, so cbSize is not
  // read through it.
  const bool recordOk = [&] {
    switch (message) {
      case TTM_ADDTOOLW:
      case TTM_DELTOOLW:
      case TTM_NEWTOOLRECTW:
      case TTM_UPDATETIPTEXTW:
      case TTM_GETTEXTW:
      case TTM_GETTOOLINFOW:
      case TTM_SETTOOLINFOW:
      case TTM_ENUMTOOLSW:
      case TTM_GETCURRENTTOOLW: return record && SizeKnown(record->cbSize);
      default: return false;
    }
  }();
  switch (message) {
    case TTM_ADDTOOLW: {
      if (!recordOk) return FALSE;
      Tool tool;
      tool.flags = record->uFlags;
      tool.hwnd = record->hwnd;
      tool.id = record->uId;
      tool.rect = record->rect;
      SetText(tool, *record);
      // A record of the first version ends before lParam, so reading the field would run past the
      // caller's memory.
      if (record->cbSize >= TTTOOLINFOW_V2_SIZE) tool.lParam = record->lParam;
      tools_.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const int at = recordOk ? Find(*record) : -1;
      if (at < 0) return 0;
      // Hides the tip if it belongs to the deleted tool, so that current_ does not go on naming
      // it.
      if (current_ && *current_ == std::make_pair(record->hwnd, record->uId)) Pop();
      tools_.erase(tools_.begin() + at);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      const int at = recordOk ? Find(*record) : -1;
      if (at >= 0) tools_[static_cast<size_t>(at)].rect = record->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const int at = recordOk ? Find(*record) : -1;
      if (at < 0) return 0;
      Tool& tool = tools_[static_cast<size_t>(at)];
      SetText(tool, *record);
      if (current_ && *current_ == std::make_pair(tool.hwnd, tool.id)) {
        if (tool.kind == TextKind::Callback) {
          // A callback tool has no text of its own here, so showing it again asks for one.
          Show(static_cast<size_t>(at));
        } else {
          shownText_ = TextOf(tool);
          DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shownText_.c_str()));
          Invalidate();
        }
      }
      return 0;
    }
    case TTM_GETTEXTW: {
      if (!recordOk) return 0;
      // wParam is the size of the caller's buffer in units, with zero standing for the default of
      // 80.
      const size_t units = wParam ? static_cast<size_t>(wParam) : kTextUnits;
      const int at = Find(*record);
      const std::u16string text = at >= 0 ? TextOf(tools_[static_cast<size_t>(at)]) : std::u16string();
      if (record->lpszText && record->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(record->lpszText))
        CopyOut(text, record->lpszText, units);
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      const int at = recordOk ? Find(*record) : -1;
      if (at < 0) return FALSE;
      Fill(tools_[static_cast<size_t>(at)], *record);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      const int at = recordOk ? Find(*record) : -1;
      if (at < 0) return 0;
      Tool& tool = tools_[static_cast<size_t>(at)];
      // The hwnd and id were used for the lookup and stay as they are, so a tool cannot be renamed
      // this way.
      tool.flags = record->uFlags;
      tool.rect = record->rect;
      SetText(tool, *record);
      if (record->cbSize >= TTTOOLINFOW_V2_SIZE) tool.lParam = record->lParam;
      return 0;
    }
    case TTM_ENUMTOOLSW: {
      const auto index = static_cast<size_t>(wParam);
      if (!recordOk || index >= tools_.size()) return FALSE;
      Fill(tools_[index], *record);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
      // A null record is allowed: the return value alone then tells whether a tip is shown.
      if (!current_) return FALSE;
      const int at = Find(current_->first, current_->second);
      if (at < 0) return FALSE;
      if (recordOk) Fill(tools_[static_cast<size_t>(at)], *record);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tools_.size());
    case TTM_ACTIVATE:
      active_ = wParam != 0;
      // Switching off hides the tip at once; switching on shows nothing until the next ShowFor.
      if (!active_) Pop();
      return 0;
    case TTM_SETMAXTIPWIDTH: return std::exchange(maxWidth_, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return maxWidth_;
    case TTM_POP: Pop(); return 0;
    case TTM_UPDATE:
      if (current_) {
        const int at = Find(current_->first, current_->second);
        if (at >= 0) Show(static_cast<size_t>(at));
      }
      return 0;
    case TTM_SETDELAYTIME: return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      const HDC dc = BeginPaint(hwnd, &ps);
      if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
      const SIZE size = ClientSize();
      UINT format = maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE;
      if (Style() & TTS_NOPREFIX) format |= DT_NOPREFIX;
      if (!shownText_.empty()) DrawLabel(dc, shownText_, RECT{4, 2, size.cx - 4, size.cy - 2}, format);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return Control::Handle(message, wParam, lParam);
  }
}

BOOL AddTooltip(HWND window, LPARAM list) {
  // StateOf yields null for windows that are not tooltips, which filters the enumeration.
  if (StateOf<Tooltip>(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<std::u16string> ShowTipsFor(HWND window, POINT point) {
  std::vector<HWND> tooltips;
  // The handles are gathered before any tip is shown, since showing sends messages that can create
  // or destroy windows. The second StateOf below skips a tooltip that went away meanwhile.
  EnumChildWindows(nullptr, &AddTooltip, reinterpret_cast<LPARAM>(&tooltips));
  std::vector<std::u16string> shown;
  for (HWND tooltip : tooltips)
    if (const auto state = StateOf<Tooltip>(tooltip))
      if (auto text = state->ShowFor(window, point)) shown.push_back(std::move(*text));
  return shown;
}

void RegisterTooltip() {
  RegisterBuiltIn(TOOLTIPS_CLASSW, &ClassProc<Tooltip>, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace compat::controls
