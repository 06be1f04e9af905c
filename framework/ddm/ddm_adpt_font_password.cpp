/*
 * Translates numeric ids into reads and writes of the printer settings held by the manager. An
 * adapter names its ids in GetIds and keeps no setting of its own, so a call goes through
 * m_manager to an option text of the DEVMODE or to another id. The font sizes convert between
 * numbers and option text, the two stamp adapters redirect to a second id, and the password
 * adapter unscrambles on the way in and answers reads with nothing. The factories at the end hand
 * the adapters to the registration.
 */
#include "framework/ddm/ddm_adpt_font_password.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"

namespace Kppf {

namespace {

constexpr WORD kIdStampNameList = 298;
constexpr WORD kIdStampNameSource = 297;
constexpr WORD kIdStampColor = 301;
constexpr WORD kIdStampColorSource = 1855;
constexpr WORD kIdHeaderFontSize = 359;
constexpr WORD kIdDefaultFontSize = 385;

constexpr char kDefaultFontSize[] = "FontSetupNotAppFontSize";
constexpr char kHeaderFontSize[] = "HFFontSize";

struct PasswordId {
  WORD id;
  const char* feature;
};
// FeatureOf and GetIds both walk this table, so an id added here is announced and resolved at
// once, and the two cannot disagree.
constexpr PasswordId kPasswordIds[] = {
    {1858, "MailboxPassword"},
    {5159, "SecurePrintPasscode"},
    {5160, "JobOwnerNamePassword_Admin"},
    {5161, "JobOwnerNamePassword_User"},
    {5175, "JobOwnerNamePassword_Popup"},
    {5181, "BillingIDPassword_Admin"},
    {5182, "BillingIDPassword_User"},
    {5185, "BillingIDPassword_Popup"},
};

// The option text of `feature` in the DEVMODE of the call; false when it
// cannot be read.
bool ReadOption(CDeviceModelMgrDdm* manager, const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                std::string& option) {
  const char* text = nullptr;
  // The null test matters even after S_OK, because a std::string must not be built from a null
  // pointer. On failure the caller's option stays as it was.
  if (manager->GetOptionFromDevmode(devmode, devmodeSize, feature, &text) != S_OK || text == nullptr) return false;
  option = text;
  return true;
}

// A decimal integer as strtol reads it (leading blanks, a sign, up to the
// first other character), cut to 32 bits.
int32_t ParseDecimal(const std::string& text) {
  // Text without leading digits gives 0, and base 10 stops at the x of "0x10", which is 0 too.
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// ---- id 385 -----------------------------------------------------------------

void CDdmAdpt_DefaultFontSize::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdDefaultFontSize); }

// Since an unreadable option ends in S_OK with *value untouched, a caller has to preset *value to
// notice that case.
HRESULT CDdmAdpt_DefaultFontSize::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdDefaultFontSize || value == nullptr) return E_FAIL;
  std::string option;
  if (!ReadOption(m_manager, devmode, devmodeSize, kDefaultFontSize, option)) return S_OK;
  // Text that is no number makes strtod return 0, so "abc" reads 0, while "9.99" becomes 99.9 and
  // then 99. strtod also accepts "nan" and "inf"; the negated comparison below is true for NaN as
  // well, which keeps NaN away from the cast.
  const double tenths = std::strtod(option.c_str(), nullptr) * 10.0;
  // Truncation toward zero; values outside the 32-bit range are clamped
  // instead of being undefined.
  if (!(tenths > -2147483648.0)) {
    *value = std::isnan(tenths) ? 0 : INT32_MIN;
  } else if (tenths >= 2147483648.0) {
    *value = INT32_MAX;
  } else {
    *value = static_cast<int32_t>(tenths);
  }
  return S_OK;
}

HRESULT CDdmAdpt_DefaultFontSize::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdDefaultFontSize) return E_FAIL;
  // The detour through float fixes the precision of the stored text: 95 gives 9.5, but a quotient
  // above 2^24 can lose its last digit before it is printed.
  const float points = static_cast<float>(static_cast<double>(value) / 10.0);
  // The longest text comes from INT32_MIN, which prints as "-214748368.0", 12 characters, so the
  // buffer cannot overflow.
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(points));
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, kDefaultFontSize, text);
}

// ---- id 359 -----------------------------------------------------------------

void CDdmAdpt_HeaderLFHeight::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdHeaderFontSize); }

HRESULT CDdmAdpt_HeaderLFHeight::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdHeaderFontSize || value == nullptr) return E_FAIL;
  std::string option;
  // Unlike id 385, an unreadable option is an error here, and *value is not touched.
  if (!ReadOption(m_manager, devmode, devmodeSize, kHeaderFontSize, option)) return E_FAIL;
  *value = ParseDecimal(option);
  return S_OK;
}

HRESULT CDdmAdpt_HeaderLFHeight::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdHeaderFontSize) return E_FAIL;
  // The temporary string lives until the end of the full expression, so the pointer is valid for
  // the whole call.
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, kHeaderFontSize, IntToString(value).c_str());
}

// ---- ids 298 and 301 ----------------------------------------------------------

void CDdmAdpt_StampNameList::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdStampNameList); }

HRESULT CDdmAdpt_StampNameList::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                          std::u16string& text) {
  if (id != kIdStampNameList) return E_FAIL;
  const WCHAR* source = nullptr;
  // The manager is asked for id 297 with the same DEVMODE, so this id works only where the
  // description supplies that one.
  const HRESULT hr = m_manager->GetStringPtr(devmode, devmodeSize, kIdStampNameSource, &source);
  if (hr != S_OK) return hr;
  // Assigning a null pointer to the string would be undefined, so S_OK without a text counts as a
  // failure.
  if (source == nullptr) return E_FAIL;
  text = source;
  return S_OK;
}

HRESULT CDdmAdpt_StampNameList::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                          const std::u16string& text) {
  if (id != kIdStampNameList) return E_FAIL;
  const std::string ansi = WideToAnsi(text);
  // An empty result from a non-empty text means that the conversion failed; passing it on would
  // overwrite the stored name with nothing. A text that is empty from the start goes through.
  if (ansi.empty() && !text.empty()) return E_FAIL;
  return m_manager->SetStringA(devmode, devmodeSize, kIdStampNameSource, ansi.c_str(),
                               static_cast<DWORD>(ansi.size()));
}

void CDdmAdpt_StampColor::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdStampColor); }

HRESULT CDdmAdpt_StampColor::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdStampColor) return E_FAIL;
  return m_manager->GetValue(devmode, devmodeSize, kIdStampColorSource, value);
}

HRESULT CDdmAdpt_StampColor::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdStampColor) return E_FAIL;
  // The manager's status is returned as it is, so a value that id 1855 refuses is refused here
  // too.
  return m_manager->SetValue(devmode, devmodeSize, kIdStampColorSource, value);
}

// ---- passwords ------------------------------------------------------------------

std::string CDdmAdpt_Password::FeatureOf(WORD id) {
  for (const PasswordId& entry : kPasswordIds) {
    if (entry.id == id) return entry.feature;
  }
  return {};
}

void CDdmAdpt_Password::GetIds(std::vector<WORD>& ids) {
  for (const PasswordId& entry : kPasswordIds) ids.push_back(entry.id);
}

// The result is true and the feature name empty whatever the id; a missing limit shows only as
// byte size 0. Both out pointers may be null.
bool CDdmAdpt_Password::GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) {
  feature.clear();
  if (kind != nullptr) *kind = kDdmText;
  DWORD size = 0;
  std::vector<std::string> values;
  if (m_manager->GetFeatureAttribute(FeatureOf(id), "*MaxLength:", values) == S_OK && !values.empty()) {
    // A limit of "8" gives (8 + 2) / 3 = 3 groups, so 4 x 3 + 1 = 13 characters or 26 bytes at two
    // bytes each. A limit of 0 leaves room for the terminator alone, and a negative one keeps the
    // size 0.
    const int32_t n = ParseDecimal(values.front());
    // Room for the Base64 form of n bytes and its terminator.
    if (n >= 0) size = 2 * (4 * ((static_cast<DWORD>(n) + 2) / 3) + 1);
  }
  if (byteSize != nullptr) *byteSize = size;
  return true;
}

DWORD CDdmAdpt_Password::GetValueSize(WORD id, int32_t* typeCode) {
  std::string feature;
  DWORD byteSize = 0;
  GetTypeInfo(id, feature, nullptr, &byteSize);
  if (typeCode != nullptr) *typeCode = kDdmTypeText;
  // GetTypeInfo counts bytes and this method characters, so 26 bytes are returned as 13.
  return byteSize / 2;
}

// Neither the id nor the DEVMODE is looked at, so the stored value cannot reach the caller this
// way.
HRESULT CDdmAdpt_Password::GetString(const DEVMODEW*, DWORD, WORD, std::u16string& text) {
  text.clear();
  return S_OK;
}

HRESULT CDdmAdpt_Password::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) {
  const std::string feature = FeatureOf(id);
  const std::string scrambled = WideToUtf8(text);
  const std::string plain = DecodeSecureValue(scrambled);
  // Text that is no scrambled value must not wipe the stored password.
  if (plain.empty() && !text.empty()) return E_FAIL;
  // The empty text passes the check above and stores the empty password, which is how a password
  // is cleared.
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, feature.c_str(), plain.c_str());
}


// ---- factories of the registration ------------------------------------------

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DefaultFontSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The caller owns the adapter, while the manager is handed over as a plain pointer and has to
  // outlive it, since later calls go through it.
  return std::make_unique<CDdmAdpt_DefaultFontSize>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_HeaderLFHeight(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_HeaderLFHeight>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampNameList(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_StampNameList>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampColor(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_StampColor>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_Password(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The kind and size given here do not affect GetTypeInfo and GetValueSize of this adapter, which
  // work out their answers on each call.
  return std::make_unique<CDdmAdpt_Password>(manager, kind, size);
}

}  // namespace Kppf
