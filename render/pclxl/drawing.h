// The drawing bodies behind the drawing hooks: blits, paths, text, alpha
// blending and transparent blits, and the realization of device brushes.
//
// Each body checks its PDEV and makes sure the page is open
// (EnsurePageStarted: the job's output and the page start with the first
// drawing call). Paths are drawn (path_drawing.h), text with its fonts
// (text_output.h), blits (bitmap_blt.h), transparent blits and blends
// (alpha_blend.h).
#pragma once

#include "compat/winddi.h"
#include "compat/winddi_font.h"

namespace render {

// The call kinds of DrawBitBlt.
inline constexpr ULONG kBlitCopyBits = 0;
inline constexpr ULONG kBlitStretchBlt = 1;
inline constexpr ULONG kBlitBitBlt = 2;
inline constexpr ULONG kBlitStretchBltROP = 3;  // also a constant-alpha blend
// The path kinds of DrawPath.
inline constexpr ULONG kPathStroke = 1;
inline constexpr ULONG kPathFill = 2;
inline constexpr ULONG kPathStrokeAndFill = 3;

BOOL DrawBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                ROP4 rop4, ULONG kind, COLORADJUSTMENT* colorAdjustment, ULONG stretchMode);
// The path of a stroke, a fill or both (`kind`): the clip, the pen and
// brush with the line attributes, and the path as an Ellipse, one
// Rectangle or a general path with PaintPath; during an overlay's second
// pass everything twice. FALSE for a foreign or damaged PDEV or a missing
// path (ERROR_INVALID_PARAMETER), a document whose start failed, a page
// that does not open, or when a step fails (what was written stays); TRUE
// with nothing written while the page's marker (kPdevPageMarkerA) is set.
BOOL DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
              LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
              ULONG kind);
BOOL DrawTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
BOOL DrawAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                    RECTL* sourceRect, BLENDOBJ* blend);
BOOL DrawTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                        RECTL* sourceRect, ULONG transparentColor, ULONG reserved);
// The brush realization the engine asks for (DrvRealizeBrush): a
// RealizedBrush (brush_selection.h) in the brush object's memory
// (BRUSHOBJ_pvAllocRbrush) with the pattern's rows (1-, 4- and 8-bit
// patterns as they are, 16-, 24- and 32-bit ones as 24-bit blue-green-red
// pixels through the translation) and the translation's table; a standard
// hatch (below 6) keeps only its palette. FALSE with ERROR_INVALID_PARAMETER
// for a missing brush, target, pattern or translation or a foreign PDEV;
// FALSE for another pattern format, bits that do not hold the pattern, or
// no memory.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                        ULONG hatch);

}  // namespace render
