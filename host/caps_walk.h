// kphost caps: the sample model installed, the user-interface plug-in the
// sample driver lists copied into the driver directory and loaded as the
// core driver loads it (Unidrv, or PostScript with --core ps), and every
// capability of an application's DeviceCapabilities query asked as the
// application asks it: the count without a buffer, then, when it was
// answered, the answer into a buffer of that many entries. Each answer is
// printed with its status and whether the plug-in loaded the model for it
// (the core driver's helper was asked). A second round asks the same of a
// new plug-in object, as the next application's query would, and its
// answers come from the per-user registry cache of the first; the cache
// entries are listed after each round.
//
// The stand-in system's clock is virtual from the current time on (from
// the next hour when this one ends within ten seconds) and moves only by
// the second between the rounds, so both fall in the entries' ten seconds
// of validity however long the walk takes. The printer's per-user key, where
// the entries go, is made first, as the first settings saved for the printer
// make it.
#pragma once

#include <filesystem>
#include <ostream>

namespace kphost {

struct CapsWalkOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built UI plug-in to copy under the name the driver lists; empty
  // when the tree does not build one.
  std::filesystem::path plugin;
  bool postScript = false;  // the PostScript core driver instead of Unidrv
};

// Returns the process exit code: 0 when the plug-in was loaded and asked,
// 1 when the plug-in is missing or a step before the questions failed (the
// reason on `err`). A capability the plug-in does not answer is an answer,
// not a failure.
int RunCapsWalk(const CapsWalkOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
