// kphost sheet: the sample model installed, the user-interface plug-in the
// sample driver lists copied into the driver directory, and the stand-in
// core driver's user-interface protocol walked on it (the Unidrv core, or
// the PostScript one with --core ps), each step and answer printed: the
// class factory, the plug-in object, GetInfo, PublishDriverInterface with
// the core helper and then the core UI, DevMode SIZE and DEFAULT; then the
// DEVMODE it built, as `kphost demo` shows one, and the teardown.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kphost {

struct SheetWalkOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built UI plug-in to copy under the name the driver lists; empty
  // when the tree does not build one.
  std::filesystem::path plugin;
  bool postScript = false;  // the PostScript core driver instead of Unidrv
};

class HostSystem;

// The sample model installed into `system` and the user-interface plug-in
// its driver lists (OEMConfigFile1 of its ".ini" file) copied into the
// driver directory from `plugin`: `listed` gets the listed name. False,
// with one line "kphost: VERB: ..." on `err`, when the model cannot be
// installed, the driver lists no plug-in, the plug-in is not built or
// cannot be copied.
bool InstallUiPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                     const char* verb, std::u16string& listed, std::ostream& err);

// Returns the process exit code: 0 when every step succeeded, 1 when the
// plug-in is missing or a step failed (the reason on `err`).
int RunSheetWalk(const SheetWalkOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
