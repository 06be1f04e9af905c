// kphost features: install the bundled sample model and list the features
// and options of its device description, with their display names.
#pragma once

#include <filesystem>
#include <ostream>

namespace kphost {

struct FeaturesOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
};

// Installs the sample model as the demo does, reads its description source
// files (those of the driver's dependent files with the extensions ".dxdb"
// or ".dxd", then ".dxdt", then ".dxds") and writes one line per feature
// and one per option to `out`:
//
//   Duplex: Duplex Printing [default None]
//     None: Off
//
// A display name comes from the resource modules the description names;
// without one the keyword stands alone. The pseudo-feature RESDLL is left
// out. Returns the process exit code (0 on success); errors, the
// description reader's included, go to `err`.
int RunFeatures(const FeaturesOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
