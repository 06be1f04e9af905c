// The sample page the stand-in core driver draws on every page of the main
// job (`kphost print`) and of the render benchmark: a line of text in the
// device's first font with a simulated bold, a line in DejaVu Sans (a
// TrueType font: downloaded to the device or printed through the device
// font that stands for it, as the settings ask) with a simulated italic, a
// frame and a few lines, filled shapes (a grey
// rectangle, a red triangle, a blue curved shape edged in black), a 24-bit
// image, a dashed line, a green ellipse, a purple cross-hatched hexagon
// cut by a clip and a 1-bit logo, laid out on the page's printable area in
// proportion to it (positions are fractions of the surface, so every paper
// and resolution gives the same page).
//
// The calls go through the core driver's drawing calls, so each goes to the
// plug-in only when DriverDMS hooked it (UnidrvCoreDriver::Routes tells).
// A PostScript rendition of the same page, in points on the paper, is kept
// beside the render benchmark (bench/render_page.ps).
#pragma once

#include <string>

#include "compat/win_types.h"

namespace kphost {

class UnidrvCoreDriver;

// The text of the page's line in the device font.
inline constexpr char16_t kSamplePageText[] = u"kpdriver sample page: text, lines, shapes and an image";
// The text of the page's TrueType line, and its font file.
inline constexpr char16_t kSamplePageTrueTypeText[] = u"DejaVu Sans, oblique: Hamburgefonstiv 0123456789";
inline constexpr char kSamplePageTrueTypeFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Where the lines' baselines start, as fractions of the surface (x, y).
inline constexpr double kSampleTextLeft = 0.08;
inline constexpr double kSampleDeviceTextTop = 0.08;
inline constexpr double kSampleTrueTypeTextTop = 0.12;
// The image's size in pixels (24 bits per pixel, blue-green-red).
inline constexpr LONG kSampleImageWidth = 256;
inline constexpr LONG kSampleImageHeight = 128;
// The 1-bit logo's size in pixels (palette black, white).
inline constexpr LONG kSampleLogoWidth = 64;
inline constexpr LONG kSampleLogoHeight = 32;

// What DrawSamplePage did: each drawing call's name and answer, in order.
struct SamplePageCalls {
  std::string calls;  // "DrvTextOut=TRUE DrvStrokePath=TRUE ..."
  bool allTrue = true;
};

// Draws the page onto the open page of `driver` (between its StartPage and
// SendPage). The first line uses the plug-in's device font 1 when its
// DrvQueryFont answers one; without it the line is left out. The TrueType
// line is a quarter of an inch high; a font file that cannot be read is a
// failed call ("DejaVuSans=FALSE").
SamplePageCalls DrawSamplePage(UnidrvCoreDriver& driver);

// The page's number as a line of text in the device's first font below the
// sample page ("page 1" for `page` 1), so that a job's pages can be told
// apart when they are sent again in another order. Nothing without the
// device font.
inline constexpr double kPageNumberTop = 0.92;
std::u16string PageNumberText(int page);
SamplePageCalls DrawPageNumber(UnidrvCoreDriver& driver, int page);

}  // namespace kphost
