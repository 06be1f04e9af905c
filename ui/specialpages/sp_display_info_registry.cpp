#include "ui/specialpages/sp_display_info_registry.h"

#include <cstdlib>

#include "framework/platform/critical_section2.h"

namespace sheetui {

namespace {

// Made when the module loads, deleted at process exit; the release below
// is arranged later than this lock's own deletion, so it runs first.
Kppf::CCriticalSection2 SPDisplayInfoRegistryLock;

// The registry itself (function-static, made on first use) and whether
// the exit handler is arranged.
struct RegistryState {
  std::unique_ptr<SPDisplayInfoRegistry> registry;
  bool releaseArranged = false;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

}  // namespace

SPDisplayInfoRegistry* GetSPDisplayInfoRegistry() {
  Kppf::CCriticalSection2::Lock lock(SPDisplayInfoRegistryLock);
  RegistryState& state = State();
  if (!state.registry) {
    state.registry = std::make_unique<SPDisplayInfoRegistry>();
    if (!state.releaseArranged) state.releaseArranged = std::atexit(ReleaseSPDisplayInfoRegistry) == 0;
  }
  return state.registry.get();
}

CSP_ListViewDisplayInfo* GetSPDisplayInfo(SPDisplayInfoRegistry* registry, const int32_t* key) {
  if (!registry || !key) return nullptr;
  Kppf::CCriticalSection2::Lock lock(SPDisplayInfoRegistryLock);
  std::unique_ptr<CSP_ListViewDisplayInfo>& model = (*registry)[*key];
  if (!model) model = std::make_unique<CSP_ListViewDisplayInfo>();
  return model.get();
}

void ReleaseSPDisplayInfoRegistry() {
  Kppf::CCriticalSection2::Lock lock(SPDisplayInfoRegistryLock);
  RegistryState& state = State();
  if (!state.registry) return;
  state.registry->clear();  // deletes each model
  state.registry.reset();
}

}  // namespace sheetui
