#include "host/devmode_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/standin/core_tables.h"
#include "host/standin/core_helper.h"
#include "host/demo.h"
#include "host/job_header_view.h"

namespace kphost {
namespace {

// The public fields a reader of the DEVMODE looks at first.
void ShowPublic(const DEVMODEW& dm, std::ostream& out) {
  char fields[16];
  std::snprintf(fields, sizeof fields, "0x%08X", static_cast<unsigned>(dm.dmFields));
  out << "  public: dmSize " << dm.dmSize << ", dmDriverExtra " << dm.dmDriverExtra << ", dmFields " << fields
      << "\n";
  out << "    dmOrientation " << dm.dmOrientation << ", dmPaperSize " << dm.dmPaperSize << ", dmCopies "
      << dm.dmCopies << ", dmDefaultSource " << dm.dmDefaultSource << ", dmPrintQuality " << dm.dmPrintQuality
      << ", dmYResolution " << dm.dmYResolution << "\n";
  out << "    dmColor " << dm.dmColor << ", dmDuplex " << dm.dmDuplex << ", dmTTOption " << dm.dmTTOption
      << ", dmCollate " << dm.dmCollate << ", dmICMMethod " << dm.dmICMMethod << ", dmICMIntent "
      << dm.dmICMIntent << "\n";
}

void Show(const char* title, StandInCoreHelperUni& helper, const CoreTables& tables, std::vector<BYTE>& bytes,
          Kppf::PluginDevmodeHeader* section, Kppf::CDMLiteAccess& access, std::ostream& out) {
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  out << title << "\n";
  ShowPublic(*devmode, out);
  out << "  core driver:";
  for (const CoreFeature& f : tables.features) {
    const char* option = nullptr;
    if (helper.GetOption(devmode, static_cast<DWORD>(bytes.size()), f.keyword.c_str(), &option) == S_OK && option)
      out << " " << f.keyword << "=" << option;
  }
  out << "\n  plug-in section: " << section->size << " bytes, first-use defaults still to apply: "
      << (section->initialFlag ? "yes" : "no") << " (initialFlag " << int{section->initialFlag}
      << "), made under a Letter-paper locale: " << (section->letterLocaleFlag ? "yes" : "no")
      << " (letterLocaleFlag " << int{section->letterLocaleFlag} << ")\n";
  access.SetDevmode(devmode, section);
  for (const Kppf::LiteFeatureEntry& e : access.DevmodeTable()) {
    std::string text;
    if (access.GetValue(e.name, text) != S_OK) text = "(no option)";
    out << "    " << e.name << " = " << text << "\n";
  }
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Whether the manager offers `feature` and, when the feature has a list,
// `option` in it; otherwise the one line that names what is unknown and the
// valid names goes to `err`.
bool KnownChange(Kppf::CDeviceModelMgr& manager, const std::string& feature, const std::string& option,
                 std::ostream& err) {
  std::vector<std::string> features;
  if (manager.EnumFeatures(features) != S_OK) features.clear();
  if (std::find(features.begin(), features.end(), feature) == features.end()) {
    err << "kphost: unknown feature " << feature << " (the features: " << Join(features) << ")\n";
    return false;
  }
  std::vector<std::string> options;
  if (manager.EnumOptions(feature, options, 0) == S_OK && !options.empty() &&
      std::find(options.begin(), options.end(), option) == options.end()) {
    err << "kphost: " << feature << " has no option " << option << " (its options: " << Join(options) << ")\n";
    return false;
  }
  return true;
}

}  // namespace

int ShowDefaultDevmode(HANDLE printer, const DevmodeViewOptions& options, std::ostream& out, std::ostream& err) {
  Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
  const std::filesystem::path tablesPath = options.data / "sample" / "KPSAMPLE_UNIDRV.features";
  std::ifstream in(tablesPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  CoreTables tables;
  std::string error;
  if (!in || !ParseCoreTables(text.str(), tables, error)) {
    err << "kphost: cannot read the core driver's features " << tablesPath << ": " << error << "\n";
    return 1;
  }
  StandInCoreHelperUni helper(tables);
  // The core driver looks its paper sizes up in the forms database and
  // names its DEVMODEs after the printer.
  helper.SetForms(ReadForms(printer));
  helper.SetDeviceName(kSamplePrinter);

  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  if (!description) {
    err << "kphost: the sample printer has no description\n";
    return 1;
  }

  // The core driver's DEVMODE without the plug-in's section, then with room
  // for it: what the core driver hands to the plug-in's default request.
  Kppf::CDevmodeHandler handler(printer, Kppf::kPluginKindUi);
  const DWORD sectionSize = handler.GetPrivateDevmodeSize();
  std::vector<BYTE> coreOnly = helper.MakeDevmode();
  std::vector<BYTE> bytes = helper.MakeDevmode(sectionSize);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  auto* section = reinterpret_cast<Kppf::PluginDevmodeHeader*>(bytes.data() + bytes.size() - sectionSize);
  Kppf::WriteNewPluginHeader(section, sectionSize);
  // The DEVMODE the core driver works on: what the plug-in reads and
  // changes through the helper without naming a DEVMODE.
  helper.BindCurrentDevmode(devmode, static_cast<DWORD>(bytes.size()));

  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer);
  manager.SetCoreHelperUni(&helper);
  manager.SetPublicDevmode(devmode);
  manager.SetPrivateDevmode(section);
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: the device model cannot be initialised\n";
    return 1;
  }

  OEMDMPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer;
  params.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreOnly.data());
  params.pPublicDMOut = devmode;
  params.pOEMDMOut = section;
  params.cbBufSize = sectionSize;
  if (handler.BuildDefault(&params, &manager) != S_OK) {
    err << "kphost: the default DEVMODE cannot be built\n";
    return 1;
  }
  handler.ApplyPublicDevmode(devmode, section, &helper);

  Kppf::CDMLiteAccess access(printer, description, devmode, section, &helper);
  if (!access.Load()) {
    err << "kphost: the DEVMODE cannot be read\n";
    return 1;
  }
  Show("default DEVMODE:", helper, tables, bytes, section, access, out);

  if (options.feature.empty()) return ShowJobHeader(manager, printer, out, err) ? 0 : 1;
  manager.SetPublicDevmode(devmode);
  manager.SetPrivateDevmode(section);
  manager.Initialize(true);
  if (!KnownChange(manager, options.feature, options.option, err)) return 2;
  const HRESULT hr = manager.SetCurrentOption(options.feature, options.option);
  if (hr != S_OK) {
    err << "kphost: " << options.feature << "=" << options.option << " cannot be set (0x" << std::hex << hr
        << std::dec << ")\n";
    return 1;
  }
  // The application hands the DEVMODE back and the core driver merges it:
  // a public field the plug-in changed goes into the core driver's option.
  helper.MergeDevmode(devmode, static_cast<DWORD>(bytes.size()), devmode, static_cast<DWORD>(bytes.size()));
  Show(("after " + options.feature + "=" + options.option + ":").c_str(), helper, tables, bytes, section, access,
       out);
  return ShowJobHeader(manager, printer, out, err) ? 0 : 1;
}

}  // namespace kphost
