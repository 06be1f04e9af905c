// kphost plugin: the sample model installed, the render plug-in the sample
// driver lists copied into the driver directory, and the stand-in Unidrv
// core driver's protocol walked on it, each step and answer printed, with
// settings of the render plug-in's PDEV read by DDM id, the surface it
// describes (its two papers, GDIINFO and DEVINFO) and the PJL job header
// its model gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kphost {

struct PluginWalkOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built render plug-in to copy under the name the driver lists;
  // empty when the tree does not build one.
  std::filesystem::path plugin;
  // The DDM ids whose values the render plug-in's PDEV is asked for.
  std::vector<uint16_t> ddmIds;
  // FEATURE=OPTION of the core driver's features set in the DEVMODE the
  // PDEV is built with (PaperSize=A3); empty for the defaults.
  std::string set;
};

// The ids --ddm asks for when it is not given.
inline constexpr char kDefaultDdmIds[] = "20,21,12,8205";

// Comma-separated DDM ids, decimal or 0x hexadecimal, 1 to 65535. False,
// with the reason in `error`, for anything else.
bool ParseDdmIds(const std::string& text, std::vector<uint16_t>& ids, std::string& error);

// The environment variable that names another file to copy in place of the
// built render plug-in (the tests' recording plug-in).
inline constexpr char kPluginFileVariable[] = "KP_PLUGIN_RENDER_FILE";

class HostSystem;

// The sample model installed into `system` and the render plug-in its driver
// lists (OEMDriverFile1 of its ".ini" file) copied into the driver directory
// from `plugin`, or from the file kPluginFileVariable names: `listed` gets the
// listed name and `source` the file copied. False, with one line
// "kphost: VERB: ..." on `err`, when the model cannot be installed, the
// driver lists no plug-in, the plug-in is not built or cannot be copied.
bool InstallRenderPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                         const char* verb, std::u16string& listed, std::filesystem::path& source, std::ostream& err);
// The same for a sample model already installed, whose installed files
// (Windows paths) are `files`.
bool CopyRenderPlugin(HostSystem& system, const std::vector<std::u16string>& files,
                      const std::filesystem::path& plugin, const char* verb, std::u16string& listed,
                      std::filesystem::path& source, std::ostream& err);

// Returns the process exit code: 0 when every step succeeded, 1 when the
// plug-in is missing or a step failed (the reason on `err`). A document
// the plug-in refuses at DrvStartDoc is shown as refused and ended as
// aborted; it is the plug-in's answer, not a failure of the walk.
int RunPluginWalk(const PluginWalkOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
