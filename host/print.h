// kphost print: the main job (with --core ps, see PrintOptions::postScript).
// The sample model is installed with the render
// plug-in its driver lists, the DEVMODE is built through the plug-in's
// DevMode (with the core driver's options --set chooses), and the stand-in
// Unidrv core driver prints a document of the sample page (a line of text,
// lines, filled shapes and a 24-bit image on every page) through the hooks
// DriverDMS asks for. The job the plug-in writes (PJL job header, PCL XL,
// trailer) goes to a file, or through the language monitor to a port: a
// Standard TCP/IP port of a device, or a local port that writes to a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kphost {

struct PrintOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  std::filesystem::path plugin;   // the built render plug-in
  std::filesystem::path uiPlugin;  // the built user-interface plug-in
  std::filesystem::path monitor;  // the built language monitor (for --port)
  // FEATURE=OPTION, in order: the core driver's features in the DEVMODE,
  // and the sample model's own in the DEVMODE's section (such as the job
  // type and the secure-print user ID and passcode).
  std::vector<std::string> settings;
  std::string document = "kphost print";  // the document's name (StartDocW)
  // The application runs in the 32-bit print host: its document is spooled
  // as a metafile and despooled after it ended; with `shared` the printer
  // is shared on the network and its server despools the metafiles.
  bool host32 = false;
  bool shared = false;
  // The replies to the job's message boxes and dialogs, in order: a
  // message-box word (ok, cancel, ... with +dontshow), or "@FILE" for the
  // lines of FILE (such words, "dialog ok", "dialog cancel", "file PATH").
  std::vector<std::string> answers;
  int pages = 1;
  int copies = 1;  // dmCopies of the DEVMODE, as an application asks for copies
  std::filesystem::path out;  // the job into this host file, or
  std::string port;           // through the monitor to this port,
  std::string device;         //   a device at HOST:PORT, or
  std::filesystem::path toFile;  //   a local port writing to this host file
  // List the job as `kphost show` does, and the document events with their
  // answers, the private escapes with the job-data block's items
  // (passwords as ***), what was despooled and the message boxes answered.
  bool show = false;
  // The job data of the user-interface plug-in at the document start: the
  // job's owner and account id (both or neither), sent by escape, or with
  // `jobData` through the job-information file (its bytes also kept in
  // that host file).
  std::string owner;
  std::string account;
  std::filesystem::path jobData;
  bool numbered = false;  // each page carries its number ("page N"), and --show lists the order of the sheets
  // A fax to this many destinations (0: none) through the sample's fax
  // variant (host/fax_print.h).
  int faxDestinations = 0;
  // --fax-file FILE (with --set JobType=Fax): the fax job's destinations
  // from FILE, left in the user's temporary folder as the one-time file the
  // per-user setting FileNameOneTime names (host/fax_print.h), which the
  // job reads and deletes.
  std::filesystem::path faxFile;
  // --fax-cover (with --set JobType=Fax): the host's own fax library answers
  // the fax job's prompt with three destinations and a cover sheet, whose
  // page the job data hands to the render plug-in (host/fax_print.h).
  bool faxCover = false;
  // --cover-out FILE (with --fax-cover and --core ps): the cover sheet's
  // PostScript page, as the job data carried it, into FILE.
  std::filesystem::path coverOut;
  // The job's special pages (host/special_pages_job.h): "sample" for the
  // host's, or a file of a SpecialPagesSummary value; empty: none.
  std::string specialPages;
  // --core ps: the stand-in PostScript core driver in place of the Unidrv
  // one. The user-interface plug-in runs the document events under it (the
  // printer's page language set to PS), and the core writes the document as
  // a PostScript job (host/pscript/ps_core_driver.h) with the plug-in's
  // pieces of PostScript at their injection points into --out; --show then
  // also lists the pieces of the set-up and of each page, where each was
  // found.
  bool postScript = false;
  // --core ps: each page of the job also rendered by Ghostscript into this
  // folder (page1.png, page2.png, ...); empty: none.
  std::filesystem::path png;
};

// Prints the job. Exit code: 0 when the job was made and delivered, 1 when a
// step failed (the reason on `err`), 2 for an option that does not work.
int RunPrint(const PrintOptions& options, std::ostream& out, std::ostream& err);

// `kphost print ARGS...`: the arguments after "print". A bad argument gives
// one line "kphost: <what is wrong>" and the usage on `err`, and 2; --help
// the usage on `out` and 0.
int PrintCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin,
                 const std::filesystem::path& uiPlugin, const std::filesystem::path& monitor, std::ostream& out,
                 std::ostream& err);

inline constexpr char kPrintSynopsis[] =
    "kphost print --root DIR --data DIR [--core unidrv|ps] [--set FEATURE=OPTION]... [--pages N] [--copies N] "
    "[--document NAME] "
    "[--host32 [--shared]] [--answer REPLY]... [--owner NAME --account ID [--job-data FILE]] "
    "[--special-pages sample|FILE] (--out FILE | --port NAME (--device HOST:PORT | --to FILE)) [--show] "
    "[--numbered] [--fax-destinations N] [--fax-file FILE | --fax-cover [--cover-out FILE]] [--png DIR]";

}  // namespace kphost
