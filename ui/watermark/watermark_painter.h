// The watermark painter: draws one WatermarkRecord through a CGraphics of
// the mini drawing layer. A text or time-stamp watermark becomes filled
// glyph outlines with an optional circle or square ring around them, a
// bitmap watermark a picture; either once, at one of the nine anchor
// positions with its offsets (and, for text, its angle), or repeated over
// the whole surface. The watermark preview paints through the screen
// driver and the job-time watermark through the PostScript driver, so the
// preview shows what the job prints.
//
// Units. The painter computes in design units: pixels of the screen's
// resolution (its GDIInfo), x and y each at their own. Positions are worked
// out y up, the origin at the centre of the surface; the last step of every
// placement scales design units to the device pixels of the CGraphics'
// driver. Integer halves (w / 2 and the like) truncate towards zero before
// they take part in float arithmetic, and every float that becomes an
// integer is truncated towards zero (values beyond the int32 range are held
// at its ends).
//
// A painter lives for one drawing call: the caller makes the CGraphics and
// the painter, fills the record and the public settings, calls one drawing
// operation (or the preview's measurements), then destroys the painter
// before the graphics. Every placement resets the world transform, so the
// operations do not depend on each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "compat/wingdi.h"
#include "ui/watermark/bitmap.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/path.h"
#include "ui/watermark/watermark_info.h"

namespace Kppf {

// A point or offset of the painter's y-up plane, design units.
struct WatermarkPoint {
  float x = 0;
  float y = 0;
};

// The most pixels the picture data of a tiled bitmap's tiles may hold
// together.
constexpr float kTiledBitmapPixelBudget = 13791008.0f;

class CWatermarkPainter {
 public:
  // `graphics` draws (not owned); `dc` measures text, the same memory
  // device context the graphics draws on (not owned). `surface` is the
  // whole drawing surface, `page` the page inside it and `margins` the
  // distances kept free from the page's left, top, right and bottom edges
  // (a RECT used as four distances), all in design units. Colour on,
  // transparent off, scale and font scale 1; the screen's resolution is
  // read now.
  CWatermarkPainter(CGraphics* graphics, HDC dc, SIZE surface, const RECT& page, const RECT& margins);
  CWatermarkPainter(const CWatermarkPainter&) = delete;
  CWatermarkPainter& operator=(const CWatermarkPainter&) = delete;
  virtual ~CWatermarkPainter();

  // A Text or TimeStamp record: true for an empty text (nothing drawn) and
  // after drawing. Repeated over the page it answers DrawTiledText's
  // answer.
  bool DrawTextWatermark();
  // A Bitmap record: true for an empty bitmap path (nothing drawn); false
  // when the file does not load or the record's scale is 0; repeated over
  // the page, DrawTiledBitmap's answer; otherwise true. The picture is
  // lightened by the density (and greyed without colour) before it is
  // drawn; it is never turned.
  bool DrawBitmapWatermark();

  // The preview's measurements.
  // {0, 0, width, height} of what would be drawn untiled: for a Bitmap
  // record (any type but Text and TimeStamp) the bitmap's size
  // (GetBitmapSize of the file as it loads, neither lightened nor greyed;
  // false when it does not load), for text the text box, or its rotated
  // extent unless the border is a circle. False without a rectangle.
  bool GetExtent(RECT* extent);
  // The watermark's rectangle on the surface, y down, widened by half the
  // border width on each side and not scaled by the painter's scale: the
  // extent placed at its anchor. False (the rectangle untouched) when both
  // offsets are 0, when the watermark repeats over the page, when there is
  // no extent, or without a rectangle.
  bool GetBounds(RECT* bounds);
  // The preview's drag image: nothing, false, while the painter's scale is
  // exactly 1. A Bitmap record is drawn as DrawBitmapWatermark draws it but
  // at the surface's centre and never tiled (its answer). A text record
  // with text is drawn twice as an outline picture (DrawOutlineItem) turned
  // by its angle at the surface's centre: first in light grey (0xC8C8C8)
  // moved right and down by the border width over the painter's scale, then
  // in 0xFF0000 at the centre; the record keeps the last colour. True also
  // for an empty text.
  bool DrawHighlight();

  // The steps, which the operations above are made of.
  //
  // The record's font with the point sizes turned into negative character
  // sizes in screen pixels: lfHeight = -MulDiv(int(lfHeight * font scale +
  // 0.5), screen y resolution, 72), lfWidth likewise with the x resolution.
  LOGFONTW GetScaledFont() const;
  // For Text and TimeStamp records the scaled font's character height times
  // 0.07 for a weight of exactly 700, 0.06 otherwise, times the painter's
  // scale; 0 for every other type.
  float GetBorderWidth() const;
  // The record's text measured on the painter's device context with the
  // scaled font (DrawTextW, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE); an
  // italic font (lfItalic exactly 1) widens it by int(h * 0.2679492), the
  // tangent of 15 degrees.
  SIZE MeasureText() const;
  // The item box around a text of `text` with border width `border`: the
  // text itself without a border, int(1.2 w + b) x int(1.2 h + b) for a
  // square, a square of int(sqrt(w^2 + h^2) + b) for a circle (any other
  // border code).
  SIZE GetTextBox(SIZE text, float border) const;
  // The size of `box` turned by the record's angle: (int(W cos t + H sin t),
  // int(W sin t + H cos t)), t the angle folded into 0 .. 90 degrees.
  SIZE GetRotatedExtent(SIZE box) const;
  // The record's colour lightened by its density (each of red, green and
  // blue c becomes c + (255 - c) * (100 - density) / 100, in integers, held
  // within 0 .. 255) and, without colour, turned to the grey 0.3 red + 0.6
  // green + 0.1 blue, truncated.
  COLORREF GetPaintColor() const;
  // The drawn size of `bitmap` at `scale` percent, design units: its
  // physical size (pixels over pixels per metre) at the screen's
  // resolution, times the scale, each side rounded to the nearest.
  SIZE GetBitmapSize(const CBitmap& bitmap, int32_t scale) const;
  // The anchor of an item of size `item` with border width `border`: where
  // its centre goes in the y-up plane, from the record's position and
  // offsets (tenths of a millimetre), the page and the margins. A position
  // outside 0 .. 8 gives the offsets alone.
  WatermarkPoint ComputeOrigin(SIZE item, float border) const;
  // Resets the graphics' world transform and multiplies it by, in order:
  // the translation by `offset` (the item's top left from its centre), a
  // flip to y up, the rotation by `angle` degrees (counter-clockwise on the
  // page), the painter's scale, the translation to `position`, a flip back
  // to y down, the translation by half the surface, and the scale from
  // design units to the driver's pixels.
  void SetPlacement(WatermarkPoint offset, WatermarkPoint position, float angle);
  // The corners of a grid of steps `step` over the surface, column by
  // column from the left, each column from the top. None when the surface
  // is less than one unit wide, or a step is below one unit.
  std::vector<POINT> GetTileOrigins(SIZE step) const;
  // The item box's ring (reversed outer figure, inner figure) and text
  // filled with the paint colour, in item space; true.
  bool DrawTextItem(const RECT& box);
  // As DrawTextItem, but the border is one figure of the box itself,
  // stroked with a pen of the border's width in device pixels.
  bool DrawOutlineItem(const RECT& box);
  // The text repeated at every tile corner of a grid whose step is the box
  // (circle border) or its rotated extent; the paths are built once. False
  // when the grid has no corner.
  bool DrawTiledText(SIZE box);
  // `bitmap` (drawn size `size`) repeated at every corner of a grid of that
  // step, its picture reduced first to keep all tiles within the pixel
  // budget. False when the grid has no corner.
  bool DrawTiledBitmap(CBitmap& bitmap, SIZE size);

  // The factor by which a w x h picture at `scale` percent, repeated on
  // `tiles` tiles, is reduced (1 or more leaves it): by default the pixels
  // of 15 full copies whatever the number of tiles, never more than the
  // budget. 1 for no tile or an empty picture.
  static double GetTileReduction(int32_t width, int32_t height, int32_t scale, size_t tiles);

  // The record's text, up to its NUL (at most the field).
  std::u16string Text() const;

  CGraphics* m_graphics;
  // The watermark; filled by the caller (CWatermarkInfo::GetInfo).
  WatermarkRecord m_record;
  HDC m_dc;
  SIZE m_surface;
  RECT m_page;
  RECT m_margins;
  // False draws in grey.
  bool m_color = true;
  // True fills with the hatched brush of style 1 (a checkerboard).
  bool m_transparent = false;
  // Extra scale of the placed watermark (the preview's drag image uses a
  // third).
  float m_scale = 1.0f;
  // Extra factor on the font size.
  float m_fontScale = 1.0f;
  std::unique_ptr<GDIInfo> m_screen;

 private:
  // The ring and the text's place of one item: a single item reverses its
  // outer figure and puts a square border's text at rounded offsets, the
  // tiled text reverses its inner figure and truncates them.
  enum class Ring { kSingle, kTiled };
  void BuildRing(Ring kind, const RECT& box, float border, CPath& ring) const;
  POINT TextOrigin(Ring kind, const RECT& box, SIZE text, float border) const;
  // DrawBitmapWatermark, or centred and never tiled (DrawHighlight).
  bool DrawBitmap(bool centred);
  std::unique_ptr<CBrush> MakeBrush() const;
  bool IsText() const;
  // The page's width and height.
  int64_t PageWidth() const;
  int64_t PageHeight() const;
};

}  // namespace Kppf
