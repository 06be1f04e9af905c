// Ghostscript (Debian's gs) as the host's viewer of PostScript jobs: each
// page of a job file rendered into a folder as page1.png, page2.png, ...
// (gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72).
#pragma once

#include <filesystem>
#include <string>

namespace kphost {

// Renders `job` into `folder` (made when missing); `pages` the pictures
// written. False, with the reason in `error`, when gs cannot be run, exits
// with other than 0 or says anything (its words are PostScript errors), or
// writes no picture.
bool RenderPostScriptPages(const std::filesystem::path& job, const std::filesystem::path& folder, int& pages,
                           std::string& error);

}  // namespace kphost
