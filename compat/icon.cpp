/*
 * Implements loading, destroying, drawing and selecting of icons, cursors and bitmaps on top of
 * the current system's display, which owns the handles. Icon loads go through one helper that
 * checks that the source exists, fills in the size and registers an object holding only that
 * description; bitmap loads go through another that decodes real pixels and scales them if asked.
 * Drawing and destroying first look the handle up and check its kind, and a drawing ends as a
 * record in the display. Failures are reported through the last error, so nothing may reset it
 * between the failing call and the return.
 */
#include "compat/icon.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "compat/codepage.h"
#include "compat/gdi.h"
#include "compat/gdi_pixels.h"
#include "compat/resource.h"
#include "compat/system_metrics.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"

namespace {

using compat::DisplayDevice;
using compat::GdiObject;
using compat::IconSource;

DisplayDevice& Display() { return compat::System::Current().display(); }

bool IsSystemIcon(WORD id) { return id >= 32512 && id <= 32518; }

// The cursor ids form two ranges with a hole at 32647, so an id inside the second range is not
// enough by itself.
bool IsSystemCursor(WORD id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651 && id != 32647);
}

// Loads an icon or cursor as LoadImageW does; null with the last error set.
HANDLE Load(HINSTANCE instance, LPCWSTR name, bool cursor, int cx, int cy, bool shared) {
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  IconSource source;
  source.module = instance;
  source.cursor = cursor;
  if (IS_INTRESOURCE(name)) {
    source.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  } else {
    // Upper-casing makes "Warning" and "warning" the same source, so a shared load of either
    // spelling finds the same handle.
    source.name = compat::UpcaseText(name);
  }
  // The resource is only looked up to prove that it exists, and FindResourceW leaves the error for
  // the caller. Without a module only numeric system ids count; a text name leaves the id at 0 and
  // is refused here.
  if (instance) {
    if (!FindResourceW(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON)) return nullptr;
  } else if (source.id == 0 || !(cursor ? IsSystemCursor(source.id) : IsSystemIcon(source.id))) {
    return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  }
  // The size is settled before the shared lookup because it is part of what is compared: asking
  // for 0 by 0 and for the default size by number must meet in the same shared icon.
  source.cx = cx > 0 ? cx : GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
  source.cy = cy > 0 ? cy : GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
  source.shared = shared;
  if (shared) {
    if (HICON icon = Display().SharedIcon(source)) return icon;
  }
  GdiObject o;
  o.kind = GdiObject::Kind::Icon;
  o.icon = source;
  const auto icon = static_cast<HICON>(Display().Add(o));
  if (shared) {
    Display().AddSharedIcon(source, icon);
    // Two threads may load the same shared icon at once: the one the
    // display kept is the answer.
    const HICON kept = Display().SharedIcon(source);
    // The loser of the race takes its own handle back out, so no unreachable icon stays in the
    // display.
    if (kept != icon) Display().Remove(icon);
    return kept;
  }
  return icon;
}

// A bitmap resource as LoadImageW loads it; null with the last error set.
HANDLE LoadBitmapResource(HINSTANCE instance, LPCWSTR name, int cx, int cy, bool fromFile) {
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::optional<compat::PixelSurface> pixels;
  if (fromFile) {
    // A failed read returns at once, keeping the error that the file reader set.
    pixels = compat::ReadBitmapFile(name);
    if (!pixels) return nullptr;
  } else {
    if (!instance) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
    const HRSRC found = FindResourceW(instance, name, RT_BITMAP);
    if (!found) return nullptr;
    const HGLOBAL data = LoadResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(data));
    const DWORD size = SizeofResource(instance, found);
    pixels = compat::DecodeBitmapPayload(bytes, size);
    if (!pixels) return SetLastError(ERROR_INVALID_DATA), nullptr;
  }
  // A side given as 0 or less keeps the bitmap's own length, so 20 by 0 on a 10 by 10 bitmap gives
  // 20 by 10, not a proportional resize.
  if ((cx > 0 && cx != pixels->width) || (cy > 0 && cy != pixels->height)) {
    const int width = cx > 0 ? cx : pixels->width;
    const int height = cy > 0 ? cy : pixels->height;
    // The product is taken in 64 bits so that it can't overflow before the check. The limit is
    // 67,108,864 pixels: 8192 by 8192 still passes, one more column does not.
    if (static_cast<int64_t>(width) * height > (int64_t{1} << 26)) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    compat::PixelSurface scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Nearest-neighbour sampling at the centre of the target row. From 2 rows to 4, y = 0, 1, 2,
      // 3 gives 2/8, 6/8, 10/8, 14/8, so rows 0, 0, 1, 1. The result stays below the source height
      // because 2y + 1 is less than twice the target height.
      const int sy = static_cast<int>(((2 * static_cast<int64_t>(y) + 1) * pixels->height) / (2 * static_cast<int64_t>(height)));
      for (int x = 0; x < width; ++x) {
        const int sx = static_cast<int>(((2 * static_cast<int64_t>(x) + 1) * pixels->width) / (2 * static_cast<int64_t>(width)));
        scaled.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixels->at(sx, sy);
      }
    }
    pixels = std::move(scaled);
  }
  // A numeric resource id is noted with the pixels, after scaling, since scaling replaces the
  // whole surface; files and named resources add no id.
  if (!fromFile && IS_INTRESOURCE(name)) pixels->pictures.push_back(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
  return compat::AddBitmap(std::move(*pixels));
}

// Looks up a handle that must be an icon or a cursor, which share one object kind; a dead handle
// and one of another kind get the same error.
std::optional<GdiObject> IconOf(HICON icon) {
  std::optional<GdiObject> o = Display().Get(icon);
  if (!o || o->kind != GdiObject::Kind::Icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return std::nullopt;
  }
  return o;
}

}  // namespace

extern "C" {

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // Bitmaps are handled first because they alone may come from a file; the next line refuses that
  // flag for the other types.
  if (type == IMAGE_BITMAP) return LoadBitmapResource(instance, name, cx, cy, (flags & LR_LOADFROMFILE) != 0);
  if (flags & LR_LOADFROMFILE) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
  switch (type) {
    case IMAGE_ICON: return Load(instance, name, false, cx, cy, (flags & LR_SHARED) != 0);
    case IMAGE_CURSOR: return Load(instance, name, true, cx, cy, (flags & LR_SHARED) != 0);
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadBitmapResource(instance, name, 0, 0, false));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(Load(instance, name, false, 0, 0, true));
}

HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon) {
  if (!icon) return E_INVALIDARG;
  *icon = static_cast<HICON>(Load(instance, name, false, cx, cy, false));
  if (*icon) return S_OK;
  // An error of 0 would turn into S_OK, so a failure without a last error is reported as E_FAIL
  // instead.
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(Load(instance, name, true, 0, 0, true));
}

BOOL DestroyIcon(HICON icon) {
  const std::optional<GdiObject> o = IconOf(icon);
  if (!o) return FALSE;
  // Callers may destroy a shared handle without harm: it reports success and the handle remains
  // valid for its other holders.
  if (o->icon.shared) return TRUE;
  // The display must let go of the cursor before the handle is removed, or GetCursor would go on
  // answering a dead handle.
  if (Display().cursor() == icon) Display().setCursor(nullptr);
  return Display().Remove(icon) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  const std::optional<GdiObject> o = IconOf(icon);
  if (!o) return FALSE;
  const std::optional<GdiObject> context = Display().Get(dc);
  if (!context || context->kind != GdiObject::Kind::DeviceContext) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  compat::IconDrawing drawing;
  drawing.window = context->window;
  drawing.dc = dc;
  drawing.icon = icon;
  drawing.source = o->icon;
  drawing.x = x;
  drawing.y = y;
  // A size above 0 wins; otherwise the flag picks the system's icon size, and without it the size
  // the icon was loaded at. Width and height are chosen separately.
  const bool standard = (flags & DI_DEFAULTSIZE) != 0;
  drawing.cx = cx > 0 ? cx : standard ? GetSystemMetrics(SM_CXICON) : o->icon.cx;
  drawing.cy = cy > 0 ? cy : standard ? GetSystemMetrics(SM_CYICON) : o->icon.cy;
  drawing.flags = flags;
  Display().RecordIcon(std::move(drawing));
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
}

HCURSOR SetCursor(HCURSOR cursor) {
  // Null is a valid argument that clears the cursor, so only non-null handles are checked.
  if (cursor && !IconOf(cursor)) return nullptr;
  return Display().setCursor(cursor);
}

HCURSOR GetCursor() { return Display().cursor(); }

}  // extern "C"
