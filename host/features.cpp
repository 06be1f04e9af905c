#include "host/features.h"

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/model/dd_attribute.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"

namespace kphost {
namespace {

// The description source files among the driver's dependent files, in the
// order they are read.
std::vector<std::u16string> SourceFiles(HANDLE printer) {
  std::vector<std::u16string> sources;
  Kppf::CDriverInfo3 info(printer);
  const DRIVER_INFO_3W* record = info.Record();
  if (!record || !record->pDependentFiles) return sources;
  const std::vector<std::vector<std::u16string_view>> passes{{u".dxdb", u".dxd"}, {u".dxdt"}, {u".dxds"}};
  for (const auto& extensions : passes) {
    for (const WCHAR* p = record->pDependentFiles; *p;) {
      const std::u16string_view file(p);
      for (const std::u16string_view ext : extensions) {
        if (Kppf::HasFileExtension(file, ext)) {
          sources.emplace_back(file);
          break;
        }
      }
      p += file.size() + 1;
    }
  }
  return sources;
}

// "<keyword>: <display name>", or the keyword alone without a name.
std::string Label(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef node) {
  std::string label = description.GetNodeValue(&node);
  Kppf::CDDAttribute attribute(&description, node);
  std::vector<std::string> names;
  if (attribute.GetStringsA("*rcNameID:", names) == S_OK && !names.empty()) label += ": " + names.front();
  return label;
}

}  // namespace

int RunFeatures(const FeaturesOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
  if (!printer.get()) return 1;
  const std::vector<std::u16string> sources = SourceFiles(printer.get());
  if (sources.empty()) {
    err << "kphost: the sample driver has no description source file\n";
    return 1;
  }

  Kppf::DeviceDescriptionBinary binary;
  try {
    Kppf::CDxdTree tree(sources.front());
    for (size_t i = 1; i < sources.size(); ++i) tree.Load(sources[i]);
    if (!binary.Build(tree)) {
      err << "kphost: the description holds too many strings\n";
      return 1;
    }
  } catch (const std::invalid_argument& e) {
    err << "kphost: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
  description.SetBaseDirectory(sources.front());

  for (const std::u16string& source : sources) out << "description: " << Kppf::WideToUtf8(source) << "\n";
  std::list<Kppf::DescriptionNodeRef> features;
  description.EnumChildren(nullptr, "*Feature:", features);
  for (Kppf::DescriptionNodeRef feature : features) {
    if (std::string(description.GetNodeValue(&feature)) == "RESDLL") continue;
    out << Label(description, feature);
    const char* defaultOption = nullptr;
    int length = 0;
    if (description.GetNthChildValue(&feature, &defaultOption, &length, "*DefaultOption:", 0) == S_OK) {
      out << " [default " << (*defaultOption ? defaultOption : "\"\"") << "]";
    }
    out << "\n";
    std::list<Kppf::DescriptionNodeRef> choices;
    description.EnumChildren(&feature, "*Option:", choices);
    for (Kppf::DescriptionNodeRef option : choices) out << "  " << Label(description, option) << "\n";
  }
  return 0;
}

}  // namespace kphost
