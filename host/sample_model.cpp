/*
 * Sets up what a command needs to work on the sample printer: its description, core tables,
 * default DEVMODE, constraints and resources, joined in a CDataMgr that is lent to a callback.
 * WithSampleDataMgr installs the model and goes on to WithInstalledSampleDataMgr, which builds the
 * parts in order of dependence and stops with a message at the first that fails. The parts refer
 * to each other by plain pointers and live only for the length of the callback.
 */
#include "host/sample_model.h"

#include <exception>
#include <memory>
#include <vector>

#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/demo.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "ui/entry/data_mgr.h"

namespace kphost {

bool LoadSampleCoreTables(const std::filesystem::path& data, const std::string& command, CoreTables& tables,
                          std::ostream& err) {
  std::string error;
  if (LoadCoreTables(data / "sample" / "KPSAMPLE_UNIDRV.features", tables, error)) return true;
  err << "kphost: " << command << ": cannot read the core driver's features: " << error << "\n";
  return false;
}

namespace {

template <class Helper>
void GiveSamplePrinterTo(Helper& helper) {
  // A copy, because OpenPrinterW takes a pointer to characters that are not const.
  std::u16string name = kSamplePrinter;
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.data(), &printer, nullptr)) {
    helper.SetForms(ReadForms(printer));
    ClosePrinter(printer);
  }
  // Set even when the printer could not be opened; the helper then just gets no forms from here.
  helper.SetDeviceName(kSamplePrinter);
}

}  // namespace

void GiveSamplePrinter(StandInCoreHelperUni& helper) { GiveSamplePrinterTo(helper); }
void GiveSamplePrinter(StandInCoreHelperPS& helper) { GiveSamplePrinterTo(helper); }

// Null both when the reading throws and when there is no description, with a message in `err`
// either way, so callers only need to test the pointer.
Kppf::CDeviceDescription_PlugIn* SampleDescription(HANDLE printer, const std::string& command, std::ostream& err) {
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: " << command << ": cannot read the description: " << e.what() << "\n";
    return nullptr;
  }
  if (!description) err << "kphost: " << command << ": the sample printer has no description\n";
  return description;
}

bool SampleDefaultDevmode::Build(HANDLE printer, Kppf::CDeviceDescription_PlugIn* description,
                                 StandInCoreHelperUni& helper, Kppf::CDeviceModelMgr& manager) {
  // This flag lies outside the object and keeps its value after Build returns.
  Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
  // The core driver's DEVMODE without the plug-in's section, then with room
  // for it: what the core driver hands to the plug-in's default request.
  Kppf::CDevmodeHandler handler(printer, Kppf::kPluginKindUi);
  const DWORD sectionSize = handler.GetPrivateDevmodeSize();
  std::vector<BYTE> coreOnly = helper.MakeDevmode();
  bytes_ = helper.MakeDevmode(sectionSize);
  // The plug-in's section is the tail of the buffer: with 1,500 bytes in all and a section of 300,
  // it starts at 1,200.
  sectionOffset_ = bytes_.size() - sectionSize;
  Kppf::WriteNewPluginHeader(section(), sectionSize);
  // The helper and the manager are given pointers to this DEVMODE, so bytes_ must not be resized
  // from here on, and this object must outlive their use of it.
  helper.BindCurrentDevmode(devmode(), static_cast<DWORD>(bytes_.size()));
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer);
  manager.SetCoreHelperUni(&helper);
  manager.SetPublicDevmode(devmode());
  manager.SetPrivateDevmode(section());
  OEMDMPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer;
  // The input is the DEVMODE without a section, while the output is the larger buffer that has
  // room for one.
  params.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreOnly.data());
  params.pPublicDMOut = devmode();
  params.pOEMDMOut = section();
  params.cbBufSize = sectionSize;
  // The manager is initialised first because BuildDefault works with it; if that fails,
  // BuildDefault is not run.
  if (manager.Initialize(true) != S_OK || handler.BuildDefault(&params, &manager) != S_OK) return false;
  handler.ApplyPublicDevmode(devmode(), section(), &helper);
  // The buffer has been filled since the first Initialize, so the manager is given both parts
  // again and initialised a second time from their final contents.
  manager.SetPublicDevmode(devmode());
  manager.SetPrivateDevmode(section());
  return manager.Initialize(true) == S_OK;
}

// Returns 1 when the installation or a later step of the set-up fails, otherwise what `use`
// returns.
int WithSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                      const std::string& command, std::ostream& err,
                      const std::function<int(sheetui::CDataMgr&)>& use) {
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system, data, files, err)) return 1;
  return WithInstalledSampleDataMgr(system, data, access, command, err, use);
}

int WithInstalledSampleDataMgr(compat::System& system, const std::filesystem::path& data, DWORD access,
                               const std::string& command, std::ostream& err,
                               const std::function<int(sheetui::CDataMgr&)>& use) {
  PrinterHandle printer(OpenSamplePrinter(access, err));
  if (!printer.get()) return 1;
  Kppf::CDeviceDescription_PlugIn* description = SampleDescription(printer.get(), command, err);
  if (!description) return 1;
  CoreTables tables;
  if (!LoadSampleCoreTables(data, command, tables, err)) return 1;
  // Locals are destroyed in reverse order, so the order of declaration matters: the tables, helper
  // and DEVMODE come before the manager that points to them, and dataMgr comes last because it
  // points to the manager, constraints and resources.
  StandInCoreHelperUni helper(tables);
  GiveSamplePrinter(helper);
  SampleDefaultDevmode devmode;
  Kppf::CDeviceModelMgr manager;
  if (!devmode.Build(printer.get(), description, helper, manager)) {
    err << "kphost: " << command << ": the default DEVMODE cannot be built\n";
    return 1;
  }
  const std::unique_ptr<Kppf::ICstHandler> constraints = Kppf::CCstHandler::Create(description, &manager);
  Kppf::CResourceHandler resources(system.driverDirectory() + u"\\");
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&manager);
  dataMgr.SetConstraintHandler(constraints.get());
  dataMgr.SetResourceHandler(&resources);
  // dataMgr and all it points to end with this call, so `use` must not keep the reference.
  return use(dataMgr);
}

}  // namespace kphost
