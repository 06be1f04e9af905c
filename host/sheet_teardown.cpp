/*
 * Compares what the plug-in, the windows and the display's GDI objects counted before a property
 * sheet with what they count afterwards, and turns the differences into text. The caller fills in
 * the window counts, the GDI counts and the unload answer; ReadPluginLines adds the plug-in's own
 * counts by running ParseSheetObjects over the debugger's texts. Print and Leftovers only read the
 * record, so they come after all of that. Print shows the numbers without judging them, while
 * Leftovers names each difference and each missing report.
 */
#include "host/sheet_teardown.h"

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "host/unidrv/core_driver.h"
#include "ui/entry/prop_sheet.h"

namespace kphost {

namespace {

// The longest count a line may carry (the plug-in's are longs).
constexpr size_t kMaxDigits = 9;

// A decimal count at the front of `text`, taken off it; none without one
// or with more digits than a count has.
std::optional<long> TakeCount(std::u16string_view& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
  // Nine digits give at most 999999999, which fits a 32-bit long, so the sum below cannot
  // overflow. A tenth digit refuses the count; it is not cut short.
  if (digits == 0 || digits > kMaxDigits) return std::nullopt;
  long value = 0;
  // For "12" the value goes 0, 1, then 1 * 10 + 2 = 12.
  for (size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - u'0');
  text.remove_prefix(digits);
  return value;
}

// Takes `word` off the front of `text`; false when `text` does not start
// with it.
bool Take(std::u16string_view& text, std::u16string_view word) {
  // substr stops at the end of the text, so a text shorter than the word compares unequal and does
  // not throw. On a mismatch the text keeps all its characters.
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

// "1 KIND", "N KINDS".
std::string Counted(size_t count, const char* kind, const char* kinds) {
  return std::to_string(count) + " " + (count == 1 ? kind : kinds);
}

void Line(std::ostream& out, const char* what, const std::optional<long>& now, const std::optional<long>& before) {
  out << "  " << what << ": " << (now ? std::to_string(*now) : std::string("not reported")) << " ("
      << (before ? std::to_string(*before) : std::string("not reported")) << " before the sheet)\n";
}

}  // namespace

GdiObjectCounts CurrentGdiObjects() {
  // The result holds plain numbers, so a later call is needed to see what changed in between.
  const compat::DisplayDevice& display = compat::System::Current().display();
  GdiObjectCounts counts;
  counts.fonts = display.LiveFonts();
  counts.brushes = display.LiveBrushes();
  counts.deviceContexts = display.LiveDeviceContexts();
  counts.icons = display.LiveIcons();
  counts.bitmaps = display.LiveBitmaps();
  counts.pens = display.LivePens();
  return counts;
}

std::optional<PluginObjectCounts> ParseSheetObjects(std::u16string_view line, std::u16string_view stage) {
  // The line is a view passed by value, so taking pieces off it leaves the caller's text whole.
  // The order of the calls is the grammar: each piece must start exactly where the one before
  // ended.
  if (!Take(line, sheetui::kSheetObjectsTrace) || !Take(line, stage) || !Take(line, u": ")) return std::nullopt;
  PluginObjectCounts counts;
  const std::optional<long> controls = TakeCount(line);
  if (!controls || !Take(line, u" controls, ")) return std::nullopt;
  const std::optional<long> handlers = TakeCount(line);
  if (!handlers || !Take(line, u" per-control constraint handlers")) return std::nullopt;
  while (!line.empty() && (line.front() == u'\n' || line.front() == u'\r')) line.remove_prefix(1);
  // Only line ends may follow the last word; anything else makes it a different line and gives no
  // counts.
  if (!line.empty()) return std::nullopt;
  counts.controls = *controls;
  counts.cstHandlers = *handlers;
  return counts;
}

void SheetTeardown::ReadPluginLines(const std::vector<std::u16string>& texts, size_t from) {
  for (size_t i = from; i < texts.size(); ++i) {
    // Once set, atInit stays, while every later DESTROY line replaces atDestroy. When a sheet is
    // opened twice, the pair therefore spans both runs.
    if (!atInit) atInit = ParseSheetObjects(texts[i], u"INIT");
    if (const std::optional<PluginObjectCounts> destroyed = ParseSheetObjects(texts[i], u"DESTROY"))
      atDestroy = destroyed;
  }
}

void SheetTeardown::Print(std::ostream& out) const {
  // These two lambdas pass a missing report on as a missing count, so that it prints as "not
  // reported" and cannot be taken for 0.
  const auto controls = [](const std::optional<PluginObjectCounts>& c) {
    return c ? std::optional<long>(c->controls) : std::nullopt;
  };
  const auto handlers = [](const std::optional<PluginObjectCounts>& c) {
    return c ? std::optional<long>(c->cstHandlers) : std::nullopt;
  };
  out << "teardown:\n";
  Line(out, "controls", controls(atDestroy), controls(atInit));
  Line(out, "per-control constraint handlers", handlers(atDestroy), handlers(atInit));
  Line(out, "windows", static_cast<long>(windowsAfter), static_cast<long>(windowsBefore));
  // The totals can agree while the kinds differ: one font more and one brush fewer cancel out
  // here, but Leftovers lists both.
  Line(out, "GDI objects", static_cast<long>(gdiAfter.Total()), static_cast<long>(gdiBefore.Total()));
  out << "  DllCanUnloadNow after the last Release: "
      << (canUnload ? HresultText(*canUnload) : std::string("not asked (the plug-in was not unloaded)")) << "\n";
}

std::vector<std::string> SheetTeardown::Leftovers() const {
  std::vector<std::string> left;
  if (!atInit) left.emplace_back("the plug-in reported no controls at INIT");
  if (!atDestroy) left.emplace_back("the plug-in reported no controls at DESTROY");
  // The counts are unsigned, so each branch subtracts the smaller from the larger. Fonts going
  // from 1 to 3 give "2 fonts", windows going from 2 to 0 give "2 windows fewer than before", and
  // equal counts add nothing.
  const auto more = [&left](size_t now, size_t before, const char* kind, const char* kinds) {
    if (now > before) left.push_back(Counted(now - before, kind, kinds));
    if (now < before) left.push_back(Counted(before - now, kind, kinds) + " fewer than before");
  };
  // With one report absent there is nothing to compare, and its absence is already in the list.
  // The casts keep the value of parsed counts, since TakeCount accepts no minus sign.
  if (atInit && atDestroy) {
    more(static_cast<size_t>(atDestroy->controls), static_cast<size_t>(atInit->controls), "control", "controls");
    more(static_cast<size_t>(atDestroy->cstHandlers), static_cast<size_t>(atInit->cstHandlers),
         "per-control constraint handler", "per-control constraint handlers");
  }
  more(windowsAfter, windowsBefore, "window", "windows");
  more(gdiAfter.fonts, gdiBefore.fonts, "font", "fonts");
  more(gdiAfter.brushes, gdiBefore.brushes, "brush", "brushes");
  more(gdiAfter.deviceContexts, gdiBefore.deviceContexts, "device context", "device contexts");
  more(gdiAfter.icons, gdiBefore.icons, "icon", "icons");
  more(gdiAfter.bitmaps, gdiBefore.bitmaps, "bitmap", "bitmaps");
  more(gdiAfter.pens, gdiBefore.pens, "pen", "pens");
  // A plug-in that was never asked counts as a leftover too, so an empty list also means that it
  // answered S_OK.
  if (!canUnload) {
    left.emplace_back("the plug-in was not unloaded");
  } else if (*canUnload != S_OK) {
    left.push_back("DllCanUnloadNow answered " + HresultText(*canUnload) + " after the last Release");
  }
  return left;
}

}  // namespace kphost
