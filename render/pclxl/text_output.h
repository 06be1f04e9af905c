// The text of a DrvTextOut call as PCL XL: the opaque rectangle, each run
// of glyphs as one Text operator with its font selected (a device font, a
// downloaded TrueType font or a downloaded bitmap font, font_download.h),
// and the extra rectangles. The character attributes (angle, scale, shear,
// emboldening, sub-mode, writing mode) and the font are written only when
// they changed since the last run of the page.
//
// DrawTextOut itself is declared with the other drawing bodies
// (drawing.h).
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "compat/winddi_font.h"
#include "render/pclxl/font_download.h"
#include "render/pclxl/truetype_font.h"

namespace render {

struct RenderPdev;

// Text operators and attributes.
inline constexpr BYTE kOpSetCharAttributes = 0x56;
inline constexpr BYTE kOpSetCharAngle = 0x64;
inline constexpr BYTE kOpSetCharScale = 0x65;
inline constexpr BYTE kOpSetCharShear = 0x66;
inline constexpr BYTE kOpSetCharBoldValue = 0x7D;
inline constexpr BYTE kOpSetCharSubMode = 0x81;
inline constexpr BYTE kOpText = 0xA8;
inline constexpr WORD kAttrCharAngle = 0xA1;
inline constexpr WORD kAttrCharScale = 0xA4;
inline constexpr WORD kAttrCharShear = 0xA5;
inline constexpr WORD kAttrTextData = 0xAB;
inline constexpr WORD kAttrCharSubModeArray = 0xAC;
inline constexpr WORD kAttrWritingMode = 0xAD;
inline constexpr WORD kAttrXSpacingData = 0xAF;
inline constexpr WORD kAttrYSpacingData = 0xB0;
inline constexpr WORD kAttrCharBoldValue = 0xB1;

// The shear an italic simulation adds, and the bold value of a bold one.
inline constexpr float kItalicShear = 0.3162f;
inline constexpr float kSimulatedBoldValue = 0.015f;

// One run (a batch of the string): 1 done, 0 failed.
int DrawGlyphRun(RenderPdev* pdev, BRUSHOBJ* brush, DWORD count, GLYPHPOS* positions, FONTOBJ* fo, STROBJ* so,
                 const WCHAR* characters, MIX mix, int pass);
// The ROP of the mix's foreground and the brush's solid colour (black for
// a pattern brush) as the text's brush. 1; 0 when the colour test fails or
// a write does.
int SelectTextBrush(RenderPdev* pdev, BRUSHOBJ* brush, int target, MIX mix, int pass);
// How the run goes: *method (kText*), the DeviceFontNames index of a device
// font (0xFFFF none) and whether the text was given as glyph indices. 0;
// -1 for a device face out of range, one without a name record, or a
// failed substitution.
int ClassifyTextFont(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, BYTE* method, DWORD* index, int* glyphIndex);
// The characters adjusted to the device font's character set; a
// TrueType font mapped to it whose characters the font cannot all print
// is downloaded instead (*method changes). Always 0.
int CheckDeviceFontCoverage(RenderPdev* pdev, FONTOBJ* fo, DWORD count, BYTE* method, WCHAR* characters,
                            DWORD index);
// The run's TextFontState (and, for a TrueType download, the parsed font).
// 0; -1 when the font has no transform.
int ComputeTextFontState(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, BYTE* method, DWORD index, TextFontState* state,
                         TrueTypeFontInfo* info, const IFIMETRICS* ifi);
// Angle, scale and shear of the 2 x 2 font matrix. 0.
int DecomposeFontTransform(const float matrix[4], TextFontState* state);
// The font name and symbol set under which the device knows the run's
// font. 0; -1 for a device index without a name record.
int BuildTextFontName(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, BYTE method, DWORD index, const IFIMETRICS* ifi,
                      TextFontState* state);
// The changed attributes, SetFont, SetCursor and Text with the spacing
// arrays. 0; -1 on a failed write or allocation.
int EmitTextRun(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, DWORD count, const GLYPHPOS* positions,
                const WORD* codes, const TextFontState& state);

}  // namespace render
