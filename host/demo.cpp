#include "host/demo.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/windows.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "host/devmode_view.h"

namespace kphost {
namespace {

// Copies every file of `from` into the driver directory and returns their
// Windows paths.
bool InstallFiles(compat::System& system, const std::filesystem::path& from, std::vector<std::u16string>& files,
                  std::ostream& err) {
  const std::u16string driverDir = system.driverDirectory();
  const std::filesystem::path target = system.MapPath(driverDir);
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    // As an installer does, the copy keeps the file's write time, so an
    // unchanged model installed again leaves the description cache current.
    std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::last_write_time(target / entry.path().filename(), entry.last_write_time(ec), ec);
    if (ec) {
      err << "kphost: cannot copy " << entry.path() << ": " << ec.message() << "\n";
      return false;
    }
    files.push_back(driverDir + u"\\" + Kppf::Utf8ToWide(entry.path().filename().string()));
  }
  if (ec) {
    err << "kphost: cannot read " << from << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

// Copies the colour profiles of `from` (when the folder exists) into the
// system's colour folder, where the render plug-in finds a profile by its
// base name.
bool InstallColourProfiles(compat::System& system, const std::filesystem::path& from, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_directory(from, ec)) return true;
  const std::filesystem::path target = system.MapPath(system.systemDirectory() + u"\\spool\\drivers\\color");
  std::filesystem::create_directories(target, ec);
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      err << "kphost: cannot copy " << entry.path() << ": " << ec.message() << "\n";
      return false;
    }
  }
  if (ec) {
    err << "kphost: cannot read " << from << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool InstallSampleModel(compat::System& system, const std::filesystem::path& data, std::vector<std::u16string>& files,
                        std::ostream& err) {
  if (!InstallFiles(system, data / "sample", files, err)) return false;
  if (!InstallColourProfiles(system, data / "color", err)) return false;
  // The forms database a fresh system starts with.
  system.spooler().AddBuiltInForms();
  compat::SpoolerDriver driver;
  driver.name = kSampleDriver;
  driver.dependentFiles = files;
  // The stand-in core driver's configuration module (data/core), when the
  // data holds it, is the driver's configuration file.
  std::error_code ec;
  if (std::filesystem::is_regular_file(data / "core" / kCoreConfigModule, ec)) {
    std::vector<std::u16string> core;
    if (!InstallFiles(system, data / "core", core, err)) return false;
    driver.configFile = system.driverDirectory() + u"\\" + Kppf::Utf8ToWide(kCoreConfigModule);
  }
  compat::SpoolerPrinter printer;
  printer.name = kSamplePrinter;
  printer.driverName = kSampleDriver;
  if (!system.spooler().AddDriver(driver) || !system.spooler().AddPrinter(printer)) {
    err << "kphost: cannot install the sample printer\n";
    return false;
  }
  return true;
}

namespace {

// The login name of the user running kphost (empty when it cannot be told).
std::string LoginName() {
  if (const char* name = std::getenv("USER"); name != nullptr && *name != 0) return name;
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  return {};
}

}  // namespace

HostSystem::HostSystem(const std::filesystem::path& root)
    : system_(std::make_unique<compat::System>(root)), previous_(compat::System::Install(system_.get())) {
  // The stand-in system's user is the one who runs kphost: jobs carry the
  // login name as their owner.
  const std::string login = LoginName();
  if (!login.empty()) system_->setUserName(Kppf::Utf8ToWide(login));
}

HostSystem::~HostSystem() { compat::System::Install(previous_); }

HANDLE OpenSamplePrinter(DWORD access, std::ostream& err) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kSamplePrinter), &printer, &defaults)) {
    err << "kphost: OpenPrinterW failed with error " << GetLastError() << "\n";
    return nullptr;
  }
  return printer;
}

namespace {

int ShowDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  DevmodeViewOptions view{options.data, "Resolution", "DPI1200"};
  if (!options.set.empty() && !SplitSetting(options.set, view.feature, view.option)) {
    err << "kphost: --set takes FEATURE=OPTION\n";
    return 2;
  }
  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  out << "system root: " << options.root.string() << "\n";
  out << "driver: " << Kppf::WideToUtf8(kSampleDriver) << " (" << files.size() << " files)\n";

  PrinterHandle h(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
  if (!h.get()) return 1;
  out << "printer: " << Kppf::WideToUtf8(kSamplePrinter) << "\n";
  out << "driver name read back: " << Kppf::WideToUtf8(Kppf::GetPrinterDriverName(h.get())) << "\n";

  std::u16string id;
  if (!Kppf::GetOrCreatePrinterId(h.get(), &id)) {
    err << "kphost: cannot create the printer identity\n";
    return 1;
  }
  out << "printer identity: " << Kppf::WideToUtf8(id) << "\n";
  const std::u16string cfg = Kppf::GetDependentFileByExtension(h.get(), u".cfg");
  out << "preconfiguration file: " << (cfg.empty() ? "(none)" : Kppf::WideToUtf8(cfg)) << "\n";

  return ShowDefaultDevmode(h.get(), view, out, err);
}

}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  // What is shown waits for the answer: a refused option (2) shows nothing.
  std::ostringstream shown;
  const int code = ShowDemo(options, shown, err);
  if (code != 2) out << shown.str();
  return code;
}

bool SplitSetting(const std::string& text, std::string& feature, std::string& option) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
  feature = text.substr(0, eq);
  option = text.substr(eq + 1);
  return true;
}

}  // namespace kphost
