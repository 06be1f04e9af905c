// kphost: the program that plays the platform around the deliverables.
#include <cstring>
#include <iostream>
#include <string>

#include "host/demo.h"
#include "host/features.h"

namespace {

int Usage(std::ostream& os, int code) {
  os << "usage: kphost demo --root DIR --data DIR\n"
        "       kphost features --root DIR --data DIR\n"
        "  demo      install the bundled sample model on the stand-in system at DIR and\n"
        "            show what the driver framework reads of it\n"
        "  features  install the sample model and list the features and options of its\n"
        "            device description with their display names\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(std::cerr, 2);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") return Usage(std::cout, 0);
  if (command != "demo" && command != "features") return Usage(std::cerr, 2);
  kphost::DemoOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--root" || arg == "--data") && i + 1 < argc) {
      (arg == "--root" ? options.root : options.data) = argv[++i];
    } else {
      std::cerr << "kphost: unknown argument " << arg << "\n";
      return Usage(std::cerr, 2);
    }
  }
  if (options.root.empty() || options.data.empty()) return Usage(std::cerr, 2);
  if (command == "features") return kphost::RunFeatures({options.root, options.data}, std::cout, std::cerr);
  return kphost::RunDemo(options, std::cout, std::cerr);
}
