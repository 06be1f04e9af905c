// The fixed frame of a job stream around the drawing: the session and data
// source, and the start of each page with its device command tags (PCL XL
// comments the device acts on) and BeginPage attributes.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The media size code that stands for a custom paper size at the page
// start, and what BeginPage is given for it.
inline constexpr int kMediaSizeCustom = 0x51;
inline constexpr int kMediaSizeCustomBeginPage = 0xFFFF;

// Page colour codes: the low four bits say the page's kind; the high four
// may hold the number of its colours.
inline constexpr BYTE kPageColourMono = 1;
inline constexpr BYTE kPageColourColour = 2;

// BeginSession with the resolution of the settings (DDM 20 and 21) and
// error reporting to the back channel and a page unless DDM 1336 is 0, and
// OpenDataSource (default source, low byte first); then the PDEV's pending
// stream data, which is freed. -1 when anything failed, else 0.
int EmitBeginSession(RenderPdev* pdev);

// BeginPage in portrait: the media source when not negative; a media size
// of kMediaSizeCustomBeginPage (or any negative one) gives the custom size
// in millimetres, any other the media size code.
int EmitBeginPage(RenderPdev* pdev, int mediaSource, int mediaSize, float customWidth, float customHeight);

// The device command tag `text` (a comment).
int DeviceCommandComment(RenderPdev* pdev, const char* text);

// The page start: "KPPC=01" for a monochrome and "KPPC=03" for a colour
// page (no tag for other colour codes), "KPDD=<nn>" of the page direction
// code (01 to 04; 00 for any other), BeginPage (media size
// kMediaSizeCustom becomes the custom size), and the page noted for the
// job-information comment. The OR of the results.
int EmitPageStart(RenderPdev* pdev, BYTE colourCode, int mediaSource, int mediaSize, const float customSize[2]);

}  // namespace render
