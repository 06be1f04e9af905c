#include "host/print.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "compat/windows.h"
#include "compat/testing/system.h"
#include "host/demo.h"
#include "host/fax_print.h"
#include "host/job_data.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/placement_view.h"
#include "host/plugin_walk.h"
#include "host/sample_model.h"
#include "host/send.h"
#include "host/sheet_order_view.h"
#include "host/show.h"
#include "host/special_pages_job.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "host/unidrv/sample_page.h"

namespace kphost {
namespace {

constexpr int kMostPages = 9999;
constexpr int kMostCopies = 999;

const char kDescription[] =
    "  install the sample model and the render plug-in its driver lists, build the DEVMODE\n"
    "  through the plug-in's DevMode with the core driver's options of --set (each\n"
    "  FEATURE=OPTION, in order) and --copies copies (its dmCopies, 1 unless given), and\n"
    "  print --pages pages (1 unless given) of the sample page through the stand-in Unidrv\n"
    "  core driver: the job the plug-in writes goes to the file of --out, or through the\n"
    "  language monitor to the port --port, a Standard TCP/IP port of the device at --device\n"
    "  HOST:PORT or a local port writing to --to FILE; --show lists the job as show does,\n"
    "  then per sheet the page transforms and the frames around its pages. --owner NAME and\n"
    "  --account ID play the user-interface plug-in at the document start: the job data\n"
    "  with the job information, the job-time owner prompt and the job attribute record\n"
    "  goes to the plug-in by escape (KQDl, then KQDj), or with --job-data FILE through\n"
    "  the job-information file in the user's temporary folder (the block also kept in\n"
    "  FILE); --show then lists the job header's owner and account lines. With --numbered\n"
    "  each page carries its number (a line \"page N\" in the device font) and --show ends\n"
    "  with the order the sheets leave in (pages a job stores are sent again by copy, in\n"
    "  reverse, by manual-duplex pass, per poster tile or as booklet sides), with the\n"
    "  blank separator sheets and the new-section commands between them. --special-pages\n"
    "  hands the plug-in the job's special pages with the job data (KQDl, KQDj; with --job-data\n"
    "  in the job-information file), as the SpecialPagesSummary of its feature/option pairs:\n"
    "  \"sample\" the host's (a front cover and an insert after page 1), or FILE's bytes; with\n"
    "  --set pfsst_QPIF_SpecialPages=ON the plug-in writes them as an XML job ticket in front\n"
    "  of the PJL job header, which --show lists line by line (\"ticket: ...\")\n"
    "  --fax-destinations N (1 to 9) prints through the sample's fax variant (data/fax) and\n"
    "  hands the plug-in a send list of N destinations after the document starts, as the\n"
    "  user-interface plug-in does: the plug-in writes a job per destination, the document's\n"
    "  own spool job and a RAW job on the same printer for every further one, each with its\n"
    "  header, its destination page and the document's pages; --out FILE takes the first,\n"
    "  FILE's name with -2, -3, ... the others, --port sends them in turn, and --show lists\n"
    "  each with the texts of its destination page\n";

std::string Usage() { return std::string("usage: ") + kPrintSynopsis + "\n" + kDescription; }

int Bad(std::ostream& err, const std::string& what) {
  err << "kphost: print: " << what << "\n" << Usage();
  return 2;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int RunPrint(const PrintOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<BYTE> job;
  std::vector<FaxSpoolJob> faxJobs;
  FeatureOptionPairs pairs;
  if (!options.specialPages.empty()) {
    std::vector<BYTE> value;
    std::string error;
    if (!LoadSpecialPagesValue(options.specialPages, value, error)) {
      err << "kphost: print: --special-pages: " << error << "\n";
      return 1;
    }
    pairs.push_back(SpecialPagesPair(value));
  }
  {
    HostSystem system(options.root);
    std::u16string listed;
    std::filesystem::path source;
    if (!InstallRenderPlugin(system, options.data, options.plugin, "print", listed, source, err)) return 1;
    const bool fax = options.faxDestinations > 0;
    if (fax && !InstallFaxVariant(system.get(), options.data, err)) return 1;
    CoreTables tables;
    if (!(fax ? LoadFaxCoreTables(options.data, tables, err) : LoadSampleCoreTables(options.data, "print", tables, err)))
      return 1;
    StandInCoreHelperUni helper(tables);
    GiveSamplePrinter(helper);
    UnidrvCoreDriver driver(kSamplePrinter, helper);
    const char* failed = nullptr;
    if (!driver.Load(listed)) failed = "loading the plug-in";
    if (!failed && driver.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && driver.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && driver.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && driver.BuildDevmode() != S_OK) failed = "DevMode";
    for (const std::string& setting : options.settings) {
      std::string feature, option;
      if (failed) break;
      if (!SplitSetting(setting, feature, option) || driver.SetDevmodeOption(feature, option) != S_OK) {
        err << "kphost: print: the core driver has no option " << setting << "\n";
        return 1;
      }
    }
    if (!failed && fax &&
        driver.SetDevmodeOption(kFaxDestinationCountFeature, std::to_string(options.faxDestinations)) != S_OK)
      failed = "setting the fax destination count";
    if (!failed && options.copies != 1 && driver.SetDevmodeCopies(static_cast<SHORT>(options.copies)) != S_OK)
      failed = "setting the copies";
    if (!failed && driver.EnableDriver() != S_OK) failed = "EnableDriver";
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    if (!failed && driver.EnablePdev() != S_OK) failed = "EnablePDEV";
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    // The user-interface plug-in's job data: enabled before the document
    // starts and sent once it has, or left in the job-information file the
    // document start reads.
    const bool jobData = !options.owner.empty() || !pairs.empty();
    const std::u16string document = u"kphost print";
    const std::vector<BYTE> block = !options.owner.empty() ? BuildJobDataBlock(document, options.owner,
                                                                                options.account, pairs)
                                    : jobData              ? BuildFeatureOptionsBlock(pairs)
                                                           : std::vector<BYTE>();
    std::u16string jobInfoFile;
    std::string jobDataError;
    const auto beforeStartDoc = [&] {
      if (!jobData) return;
      if (!options.jobData.empty()) {
        if (!JobInfoFilePath(driver.devobj()->hPrinter, driver.jobId(), jobInfoFile, jobDataError)) return;
        if (!WriteSystemFile(jobInfoFile, block)) jobDataError = "the job-information file cannot be written";
        return;
      }
      DWORD enable[2] = {1, 0};
      if (driver.Escape(kEscEnableJobData, sizeof enable, enable, 0, nullptr) != 1)
        jobDataError = "the plug-in refused the job data (KQDl)";
    };
    if (!failed && !driver.StartDoc(document, beforeStartDoc)) {
      driver.EndDoc(ED_ABORTDOC);
      failed = "DrvStartDoc (the plug-in refused the document)";
    }
    if (!failed && jobData && jobDataError.empty()) {
      if (!options.jobData.empty()) {
        if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(jobInfoFile.c_str())) != INVALID_FILE_ATTRIBUTES)
          jobDataError = "the plug-in did not read the job-information file";
      } else if (driver.Escape(kEscJobData, static_cast<ULONG>(block.size()), const_cast<BYTE*>(block.data()), 0,
                               nullptr) != 1) {
        jobDataError = "the plug-in refused the job data (KQDj)";
      }
    }
    if (!failed && !jobDataError.empty()) {
      driver.EndDoc(ED_ABORTDOC);
      err << "kphost: print: " << jobDataError << "\n";
      failed = "handing over the job data";
    }
    // The fax's send list, once the document has started.
    if (!failed && fax) {
      std::vector<BYTE> list = BuildFaxSendList(options.faxDestinations);
      if (driver.Escape(kEscFaxSendList, static_cast<ULONG>(list.size()), list.data(), 0, nullptr) != 1) {
        driver.EndDoc(ED_ABORTDOC);
        failed = "handing over the fax send list";
      }
    }
    for (int page = 0; !failed && page < options.pages; ++page) {
      if (!driver.StartPage()) {
        failed = "DrvStartPage";
        break;
      }
      SamplePageCalls calls = DrawSamplePage(driver);
      if (options.numbered) {
        const SamplePageCalls number = DrawPageNumber(driver, page + 1);
        if (!number.calls.empty()) calls.calls += " " + number.calls;
        calls.allTrue = calls.allTrue && number.allTrue;
      }
      if (!driver.SendPage()) failed = "DrvSendPage";
      if (!failed && !calls.allTrue) {
        err << "kphost: print: page " << page + 1 << ": a drawing call failed: " << calls.calls << "\n";
        failed = "drawing the page";
      }
    }
    if (!failed && !driver.EndDoc()) failed = "DrvEndDoc";
    job = driver.JobBytes();
    if (fax) faxJobs = FaxSpoolJobs(kSamplePrinter, driver.jobId());
    driver.Teardown();
    if (failed) {
      err << "kphost: print: " << failed << " failed\n";
      for (const std::string& step : driver.Steps()) err << "  " << step << "\n";
      return 1;
    }
    int hooked = 0, engine = 0;
    for (const DrawingRoute& route : driver.Routes()) (route.hooked ? hooked : engine) += 1;
    out << "printed " << options.pages << (options.pages == 1 ? " page" : " pages") << " of the sample page ("
        << hooked << " drawing calls through the plug-in's hooks, " << engine << " by the engine): a job of "
        << job.size() << " bytes\n";
    if (!options.specialPages.empty()) {
      out << "special pages of the job: " << (pairs.front().second.size() + 1) / 2 << " bytes of SpecialPagesSummary ("
          << (options.specialPages == kSampleSpecialPagesWord ? "the host's: a front cover and an insert"
                                                              : options.specialPages)
          << ") among the job data's feature/option pairs\n";
    }
    if (!options.owner.empty()) {
      out << "job data of " << options.owner << " (account " << options.account << "): " << block.size()
          << " bytes "
          << (options.jobData.empty() ? "sent by escape (KQDl, KQDj)"
                                      : "read by the plug-in from the job-information file " +
                                            std::string(jobInfoFile.begin(), jobInfoFile.end()) +
                                            ", deleted after it")
          << "\n";
      if (!options.jobData.empty()) {
        std::ofstream file(options.jobData, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        if (!file) {
          err << "kphost: print: cannot write " << options.jobData.string() << "\n";
          return 1;
        }
      }
    }
    if (fax && ReportFaxJobs(options.faxDestinations, faxJobs, out, err) != 0) return 1;
  }

  if (options.show) {
    pclxl::Job read;
    pclxl::ReadError error;
    const bool ok = pclxl::ReadJob(job, read, error);
    ListJob(read, out);
    ListPlacements(read, out);
    if (!options.specialPages.empty()) {
      if (read.ticket.empty()) {
        out << "no job ticket in front of the PJL job header\n";
      } else {
        out << "job ticket in front of the PJL job header: " << read.ticket.size() << " bytes\n";
      }
    }
    if (!options.owner.empty()) {
      out << "job owner and account lines of the job header:\n";
      for (const std::string& line : OwnerAccountLines(read)) out << "  " << line << "\n";
    }
    if (options.numbered) ListSheetOrder(read, out);
    if (!ok) {
      err << "kphost: print: the job does not read back: " << error.Text() << "\n";
      return 1;
    }
    if (!faxJobs.empty() && ShowFaxJobs(faxJobs, out, err) != 0) return 1;
  }

  // The jobs delivered: the one job, or a fax's job per destination.
  std::vector<std::vector<BYTE>> jobs;
  for (const FaxSpoolJob& faxJob : faxJobs) jobs.push_back(faxJob.bytes);
  if (jobs.empty()) jobs.push_back(job);

  if (!options.out.empty()) {
    for (size_t k = 0; k < jobs.size(); ++k) {
      const std::filesystem::path target = FaxJobFile(options.out, k);
      if (!WriteFile(target, jobs[k])) {
        err << "kphost: print: cannot write " << target.string() << "\n";
        return 1;
      }
      out << "wrote the job" << (jobs.size() > 1 ? " of destination " + std::to_string(k + 1) : "") << " to "
          << target.string() << "\n";
    }
    return 0;
  }
  // Through the language monitor: the job as a print file of the system's
  // folder, sent to the port.
  const std::filesystem::path file = options.root / "kphost-print.prn";
  std::error_code ec;
  std::filesystem::create_directories(options.root, ec);
  for (const std::vector<BYTE>& bytes : jobs) {
    if (!WriteFile(file, bytes)) {
      err << "kphost: print: cannot write " << file.string() << "\n";
      return 1;
    }
    SendOptions send;
    send.root = options.root;
    send.monitor = options.monitor;
    send.port = options.port;
    send.device = options.device;
    send.toFile = options.toFile;
    send.file = file;
    const int sent = RunSend(send, out, err);
    std::filesystem::remove(file, ec);
    if (sent != 0) return sent;
  }
  return 0;
}

int PrintCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin,
                 const std::filesystem::path& monitor, std::ostream& out, std::ostream& err) {
  PrintOptions options;
  options.plugin = plugin;
  options.monitor = monitor;
  std::vector<std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << Usage();
      return 0;
    }
    if (arg == "--show") {
      options.show = true;
      continue;
    }
    if (arg == "--numbered") {
      options.numbered = true;
      continue;
    }
    static const char* const kValued[] = {"--root",  "--data",    "--set",      "--pages",           "--copies",
                                          "--out",   "--port",    "--device",   "--to",              "--owner",
                                          "--account", "--job-data", "--fax-destinations", "--special-pages"};
    bool known = false;
    for (const char* v : kValued) known = known || arg == v;
    if (!known) {
      if (!arg.empty() && arg[0] == '-') return Bad(err, "unknown option " + arg);
      return Bad(err, "unexpected argument '" + arg + "' (it takes no file)");
    }
    if (arg != "--set") {
      for (const std::string& g : given)
        if (g == arg) return Bad(err, arg + " is given more than once");
      given.push_back(arg);
    }
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Bad(err, arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--root") {
      options.root = value;
    } else if (arg == "--data") {
      options.data = value;
    } else if (arg == "--set") {
      std::string feature, option;
      if (!SplitSetting(value, feature, option))
        return Bad(err, "--set takes FEATURE=OPTION (e.g. Resolution=1200dpi), not '" + value + "'");
      options.settings.push_back(value);
    } else if (arg == "--pages") {
      int pages = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), pages);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || pages < 1 || pages > kMostPages)
        return Bad(err, "--pages takes a number of pages from 1 to " + std::to_string(kMostPages) + ", not '" +
                            value + "'");
      options.pages = pages;
    } else if (arg == "--copies") {
      int copies = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), copies);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || copies < 1 || copies > kMostCopies)
        return Bad(err, "--copies takes a number of copies from 1 to " + std::to_string(kMostCopies) + ", not '" +
                            value + "'");
      options.copies = copies;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--port") {
      options.port = value;
    } else if (arg == "--device") {
      options.device = value;
    } else if (arg == "--owner" || arg == "--account") {
      if (value.size() > kMostJobDataText)
        return Bad(err, arg + " takes at most " + std::to_string(kMostJobDataText) + " characters");
      for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
          return Bad(err, arg + " takes printable ASCII characters only");
      (arg == "--owner" ? options.owner : options.account) = value;
    } else if (arg == "--job-data") {
      options.jobData = value;
    } else if (arg == "--fax-destinations") {
      int destinations = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), destinations);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || destinations < 1 ||
          destinations > kMostFaxDestinations)
        return Bad(err, "--fax-destinations takes a number of destinations from 1 to " +
                            std::to_string(kMostFaxDestinations) + ", not '" + value + "'");
      options.faxDestinations = destinations;
    } else if (arg == "--special-pages") {
      options.specialPages = value;
    } else {
      options.toFile = value;
    }
  }
  if (options.root.empty() || options.data.empty()) return Bad(err, "--root DIR and --data DIR are needed");
  if (options.owner.empty() != options.account.empty()) return Bad(err, "--owner and --account go together");
  if (!options.jobData.empty() && options.owner.empty()) return Bad(err, "--job-data goes with --owner and --account");
  const bool toPort = !options.port.empty();
  if (options.out.empty() == !toPort) return Bad(err, "name either --out FILE or --port NAME");
  if (!toPort && (!options.device.empty() || !options.toFile.empty()))
    return Bad(err, "--device and --to go with --port");
  if (toPort && options.device.empty() == options.toFile.empty())
    return Bad(err, "--port takes either --device HOST:PORT or --to FILE");
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Bad(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunPrint(options, out, err);
}

}  // namespace kphost
