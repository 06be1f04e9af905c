/*
 * Keeps one process-wide module handle in an atomic; it reads null until stored.
 */
#include <atomic>

#include "ui/entry/dll_entry.h"

namespace sheetui {
namespace {

std::atomic<HINSTANCE> g_module{nullptr};

}  // namespace

HINSTANCE ModuleHandle() { return g_module.load(); }

void SetModuleHandle(HINSTANCE module) { g_module.store(module); }

}  // namespace sheetui
