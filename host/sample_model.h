// What several kphost commands build of the installed sample model: its
// Unidrv feature tables and the stand-in core helper over them, the
// description of the sample printer, and the device model with the
// user-interface plug-in's data manager over it (the device-model manager,
// the constraint and resource handlers). Each failure is told on the error
// stream as "kphost: COMMAND: ...", COMMAND the name the caller gives.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"

namespace compat {
class System;
}
namespace Kppf {
class CDeviceDescription_PlugIn;
class CDeviceModelMgr;
struct PluginDevmodeHeader;
}
namespace sheetui {
class CDataMgr;
}

namespace kphost {

// Reads the sample's Unidrv feature tables (`data`/sample/
// KPSAMPLE_UNIDRV.features) into `tables`; false, with the reason on `err`,
// when they cannot be read.
bool LoadSampleCoreTables(const std::filesystem::path& data, const std::string& command, CoreTables& tables,
                          std::ostream& err);

// Gives `helper` the forms database of the sample printer (when it opens),
// in which the core driver looks its paper sizes up, and the printer's name
// for its DEVMODEs.
void GiveSamplePrinter(StandInCoreHelperUni& helper);
void GiveSamplePrinter(StandInCoreHelperPS& helper);

// The description of the open sample printer `printer`; null, with the
// reason on `err`, when it cannot be read or there is none.
Kppf::CDeviceDescription_PlugIn* SampleDescription(HANDLE printer, const std::string& command, std::ostream& err);

// The default DEVMODE of the open sample printer `printer` as the
// user-interface plug-in's DEVMODE handler builds it under the Unidrv core
// `helper`: the core driver's DEVMODE with the plug-in's section after it,
// holding the description's defaults, and the first-use defaults pushed
// into the public part. `helper` works on it afterwards and `manager` is
// initialised over it. False when the section cannot be built.
class SampleDefaultDevmode {
 public:
  bool Build(HANDLE printer, Kppf::CDeviceDescription_PlugIn* description, StandInCoreHelperUni& helper,
             Kppf::CDeviceModelMgr& manager);
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
  Kppf::PluginDevmodeHeader* section() {
    return reinterpret_cast<Kppf::PluginDevmodeHeader*>(bytes_.data() + sectionOffset_);
  }
  std::vector<BYTE>& bytes() { return bytes_; }
  size_t sectionOffset() const { return sectionOffset_; }

 private:
  std::vector<BYTE> bytes_;
  size_t sectionOffset_ = 0;
};

// Installs the sample model of `data` on `system` (the current System),
// opens its printer with `access`, builds its device model over the
// printer's default DEVMODE (SampleDefaultDevmode) with the data manager
// over it and answers what `use` answers with that data manager; 1, with
// the reason on `err`, when the sample cannot be installed or read.
int WithSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                      const std::string& command, std::ostream& err,
                      const std::function<int(sheetui::CDataMgr&)>& use);
// The same on a system where the sample is installed already.
int WithInstalledSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                               const std::string& command, std::ostream& err,
                               const std::function<int(sheetui::CDataMgr&)>& use);

}  // namespace kphost
