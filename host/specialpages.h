// kphost specialpages: the special pages of the sample printer (its
// "SpecialPagesSummary" value, record by record, and the elements the
// special-pages list shows for it), and the page ranges of a page list.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kphost {

inline constexpr char kSpecialPagesSynopsis[] =
    "kphost specialpages (show --root DIR --data DIR [--value FILE] | pages TEXT)";
inline constexpr char kSpecialPagesDescription[] =
    "  show: install the sample model as demo does and list the current SpecialPagesSummary of\n"
    "  the sample printer (--value: the bytes of FILE instead), record by record (offset, type,\n"
    "  length, each field with the option its number names), then one line per element with\n"
    "  its pages, kind and settings texts as the special-pages list shows them; a malformed\n"
    "  value is listed as \"malformed\" with no elements. pages: the page ranges of the page\n"
    "  list TEXT (such as '3, 5-7'), one per line\n";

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

// `kphost specialpages ARGS...` (the arguments after "specialpages"): a bad
// command line gives one line "kphost: <what is wrong>" and the usage on
// `err`, and 2; --help the usage on `out` and 0.
int SpecialPagesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
