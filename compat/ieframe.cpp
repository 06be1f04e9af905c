// "ieframe.dll" of the stand-in: the browser's module, of which callers
// bind only "IEIsProtectedModeProcess" by name. No process of the stand-in
// is a protected-mode browser process. A test that needs another answer
// hides this module (ModuleSettings::HideBuiltin) and registers a fake
// library of the same name.
#include "compat/module.h"
#include "compat/testing/module.h"

namespace {

HRESULT IsProtectedModeProcess(BOOL* isProtected) {
  if (!isProtected) return E_POINTER;
  *isProtected = FALSE;
  return S_OK;
}

[[maybe_unused]] const bool g_registered = [] {
  compat::RegisterBuiltinModule("ieframe.dll",
                                {{"IEIsProtectedModeProcess", compat::ExportOf(&IsProtectedModeProcess)}});
  return true;
}();

}  // namespace
