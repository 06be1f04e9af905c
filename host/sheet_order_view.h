// The order in which a job's sheets leave: per physical page (BeginPage to
// EndPage) the numbered pages it carries ("page N" lines drawn in the
// device font, kphost print --numbered), a blank separator sheet (its
// "KPCC=00" command), and the device's new-section command ("KPSN=00")
// between sheets.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost {

// One entry per sheet or command, in order: "page 3", "pages 7+0" (two on
// one side), "blank sheet", "unnumbered page", "new section".
std::vector<std::string> ReadSheetOrder(const pclxl::Job& job);

// Writes "sent: <entry>, <entry>, ..." and a line feed.
void ListSheetOrder(const pclxl::Job& job, std::ostream& out);

}  // namespace kphost
