// The main job of kphost: install the bundled sample model on the stand-in
// system and print through it. It grows with the deliverables.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace compat {
class System;
}

namespace kphost {

struct DemoOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // One option to change in the default DEVMODE (FEATURE=OPTION); empty:
  // the sample's own choice.
  std::string set;
};

// Splits a --set value FEATURE=OPTION; false when either side is empty or
// there is no '='.
bool SplitSetting(const std::string& text, std::string& feature, std::string& option);

// Names of the sample model on the stand-in system.
inline constexpr char16_t kSampleDriver[] = u"KP Sample Driver";
inline constexpr char16_t kSamplePrinter[] = u"KP Sample";

// Closes a printer handle at the end of its scope.
class PrinterHandle {
 public:
  explicit PrinterHandle(HANDLE h) : h_(h) {}
  ~PrinterHandle() {
    if (h_) ClosePrinter(h_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The stand-in system of one kphost command: made at `root` and current for
// the object's lifetime; the system current before is put back after.
class HostSystem {
 public:
  explicit HostSystem(const std::filesystem::path& root);
  ~HostSystem();
  HostSystem(const HostSystem&) = delete;
  HostSystem& operator=(const HostSystem&) = delete;
  compat::System& get() { return *system_; }

 private:
  std::unique_ptr<compat::System> system_;
  compat::System* previous_;
};

// Opens the sample printer with `access` (PRINTER_DEFAULTSW desired access);
// null, with the reason on `err`, when it cannot.
HANDLE OpenSamplePrinter(DWORD access, std::ostream& err);

// The stand-in core driver's configuration module in `data`/core.
inline constexpr char kCoreConfigModule[] = "KPCOREUI.DLL";

// Copies every file of `data`/sample into the driver directory of `system`
// (their Windows paths go to `files`) and installs the sample driver with
// those files as its dependent files, and the sample printer. The colour
// profiles of `data`/color go into the system's colour folder. When `data`
// holds the stand-in core driver's configuration module (core/KPCOREUI.DLL,
// with its version resource) it goes into the driver directory too, as the
// driver's configuration file. False, with the reason on `err`, when it
// cannot.
bool InstallSampleModel(compat::System& system, const std::filesystem::path& data, std::vector<std::u16string>& files,
                        std::ostream& err);

// Copies the sample model's files into the driver directory, installs the
// driver and the printer, reports what the framework sees of them on `out`,
// builds and shows the printer's default DEVMODE, changes one option in it
// and shows the DEVMODE that results. Returns the process exit code (0 on success); errors go to `err`.
// An option to change that is not FEATURE=OPTION, or that names a feature
// or option the model does not know, is refused with 2 and nothing shown on
// `out` (a known name needs the installed description, so the sample is
// installed by then).
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
