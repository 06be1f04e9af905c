// kphost: the program that plays the platform around the deliverables.
//
// Every command checks its arguments before it does any work. A usage error
// is one line "kphost: <what is wrong>" first on standard error, then the
// command's usage, and exit code 2; a command that fails at its work exits 1.
// Every command takes --help: its usage on standard output, exit code 0.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "host/bmp_view.h"
#include "host/caps_walk.h"
#include "host/adc.h"
#include "host/ddm.h"
#include "host/demo.h"
#include "host/favorites.h"
#include "host/devicedata.h"
#include "host/features.h"
#include "host/fonts_view.h"
#include "host/plugin_walk.h"
#include "host/print.h"
#include "host/send.h"
#include "host/sheet_walk.h"
#include "host/show.h"
#include "host/specialpages.h"
#include "host/ticket.h"
#include "host/watermark.h"
#include "host/xdraw.h"

#ifndef KP_JOBMON_PATH
// The fallback keeps this file compiling when the build defines no path. Send and print are the
// commands that receive this one.
#define KP_JOBMON_PATH ""
#endif
// The render plug-in the tree builds; empty when it builds none.
#ifndef KP_RENDERHOOK_PATH
#define KP_RENDERHOOK_PATH ""
#endif
// The user-interface plug-in the tree builds; empty when it builds none.
#ifndef KP_SHEETUI_PATH
#define KP_SHEETUI_PATH ""
#endif

namespace {

// One row feeds the command lookup, the program's usage and a command's own help. The row does not
// own its texts, so they must last as long as the table. A synopsis carries no "usage: " and no
// line end because the printing functions add both; a description is printed as it stands, so it
// brings its own line ends.
struct Command {
  const char* name;
  const char* synopsis;
  const char* description;
};

// The order here is the order in the usage text and in the list of names in error messages. A row
// alone does not wire up a command: main picks the function by name, and a name that neither main
// nor Model tests for ends in Model's last line, which runs demo. A new command therefore needs
// its own branch as well as its row.
const Command kCommands[] = {
    {"demo", "kphost demo --root DIR --data DIR [--set FEATURE=OPTION]",
     "  install the bundled sample model (DIR/sample of --data) on the stand-in system at\n"
     "  --root, show what the driver framework reads of it, build and show the printer's\n"
     "  default DEVMODE, change one option in it (--set, else Resolution=DPI1200), show the\n"
     "  DEVMODE that results and the PJL job header and trailer of those settings\n"},
    {"devicedata", "kphost devicedata --root DIR --data DIR [--item CODES]",
     "  install the sample model as demo does, open the sample printer's device-data set\n"
     "  (its .ddd file and the .cdd beside it) as the render plug-in does for a PDEV and\n"
     "  list it: the header, properties 27, 28 and 35, the count of each record kind, the\n"
     "  papers, trays and fonts, and the answers to the item codes of --item: CODE or\n"
     "  CODE:VALUE, comma-separated, decimal or 0x hex (a VALUE, the record id, only for\n"
     "  0x8001-0x8003 and 0x800B; default 274,259,0x8001)\n"},
    {"features", "kphost features --root DIR --data DIR",
     "  install the sample model as demo does and list the features and options of its\n"
     "  device description with their display names\n"},
    {"plugin", "kphost plugin --root DIR --data DIR [--ddm IDS] [--set FEATURE=OPTION]",
     "  install the sample model as demo does, copy the render plug-in the sample driver\n"
     "  lists into the driver directory and run it as the Unidrv core driver does, printing\n"
     "  each step and the plug-in's answer (signature, version, DEVMODE section sizes, hook\n"
     "  table, hook flags before the PDEV and for it, EnablePDEV, a one-page document, the\n"
     "  teardown), and the settings of the PDEV with the DDM ids of --ddm as the plug-in\n"
     "  reads them (comma-separated, decimal or 0x hex; default 20,21,12,8205), the surface\n"
     "  the PDEV describes (form and media paper, GDIINFO, DEVINFO) and its PJL job header;\n"
     "  --set sets one of the core driver's features in the PDEV's DEVMODE (PaperSize=A3)\n"},
    {"fonts", "kphost fonts --root DIR --data DIR [--face NAME]",
     "  make the sample printer's PDEV with the render plug-in as plugin does and list the\n"
     "  device fonts it offers (index, face, pitch and family, weight, character set,\n"
     "  ascent, descent, average width), the name records of all its device fonts and the\n"
     "  font substitution table in force with its source (printer data or device data);\n"
     "  --face shows which device font substitution picks for an upright Western TrueType\n"
     "  face of that name and the scores that decided it\n"},
    {"sheet", kphost::kSheetSynopsis, kphost::kSheetDescription},
    {"caps", "kphost caps --root DIR --data DIR [--core ps]",
     "  install the sample model and load the user-interface plug-in as sheet does, then ask\n"
     "  it each device capability as an application's DeviceCapabilities call does, the\n"
     "  count and then the list (paper ids, sizes and names, bins and their names,\n"
     "  resolutions, extents, single values), printing each answer with its status and\n"
     "  whether the model was loaded for it, and the registry cache entries written; a\n"
     "  second round asks a new plug-in object, answered from that cache\n"},
    {"print", kphost::kPrintSynopsis,
     "  print the sample page through the render plug-in and the stand-in Unidrv core driver\n"
     "  into FILE, or through the language monitor to a port (print --help tells more)\n"},
    {"ticket", "kphost ticket --root DIR --data DIR [--file FILE]",
     "  install the sample model as demo does, copy the user-interface plug-in the sample\n"
     "  driver lists into the driver directory and run its PrintTicket provider as the\n"
     "  Unidrv core driver does, printing each step and the answer (GetSupportedVersions,\n"
     "  BindPrinter, PublishPrintTicketHelperInterface, QueryDeviceDefaultNamespace), the\n"
     "  device namespace, then the core driver's PrintTicket and PrintCapabilities of the\n"
     "  default settings (or FILE for both) as the provider leaves them, with the features\n"
     "  it took out; a FILE that is not well-formed XML stops with FILE:LINE:COLUMN: reason\n"},
    {"show", "kphost show FILE",
     "  list the PCL XL job FILE: the PJL lines before the stream, the stream header,\n"
     "  one line per operator (offset in hex, name, attributes as name=type:value, size\n"
     "  of its embedded data) and the trailer lines from the UEL that ends the stream;\n"
     "  a stream the reader refuses is listed up to the fault, then one line on standard\n"
     "  error names the offset and the fault (exit code 1)\n"},
    {"specialpages", kphost::kSpecialPagesSynopsis, kphost::kSpecialPagesDescription},
    {"bmp", kphost::kBmpSynopsis, kphost::kBmpDescription},
    {"watermark", kphost::kWatermarkSynopsis, kphost::kWatermarkDescription},
    {"xdraw", kphost::kXdrawSynopsis, kphost::kXdrawDescription},
    {"favorites", kphost::kFavoritesSynopsis, kphost::kFavoritesDescription},
    {"adc", "kphost adc --root DIR --data DIR --lm FILE",
     "  install the sample model as demo does, put the sample printer on a local\n"
     "  bidirectional USB port with the language monitor's printer data of FILE (KEY=VALUE\n"
     "  lines, see README), run one device auto-configuration of the user-interface\n"
     "  plug-in (mode 1) and print the values it read, the features it set, a message it\n"
     "  showed with its answer, its result and the DEVMODE with the settings stored\n"},
    {"ddm", kphost::kDdmSynopsis, kphost::kDdmDescription},
    {"send", "kphost send --root DIR --port NAME (--device HOST[:PORT] | --to FILE) [options] FILE",
     "  send FILE as one job through the language monitor to the port NAME: a Standard\n"
     "  TCP/IP port of the device at HOST:PORT, or a local port that writes to FILE\n"},
};

// The match is exact and case-sensitive, so "Demo" finds nothing. The pointer leads into the
// constant table and stays valid for the whole run; null means that no row has this name.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Joins the names in table order as "demo, devicedata, features" and so on. The separator goes
// before each name except the first, so none trails at the end.
std::string CommandNames() {
  std::string names;
  for (const Command& c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

// Hands `code` back unchanged so that a caller can print and return in one statement: main passes
// standard output with 0 for --help, UsageError passes standard error with 2.
int Usage(std::ostream& os, int code) {
  const char* lead = "usage: ";
  for (const Command& c : kCommands) {
    os << lead << c.synopsis << "\n";
    // Seven blanks, as wide as "usage: ", so that the later synopses line up under the first.
    lead = "       ";
  }
  for (const Command& c : kCommands) os << c.name << ":\n" << c.description;
  os << "Each command takes --help.\n";
  return code;
}

int CommandHelp(const Command& command) {
  std::cout << "usage: " << command.synopsis << "\n" << command.description;
  return 0;
}

// A usage error of `command` (null: of the program as a whole).
int UsageError(const Command* command, const std::string& message) {
  // The message goes out before any usage text, because the first line on standard error has to be
  // the reason.
  std::cerr << "kphost: " << message << "\n";
  // Without a command the whole usage follows. With one, just its synopsis is printed, which keeps
  // the reason in view; the description is left to --help.
  if (!command) return Usage(std::cerr, 2);
  std::cerr << "usage: " << command->synopsis << "\n";
  return 2;
}

// adc, demo, devicedata, features, fonts, plugin, caps and ticket take the
// same two folders; demo also takes --set, devicedata --item, fonts --face,
// plugin --ddm and --set, caps --core, ticket --file, adc --lm.
int Model(const Command& command, int argc, char** argv) {
  // A std::string, so that the comparisons with literals below compare text and not pointers.
  const std::string name = command.name;
  kphost::DemoOptions options;
  std::string root, data, set, item, ddm, core, face, file, lm;
  // Ties a flag to the variable that receives its value; `value` is the placeholder shown in
  // messages. The targets are locals of this function, so the table must not outlive the call.
  struct Option {
    const char* flag;
    const char* value;
    std::string* target;
  };
  // The list holds just the flags this command takes, so a flag of another command is refused as
  // unknown: "kphost features --set A=B" stops with "features: unknown option --set".
  std::vector<Option> known = {{"--root", "DIR", &root}, {"--data", "DIR", &data}};
  if (name == "demo") known.push_back({"--set", "FEATURE=OPTION", &set});
  if (name == "devicedata") known.push_back({"--item", "CODES", &item});
  if (name == "caps") known.push_back({"--core", "ps", &core});
  if (name == "fonts") known.push_back({"--face", "NAME", &face});
  if (name == "ticket") known.push_back({"--file", "FILE", &file});
  if (name == "adc") known.push_back({"--lm", "FILE", &lm});
  if (name == "plugin") {
    known.push_back({"--ddm", "IDS", &ddm});
    known.push_back({"--set", "FEATURE=OPTION", &set});
  }
  // Flags already read, kept so that a repeat is an error instead of the last value silently
  // winning.
  std::vector<std::string> given;
  // Starts at 2 because argv[0] is the program and argv[1] the command. A good round consumes two
  // arguments, the flag and its value.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const Option* option = nullptr;
    for (const Option& o : known)
      if (arg == o.flag) option = &o;
    // A leading dash decides which message the user gets: "--rot" is an unknown option, while
    // "page.bmp" or an empty argument falls through to the next line as unexpected.
    if (!option && !arg.empty() && arg[0] == '-') return UsageError(&command, name + ": unknown option " + arg);
    if (!option) return UsageError(&command, name + ": unexpected argument '" + arg + "' (it takes no file)");
    for (const std::string& g : given)
      if (g == arg) return UsageError(&command, name + ": " + arg + " is given more than once");
    // The bounds test comes first because the other two read argv[i + 1]. A following "--" word
    // counts as a forgotten value, so "--root --data d" reports that --root needs one, while a
    // value with a single dash is accepted. Refusing empty values also lets an empty target mean
    // "not given" in all the checks below.
    if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::strncmp(argv[i + 1], "--", 2) == 0)
      return UsageError(&command, name + ": " + arg + " needs a value (" + option->value + ")");
    given.push_back(arg);
    *option->target = argv[++i];
  }
  // Collects every missing flag before reporting, so the user sees them all in one message.
  std::string missing;
  for (const Option& o : known) {
    // Optional flags are recognised by the address of their variable, which leaves --root, --data
    // and adc's --lm as required. A new optional flag must be added to this condition, or the
    // command will insist on it.
    if (o.target == &set || o.target == &item || o.target == &ddm || o.target == &core || o.target == &face ||
        o.target == &file || !o.target->empty())
      continue;
    missing += (missing.empty() ? "" : " and ") + std::string(o.flag) + " " + o.value;
  }
  // The joining word doubles as the test for the plural: "--root DIR is missing" for one flag,
  // "--root DIR and --data DIR are missing" for two.
  if (!missing.empty())
    return UsageError(&command, name + ": " + missing + (missing.find(" and ") == std::string::npos ? " is" : " are") +
                                    " missing");
  // These two serve the syntax check alone; the commands receive `set` unsplit.
  std::string feature, option;
  if (!set.empty() && !kphost::SplitSetting(set, feature, option))
    return UsageError(&command, name + ": --set takes FEATURE=OPTION (e.g. Resolution=DPI1200), not '" + set + "'");
  if (!core.empty() && core != "ps")
    return UsageError(&command, name + ": --core takes ps (the PostScript core driver), not '" + core + "'");
  std::vector<kphost::DeviceDataItem> items;
  std::string itemError;
  // An omitted --item is replaced by the default codes and parsed the same way. Parsing here makes
  // a bad code a usage error with exit code 2, before any model is installed.
  if (name == "devicedata" &&
      !kphost::ParseDeviceDataItems(item.empty() ? kphost::kDefaultDeviceDataItems : item, items, itemError))
    return UsageError(&command, name + ": " + itemError);
  std::vector<uint16_t> ddmIds;
  std::string ddmError;
  // Follows the pattern of --item: default ids when --ddm is absent, and a bad list stops the
  // command before the plug-in is run.
  if (name == "plugin" && !kphost::ParseDdmIds(ddm.empty() ? kphost::kDefaultDdmIds : ddm, ddmIds, ddmError))
    return UsageError(&command, name + ": " + ddmError);
  options.root = root;
  options.data = data;
  options.set = set;
  std::error_code ec;
  // The overload with an error code returns false where the other would throw, so a folder that
  // cannot be examined gets the same usage error as one that does not exist.
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return UsageError(&command, name + ": --data " + data + " holds no sample model (no folder 'sample' in it)");
  // From here on the arguments have passed their checks and the return value of the chosen
  // function becomes the exit code.
  if (name == "adc") return kphost::RunAdc({options.root, options.data, lm}, std::cout, std::cerr);
  if (name == "devicedata") return kphost::RunDeviceData({options.root, options.data, items}, std::cout, std::cerr);
  if (name == "features") return kphost::RunFeatures({options.root, options.data}, std::cout, std::cerr);
  if (name == "fonts")
    return kphost::RunFonts({options.root, options.data, KP_RENDERHOOK_PATH, face}, std::cout, std::cerr);
  if (name == "caps")
    return kphost::RunCapsWalk({options.root, options.data, KP_SHEETUI_PATH, core == "ps"}, std::cout, std::cerr);
  if (name == "ticket")
    return kphost::RunTicket({options.root, options.data, KP_SHEETUI_PATH, file}, std::cout, std::cerr);
  if (name == "plugin")
    return kphost::RunPluginWalk({options.root, options.data, KP_RENDERHOOK_PATH, ddmIds, set}, std::cout, std::cerr);
  // Reached for demo, since the branches above return for the other commands of this function.
  return kphost::RunDemo(options, std::cout, std::cerr);
}

// main has already made sure that argc is at least 2, so the range is valid and simply empty when
// nothing follows the command. The last argument tells whether standard error is a terminal.
int Send(int argc, char** argv) {
  return kphost::SendCommand(std::vector<std::string>(argv + 2, argv + argc), KP_JOBMON_PATH, std::cout, std::cerr,
                             ::isatty(STDERR_FILENO) == 1);
}

int Show(const Command& command, int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The size test lets a lone "-" through as a file name, while "-x" is refused.
    if (arg.size() > 1 && arg[0] == '-') return UsageError(&command, "show: unknown option " + arg);
    files.push_back(arg);
  }
  // The files are counted after the loop, so an unknown option is reported ahead of a missing or
  // surplus file.
  if (files.empty()) return UsageError(&command, "show: FILE is missing");
  if (files.size() > 1) return UsageError(&command, "show: it takes one FILE, not " + std::to_string(files.size()));
  return kphost::RunShow(files[0], std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError(nullptr, "no command given (the commands: " + CommandNames() + ")");
  const std::string name = argv[1];
  // Tested before the lookup because these words are not in the table and would be rejected as
  // unknown commands.
  if (name == "--help" || name == "-h") return Usage(std::cout, 0);
  const Command* command = FindCommand(name);
  if (!command) return UsageError(nullptr, "unknown command '" + name + "' (the commands: " + CommandNames() + ")");
  // send, sheet, specialpages, watermark, xdraw, favorites, print and ddm
  // read their own arguments and help.
  if (name == "send") return Send(argc, argv);
  if (name == "sheet")
    return kphost::SheetCommand(std::vector<std::string>(argv + 2, argv + argc), KP_SHEETUI_PATH, std::cout, std::cerr);
  if (name == "specialpages")
    return kphost::SpecialPagesCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  if (name == "watermark")
    return kphost::WatermarkCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  if (name == "xdraw") return kphost::XdrawCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  if (name == "favorites")
    return kphost::FavoritesCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  // bmp also receives its raw arguments, so the help scan below does not apply to it.
  if (name == "bmp") return kphost::BmpCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  if (name == "print")
    return kphost::PrintCommand(std::vector<std::string>(argv + 2, argv + argc), KP_RENDERHOOK_PATH, KP_SHEETUI_PATH,
                                KP_JOBMON_PATH, std::cout, std::cerr);
  if (name == "ddm")
    return kphost::DdmCommand(std::vector<std::string>(argv + 2, argv + argc), KP_SHEETUI_PATH, KP_RENDERHOOK_PATH,
                              std::cout, std::cerr);
  // Only show and the commands of Model get this far. The scan covers all arguments before any is
  // checked, so help wins over errors: "kphost demo --root --help" prints the help and exits 0
  // instead of complaining about --root.
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return CommandHelp(*command);
  if (name == "show") return Show(*command, argc, argv);
  return Model(*command, argc, argv);
}
