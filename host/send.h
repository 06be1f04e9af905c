// kphost send: one print file through the language monitor to a port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "compat/win_types.h"

namespace compat {
class System;
}

namespace kphost {

struct SendOptions {
  std::filesystem::path root;     // the stand-in system's root folder
  std::filesystem::path monitor;  // the built monitor library
  std::string port;               // the port's name, e.g. "IP_127.0.0.1" or "FILE1:"
  std::string device;             // "HOST:PORT" of a device (a Standard TCP/IP port), or empty
  std::filesystem::path toFile;   // the host file a local port appends to, when no device is named
  std::filesystem::path file;     // the print file
  std::string printer = "KP Sample";
  DWORD timeoutMs = 90000;  // how long the device may take nothing before a write fails
  int retries = 3;          // a failed write is tried again this often
  DWORD retryWaitMs = 2000;  // after this long
  bool progress = false;      // report the bytes sent so far on `err`
  bool progressInPlace = false;  // one line rewritten in place (a terminal), else a line each
  // The system to work on instead of a fresh one at `root` (its clock as it
  // is): for tests.
  compat::System* system = nullptr;
};

// Installs and loads the monitor on the system at `root`, adds the port,
// opens it through the monitor, sends the file as one job and closes the
// port. Returns the process exit code: 0 on success, 1 for a job that
// failed (the message says how many bytes the device took and why it
// stopped), 2 for an option that does not work (a device address that does
// not resolve); errors go to `err`.
int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err);

// `kphost send ARGS...`: reads the arguments after "send" into options and
// runs it. A bad argument gives one line "kphost: <what is wrong>" on `err`
// and 2; --help prints the command's help on `out` and gives 0. `monitor`
// is the built monitor library unless --monitor names another.
// `errIsTerminal` makes --progress rewrite one line.
int SendCommand(const std::vector<std::string>& args, const std::filesystem::path& monitor, std::ostream& out,
                std::ostream& err, bool errIsTerminal);

}  // namespace kphost
