#include "ui/docevents/doc_event_dispatch.h"

#include <map>
#include <memory>
#include <new>

#include "compat/kernel.h"
#include "compat/module.h"
#include "compat/sync.h"
#include "compat/winddiui.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/entry/dll_entry.h"

namespace sheetui {

namespace {

// Which events each core driver's job objects want, by code (codes 1, 10
// and 11 are decided apart).
constexpr BYTE kPostScriptFilter[16] = {0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0};
constexpr BYTE kUnidrvFilter[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0};

struct Entry {
  std::unique_ptr<CDocEvent> handler;
  HMODULE module = nullptr;  // the load reference it holds, when one was taken
};

// The registry and its lock live as long as the module: job objects still
// registered when it goes are not deleted (their DCs outlive it).
struct Registry {
  CRITICAL_SECTION lock;
  std::map<HANDLE, Entry> handlers;
  Registry() { InitializeCriticalSection(&lock); }
  ~Registry() {
    for (auto& [printer, entry] : handlers) static_cast<void>(entry.handler.release());
    DeleteCriticalSection(&lock);
  }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Initialised when the module loads.
[[maybe_unused]] const bool g_registryReady = (TheRegistry(), true);

class RegistryLock {
 public:
  RegistryLock() { LockDocEventRegistry(); }
  ~RegistryLock() { UnlockDocEventRegistry(); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
};

// Whether the probe mutex of `kind` exists; the probe's own handle is
// closed at once.
bool ProbeMutexExists(INT kind) {
  const HANDLE mutex = CreateMutexA(nullptr, TRUE, kind == kDocEventPostScript ? kPostScriptProbeMutex
                                                                               : kUnidrvProbeMutex);
  if (!mutex) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(mutex);
  return existed;
}

bool Wanted(INT kind, DWORD code) {
  if (code == DOCUMENTEVENT_CREATEDCPRE || code == DOCUMENTEVENT_DELETEDC) return true;
  if (kind != kDocEventPostScript && kind != kDocEventUnidrv) return false;
  if (code == DOCUMENTEVENT_ESCAPE) return ProbeMutexExists(kind);
  return (kind == kDocEventPostScript ? kPostScriptFilter : kUnidrvFilter)[code] != 0;
}

// Writes the wanted codes into the core driver's filter, as many as it
// offers room for (its elements and the output's size); the number wanted
// goes into cElementsNeeded.
INT AnswerFilter(INT kind, ULONG outputSize, PVOID output) {
  constexpr size_t kHead = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (!output || outputSize < kHead) return DOCUMENTEVENT_UNSUPPORTED;
  auto* filter = static_cast<DOCEVENT_FILTER*>(output);
  const size_t room = std::min<size_t>(filter->cElementsAllocated, (outputSize - kHead) / sizeof(DWORD));
  auto* codes = reinterpret_cast<DWORD*>(static_cast<BYTE*>(output) + kHead);
  UINT needed = 0, returned = 0;
  filter->cElementsReturned = 0;
  for (DWORD code = 1; code <= 14; ++code) {
    if (!Wanted(kind, code)) continue;
    ++needed;
    if (returned < room) codes[returned++] = code;
  }
  filter->cElementsReturned = returned;
  filter->cElementsNeeded = needed;
  return DOCUMENTEVENT_SUCCESS;
}

// The job object of `printer` under the lock; null when there is none.
CDocEvent* Lookup(HANDLE printer) {
  RegistryLock lock;
  Registry& registry = TheRegistry();
  if (registry.handlers.empty()) return nullptr;
  const auto it = registry.handlers.find(printer);
  return it == registry.handlers.end() ? nullptr : it->second.handler.get();
}

}  // namespace

void LockDocEventRegistry() { EnterCriticalSection(&TheRegistry().lock); }
void UnlockDocEventRegistry() { LeaveCriticalSection(&TheRegistry().lock); }

CDocEvent* FindDocEventHandler(HANDLE printer) { return Lookup(printer); }

size_t DocEventHandlerCount() {
  RegistryLock lock;
  return TheRegistry().handlers.size();
}

bool DeleteDocEventHandler(HANDLE printer) {
  Registry& registry = TheRegistry();
  const auto it = registry.handlers.find(printer);
  if (it == registry.handlers.end() || !it->second.handler) return false;
  Entry entry = std::move(it->second);
  registry.handlers.erase(it);
  entry.handler.reset();
  if (entry.module) FreeLibrary(entry.module);
  return true;
}

CDocEvent* CreateDocEventHandler(HANDLE printer, INT kind) {
  std::unique_ptr<CDocEvent> made;
  if (kind == kDocEventPostScript)
    made.reset(new (std::nothrow) CDocEventPS(printer, kind));
  else if (kind == kDocEventUnidrv)
    made.reset(new (std::nothrow) CDocEventPCLQWL(printer, kind));
  if (!made) return nullptr;
  CDocEvent* handler = made.get();
  {
    RegistryLock lock;
    Registry& registry = TheRegistry();
    if (registry.handlers.count(printer)) DeleteDocEventHandler(printer);
    registry.handlers[printer].handler = std::move(made);
  }
  // One more load of the module by its own path, given back when the job
  // object goes; none when the path cannot be read.
  WCHAR path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return handler;
  const HMODULE module = LoadLibraryW(path);
  if (!module) return handler;
  RegistryLock lock;
  Registry& registry = TheRegistry();
  const auto it = registry.handlers.find(printer);
  if (it != registry.handlers.end() && it->second.handler.get() == handler && !it->second.module)
    it->second.module = module;
  else
    FreeLibrary(module);
  return handler;
}

INT DispatchDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize,
                          PVOID output, IPrintCoreHelper* helper, INT kind) {
  if (event == DOCUMENTEVENT_QUERYFILTER) return AnswerFilter(kind, outputSize, output);
  CDocEvent* handler = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    if (input && inputSize >= sizeof(DOCEVENT_CREATEDCPRE) && static_cast<const DOCEVENT_CREATEDCPRE*>(input)->bIC)
      return DOCUMENTEVENT_SUCCESS;
    handler = CreateDocEventHandler(printer, kind);
  } else {
    handler = Lookup(printer);
  }
  if (!handler) return DOCUMENTEVENT_UNSUPPORTED;
  INT answer = handler->DispatchEvent(event, dc, inputSize, input, outputSize, output, helper);
  if (event == DOCUMENTEVENT_DELETEDC) {
    {
      RegistryLock lock;
      if (!TheRegistry().handlers.empty()) DeleteDocEventHandler(printer);
    }
    if (answer == DOCUMENTEVENT_UNSUPPORTED) answer = DOCUMENTEVENT_SUCCESS;
  }
  return answer;
}

}  // namespace sheetui
