// The plug-in's process-wide state, apart from its entry points
// (dll_entry.cpp), so that code that reads the state does not bring the
// entry points along where it is linked into another program.
#include <atomic>

#include "framework/platform/critical_section2.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/entry/dll_entry.h"

namespace sheetui {
namespace {

std::atomic<HINSTANCE> g_module{nullptr};
std::atomic<LONG> g_serverLocks{0};
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_coreKind{kCoreKindUnknown};

}  // namespace

HINSTANCE ModuleHandle() { return g_module.load(); }

void SetModuleHandle(HINSTANCE module) { g_module.store(module); }

LONG CoreDriverKind() { return g_coreKind.load(); }

void SetCoreDriverKind(LONG kind) {
  g_coreKind.store(kind);
  Kppf::PostScriptCoreFlag.store(kind == kCoreKindPostScript ? Kppf::kCorePostScript : Kppf::kCoreUnidrv);
}

void ResetCoreDriverKindForTesting() { g_coreKind.store(kCoreKindUnknown); }

void LockServer(bool lock) {
  if (lock) {
    ++g_serverLocks;
  } else {
    --g_serverLocks;
  }
}
LONG ServerLockCount() { return g_serverLocks.load(); }

void AddLiveObject() { ++g_liveObjects; }
void RemoveLiveObject() { --g_liveObjects; }
LONG LiveObjectCount() { return g_liveObjects.load(); }

Kppf::CCriticalSection2& DevmodeLock() {
  // Made by the first call (the static initialiser below makes it before any
  // entry point can run); deleted when the module is unloaded.
  static Kppf::CCriticalSection2 lock;
  return lock;
}

namespace {
[[maybe_unused]] const bool g_lockMade = (DevmodeLock(), true);
}  // namespace

}  // namespace sheetui

