// CDeviceModelMgr services: stored settings and resets after a load, the
// print-time constraint rules, font and device-font passthroughs, storage
// kinds and the settings-by-id operations a plain manager does not serve.
#include <list>
#include <string>
#include <vector>

#include "framework/model/device_model_mgr.h"

namespace Kppf {

// Answers false at once, without touching the printer handle or the settings type.
bool CDeviceModelMgr::SaveSettings(HANDLE, int32_t) { return false; }  // KP_PLACEHOLDER
void CDeviceModelMgr::LoadSettings(HANDLE, int32_t, bool) {  }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsJobLoadMarked() { return false; }  // KP_PLACEHOLDER
// Returns E_NOTIMPL and does not write the output pointer, so a caller must test the HRESULT
// before it reads the pointer.
HRESULT CDeviceModelMgr::GetFontSubstitution(const WCHAR*, const WCHAR**) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::SetFontSubstitution(const WCHAR*, const WCHAR*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
// The vector is neither filled nor cleared: entries it held before the call are still there
// afterwards.
HRESULT CDeviceModelMgr::EnumDeviceFonts(std::vector<std::string>&) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetSubstFontNames(const std::string&, std::list<std::u16string>&) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetDeviceFontAttribute(const std::string&, const std::string&, std::vector<std::string>&) { return E_NOTIMPL; }  // KP_PLACEHOLDER
// None of the three output pointers is written, so their targets keep whatever the caller put
// there.
HRESULT CDeviceModelMgr::GetDeviceFontAttributeA(const char*, const char*, DWORD*, const void**, DWORD*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
int32_t CDeviceModelMgr::GetLastSettingsType() { return 0; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::GetInitMode() { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsDevmodeEmulation() { return false; }  // KP_PLACEHOLDER
// The answer is null, so a caller must test the pointer before using it.
CVlkInfo* CDeviceModelMgr::GetVlkInfo() { return nullptr; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsCustomizedDriver() { return false; }  // KP_PLACEHOLDER
// From here to GetValueList the plain manager gives fixed answers for settings addressed by id:
// E_NOTIMPL where an HRESULT is returned, 0 or false elsewhere. A manager that does serve ids
// overrides these virtuals. The DEVMODEW is neither read nor changed here.
HRESULT CDeviceModelMgr::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetValue(const DEVMODEW*, DWORD, WORD, int32_t*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::SetStringA(DEVMODEW*, DWORD, WORD, const char*, DWORD) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetStringPtr(const DEVMODEW*, DWORD, WORD, const WCHAR**) { return E_NOTIMPL; }  // KP_PLACEHOLDER
// The length is not written either, so a caller that asks for the size first must stop at the
// failed HRESULT.
HRESULT CDeviceModelMgr::GetStringA(const DEVMODEW*, DWORD, WORD, char*, DWORD*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
// The font is passed by value, and an override has to keep it so: a reference parameter would make
// a different signature that no longer overrides this virtual.
HRESULT CDeviceModelMgr::SetLogFontW(WORD, LOGFONTW) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::SetLogFontA(WORD, LOGFONTA) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetLogFontW(WORD, LOGFONTW*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
HRESULT CDeviceModelMgr::GetLogFontA(WORD, LOGFONTA*) { return E_NOTIMPL; }  // KP_PLACEHOLDER
// With no return value to test, a caller sees an unchanged vector when there are no ids to report.
void CDeviceModelMgr::GetDdmIds(std::vector<WORD>&) {  }  // KP_PLACEHOLDER
// The size is 0 and the type code stays unwritten, so the caller's variable needs a value
// beforehand.
DWORD CDeviceModelMgr::GetValueSize(WORD, int32_t*) { return 0; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::GetValueList(WORD, std::vector<int32_t>&) { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::ApplyPrintingConstraints() { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::RefreshConstraintStates() { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsFeatureSelectable(const char*) { return false; }  // KP_PLACEHOLDER
void CDeviceModelMgr::SetRequestedPaperSize(int16_t, int32_t) {  }  // KP_PLACEHOLDER
// Both references are left as they came; a caller has to initialise them before the call.
void CDeviceModelMgr::GetRequestedPaperSize(int16_t&, int32_t&) {  }  // KP_PLACEHOLDER
bool CDeviceModelMgr::SkipPrintingConstraints() { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::EvaluateStartConstraints(CFinalSolutionsInfo&) { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::ApplySolutions(CFinalSolutionsInfo&) { return false; }  // KP_PLACEHOLDER
void CDeviceModelMgr::SetLastSettingsType(int32_t) {  }  // KP_PLACEHOLDER
void CDeviceModelMgr::ResetSpecialFeatures(int32_t) {  }  // KP_PLACEHOLDER
void CDeviceModelMgr::ResetFeaturesAfterLoad(int32_t) {  }  // KP_PLACEHOLDER
void CDeviceModelMgr::ResetAllFeatures() {  }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsResettable(const std::string&) { return false; }  // KP_PLACEHOLDER
bool CDeviceModelMgr::IsSpecialFeature(const std::string&) { return false; }  // KP_PLACEHOLDER
void CDeviceModelMgr::ResetFeatureToDefault(const std::string&) {  }  // KP_PLACEHOLDER
// Returns false without writing the int32_t reference, which then keeps the caller's value.
bool CDeviceModelMgr::GetStorageKind(int32_t&, const std::string&) { return false; }  // KP_PLACEHOLDER

}  // namespace Kppf
