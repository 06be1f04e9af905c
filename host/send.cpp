/*
 * Sends one print file as a job in two stages: the argument reader fills a SendOptions and refuses
 * what it can judge from the text alone, then the runner does the work. The runner makes its
 * System the current one, adds a device or file port, installs and loads the monitor, and only
 * then opens the port, because the open goes through the monitor. Byte counts come back through a
 * callback into the progress display while the job runs. The same counts end up in the closing
 * message, so a failure says how far the job got.
 */
#include "host/send.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "compat/codepage.h"
#include "compat/monitor.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"
#include "compat/winsock.h"
#include "host/standin/spooler_host.h"

namespace kphost {
namespace {

// The help text and the header's comments spell this number out themselves, so a change here has
// to be made there too.
constexpr uint16_t kRawPrintPort = 9100;
constexpr uint64_t kProgressStep = 1 << 20;

const char kHelp[] =
    "usage: kphost send --root DIR --port NAME (--device HOST[:PORT] | --to FILE) [options] FILE\n"
    "Sends FILE as one job through the language monitor to the port NAME: a\n"
    "Standard TCP/IP port of the device at HOST:PORT (PORT 9100 unless given; HOST\n"
    "a dotted address or a name), or a local port that appends to FILE.\n"
    "  --root DIR         the stand-in system's folder\n"
    "  --port NAME        the port's name, e.g. IP_127.0.0.1 or FILE1:\n"
    "  --device HOST:PORT the device\n"
    "  --to FILE          the file a local port appends each job to\n"
    "  --timeout SECONDS  how long the device may take nothing before a write\n"
    "                     fails (90 unless given); a failed write is tried again\n"
    "                     3 times, 2 seconds apart, before the job stops\n"
    "  --progress         show the bytes sent so far\n"
    "  --printer NAME     the printer the job is for (KP Sample unless given)\n"
    "  --monitor LIB      the monitor library to load (the built one unless given)\n"
    "  --help             this help\n"
    "Exit status: 0 when the job was sent, 1 when it failed (the message says how\n"
    "many bytes the device took and why it stopped), 2 for a bad argument.\n";

// Reads a whole decimal number from 0 to `max`. from_chars takes no minus sign for an unsigned
// type and reports overflow, and the check of r.ptr refuses trailing text: "12a" stops at the "a"
// and gives nothing.
std::optional<unsigned long> Number(const std::string& text, unsigned long max) {
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || value > max) return std::nullopt;
  return value;
}

// Why a job stopped, from the error of the call that ended it.
std::string Reason(DWORD error) {
  // Timeouts come as a Winsock code or as a Windows one, and both read the same. An unlisted code
  // gives only "failed", which is enough because the caller prints the number after it.
  switch (error) {
    case static_cast<DWORD>(WSAECONNREFUSED):
      return "connection refused";
    case static_cast<DWORD>(WSAETIMEDOUT):
    case ERROR_TIMEOUT:
      return "timed out";
    case static_cast<DWORD>(WSAECONNRESET):
      return "connection reset";
    case static_cast<DWORD>(WSAEHOSTUNREACH):
      return "host unreachable";
    default:
      return "failed";
  }
}

// The first IPv4 address of `host` (a dotted address or a name) through the
// system's resolver, or empty.
std::string Resolve(const std::string& host) {
  WSADATA data{};
  // A failed start must not be matched by WSACleanup, so this returns at once; from here on there
  // is a single way out, through the cleanup.
  if (WSAStartup(0x0202, &data) != 0) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string address;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
    for (addrinfo* ai = list; ai && address.empty(); ai = ai->ai_next) {
      if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
      // inet_ntoa returns a buffer that its next call may overwrite, so the text is copied into
      // the string at once. The filled string also ends the loop.
      address = inet_ntoa(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr);
    }
    freeaddrinfo(list);
  }
  WSACleanup();
  return address;
}

struct Device {
  std::string host;
  uint16_t port = kRawPrintPort;
};

// "HOST[:PORT]"; the reason in `error` when it does not read.
std::optional<Device> ParseDevice(const std::string& text, std::string* error) {
  Device d;
  const size_t colon = text.rfind(':');
  d.host = text.substr(0, colon);
  if (colon != std::string::npos) {
    const auto port = Number(text.substr(colon + 1), 0xFFFF);
    if (!port || *port == 0) {
      *error = "bad port in --device " + text + " (a number from 1 to 65535)";
      return std::nullopt;
    }
    d.port = static_cast<uint16_t>(*port);
  }
  if (d.host.empty()) {
    *error = "no host in --device " + text;
    return std::nullopt;
  }
  return d;
}

// Thins the byte counts of a running job to about one report for each MiB. It keeps a reference to
// the stream, which must outlive it.
class Progress {
 public:
  Progress(std::ostream& err, bool inPlace, std::optional<uint64_t> total)
      : err_(err), inPlace_(inPlace), total_(total) {}
  void Report(uint64_t bytes) {
    if (bytes < next_) return;
    // The next report is due at the following multiple of the step: 1,500,000 bytes give
    // 2,097,152. A count that jumps over several steps therefore gives one report, not several.
    next_ = (bytes / kProgressStep + 1) * kProgressStep;
    Show(bytes);
  }
  void Finish(uint64_t bytes) {
    // The end is shown unless the last report already gave that count. With nothing sent and
    // nothing shown both are 0, so neither a count nor a line end is written.
    if (bytes != shown_) Show(bytes);
    if (inPlace_ && shown_) err_ << "\n";
    err_.flush();
  }

 private:
  void Show(uint64_t bytes) {
    shown_ = bytes;
    // The carriage return comes before the text and no newline follows it, so the line stays open
    // until Finish ends it.
    if (inPlace_) err_ << "\r";
    err_ << "sent " << bytes;
    if (total_) err_ << " of " << *total_;
    err_ << " bytes";
    if (!inPlace_) err_ << "\n";
    err_.flush();
  }
  std::ostream& err_;
  bool inPlace_;
  std::optional<uint64_t> total_;
  uint64_t next_ = 0;
  uint64_t shown_ = 0;
};

}  // namespace

int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err) {
  std::ifstream in(options.file, std::ios::binary);
  if (!in) {
    err << "kphost: cannot read " << options.file.string() << "\n";
    return 1;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(options.file, ec);
  // When the size cannot be had the job still goes out; the progress and failure messages then
  // leave out the "of TOTAL" part.
  const std::optional<uint64_t> total = ec ? std::nullopt : std::optional<uint64_t>(size);

  std::unique_ptr<compat::System> own;
  compat::System* system = options.system;
  if (!system) {
    own = std::make_unique<compat::System>(options.root);
    system = own.get();
  }
  compat::System* previous = compat::System::Install(system);
  // Puts the earlier System back on every return. It is declared after `own` and before the host,
  // so the host is destroyed while its System is still current, and an owned System goes last.
  struct Restore {
    compat::System* previous;
    ~Restore() { compat::System::Install(previous); }
  } restore{previous};

  const std::u16string port = compat::Utf8ToUtf16(options.port);
  const std::u16string printer = compat::Utf8ToUtf16(options.printer);
  std::string error;
  // The program's waits are real: the monitor's and the port's run on the
  // system's clock as it is.
  SpoolerHost host(*system, false);
  std::string target = options.toFile.string();
  bool added = false;
  if (!options.device.empty()) {
    const std::optional<Device> device = ParseDevice(options.device, &error);
    if (!device) {
      err << "kphost: " << error << "\n";
      return 2;
    }
    const std::string address = Resolve(device->host);
    if (address.empty()) {
      err << "kphost: cannot resolve the device's host " << device->host << "\n";
      return 2;
    }
    target = device->host + ":" + std::to_string(device->port);
    if (address != device->host) target += " (" + address + ")";
    added = host.AddDevicePort(port, address, device->port, true);
    // The timeout is set for device ports only; with --to the option is accepted but has no
    // effect.
    host.portMonitor().SetPortTimeout(port, options.timeoutMs);
  } else {
    added = host.AddFilePort(port, options.toFile);
  }
  if (!added) {
    err << "kphost: cannot add the port " << options.port << "\n";
    return 1;
  }
  // Loading is tried only after a successful installation, so `error` holds the reason of the step
  // that failed.
  if (!host.InstallMonitor(options.monitor, &error) || !host.LoadMonitor(&error)) {
    err << "kphost: " << error << "\n";
    return 1;
  }
  HANDLE h = host.OpenPort(port, printer);
  if (!h) {
    err << "kphost: OpenPortEx of " << options.port << " failed with error " << GetLastError() << "\n";
    return 1;
  }
  Progress progress(err, options.progressInPlace, total);
  SpoolerHost::SendPolicy policy;
  policy.retries = options.retries;
  policy.retryWaitMs = options.retryWaitMs;
  // The callback holds `progress` by reference, which works because that object lives in this
  // scope until after SendJob returns.
  if (options.progress) policy.progress = [&](uint64_t bytes) { progress.Report(bytes); };
  SpoolerHost::SendStats stats;
  const bool sent = host.SendJob(h, printer, 1, compat::Utf8ToUtf16(options.file.filename().string()), in, &error,
                                 &stats, policy);
  // The port is closed whether or not the job went through. Finish follows before any failure
  // text, so an in-place progress line is ended first and the message gets a line of its own.
  host.monitor()->pfnClosePort(h);
  if (options.progress) progress.Finish(stats.bytesTaken);
  if (!sent) {
    err << "kphost: the job stopped after " << stats.bytesTaken;
    if (total) err << " of " << *total;
    err << " bytes: " << target << ": ";
    if (stats.error)
      err << Reason(stats.error) << " (error " << stats.error << ", " << stats.retries << " retries)\n";
    else
      err << error << "\n";
    return 1;
  }
  out << "sent " << stats.bytesTaken << " bytes to " << options.port << " through the language monitor\n";
  return 0;
}

int SendCommand(const std::vector<std::string>& args, const std::filesystem::path& monitor, std::ostream& out,
                std::ostream& err, bool errIsTerminal) {
  auto bad = [&](const std::string& what) {
    err << "kphost: " << what << "\n";
    return 2;
  };
  SendOptions options;
  options.monitor = monitor;
  options.progressInPlace = errIsTerminal;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kHelp;
      return 0;
    }
    if (arg == "--progress") {
      options.progress = true;
      continue;
    }
    // A lone "-" counts as a file name, while anything longer that starts with "-" is an option. A
    // file named "-x" can be given as "./-x".
    if (arg.size() > 1 && arg[0] == '-') {
      // Each name here needs a branch below. The last branch takes whatever is left as --timeout,
      // so a name added only to this list would be read as a number of seconds.
      static const char* const kValued[] = {"--root", "--port", "--device", "--to", "--monitor", "--printer",
                                            "--timeout"};
      bool known = false;
      for (const char* v : kValued) known = known || arg == v;
      if (!known) return bad("send: unknown option " + arg);
      if (i + 1 >= args.size()) return bad("send: " + arg + " needs a value");
      // The next argument is the value even when it starts with "-", so "--timeout -5" is reported
      // as a bad timeout and not as an unknown option.
      const std::string& value = args[++i];
      if (value.empty()) return bad("send: " + arg + " is empty");
      if (arg == "--root") options.root = value;
      else if (arg == "--port") options.port = value;
      else if (arg == "--device") options.device = value;
      else if (arg == "--to") options.toFile = value;
      else if (arg == "--monitor") options.monitor = value;
      else if (arg == "--printer") options.printer = value;
      else {
        // The limit is 4,294,967 seconds, which makes 4,294,967,000 milliseconds and still fits a
        // DWORD; one second more would wrap.
        const auto seconds = Number(value, 0xFFFFFFFFu / 1000);
        if (!seconds || *seconds == 0) return bad("send: bad --timeout " + value + " (whole seconds, at least 1)");
        options.timeoutMs = static_cast<DWORD>(*seconds * 1000);
      }
      continue;
    }
    if (!options.file.empty()) return bad("send: more than one file: " + options.file.string() + " and " + arg);
    options.file = arg;
  }
  if (options.root.empty()) return bad("send: no --root");
  if (options.port.empty()) return bad("send: no --port");
  // The two sides are equal when both or neither were given, and both cases are refused.
  if (options.device.empty() == options.toFile.empty()) return bad("send: name either --device or --to");
  if (options.file.empty()) return bad("send: no file to send");
  if (options.monitor.empty()) return bad("send: no --monitor");
  // Checks the address before any file or system is touched. RunSend parses it again, since it can
  // be called without this function.
  if (!options.device.empty()) {
    std::string error;
    if (!ParseDevice(options.device, &error)) return bad(error);
  }
  return RunSend(options, out, err);
}

}  // namespace kphost
