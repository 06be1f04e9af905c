// kphost ddm: an application that reads and changes the sample printer's
// default settings by DDM id through the settings-by-id escape (0x1200).
// The sample model is installed with the user-interface and render
// plug-ins its driver lists, the printer gets the default DEVMODE the
// user-interface plug-in builds (as when the printer is installed), and
// the application, holding the probe mutex of the Unidrv core driver
// ("Local\\Mutex for UniDrv DDM IF"), makes a printer DC and sends its
// records with ExtEscape:
//
//   create (0/1000, flags 0): 1 (done)
//   open (0/1001): 1 (done)
//   size of the block (1/1): 1 (done), 1100 bytes
//   block (2/1, 1100 bytes): 1 (done)
//   set (3/1, 2 entries, 52 bytes): 1 (done)
//   size of the block (1/1): 1 (done), 1100 bytes
//   block (2/1, 1100 bytes): 1 (done), 60 settings:
//     9 integer 2970
//     1063 text ""
//     2305 font "Arial" height -12 width 0 weight 400 italic 0 charset 0
//   close (0/1002, flags 1): 1 (done)
//
// then, after a close, the printer's stored DEVMODE as `kphost demo` shows
// one. The block is read first when --set is given (the type and size of
// each id come from it), and read again and printed with --get after the
// set; its passwords read empty. The --set values are not printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kphost {

inline constexpr char kDdmSynopsis[] =
    "kphost ddm --root DIR --data DIR [--scope user|printer] [--get] [--set ID=VALUE]... [--close]";
inline constexpr char kDdmDescription[] =
    "  install the sample model as print does, store the default DEVMODE of the user-interface\n"
    "  plug-in as the printer's, hold the probe mutex of the settings-by-id escape, make a\n"
    "  printer DC of the sample printer and send the escape's records: create a session on the\n"
    "  user's (--scope user, the default) or the printer-wide defaults (--scope printer), open\n"
    "  it, set the values of --set in one block (ID a DDM id, decimal or 0x hex; VALUE an\n"
    "  integer, a text or a font's face name, as the block gives the id's type), print the\n"
    "  block with --get (external id, type, value; passwords read empty) and with --close\n"
    "  store the session's DEVMODE into the printer's defaults and show the stored DEVMODE\n"
    "  as demo does; every record is printed with its result code\n";

struct DdmOptions {
  std::filesystem::path root;    // the stand-in system's root folder
  std::filesystem::path data;    // the bundled sample model (data/)
  std::filesystem::path plugin;  // the built user-interface plug-in
  std::filesystem::path render;  // the built render plug-in
  bool printerScope = false;     // --scope printer
  bool get = false;
  bool close = false;
  std::vector<std::pair<uint16_t, std::string>> sets;  // --set ID=VALUE, in order
};

// Runs the application on a fresh system at `options.root`. Returns the
// exit code: 0 when every record was answered 1; 1 when a step failed or a
// record was answered otherwise (the record named on `err`); 2, with
// nothing shown on `out`, when a --set names an id the block does not list
// or a value its type does not take.
int RunDdm(const DdmOptions& options, std::ostream& out, std::ostream& err);

// `kphost ddm ARGS...` (the arguments after "ddm"): a bad command line gives
// one line "kphost: ddm: <what is wrong>" and the usage on `err`, and 2;
// --help the usage on `out` and 0.
int DdmCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin,
               const std::filesystem::path& render, std::ostream& out, std::ostream& err);

}  // namespace kphost
