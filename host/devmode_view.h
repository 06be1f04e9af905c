// The DEVMODE part of kphost's main job: the UI plug-in's DEVMODE handler
// builds the sample printer's default DEVMODE over the stand-in Unidrv core
// driver (public part, core part, plug-in section), the first-use defaults
// are pushed into it, and it is shown; then one option is changed through
// the device-model manager over that DEVMODE and the result is shown, with
// the PJL job header and trailer of those settings.
//
// A DEVMODE is shown as its public fields, then every feature of the
// description by the description's names, as `kphost features` lists them:
//
//     InputBin: Paper Source
//       Tray1: Tray 1  [public field dmDefaultSource 257; core driver's keyword InputBin=TRAY1]
//
// The brackets say where the option is kept: the public fields it lands in,
// its place in the plug-in section or printer data, and the core driver's
// own spelling of it, which only ever shows with that label; a feature kept
// in none of them is "not in the DEVMODE". The core driver's features that
// no feature of the description stands for follow on one labelled line,
// then the plug-in section's header.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "compat/print_core.h"
#include "compat/windows.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"

namespace Kppf {
class CDeviceModelMgr;
}

namespace kphost {

struct DevmodeViewOptions {
  std::filesystem::path data;  // the bundled sample model (data/)
  std::string feature;         // the option to change: feature keyword
  std::string option;          //   and option keyword
};

// Runs on the printer `printer` of the installed sample model (the stand-in
// system current). Writes the two DEVMODEs to `out` and answers 0; 2, with
// one line naming the unknown feature or option and the valid names on
// `err`, when the manager offers no such feature or option; 1, with the
// reason on `err`, when a step fails.
int ShowDefaultDevmode(HANDLE printer, const DevmodeViewOptions& options, std::ostream& out, std::ostream& err);

// Shows `bytes`, a DEVMODE of the core driver whose helper is `helper`
// (`kind`, its feature tables `tables`) with the plug-in's section at
// `sectionOffset`, under `title` as ShowDefaultDevmode shows one. 0; 1 with
// the reason on `err` when the description or the DEVMODE cannot be read.
// `model` (may be null: a new one over the DEVMODE) is the model the
// options kept outside the DEVMODE are read from.
int ShowDevmode(const char* title, HANDLE printer, IPrintCoreHelper& helper, const CoreTables& tables, CoreKind kind,
                std::vector<BYTE>& bytes, size_t sectionOffset, std::ostream& out, std::ostream& err,
                Kppf::CDeviceModelMgr* model = nullptr);

}  // namespace kphost
