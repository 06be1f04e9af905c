// What the framework gives back when the plug-in module that links it is
// unloaded. Each plug-in's DllMain calls ReleaseFrameworkAtUnload at
// DLL_PROCESS_DETACH, so that nothing the framework loaded or opened
// outlives the module; a module loaded again afterwards starts from the same
// state as its first load.
#pragma once

namespace Kppf {

// Frees the cached device description (CDXDSingleton::ReleaseDescription),
// the forms stores (CForm::ReleaseInstance), the attribute cache, the cached
// resource modules (CResourceAccess::ReleaseModules), the outside libraries
// still loaded (the printer library, the document-monitor library) and the
// device-configuration library's path; closes the debug log; puts back what
// the plug-ins register at load (the core-driver kind, the preconfiguration
// writer, the device-information run's maker) and the scrambling key of a
// fresh load. Safe to call when nothing was used.
void ReleaseFrameworkAtUnload();

}  // namespace Kppf
