/*
 * Keeps the state of a simulated display behind one mutex: settings, installed fonts, GDI objects
 * by handle, window pixels, cursor, pressed keys and records of what was drawn. Getters hand out
 * copies, so a GDI object is changed by fetching it with Get, editing the copy and storing it with
 * Put. Window surfaces are the exception: SurfaceOf hands out the shared surface itself, while
 * WindowSurface and ComposedSurface return snapshots. Code that needs another locking method or
 * the window functions calls them without holding the mutex.
 */
#include <algorithm>
#include <atomic>
#include <utility>

#include "compat/codepage.h"
#include "compat/testing/gdi.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat {
namespace {

// GDI handles of every System come from one counter, so a handle of one
// System never names an object of another. They sit above the window
// handles and are multiples of 4.
std::atomic<uintptr_t> g_nextHandle{0x400000};

// Builds the text under which a shared icon is stored, so two requests match only when kind,
// module, id, name and size all agree. Cursor 7 of module 0 without a name at 32 by 32 gives
// "C0|7||32|32|". The bars keep neighbouring numbers apart: 1 and 23 would otherwise read like 12
// and 3.
std::u16string IconKey(const IconSource& s) {
  std::u16string key = s.cursor ? u"C" : u"I";
  const auto number = [&key](uintptr_t v) {
    const std::string digits = std::to_string(v);
    key.append(digits.begin(), digits.end());
    key += u'|';
  };
  number(reinterpret_cast<uintptr_t>(s.module));
  number(s.id);
  key += s.name + u'|';
  number(static_cast<uintptr_t>(s.cx));
  number(static_cast<uintptr_t>(s.cy));
  return key;
}

}  // namespace

// Arial has all four combinations of bold and italic, Courier New and Segoe UI only upright faces,
// Times New Roman no bold italic. Arial and Segoe UI leave pitchAndFamily at the struct's own
// default.
std::vector<InstalledFontFamily> DefaultFontFamilies() {
  // Each family's faces as the font files name them.
  const auto face = [](std::u16string fullName, std::u16string style, LONG weight, bool italic) {
    return InstalledFontFace{std::move(fullName), std::move(style), weight, italic};
  };
  InstalledFontFamily arial{u"Arial"};
  arial.faces = {face(u"Arial", u"Regular", FW_NORMAL, false), face(u"Arial Bold", u"Bold", FW_BOLD, false),
                 face(u"Arial Bold Italic", u"Bold Italic", FW_BOLD, true),
                 face(u"Arial Italic", u"Italic", FW_NORMAL, true)};
  InstalledFontFamily courier{u"Courier New"};
  courier.pitchAndFamily = 0x31;  // FIXED_PITCH | FF_MODERN
  courier.faces = {face(u"Courier New", u"Regular", FW_NORMAL, false),
                   face(u"Courier New Bold", u"Bold", FW_BOLD, false)};
  InstalledFontFamily segoe{u"Segoe UI"};
  segoe.faces = {face(u"Segoe UI", u"Regular", FW_NORMAL, false), face(u"Segoe UI Bold", u"Bold", FW_BOLD, false)};
  InstalledFontFamily times{u"Times New Roman"};
  times.pitchAndFamily = 0x12;  // VARIABLE_PITCH | FF_ROMAN
  times.faces = {face(u"Times New Roman", u"Regular", FW_NORMAL, false),
                 face(u"Times New Roman Bold", u"Bold", FW_BOLD, false),
                 face(u"Times New Roman Italic", u"Italic", FW_NORMAL, true)};
  return {arial, courier, segoe, times};
}

DisplaySettings DisplayDevice::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void DisplayDevice::setSettings(const DisplaySettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

void DisplayDevice::setDpi(int dpiX, int dpiY) {
  std::lock_guard lock(mutex_);
  settings_.dpiX = dpiX;
  settings_.dpiY = dpiY;
}

std::vector<InstalledFontFamily> DisplayDevice::fontFamilies() const {
  std::lock_guard lock(mutex_);
  return fontFamilies_;
}

void DisplayDevice::setFontFamilies(std::vector<InstalledFontFamily> families) {
  std::lock_guard lock(mutex_);
  fontFamilies_ = std::move(families);
}

bool DisplayDevice::fontEnumerationFails() const {
  std::lock_guard lock(mutex_);
  return fontEnumerationFails_;
}

void DisplayDevice::setFontEnumerationFails(bool fails) {
  std::lock_guard lock(mutex_);
  fontEnumerationFails_ = fails;
}

// Stock objects and shared icons are left out: under the Windows rules callers do not delete them,
// so counting them would look like a leak.
size_t DisplayDevice::CountLive(GdiObject::Kind kind) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [kind](const auto& entry) {
    const GdiObject& o = entry.second;
    return o.kind == kind && !o.stock && !(kind == GdiObject::Kind::Icon && o.icon.shared);
  }));
}

size_t DisplayDevice::LiveFonts() const { return CountLive(GdiObject::Kind::Font); }
size_t DisplayDevice::LiveBrushes() const { return CountLive(GdiObject::Kind::Brush); }
size_t DisplayDevice::LiveDeviceContexts() const { return CountLive(GdiObject::Kind::DeviceContext); }
size_t DisplayDevice::LiveIcons() const { return CountLive(GdiObject::Kind::Icon); }
size_t DisplayDevice::LiveBitmaps() const { return CountLive(GdiObject::Kind::Bitmap); }
size_t DisplayDevice::LivePens() const { return CountLive(GdiObject::Kind::Pen); }

// Copies the pixels under the lock, so later drawing does not alter the result. A window without a
// surface gives a default, empty one.
PixelSurface DisplayDevice::WindowSurface(HWND window) const {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(window);
  return it == surfaces_.end() ? PixelSurface{} : *it->second;
}

// An unknown handle, an object of another kind and a bitmap without pixels all give an empty
// surface.
PixelSurface DisplayDevice::BitmapPixels(HGDIOBJ bitmap) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(bitmap);
  if (it == objects_.end() || it->second.kind != GdiObject::Kind::Bitmap || !it->second.bitmap) return {};
  return *it->second.bitmap;
}

namespace {

// Draws `part` over `whole` with its top left at (x, y), clipped.
void DrawOver(PixelSurface& whole, const PixelSurface& part, int x, int y) {
  for (int row = 0; row < part.height; ++row) {
    for (int col = 0; col < part.width; ++col) {
      // Tested on signed coordinates, before the casts below could turn a negative one into a huge
      // index. With x = -2 the part's columns 0 and 1 are dropped and column 2 lands in column 0.
      if (!whole.contains(x + col, y + row)) continue;
      // Pixels lie row by row: (3, 2) of a surface 10 wide is index 2 * 10 + 3 = 23.
      whole.pixels[static_cast<size_t>(y + row) * static_cast<size_t>(whole.width) + static_cast<size_t>(x + col)] =
          part.at(col, row);
    }
  }
}

}  // namespace

// Starts from the window's own pixels and copies its visible descendants over them. The mutex is
// taken only inside WindowSurface, for one window at a time, and is free while the window
// functions run.
PixelSurface DisplayDevice::ComposedSurface(HWND window) const {
  PixelSurface out = WindowSurface(window);
  // A window without pixels of its own still needs a canvas for its children, so it becomes white
  // at client size. If GetClientRect fails, the empty surface is the answer.
  if (out.width == 0) {
    RECT client{};
    if (!GetClientRect(window, &client)) return out;
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    out.width = client.right;
    out.height = client.bottom;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFFFFFF);
  }
  // Each visible descendant at its place in `window`'s client area.
  struct Walk {
    // Goes depth first: a child is drawn before its own children, so they end up on top of it.
    static void Children(const DisplayDevice& display, HWND root, HWND parent, PixelSurface& out) {
      for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Skips the whole subtree of a hidden child, even descendants that have WS_VISIBLE
        // themselves.
        if (!(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
        const PixelSurface own = display.WindowSurface(child);
        // Mapped to the root and not to the parent, so nested offsets add up: without borders, a
        // child at (10, 5) holding another at (3, 2) puts that one at (13, 7).
        POINT origin{0, 0};
        MapWindowPoints(child, root, &origin, 1);
        // A child without pixels adds nothing itself, but its children are still visited below.
        if (own.width > 0) DrawOver(out, own, origin.x, origin.y);
        Children(display, root, child, out);
      }
    }
  };
  Walk::Children(*this, window, window, out);
  return out;
}

// Answers the one surface that all holders for this window share, made white on the first request
// and fitted to the asked size on later ones. Negative sizes count as 0, so the casts in the pixel
// count cannot wrap around.
std::shared_ptr<PixelSurface> DisplayDevice::SurfaceOf(HWND window, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::lock_guard lock(mutex_);
  // A reference into the map: a new window gets a null entry here, and filling it below stores the
  // surface for later calls.
  std::shared_ptr<PixelSurface>& surface = surfaces_[window];
  if (!surface) {
    surface = std::make_shared<PixelSurface>();
    surface->window = true;
    surface->width = width;
    surface->height = height;
    surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
  } else if (surface->width != width || surface->height != height) {
    // Going from 4 by 4 to 6 by 3 keeps columns 0 to 3 of rows 0 to 2, makes columns 4 and 5 white
    // and drops row 3. The other fields are carried over one by one; a field left out here would
    // fall back to its default.
    PixelSurface resized;
    resized.width = width;
    resized.height = height;
    resized.writes = surface->writes;
    resized.window = true;
    resized.pictures = surface->pictures;
    resized.drawnWidth = surface->drawnWidth;
    resized.drawnHeight = surface->drawnHeight;
    resized.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
    // Copies the overlap. The move that follows goes into the existing object and does not replace
    // the pointer, so earlier holders of the shared_ptr see the new size too.
    DrawOver(resized, *surface, 0, 0);
    *surface = std::move(resized);
  }
  return surface;
}

std::vector<IconDrawing> DisplayDevice::IconsDrawn() const {
  std::lock_guard lock(mutex_);
  return {iconsDrawn_.begin(), iconsDrawn_.end()};
}

std::vector<TextDrawing> DisplayDevice::TextsDrawn() const {
  std::lock_guard lock(mutex_);
  return {textsDrawn_.begin(), textsDrawn_.end()};
}

std::vector<RectFill> DisplayDevice::FillsDrawn() const {
  std::lock_guard lock(mutex_);
  return {fillsDrawn_.begin(), fillsDrawn_.end()};
}

// Empties the drawing records and the printer calls together; objects, surfaces and the cursor
// stay.
void DisplayDevice::ClearDrawn() {
  std::lock_guard lock(mutex_);
  iconsDrawn_.clear();
  textsDrawn_.clear();
  fillsDrawn_.clear();
  printerDcCalls_.clear();
}

// The counter is atomic, so the handle can be taken before locking. It only moves forward, so the
// handle of a removed object is not given to a new one.
HGDIOBJ DisplayDevice::Add(GdiObject object) {
  const auto handle = reinterpret_cast<HGDIOBJ>(g_nextHandle.fetch_add(4));
  std::lock_guard lock(mutex_);
  objects_[handle] = std::move(object);
  return handle;
}

std::optional<GdiObject> DisplayDevice::Get(HGDIOBJ handle) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

// Replaces the whole object, but only an existing one: a handle removed since Get is not brought
// back.
bool DisplayDevice::Put(HGDIOBJ handle, const GdiObject& object) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  if (it == objects_.end()) return false;
  it->second = object;
  return true;
}

bool DisplayDevice::Remove(HGDIOBJ handle) {
  std::lock_guard lock(mutex_);
  return objects_.erase(handle) > 0;
}

// Scans all objects and compares the five selection slots of the device contexts. A new selectable
// kind needs its slot added here.
bool DisplayDevice::IsSelected(HGDIOBJ object) const {
  std::lock_guard lock(mutex_);
  return std::any_of(objects_.begin(), objects_.end(), [object](const auto& entry) {
    const GdiObject& o = entry.second;
    return o.kind == GdiObject::Kind::DeviceContext &&
           (o.selectedFont == object || o.selectedBrush == object || o.selectedBitmap == object ||
            o.selectedPalette == object || o.selectedPen == object);
  });
}

// Makes a stock object on the first request for its index and answers the same handle from then
// on, so an object made before setDpi keeps what make derived from the old settings. The first
// lock ends before make runs, because settings() takes the mutex itself.
HGDIOBJ DisplayDevice::Stock(int index, GdiObject (*make)(int index, const DisplaySettings&)) {
  {
    std::lock_guard lock(mutex_);
    auto it = stock_.find(index);
    if (it != stock_.end()) return it->second;
  }
  GdiObject object = make(index, settings());
  object.stock = true;
  const auto handle = reinterpret_cast<HGDIOBJ>(g_nextHandle.fetch_add(4));
  std::lock_guard lock(mutex_);
  // Another thread may have made it meanwhile: the first one stays.
  auto [it, added] = stock_.emplace(index, handle);
  // The loser of the race drops its object; its handle number just stays unused.
  if (added) objects_[handle] = std::move(object);
  return it->second;
}

HICON DisplayDevice::SharedIcon(const IconSource& key) {
  std::lock_guard lock(mutex_);
  auto it = sharedIcons_.find(IconKey(key));
  return it == sharedIcons_.end() ? nullptr : it->second;
}

void DisplayDevice::AddSharedIcon(const IconSource& key, HICON icon) {
  std::lock_guard lock(mutex_);
  // An existing entry is left alone, so the first icon stored for a key stays the shared one.
  sharedIcons_.emplace(IconKey(key), icon);
}

HCURSOR DisplayDevice::cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

// Swaps under one lock and answers the previous cursor, so the caller can restore it.
HCURSOR DisplayDevice::setCursor(HCURSOR cursor) {
  std::lock_guard lock(mutex_);
  return std::exchange(cursor_, cursor);
}

POINT DisplayDevice::cursorPos() const {
  std::lock_guard lock(mutex_);
  return cursorPos_;
}

void DisplayDevice::setCursorPos(POINT point) {
  std::lock_guard lock(mutex_);
  cursorPos_ = point;
}

bool DisplayDevice::keyDown(int key) const {
  std::lock_guard lock(mutex_);
  return keysDown_.count(key) != 0;
}

void DisplayDevice::setKeyDown(int key, bool down) {
  std::lock_guard lock(mutex_);
  if (down) {
    keysDown_.insert(key);
  } else {
    keysDown_.erase(key);
  }
}

void DisplayDevice::RecordIcon(IconDrawing drawing) {
  std::lock_guard lock(mutex_);
  iconsDrawn_.push_back(std::move(drawing));
}

void DisplayDevice::RecordText(TextDrawing drawing) {
  std::lock_guard lock(mutex_);
  textsDrawn_.push_back(std::move(drawing));
}

void DisplayDevice::RecordFill(RectFill fill) {
  std::lock_guard lock(mutex_);
  fillsDrawn_.push_back(fill);
}

std::vector<PrinterDcCall> DisplayDevice::PrinterDcCalls() const {
  std::lock_guard lock(mutex_);
  return {printerDcCalls_.begin(), printerDcCalls_.end()};
}

void DisplayDevice::RecordPrinterDcCall(PrinterDcCall call) {
  std::lock_guard lock(mutex_);
  // Drops the oldest call once the limit is reached, so the latest ones are kept.
  if (printerDcCalls_.size() >= kMaxRecordedPrinterDcCalls) printerDcCalls_.pop_front();
  printerDcCalls_.push_back(std::move(call));
}

}  // namespace compat
