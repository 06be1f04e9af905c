#include "host/features.h"

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/model/dd_attribute.h"
#include "framework/model/description_cache.h"
#include "framework/model/dxd_file_info.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"

namespace kphost {
std::string DisplayName(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef node) {
  Kppf::CDDAttribute attribute(&description, node);
  std::vector<std::string> names;
  if (attribute.GetStringsA("*rcNameID:", names) == S_OK && !names.empty()) return names.front();
  return {};
}

std::string KeywordAndName(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef node) {
  std::string label = description.GetNodeValue(&node);
  const std::string name = DisplayName(description, node);
  if (!name.empty()) label += ": " + name;
  return label;
}

int RunFeatures(const FeaturesOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
  if (!printer.get()) return 1;
  // The description of this process, from its binary cache when that is
  // current, else built from the sources (and cached for the next run).
  Kppf::CDeviceDescription_PlugIn* found = nullptr;
  std::vector<std::u16string> sources;
  try {
    const Kppf::CDxdFileInfo files(printer.get());
    for (int i = 0; i < files.GetCount(); ++i) sources.push_back(files.GetFile(i));
    if (sources.empty()) {
      err << "kphost: the sample driver has no description source file\n";
      return 1;
    }
    found = Kppf::CDXDSingleton::Instance().GetDescription(printer.get());
  } catch (const std::invalid_argument& e) {
    err << "kphost: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  Kppf::CDeviceDescription_PlugIn& description = *found;

  for (const std::u16string& source : sources) out << "description: " << Kppf::WideToUtf8(source) << "\n";
  std::list<Kppf::DescriptionNodeRef> features;
  description.EnumChildren(nullptr, "*Feature:", features);
  for (Kppf::DescriptionNodeRef feature : features) {
    if (std::string(description.GetNodeValue(&feature)) == "RESDLL") continue;
    out << KeywordAndName(description, feature);
    const char* defaultOption = nullptr;
    int length = 0;
    if (description.GetNthChildValue(&feature, &defaultOption, &length, "*DefaultOption:", 0) == S_OK) {
      out << " [default " << (*defaultOption ? defaultOption : "\"\"") << "]";
    }
    out << "\n";
    std::list<Kppf::DescriptionNodeRef> choices;
    description.EnumChildren(&feature, "*Option:", choices);
    for (Kppf::DescriptionNodeRef option : choices) out << "  " << KeywordAndName(description, option) << "\n";
  }
  return 0;
}

}  // namespace kphost
