// The COM classes of one System (System::com(), compat/combase.h): tests and
// the host register classes with their factories, make CoInitialize fail,
// and read the threads' initialisation counts.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "compat/combase.h"

namespace compat {

// The classes and the per-thread initialisation of one System.
class KP_API ComRuntime {
 public:
  // Makes the object for `iid`: S_OK with `*object` set (one reference for
  // the caller), or a failure with `*object` left null.
  using Factory = std::function<HRESULT(REFIID iid, void** object)>;

  // Registers (or replaces) the class `clsid` for the contexts `contexts`
  // (CLSCTX_ bits).
  void RegisterClass(const CLSID& clsid, DWORD contexts, Factory factory);
  void UnregisterClass(const CLSID& clsid);

  // While set, CoInitialize answers `failure` (a negative HRESULT) and
  // initialises nothing; nullopt restores the normal answers.
  void SetInitializeFailure(std::optional<HRESULT> failure);

  // While set, CoInitializeSecurity answers `failure`; nullopt restores the
  // normal answers.
  void SetSecurityFailure(std::optional<HRESULT> failure);

  // What CoInitializeSecurity set (nullopt before it) and what each
  // CoSetProxyBlanket asked for.
  struct Security {
    DWORD authnLevel = 0;
    DWORD impLevel = 0;
    DWORD capabilities = 0;
  };
  struct Blanket {
    IUnknown* proxy = nullptr;
    DWORD authnService = 0;
    DWORD authzService = 0;
    DWORD authnLevel = 0;
    DWORD impLevel = 0;
    DWORD capabilities = 0;
  };
  std::optional<Security> security() const;
  std::vector<Blanket> blankets() const;

  // Successful CoInitialize calls not yet balanced, on the calling thread
  // and on all threads.
  int ThreadInitializeCount() const;
  int TotalInitializeCount() const;

  // The calls' work (under the runtime's lock, factories outside it).
  HRESULT Initialize(DWORD model = COINIT_APARTMENTTHREADED);
  HRESULT InitializeSecurity(const Security& security);
  HRESULT SetProxyBlanket(const Blanket& blanket);
  void Uninitialize();
  HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

 private:
  struct Class {
    DWORD contexts;
    Factory factory;
  };
  struct Less {
    bool operator()(const CLSID& a, const CLSID& b) const;
  };
  mutable std::mutex mutex_;
  std::map<CLSID, Class, Less> classes_;
  std::map<std::thread::id, int> initialized_;
  std::map<std::thread::id, DWORD> models_;
  std::optional<HRESULT> initializeFailure_;
  std::optional<HRESULT> securityFailure_;
  std::optional<Security> security_;
  std::vector<Blanket> blankets_;
};

}  // namespace compat
