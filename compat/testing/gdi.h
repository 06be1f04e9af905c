// How tests and the host see the screen of the headless window manager
// (compat/gdi.h, compat/icon.h): each System keeps one DisplayDevice
// (System::display()) with the display's settings, the GDI objects made on
// it (device contexts, fonts, brushes, bitmaps, icons, cursors), the current
// cursor, the pixel surfaces of windows, and a record of what was drawn:
// icons, text and filled rectangles, as calls.
//
// The objects belong to the System that was current when they were made;
// a handle made under one System names nothing under another.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/light_mutex.h"
#include "compat/wingdi.h"

namespace compat {

// The display, as GetDeviceCaps, GetSystemMetrics and MapDialogRect see it.
struct DisplaySettings {
  int dpiX = 96;  // LOGPIXELSX
  int dpiY = 96;  // LOGPIXELSY
  int screenWidth = 1920;
  int screenHeight = 1080;
  // The most pixels a bitmap made on the display may have (0: the
  // stand-in's own bound); a test's way to a bitmap that cannot be made.
  int64_t maxBitmapPixels = 0;
};

// What an icon or cursor handle was loaded from.
struct IconSource {
  HMODULE module = nullptr;  // null: one of the system's own
  WORD id = 0;               // the resource id; 0 for a named resource
  std::u16string name;       // a named resource, upper-cased
  int cx = 0;
  int cy = 0;
  bool cursor = false;
  bool shared = false;  // LR_SHARED, LoadIconW, LoadCursorW: never destroyed
};

// Pixels of a bitmap or a window's surface: width x height colours (RGB,
// COLORREF order), the top row first. A one-bit bitmap holds only black
// (0) and white (0xFFFFFF).
// The GDI functions write a surface's pixels outside the display's lock:
// a surface is drawn by one thread at a time, as a window is painted by its
// own thread.
struct PixelSurface {
  int width = 0;
  int height = 0;
  bool mono = false;
  std::vector<COLORREF> pixels;
  // Operations that wrote into it (BitBlt, StretchBlt, FillRect): a test
  // sees whether a picture reached a window in one step.
  uint64_t writes = 0;
  // A window's surface (not a bitmap).
  bool window = false;
  // The bitmap resources (their ids) these pixels were composed from, in
  // the order they came: a bitmap of LoadImageW holds its own id; a
  // transfer hands the source's on (a copy over the whole of a bitmap
  // replaces its list, anything else adds to it), and into a window
  // replaces the window's, so a window tells the pictures of the last
  // composition copied into it. A window's pixels read back hand none on
  // (they are what is behind), and a fill over the whole surface clears
  // the list.
  std::vector<uint32_t> pictures;
  // The size the last transfer into it asked for (before clipping).
  int drawnWidth = 0;
  int drawnHeight = 0;

  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A device context's current position, path and world transform
// (compat/gdi_path.h); shared by the copies of its record.
struct DcGeometry;

// One GDI object. Stock objects (GetStockObject, GetSysColorBrush) and
// shared icons are never deleted and not counted as live.
struct GdiObject {
  enum class Kind { DeviceContext, Font, Brush, Icon, Bitmap, Palette, Pen };
  Kind kind = Kind::Font;
  bool stock = false;
  LOGFONTW font{};         // Font
  COLORREF color = 0;      // Brush
  bool hollow = false;     // Brush: NULL_BRUSH
  IconSource icon;         // Icon (a cursor too)
  HWND window = nullptr;   // DeviceContext: null for the screen
  bool memory = false;     // DeviceContext: CreateCompatibleDC
  bool printer = false;    // DeviceContext: a printer DC or information context (compat/printer_dc.h)
  std::u16string printerName;  // DeviceContext: its printer, whose device fonts it lists
  HGDIOBJ selectedBitmap = nullptr;  // DeviceContext: a memory one's
  std::shared_ptr<PixelSurface> bitmap;  // Bitmap: its pixels
  HGDIOBJ selectedFont = nullptr;   // DeviceContext
  HGDIOBJ selectedBrush = nullptr;  // DeviceContext
  COLORREF textColor = 0;           // DeviceContext: SetTextColor, black at first
  COLORREF backColor = 0xFFFFFF;    // DeviceContext: SetBkColor, white at first
  int backMode = OPAQUE;            // DeviceContext: SetBkMode
  // Device-independent bitmaps and palettes (compat/gdi_dib.h).
  int paletteEntries = 0;            // Palette
  HGDIOBJ selectedPalette = nullptr; // DeviceContext: null is the default palette
  int stretchMode = 1;               // DeviceContext: SetStretchBltMode, BLACKONWHITE at first
  POINT brushOrigin{};               // DeviceContext: SetBrushOrgEx
  // Pens, paths and world transforms (compat/gdi_path.h).
  int penStyle = 0;                 // Pen: PS_SOLID, PS_DASH, PS_NULL
  int penWidth = 1;                 // Pen: in device pixels, 0 drawn as 1
  HGDIOBJ selectedPen = nullptr;    // DeviceContext: null is the black pen
  COLORREF dcBrushColor = 0xFFFFFF; // DeviceContext: SetDCBrushColor
  COLORREF dcPenColor = 0;          // DeviceContext: SetDCPenColor
  int polyFillMode = 1;             // DeviceContext: ALTERNATE
  std::shared_ptr<DcGeometry> geometry;  // DeviceContext: made on first use
  // The state a drawing sets (compat/gdi.h: SaveDC ...).
  int mapMode = 1;                  // DeviceContext: MM_TEXT
  UINT textAlign = 0;               // DeviceContext: TA_LEFT | TA_TOP
  int rop2 = 13;                    // DeviceContext: R2_COPYPEN
  POINT viewportOrigin{};           // DeviceContext
  // DeviceContext: the states SaveDC pushed, the last on top.
  std::shared_ptr<std::vector<GdiObject>> savedStates;
};

// One GDI call on a printer DC, in the order they came: the function's name
// ("SaveDC", "TextOutW", "ExtEscape", ...), its number arguments in the
// order it takes them (handles as their numbers, a COLORREF as its value,
// points as x then y), the text of TextOutW and DrawTextW, and the bytes
// behind a pointer: the input of ExtEscape, the BITMAPINFO (header and
// colour table) and then the rows of StretchDIBits (the rows only while
// they are at most kMaxRecordedDibRows bytes: a page-sized picture is not
// copied into the record). `answer` is what the call answered.
inline constexpr size_t kMaxRecordedDibRows = 4u << 20;
// The record keeps the latest calls, at most this many.
inline constexpr size_t kMaxRecordedPrinterDcCalls = 200000;
struct PrinterDcCall {
  HDC dc = nullptr;
  std::string name;
  std::vector<int64_t> values;
  std::u16string text;
  std::vector<BYTE> data;
  size_t infoSize = 0;  // StretchDIBits: the bytes of `data` that are the BITMAPINFO
  int64_t answer = 0;
};

// One DrawIconEx or DrawIcon call.
struct IconDrawing {
  HWND window = nullptr;  // of the device context; null for the screen
  HDC dc = nullptr;
  HICON icon = nullptr;
  IconSource source;
  int x = 0;
  int y = 0;
  int cx = 0;  // the size drawn
  int cy = 0;
  UINT flags = 0;
};

// One DrawTextW call that drew (DT_CALCRECT only measures).
struct TextDrawing {
  HWND window = nullptr;
  HDC dc = nullptr;
  std::u16string text;
  RECT rect{};
  UINT format = 0;
  HGDIOBJ font = nullptr;
  COLORREF textColor = 0;  // the context's text colour and background mode
  int backMode = OPAQUE;
};

// One FillRect call.
struct RectFill {
  HWND window = nullptr;
  HDC dc = nullptr;
  RECT rect{};
  COLORREF color = 0;  // the brush's
};

// One face of an installed font family: what EnumFontFamiliesW reports of
// it (ENUMLOGFONTW) beside the family's name, type and character set.
struct InstalledFontFace {
  std::u16string fullName;  // "Arial Bold"
  std::u16string style = u"Regular";
  LONG weight = FW_NORMAL;
  bool italic = false;
};

// One installed font family that EnumFontFamiliesW reports.
struct InstalledFontFamily {
  std::u16string name;
  DWORD fontType = TRUETYPE_FONTTYPE;
  BYTE charSet = 0;  // ANSI_CHARSET
  BYTE pitchAndFamily = 0x22;  // VARIABLE_PITCH | FF_SWISS
  LONG weight = FW_NORMAL;
  DWORD ntmFlags = 0;  // NEWTEXTMETRICW::ntmFlags (NTM_PS_OPENTYPE)
  // Its faces in order; none: one face of the family's name and weight,
  // style "Regular".
  std::vector<InstalledFontFace> faces = {};
};

// The families a new System's screen has installed: a few TrueType
// families, each with its faces ("Arial", "Courier New", "Segoe UI",
// "Times New Roman").
KP_API std::vector<InstalledFontFamily> DefaultFontFamilies();

// One System's screen; thread-safe.
class KP_API DisplayDevice {
 public:
  DisplaySettings settings() const;
  void setSettings(const DisplaySettings& settings);
  // LOGPIXELSX and LOGPIXELSY at once (96 by default; 144 is 150 %).
  void setDpi(int dpiX, int dpiY);

  // Objects made and not deleted yet (stock objects and shared icons not
  // counted): a test checks that every font it made is deleted.
  size_t LiveFonts() const;
  size_t LiveBrushes() const;
  size_t LiveDeviceContexts() const;
  size_t LiveIcons() const;  // cursors included

  // The installed font families (DefaultFontFamilies unless set), and
  // whether every EnumFontFamiliesW fails (answers 0) instead.
  std::vector<InstalledFontFamily> fontFamilies() const;
  void setFontFamilies(std::vector<InstalledFontFamily> families);
  bool fontEnumerationFails() const;
  void setFontEnumerationFails(bool fails);

  size_t LiveBitmaps() const;
  size_t LivePens() const;

  // A copy of the window's surface (empty, 0 x 0, before its first device
  // context), and of a bitmap's pixels (empty for a handle that is none).
  PixelSurface WindowSurface(HWND window) const;
  PixelSurface BitmapPixels(HGDIOBJ bitmap) const;
  // The window's surface with the surfaces of its visible descendants
  // drawn over it at their places, in creation order (children over their
  // parent): what a person would see of the window. A descendant without a
  // surface (never drawn) shows its parent's pixels.
  PixelSurface ComposedSurface(HWND window) const;
  // Used by the GDI functions: the window's surface, made white or resized
  // to `width` x `height` first.
  std::shared_ptr<PixelSurface> SurfaceOf(HWND window, int width, int height);

  std::vector<IconDrawing> IconsDrawn() const;
  std::vector<TextDrawing> TextsDrawn() const;
  std::vector<RectFill> FillsDrawn() const;
  void ClearDrawn();

  // Used by the GDI functions.
  HGDIOBJ Add(GdiObject object);
  std::optional<GdiObject> Get(HGDIOBJ handle) const;
  // Hands the object to `visit` where it lies, under the display's lock
  // (`visit` calls nothing of the display): what Get copies, without the
  // copy. False when there is none.
  template <class Visit>
  bool With(HGDIOBJ handle, Visit&& visit) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return false;
    visit(it->second);
    return true;
  }
  // The same for a change in place: what a Get and a Put do, at once.
  template <class Change>
  bool Changing(HGDIOBJ handle, Change&& change) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return false;
    change(it->second);
    return true;
  }
  // Replaces an object that exists; false when there is none.
  bool Put(HGDIOBJ handle, const GdiObject& object);
  bool Remove(HGDIOBJ handle);
  // Whether a live device context has `object` selected.
  bool IsSelected(HGDIOBJ object) const;
  // The stock object `index` (made on first use) or the shared icon of
  // `key`, made by `make` the first time.
  HGDIOBJ Stock(int index, GdiObject (*make)(int index, const DisplaySettings&));
  HICON SharedIcon(const IconSource& key);
  void AddSharedIcon(const IconSource& key, HICON icon);
  HCURSOR cursor() const;
  HCURSOR setCursor(HCURSOR cursor);
  // The pointer's place on the screen (GetCursorPos; 0, 0 at the start;
  // the scripted user's mouse actions move it) and the keys and mouse
  // buttons held down (GetKeyState): what a test's user does with the
  // mouse, set before the messages that report it.
  POINT cursorPos() const;
  void setCursorPos(POINT point);
  bool keyDown(int key) const;
  void setKeyDown(int key, bool down);
  void RecordIcon(IconDrawing drawing);
  void RecordText(TextDrawing drawing);
  void RecordFill(RectFill fill);
  // The latest calls on printer DCs (ClearDrawn forgets them too).
  std::vector<PrinterDcCall> PrinterDcCalls() const;
  void RecordPrinterDcCall(PrinterDcCall call);

 private:
  size_t CountLive(GdiObject::Kind kind) const;

  mutable LightMutex mutex_;
  DisplaySettings settings_;
  std::map<HGDIOBJ, GdiObject> objects_;
  std::map<int, HGDIOBJ> stock_;
  std::map<HWND, std::shared_ptr<PixelSurface>> surfaces_;
  std::map<std::u16string, HICON> sharedIcons_;
  HCURSOR cursor_ = nullptr;
  POINT cursorPos_{0, 0};
  std::set<int> keysDown_;
  // Deques: a long run records a lot, and appending moves nothing recorded.
  std::deque<IconDrawing> iconsDrawn_;
  std::deque<TextDrawing> textsDrawn_;
  std::deque<RectFill> fillsDrawn_;
  std::deque<PrinterDcCall> printerDcCalls_;
  std::vector<InstalledFontFamily> fontFamilies_ = DefaultFontFamilies();
  bool fontEnumerationFails_ = false;
};

}  // namespace compat
