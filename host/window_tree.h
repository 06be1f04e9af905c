// A window tree as indented text, one line per window, for kphost's views
// of headless pages and for tests that compare a page with what they expect:
//
//     KpSheet "Printing Preferences" enabled visible
//       KpPage #1000 "Paper" enabled visible
//         Button #1043 "&Collate" enabled visible focused checked
//         ComboBox #1044 "" disabled visible items: "A4", *"Letter"
//         Edit #1050 *** enabled hidden
//
// A line holds the class, the id (child windows only), the text in double
// quotes (UTF-8; backslash, quote and control characters escaped), then
// "enabled" or "disabled", "visible" or "hidden" (the window's own
// WS_VISIBLE, not its parents'), and "focused" for the calling thread's
// focus. What only a control knows (its check, its items and selection,
// its tooltip) comes from the describer of its class: a function that fills
// the line's details, kept in a table by class name. The table holds the
// "Edit" class, whose ES_PASSWORD windows show *** in place of their text
// (never their length); the common controls add their describers with
// SetWindowDescriber.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace kphost {

// One window's line before it is written.
struct WindowLine {
  std::string className;    // as registered
  std::optional<int> id;    // child windows only
  // The text as it is written: quoted UTF-8 of the title, or (when a
  // describer sets `masked`) *** without quotes.
  std::string text;
  bool masked = false;
  bool enabled = true;
  bool visible = true;
  bool focused = false;
  // Filled by describers:
  std::optional<bool> checked;        // "checked" / "unchecked"
  std::vector<std::string> items;     // items: "a", *"b" (the selected one starred)
  std::optional<size_t> selected;     // index into items
  std::optional<std::string> tooltip; // tip: "..."
  std::vector<std::string> notes;     // further words, written as they are
};

// Adds what a window of one class knows about itself to its line.
using WindowDescriber = std::function<void(HWND window, WindowLine& line)>;

// Sets (or, with an empty function, removes) the describer of the windows
// of `className` (compared without case) for every later print. The table
// is process-wide and thread-safe.
void SetWindowDescriber(const std::u16string& className, WindowDescriber describer);

// Writes `root` and every window below it, depth first in the children's
// order, `root` at `indent` levels (two spaces each). A null root writes
// every top-level window of the process with what is below it. Nothing is
// written for a handle that names no window.
void PrintWindowTree(HWND root, std::ostream& out, int indent = 0);
// PrintWindowTree into a string.
std::string WindowTreeText(HWND root);
// One line, without its indent and line feed.
std::string FormatWindowLine(const WindowLine& line);

}  // namespace kphost
