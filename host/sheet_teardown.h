// The teardown check of `kphost sheet`: what the user-interface plug-in
// holds before its sheet opens and after it closed, compared.
//
//   controls, per-control constraint handlers
//       as the plug-in tells the debugger at the sheet's INIT (before its
//       pages are made) and DESTROY (after they are deleted): lines of
//       sheetui::kSheetObjectsTrace, "INIT: " or "DESTROY: ", then
//       "<N> controls, <M> per-control constraint handlers"
//   windows, GDI objects (fonts, brushes, device contexts, icons, bitmaps,
//       pens)
//       counted in the stand-in system before INIT and after the plug-in
//       was released and unloaded
//   DllCanUnloadNow
//       the plug-in's answer after the last Release
//
// Printed as a block after the teardown:
//
//     teardown:
//       controls: 0 (0 before the sheet)
//       per-control constraint handlers: 0 (0 before the sheet)
//       windows: 3 (3 before the sheet)
//       GDI objects: 1 (1 before the sheet)
//       DllCanUnloadNow after the last Release: S_OK
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "compat/windows.h"

namespace kphost {

// The GDI objects of the stand-in system's display, by kind.
struct GdiObjectCounts {
  size_t fonts = 0;
  size_t brushes = 0;
  size_t deviceContexts = 0;
  size_t icons = 0;
  size_t bitmaps = 0;
  size_t pens = 0;
  size_t Total() const { return fonts + brushes + deviceContexts + icons + bitmaps + pens; }
};

// What the current system's display holds now.
GdiObjectCounts CurrentGdiObjects();

// What the plug-in reported at one stage.
struct PluginObjectCounts {
  long controls = 0;
  long cstHandlers = 0;
};

// The counts of `line` when it is the plug-in's line of `stage` ("INIT" or
// "DESTROY"); none for any other line or a malformed one.
std::optional<PluginObjectCounts> ParseSheetObjects(std::u16string_view line, std::u16string_view stage);

struct SheetTeardown {
  std::optional<PluginObjectCounts> atInit;     // the first INIT line of the sheet
  std::optional<PluginObjectCounts> atDestroy;  // the last DESTROY line
  size_t windowsBefore = 0;
  size_t windowsAfter = 0;
  GdiObjectCounts gdiBefore;
  GdiObjectCounts gdiAfter;
  std::optional<HRESULT> canUnload;  // none when the plug-in was not unloaded

  // atInit and atDestroy from the debugger's texts from `from` on.
  void ReadPluginLines(const std::vector<std::u16string>& texts, size_t from);
  // The block above.
  void Print(std::ostream& out) const;
  // What was left behind or not given back, each named ("2 controls",
  // "1 font", "DllCanUnloadNow answered S_FALSE after the last Release",
  // "the plug-in reported no controls at DESTROY"); empty when the
  // teardown gave back everything.
  std::vector<std::string> Leftovers() const;
};

}  // namespace kphost
