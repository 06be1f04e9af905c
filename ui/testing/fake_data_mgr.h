// The UI plug-in's tests use the plug-in's own data manager over whatever
// collaborators they give it (a real device-model manager, constraint
// handler, layout handler and resource handler, or any doubles); this name
// stays for the tests that know it by it.
#pragma once

#include "ui/entry/data_mgr.h"

namespace sheetui::testing {

using TestDataMgr = CDataMgr;

}  // namespace sheetui::testing
