/*
 * Two stores for printer-level settings move text values between the base class and storage. The
 * base class reaches storage through WriteValue and ReadValue, and each store refuses locations
 * other than its own there. The first store hands written texts to its portal as well and lets
 * portal texts replace what it reads, so the portal is loaded before the base steps and saved
 * after them. The second keeps a printer copy and a user copy of each value; Load compares their
 * times and leaves the verdict in m_userCopyNewer, which later reads follow.
 */
#include "framework/settings/preservation_printer_data.h"

#include <array>
#include <cstring>
#include <vector>

#include "compat/timeapi.h"
#include "framework/model/model_family.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/preservation_doc_user.h"

namespace Kppf {

namespace {

// compare clamps to the length of the text, so a text shorter than the prefix is simply unequal
// and an empty one does not throw.
bool IsProtectedForm(const std::string& text) {
  return text.compare(0, std::strlen(kProtectedTextPrefix), kProtectedTextPrefix) == 0;
}

bool IsZeroTime(const SYSTEMTIME& t) {
  static const SYSTEMTIME zero{};
  return std::memcmp(&t, &zero, sizeof t) == 0;
}

// A stored "UpdateTime": 1 to 16 bytes fill the SYSTEMTIME from its start;
// anything else is zero.
SYSTEMTIME TimeFromBytes(const std::vector<BYTE>& bytes) {
  SYSTEMTIME t{};
  // Six bytes, for example, fill year, month and day of the week and leave the day 0, which later
  // fails the conversion in Load; 17 bytes leave the whole time zero.
  if (!bytes.empty() && bytes.size() <= sizeof t) std::memcpy(&t, bytes.data(), bytes.size());
  return t;
}

std::vector<BYTE> BytesOfTime(const SYSTEMTIME& t) {
  std::vector<BYTE> bytes(sizeof t);
  std::memcpy(bytes.data(), &t, sizeof t);
  return bytes;
}

constexpr std::array<const char16_t*, 6> kTrayNamePrefixes = {
    u"PaperColor_Tray", u"PaperDirection_Tray", u"PaperLength_Tray",
    u"PaperSize_Tray",  u"PaperType_Tray",      u"PaperWidth_Tray",
};

// A bare prefix without a number passes too; RenumberTrayName then returns it unchanged.
bool IsTrayName(const std::u16string& name) {
  for (const char16_t* prefix : kTrayNamePrefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPreservation_PrinterData_PS

CPreservation_PrinterData_PS::CPreservation_PrinterData_PS() : m_portal(std::make_unique<CDevicePortal>()) {}

CPreservation_PrinterData_PS::~CPreservation_PrinterData_PS() = default;

void CPreservation_PrinterData_PS::Save(HANDLE printer, int32_t action) {
  CPreservation::Save(printer, action);
  // Runs after the base Save because the WriteValue calls made there fill the portal with the
  // texts to be saved.
  if (action == kLocationPrinterData) m_portalSaved = m_portal->Save(printer);
}

void CPreservation_PrinterData_PS::Load(HANDLE printer, int32_t mode, int32_t settingsType) {
  if (mode == kLocationPrinterData) m_portal->Load(printer);
  CPreservation::Load(printer, mode, settingsType);
}

bool CPreservation_PrinterData_PS::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  if (action != kLocationPrinterData) return false;
  const std::u16string wname = Utf8ToWide(name);
  std::string stored = text;
  // The prefix check keeps a text that the base has already protected from being protected twice;
  // an empty password stays empty.
  if (IsPortalPasswordName(wname) && !stored.empty() && !IsProtectedForm(stored)) {
    stored = ProtectSecureText(text, true);
    if (stored.empty()) return false;  // never stored readable
  }
  const std::u16string wtext = Utf8ToWide(stored);
  const bool written = WritePrinterDataValue(kDriverSettingsSubKey, wname, wtext);
  // The portal gets the text even when the printer-data write failed, and it gets the protected
  // form, not the caller's text.
  m_portal->SetValue(wname, wtext);
  return written;
}

bool CPreservation_PrinterData_PS::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationPrinterData) return false;
  const std::u16string wname = Utf8ToWide(name);
  std::u16string value;
  const bool read = ReadPrinterDataValue(kDriverSettingsSubKey, wname, value);
  std::u16string portalText;
  if (m_portal->GetValue(wname, portalText)) value = portalText;
  // Checked after the portal lookup, so a portal text alone does not make the read succeed.
  if (!read) return false;
  std::string result = WideToUtf8(value);
  // A secret feature's value is made readable by the base; a password of a
  // feature that is not marked secret was protected here.
  CFeatureOnDevmode* feature = FindFeature(name);
  if (IsPortalPasswordName(wname) && (feature == nullptr || !feature->IsEncrypted())) {
    std::string clear;
    if (UnprotectSecureText(result, clear)) result = clear;
  }
  text = result;
  return true;
}

// ---------------------------------------------------------------------------
// CPreservation_UserDriverSettings

CPreservation_UserDriverSettings::CPreservation_UserDriverSettings(bool deviceOptions)
    : m_deviceOptions(deviceOptions),
      m_subPath(deviceOptions ? kDeviceOptionsSubPath : kDeviceCommunicationSubPath) {}

CPreservation_UserDriverSettings::~CPreservation_UserDriverSettings() = default;

HRESULT CPreservation_UserDriverSettings::SetOption(BYTE* buffer, const char* name, const char* text) {
  const HRESULT hr = CPreservation::SetOption(buffer, name, text);
  // A failed set must not move the time, or unchanged values would look newer than the other copy.
  if (SUCCEEDED(hr)) GetSystemTime(&m_changeTime);
  return hr;
}

void CPreservation_UserDriverSettings::Save(HANDLE printer, int32_t action) {
  // Reset before the base Save, since the WriteValue calls made there test the flag.
  if (printer != m_printer) m_printerDataWritable = true;
  CPreservation::Save(printer, action);
  if (FeatureCount() == 0 || action != kLocationDeviceSettings) return;
  // The flag is tested again after the values: if one of them could not be written, the printer
  // keeps its old time, so the user copy with its later time wins at the next Load.
  if (m_saveType == 0 && m_printerDataWritable) {
    std::vector<BYTE> bytes = BytesOfTime(m_changeTime);
    if (!SetPrinterDataBinary(printer, m_subPath, kUpdateTimeValueName, bytes)) m_printerDataWritable = false;
  }
  std::vector<BYTE> bytes = BytesOfTime(m_changeTime);
  SetPerPrinterBinary(printer, m_subPath, kUpdateTimeValueName, bytes);
}

void CPreservation_UserDriverSettings::Load(HANDLE printer, int32_t mode, int32_t settingsType) {
  CPreservation::Load(printer, mode, settingsType);
  std::vector<BYTE> bytes;
  GetPrinterDataBinary(printer, m_subPath, kUpdateTimeValueName, bytes);
  const SYSTEMTIME printerTime = TimeFromBytes(bytes);
  // Emptied so that the printer's bytes cannot pass for the user's time should the second read
  // leave the vector as it was.
  bytes.clear();
  GetPerPrinterBinary(printer, m_subPath, kUpdateTimeValueName, bytes);
  const SYSTEMTIME userTime = TimeFromBytes(bytes);

  bool takeUser = false;
  if (IsZeroTime(userTime)) {
    takeUser = false;
  } else if (IsZeroTime(printerTime)) {
    takeUser = true;
  } else {
    // SYSTEMTIME has its day of the week between month and day, so its bytes do not sort by date;
    // FILETIME values do compare in time order.
    FILETIME printerFile{}, userFile{};
    const bool printerOk = SystemTimeToFileTime(&printerTime, &printerFile) != FALSE;
    const bool userOk = SystemTimeToFileTime(&userTime, &userFile) != FALSE;
    // A copy whose time is not a valid date cannot be the newer one.
    if (printerOk && userOk)
      takeUser = CompareFileTime(&userFile, &printerFile) > 0;
    else
      takeUser = userOk && !printerOk;
  }
  m_userCopyNewer = takeUser;
  // Keeping the winner's time means that a Save without a new SetOption writes back that time
  // rather than the present one.
  m_changeTime = takeUser ? userTime : printerTime;
}

bool CPreservation_UserDriverSettings::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  if (action != kLocationDeviceSettings) return false;
  const std::u16string wname = Utf8ToWide(name);
  const std::u16string wtext = Utf8ToWide(text);
  // The first failure clears the flag, so the remaining values skip printer data and go to the
  // user key alone.
  if (m_saveType == 0 && m_printerDataWritable && !WritePrinterDataValue(m_subPath, wname, wtext))
    m_printerDataWritable = false;
  return WriteUserValue(m_subPath, wname, wtext);
}

bool CPreservation_UserDriverSettings::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationDeviceSettings) return false;
  const std::u16string wname = Utf8ToWide(name);
  std::u16string legacyName = wname;
  // RenumberTrayName calls ReadValue again for "TrayComposition"; that name has no tray prefix, so
  // the recursion stops after one level.
  if (IsTrayName(wname) && IsLegacyModelFamily(GetModelFamilyId(m_description))) legacyName = RenumberTrayName(wname);

  std::u16string printerValue;
  // A value found in the older place counts as stored, so an older user copy does not override it;
  // a default does not count.
  bool printerStored = GetPrinterDataString(m_printer, m_subPath, wname, printerValue) ||
                       GetPrinterDataString(m_printer, kDriverSettingsSubKey, legacyName, printerValue);
  const bool havePrinterValue = printerStored || ReadDefaultValue(wname, printerValue);

  std::u16string userValue;
  const bool haveUserValue = GetPerPrinterString(m_printer, m_subPath, wname, userValue);

  if (haveUserValue && (m_userCopyNewer || !printerStored)) {
    text = WideToUtf8(userValue);
    return true;
  }
  if (!havePrinterValue) return false;
  text = WideToUtf8(printerValue);
  return true;
}

std::u16string CPreservation_UserDriverSettings::RenumberTrayName(const std::u16string& name) {
  const size_t digit = name.find_first_of(u"0123456789");
  if (digit == std::u16string::npos) return name;
  uint64_t number = 0;
  for (size_t i = digit; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
    number = number * 10 + static_cast<uint64_t>(name[i] - u'0');
    // Checked after each digit, which keeps the 64-bit product from overflowing however long the
    // number is.
    if (number > 0xFFFFFFFFull) return name;  // no tray has such a number
  }
  std::string composition;
  if (!ReadValue(kLocationDeviceSettings, "TrayComposition", composition)) return name;
  if (number == 0) {
    number = 1;
  } else if (composition == "4TrayHC") {
    // With "4TrayHC", "PaperSize_Tray3" becomes "PaperSize_Tray5"; with another composition it
    // stays as it is.
    if (number == 3 || number == 4)
      number += 2;
    else if (number >= 5)
      number += 1;
  } else if (number >= 5) {
    number += 1;
  }
  // The name is rebuilt from prefix and number, so leading zeros and text after the digits are
  // dropped: "PaperSize_Tray03x" with number 3 gives "PaperSize_Tray3".
  return name.substr(0, digit) + Utf8ToWide(std::to_string(number));
}

}  // namespace Kppf
