/*
 * Answers for the core driver by forwarding to its helper, and fails with E_FAIL while no helper
 * is set. The shared base handles features, options and favorites; the Gpd and Ppd classes differ
 * in their attribute answers and in which helper they accept. A favorite is saved by reading the
 * current option of each eligible feature into a per-printer key, and loaded by setting those
 * options again one at a time. The container functions at the end create the core-driver model for
 * the first helper and pass later helpers to it.
 */
#include "framework/settings/device_model_gpdppd.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "compat/seh.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/favorite_reg_info.h"

namespace Kppf {

// GetFavoriteFeatures leaves these names out of a favorite. The array size has to match the number
// of texts: a missing one would be a null pointer, which the comparison with std::string cannot
// take.
const char* const CDeviceModel_GpdPpd::kPublicModelFeatures[18] = {
    "DMFields", "dmPaperSize", "PaperLength", "PaperWidth", "dmFormName", "InputBin",
    "AppZoomValue", "Copies", "ColorMode", "TTOption", "ICMMethod", "ICMIntent",
    "Orientation", "Duplex", "Collate", "PaperType", "PrintQuality", "YResolution"};

namespace {

constexpr char kDisplayName[] = "DisplayName";
constexpr char kOpenGroupType[] = "OpenGroupType";
constexpr char kInstallableOptions[] = "InstallableOptions";

// True for a display-name request on a feature whose keyword starts with '%'. An empty keyword is
// fine, since its first character is the NUL. The check on data is needed because callers write
// through it.
bool IsDisplayNameOfCoreFeature(const char* feature, const char* attribute, const void* const* data) {
  return feature != nullptr && feature[0] == '%' && attribute != nullptr && std::strcmp(attribute, kDisplayName) == 0 &&
         data != nullptr;
}

// An attribute answer read as text: narrow (ASCII) or UTF-16 bytes up to the
// first NUL, never past `size`.
bool AttributeEquals(DWORD type, const void* data, DWORD size, const char* text) {
  if (data == nullptr) return false;
  const size_t length = std::strlen(text);
  if (type == kADT_ASCII) {
    const char* bytes = static_cast<const char*>(data);
    // Without a NUL the search ends at size, so "InstallableOptions" matches with 18 bytes as well
    // as with 19 including the NUL.
    const size_t n = std::find(bytes, bytes + size, '\0') - bytes;
    return n == length && std::memcmp(bytes, text, length) == 0;
  }
  if (type == kADT_UNICODE) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // Counts whole two-byte units, and an odd last byte is not read. With 38 bytes, 18 letters and
    // a NUL, n stops at 18.
    size_t n = 0;
    while (2 * n + 1 < size && (bytes[2 * n] != 0 || bytes[2 * n + 1] != 0)) ++n;
    if (n != length) return false;
    for (size_t i = 0; i < n; ++i)
      if (bytes[2 * i] != static_cast<BYTE>(text[i]) || bytes[2 * i + 1] != 0) return false;
    return true;
  }
  return false;
}

}  // namespace

CDeviceModel_GpdPpd::~CDeviceModel_GpdPpd() = default;

HRESULT CDeviceModel_GpdPpd::EnumFeatures(const char*** features, DWORD* count) {
  if (!m_helper) return E_FAIL;
  return m_helper->EnumFeatures(features, count);
}

HRESULT CDeviceModel_GpdPpd::EnumOptions(const char* feature, const char*** options, DWORD* count) {
  if (!m_helper) return E_FAIL;
  return m_helper->EnumOptions(feature, options, count);
}

HRESULT CDeviceModel_GpdPpd::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) {
  if (!m_helper) return E_FAIL;
  return m_helper->GetFontSubstitution(trueTypeFont, deviceFont);
}

HRESULT CDeviceModel_GpdPpd::GetOption(const char* feature, const char** option) {
  if (!m_helper) return E_FAIL;
  // A null DEVMODE with size 0 asks for the current settings; GetOptionFromDevmode passes the
  // caller's DEVMODE instead.
  return compat::GuardAccessViolation([&] { return m_helper->GetOption(nullptr, 0, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  if (!m_helper) return E_FAIL;
  return compat::GuardAccessViolation([&] { return m_helper->GetOption(devmode, size, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  if (!m_helper) return E_FAIL;
  return m_helper->SetFontSubstitution(trueTypeFont, deviceFont);
}

// Sends one pair to the current settings with conflict resolving on. The count written is
// discarded, and a local takes the conflict result when the caller passes null, so the helper gets
// a valid pointer either way.
HRESULT CDeviceModel_GpdPpd::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (!m_helper) return E_FAIL;
  if (pair == nullptr) return E_INVALIDARG;
  DWORD written = 0;
  DWORD ignored = 0;
  DWORD* conflict = result ? result : &ignored;
  return compat::GuardAccessViolation(
      [&] { return m_helper->SetOptions(nullptr, 0, TRUE, pair, 1, &written, conflict); });
}

HRESULT CDeviceModel_GpdPpd::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                        DWORD count, DWORD* written, DWORD* result) {
  if (!m_helper) return E_FAIL;
  return compat::GuardAccessViolation(
      [&] { return m_helper->SetOptions(devmode, size, resolve, pairs, count, written, result); });
}

// Starts from an empty list, so nothing is left in it when enumeration fails. Any result other
// than S_OK counts as failure, but S_OK with a null list is a valid empty answer.
bool CDeviceModel_GpdPpd::GetFavoriteFeatures(std::vector<std::string>& features) {
  features.clear();
  const char** list = nullptr;
  DWORD count = 0;
  if (EnumFeatures(&list, &count) != S_OK) return false;
  if (list != nullptr) {
    for (DWORD i = 0; i < count; ++i)
      if (list[i] != nullptr) features.emplace_back(list[i]);
  }
  // The match is exact and case-sensitive: "Duplex" is removed, "duplex" would stay.
  for (const char* name : kPublicModelFeatures) {
    const auto found = std::find(features.begin(), features.end(), name);
    if (found != features.end()) features.erase(found);
  }
  // Drops features of the installable-options group. The Gpd model answers E_FAIL to attribute
  // queries, so there this step removes nothing.
  std::erase_if(features, [this](const std::string& feature) {
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    return GetFeatureAttribute(feature.c_str(), kOpenGroupType, &type, &data, &size) == S_OK &&
           AttributeEquals(type, data, size, kInstallableOptions);
  });
  return true;
}

void CDeviceModel_GpdPpd::SaveFavorite(HANDLE printer, std::u16string favoriteName) {
  if (printer == nullptr || favoriteName.empty()) return;
  std::vector<std::string> features;
  if (!GetFavoriteFeatures(features)) return;
  const std::u16string subKey = MakeFavoriteSubKey(favoriteName);
  for (const std::string& feature : features) {
    // A feature without a readable option is skipped and the rest are still saved. The option text
    // belongs to the helper, so it is converted before the next query.
    const char* option = nullptr;
    if (GetOption(feature.c_str(), &option) != S_OK || option == nullptr) continue;
    SetPerPrinterString(printer, subKey, Utf8ToWide(feature), Utf8ToWide(option));
  }
}

void CDeviceModel_GpdPpd::LoadFavorite(HANDLE printer, std::u16string favoriteName) {
  if (printer == nullptr || favoriteName.empty()) return;
  std::vector<std::string> features;
  if (!GetFavoriteFeatures(features)) return;
  const std::u16string subKey = MakeFavoriteSubKey(favoriteName);
  // A feature with no stored value keeps its current option. The others are set in the helper's
  // order, and a refused option does not stop those after it.
  for (const std::string& feature : features) {
    std::u16string value;
    if (!GetPerPrinterString(printer, subKey, Utf8ToWide(feature), value)) continue;
    // The pair holds bare pointers, so this string has to outlive the SetOption call.
    const std::string option = WideToUtf8(value);
    const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
    DWORD result = 0;
    SetOption(&pair, &result);
  }
}

// The returned text is owned by m_displayNames, not by the caller. Storing each text in its own
// buffer keeps earlier pointers valid when more are added. Null on lack of memory makes the
// callers fall back to the helper's answer.
const WCHAR* CDeviceModel_GpdPpd::KeepWidened(const char* keyword) {
  try {
    const size_t length = std::strlen(keyword);
    auto buffer = std::make_unique<WCHAR[]>(length + 1);
    // Going through unsigned char avoids sign extension: byte 0xC3 becomes 0x00C3, not 0xFFC3.
    // Bytes are widened one by one, not decoded as UTF-8.
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(keyword[i]));
    buffer[length] = 0;
    m_displayNames.push_back(std::move(buffer));
    return m_displayNames.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Unidrv model.

HRESULT CDeviceModel_Gpd::GetFeatureAttribute(const char*, const char*, DWORD*, const void**, DWORD*) {
  return E_FAIL;
}
// Attribute queries on this model fail without asking the helper, whether or not one is set.
HRESULT CDeviceModel_Gpd::GetGlobalAttribute(const char*, DWORD*, const void**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel_Gpd::GetOptionAttribute(const char*, const char*, const char*, DWORD*, const void**, DWORD*) {
  return E_FAIL;
}
void CDeviceModel_Gpd::SetCoreHelperUni(IPrintCoreHelperUni* helper) { SetHelper(helper); }

// PostScript model.

HRESULT CDeviceModel_Ppd::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                              const void** data, DWORD* size) {
  if (!Helper()) return E_FAIL;
  // For such features the keyword itself serves as display name, as UTF-16, and the helper is not
  // asked.
  if (IsDisplayNameOfCoreFeature(feature, attribute, data)) {
    if (const WCHAR* name = KeepWidened(feature)) {
      *data = name;
      return S_OK;
    }
  }
  return HelperPS()->GetFeatureAttribute(feature, attribute, type, data, size);
}

HRESULT CDeviceModel_Ppd::GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) {
  if (!Helper()) return E_FAIL;
  return HelperPS()->GetGlobalAttribute(attribute, type, data, size);
}

HRESULT CDeviceModel_Ppd::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                             DWORD* type, const void** data, DWORD* size) {
  if (!Helper()) return E_FAIL;
  // The feature's '%' decides, but the option's keyword is returned: option "On" gives "On" in
  // UTF-16. A null option goes to the helper, because KeepWidened needs a text.
  if (option != nullptr && IsDisplayNameOfCoreFeature(feature, attribute, data)) {
    if (const WCHAR* name = KeepWidened(option)) {
      *data = name;
      return S_OK;
    }
  }
  return HelperPS()->GetOptionAttribute(feature, option, attribute, type, data, size);
}

void CDeviceModel_Ppd::SetCoreHelperPS(IPrintCoreHelperPS* helper) { SetHelper(helper); }

// Container operations that create or re-point the core-driver model.

void CDeviceModelContainer::CreateGpdModel(IPrintCoreHelperUni* helper) {
  if (GetModel(kModelCoreDriver) != nullptr) return;
  try {
    // The flag changes just when the model was really stored, so a failed allocation leaves it as
    // it was.
    if (AddModel(kModelCoreDriver, std::make_unique<CDeviceModel_Gpd>(helper))) m_unidrv = true;
  } catch (const std::bad_alloc&) {
    // No model: GetModel answers null and a later helper tries again.
  }
}

void CDeviceModelContainer::CreatePpdModel(IPrintCoreHelperPS* helper) {
  if (GetModel(kModelCoreDriver) != nullptr) return;
  try {
    // Clearing the flag matters after DeleteAllModels, which keeps it: a PPD model created after a
    // GPD one would otherwise still report Unidrv.
    if (AddModel(kModelCoreDriver, std::make_unique<CDeviceModel_Ppd>(helper))) m_unidrv = false;
  } catch (const std::bad_alloc&) {
  }
}

void CDeviceModelContainer::SetCoreHelperPS(IPrintCoreHelperPS* helper) {
  // An existing model is re-pointed, not replaced. If its class does not override this setter, the
  // base version ignores the helper.
  if (CDeviceModel* model = GetModel(kModelCoreDriver)) {
    model->SetCoreHelperPS(helper);
  } else {
    CreatePpdModel(helper);
  }
}

void CDeviceModelContainer::SetCoreHelperUni(IPrintCoreHelperUni* helper) {
  if (CDeviceModel* model = GetModel(kModelCoreDriver)) {
    model->SetCoreHelperUni(helper);
  } else {
    CreateGpdModel(helper);
  }
}

}  // namespace Kppf
