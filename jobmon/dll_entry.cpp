// The module's entry as the loader calls it.
#include "compat/module.h"
#include "jobmon/monitor_state.h"

extern "C" KP_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return jobmon::DllEntryPoint(module, reason, reserved);
}
