// The pixel side of the headless GDI (compat/gdi.h) as the other files of
// this layer reach it: the pixels a device context draws into, rectangles
// filled there, bitmaps decoded from resource payloads, and the metrics
// text is laid out with.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "compat/testing/gdi.h"

namespace compat {

// The device context `dc`, or nullopt (ERROR_INVALID_HANDLE) when it is none.
std::optional<GdiObject> ContextOf(HDC dc);

// What GetTextMetricsW answers for a window's device context with `font`
// selected: the system font's metrics when it is null or no font (as
// SelectObject leaves the system font in place then).
TEXTMETRICW FontMetrics(HGDIOBJ font);

// The pixels `dc` (a device context object) draws into: its window's
// surface, a memory context's selected bitmap; null for the screen's.
std::shared_ptr<PixelSurface> PixelsOf(const GdiObject& dc);

// Fills `rect` of `pixels` (clipped) with `color`.
void FillPixels(PixelSurface& pixels, const RECT& rect, COLORREF color);
// Fills `rect` of `pixels` (clipped) with `pattern` repeated, its top-left
// pixel at `origin`; a one-bit pattern's black becomes `textColor`, its
// white `backColor`.
void TilePixels(PixelSurface& pixels, const RECT& rect, const PixelSurface& pattern, POINT origin,
                COLORREF textColor, COLORREF backColor);

// A bitmap resource's payload: a device-independent bitmap without file
// header (an information header of at least 40 bytes, the colour table,
// rows padded to 4 bytes, bottom-up unless the height is negative) of 1, 4,
// 8, 24 or 32 bits per pixel, uncompressed. Every size, offset and count it
// claims must lie within the `size` bytes; nullopt when one does not, or
// when the picture is wider or higher than 32767 or has more than 2^24
// pixels. Decoded to colour pixels, the top row first.
std::optional<PixelSurface> DecodeBitmapPayload(const BYTE* data, size_t size);

// The .bmp file at the Windows path `path` (compat/gdi_dib.h) as colour
// pixels; nullopt with the last error set (CreateFileW's, or
// ERROR_INVALID_DATA) when it cannot be read or is no such bitmap.
std::optional<PixelSurface> ReadBitmapFile(LPCWSTR path);

// A bitmap object of `pixels`; its handle.
HBITMAP AddBitmap(PixelSurface pixels);

// Printer DCs (compat/printer_dc.cpp): DeleteDC and GetDeviceCaps of a
// device context that is one.
BOOL DeletePrinterDc(HDC dc);
int PrinterDcDeviceCaps(HDC dc, int index);

// Records `call` when `dc` is a printer DC (DisplayDevice::PrinterDcCalls),
// and with `toDevice` hands it to the DC's device while a page is open
// (PrinterDcDevice::GdiCall). Nothing for any other DC.
void RecordPrinterDcCall(HDC dc, PrinterDcCall call, bool toDevice = true);
// Whether `dc` is a printer DC or information context.
bool IsPrinterDc(HDC dc);

}  // namespace compat
