// A tiny plug-in that the module-loader tests load by name. DllMain appends
// "attach <handle> <own path>" or "detach <handle>" to the file named by
// $KP_TEST_PLUGIN_LOG (when set) and refuses the attach when
// $KP_TEST_PLUGIN_REFUSE is "1".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/codepage.h"
#include "compat/module.h"

namespace {

void Note(const char* what, HINSTANCE self) {
  const char* log = std::getenv("KP_TEST_PLUGIN_LOG");
  if (!log || !*log) return;
  WCHAR path[MAX_PATH] = u"";
  GetModuleFileNameW(self, path, MAX_PATH);
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s %p %s\n", what, static_cast<void*>(self), compat::Utf16ToUtf8(path).c_str());
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

KP_API BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Note("attach", self);
    const char* refuse = std::getenv("KP_TEST_PLUGIN_REFUSE");
    return refuse && std::strcmp(refuse, "1") == 0 ? FALSE : TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) Note("detach", self);
  return TRUE;
}

KP_API int KpPluginAdd(int a, int b) { return a + b; }

// The plug-in's own handle, as a plug-in finds it.
KP_API HMODULE KpPluginSelf() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&KpPluginSelf), &self);
  return self;
}
}
