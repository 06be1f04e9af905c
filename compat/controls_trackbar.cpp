// The "msctls_trackbar32" class (compat/common_controls.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "compat/controls_internal.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// The channel's ends lie this far inside the window, and a press this close
// to the thumb takes the thumb.
constexpr int kMargin = 8;
// Counted on both sides and inclusive: with the thumb at 58, presses from 53 to 63 take it.
constexpr int kThumbReach = 5;

// Keeps pos_ within min_ and max_: each change of the position or the range passes through Clamp.
// User input goes through Move, which tells the parent, while the TBM_ messages change the state
// silently.
class Trackbar : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

  int ThumbAt(int position) const;
  int PositionAt(int coordinate) const;
  bool Vertical() const { return (Style() & TBS_VERT) != 0; }

 private:
  int Length() const { return Vertical() ? ClientSize().cy : ClientSize().cx; }
  // std::clamp requires that the lower bound not exceed the upper, so a range with max_ below min_
  // collapses to min_. Taking 64 bits lets callers add a page or line without overflow.
  int Clamp(int64_t value) const { return static_cast<int>(std::clamp<int64_t>(value, min_, std::max(min_, max_))); }
  // Moves to `position` by the user and tells `code`.
  void Move(int64_t position, WORD code);
  void Scroll(WORD code);

  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int page_ = 20;
  int line_ = 1;
  int frequency_ = 1;
  bool dragging_ = false;
  bool paging_ = false;
  // The key whose press moved the thumb, or zero; its release sends TB_ENDTRACK.
  UINT keyHeld_ = 0;
};

// Scales the position onto the channel between the margins. A window 216 long has a span of 200,
// so position 25 of 0 to 100 lies at 8 + 25 * 200 / 100 = 58. An empty range or a window too short
// puts the thumb at the margin.
int Trackbar::ThumbAt(int position) const {
  const int span = Length() - 2 * kMargin;
  if (max_ <= min_ || span <= 0) return kMargin;
  return kMargin + static_cast<int>(static_cast<int64_t>(position - min_) * span / (max_ - min_));
}

int Trackbar::PositionAt(int coordinate) const {
  const int span = Length() - 2 * kMargin;
  if (max_ <= min_ || span <= 0) return min_;
  const int64_t offset = static_cast<int64_t>(coordinate - kMargin) * (max_ - min_);
  // Rounded to the nearest position.
  const int64_t steps = (offset >= 0 ? offset + span / 2 : offset - span / 2) / span;
  return Clamp(min_ + steps);
}

void Trackbar::Scroll(WORD code) {
  const HWND parent = Parent();
  if (!parent) return;
  // These two codes alone carry the position, cut to 16 bits; for a larger range the parent has to
  // ask with TBM_GETPOS.
  const bool carries = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessageW(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, carries ? static_cast<WORD>(pos_) : 0),
               reinterpret_cast<LPARAM>(hwnd));
}

void Trackbar::Move(int64_t position, WORD code) {
  // Stored before the parent is told, because its handler may read the position back. Scroll comes
  // last, as that handler may also destroy the trackbar.
  pos_ = Clamp(position);
  Invalidate();
  Scroll(code);
}

LRESULT Trackbar::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return pos_;
    case TBM_GETRANGEMIN: return min_;
    case TBM_GETRANGEMAX: return max_;
    case TBM_SETPOS:
      pos_ = Clamp(static_cast<int>(lParam));
      if (wParam) Invalidate();
      return 0;
    case TBM_SETRANGE:
      // The halves are signed: a low word of 0xFFFF means a minimum of -1.
      min_ = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      max_ = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      pos_ = Clamp(pos_);
      if (wParam) Invalidate();
      return 0;
    case TBM_SETRANGEMIN:
      min_ = static_cast<int>(lParam);
      pos_ = Clamp(pos_);
      if (wParam) Invalidate();
      return 0;
    case TBM_SETRANGEMAX:
      max_ = static_cast<int>(lParam);
      pos_ = Clamp(pos_);
      if (wParam) Invalidate();
      return 0;
    case TBM_SETPAGESIZE: return std::exchange(page_, static_cast<int>(lParam));
    case TBM_GETPAGESIZE: return page_;
    case TBM_SETLINESIZE: return std::exchange(line_, static_cast<int>(lParam));
    case TBM_GETLINESIZE: return line_;
    case TBM_SETTICFREQ:
      // Zero and negative values are ignored, since the counting loop in TBM_GETNUMTICS would not
      // end with such a step.
      if (static_cast<int>(static_cast<INT_PTR>(wParam)) > 0) frequency_ = static_cast<int>(static_cast<INT_PTR>(wParam));
      Invalidate();
      return 0;
    case TBM_GETNUMTICS: {
      const DWORD style = Style();
      if (style & TBS_NOTICKS) return 0;
      // The two ends count as ticks. A range of 0 to 100 with a frequency of 20 adds 20, 40, 60
      // and 80, which makes 6.
      int ticks = max_ > min_ ? 2 : 1;
      if ((style & TBS_AUTOTICKS) && max_ > min_)
        for (int64_t t = static_cast<int64_t>(min_) + frequency_; t < max_; t += frequency_) ++ticks;
      return ticks;
    }
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Moving the focus runs other windows' handlers, which may have destroyed this one.
      if (!alive) return 0;
      const POINT point = PointOf(lParam);
      const int at = Vertical() ? point.y : point.x;
      const int thumb = ThumbAt(pos_);
      if (std::abs(at - thumb) <= kThumbReach) {
        dragging_ = true;
      } else {
        paging_ = true;
        if (at < thumb) {
          Move(static_cast<int64_t>(pos_) - page_, TB_PAGEUP);
        } else {
          Move(static_cast<int64_t>(pos_) + page_, TB_PAGEDOWN);
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        const POINT point = PointOf(lParam);
        const int next = PositionAt(Vertical() ? point.y : point.x);
        if (next != pos_) Move(next, TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        Scroll(TB_THUMBPOSITION);
        // The parent may destroy the trackbar while handling the first notice, so the second
        // depends on alive.
        if (alive) Scroll(TB_ENDTRACK);
      } else if (paging_) {
        paging_ = false;
        Scroll(TB_ENDTRACK);
      }
      return 0;
    case WM_KEYDOWN: {
      const int64_t pos = pos_;
      switch (wParam) {
        case VK_PRIOR: Move(pos - page_, TB_PAGEUP); break;
        case VK_NEXT: Move(pos + page_, TB_PAGEDOWN); break;
        case VK_LEFT:
        case VK_UP: Move(pos - line_, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: Move(pos + line_, TB_LINEDOWN); break;
        case VK_HOME: Move(min_, TB_TOP); break;
        case VK_END: Move(max_, TB_BOTTOM); break;
        default: return 0;
      }
      keyHeld_ = static_cast<UINT>(wParam);
      return 0;
    }
    case WM_KEYUP:
      if (keyHeld_ && wParam == keyHeld_) {
        keyHeld_ = 0;
        Scroll(TB_ENDTRACK);
      }
      return 0;
    case WM_KILLFOCUS:
      // Forgets any drag, page press or held key, so a release that arrives later sends no
      // TB_ENDTRACK.
      dragging_ = paging_ = false;
      keyHeld_ = 0;
      return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// Computes the client point of the thumb and tells whether that pixel maps back to the same
// position. It need not when there are more positions than pixels: with a span of 50 for 0 to 100,
// position 25 lies at 20, which reads back as 24, so the result is false.
bool TrackbarThumbPoint(HWND trackbar, int position, POINT& point) {
  const auto state = StateOf<Trackbar>(trackbar);
  if (!state) return false;
  const SIZE size = state->ClientSize();
  const int along = state->ThumbAt(position);
  point = state->Vertical() ? POINT{size.cx / 2, along} : POINT{along, size.cy / 2};
  return state->PositionAt(along) == position;
}

void RegisterTrackbar() {
  RegisterBuiltIn(TRACKBAR_CLASSW, &ClassProc<Trackbar>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace compat::controls
