/*
 * Holds the state behind the COM calls: initialisation counts and models per thread, the
 * registered class factories and the recorded security settings. The C functions check a few
 * arguments and pass on to the runtime of the current System; the task memory calls go straight to
 * the C heap. One mutex guards the runtime's state. A thread has to initialise before it can
 * create objects or set the process security.
 */
#include "compat/combase.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "compat/testing/combase.h"
#include "compat/testing/system.h"

namespace compat {

// Orders by raw bytes, which need not match the numeric order of the fields; it only has to be
// consistent, and only identical identifiers compare as equal.
bool ComRuntime::Less::operator()(const CLSID& a, const CLSID& b) const {
  return std::memcmp(&a, &b, sizeof(CLSID)) < 0;
}

void ComRuntime::RegisterClass(const CLSID& clsid, DWORD contexts, Factory factory) {
  std::lock_guard<std::mutex> g(mutex_);
  // Registering a class again replaces its contexts and factory.
  classes_[clsid] = Class{contexts, std::move(factory)};
}

void ComRuntime::UnregisterClass(const CLSID& clsid) {
  std::lock_guard<std::mutex> g(mutex_);
  classes_.erase(clsid);
}

void ComRuntime::SetInitializeFailure(std::optional<HRESULT> failure) {
  std::lock_guard<std::mutex> g(mutex_);
  initializeFailure_ = failure;
}

int ComRuntime::ThreadInitializeCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = initialized_.find(std::this_thread::get_id());
  return it == initialized_.end() ? 0 : it->second;
}

int ComRuntime::TotalInitializeCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  int total = 0;
  for (const auto& [thread, count] : initialized_) total += count;
  return total;
}

HRESULT ComRuntime::Initialize(DWORD model) {
  std::lock_guard<std::mutex> g(mutex_);
  if (initializeFailure_) return *initializeFailure_;
  const std::thread::id thread = std::this_thread::get_id();
  const auto known = models_.find(thread);
  if (known != models_.end() && known->second != model) return RPC_E_CHANGED_MODE;
  // This creates the thread's entry, so it comes after the failing returns: other methods take the
  // mere presence of an entry as "initialised".
  int& count = initialized_[thread];
  models_[thread] = model;
  // The first call moves the count from 0 to 1 and answers S_OK, the second from 1 to 2 and
  // answers S_FALSE.
  return count++ == 0 ? S_OK : S_FALSE;
}

void ComRuntime::Uninitialize() {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = initialized_.find(std::this_thread::get_id());
  if (it == initialized_.end()) return;
  // The model goes together with the last count, so a balanced thread may then choose the other
  // model.
  if (--it->second <= 0) {
    initialized_.erase(it);
    models_.erase(std::this_thread::get_id());
  }
}

void ComRuntime::SetSecurityFailure(std::optional<HRESULT> failure) {
  std::lock_guard<std::mutex> g(mutex_);
  securityFailure_ = failure;
}

std::optional<ComRuntime::Security> ComRuntime::security() const {
  std::lock_guard<std::mutex> g(mutex_);
  return security_;
}

std::vector<ComRuntime::Blanket> ComRuntime::blankets() const {
  std::lock_guard<std::mutex> g(mutex_);
  return blankets_;
}

HRESULT ComRuntime::InitializeSecurity(const Security& security) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!initialized_.count(std::this_thread::get_id())) return CO_E_NOTINITIALIZED;
  // A forced failure returns before anything is stored, so a later call can still succeed once it
  // is lifted.
  if (securityFailure_) return *securityFailure_;
  if (security_) return RPC_E_TOO_LATE;
  security_ = security;
  return S_OK;
}

HRESULT ComRuntime::SetProxyBlanket(const Blanket& blanket) {
  if (!blanket.proxy) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(mutex_);
  blankets_.push_back(blanket);
  return S_OK;
}

HRESULT ComRuntime::CreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The factory is copied out and run after the lock is released. Run under the lock, a factory
  // that called back into this runtime would deadlock, as std::mutex is not recursive.
  Factory factory;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!initialized_.count(std::this_thread::get_id())) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto it = classes_.find(clsid);
    // One shared context bit is enough: a class registered for 0x1 matches a request for 0x5.
    if (it == classes_.end() || (it->second.contexts & context) == 0 || !it->second.factory)
      return REGDB_E_CLASSNOTREG;
    factory = it->second.factory;
  }
  const HRESULT hr = factory(iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

}  // namespace compat

HRESULT CoInitialize(LPVOID reserved) {
  if (reserved) return E_INVALIDARG;
  return compat::System::Current().com().Initialize(COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  // The model is compared as a whole value, so any additional flag bit is refused.
  if (reserved || (coInit != COINIT_MULTITHREADED && coInit != COINIT_APARTMENTTHREADED)) return E_INVALIDARG;
  return compat::System::Current().com().Initialize(coInit);
}

HRESULT CoInitializeSecurity(void*, LONG, void*, void*, DWORD authnLevel, DWORD impLevel, void*, DWORD capabilities,
                             void*) {
  return compat::System::Current().com().InitializeSecurity({authnLevel, impLevel, capabilities});
}

HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, WCHAR*, DWORD authnLevel,
                          DWORD impLevel, void*, DWORD capabilities) {
  return compat::System::Current().com().SetProxyBlanket(
      {proxy, authnService, authzService, authnLevel, impLevel, capabilities});
}

void CoUninitialize() { compat::System::Current().com().Uninitialize(); }

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  return compat::System::Current().com().CreateInstance(clsid, outer, context, iid, object);
}

// malloc(0) may return null, which a caller would take for lack of memory, so one byte is
// requested.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

// realloc with size 0 may free the block and return null; asking for one byte keeps null meaning
// that the old block is still valid.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) { return std::realloc(block, bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
