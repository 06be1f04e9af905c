// The sample page as an application draws it through the PostScript core:
// a frame around the imageable area, a line of text naming the document
// and the page, a line across and a gray filled rectangle, as PostScript
// in the page set-up's coordinates (device dots, y down) with the core's
// procedures.
#pragma once

#include <string>
#include <string_view>

#include "host/pscript/ps_core_driver.h"

namespace kphost {

std::string SamplePageMarks(const PostScriptCoreDriver& driver, int page, std::string_view document);

}  // namespace kphost
