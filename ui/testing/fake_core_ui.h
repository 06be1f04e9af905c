// A core driver's UI interface for the UI plug-in's tests: it records every
// SetOptions call (the UI object, the flags, the bytes of the settings list
// as given and the size) and answers a scripted result; every other call
// answers E_NOTIMPL. Not reference counted: the test owns it.
#pragma once

#include <string>
#include <vector>

#include "compat/print_core.h"

namespace sheetui::testing {

class RecordingCoreUI : public IPrintCoreUI2 {
 public:
  struct SetOptionsCall {
    POEMUIOBJ object;
    DWORD flags;
    std::string bytes;  // `size` bytes of the list as the caller gave them
    DWORD size;
  };

  std::vector<SetOptionsCall> setOptions;
  HRESULT answer = S_OK;                                // what SetOptions answers
  DWORD conflictResult = SETOPTIONS_RESULT_NO_CONFLICT;  // what it writes to `*result`

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPrintCoreUI2) {
      *object = static_cast<IPrintCoreUI2*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  BOOL DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return FALSE; }
  BOOL DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return FALSE; }
  BOOL DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return FALSE; }
  HRESULT GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT SetOptions(POEMUIOBJ object, DWORD flags, PCSTR settings, DWORD size, PDWORD result) override {
    setOptions.push_back({object, flags, settings ? std::string(settings, size) : std::string(), size});
    if (result) *result = conflictResult;
    return answer;
  }
  HRESULT EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
};

}  // namespace sheetui::testing
