// The job-time watermark on the application's printer DC under the Unidrv
// core: the current watermark record drawn with GDI, as turned text with an
// optional square or round border or as a bitmap from a file, once at one
// of nine places or tiled over the page. The render plug-in turns the
// drawing into its page description like any other.
//
// Tiles are all drawn at the first tile's place: before each, the private
// escape kEscDrawOffset tells the render plug-in by how much to move it. A
// single text placed without the single flag (headers and footers outside
// booklets) is drawn near the origin after one kEscDrawOffset that carries
// its place. The escape always comes before the drawing it moves.
//
// Every function leaves the DC as it found it: SaveDC before the first
// change, RestoreDC and every object it made deselected and deleted on the
// way out, on every path.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"
#include "ui/docevents/job_time_drawing.h"
#include "ui/docevents/unidrv_page_output.h"
#include "ui/docevents/watermark_placement.h"
#include "ui/watermark/watermark_info.h"

namespace sheetui {

// int32 x, int32 y in device pixels; no output.
inline constexpr ULONG kEscDrawOffset = 0x5004;

// The area drawn over: rectangle A of the state with the single flag, else
// rectangle B, as (|right - left|, |bottom - top|).
PointF GetOutputArea(const PageOutputState& state, bool single);

// The user's offset of a single watermark over `area`, from the paper's
// "ImageableArea" and "wmHorizontal"/"wmVertical" (exchanged spans in
// landscape); (0, 0) when a setting cannot be read.
PointF ComputeWatermarkOffset(const WatermarkDrawContext& context, PointF area);

// The record's font for the device: its point sizes at `resolution` dots
// per inch, the escapement and orientation from "wmAngle" (tenths of a
// degree) when it reads as a number.
LOGFONTW BuildWatermarkFont(const WatermarkDrawContext& context, const LOGFONTW& font, int32_t resolution);

// RunJobTimeWatermark (ui/docevents/job_time_drawing.h) draws the watermark
// record of the settings: false when a setting it needs cannot be read.

// The record's text in its colour at its density, font and border.
bool DrawTextWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                       int32_t resolution, const Kppf::WatermarkRecord& record, int16_t alignment, bool single);
// The record's bitmap file ("wmBitmap") at "wmScale" percent.
bool DrawBitmapWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                         int32_t resolution, const Kppf::WatermarkRecord& record, int16_t alignment, bool single);

// `text` in `font` (device units) and `colour`, with a border of `border`
// kind, at `alignment` (0: tiled) over the output area. True once drawn
// (false only when the DC's state cannot be saved).
bool DrawPlacedText(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state, int32_t resolution,
                    int16_t alignment, const LOGFONTW& font, const std::u16string& text, COLORREF colour,
                    int16_t border, bool single);

// The bitmap file at `path`, `scale` percent of its own size at
// `resolution`, combined with the page (SRCAND) when `transparent`, else
// copied. A file that gives no bitmap draws nothing and answers true; false
// when the DC's state cannot be saved or an offset escape of a tile fails.
bool DrawPlacedBitmap(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                      int32_t resolution, int16_t alignment, const std::u16string& path, bool transparent,
                      int32_t scale, bool single, bool mono, int32_t density);

}  // namespace sheetui
