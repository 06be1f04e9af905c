// The drawing bodies behind the drawing hooks: blits, paths, text, alpha
// blending and transparent blits, and the realization of device brushes.
//
// Not drawing yet. Each body checks its PDEV, makes sure the page is open
// (EnsurePageStarted: the job's output and the page start with the first
// drawing call) and then draws nothing: TRUE when the page could be opened,
// FALSE when it could not (a job that is not open or was aborted, a damaged
// PDEV with ERROR_INVALID_PARAMETER). The PCL XL operators of each come
// with its drawing.
#pragma once

#include "compat/winddi.h"
#include "compat/winddi_font.h"

namespace render {

// The call kinds of DrawBitBlt.
inline constexpr ULONG kBlitCopyBits = 0;
inline constexpr ULONG kBlitStretchBlt = 1;
inline constexpr ULONG kBlitBitBlt = 2;
inline constexpr ULONG kBlitStretchBltROP = 3;
// The path kinds of DrawPath.
inline constexpr ULONG kPathStroke = 1;
inline constexpr ULONG kPathFill = 2;
inline constexpr ULONG kPathStrokeAndFill = 3;

BOOL DrawBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                ROP4 rop4, ULONG kind, COLORADJUSTMENT* colorAdjustment, ULONG stretchMode);
BOOL DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
              LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
              ULONG kind);
BOOL DrawTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
BOOL DrawAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                    RECTL* sourceRect, BLENDOBJ* blend);
BOOL DrawTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                        RECTL* sourceRect, ULONG transparentColor, ULONG reserved);
// The brush realization the engine asks for a pattern brush. Not built:
// FALSE (no realization), ERROR_INVALID_PARAMETER for a damaged PDEV.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                        ULONG hatch);

}  // namespace render
