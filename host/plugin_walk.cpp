#include "host/plugin_walk.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "compat/profile.h"
#include "compat/testing/system.h"
#include "compat/codepage.h"
#include "host/demo.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

namespace {

// The render plug-in the driver lists: OEMDriverFile1 of [OEMFiles] in its
// ".ini" dependent file; empty when none lists one.
std::u16string ListedRenderPlugin(const std::vector<std::u16string>& files) {
  for (const std::u16string& file : files) {
    if (file.size() < 4 || !compat::EqualNoCase(file.substr(file.size() - 4), u".ini")) continue;
    WCHAR name[MAX_PATH] = u"";
    GetPrivateProfileStringW(u"OEMFiles", u"OEMDriverFile1", u"", name, MAX_PATH, file.c_str());
    if (name[0]) return name;
  }
  return {};
}

}  // namespace

int RunPluginWalk(const PluginWalkOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  const std::u16string listed = ListedRenderPlugin(files);
  if (listed.empty()) {
    err << "kphost: plugin: the sample driver lists no render plug-in (no OEMDriverFile1 in its .ini file)\n";
    return 1;
  }
  const std::string listedName = compat::Utf16ToUtf8(listed);
  std::filesystem::path source = options.plugin;
  if (const char* other = std::getenv(kPluginFileVariable); other && *other) source = other;
  std::error_code ec;
  if (source.empty() || !std::filesystem::is_regular_file(source, ec)) {
    err << "kphost: plugin: the render plug-in " << listedName << " that the sample driver lists is not built ("
        << (source.empty() ? std::string("this tree builds no render plug-in") : "no file " + source.string())
        << ")\n";
    return 1;
  }
  const std::filesystem::path target = system.get().MapPath(system.get().driverDirectory() + u"\\" + listed);
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    err << "kphost: plugin: cannot copy " << source.string() << " into the driver directory: " << ec.message()
        << "\n";
    return 1;
  }
  out << "render plug-in: " << listedName << " (copied from " << source.string() << ")\n";

  CoreTables tables;
  std::string error;
  if (!LoadCoreTables(options.data / "sample" / "KPSAMPLE_UNIDRV.features", tables, error)) {
    err << "kphost: plugin: cannot read the core driver's features: " << error << "\n";
    return 1;
  }
  StandInCoreHelperUni helper(tables);
  helper.SetDeviceName(kSamplePrinter);
  size_t shown = 0;
  int code = 0;
  {
    UnidrvCoreDriver driver(kSamplePrinter, helper);
    auto show = [&] {
      for (; shown < driver.Steps().size(); ++shown) out << driver.Steps()[shown] << "\n";
    };
    // Each step runs only when the ones before it worked.
    const char* failed = nullptr;
    if (!driver.Load(listed)) failed = "LoadLibraryW";
    if (!failed && driver.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && driver.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && driver.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && driver.BuildDevmode() != S_OK) failed = "DevMode";
    if (!failed && driver.EnableDriver() != S_OK) failed = "EnableDriver";
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    if (!failed && driver.EnablePdev() != S_OK) failed = "EnablePDEV";
    if (!failed && !(driver.StartDoc(u"kphost plugin") && driver.StartPage() && driver.SendPage() && driver.EndDoc()))
      failed = "the document";
    if (!failed) show(), out << "spool job " << driver.jobId() << ": " << driver.JobBytes().size() << " bytes\n";
    driver.Teardown();
    show();
    if (!failed && driver.canUnload() != S_OK) failed = "DllCanUnloadNow";
    if (failed) {
      err << "kphost: plugin: " << failed << " failed (the steps above show the answers)\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace kphost
