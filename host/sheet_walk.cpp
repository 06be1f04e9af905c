#include "host/sheet_walk.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "compat/profile.h"
#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "compat/codepage.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/demo.h"
#include "host/devmode_view.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"

namespace kphost {
namespace {

// The UI plug-in the sample driver's .ini file lists ([OEMFiles]
// OEMConfigFile1); empty when it lists none.
std::u16string ListedUiPlugin(const std::vector<std::u16string>& files) {
  for (const std::u16string& file : files) {
    if (file.size() < 4 || !compat::EqualNoCase(file.substr(file.size() - 4), u".ini")) continue;
    WCHAR name[MAX_PATH] = u"";
    GetPrivateProfileStringW(u"OEMFiles", u"OEMConfigFile1", u"", name, MAX_PATH, file.c_str());
    if (name[0]) return name;
  }
  return {};
}

}  // namespace

bool InstallUiPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                     const char* verb, std::u16string& listed, std::ostream& err) {
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), data, files, err)) return false;
  listed = ListedUiPlugin(files);
  if (listed.empty()) {
    err << "kphost: " << verb
        << ": the sample driver lists no user-interface plug-in (no OEMConfigFile1 in its .ini file)\n";
    return false;
  }
  const std::string listedName = compat::Utf16ToUtf8(listed);
  std::error_code ec;
  if (plugin.empty() || !std::filesystem::is_regular_file(plugin, ec)) {
    err << "kphost: " << verb << ": the user-interface plug-in " << listedName
        << " that the sample driver lists is not built ("
        << (plugin.empty() ? std::string("this tree builds no user-interface plug-in") : "no file " + plugin.string())
        << ")\n";
    return false;
  }
  const std::filesystem::path target = system.get().MapPath(system.get().driverDirectory() + u"\\" + listed);
  std::filesystem::copy_file(plugin, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    err << "kphost: " << verb << ": cannot copy " << plugin.string() << " into the driver directory: " << ec.message()
        << "\n";
    return false;
  }
  return true;
}

int RunSheetWalk(const SheetWalkOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::u16string listed;
  if (!InstallUiPlugin(system, options.data, options.plugin, "sheet", listed, err)) return 1;
  const std::string listedName = compat::Utf16ToUtf8(listed);
  out << "user-interface plug-in: " << listedName << " (copied from " << options.plugin.string() << ")\n";
  out << "core driver: " << (options.postScript ? "PostScript" : "Unidrv") << "\n";

  const char* tablesFile = options.postScript ? "KPSAMPLE_PSCRIPT.features" : "KPSAMPLE_UNIDRV.features";
  CoreTables tables;
  std::string error;
  if (!LoadCoreTables(options.data / "sample" / tablesFile, tables, error)) {
    err << "kphost: sheet: cannot read the core driver's features: " << error << "\n";
    return 1;
  }
  std::vector<CoreForm> forms;
  {
    std::u16string name = kSamplePrinter;
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      forms = ReadForms(printer);
      ClosePrinter(printer);
    }
  }
  std::unique_ptr<StandInCoreHelperUni> uni;
  std::unique_ptr<StandInCoreHelperPS> ps;
  std::unique_ptr<UiCoreDriver> driver;
  if (options.postScript) {
    ps = std::make_unique<StandInCoreHelperPS>(tables);
    ps->SetForms(forms);
    ps->SetDeviceName(kSamplePrinter);
    driver = std::make_unique<UiCoreDriver>(kSamplePrinter, *ps);
  } else {
    uni = std::make_unique<StandInCoreHelperUni>(tables);
    uni->SetForms(forms);
    uni->SetDeviceName(kSamplePrinter);
    driver = std::make_unique<UiCoreDriver>(kSamplePrinter, *uni);
  }

  size_t shown = 0;
  auto show = [&] {
    for (; shown < driver->Steps().size(); ++shown) out << driver->Steps()[shown] << "\n";
  };
  // Each step runs only when the ones before it worked.
  const char* failed = nullptr;
  if (!driver->Load(listed)) failed = "LoadLibraryW";
  if (!failed && driver->CreatePlugin() != S_OK) failed = "making the plug-in object";
  if (!failed && driver->QueryInfo() != S_OK) failed = "GetInfo";
  if (!failed && driver->Publish() != S_OK) failed = "PublishDriverInterface";
  if (!failed && driver->BuildDevmode() != S_OK) failed = "DevMode";
  show();
  int code = 0;
  if (failed) {
    err << "kphost: sheet: " << failed << " failed\n";
    code = 1;
  } else {
    std::vector<BYTE> devmode = driver->devmode();
    HANDLE printer = driver->printerHandle();
    IPrintCoreHelper& helper = options.postScript ? static_cast<IPrintCoreHelper&>(*ps)
                                                  : static_cast<IPrintCoreHelper&>(*uni);
    code = ShowDevmode("default DEVMODE:", printer, helper, tables,
                       options.postScript ? CoreKind::kPostScript : CoreKind::kUnidrv, devmode,
                       driver->SectionOffset(), out, err);
    out << "no property sheets yet\n";
  }
  driver->Teardown();
  show();
  return code;
}

}  // namespace kphost
