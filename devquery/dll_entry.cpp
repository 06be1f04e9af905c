// The module's entry as the loader calls it. The attach builds the start-up
// objects with atexit as their registrar, so their unload steps run when the
// module is unloaded (after the detach), interleaved with the destructors of
// the statics built during the load. The detach releases the idle sockets
// (devquery/net/data_gram_socket.h). Nothing refers to this file, so
// programs that link the library's code statically do not get it (they call
// library_load themselves).
#include <cstdlib>

#include "compat/module.h"
#include "devquery/engine/library_startup.h"
#include "devquery/net/data_gram_socket.h"

extern "C" KP_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (module) DisableThreadLibraryCalls(module);
    NPmcEngine::library_load(&std::atexit);
  } else if (reason == DLL_PROCESS_DETACH) {
    // The sockets kept for later requests end with the module's use, not
    // only when its code goes.
    pmc_release_idle_sockets();
  }
  return TRUE;
}
