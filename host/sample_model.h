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

#include "compat/windows.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"

namespace compat {
class System;
}
namespace Kppf {
class CDeviceDescription_PlugIn;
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

// Installs the sample model of `data` on `system` (the current System),
// opens its printer with `access`, builds its device model over the core
// helper's default DEVMODE with the data manager over it and answers what
// `use` answers with that data manager; 1, with the reason on `err`, when
// the sample cannot be installed or read.
int WithSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                      const std::string& command, std::ostream& err,
                      const std::function<int(sheetui::CDataMgr&)>& use);
// The same on a system where the sample is installed already.
int WithInstalledSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                               const std::string& command, std::ostream& err,
                               const std::function<int(sheetui::CDataMgr&)>& use);

}  // namespace kphost
