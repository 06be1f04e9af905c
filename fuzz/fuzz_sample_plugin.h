// The sample printer of the source tree installed on the run's System, the
// user-interface plug-in's module loaded and one plug-in object published to
// a stand-in core driver (twice, as the core driver does), with the core's
// DEVMODE carrying the plug-in's default section: what the fuzz targets that
// drive the loaded plug-in make once for their run.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace kpfuzz {

// The sample model: KP_SOURCE_DIR (scripts/fuzz.sh sets it), else the tree
// this file was compiled from.
inline std::filesystem::path SampleModelDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}

// `Helper`: kphost::StandInCoreHelperPS or kphost::StandInCoreHelperUni.
template <class Helper>
struct SamplePlugin {
  compat::System* system = nullptr;
  HANDLE printer = nullptr;  // "KP Sample", opened with full access
  Helper* helper = nullptr;
  kphost::RecordingCoreUI* coreUI = nullptr;
  kphost::CoreDriverObject* core = nullptr;
  sheetui::IOemUI* plugin = nullptr;
  std::vector<BYTE> defaultDevmode;  // the core's DEVMODE with the plug-in's default section
  size_t sectionAt = 0;              // where that section starts in it
};

// Fills `p` (a SamplePlugin or a type derived from one) on the System of the
// run named `tag`; `features` names the core's feature table of the sample
// ("KPSAMPLE_PSCRIPT.features" or "KPSAMPLE_UNIDRV.features"). Everything
// made lives for the run.
template <class Helper>
void LoadSamplePlugin(SamplePlugin<Helper>& p, const char* tag, const char* features) {
  const std::filesystem::path sample = SampleModelDir();
  compat::System& s = RunSystem(tag, {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"});
  s.modules().setProgramPath(s.driverDirectory() + u"\\kphost.exe");
  InstallSamplePrinter(s, sample);
  p.system = &s;
  std::u16string name = u"KP Sample";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  Check(OpenPrinterW(name.data(), &p.printer, &defaults) == TRUE);
  kphost::CoreTables tables;
  std::string error;
  Check(kphost::LoadCoreTables(sample / features, tables, error));
  p.helper = new Helper(tables);
  p.coreUI = new kphost::RecordingCoreUI();
  p.core = new kphost::CoreDriverObject(p.helper, p.coreUI);
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  void* factory = nullptr;
  Check(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory) == S_OK);
  void* object = nullptr;
  Check(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object) == S_OK);
  static_cast<IClassFactory*>(factory)->Release();
  p.plugin = static_cast<sheetui::IOemUI*>(static_cast<IPrintOemUI2*>(object));
  Check(p.plugin->PublishDriverInterface(p.core) == S_OK);
  Check(p.plugin->PublishDriverInterface(p.core) == S_OK);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = p.printer;
  Check(p.plugin->DevMode(OEMDM_SIZE, &param) == S_OK);
  std::vector<BYTE> input = p.helper->MakeDevmode();
  p.defaultDevmode = p.helper->MakeDevmode(param.cbBufSize);
  p.sectionAt = sizeof(DEVMODEW) + p.helper->PrivateLength();
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(p.defaultDevmode.data());
  param.pOEMDMOut = p.defaultDevmode.data() + p.sectionAt;
  Check(p.plugin->DevMode(OEMDM_DEFAULT, &param) == S_OK);
}

}  // namespace kpfuzz
