// The main job of kphost: install the bundled sample model on the stand-in
// system and print through it. It grows with the deliverables.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kphost {

struct DemoOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
};

// Names of the sample model on the stand-in system.
inline constexpr char16_t kSampleDriver[] = u"KP Sample Driver";
inline constexpr char16_t kSamplePrinter[] = u"KP Sample";

// Copies the sample model's files into the driver directory, installs the
// driver and the printer, and reports what the framework sees of them on
// `out`. Returns the process exit code (0 on success); errors go to `err`.
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
