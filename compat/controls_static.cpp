// The "Static" class (compat/controls.h).
#include "compat/controls_internal.h"
#include "compat/icon.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

constexpr UINT kImageEnhancedMetafile = 3;  // IMAGE_ENHMETAFILE

// Keeps one image handle for its caller and never frees it. Changes to image, text or enabled
// state just invalidate the window; the drawing waits for WM_PAINT.
class Static : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The type bits hold one number, not separate flags, so compare the result with == or a range,
  // never with &.
  DWORD Kind() const { return Style() & SS_TYPEMASK; }
  bool Notifies() const { return (Style() & SS_NOTIFY) != 0; }
  // Rectangles, frames and etched lines: drawn in fixed colours, with no
  // text and nothing asked of the parent.
  bool Decoration() const {
    const DWORD kind = Kind();
    return (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME) || (kind >= SS_ETCHEDHORZ && kind <= SS_ETCHEDFRAME);
  }
  // Decides which image types the current style accepts. An icon static also takes cursors; text
  // styles take no image at all.
  bool Shows(UINT type) const {
    switch (Kind()) {
      case SS_ICON: return type == IMAGE_ICON || type == IMAGE_CURSOR;
      case SS_BITMAP: return type == IMAGE_BITMAP;
      case SS_ENHMETAFILE: return type == kImageEnhancedMetafile;
      default: return false;
    }
  }
  LRESULT SetImage(UINT type, HANDLE image);
  UINT TextFormat() const;
  void Paint();

  HANDLE image_ = nullptr;
  UINT imageType_ = IMAGE_ICON;
};

// Hands the previous handle back to the caller, who stays responsible for it. A refused type
// returns 0 and keeps the current image, so 0 can mean either a refusal or that there was no image
// before.
LRESULT Static::SetImage(UINT type, HANDLE image) {
  if (!Shows(type)) return 0;
  const HANDLE old = image_;
  image_ = image;
  imageType_ = type;
  Invalidate();
  return reinterpret_cast<LRESULT>(old);
}

UINT Static::TextFormat() const {
  const DWORD style = Style();
  UINT format = DT_EXPANDTABS;
  switch (Kind()) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_SINGLELINE; break;
    default: format |= DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works just on single lines, so wrapping has to go. SS_CENTER with SS_CENTERIMAGE
  // ends up as DT_CENTER, DT_SINGLELINE and DT_VCENTER, plus the tab expansion.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // SS_WORDELLIPSIS has both bits of this field set, so it serves as the mask as well as one of
  // the values.
  switch (style & SS_WORDELLIPSIS) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
  }
  return format;
}

void Static::Paint() {
  PAINTSTRUCT ps{};
  // Each path below must reach EndPaint, or the window would stay invalid and be asked to paint
  // again and again.
  const HDC dc = BeginPaint(hwnd, &ps);
  const SIZE size = ClientSize();
  const RECT rect{0, 0, size.cx, size.cy};
  if (Kind() == SS_OWNERDRAW) {
    DRAWITEMSTRUCT record{ODT_STATIC, static_cast<UINT>(Id()), 0, ODA_DRAWENTIRE, Enabled() ? 0u : ODS_DISABLED,
                          hwnd, dc, rect, 0};
    if (const HWND parent = Parent())
      SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&record));
  } else if (!Decoration()) {
    AskColors(WM_CTLCOLORSTATIC, dc);
    // The parent's handler ran inside AskColors and may have destroyed this control.
    if (alive) {
      if (Kind() == SS_ICON) {
        if (image_) DrawIconEx(dc, 0, 0, static_cast<HICON>(image_), 0, 0, 0, nullptr, DI_NORMAL);
      } else if (Kind() != SS_BITMAP && Kind() != SS_ENHMETAFILE) {
        // The font belongs to whoever set it and may be deleted by now. In that case the DC keeps
        // the font it already has.
        if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
        const std::u16string text = WindowText(hwnd);
        if (!text.empty()) DrawLabel(dc, text, rect, TextFormat());
      }
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT Static::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // HTTRANSPARENT passes the mouse on to the window underneath, so a static without SS_NOTIFY
    // never takes a click from its parent.
    case WM_NCHITTEST: return Notifies() ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (Notifies()) Command(STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies()) Command(STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      Invalidate();
      if (Notifies()) Command(wParam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the text first; the later repaint reads it back from the
      // window.
      const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      Invalidate();
      return result;
    }
    case STM_SETICON: return SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    // A cursor set through STM_SETIMAGE is not reported here, as its type differs.
    case STM_GETICON: return Kind() == SS_ICON && imageType_ == IMAGE_ICON ? reinterpret_cast<LRESULT>(image_) : 0;
    case STM_SETIMAGE: return SetImage(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: return static_cast<UINT>(wParam) == imageType_ ? reinterpret_cast<LRESULT>(image_) : 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// Without CS_DBLCLKS the second press would arrive as a plain button-down and STN_DBLCLK would
// never be sent.
void RegisterStatic() { RegisterBuiltIn(WC_STATICW, &ClassProc<Static>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace compat::controls
