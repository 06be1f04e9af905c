// A COM object for tests: offers IUnknown and one interface id, counts the
// objects alive in a caller's counter, and deletes itself at the last
// Release.
#pragma once

#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/unknwn.h"

namespace compat::testing {

class CountedObject final : public IUnknown {
 public:
  // `alive` may be null when nobody counts.
  CountedObject(const IID& offered, int* alive) : offered_(offered), alive_(alive) {
    if (alive_) ++*alive_;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == offered_) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~CountedObject() {
    if (alive_) --*alive_;
  }
  const IID offered_;
  int* alive_;
  ULONG refs_ = 0;
};

// A class factory that makes one CountedObject per call and answers its
// QueryInterface for the asked id.
inline ComRuntime::Factory CountedObjectFactory(const IID& offered, int* alive) {
  return [offered, alive](REFIID iid, void** object) {
    CountedObject* made = new CountedObject(offered, alive);
    made->AddRef();
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  };
}

}  // namespace compat::testing
