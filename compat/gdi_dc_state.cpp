// The saved and set state of device contexts (compat/gdi.h: SaveDC ..
// Polygon) and the record of the calls on printer DCs.
#include <utility>
#include <vector>

#include "compat/gdi.h"
#include "compat/gdi_pixels.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/system.h"

namespace {

using compat::GdiObject;
using compat::PrinterDcCall;

compat::DisplayDevice& Display() { return compat::System::Current().display(); }

// Setters call this for whatever DC they were given. RecordPrinterDcCall drops the calls on DCs
// that are not printers, so callers need no check of their own.
void Record(HDC dc, const char* name, std::vector<int64_t> values, int64_t answer) {
  PrinterDcCall call;
  call.name = name;
  call.values = std::move(values);
  call.answer = answer;
  compat::RecordPrinterDcCall(dc, std::move(call));
}

int64_t Handle(const void* handle) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

// The answer starts out false and only the callback can change it, so a handle for which the
// callback does not run counts as no printer.
bool compat::IsPrinterDc(HDC dc) {
  bool printer = false;
  Display().With(dc, [&](const GdiObject& o) { printer = o.kind == GdiObject::Kind::DeviceContext && o.printer; });
  return printer;
}

// The handle is stamped into the call first, so both the device and the record see it. The lambda
// for the device captures its own copy, because the original is moved into the record at the end.
void compat::RecordPrinterDcCall(HDC dc, PrinterDcCall call, bool toDevice) {
  if (!IsPrinterDc(dc)) return;
  call.dc = dc;
  if (toDevice) {
    // Outside a page (or without a device) the device sees nothing.
    System::Current().printerDcs().Draw(dc, [call](PrinterDcDevice& device) { return device.GdiCall(call); });
  }
  Display().RecordPrinterDcCall(std::move(call));
}

extern "C" {

// Pushes a copy of the whole context and answers the new depth, counted from 1. A depth still at 0
// afterwards means the handle was no device context.
int SaveDC(HDC dc) {
  int depth = 0;
  const bool found = Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind != GdiObject::Kind::DeviceContext) return;
    GdiObject saved = o;
    // The copy shares the pointer to the stack it is about to join. Without the reset, a second
    // save would put an owner of the stack inside the stack, and it would never be freed.
    saved.savedStates.reset();
    if (!o.savedStates) o.savedStates = std::make_shared<std::vector<GdiObject>>();
    o.savedStates->push_back(std::move(saved));
    depth = static_cast<int>(o.savedStates->size());
  });
  if (!found || depth == 0) SetLastError(ERROR_INVALID_HANDLE);
  Record(dc, "SaveDC", {}, depth);
  return depth;
}

// A positive number names a depth from SaveDC and -1 the latest one. With three states saved, -1
// takes state 3 and leaves two, while 1 takes state 1 and drops all three. A depth out of range
// changes nothing.
BOOL RestoreDC(HDC dc, int saved) {
  BOOL ok = FALSE;
  const bool found = Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind != GdiObject::Kind::DeviceContext || !o.savedStates) return;
    const int depth = static_cast<int>(o.savedStates->size());
    const int target = saved == -1 ? depth : saved;
    if (target < 1 || target > depth) return;
    // Moved out first, since the resize destroys this entry along with those above it.
    GdiObject state = std::move((*o.savedStates)[static_cast<size_t>(target - 1)]);
    o.savedStates->resize(static_cast<size_t>(target - 1));
    // What SaveDC took: the selections, colours and modes. The geometry
    // (current position, path, transform) and the context's identity stay.
    o.selectedFont = state.selectedFont;
    o.selectedBrush = state.selectedBrush;
    o.selectedPen = state.selectedPen;
    o.selectedPalette = state.selectedPalette;
    o.textColor = state.textColor;
    o.backColor = state.backColor;
    o.backMode = state.backMode;
    o.stretchMode = state.stretchMode;
    o.brushOrigin = state.brushOrigin;
    o.dcBrushColor = state.dcBrushColor;
    o.dcPenColor = state.dcPenColor;
    o.polyFillMode = state.polyFillMode;
    o.mapMode = state.mapMode;
    o.textAlign = state.textAlign;
    o.rop2 = state.rop2;
    o.viewportOrigin = state.viewportOrigin;
    ok = TRUE;
  });
  // A context with nothing saved is found but not restored, so it reports a bad parameter, not a
  // bad handle.
  if (!found) SetLastError(ERROR_INVALID_HANDLE);
  else if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  Record(dc, "RestoreDC", {saved}, ok);
  return ok;
}

int SetMapMode(HDC dc, int mode) {
  // An out-of-range mode returns here, before Record, so it leaves no trace in a printer's calls.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  int old = 0;
  Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind == GdiObject::Kind::DeviceContext) old = std::exchange(o.mapMode, mode);
  });
  // Valid modes start at MM_TEXT, which is 1, so 0 is free to mean that no context was changed.
  if (!old) SetLastError(ERROR_INVALID_HANDLE);
  Record(dc, "SetMapMode", {mode}, old);
  return old;
}

int GetMapMode(HDC dc) {
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  return context ? context->mapMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
  // Failure cannot be 0 here, because TA_LEFT with TA_TOP is 0 and a valid old value.
  UINT old = GDI_ERROR;
  Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind == GdiObject::Kind::DeviceContext) old = std::exchange(o.textAlign, align);
  });
  if (old == GDI_ERROR) SetLastError(ERROR_INVALID_HANDLE);
  Record(dc, "SetTextAlign", {align}, old);
  return old;
}

UINT GetTextAlign(HDC dc) {
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  return context ? context->textAlign : GDI_ERROR;
}

// The old origin is read out before it is overwritten; on a bad handle `previous` stays untouched.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  bool found = false;
  Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind != GdiObject::Kind::DeviceContext) return;
    found = true;
    if (previous) *previous = o.viewportOrigin;
    o.viewportOrigin = POINT{x, y};
  });
  if (!found) SetLastError(ERROR_INVALID_HANDLE);
  Record(dc, "SetViewportOrgEx", {x, y}, found);
  return found ? TRUE : FALSE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  if (!origin) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  if (!context) return FALSE;
  *origin = context->viewportOrigin;
  return TRUE;
}

// No window origin is kept on the context, so the answer is the fixed point 0,0. Unlike the other
// getters here, this one is recorded.
BOOL GetWindowOrgEx(HDC dc, POINT* origin) {
  if (!origin) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!compat::ContextOf(dc)) return FALSE;
  *origin = POINT{0, 0};
  Record(dc, "GetWindowOrgEx", {}, TRUE);
  return TRUE;
}

int SetROP2(HDC dc, int rop) {
  if (rop < R2_BLACK || rop > R2_WHITE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  int old = 0;
  Display().Changing(dc, [&](GdiObject& o) {
    if (o.kind == GdiObject::Kind::DeviceContext) old = std::exchange(o.rop2, rop);
  });
  if (!old) SetLastError(ERROR_INVALID_HANDLE);
  Record(dc, "SetROP2", {rop}, old);
  return old;
}

int GetROP2(HDC dc) {
  const std::optional<GdiObject> context = compat::ContextOf(dc);
  return context ? context->rop2 : 0;
}

// Only a null region, which means no clipping, succeeds. Any other answers ERROR_REGION, yet is
// still recorded with its handle value. No clip state is stored on the context.
int SelectClipRgn(HDC dc, HRGN region) {
  int answer = ERROR_REGION;
  if (!compat::ContextOf(dc)) return ERROR_REGION;
  if (!region) answer = NULLREGION;
  else SetLastError(ERROR_INVALID_PARAMETER);
  Record(dc, "SelectClipRgn", {Handle(region)}, answer);
  return answer;
}

}  // extern "C"
