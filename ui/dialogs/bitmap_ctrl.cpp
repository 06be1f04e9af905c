/*
 * Shows the pictures that a feature's or option's attributes name in a dialog control, with
 * magenta as the transparent colour, and lets some of them be clicked. Refresh brings the display
 * info up to date, takes over the window's procedure and invalidates the area when something
 * changed; the WM_PAINT that follows collects the picture records, composes them in memory over a
 * kept copy of the window's background and copies the result to the window. A mixed feature lays
 * several pictures over each other at the window's size, any other shows one picture scaled to the
 * screen's resolution. The size drawn last is remembered and makes the window grow to fit. The
 * click classes build on this with a hand cursor and a reaction to the left button, and a factory
 * picks among them by the feature's attributes.
 */
#include "ui/dialogs/bitmap_ctrl.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "compat/icon.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

// "*ImageMixed:" and "*Action:" are asked of the feature, the two offsets of an option, and
// "*Bitmap:" of the selected option or, when there are no options, of the feature.
constexpr char kBitmap[] = "*Bitmap:";
constexpr char kImageMixed[] = "*ImageMixed:";
constexpr char kXOffset[] = "*XOffset:";
constexpr char kYOffset[] = "*YOffset:";
constexpr char kAction[] = "*Action:";
constexpr UINT kTitleSuffix = 3;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// The screen's resolution over 96 on one axis.
double ScreenScale(int index) {
  // A null window gives the context of the whole screen. 144 dpi gives 1.5; when nothing can be
  // read the factor is 1.0 and pictures keep their own size.
  const HDC screen = GetDC(nullptr);
  if (!screen) return 1.0;
  const int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// Rounds halves up: 3 at 1.5 is 4.5 and gives 5. The clamp to 2^30 either way keeps the conversion
// back to int within range.
int Scale(int value, double scale) {
  const double scaled = std::floor(static_cast<double>(value) * scale + 0.5);
  return static_cast<int>(std::clamp(scaled, -1073741824.0, 1073741824.0));
}

// The first value of an attribute read, as a decimal integer; 0 when
// missing.
int32_t FirstNumber(HRESULT hr, const std::vector<std::string>& values) {
  return SUCCEEDED(hr) && !values.empty() ? ParseDecimal(values[0]) : 0;
}

// The picture number of a "*Bitmap:" key's values: the second one of
// exactly two (a number within 32 bits that is not negative), else 0.
uint32_t NumberOf(HRESULT hr, const std::vector<std::string>& values) {
  // 0 stands for "no picture": FindBitmapModule and LoadBitmap both refuse it, so nothing is drawn
  // for it.
  if (FAILED(hr) || values.size() != 2) return 0;
  const int32_t n = ParseDecimal(values[1]);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

// The two factors are read once here and kept for the control's life.
CBitmapCtrl::CBitmapCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix),
      m_scaleX(ScreenScale(LOGPIXELSX)),
      m_scaleY(ScreenScale(LOGPIXELSY)) {}

// The window procedure goes back first, so that no message reaches the object while its drawing
// data is being freed.
CBitmapCtrl::~CBitmapCtrl() {
  Unsubclass();
  FreeBackground();
  ClearImages();
}

// A set m_previous is the sign that the window is subclassed. The old procedure is put back only
// into a window that still exists and still runs ControlWindowProc, so a procedure installed on
// top later is not overwritten.
void CBitmapCtrl::Unsubclass() {
  if (!m_previous) return;
  if (m_window && IsWindow(m_window) &&
      GetWindowLongPtrW(m_window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  }
  m_previous = nullptr;
}

// The old bitmap goes back into the context before the context and the bitmap are deleted, because
// a selected bitmap cannot be deleted. Null members are allowed for, so this also clears up a
// half-made capture.
void CBitmapCtrl::FreeBackground() {
  if (m_backgroundDc) {
    SelectObject(m_backgroundDc, m_backgroundOld);
    DeleteDC(m_backgroundDc);
  }
  if (m_backgroundBitmap) DeleteObject(m_backgroundBitmap);
  m_backgroundDc = nullptr;
  m_backgroundBitmap = nullptr;
  m_backgroundOld = nullptr;
  m_backgroundSize = SIZE{0, 0};
}

LRESULT CBitmapCtrl::InitDisplay(CMsgInfo* message) {
  PrepareDisplay();
  return Refresh(message);
}

// Both checks run before either is judged, so the sync happens even when the flags alone already
// call for a redraw. Returns 1 only when a redraw was asked for and accepted, and 0 without
// display info.
LRESULT CBitmapCtrl::Refresh(CMsgInfo*) {
  if (!m_dspInfo) return 0;
  const uint32_t flags = CollectChanges();
  const bool synced = m_dspInfo->SyncFromModel();
  Subclass();
  UpdateState();
  return NeedsRedraw(flags, synced) ? (Invalidate() ? 1 : 0) : 0;
}

// Takes dialog coordinates, as GetImageRect gives them. The window is moved without repainting;
// OnPaint decides whether another painting is needed.
void CBitmapCtrl::MoveToRect(const RECT& rect) {
  if (!m_window) return;
  MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

// WM_PAINT does not reach the control's former procedure, which would otherwise draw its own
// content over the picture.
LRESULT CBitmapCtrl::WindowProc(CMsgInfo& message) {
  if (message.GetMessage() == WM_PAINT) {
    OnPaint();
    return 0;
  }
  return CallPrevious(message);
}

// The procedure is copied before Unsubclass clears it, so that the window's last message still
// reaches it. Without one the result is E_FAIL.
LRESULT CBitmapCtrl::CallPrevious(CMsgInfo& message) {
  const HWND window = m_window;
  const WNDPROC previous = m_previous;
  const UINT msg = message.GetMessage();
  if (msg == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, window, msg, message.GetWParam(), message.GetLParam());
}

// The records are collected anew at each painting, so they follow the current selection; without
// the clearing the list would grow with every WM_PAINT.
bool CBitmapCtrl::OnPaint() {
  ClearImages();
  if (IsImageMixed()) {
    LoadMixedImages();
  } else {
    // Taken before drawing, because drawing updates the remembered size. A 48 x 48 picture at 96
    // dpi in a 32 x 32 window is clipped at first; the window then grows to 48 x 48 and is painted
    // again, and this time both rectangles agree and it ends.
    RECT before{};
    GetImageRect(before);
    AddImage(GetBitmapNumber(), 0, 0);
    RECT rect{};
    GetImageRect(rect);
    MoveToRect(rect);
    // The picture was drawn into the window as it was, clipped when it did
    // not fit: a window that grew is painted once more at its new size
    // (the next drawing takes the background again and fits).
    if (m_window && (rect.right - rect.left > before.right - before.left || rect.bottom - rect.top > before.bottom - before.top)) {
      InvalidateRect(m_window, nullptr, FALSE);
    }
  }
  UpdateState();
  return true;
}

// Gives the window's place in dialog coordinates. For a single picture the rectangle is stretched
// to the size drawn last and never shrunk: a window from 10 to 42 with 48 drawn ends at 58. Empty
// without a window.
void CBitmapCtrl::GetImageRect(RECT& rect) {
  rect = RECT{};
  if (!m_window) return;
  GetWindowRect(m_window, &rect);
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  if (!IsImageMixed()) {
    rect.right = std::max<LONG>(rect.right, rect.left + m_drawnWidth);
    rect.bottom = std::max<LONG>(rect.bottom, rect.top + m_drawnHeight);
  }
}

// The area is invalidated in the dialog, not just in the control, so the dialog's background
// beneath is erased and drawn again together with the child windows.
bool CBitmapCtrl::Invalidate() {
  RECT rect{};
  GetImageRect(rect);
  return RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME) != FALSE;
}

bool CBitmapCtrl::NeedsRedraw(uint32_t flags, bool synced) { return flags != 0 || synced; }

// Prepares a picture for drawing in two steps: the mask is black where the picture is magenta and
// white elsewhere, and the picture itself has white in place of magenta. On failure `out` may hold
// some of the objects already, so the caller has to pass it to FreeImage either way.
bool CBitmapCtrl::LoadTransparentImage(HMODULE module, uint32_t number, LoadedPicture& out) {
  out = LoadedPicture{};
  out.picture = LoadBitmap(module, number);
  if (!out.picture) return false;
  BITMAP info{};
  if (GetObjectW(out.picture, sizeof info, &info) != static_cast<int>(sizeof info)) return false;
  out.width = info.bmWidth;
  out.height = info.bmHeight;
  out.pictureDc = CreateCompatibleDC(nullptr);
  if (!out.pictureDc || !SelectObject(out.pictureDc, out.picture)) return false;
  // White exactly where the picture is magenta.
  const HBITMAP mono = CreateBitmap(out.width, out.height, 1, 1, nullptr);
  const HDC monoDc = mono ? CreateCompatibleDC(nullptr) : nullptr;
  bool made = monoDc && SelectObject(monoDc, mono);
  if (made) {
    // Copying from colour to monochrome turns pixels of the source's background colour white and
    // all others black, which is what picks out the magenta.
    SetBkColor(out.pictureDc, kTransparent);
    made = BitBlt(monoDc, 0, 0, out.width, out.height, out.pictureDc, 0, 0, SRCCOPY) != FALSE;
  }
  // The mask, inverted: black where magenta, white elsewhere.
  if (made) {
    // Has to be made for the context that already holds the picture: a bitmap made for an empty
    // memory context would be monochrome.
    out.mask = CreateCompatibleBitmap(out.pictureDc, out.width, out.height);
    out.maskDc = out.mask ? CreateCompatibleDC(nullptr) : nullptr;
    made = out.maskDc && SelectObject(out.maskDc, out.mask) &&
           BitBlt(out.maskDc, 0, 0, out.width, out.height, monoDc, 0, 0, NOTSRCCOPY);
  }
  // The monochrome copy was needed only to build the mask and goes on success and failure alike.
  if (monoDc) DeleteDC(monoDc);
  if (mono) DeleteObject(mono);
  if (!made) return false;
  // The picture's magenta turns white.
  return BitBlt(out.pictureDc, 0, 0, out.width, out.height, out.maskDc, 0, 0, MERGEPAINT) != FALSE;
}

// Skips what was never made and resets the record, so it works on a failed load and does nothing
// when called twice.
void CBitmapCtrl::FreeImage(LoadedPicture& picture) {
  // The contexts first: a bitmap selected into one cannot be deleted.
  if (picture.pictureDc) DeleteDC(picture.pictureDc);
  if (picture.maskDc) DeleteDC(picture.maskDc);
  if (picture.picture) DeleteObject(picture.picture);
  if (picture.mask) DeleteObject(picture.mask);
  picture = LoadedPicture{};
}

// Runs at every Refresh and acts only once. A second installation would store ControlWindowProc as
// its own predecessor, and passing a message on would then never end.
void CBitmapCtrl::Subclass() {
  if (m_previous || !m_window) return;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  // Stored as the CCtrlBase part of the object, so it may only be read back as that type.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
}

// To be called once per WM_PAINT: BeginPaint marks the area as painted, and a second call would
// find nothing left to draw into. That is why mixed pictures are all collected first.
void CBitmapCtrl::Paint(const std::vector<ImageRecord>& images) {
  if (!m_window) return;
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(m_window, &paint);
  if (!dc) return;
  DrawImages(dc, images);
  EndPaint(m_window, &paint);
}

void CBitmapCtrl::AddImage(uint32_t number, int32_t x, int32_t y) {
  m_images.push_back(ImageRecord{number, x, y, 1});
  Paint(m_images);
}

// Composes the pictures in a memory image and copies it to the window in one go, so the window
// never shows a half-drawn state. When no size could be found, width or height stays 0, no image
// is made and nothing is drawn.
void CBitmapCtrl::DrawImages(HDC dc, const std::vector<ImageRecord>& images) {
  int width = 0;
  int height = 0;
  const bool mixed = GetDrawSize(width, height);
  const HDC memory = CreateCompatibleDC(dc);
  // Made for the window's context, since one made for the new memory context would be monochrome.
  const HBITMAP image = memory && width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  const HGDIOBJ old = image ? SelectObject(memory, image) : nullptr;
  if (old) {
    // A single picture is composed at its own size but covers its scaled size on screen. At 144
    // dpi a 100 x 50 picture lies over a 150 x 75 part of the background, which is shrunk to 100 x
    // 50 here and stretched back with the picture by Blit.
    const bool prepared = mixed ? PrepareBackground(memory, width, height)
                                : PrepareBackground(memory, ScaleX(width), ScaleY(height));
    if (prepared) {
      for (const ImageRecord& record : images) {
        LoadedPicture picture;
        if (LoadTransparentImage(FindBitmapModule(record.number), record.number, picture)) {
          // Combining with the mask by OR turns the picture's area white and leaves the background
          // at the magenta places. The AND with the picture then puts its colours into the white
          // area, and its white places keep the background. The order cannot be swapped.
          BitBlt(memory, record.x, record.y, picture.width, picture.height, picture.maskDc, 0, 0, SRCPAINT);
          BitBlt(memory, record.x, record.y, picture.width, picture.height, picture.pictureDc, 0, 0, SRCAND);
          if (!mixed) {
            // GetImageRect uses this size to let the window grow; a mixed feature keeps the
            // window's own size instead.
            m_drawnWidth = ScaleX(picture.width);
            m_drawnHeight = ScaleY(picture.height);
          }
        }
        FreeImage(picture);
      }
      Blit(dc, mixed ? width : ScaleX(width), mixed ? height : ScaleY(height), memory, width, height);
    }
    // The image has to leave the context before it can be deleted.
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  if (image) DeleteObject(image);
}

// Resource numbers have 16 bits; without the upper limit 65537 would be cut to 1 and load another
// picture. The caller owns the bitmap and deletes it.
HBITMAP CBitmapCtrl::LoadBitmap(HMODULE module, uint32_t number) {
  if (!module || number == 0 || number > 0xFFFF) return nullptr;
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(number)), IMAGE_BITMAP, 0, 0, 0));
}

void CBitmapCtrl::PrepareDisplay() {}

// The selected option's picture when the feature has options, else the feature's own; 0 when the
// attribute is missing or malformed.
uint32_t CBitmapCtrl::GetBitmapNumber() {
  std::vector<std::string> values;
  HRESULT hr = E_FAIL;
  CDspInfo* info = GetDspInfo();
  if (info && info->GetOptionCount() > 0) {
    hr = m_dataMgr->GetOptionAttribute(GetFeatureName(), info->GetOptionName(info->GetSelectedIndex()), kBitmap,
                                       values);
  } else {
    hr = m_dataMgr->GetFeatureAttribute(GetFeatureName(), kBitmap, values);
  }
  return NumberOf(hr, values);
}

// Records are drawn in the order of the options, so a later one covers an earlier one. A missing
// offset counts as 0, and an option without a picture number adds a record that draws nothing.
bool CBitmapCtrl::LoadMixedImages() {
  CDspInfo* info = GetDspInfo();
  const std::string feature = GetFeatureName();
  const uint32_t count = info ? info->GetOptionCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The options in state 7 are the ones laid over each other.
    if (info->GetOptionState(i) != kOptionStateHidden) continue;
    const std::string& option = info->GetOptionName(i);
    std::vector<std::string> bitmap, x, y;
    const HRESULT hb = m_dataMgr->GetOptionAttribute(feature, option, kBitmap, bitmap);
    const HRESULT hx = m_dataMgr->GetOptionAttribute(feature, option, kXOffset, x);
    const HRESULT hy = m_dataMgr->GetOptionAttribute(feature, option, kYOffset, y);
    m_images.push_back(ImageRecord{NumberOf(hb, bitmap), FirstNumber(hx, x), FirstNumber(hy, y), 1});
  }
  Paint(m_images);
  return true;
}

// Copies what the window shows at this moment, so it has to run before the new picture is blitted.
// The capture held before is given up first; if a step fails nothing is held, and a later painting
// tries again.
bool CBitmapCtrl::CaptureBackground(int width, int height) {
  const HDC window = GetDC(m_window);
  if (!window) return false;
  FreeBackground();
  m_backgroundDc = CreateCompatibleDC(window);
  m_backgroundBitmap = m_backgroundDc ? CreateCompatibleBitmap(window, width, height) : nullptr;
  m_backgroundOld = m_backgroundBitmap ? SelectObject(m_backgroundDc, m_backgroundBitmap) : nullptr;
  const bool taken = m_backgroundOld && BitBlt(m_backgroundDc, 0, 0, width, height, window, 0, 0, SRCCOPY);
  ReleaseDC(m_window, window);
  if (!taken) {
    FreeBackground();
    return false;
  }
  m_backgroundSize = SIZE{width, height};
  return true;
}

// Fills the memory image with the background before any picture is laid on it. The caller must
// have selected its image into `memory` already, because the size is read from there.
bool CBitmapCtrl::PrepareBackground(HDC memory, int width, int height) {
  if (width <= 0 || height <= 0 || !m_window) return false;
  if (IsImageMixed()) {
    // A mixed feature takes its background once and keeps it for all later paintings.
    if (!m_backgroundDc) {
      RECT client{};
      GetClientRect(m_window, &client);
      if (!CaptureBackground(client.right - client.left, client.bottom - client.top)) return false;
    }
  } else {
    RECT wanted{};
    GetImageRect(wanted);
    const LONG wantedWidth = wanted.right - wanted.left;
    const LONG wantedHeight = wanted.bottom - wanted.top;
    // A new capture is made only when the kept one is too small on either axis, and it covers the
    // larger of both: 32 x 48 kept and 40 x 40 wanted gives 40 x 48.
    if (!m_backgroundDc || m_backgroundSize.cx < wantedWidth || m_backgroundSize.cy < wantedHeight) {
      if (!CaptureBackground(std::max<LONG>(m_backgroundSize.cx, wantedWidth),
                             std::max<LONG>(m_backgroundSize.cy, wantedHeight))) {
        return false;
      }
    }
  }
  // The memory image gets the `width` x `height` part of the background;
  // when it is smaller (a single picture at more than 96 dpi, which Blit
  // stretches afterwards) the part is shrunk to it, so that it lies where
  // it was once stretched.
  BITMAP info{};
  const auto image = static_cast<HBITMAP>(GetCurrentObject(memory, OBJ_BITMAP));
  if (!image || GetObjectW(image, sizeof info, &info) != static_cast<int>(sizeof info)) return false;
  if (info.bmWidth == width && info.bmHeight == height) {
    return BitBlt(memory, 0, 0, width, height, m_backgroundDc, 0, 0, SRCCOPY) != FALSE;
  }
  return StretchBlt(memory, 0, 0, info.bmWidth, info.bmHeight, m_backgroundDc, 0, 0, width, height, SRCCOPY) !=
         FALSE;
}

// Tries the module named first in the "*Bitmap:" values, then the "Layout" resource module when
// none is named or the named one does not load. Unlike the number, the name is used however many
// values there are.
HMODULE CBitmapCtrl::FindBitmapModule(uint32_t number) {
  if (number == 0 || number > 0xFFFF) return nullptr;
  std::vector<std::string> values;
  HRESULT hr = E_FAIL;
  CDspInfo* info = GetDspInfo();
  if (info && info->GetOptionCount() > 0) {
    hr = m_dataMgr->GetOptionAttribute(GetFeatureName(), info->GetOptionName(info->GetSelectedIndex()), kBitmap,
                                       values);
  } else {
    hr = m_dataMgr->GetFeatureAttribute(GetFeatureName(), kBitmap, values);
  }
  if (SUCCEEDED(hr) && !values.empty() && !values[0].empty()) {
    if (HMODULE module = m_dataMgr->LoadResourceModule(Kppf::Utf8ToWide(values[0]), number, RT_BITMAP, 0)) {
      return module;
    }
  }
  std::u16string layout;
  if (!m_dataMgr->GetResourceDllName("Layout", layout)) return nullptr;
  return m_dataMgr->LoadResourceModule(layout, number, RT_BITMAP, 0);
}

void CBitmapCtrl::ClearImages() { m_images.clear(); }

// Only the exact spelling "True" counts. The attribute is read at each call, so the answer is not
// kept between the steps of one painting.
bool CBitmapCtrl::IsImageMixed() {
  std::vector<std::string> values;
  return SUCCEEDED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kImageMixed, values)) && !values.empty() &&
         values[0] == "True";
}

// The result says whether the feature is mixed, not whether a size was found: the numbers keep the
// caller's values when a single picture cannot be measured.
bool CBitmapCtrl::GetDrawSize(int& width, int& height) {
  if (IsImageMixed()) {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
  }
  RECT size{};
  if (GetImageSize(size)) {
    width = size.right;
    height = size.bottom;
  }
  return false;
}

int CBitmapCtrl::ScaleX(int value) { return Scale(value, m_scaleX); }
int CBitmapCtrl::ScaleY(int value) { return Scale(value, m_scaleY); }

// Loads the picture only to measure it and deletes it before looking at the outcome. The size is
// in the picture's own pixels, unscaled, with left and top at 0.
bool CBitmapCtrl::GetImageSize(RECT& rect) {
  const uint32_t number = GetBitmapNumber();
  const HBITMAP bitmap = LoadBitmap(FindBitmapModule(number), number);
  if (!bitmap) return false;
  BITMAP info{};
  const bool read = GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info);
  DeleteObject(bitmap);
  if (!read) return false;
  rect = RECT{0, 0, info.bmWidth, info.bmHeight};
  return true;
}

// Mixed pictures are copied one to one; a single one is stretched from its own size to the width
// and height that the caller has scaled already.
void CBitmapCtrl::Blit(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight) {
  if (IsImageMixed()) {
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
  } else {
    StretchBlt(dc, 0, 0, width, height, source, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  }
}

// ---------------------------------------------------------------- click pictures

LRESULT CClickBitmap::InitDisplay(CMsgInfo* message) {
  if (m_window) {
    // With CS_DBLCLKS the second of two quick clicks would arrive as WM_LBUTTONDBLCLK, which
    // WindowProc does not handle; without it each press is a WM_LBUTTONDOWN. The style belongs to
    // the window class, so other windows of that class in the process are affected too.
    const ULONG_PTR style = GetClassLongPtrW(m_window, GCL_STYLE);
    SetClassLongPtrW(m_window, GCL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<ULONG_PTR>(CS_DBLCLKS)));
  }
  return Refresh(message);
}

// Returning 1 for WM_SETCURSOR keeps the default handling from replacing the hand again. A click
// that OnClick answers with 0 goes on to the control's former procedure.
LRESULT CClickBitmap::WindowProc(CMsgInfo& message) {
  switch (message.GetMessage()) {
    case WM_SETCURSOR:
      SetHandCursor();
      return 1;
    case WM_LBUTTONDOWN:
      if (OnClick(message) != 0) return 1;
      break;
    default: break;
  }
  return CBitmapCtrl::WindowProc(message);
}

// A disabled or hidden picture leaves the cursor as it is, though the message still counts as
// handled.
LRESULT CClickBitmap::SetHandCursor() {
  if (m_window && IsWindowEnabled(m_window) && IsWindowVisible(m_window)) SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

// A plain click picture swallows the click; the derived classes give it a meaning.
LRESULT CClickBitmap::OnClick(CMsgInfo&) { return 1; }

// Clears the mark before the redraw is requested, so one click forces one redraw and not one at
// every later Refresh.
bool CSelectOptionBitmap::Invalidate() {
  m_clicked = false;
  return CBitmapCtrl::Invalidate();
}

// The click has already changed the selection in the display info, so the next sync may find
// nothing new; the mark makes sure that the new picture is drawn all the same.
bool CSelectOptionBitmap::NeedsRedraw(uint32_t flags, bool synced) {
  return CBitmapCtrl::NeedsRedraw(flags, synced) || m_clicked;
}

LRESULT CSelectOptionBitmap::OnClick(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  // The next index is not passed on as it is: CountVisibleOptions turns it into the position that
  // SelectIndex takes. When the selection is refused, nothing is marked and no refresh is posted.
  const uint32_t next = info->NextSelectableIndex();
  if (info->SelectIndex(&creator, info->CountVisibleOptions(next))) {
    m_clicked = true;
    message.PostRefresh();
  }
  return 1;
}

// Only "OpenDialog" followed by a dialog name does something. The refresh is posted after
// OpenDialog returns, and also for other actions, as long as the attribute can be read.
LRESULT CActionBitmap::OnClick(CMsgInfo& message) {
  std::vector<std::string> values;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kAction, values))) {
    if (values.size() >= 2 && values[0] == "OpenDialog") OpenDialog(values[1]);
    message.PostRefresh();
  }
  return 1;
}

// The action is looked at first, so a feature with both an action of exactly two values and
// options opens its dialog instead of stepping through the options. An unbound name, or a feature
// with neither, gets the plain picture. The pointer is empty when memory runs out.
std::unique_ptr<CCtrlBase> CreateClickBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name) {
  std::string feature;
  std::vector<std::string> action, options;
  const bool bound = dataMgr->GetFeature(name, feature);
  if (bound && SUCCEEDED(dataMgr->GetFeatureAttribute(feature, kAction, action)) && action.size() == 2) {
    return std::unique_ptr<CCtrlBase>(new (std::nothrow) CActionBitmap(owner, dataMgr, dialog, name));
  }
  if (bound && SUCCEEDED(dataMgr->EnumOptions(feature, options, 0)) && !options.empty()) {
    return std::unique_ptr<CCtrlBase>(new (std::nothrow) CSelectOptionBitmap(owner, dataMgr, dialog, name));
  }
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) CClickBitmap(owner, dataMgr, dialog, name));
}

}  // namespace sheetui
