/*
 * Builds the drawing commands of one sample page as text, one procedure call to a line. Margins,
 * line widths and text placement come from the resolution, so they keep their physical size when
 * it changes, while the slanting line also follows the page's width and height.
 */
#include "host/pscript/ps_sample_page.h"

namespace kphost {

std::string SamplePageMarks(const PostScriptCoreDriver& driver, int page, std::string_view document) {
  const int32_t w = driver.PageWidthDots(), h = driver.PageHeightDots();
  const int32_t dpi = driver.paper().resolution;
  const int32_t inset = dpi / 4, line = dpi / 100 > 0 ? dpi / 100 : 1;
  const auto n = [](int32_t v) { return std::to_string(v); };
  std::string marks;
  // The frame.
  marks += n(inset) + " " + n(inset) + " " + n(w - inset) + " " + n(inset) + " " + n(line) + " KPLine\r\n";
  marks += n(w - inset) + " " + n(inset) + " " + n(w - inset) + " " + n(h - inset) + " " + n(line) + " KPLine\r\n";
  marks += n(w - inset) + " " + n(h - inset) + " " + n(inset) + " " + n(h - inset) + " " + n(line) + " KPLine\r\n";
  marks += n(inset) + " " + n(h - inset) + " " + n(inset) + " " + n(inset) + " " + n(line) + " KPLine\r\n";
  // The text, the line across and the filled rectangle.
  const std::string text = std::string(document) + ": page " + std::to_string(page);
  marks += n(2 * inset) + " " + n(2 * inset + dpi / 6) + " " + n(dpi / 6) + " " + PostScriptString(text) +
           " KPText\r\n";
  marks += n(2 * inset) + " " + n(h / 2) + " " + n(w - 2 * inset) + " " + n(h / 2 + h / 8) + " " + n(2 * line) +
           " KPLine\r\n";
  // At 600 dpi this is 1200 by 600 dots at y = h - 900, which leaves the height and two insets of
  // 150 to the page's bottom.
  marks += n(2 * inset) + " " + n(h - 2 * inset - dpi) + " " + n(dpi * 2) + " " + n(dpi) + " 0.5 KPRect\r\n";
  return marks;
}

}  // namespace kphost
