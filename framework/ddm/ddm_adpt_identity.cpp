/*
 * Serves two fields of the public DEVMODE, the mailbox number option and a second range of
 * password ids. The first two adapters read the DEVMODE structure itself, the caller's or else the
 * manager's, and accept writes without storing them. The others go through the manager to an
 * option text and convert between UTF-16 and UTF-8. The password adapter takes text but gives none
 * back.
 */
#include "framework/ddm/ddm_adpt_identity.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr WORD kIdDeviceName = 1;
constexpr WORD kIdSpecVersion = 2;
constexpr WORD kIdMailboxNumber = 435;
constexpr WORD kFirstPasswordId = 29185;

constexpr char kMailboxNumber[] = "MailboxNumber";

// The position in this list decides the id: entry 0 belongs to 29185 and entry 7 to 29192.
// Inserting or reordering entries would bind existing ids to other features, so new ones belong at
// the end.
constexpr const char* kPasswordFeatures[] = {
    "MailboxPassword",         "SecurePrintPasscode",     "JobOwnerNamePassword_Admin",
    "JobOwnerNamePassword_User", "JobOwnerNamePassword_Popup", "BillingIDPassword_Admin",
    "BillingIDPassword_User",  "BillingIDPassword_Popup",
};
constexpr size_t kPasswordCount = sizeof(kPasswordFeatures) / sizeof(kPasswordFeatures[0]);

// The call's DEVMODE when it holds the bytes up to `fieldEnd`, else (none
// given) the manager's public DEVMODE; null when there is none.
const DEVMODEW* PublicDevmode(CDeviceModelMgrDdm* manager, const DEVMODEW* devmode, DWORD devmodeSize,
                              size_t fieldEnd) {
  // A DEVMODE that is given but too short yields null and not the manager's, so a caller is never
  // answered from a structure other than its own.
  if (devmode != nullptr) return devmodeSize >= fieldEnd ? devmode : nullptr;
  return manager->GetPublicDevmode();
}

}  // namespace

// ---- id 1 -------------------------------------------------------------------

void CDdmAdpt_DeviceName::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdDeviceName); }

HRESULT CDdmAdpt_DeviceName::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) {
  if (id != kIdDeviceName) return E_FAIL;
  // dmDeviceName is the first member of DEVMODEW, so its size is also the offset at which it ends.
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, sizeof(DEVMODEW::dmDeviceName));
  if (dm == nullptr) return E_FAIL;
  // A name may fill the array without a terminator, so the scan is bounded by CCHDEVICENAME and
  // the text is assigned with an explicit length.
  size_t length = 0;
  while (length < CCHDEVICENAME && dm->dmDeviceName[length] != 0) ++length;
  text.assign(dm->dmDeviceName, length);
  return S_OK;
}

HRESULT CDdmAdpt_DeviceName::SetString(DEVMODEW*, DWORD, WORD id, const std::u16string&) {
  // The write reports success but changes nothing; an id other than 1 still fails.
  return id == kIdDeviceName ? S_OK : E_FAIL;
}

// ---- id 2 -------------------------------------------------------------------

void CDdmAdpt_SpecVersion::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdSpecVersion); }

HRESULT CDdmAdpt_SpecVersion::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdSpecVersion || value == nullptr) return E_FAIL;
  // The name takes 32 x 2 = 64 bytes and the version 2 more, so a caller's DEVMODE needs at least
  // 66 bytes.
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize,
                                     offsetof(DEVMODEW, dmSpecVersion) + sizeof(DEVMODEW::dmSpecVersion));
  if (dm == nullptr) return E_FAIL;
  *value = dm->dmSpecVersion;
  return S_OK;
}

HRESULT CDdmAdpt_SpecVersion::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) {
  // As with the device name, the new value is dropped and success is reported.
  return id == kIdSpecVersion ? S_OK : E_FAIL;
}

// ---- id 435 -----------------------------------------------------------------

void CDdmAdpt_LorecaseNo::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdMailboxNumber); }

HRESULT CDdmAdpt_LorecaseNo::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) {
  if (id != kIdMailboxNumber) return E_FAIL;
  const char* option = nullptr;
  // Both the status and the pointer are tested before the text is converted, and on failure the
  // caller's text is left alone.
  if (m_manager->GetOptionFromDevmode(devmode, devmodeSize, kMailboxNumber, &option) != S_OK || option == nullptr) {
    return E_FAIL;
  }
  text = Utf8ToWide(option);
  return S_OK;
}

HRESULT CDdmAdpt_LorecaseNo::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) {
  if (id != kIdMailboxNumber) return E_FAIL;
  const std::string utf8 = WideToUtf8(text);
  // An empty result from a non-empty text is a failed conversion and must not replace the stored
  // number; an empty text is passed on and stored.
  if (utf8.empty() && !text.empty()) return E_FAIL;
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, kMailboxNumber, utf8.c_str());
}

// ---- ids 29185 to 29192 -----------------------------------------------------

std::string CDdmAdpt_PasswordWithEncrypting::GetPasswordFeatureName(WORD id) {
  // Both bounds are checked before the subtraction, which keeps the index inside the list. Id
  // 29187 gives index 2, "JobOwnerNamePassword_Admin", and 29193 is the first id refused.
  if (id < kFirstPasswordId || id >= kFirstPasswordId + kPasswordCount) return {};
  return kPasswordFeatures[id - kFirstPasswordId];
}

void CDdmAdpt_PasswordWithEncrypting::GetIds(std::vector<WORD>& ids) {
  for (size_t i = 0; i < kPasswordCount; ++i) ids.push_back(static_cast<WORD>(kFirstPasswordId + i));
}

bool CDdmAdpt_PasswordWithEncrypting::GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) {
  feature.clear();
  if (kind != nullptr) *kind = kDdmText;
  DWORD size = 0;
  std::vector<std::string> values;
  const std::string name = GetPasswordFeatureName(id);
  // An id outside the range has no name, so the manager is not asked and the size stays 0.
  if (!name.empty() && m_manager->GetFeatureAttribute(name, "*MaxLength:", values) == S_OK && !values.empty()) {
    const long n = std::strtol(values.front().c_str(), nullptr, 10);
    // The size is that of n characters and a terminator, so a limit of 8 gives 18 bytes. The upper
    // bound keeps 2 x (n + 1) within 32 signed bits: the largest n accepted, 1073741822, gives
    // 2147483646.
    if (n >= 0 && n < 0x7FFFFFFF / 2) size = static_cast<DWORD>(2 * (n + 1));
  }
  if (byteSize != nullptr) *byteSize = size;
  return true;
}

DWORD CDdmAdpt_PasswordWithEncrypting::GetValueSize(WORD id, int32_t* typeCode) {
  std::string feature;
  DWORD byteSize = 0;
  GetTypeInfo(id, feature, nullptr, &byteSize);
  if (typeCode != nullptr) *typeCode = kDdmTypeText;
  // Bytes become characters here, so the 18 bytes of a limit of 8 are returned as 9.
  return byteSize / 2;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::GetString(const DEVMODEW*, DWORD, WORD, std::u16string& text) {
  // Clearing the text and reporting success hides whether a password is set at all.
  text.clear();
  return S_OK;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                                   const std::u16string& text) {
  // Empty text keeps the stored password, so writing back the empty answer of GetString does no
  // harm. The password therefore cannot be cleared through these ids.
  if (text.empty()) return S_OK;
  const std::string utf8 = WideToUtf8(text);
  // The text is known not to be empty at this point, so an empty result can only be a failed
  // conversion.
  if (utf8.empty()) return E_FAIL;
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, GetPasswordFeatureName(id).c_str(), utf8.c_str());
}


// ---- factories of the registration ------------------------------------------

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DeviceName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_DeviceName>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_SpecVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_SpecVersion>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_LorecaseNo(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_LorecaseNo>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PasswordWithEncrypting(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The size passed in is not what GetValueSize reports; that one is derived from "*MaxLength:" on
  // each call.
  return std::make_unique<CDdmAdpt_PasswordWithEncrypting>(manager, kind, size);
}

}  // namespace Kppf
