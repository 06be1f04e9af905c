// What the stand-in core driver makes of the GDI calls an application (or
// a plug-in's document events) makes on a printer DC while a page is open:
// the drawings become the core driver's drawing calls, in device pixels,
// with the DC's state at the time of the call, so that they reach the
// render plug-in's hooks as the engine would hand them over:
//
//   TextOutW, DrawTextW   text (DT_CALCRECT only measures) in the DC's
//                         font (its height, angle, weight and italic, the
//                         glyphs of kSamplePageTrueTypeFont) and text colour,
//                         placed by the text alignment or the rectangle's
//                         format; DrvTextOut
//   Polygon, Ellipse      a path filled with the DC's brush (none when it is
//                         hollow) and edged with its pen (none for PS_NULL);
//                         DrvFillPath, DrvStrokePath or DrvStrokeAndFillPath
//   StretchDIBits         the DIB (1, 4, 8 or 24 bits) stretched to the
//                         target; DrvStretchBlt for SRCCOPY, DrvStretchBltROP
//                         for another raster operation
//
// Logical coordinates go through the DC's mapping (LPtoDP). Every other
// call only changes the DC's state, which is read back when a drawing
// comes.
#pragma once

#include <string>

#include "compat/testing/gdi.h"

namespace kphost {

class UnidrvCoreDriver;

// Draws `call` on the open page of `driver`. `drawn` (when given) gets the
// drawing call's name ("DrvTextOut", ...; empty for a call that draws
// nothing). False when the drawing call failed; true for a call that draws
// nothing.
bool DrawPrinterDcCall(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn = nullptr);

}  // namespace kphost
