#include "host/features.h"

#include <algorithm>
#include <cstdint>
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
#include "ui/dialogs/dxd_layout_access.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/dialogs/layout_info.h"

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

namespace {

// Levels of the listing followed at most: the sample nests three.
constexpr int kMaxLayoutDepth = 32;

std::string Indent(int depth) { return std::string(2 * static_cast<size_t>(depth), ' '); }

// "<keyword> <name>", then " -> <feature>" and " (resource <reference>)"
// when the item has them, as the layout handler answers them (no current
// options: an entry only a "*Switch:" holds is not shown).
std::string LayoutItemLine(sheetui::CLayoutHandler& layout, const std::string& name) {
  int32_t type = 0;
  try {
    type = layout.GetLayoutTypeID(name);
  } catch (const std::invalid_argument&) {
    return name + " (not defined)";
  }
  std::string line = name;
  for (const sheetui::LayoutTypeEntry& row : sheetui::LayoutTypeTable()) {
    if (row.typeCode == type) {
      line = std::string(row.keyword) + " " + name;
      break;
    }
  }
  std::string feature;
  if (layout.GetFeature(name, feature)) line += " -> " + feature;
  const std::string resource = layout.GetLayoutAttrID("*Resource:", name);
  if (!resource.empty()) line += " (resource " + resource + ")";
  return line;
}

// The groups and controls of item `name`, in description order, each with
// its own below it. A name already being listed above is not entered again.
void ShowLayoutChildren(sheetui::CLayoutHandler& layout, const std::string& name, int depth,
                        std::vector<std::string>& path, std::ostream& out) {
  if (depth > kMaxLayoutDepth) return;
  std::list<std::string> children;
  try {
    layout.EnumLayout(name, children, true);
  } catch (const std::invalid_argument&) {
    return;
  }
  for (const std::string& child : children) {
    out << Indent(depth) << LayoutItemLine(layout, child) << "\n";
    if (std::find(path.begin(), path.end(), child) != path.end()) continue;
    path.push_back(child);
    ShowLayoutChildren(layout, child, depth + 1, path, out);
    path.pop_back();
  }
}

// The items that the hierarchy node places below `node`, each with its
// controls and then its own items.
void ShowHierarchy(sheetui::CLayoutHandler& layout, sheetui::CDXDLayoutAccess& access,
                   const Kppf::DescriptionNodeRef& node, int depth, std::ostream& out) {
  if (depth > kMaxLayoutDepth) return;
  std::list<Kppf::DescriptionNodeRef> items;
  access.CollectLayoutNodes(&node, 1, items, false);
  for (const Kppf::DescriptionNodeRef& item : items) {
    std::string name;
    access.GetNodeText(item, name);
    out << Indent(depth) << LayoutItemLine(layout, name) << "\n";
    std::vector<std::string> path{name};
    ShowLayoutChildren(layout, name, depth + 1, path, out);
    ShowHierarchy(layout, access, item, depth + 1, out);
  }
}

void ShowLayout(Kppf::CDeviceDescription_PlugIn& description, std::ostream& out) {
  sheetui::CLayoutHandler layout;
  layout.Initialize(&description, nullptr);
  sheetui::CDXDLayoutAccess access(&description);
  for (const char* hierarchy : {"DOCPROP", "DEVPROP"}) {
    Kppf::DescriptionNodeRef node;
    if (!access.FindChildByValue(nullptr, "*LayoutHierarchy:", hierarchy, node)) continue;
    out << "layout " << hierarchy << ":\n";
    ShowHierarchy(layout, access, node, 1, out);
  }
}

}  // namespace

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
    // A feature that holds no setting, only what a button does with it.
    const char* action = nullptr;
    const bool isAction = description.GetNthChildValue(&feature, &action, &length, "*Action:", 0) == S_OK;
    if (isAction) out << " [action " << action << "]";
    std::list<Kppf::DescriptionNodeRef> choices;
    description.EnumChildren(&feature, "*Option:", choices);
    // Neither options nor an input: a value only the plug-in writes (bytes)
    // or a feature that lends its display name to texts.
    const char* inputType = nullptr;
    if (!isAction && choices.empty() &&
        description.GetNthChildValue(&feature, &inputType, &length, "*InputType:", 0) != S_OK)
      out << " [no option or text to set]";
    out << "\n";
    for (Kppf::DescriptionNodeRef option : choices) out << "  " << KeywordAndName(description, option) << "\n";
  }
  ShowLayout(description, out);
  return 0;
}

}  // namespace kphost
