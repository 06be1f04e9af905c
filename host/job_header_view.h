// The job-header part of kphost's main job: the PJL job header and trailer
// that the job-header generator builds over a printer's current settings,
// shown as text (ESC as "<ESC>", CR as "<CR>"; each LF ends a shown line).
#pragma once

#include <ostream>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class CDeviceModelMgr;
}

namespace kphost {

// `bytes` as shown text.
std::string ShowPjlBytes(const std::string& bytes);

// Fills a job-information table for `printer` over `manager`, builds header
// and trailer and writes them to `out`; false, with the reason on `err`, when
// the generator fails.
bool ShowJobHeader(Kppf::CDeviceModelMgr& manager, HANDLE printer, std::ostream& out, std::ostream& err);

}  // namespace kphost
