// A window tree as indented text, one line per window, for kphost's views
// of headless pages and for tests that compare a page with what they expect:
//
//     KpSheet "Printing Preferences" enabled visible
//       KpPage #1000 "Paper" enabled visible
//         Button #1043 "&Collate" enabled visible focused checked
//         ComboBox #1044 "Letter" disabled visible items: "A4", *"Letter"
//         Edit #1050 *** enabled hidden
//
// A line holds the class, the id (child windows only), the text in double
// quotes (UTF-8; backslash, quote and control characters escaped), then
// "enabled" or "disabled", "visible" or "hidden" (the window's own
// WS_VISIBLE, not its parents'), and "focused" for the calling thread's
// focus. A window that is a tool of a tooltip (TTF_IDISHWND) shows the tip
// text that tooltip shows or last showed for it. What only a control knows
// comes from the describer of its class: a function that fills the line's
// details, kept in a table by class name. The table holds the stand-in's
// controls (compat/controls.h, compat/common_controls.h):
//   Edit               ES_PASSWORD windows show *** in place of their text
//                      (never their length); "read-only"
//   Button             check boxes and radio buttons "checked", "unchecked"
//                      or "indeterminate"; a default push button "default"
//   ComboBox, ListBox  the items with the selection starred (owner-drawn
//                      items without strings as "data 0x..."); "dropped";
//                      an owner-drawn list box "drawn: ..." with the text it
//                      last drew into each row (compat/testing/gdi.h)
//   msctls_updown32, msctls_trackbar32
//                      "position N range LOW..HIGH"
//   SysDateTimePick32  its text is the time as shown; "no time"
//   SysTreeView32      the items as paths ("Paper > Size"), depth first
//   SysListView32      the rows, their columns joined by " | " (every
//                      selected row starred)
//   tooltips_class32   "tools N"
//   Static             a window a picture was copied into: "picture N drawn
//                      WxH", the bitmap resources of the last picture copied
//                      into it (several, comma-separated, for a composed one)
//                      and the size it was drawn at (compat/testing/gdi.h)
// Callers add describers of their own classes with SetWindowDescriber.
//
// A tree page of the common property sheet (compat/testing/common_sheet.h)
// shows its items (OPTITEM) below its tree view, one line each
// (FormatTreeItem):
//
//     SysTreeView32 #256 "" enabled visible
//       item 0 level 1 "Finishing" header
//       item 1 level 2 "Staple" disabled list: *"Off", "On" (hidden)
//       item 2 level 2 "Copies" number 1 range 1..999 unit "copies"
//       item 3 level 2 "Settings" push button extension check box "Fold" checked
//       item 4 level 2 "Arial" changed once font substitute "Times" of 3
//
// with its level, name, "hidden", "disabled", "collapsed" and "changed
// once" (the user changed it), and its kind: a list with its options (the
// selection starred; an option "(hidden)", "(disabled)", with "(icon N)" of
// another icon or "(loaded icon)"), a number with its selection, range and
// unit text, a push button, a header (no option type) with "icon N" when
// its selection field shows an icon of its own, a font-substitution item
// (user item id 102) with the device font its selection names and the
// number of choices; then an
// extension check box (checked or not) or push button with its title and
// its own "hidden" and "disabled". A text that is a resource id shows as
// "#N".
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compat/compstui.h"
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
  std::vector<size_t> alsoSelected;   // further selected items (a list view's rows), starred too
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
// The line of the tree item `item`, the `index`-th of its page.
std::string FormatTreeItem(const OPTITEM& item, size_t index);

}  // namespace kphost
