// kphost send: one print file through the language monitor to a port.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kphost {

struct SendOptions {
  std::filesystem::path root;     // the stand-in system's root folder
  std::filesystem::path monitor;  // the built monitor library
  std::string port;               // the port's name, e.g. "IP_127.0.0.1" or "FILE1:"
  std::string device;             // "HOST:PORT" of a device (a Standard TCP/IP port), or empty
  std::filesystem::path toFile;   // the host file a local port writes to, when no device is named
  std::filesystem::path file;     // the print file
  std::string printer = "KP Sample";
};

// Installs and loads the monitor on the system at `root`, adds the port,
// opens it through the monitor, sends the file as one job and closes the
// port. Returns the process exit code (0 on success); errors go to `err`.
int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
