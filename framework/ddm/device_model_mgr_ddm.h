// CDeviceModelMgrDdm: the device-model manager that also serves settings by
// DDM id. Its first LoadSettings creates the adapters (RegisterAdapters);
// before that every id operation fails as for an id no adapter serves
// (E_FAIL, no ids, size 0, false). An id is answered by the first adapter
// that claimed it; the "*DdmMap:" adapter is always registered first, so
// the description data overrides every coded adapter.
//
// Used by one thread at a time: the render side's PDEV (null DEVMODE, size
// 0) or one settings-by-id session (its own DEVMODE copy and size).
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/ddm/ddm_adapter.h"
#include "framework/manager/device_model_mgr.h"

namespace Kppf {

class CDeviceModelMgrDdm : public CDeviceModelMgr {
 public:
  // Creates and adds the adapters (each with AddAdapter) after the id map
  // exists. The default is RegisterDdmAdapters (ddm_adapter_registration.h).
  using Registration = std::function<void(CDeviceModelMgrDdm& manager)>;

  CDeviceModelMgrDdm();
  explicit CDeviceModelMgrDdm(Registration registration);
  // Deletes the id map, clears the index, deletes the adapters in
  // registration order, then the base.
  ~CDeviceModelMgrDdm() override;

  // The base load, then RegisterAdapters.
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override;

  // Each forwards to the adapter indexed under `id`; E_FAIL when none. The
  // LOGFONT setters pass a copy. GetValueList empties `values` first.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text, DWORD length) override;
  HRESULT GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text) override;
  HRESULT GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer, DWORD* length) override;
  HRESULT SetLogFontW(WORD id, LOGFONTW font) override;
  HRESULT SetLogFontA(WORD id, LOGFONTA font) override;
  HRESULT GetLogFontW(WORD id, LOGFONTW* font) override;
  HRESULT GetLogFontA(WORD id, LOGFONTA* font) override;
  // Appends every adapter's GetIds list whole, in registration order: an id
  // may appear twice, and an id may be listed by an adapter that does not
  // answer it.
  void GetDdmIds(std::vector<WORD>& ids) override;
  DWORD GetValueSize(WORD id, int32_t* typeCode) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

  // Once per manager: creates the id map when missing, runs the
  // registration, then marks the manager registered. Later calls do
  // nothing. An exception of the registration leaves the adapters added so
  // far and the flag clear, and reaches the caller.
  virtual void RegisterAdapters();

  // Takes ownership, and indexes each non-zero id of its GetIds list that
  // no earlier adapter claimed. A null adapter is ignored.
  void AddAdapter(std::unique_ptr<CDdmAdapter> adapter);
  // The adapter indexed under `id`, or null.
  CDdmAdapter* FindAdapter(WORD id);
  // The id map (null before the first registration).
  CDdmFeature* GetDdmFeature() { return m_ddmFeature.get(); }
  bool IsRegistered() const { return m_registered; }
  // Every adapter added, in registration order.
  const std::vector<std::unique_ptr<CDdmAdapter>>& GetAdapters() const { return m_adapters; }

 private:
  std::unique_ptr<CDdmFeature> m_ddmFeature;
  std::vector<std::unique_ptr<CDdmAdapter>> m_adapters;
  std::unordered_map<WORD, CDdmAdapter*> m_index;
  bool m_registered = false;
  Registration m_registration;
};

}  // namespace Kppf
