// kphost plugin: the sample model installed, the render plug-in the sample
// driver lists copied into the driver directory, and the stand-in Unidrv
// core driver's protocol walked on it, each step and answer printed.
#pragma once

#include <filesystem>
#include <ostream>

namespace kphost {

struct PluginWalkOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built render plug-in to copy under the name the driver lists;
  // empty when the tree does not build one.
  std::filesystem::path plugin;
};

// The environment variable that names another file to copy in place of the
// built render plug-in (the tests' recording plug-in).
inline constexpr char kPluginFileVariable[] = "KP_PLUGIN_RENDER_FILE";

// Returns the process exit code: 0 when every step succeeded, 1 when the
// plug-in is missing or a step failed (the reason on `err`).
int RunPluginWalk(const PluginWalkOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
