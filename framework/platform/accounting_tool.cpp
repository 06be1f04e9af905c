/*
 * Probes for the tool by creating its COM object and giving it back.
 */
#include "framework/platform/accounting_tool.h"

#include "compat/combase.h"

namespace Kppf {

bool IsAccountingToolInstalled() {
  // S_FALSE, for a thread that already has COM, passes as success and also needs the
  // CoUninitialize below.
  if (FAILED(CoInitialize(nullptr))) return false;
  void* object = nullptr;
  const HRESULT hr =
      CoCreateInstance(kAccountingToolClass, nullptr, CLSCTX_INPROC_SERVER, kAccountingToolInterface, &object);
  const bool installed = SUCCEEDED(hr) && object != nullptr;
  if (installed) static_cast<IUnknown*>(object)->Release();
  CoUninitialize();
  return installed;
}

}  // namespace Kppf
