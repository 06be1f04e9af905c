// The framework's process-wide settings lock: held while a plug-in copies
// or reloads the settings of a DEVMODE (the UI plug-in's DevMode, the render
// plug-in's PDEV hand-over and its copy of the private section).
#pragma once

#include "framework/platform/critical_section2.h"

namespace Kppf {

// The one lock of the process (of the module that links the framework),
// made on first use and deleted at process exit.
CCriticalSection2& SettingsLock();

}  // namespace Kppf
