// Test doubles for the PrintTicket provider and the Print Schema helper: a
// core helper of either core driver that records SetOptions and makes the
// stand-in's XML objects, and a namespace manager that passes every call to
// the stand-in's while recording the ones the helper makes and failing
// those a test names.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "compat/combase.h"
#include "compat/msxml.h"
#include "compat/print_core.h"
#include "compat/testing/msxml.h"

namespace sheetui::testing {

// The calls a RecordingNamespaceManager saw, shared by all it made.
struct NamespaceCalls {
  int pushes = 0;
  int pops = 0;
  // getPrefix and getURI: "getPrefix(URI, length)" for a length query,
  // "getPrefix(URI, SIZE)" for one into a buffer of SIZE characters.
  std::vector<std::string> lookups;
  // The lookup (1 first, counting both kinds) that answers `failure`
  // instead of the stand-in's answer; 0: none.
  int failAt = 0;
  HRESULT failure = E_FAIL;
};

class RecordingNamespaceManager final : public IMXNamespaceManager {
 public:
  RecordingNamespaceManager(IMXNamespaceManager* inner, NamespaceCalls& calls) : inner_(inner), calls_(calls) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMXNamespaceManager) return E_NOINTERFACE;
    *object = static_cast<IMXNamespaceManager*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  HRESULT putAllowOverride(VARIANT_BOOL allow) override { return inner_->putAllowOverride(allow); }
  HRESULT getAllowOverride(VARIANT_BOOL* allow) override { return inner_->getAllowOverride(allow); }
  HRESULT reset() override { return inner_->reset(); }
  HRESULT pushContext() override {
    ++calls_.pushes;
    return inner_->pushContext();
  }
  HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) override {
    ++calls_.pushes;
    return inner_->pushNodeContext(node, deep);
  }
  HRESULT popContext() override {
    ++calls_.pops;
    return inner_->popContext();
  }
  HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* uri) override { return inner_->declarePrefix(prefix, uri); }
  HRESULT getDeclaredPrefix(LONG index, WCHAR* prefix, INT* size) override {
    return inner_->getDeclaredPrefix(index, prefix, size);
  }
  HRESULT getPrefix(const WCHAR* uri, LONG index, WCHAR* prefix, INT* size) override {
    if (Record("getPrefix", uri, prefix, size)) return calls_.failure;
    return inner_->getPrefix(uri, index, prefix, size);
  }
  HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* node, WCHAR* uri, INT* size) override {
    if (Record("getURI", prefix, uri, size)) return calls_.failure;
    return inner_->getURI(prefix, node, uri, size);
  }

 private:
  ~RecordingNamespaceManager() = default;
  // Records the lookup; true when it is the one to fail.
  bool Record(const char* what, const WCHAR* text, const WCHAR* buffer, const INT* size) {
    std::string line = std::string(what) + "(";
    for (const WCHAR* c = text; c && *c; ++c) line += static_cast<char>(*c < 0x80 ? *c : '?');
    line += ", " + (buffer ? std::to_string(size ? *size : -1) : std::string("length")) + ")";
    calls_.lookups.push_back(line);
    return calls_.failAt == static_cast<int>(calls_.lookups.size());
  }

  IMXNamespaceManager* inner_;
  NamespaceCalls& calls_;
  std::atomic<ULONG> refs_{1};
};

// One SetOptions call.
struct TicketSetOptions {
  DEVMODEW* devmode = nullptr;
  DWORD size = 0;
  BOOL resolve = FALSE;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// What both core drivers' helpers do here. The object belongs to the test:
// AddRef and Release only count.
template <class Interface>
class TicketCoreHelperBase : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != ownId_) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetOption(const DEVMODEW*, DWORD, const char*, const char**) override { return E_NOTIMPL; }
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override {
    TicketSetOptions call{devmode, size, resolve, {}};
    for (DWORD i = 0; pairs && i < count; ++i)
      call.pairs.emplace_back(pairs[i].pszFeature ? pairs[i].pszFeature : "",
                              pairs[i].pszOption ? pairs[i].pszOption : "");
    setOptions.push_back(std::move(call));
    if (FAILED(setOptionsAnswer)) return setOptionsAnswer;
    if (written) *written = count;
    if (result) *result = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
    return setOptionsAnswer;
  }
  HRESULT EnumFeatures(const char***, DWORD*) override { return E_NOTIMPL; }
  HRESULT EnumOptions(const char*, const char***, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFontSubstitution(const WCHAR*, const WCHAR**) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
  // The stand-in's objects; namespace managers come wrapped in a
  // RecordingNamespaceManager over `namespaceCalls`.
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      void** object) override {
    ++xmlObjects;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (FAILED(xmlAnswer)) return xmlAnswer;
    if (clsid != CLSID_MXNamespaceManager60 || iid != IID_IMXNamespaceManager)
      return compat::CreateXmlObject(clsid, outer, context, iid, object);
    void* inner = nullptr;
    const HRESULT hr = compat::CreateXmlObject(clsid, outer, context, iid, &inner);
    if (FAILED(hr)) return hr;
    *object = static_cast<IMXNamespaceManager*>(
        new RecordingNamespaceManager(static_cast<IMXNamespaceManager*>(inner), namespaceCalls));
    return S_OK;
  }

  std::vector<TicketSetOptions> setOptions;
  HRESULT setOptionsAnswer = S_OK;
  HRESULT xmlAnswer = S_OK;
  int xmlObjects = 0;
  NamespaceCalls namespaceCalls;
  ULONG references = 1;  // the test's

 protected:
  explicit TicketCoreHelperBase(const IID& ownId) : ownId_(ownId) {}

 private:
  IID ownId_;
};

class TicketCoreHelperUni final : public TicketCoreHelperBase<IPrintCoreHelperUni> {
 public:
  TicketCoreHelperUni() : TicketCoreHelperBase(IID_IPrintCoreHelperUni) {}
};

class TicketCoreHelperPS final : public TicketCoreHelperBase<IPrintCoreHelperPS> {
 public:
  TicketCoreHelperPS() : TicketCoreHelperBase(IID_IPrintCoreHelperPS) {}
  HRESULT GetGlobalAttribute(const char*, DWORD*, const void**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttribute(const char*, const char*, DWORD*, const void**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOptionAttribute(const char*, const char*, const char*, DWORD*, const void**, DWORD*) override {
    return E_NOTIMPL;
  }
};

}  // namespace sheetui::testing
