// kphost: the program that plays the platform around the deliverables.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/demo.h"
#include "host/features.h"
#include "host/send.h"

#ifndef KP_JOBMON_PATH
#define KP_JOBMON_PATH ""
#endif

namespace {

int Usage(std::ostream& os, int code) {
  os << "usage: kphost demo --root DIR --data DIR [--set FEATURE=OPTION]\n"
        "       kphost features --root DIR --data DIR\n"
        "       kphost send --root DIR --port NAME (--device HOST:PORT | --to FILE) [--monitor LIB] FILE\n"
        "  demo      install the bundled sample model on the stand-in system at DIR and\n"
        "            show what the driver framework reads of it, build and show the\n"
        "            printer's default DEVMODE, change one option in it (--set, else\n"
        "            Resolution=1200dpi) and show the DEVMODE that results\n"
        "  features  install the sample model and list the features and options of its\n"
        "            device description with their display names\n"
        "  send      send FILE as one job through the language monitor to the port NAME:\n"
        "            a Standard TCP/IP port of the device at HOST:PORT, or a local port\n"
        "            that writes to FILE\n";
  return code;
}

// demo and features take the same two folders.
int Model(const std::string& command, int argc, char** argv) {
  kphost::DemoOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--root" || arg == "--data") && i + 1 < argc) {
      (arg == "--root" ? options.root : options.data) = argv[++i];
    } else if (arg == "--set" && command == "demo" && i + 1 < argc) {
      options.set = argv[++i];
    } else {
      std::cerr << "kphost: unknown argument " << arg << "\n";
      return Usage(std::cerr, 2);
    }
  }
  if (options.root.empty() || options.data.empty()) return Usage(std::cerr, 2);
  if (command == "features") return kphost::RunFeatures({options.root, options.data}, std::cout, std::cerr);
  return kphost::RunDemo(options, std::cout, std::cerr);
}

int Send(int argc, char** argv) {
  return kphost::SendCommand(std::vector<std::string>(argv + 2, argv + argc), KP_JOBMON_PATH, std::cout, std::cerr,
                             ::isatty(STDERR_FILENO) == 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(std::cerr, 2);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") return Usage(std::cout, 0);
  if (command == "demo" || command == "features") return Model(command, argc, argv);
  if (command == "send") return Send(argc, argv);
  return Usage(std::cerr, 2);
}
