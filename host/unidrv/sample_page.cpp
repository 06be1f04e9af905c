/*
 * Draws test content straight through the core driver's drawing calls, without a DC, so that a
 * render plug-in's hooks get text, paths, brushes, clips and images. Each drawing builds its
 * engine objects, makes one driver call and adds the outcome to the SamplePageCalls that the
 * function returns. Positions are fractions of the surface and text sizes follow the resolution,
 * so the layout fits any page size. The driver must already have its surface and device
 * information. Later drawings lie over earlier ones.
 */
#include "host/unidrv/sample_page.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/engine_objects.h"
#include "host/unidrv/core_driver.h"

namespace kphost {
namespace {

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN for both the fore- and background
// R2_COPYPEN in front, R2_NOP behind: a pattern's background leaves the page
// as it is.
constexpr MIX kCopyPenOnTransparent = 0x0B0D;
constexpr ULONG kHatchDiagonalCross = 5;  // HS_DIAGCROSS
constexpr ULONG kBlack = 0x000000;

// Builds a line such as "DrvTextOut=TRUE DrvFillPath=FALSE" in the order of the calls. The flag
// allTrue is only ever cleared here, so one failure marks the whole page even when later calls
// succeed.
void Note(SamplePageCalls& calls, const char* name, BOOL result) {
  if (!calls.calls.empty()) calls.calls += ' ';
  calls.calls += name;
  calls.calls += result ? "=TRUE" : "=FALSE";
  if (!result) calls.allTrue = false;
}

// A point at the fractions (fx, fy) of the surface, in 28.4.
POINTFIX At(const SIZEL& size, double fx, double fy) {
  // The cast drops the fraction before the conversion, so points land on whole pixels: 0.04 of a
  // width of 4961 is 198.44, which becomes 198, or 3168 in 28.4.
  return compat::FixPoint(static_cast<LONG>(size.cx * fx), static_cast<LONG>(size.cy * fy));
}

// The plug-in's IFIMETRICS of device font `face`, or null.
const IFIMETRICS* DeviceFontMetrics(UnidrvCoreDriver& driver, ULONG face) {
  // The metrics come from the plug-in's own DrvQueryFont. Without that hook there is no device
  // font to draw with, and callers have to handle the null.
  const auto it = driver.hooks().find(INDEX_DrvQueryFont);
  if (it == driver.hooks().end() || !it->second.pfn) return nullptr;
  ULONG_PTR id = 0;
  auto query = compat::DrvFnAs<INDEX_DrvQueryFont>(it->second);
  // Mode 0 asks for the IFIMETRICS, and faces count from 1, which is why the callers pass 1.
  return query(driver.surface()->dhpdev, 0, face, &id);
}

}  // namespace

std::u16string PageNumberText(int page) {
  const std::string text = "page " + std::to_string(page);
  // Widening char by char is correct only because the text is plain ASCII, as in "page 12".
  return std::u16string(text.begin(), text.end());
}

SamplePageCalls DrawPageNumber(UnidrvCoreDriver& driver, int page) {
  SamplePageCalls calls;
  const SIZEL size = driver.surface()->sizlBitmap;
  // A resolution of zero would give a text height of zero, so 600 takes its place.
  const LONG dpi = driver.gdiInfo().ulLogPixelsY ? static_cast<LONG>(driver.gdiInfo().ulLogPixelsY) : 600;
  const IFIMETRICS* metrics = DeviceFontMetrics(driver, 1);
  // Without a device font nothing is drawn and nothing is noted, so the caller gets an empty list
  // of calls and no FALSE entry.
  if (!metrics) return calls;
  auto clip = compat::Clip::Trivial(RECTL{0, 0, size.cx, size.cy});
  auto black = compat::Brush::Solid(kBlack);
  POINTL origin{0, 0};
  compat::FontRealization how;
  how.dpiX = how.dpiY = dpi;
  // The em is a sixth of an inch, which is 100 pixels at 600 dpi. Metrics that give no units per
  // em are taken as 1000 units, so the scale is not worked out from zero.
  how.xform = compat::EmTransform(dpi / 6.0, metrics->fwdUnitsPerEm ? metrics->fwdUnitsPerEm : 1000);
  auto font = compat::EngineFont::Device(1, *metrics, how);
  const POINTL at{static_cast<LONG>(size.cx * kSampleTextLeft), static_cast<LONG>(size.cy * kPageNumberTop)};
  compat::StringLayout layout = compat::LayOutString(*font, PageNumberText(page), at);
  auto text = compat::EngineString::Make(layout, font.get());
  if (text)
    Note(calls, "DrvTextOut",
         driver.TextOut(text->so(), font->fo(), clip->get(), nullptr, nullptr, black->get(), nullptr, &origin,
                        kCopyPen));
  return calls;
}

SamplePageCalls DrawSamplePage(UnidrvCoreDriver& driver) {
  SamplePageCalls calls;
  const SIZEL size = driver.surface()->sizlBitmap;
  const LONG dpi = driver.gdiInfo().ulLogPixelsY ? static_cast<LONG>(driver.gdiInfo().ulLogPixelsY) : 600;
  auto clip = compat::Clip::Trivial(RECTL{0, 0, size.cx, size.cy});
  auto black = compat::Brush::Solid(kBlack);
  POINTL origin{0, 0};

  // A line of text in the device's first font, a third of an inch high,
  // emboldened by the engine.
  if (const IFIMETRICS* metrics = DeviceFontMetrics(driver, 1)) {
    compat::FontRealization how;
    how.dpiX = how.dpiY = dpi;
    how.xform = compat::EmTransform(dpi / 3.0, metrics->fwdUnitsPerEm ? metrics->fwdUnitsPerEm : 1000);
    how.simulations = FO_SIM_BOLD;
    auto font = compat::EngineFont::Device(1, *metrics, how);
    const POINTL at{static_cast<LONG>(size.cx * kSampleTextLeft), static_cast<LONG>(size.cy * kSampleDeviceTextTop)};
    compat::StringLayout layout = compat::LayOutString(*font, kSamplePageText, at);
    auto text = compat::EngineString::Make(layout, font.get());
    if (text) {
      Note(calls, "DrvTextOut",
           driver.TextOut(text->so(), font->fo(), clip->get(), nullptr, nullptr, black->get(), nullptr, &origin,
                          kCopyPen));
    }
  }

  // A line in DejaVu Sans, a quarter of an inch high, slanted by the
  // engine.
  {
    compat::FontRealization how;
    how.dpiX = how.dpiY = dpi;
    // A quarter of an inch is 150 pixels at 600 dpi; 2048 is the number of units per em in DejaVu
    // Sans.
    how.xform = compat::EmTransform(dpi / 4.0, 2048);
    how.simulations = FO_SIM_ITALIC;
    auto font = compat::EngineFont::TrueType(kSamplePageTrueTypeFont, how);
    if (!font) {
      // The name noted here is the font's and not a drawing call's, which tells a font that could
      // not be opened from a DrvTextOut that failed.
      Note(calls, "DejaVuSans", FALSE);
    } else {
      const POINTL at{static_cast<LONG>(size.cx * kSampleTextLeft),
                      static_cast<LONG>(size.cy * kSampleTrueTypeTextTop)};
      compat::StringLayout layout = compat::LayOutString(*font, kSamplePageTrueTypeText, at);
      auto text = compat::EngineString::Make(layout, font.get());
      if (text) {
        Note(calls, "DrvTextOut",
             driver.TextOut(text->so(), font->fo(), clip->get(), nullptr, nullptr, black->get(), nullptr, &origin,
                            kCopyPen));
      }
    }
  }

  // A frame around the printable area and two crossing lines below the
  // text.
  {
    // All the lines go into one path and so make a single DrvStrokePath. Only the frame is closed;
    // each later MoveTo starts a new open figure, so no edge joins the lines to each other or to
    // the frame.
    auto path = compat::Path::Make();
    path->MoveTo(At(size, 0.04, 0.04));
    path->LineTo(At(size, 0.96, 0.04));
    path->LineTo(At(size, 0.96, 0.96));
    path->LineTo(At(size, 0.04, 0.96));
    path->CloseFigure();
    path->MoveTo(At(size, 0.08, 0.14));
    path->LineTo(At(size, 0.92, 0.14));
    path->MoveTo(At(size, 0.08, 0.16));
    path->LineTo(At(size, 0.92, 0.30));
    auto line = compat::LineAttributes::Cosmetic(1);
    auto xform = compat::Transform::Identity();
    Note(calls, "DrvStrokePath",
         driver.StrokePath(path->get(), clip->get(), xform->get(), black->get(), &origin, line->get(), kCopyPen));
  }

  // Filled shapes: a grey rectangle, a red triangle and a blue curved shape.
  {
    auto grey = compat::Brush::Solid(0x808080);
    auto rectangle = compat::Path::Make();
    rectangle->MoveTo(At(size, 0.08, 0.34));
    rectangle->LineTo(At(size, 0.40, 0.34));
    rectangle->LineTo(At(size, 0.40, 0.50));
    rectangle->LineTo(At(size, 0.08, 0.50));
    rectangle->CloseFigure();
    Note(calls, "DrvFillPath",
         driver.FillPath(rectangle->get(), clip->get(), grey->get(), &origin, kCopyPen, FP_ALTERNATEMODE));

    // The device's palette has blue in its low byte (PAL_BGR).
    auto red = compat::Brush::Solid(0xFF0000);
    auto triangle = compat::Path::Make();
    triangle->MoveTo(At(size, 0.50, 0.50));
    triangle->LineTo(At(size, 0.70, 0.34));
    triangle->LineTo(At(size, 0.90, 0.50));
    triangle->CloseFigure();
    // The triangle uses the winding mode and the rectangle the alternate mode, so the plug-in sees
    // both. For figures that do not cross themselves the two fill the same area.
    Note(calls, "DrvFillPath",
         driver.FillPath(triangle->get(), clip->get(), red->get(), &origin, kCopyPen, FP_WINDINGMODE));

    auto blue = compat::Brush::Solid(0x0000FF);
    // The lower edge runs back from right to left with each control point 0.06 below its partner
    // in the upper edge (0.68 and 0.74, 0.52 and 0.58). The result is a wavy band of even height.
    auto curve = compat::Path::Make();
    curve->MoveTo(At(size, 0.08, 0.60));
    curve->BezierTo(At(size, 0.20, 0.52), At(size, 0.32, 0.68), At(size, 0.44, 0.60));
    curve->LineTo(At(size, 0.44, 0.66));
    curve->BezierTo(At(size, 0.32, 0.74), At(size, 0.20, 0.58), At(size, 0.08, 0.66));
    curve->CloseFigure();
    auto line = compat::LineAttributes::Cosmetic(1);
    auto xform = compat::Transform::Identity();
    Note(calls, "DrvStrokeAndFillPath",
         driver.StrokeAndFillPath(curve->get(), clip->get(), xform->get(), black->get(), line->get(), blue->get(),
                                  &origin, kCopyPen, FP_ALTERNATEMODE));
  }

  // A dashed line (three style units on, one off) below the shapes.
  {
    auto path = compat::Path::Make();
    path->MoveTo(At(size, 0.08, 0.78));
    path->LineTo(At(size, 0.92, 0.78));
    auto dashed = compat::LineAttributes::Cosmetic(1, {3, 1});
    auto xform = compat::Transform::Identity();
    Note(calls, "DrvStrokePath",
         driver.StrokePath(path->get(), clip->get(), xform->get(), black->get(), &origin, dashed->get(), kCopyPen));
  }

  // A green ellipse, and a purple diagonal cross-hatch on a transparent
  // background filling a hexagon whose top a clip rectangle cuts off.
  {
    auto ellipse = compat::Path::Make();
    const POINTFIX topLeft = At(size, 0.08, 0.81), bottomRight = At(size, 0.30, 0.93);
    ellipse->AddEllipse(RECTFX{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
    auto green = compat::Brush::Solid(0x008000);
    Note(calls, "DrvFillPath",
         driver.FillPath(ellipse->get(), clip->get(), green->get(), &origin, kCopyPen, FP_ALTERNATEMODE));

    auto hexagon = compat::Path::Make();
    hexagon->MoveTo(At(size, 0.40, 0.81));
    hexagon->LineTo(At(size, 0.56, 0.81));
    hexagon->LineTo(At(size, 0.62, 0.87));
    hexagon->LineTo(At(size, 0.56, 0.93));
    hexagon->LineTo(At(size, 0.40, 0.93));
    hexagon->LineTo(At(size, 0.34, 0.87));
    hexagon->CloseFigure();
    // The hexagon reaches from 0.81 to 0.93 of the height and the clip starts at 0.83, so on a
    // surface 1000 pixels high the rows from 810 up to 830 are cut off.
    auto cut = compat::Clip::Rectangle(RECTL{0, static_cast<LONG>(size.cy * 0.83), size.cx, size.cy});
    // GDI's hatch bitmap and the translation of its two colours: the
    // background, then the hatch's colour.
    auto hatchBits = compat::Surface::Bitmap(BMF_1BPP, 8, 8, true);
    // Index 0 is the background and index 1 the hatch colour. The white is not painted, because
    // the mix used below leaves the page alone behind the hatch.
    auto colours = compat::Translation::Table({0xFFFFFF, 0x800080});
    compat::BrushPattern pattern;
    const auto realize = driver.hooks().find(INDEX_DrvRealizeBrush);
    // When the plug-in has no DrvRealizeBrush, the pattern keeps its default for this member.
    if (realize != driver.hooks().end()) pattern.realize = compat::DrvFnAs<INDEX_DrvRealizeBrush>(realize->second);
    pattern.target = driver.surface();
    pattern.pattern = hatchBits->get();
    pattern.xlate = colours->get();
    pattern.hatch = kHatchDiagonalCross;
    // The brush draws on hatchBits and colours through the pattern, so both are declared in this
    // block and last until FillPath has returned.
    auto hatch = compat::Brush::Pattern(pattern);
    Note(calls, "DrvFillPath",
         driver.FillPath(hexagon->get(), cut->get(), hatch->get(), &origin, kCopyPenOnTransparent, FP_WINDINGMODE));
  }

  // A 24-bit image: a colour ramp stretched over the lower part of the page.
  {
    auto image = compat::Surface::Bitmap(BMF_24BPP, kSampleImageWidth, kSampleImageHeight, true);
    for (LONG y = 0; y < kSampleImageHeight; ++y) {
      BYTE* row = image->ScanLine(y);
      for (LONG x = 0; x < kSampleImageWidth; ++x) {
        // Dividing by the size less one makes the ramp reach exactly 0 and 255 at the edges, so
        // the image must be at least 2 pixels wide and high. The top-left pixel is pure green, and
        // the bottom-right one has full red and blue.
        row[3 * x + 0] = static_cast<BYTE>(255 * y / (kSampleImageHeight - 1));  // blue
        row[3 * x + 1] = static_cast<BYTE>(255 - 255 * x / (kSampleImageWidth - 1));  // green
        row[3 * x + 2] = static_cast<BYTE>(255 * x / (kSampleImageWidth - 1));  // red
      }
    }
    RECTL target{static_cast<LONG>(size.cx * 0.50), static_cast<LONG>(size.cy * 0.56),
                 static_cast<LONG>(size.cx * 0.92), static_cast<LONG>(size.cy * 0.77)};
    RECTL source{0, 0, kSampleImageWidth, kSampleImageHeight};
    auto xlate = compat::Translation::Identity();
    Note(calls, "DrvStretchBlt",
         driver.StretchBlt(image->get(), nullptr, clip->get(), xlate->get(), nullptr, nullptr, &target, &source,
                           nullptr, HALFTONE));
  }

  // A 1-bit logo, black on white: a ring and a K, stretched beside it.
  {
    auto logo = compat::Surface::Bitmap(BMF_1BPP, kSampleLogoWidth, kSampleLogoHeight, true);
    for (LONG y = 0; y < kSampleLogoHeight; ++y)
      for (LONG x = 0; x < kSampleLogoWidth; ++x) {
        // The ring is tested on squared distances from (16, 16), which avoids a square root: 100
        // to 196 means a radius of 10 to 14. The pixel (28, 16) gives 144 and is ink.
        const LONG r2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
        // Measures how far x lies to the right of the K's arms, which start at the stem in row 16
        // and move one pixel right per row up or down. In rows 6 and 26 the ink covers x = 50 to
        // 53.
        const LONG d = x - 40 - std::abs(y - 16);
        const bool ink = (r2 >= 100 && r2 <= 196) || (x >= 36 && x < 40) || (x >= 40 && x < 58 && d >= 0 && d < 4);
        // Ink is bit 0 and paper bit 1, which has to agree with the order of the blackWhite table
        // below: black first, then white.
        logo->SetPixel(x, y, ink ? 0 : 1);
      }
    // This box overlaps the blue shape, so the logo has to come after it; drawn earlier, the shape
    // would cover part of the ring and the K.
    RECTL target{static_cast<LONG>(size.cx * 0.10), static_cast<LONG>(size.cy * 0.62),
                 static_cast<LONG>(size.cx * 0.40), static_cast<LONG>(size.cy * 0.72)};
    RECTL source{0, 0, kSampleLogoWidth, kSampleLogoHeight};
    auto blackWhite = compat::Translation::Table({0x000000, 0xFFFFFF});
    Note(calls, "DrvStretchBlt",
         driver.StretchBlt(logo->get(), nullptr, clip->get(), blackWhite->get(), nullptr, nullptr, &target, &source,
                           nullptr, HALFTONE));
  }
  return calls;
}

}  // namespace kphost
