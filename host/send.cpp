#include "host/send.h"

#include <fstream>
#include <sstream>

#include "compat/codepage.h"
#include "compat/monitor.h"
#include "compat/testing/system.h"
#include "host/standin/spooler_host.h"

namespace kphost {

int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err) {
  std::ifstream in(options.file, std::ios::binary);
  if (!in) {
    err << "kphost: cannot read " << options.file << "\n";
    return 1;
  }
  std::ostringstream data;
  data << in.rdbuf();

  compat::System system(options.root);
  compat::System* previous = compat::System::Install(&system);
  struct Restore {
    compat::System* previous;
    ~Restore() { compat::System::Install(previous); }
  } restore{previous};

  const std::u16string port = compat::Utf8ToUtf16(options.port);
  const std::u16string printer = compat::Utf8ToUtf16(options.printer);
  std::string error;
  SpoolerHost host(system);
  if (!host.InstallMonitor(options.monitor, &error) || !host.LoadMonitor(&error)) {
    err << "kphost: " << error << "\n";
    return 1;
  }
  bool added = false;
  if (!options.device.empty()) {
    const size_t colon = options.device.rfind(':');
    const std::string address = options.device.substr(0, colon);
    const unsigned long tcpPort = colon == std::string::npos ? 9100 : std::stoul(options.device.substr(colon + 1));
    if (tcpPort == 0 || tcpPort > 0xFFFF) {
      err << "kphost: bad device port in " << options.device << "\n";
      return 2;
    }
    added = host.AddDevicePort(port, address, static_cast<uint16_t>(tcpPort), true);
  } else {
    added = host.AddFilePort(port, options.toFile);
  }
  if (!added) {
    err << "kphost: cannot add the port " << options.port << "\n";
    return 1;
  }
  HANDLE h = host.OpenPort(port, printer);
  if (!h) {
    err << "kphost: OpenPortEx failed with error " << GetLastError() << "\n";
    return 1;
  }
  const std::string bytes = data.str();
  const bool sent = host.SendJob(h, printer, 1, compat::Utf8ToUtf16(options.file.filename().string()), bytes, &error);
  host.monitor()->pfnClosePort(h);
  if (!sent) {
    err << "kphost: " << error << "\n";
    return 1;
  }
  out << "sent " << bytes.size() << " bytes to " << options.port << " through the language monitor\n";
  return 0;
}

}  // namespace kphost
