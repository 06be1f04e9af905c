/*
 * Routes each id-based setting operation to one adapter, found through a hash index from id to
 * adapter. LoadSettings runs the base load and then fills the index once; from then on an
 * operation is one lookup plus one forwarded call, so conversion and type checks are left to the
 * adapter. The vector owns the adapters and the index only borrows them, so an adapter must not
 * leave the vector while its ids are indexed.
 */
#include "framework/ddm/device_model_mgr_ddm.h"

#include <utility>

#include "framework/ddm/ddm_adapter_registration.h"

namespace Kppf {

CDeviceModelMgrDdm::CDeviceModelMgrDdm() : CDeviceModelMgrDdm(Registration(&RegisterDdmAdapters)) {}

CDeviceModelMgrDdm::CDeviceModelMgrDdm(Registration registration) : m_registration(std::move(registration)) {}

CDeviceModelMgrDdm::~CDeviceModelMgrDdm() {
  // The index is emptied before the adapters it points to are deleted. The id map goes first of
  // all, so an adapter's destructor must not use it.
  m_ddmFeature.reset();
  m_index.clear();
  // vector::clear promises no order of destruction, so the loop fixes it to registration order.
  for (auto& adapter : m_adapters) adapter.reset();
  m_adapters.clear();
}

void CDeviceModelMgrDdm::LoadSettings(HANDLE printer, int32_t settingsType, bool mark) {
  CDeviceModelMgr::LoadSettings(printer, settingsType, mark);
  RegisterAdapters();
}

void CDeviceModelMgrDdm::RegisterAdapters() {
  if (m_registered) return;
  // A retry after a failed registration keeps the existing map, since adapters added by the failed
  // run may still point to it.
  if (!m_ddmFeature) m_ddmFeature = std::make_unique<CDdmFeature>(this);
  if (m_registration) m_registration(*this);
  // Set last, so that a registration that throws is run again by the next load.
  m_registered = true;
}

void CDeviceModelMgrDdm::AddAdapter(std::unique_ptr<CDdmAdapter> adapter) {
  if (!adapter) return;
  // Taken before the move, which leaves `adapter` null.
  CDdmAdapter* raw = adapter.get();
  m_adapters.push_back(std::move(adapter));
  std::vector<WORD> ids;
  raw->GetIds(ids);
  for (WORD id : ids) {
    // emplace leaves an existing entry alone, so the first claim wins: with the lists {262, 263}
    // and then {262, 0, 264}, id 262 stays with the first adapter and 264 goes to the second.
    if (id != 0) m_index.emplace(id, raw);
  }
}

CDdmAdapter* CDeviceModelMgrDdm::FindAdapter(WORD id) {
  auto it = m_index.find(id);
  return it != m_index.end() ? it->second : nullptr;
}

HRESULT CDeviceModelMgrDdm::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->SetValue(devmode, devmodeSize, id, value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetValue(devmode, devmodeSize, id, value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text,
                                       DWORD length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->SetStringA(devmode, devmodeSize, id, text, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetStringPtr(devmode, devmodeSize, id, text) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer,
                                       DWORD* length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetStringA(devmode, devmodeSize, id, buffer, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetLogFontW(WORD id, LOGFONTW font) {
  CDdmAdapter* adapter = FindAdapter(id);
  const LOGFONTW copy = font;
  return adapter != nullptr ? adapter->SetLogFontW(id, &copy) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetLogFontA(WORD id, LOGFONTA font) {
  CDdmAdapter* adapter = FindAdapter(id);
  const LOGFONTA copy = font;
  return adapter != nullptr ? adapter->SetLogFontA(id, &copy) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetLogFontW(WORD id, LOGFONTW* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetLogFontW(id, font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetLogFontA(WORD id, LOGFONTA* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetLogFontA(id, font) : E_FAIL;
}

void CDeviceModelMgrDdm::GetDdmIds(std::vector<WORD>& ids) {
  for (const auto& adapter : m_adapters) {
    // A fresh list for each adapter, so no GetIds call sees the ids gathered before it.
    std::vector<WORD> own;
    adapter->GetIds(own);
    ids.insert(ids.end(), own.begin(), own.end());
  }
}

DWORD CDeviceModelMgrDdm::GetValueSize(WORD id, int32_t* typeCode) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr ? adapter->GetValueSize(id, typeCode) : 0;
}

bool CDeviceModelMgrDdm::GetValueList(WORD id, std::vector<int32_t>& values) {
  values.clear();
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter != nullptr && adapter->GetValueList(id, values);
}

}  // namespace Kppf
