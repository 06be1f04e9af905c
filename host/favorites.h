// kphost favorites: the favorites (saved settings) of the sample printer,
// as the user-interface plug-in keeps them in the per-user registry, and
// the export file that carries one of them to another printer.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "compat/windows.h"

namespace kphost {

inline constexpr char kFavoritesSynopsis[] =
    "kphost favorites (list | show NAME | export NAME FILE | check FILE) --root DIR --data DIR\n"
    "       [--save NAME [--comment TEXT] [--set FEATURE=VALUE]...]";
inline constexpr char kFavoritesDescription[] =
    "  install the sample model as demo does and open the sample printer's favorites store as the\n"
    "  user-interface plug-in does (a fresh store holds the built-ins of the model's\n"
    "  FavoriteDefaultList). --save first saves the current settings, with the --set values, as the\n"
    "  user favorite NAME (with the comment of --comment). list: every entry with its Order, built-in\n"
    "  or user, comment and the values it holds (secret values as ***, the special pages as the\n"
    "  value's size and their count); show NAME: the value of every saved feature in that entry,\n"
    "  its default marked; export NAME FILE: the entry as an\n"
    "  export file (UTF-16, secrets left out, paths as base names); check FILE: whether this printer\n"
    "  may read the export file FILE, and the entry read from it (exit code 1 when it may not)\n";

struct FavoritesOptions {
  std::string part;             // "list", "show", "export" or "check"
  std::string name;             // the favorite of show and export
  std::filesystem::path file;   // the export file of export and check
  std::filesystem::path root;   // the stand-in system's root folder
  std::filesystem::path data;   // the bundled sample model (data/)
  std::string save;             // a user favorite saved first; empty: none
  std::string comment;          // its comment
  std::vector<std::pair<std::string, std::string>> sets;  // its values
};

// The largest export file `check` reads.
inline constexpr size_t kMaxFavoritesFile = 16 << 20;

// Runs one part on the sample printer of a fresh system at `options.root`:
//
//   list:
//     store: HKCU\Software\Kesto Palvane\KP Sample\<printer identity>\Favorite
//     DriverVersion: 6.4.5.1
//     0 Standard (built-in)
//     2 Two-Sided (built-in): "Both sides of the paper, turned on the long edge"
//       Duplex: DuplexLongEdge
//     3 Mine (user): "comment"
//       SecurePrintPassword: ***
//   show NAME:
//     Mine (user), Order 3: "comment"
//     Duplex: DuplexLongEdge
//     Resolution: 600dpi (default)
//   export NAME FILE (the values the file carries of those the entry holds):
//     exported Mine to FILE: 2 of 3 values
//   check FILE:
//     header: accepted
//     name: Mine
//     comment: "comment"
//     Duplex: DuplexLongEdge
//
// Returns the exit code: 0; 1 when the work fails (an unknown favorite, a
// file that cannot be written or read, a header this printer refuses), the
// reason on `err`; 2 for a --set that names no saved feature.
int RunFavorites(const FavoritesOptions& options, std::ostream& out, std::ostream& err);

// The favorites store of the sample printer as `list` prints it, on a
// system where the sample is installed (kphost sheet --favorites, after the
// sheet). 1, with the reason on `err`, when the sample cannot be read.
int ListSampleFavorites(const std::filesystem::path& data, std::ostream& out, std::ostream& err);

// `kphost favorites ARGS...` (the arguments after "favorites"): a bad
// command line gives one line "kphost: favorites: <what is wrong>" and the
// usage on `err`, and 2; --help the usage on `out` and 0.
int FavoritesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The favorite `name` (empty: the built-in Previous) of the open sample
// printer `printer`, as `show NAME` prints it, each line after `indent`;
// the sample's feature tables are read from `data`. 1, with the reason on
// `err`, when the model cannot be built or the store has no such favorite.
int ShowPrinterFavorite(HANDLE printer, const std::filesystem::path& data, const std::u16string& name,
                        const std::string& indent, std::ostream& out, std::ostream& err);

}  // namespace kphost
