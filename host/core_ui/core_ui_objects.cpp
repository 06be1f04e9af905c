/*
 * Hands a plug-in the core driver's interfaces and keeps a log of its requests. CoreDriverObject
 * answers IUnknown itself and passes other ids on to the core UI or the helper, so a reference
 * taken there is counted on that object and not on CoreDriverObject. RecordingCoreUI logs
 * SetOptions calls in full and merely counts the rest, apart from the IUnknown methods.
 */
#include "host/core_ui/core_ui_objects.h"

#include <cstdio>

namespace kphost {

HRESULT RecordingCoreUI::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IPrintCoreUI2)) return E_NOINTERFACE;
  *object = static_cast<IPrintCoreUI2*>(this);
  // Both ids give the same pointer, and the reference counted here is the plug-in's to release.
  AddRef();
  return S_OK;
}

BOOL RecordingCoreUI::DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) {
  Other();
  return FALSE;
}
BOOL RecordingCoreUI::DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) {
  Other();
  return FALSE;
}
BOOL RecordingCoreUI::DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) {
  Other();
  return FALSE;
}
HRESULT RecordingCoreUI::GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD) { return Other(); }

HRESULT RecordingCoreUI::SetOptions(POEMUIOBJ object, DWORD flags, PCSTR settings, DWORD size, PDWORD result) {
  CoreUiSetOptions call;
  call.object = object;
  call.flags = flags;
  call.size = size;
  // Copies by size and not up to a NUL, because the list holds NULs between its strings;
  // `settings` must have `size` readable bytes.
  if (settings) call.settings.assign(settings, size);
  setOptions_.push_back(std::move(call));
  // With another answer *result keeps what the caller had in it.
  if (answer == S_OK && result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
  return answer;
}

HRESULT RecordingCoreUI::EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) { return Other(); }
HRESULT RecordingCoreUI::WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) { return Other(); }
HRESULT RecordingCoreUI::GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) {
  return Other();
}
HRESULT RecordingCoreUI::GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) {
  return Other();
}
HRESULT RecordingCoreUI::GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) {
  return Other();
}
HRESULT RecordingCoreUI::EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) { return Other(); }
HRESULT RecordingCoreUI::EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) { return Other(); }
HRESULT RecordingCoreUI::QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) { return Other(); }

HRESULT CoreDriverObject::QueryInterface(REFIID iid, void** object) {
  // Logged before the null check, so a call that ends in E_POINTER is in the list as well.
  asked_.push_back(iid);
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (IsEqualGUID(iid, IID_IPrintCoreUI2)) {
    return offerCoreUI && coreUI_ ? coreUI_->QueryInterface(iid, object) : E_NOINTERFACE;
  }
  // An id not handled above goes to the helper, which decides by itself whether it answers it.
  return offerHelper && helper_ ? helper_->QueryInterface(iid, object) : E_NOINTERFACE;
}

std::string CoreInterfaceName(REFIID iid) {
  if (IsEqualGUID(iid, IID_IPrintCoreHelperPS)) return "IPrintCoreHelperPS";
  if (IsEqualGUID(iid, IID_IPrintCoreHelperUni)) return "IPrintCoreHelperUni";
  if (IsEqualGUID(iid, IID_IPrintCoreUI2)) return "IPrintCoreUI2";
  if (IsEqualGUID(iid, IID_IUnknown)) return "IUnknown";
  // The braced form takes 38 characters, so 40 leaves room for the NUL.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
  return text;
}

}  // namespace kphost
