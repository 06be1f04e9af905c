// kphost features: install the bundled sample model and list the features
// and options of its device description, with their display names.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "framework/model/device_description_plugin.h"

namespace kphost {

struct FeaturesOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
};

// Installs the sample model as the demo does, takes its device description
// as the plug-ins do (CDXDSingleton: the binary cache when it is current,
// else the description source files, ".dxdb" or ".dxd", then ".dxdt", then
// ".dxds", merged with the preconfiguration file and cached for the next
// run) and writes a line per source file, then one line per feature and one
// per option to `out`:
//
//   Duplex: Duplex Printing [default None]
//     None: Off
//   MoreSettingsDialog [action OpenDialog]
//   SpecialPagesSummary [no option or text to set]
//
// A display name comes from the resource modules the description names;
// without one the keyword stands alone. The pseudo-feature RESDLL is left
// out. Then the layout of the property sheets, as the UI plug-in's layout
// handler reads it: for each hierarchy ("layout DOCPROP:", "layout
// DEVPROP:") an indented tree of its items, each followed by its groups and
// controls and then by the items the hierarchy places below it:
//
//   layout DOCPROP:
//     *Tab: TAB_T002_Basic (resource RESDLL.LayoutRes.101)
//       *ComboBox: CMB_T002_Duplex -> Duplex (resource RESDLL.LayoutRes.1005)
//
// each line the item's keyword and name, its bound feature and its resource
// reference (either left out when the item has none). Returns the process exit code (0 on success); errors, the
// description reader's included, go to `err`.
// The display name of a feature or option node of `description`: its first
// "*rcNameID:" string from the resource modules the description names;
// empty without one. Every kphost command that shows a feature or option
// shows it as "<keyword>: <display name>" (the keyword alone without one).
std::string DisplayName(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef node);
// "<keyword>: <display name>" of the node, or its keyword alone.
std::string KeywordAndName(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef node);

int RunFeatures(const FeaturesOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
