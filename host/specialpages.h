// kphost specialpages: the special pages of the sample printer (its
// "SpecialPagesSummary" value, record by record, and the elements the
// special-pages list shows for it), and the page ranges of a page list.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kphost {

inline constexpr char kSpecialPagesSynopsis[] =
    "kphost specialpages (show --root DIR --data DIR [--value FILE] | pages TEXT | STEP [--set FEATURE=VALUE]... "
    "[--select N,N...|none] [STEP ...] --root DIR --data DIR [--value FILE])";
inline constexpr char kSpecialPagesDescription[] =
    "  show: install the sample model as demo does and list the current SpecialPagesSummary of\n"
    "  the sample printer (--value: the bytes of FILE instead), record by record (offset, type,\n"
    "  length, each field with the option its number names), then one line per element with\n"
    "  its pages, kind and settings texts as the special-pages list shows them; a malformed\n"
    "  value is listed as \"malformed\" with no elements. pages: the page ranges of the page\n"
    "  list TEXT (such as '3, 5-7'), one per line.\n"
    "  STEP: run the special-pages list of the sample printer (its model of key 0) through\n"
    "  the steps given, in order, as the special-pages tab and its dialogs do, in one run (the\n"
    "  stand-in system lives in memory for one run): the list is loaded from the printer's\n"
    "  value (--value: FILE is written to it first), then each STEP is one of add-covers,\n"
    "  add-inserts, add-exceptions, edit, delete, delete-all, undo, move-up, move-down, or\n"
    "  open-tab and leave-tab (what activating and leaving the tab do: the special-page\n"
    "  constraints refreshed and the list reloaded; the special pages checked, the conflict\n"
    "  flags that read True and the options the rules then dim or hide shown); the\n"
    "  --select and --set after a step belong to it: --select chooses the rows selected first\n"
    "  (numbers from 1, or none), --set then writes a setting as the dialog leaves it (such as\n"
    "  CoverOptions=FrontOnly, InsertOptions=After, InsertPages=3-5, ExceptionPages=7); settings\n"
    "  stay for the steps after. A step the tab would not offer (its button disabled) is\n"
    "  reported and skipped. After each step: the result, the list (pages, kind, settings,\n"
    "  selection), the last operation, whether Undo is possible, and the value's records\n";

struct SpecialPagesOptions {
  std::filesystem::path root;   // the stand-in system's root folder
  std::filesystem::path data;   // the bundled sample model (data/)
  std::filesystem::path value;  // a file whose bytes are the value; empty: the printer's current value
};

// The largest --value file read.
inline constexpr size_t kMaxSpecialPagesValueFile = 1 << 20;

// Installs the sample model, builds its device model with the UI plug-in's
// data manager over it and writes to `out`
//
//   SpecialPagesSummary (current): 8283 bytes
//   record 1 at 4: front cover (type 1), length 14
//     CoverOptions: 1 FrontOnly
//     SPPaperSize: 256 SpecifySize
//     ...
//     custom length: 2970 (0.1 mm)
//   end at 51
//   element 1: pages "Front Cover", kind "Cover", settings "Printed; 210.0 x 297.0 mm, Blue, Plain"
//
// A number no option carries shows "(no option)". A value of 4 bytes or
// fewer is an empty list; a malformed one shows "records: malformed" and
// no element. Returns the process exit code (0 also for a malformed
// value); errors go to `err` (1: the sample or the FILE cannot be read).
int RunSpecialPagesShow(const SpecialPagesOptions& options, std::ostream& out, std::ostream& err);

// One line per range of the page list `text`: "3-5", "7" for a single page,
// "-4" and "9-" for an open start and end, "-" for both; "no pages" for a
// text without any. Returns 0.
int RunSpecialPagesPages(const std::string& text, std::ostream& out);

// One step of the special-pages list: its word, the rows selected before
// it (1-based; `select` says whether --select was given, an empty list
// then selecting none) and the settings written before it, in order.
struct SpecialPagesStep {
  std::string name;
  bool select = false;
  std::vector<size_t> rows;
  std::vector<std::pair<std::string, std::string>> settings;
};

struct SpecialPagesStepsOptions {
  std::filesystem::path root;
  std::filesystem::path data;
  std::filesystem::path value;  // written to SpecialPagesSummary first; empty: the printer's current value
  std::vector<SpecialPagesStep> steps;
};

// The step words, as the tab's buttons name them.
bool IsSpecialPagesStep(const std::string& word);

// Installs the sample model, loads the special-pages list of key 0 from the
// printer's SpecialPagesSummary (FILE's bytes written to it first) as the
// special-pages tab does on activation, and runs each step as the tab's
// command would: the rows of --select are selected (then the covers linked
// as the list view does), the settings of --set written, then
//   add-covers, add-inserts, add-exceptions  the Add dialog's OK in its
//       dialog context (offered while CanAddInserts / CanAddExceptions);
//   edit        the dialog of the selection's kind in the edit context;
//   delete, delete-all, undo, move-up, move-down  the buttons (offered
//       while CanDelete, CanDeleteAll, CanUndo, CanMoveUp, CanMoveDown).
//   open-tab    the tab activated again: the special-page constraint
//       manager refreshed, then the list reloaded from the value;
//   leave-tab   the tab left: the special-page constraint checker run over
//       the list, then "conflict flags: ..." (those that read "True") and
//       "dimmed or hidden: FEATURE.OPTION dimmed, ..." (the options of the
//       Add dialogs' features that the rules then dim out or hide).
// An element that uses an option the manager found disabled at the last
// open-tab is listed with ", uses a disabled option".
// A change is written back to SpecialPagesSummary and recorded as the last
// operation as the tab records it. Writes to `out`, for the start and after
// each step:
//
//   step 2: add-inserts --set InsertOptions=After --set InsertPages=3-4
//   result: 0 (placed)
//   list: 2 elements
//     1: pages "3", kind "Insert", settings "Sheets: 1; Letter, White, Plain", not selected
//     2: ...
//   last operation: 2 (add inserts)
//   undo: possible
//   value: 8283 bytes
//     record 1 at 4: insert (type 3), length 17: InsertOptions 6 After, ...
//     end at 38
//
// Returns 0 (also when a step is refused or not offered); 1, with the
// reason on `err`, when the sample or FILE cannot be read, FILE cannot be
// written to the setting, a --set names a setting the model refuses, or a
// --select names a row the list does not have. The model is reset at the
// end, as the list view resets it when it is destroyed.
int RunSpecialPagesSteps(const SpecialPagesStepsOptions& options, std::ostream& out, std::ostream& err);

// `kphost specialpages ARGS...` (the arguments after "specialpages"): a bad
// command line gives one line "kphost: <what is wrong>" and the usage on
// `err`, and 2; --help the usage on `out` and 0.
int SpecialPagesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
