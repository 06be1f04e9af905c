#include "host/sample_model.h"

#include <exception>
#include <memory>
#include <vector>

#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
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
  std::u16string name = kSamplePrinter;
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.data(), &printer, nullptr)) {
    helper.SetForms(ReadForms(printer));
    ClosePrinter(printer);
  }
  helper.SetDeviceName(kSamplePrinter);
}

}  // namespace

void GiveSamplePrinter(StandInCoreHelperUni& helper) { GiveSamplePrinterTo(helper); }
void GiveSamplePrinter(StandInCoreHelperPS& helper) { GiveSamplePrinterTo(helper); }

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
  StandInCoreHelperUni helper(tables);
  std::vector<BYTE> devmodeBytes = helper.MakeDevmode();
  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer.get());
  manager.SetCoreHelperUni(&helper);
  manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmodeBytes.data()));
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: " << command << ": the device model cannot be initialised\n";
    return 1;
  }
  const std::unique_ptr<Kppf::ICstHandler> constraints = Kppf::CCstHandler::Create(description, &manager);
  Kppf::CResourceHandler resources(system.driverDirectory() + u"\\");
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&manager);
  dataMgr.SetConstraintHandler(constraints.get());
  dataMgr.SetResourceHandler(&resources);
  return use(dataMgr);
}

}  // namespace kphost
