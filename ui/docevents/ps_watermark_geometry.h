// The page geometry of the PostScript watermark code: the drawing's page and
// imageable area in micrometres and device dots, the output paper of fit and
// booklet printing with its zoom, and the pieces of PostScript that turn the
// core driver's coordinate system (which differs with N-up, mixed paper
// sizes, image rotation, mirroring and fitting to another paper) into the
// drawing's: origin at the top left corner of the paper, y down, one unit
// per device dot.
//
// Sizes are {width, height} and rectangles {left, top, right, bottom} of
// 32-bit integers. Feature tests read the settings as IsFeatureOption does
// (ps_watermark_code.h): a feature that cannot be read makes every test on
// it false, "is not None" included.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace sheetui {

struct PSWatermarkPageInfo;

// printf into a string of at most 159 characters, for the formats of the
// PostScript pieces, which write a few numbers each.
std::string FormatPostScript(const char* format, ...);

// trunc(v), held within the 32-bit range (0 for a NaN).
int32_t TruncToInt32(double v);

// Micrometres to device dots at `resolution`: trunc(float(v * resolution) /
// 1000 / 25.4 + 0.5), the product a 32-bit integer read as unsigned, the
// divisions in single precision and the half added in double precision.
int32_t MicronsToDots(int32_t microns, int32_t resolution);

// The conditions of the geometry.
// Repeat-on with "2Up" or "6Up": portrait; otherwise landscape.
bool IsSwapped(const PSWatermarkPageInfo& page);
// "MultipleUp" is not "None", and repeat-on holds or background does not.
bool IsWholeSheet(const PSWatermarkPageInfo& page);
// "4Up", "9Up", "16Up" in landscape; "2Up", "6Up" when landscape differs
// from repeat-on.
bool IsTurned(const PSWatermarkPageInfo& page);

// {paper width, paper length} x 100, the two swapped when IsSwapped.
SIZE GetPaperSizeMicrons(const PSWatermarkPageInfo& page);
SIZE GetPaperSizePixels(const PSWatermarkPageInfo& page);
// The page info's imageable area; left and top, right and bottom change
// places when IsSwapped.
RECT GetImageableAreaMicrons(const PSWatermarkPageInfo& page);
RECT GetImageableAreaPixels(const PSWatermarkPageInfo& page);

// Whether the page goes on another output paper than its own (one page per
// sheet only): the booklet's sheet with "BookletLayout" "On", else
// "OutputPaperSize" with "FitToNewPage" "On", else "PaperSize", against the
// DEVMODE's "PaperSize". False when a read fails.
bool IsFitToOutputPaper(const PSWatermarkPageInfo& page);
// The booklet's sheet for the DEVMODE's "PaperSize" and the current
// "BookletOutputPaperSize" (one page per sheet only); false when a read
// fails.
bool GetBookletOutputPaper(const PSWatermarkPageInfo& page, std::string& paper);
// The zoom from the DEVMODE's "PaperSize" to the output paper, percent; 0
// when it cannot be computed.
int32_t GetFitZoomPercent(const PSWatermarkPageInfo& page);
// The output paper ("PaperDimension" of its "OutputPaperSize" option, at
// least two decimal values) turned with the page, and its imageable area
// ("ImageableArea" of its "PaperSize" option, at least four decimal values:
// bottom, top, right, left). The page's own when it is not fitted. False
// when the list cannot be read, is short or holds a text that is no number.
bool GetOutputPaperSizeMicrons(const PSWatermarkPageInfo& page, SIZE& size);
bool GetOutputImageableAreaMicrons(const PSWatermarkPageInfo& page, RECT& area);
bool GetOutputImageableAreaPixels(const PSWatermarkPageInfo& page, RECT& area);

// The coordinate pieces, each empty when its condition does not hold.
std::string BuildImageableOffset(const PSWatermarkPageInfo& page);
std::string BuildInitClip(const PSWatermarkPageInfo& page);
std::string BuildInitMatrix(const PSWatermarkPageInfo& page);
std::string BuildSheetTopTranslate(const PSWatermarkPageInfo& page);
std::string BuildSheetRotate(const PSWatermarkPageInfo& page);
std::string BuildDeviceScale(const PSWatermarkPageInfo& page);
std::string BuildImageableClip(const PSWatermarkPageInfo& page);
std::string BuildImageRotation(const PSWatermarkPageInfo& page);
std::string BuildMirroring(const PSWatermarkPageInfo& page);

// "%.2f -%.2f scale" with 72 / resolution in single precision, CR LF;
// empty for a resolution of 0 or below.
std::string DeviceScaleLine(const PSWatermarkPageInfo& page);
// "%d %d %d %d rectclip" over the imageable area in device dots, CR LF.
std::string ImageableClipLine(const PSWatermarkPageInfo& page);

// The pieces in order: offset, clip, matrix, sheet top, rotate, scale,
// imageable clip, image rotation and mirroring.
void BuildPageTransform(const PSWatermarkPageInfo& page, std::string& text);
// The image rotation and the mirroring.
void BuildImageRotationAndMirroring(const PSWatermarkPageInfo& page, std::string& text);

}  // namespace sheetui
