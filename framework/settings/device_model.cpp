/*
 * Supplies the do-nothing behaviour that derived models inherit for whatever they do not support,
 * and keeps the models in a map from kind to owner. Callers look a model up by kind and use it
 * through the base class. A pointer from GetModel is borrowed and dies with DeleteAllModels or
 * with the container.
 */
#include "framework/settings/device_model.h"

namespace Kppf {

CDeviceModel::~CDeviceModel() = default;

// S_OK here does not mean that data was delivered. Callers have to initialise their out-parameters
// first, for example a list to null and its count to 0, or they may read indeterminate values.
HRESULT CDeviceModel::EnumFeatureNodes(std::vector<DescriptionNodeRef>&) { return S_OK; }
HRESULT CDeviceModel::EnumFeatures(const char***, DWORD*) { return S_OK; }
HRESULT CDeviceModel::EnumOptionsOfNode(DescriptionNodeRef, const char***, DWORD*) { return S_OK; }
HRESULT CDeviceModel::EnumOptions(const char*, const char***, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetFontSubstitution(const WCHAR*, const WCHAR**) { return S_OK; }
HRESULT CDeviceModel::GetBinaryValue(const char*, BYTE*, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetOption(const char*, const char**) { return S_OK; }
HRESULT CDeviceModel::GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char**) { return S_OK; }
HRESULT CDeviceModel::SetFontSubstitution(const WCHAR*, const WCHAR*) { return S_OK; }
HRESULT CDeviceModel::SetBinaryValue(const char*, const BYTE*, DWORD) { return S_OK; }
HRESULT CDeviceModel::SetOption(const PRINT_FEATURE_OPTION*, DWORD*) { return S_OK; }
HRESULT CDeviceModel::SetOptionInDevmode(DEVMODEW*, DWORD, const PRINT_FEATURE_OPTION*, DWORD*) { return S_OK; }
HRESULT CDeviceModel::SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) {
  return S_OK;
}
HRESULT CDeviceModel::GetFeatureNodeAttribute(DescriptionNodeRef, const char*, DWORD*, const void**, DWORD*) {
  return S_OK;
}
HRESULT CDeviceModel::GetFeatureAttribute(const char*, const char*, DWORD*, const void**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetGlobalAttribute(const char*, DWORD*, const void**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetOptionNodeAttribute(DescriptionNodeRef, const char*, const char*, DWORD*, const void**,
                                             DWORD*) {
  return S_OK;
}
HRESULT CDeviceModel::GetOptionAttribute(const char*, const char*, const char*, DWORD*, const void**, DWORD*) {
  return S_OK;
}

// These fail instead of succeeding with nothing: S_OK would let a caller go on with a CDDAttribute
// that was not bound.
HRESULT CDeviceModel::GetGlobalAttributeNode(const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetFeatureNodeAttributeNode(DescriptionNodeRef, const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetFeatureAttributeNode(const char*, const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetOptionNodeAttributeNode(DescriptionNodeRef, const char*, const char*, CDDAttribute&) {
  return E_FAIL;
}
HRESULT CDeviceModel::GetOptionAttributeNode(const char*, const char*, const char*, CDDAttribute&) {
  return E_FAIL;
}

bool CDeviceModel::SaveSettings(HANDLE, int32_t) { return false; }
bool CDeviceModel::LoadSettings(HANDLE, int32_t) { return false; }
// The container calls such setters through the base class without knowing the concrete model, so a
// model that does not override one ignores the call.
void CDeviceModel::SetPublicDevmode(DEVMODEW*) {}
void CDeviceModel::AttachPrivateDevmode(PluginDevmodeHeader*) {}
void CDeviceModel::SetCoreHelperPS(IPrintCoreHelperPS*) {}
void CDeviceModel::SetCoreHelperUni(IPrintCoreHelperUni*) {}
void CDeviceModel::SaveFavorite(HANDLE, std::u16string) {}
void CDeviceModel::LoadFavorite(HANDLE, std::u16string) {}

HRESULT CDeviceModel::EnumDeviceFonts(const char***, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel::GetDeviceFontAttribute(const char*, const char*, DWORD*, const void**, DWORD*) {
  return E_FAIL;
}
HRESULT CDeviceModel::GetDeviceFontAttributeNode(const char*, const char*, CDDAttribute&) { return E_FAIL; }

int32_t CDeviceModel::GetStoreState(int32_t, const std::string&) { return kStoreStateNotLoaded; }

CFeatureDataCache::~CFeatureDataCache() = default;

CDeviceModelContainer::~CDeviceModelContainer() { DeleteAllModels(); }

void CDeviceModelContainer::DeleteAllModels() { m_models.clear(); }

// Uses find, so asking for an absent kind does not add a null entry to the map.
CDeviceModel* CDeviceModelContainer::GetModel(int32_t kind) const {
  const auto found = m_models.find(kind);
  return found == m_models.end() ? nullptr : found->second.get();
}

// Both checks come before the move, which is why a refused model still belongs to the caller.
// Refusing null lets a null from GetModel mean that the kind is absent.
bool CDeviceModelContainer::AddModel(int32_t kind, std::unique_ptr<CDeviceModel>&& model) {
  if (!model || GetModel(kind) != nullptr) return false;
  m_models[kind] = std::move(model);
  return true;
}

// Without a plug-in model the section is dropped, not kept for a model created later.
void CDeviceModelContainer::SetPluginDevmode(PluginDevmodeHeader* section) {
  if (CDeviceModel* plugIn = GetModel(kModelPlugIn)) plugIn->AttachPrivateDevmode(section);
}

}  // namespace Kppf
