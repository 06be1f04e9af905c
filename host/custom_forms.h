// The stored custom paper forms of the sample's printer as the stand-in
// system holds them: the spooler's forms that are not built in (the shared
// forms) and the per-user forms in the current user's registry.
#pragma once

#include <filesystem>
#include <ostream>

namespace kphost {

// Prints "spooler form" lines (name, size and imageable area in
// micrometres, flags) and the registry key of the per-user forms with each
// form's values (kphost sheet --forms): 0, or 1 with the message on `err`.
int ListSampleCustomForms(const std::filesystem::path& data, std::ostream& out, std::ostream& err);

}  // namespace kphost
