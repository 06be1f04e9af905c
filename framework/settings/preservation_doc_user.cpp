/*
 * Binds the read modes and save actions of CPreservation to registry, printer-data and INI places
 * for five stores. Save calls WriteValue per feature and a lazy load calls ReadValue; both convert
 * between the UTF-8 of the store and the UTF-16 of the location operations. A code that a store
 * does not handle gives false: the read leaves the feature in state 3, and the write is dropped
 * because Save collects no results. Favorites work only while the owner has filled the named value
 * "SettingName", so it must be set before values are read or saved in mode 2.
 */
#include "framework/settings/preservation_doc_user.h"

#include <algorithm>

#include "compat/fileapi.h"
#include "framework/model/model_family.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// The two named values are kept in the DEVMODE for the owner; they are not
// settings of a favorite.
bool IsFavoriteExcluded(const std::string& name) { return name == "DocPropFileName" || name == "PrinterPreference"; }

// The favorite sub key of the named value "SettingName"; false without one
// (an empty name would name the favorites' own key).
bool FavoriteKeyOf(const CPreservation& store, std::u16string& key) {
  std::u16string setting;
  if (!store.GetNamedValue(kNamedSettingName, setting) || setting.empty()) return false;
  key = FavoriteSubKeyOf(setting);
  return true;
}

}  // namespace

// The hex form keeps characters such as a backslash in a setting name from adding a key level.
// Reads and writes both build the key here, so a change to the form cuts off the favorites already
// stored.
std::u16string FavoriteSubKeyOf(const std::u16string& settingName) {
  return kFavoriteKeyPrefix + WideToHex4(settingName);
}

// Exact matches, not a range: 0x830 and 0x860 are in, while 0x840 and 0x850 between them are not.
bool IsLegacyModelFamily(uint16_t family) {
  switch (family) {
    case 0x7B0:
    case 0x7C0:
    case 0x7D0:
    case 0x800:
    case 0x810:
    case 0x820:
    case 0x830:
    case 0x860:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// CPreservation_Devmode

bool CPreservation_Devmode::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  if (action != kLocationFavorite || IsFavoriteExcluded(name)) return false;
  std::u16string key;
  if (!FavoriteKeyOf(*this, key)) return false;
  return WriteUserValue(key, Utf8ToWide(name), Utf8ToWide(text));
}

// ReadUserValue falls back to the description default, so a feature that the favorite lacks gets
// its default and sets the value-source marker to 0. Without a setting name the read fails
// instead, and the feature stays unloaded.
bool CPreservation_Devmode::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationFavorite || IsFavoriteExcluded(name)) return false;
  std::u16string key;
  if (!FavoriteKeyOf(*this, key)) return false;
  std::u16string value;
  if (!ReadUserValue(key, Utf8ToWide(name), value)) return false;
  text = WideToUtf8(value);
  return true;
}

// Runs before AssignOffsets, so this order decides where each value lies in the data block. The
// comparison is by text, not number: "10" goes before "9". Records without an order text compare
// as empty and come first, and the stable sort keeps equal ones in description order.
void CPreservation_Devmode::SortRecords(std::vector<FeatureDataRecord>& records) {
  struct Keyed {
    std::string order;
    FeatureDataRecord record;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(records.size());
  for (const FeatureDataRecord& r : records) {
    Keyed k{std::string(), r};
    if (r.dmOrderNode != 0 && m_description != nullptr) {
      const DescriptionNodeRef node{r.dmOrderNode};
      const char* t = nullptr;
      m_description->GetNodeText(&node, &t, nullptr);
      if (t != nullptr) k.order = t;
    }
    keyed.push_back(std::move(k));
  }
  // std::string compares bytes as unsigned characters.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.order.compare(b.order) < 0; });
  for (size_t i = 0; i < keyed.size(); ++i) records[i] = keyed[i].record;
}

// ---------------------------------------------------------------------------
// CPreservation_UserInfo_DocProp

bool CPreservation_UserInfo_DocProp::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  switch (action) {
    case kLocationPrinterData:
      return WritePrinterDataValue(kUserInfoSubKey, Utf8ToWide(name), Utf8ToWide(text));
    case kLocationUser:
      return WriteUserValue(kUserInfoSubKey, Utf8ToWide(name), Utf8ToWide(text));
    default:
      return false;
  }
}

bool CPreservation_UserInfo_DocProp::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationPrinterData && mode != kLocationUser) return false;
  const std::u16string wname = Utf8ToWide(name);
  std::u16string value;
  // This search uses the plain Get...String lookups because ReadUserValue and ReadPrinterDataValue
  // end a miss at the default, which would hide the places still to be tried. In mode 1 the order
  // is user UserInfo, user NonDev, printer UserInfo, printer NonDev, then default; mode 0 starts
  // at the printer places.
  if (name == "MailNotify" && IsLegacyModelFamily(GetModelFamilyId(m_description))) {
    // The newer place first, then where older releases kept it.
    bool found = false;
    if (mode == kLocationUser) {
      found = GetPerPrinterString(m_printer, kUserInfoSubKey, wname, value) ||
              GetPerPrinterString(m_printer, kNonDevSubKey, wname, value);
    }
    found = found || GetPrinterDataString(m_printer, kUserInfoSubKey, wname, value) ||
            GetPrinterDataString(m_printer, kNonDevSubKey, wname, value);
    if (!found && !ReadDefaultValue(wname, value)) return false;
  } else if (mode == kLocationPrinterData) {
    if (!ReadPrinterDataValue(kUserInfoSubKey, wname, value)) return false;
  } else {
    if (!ReadUserOrPrinterDataValue(kUserInfoSubKey, wname, value)) return false;
  }
  text = WideToUtf8(value);
  return true;
}

// ---------------------------------------------------------------------------
// CPreservation_UserInfo_UserOnly

bool CPreservation_UserInfo_UserOnly::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  if (action != kLocationUser) return false;
  return WriteUserValue(kUserInfoSubKey, Utf8ToWide(name), Utf8ToWide(text));
}

// A miss goes straight to the description default; printer data is not consulted, unlike in the
// DocProp store.
bool CPreservation_UserInfo_UserOnly::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationUser) return false;
  std::u16string value;
  if (!ReadUserValue(kUserInfoSubKey, Utf8ToWide(name), value)) return false;
  text = WideToUtf8(value);
  return true;
}

// ---------------------------------------------------------------------------
// CPreservation_NonDev

CPreservation_NonDev::~CPreservation_NonDev() = default;

// Dropping the snapshot makes the next user read enumerate the registry again.
void CPreservation_NonDev::Load(HANDLE printer, int32_t mode, int32_t settingsType) {
  m_userSnapshot.clear();
  m_snapshotLoaded = false;
  // The base resets values only when the mode changes or is 2, so a repeated load in the same mode
  // would keep the old ones. Type 6 forces a reload, and setting the marker back to 3 matters
  // because a marker of 0 would otherwise stick through later loads.
  if (settingsType == 6) {
    ResetFeatures();
    m_valueSource = 3;
  }
  CPreservation::Load(printer, mode, settingsType);
}

bool CPreservation_NonDev::WriteValue(int32_t action, const std::string& name, const std::string& text) {
  const std::u16string wname = Utf8ToWide(name);
  const std::u16string wtext = Utf8ToWide(text);
  switch (action) {
    case kLocationPrinterData:
      return WritePrinterDataValue(kNonDevSubKey, wname, wtext);
    case kLocationUser:
      return WriteUserValue(kNonDevSubKey, wname, wtext);
    case kLocationFavorite: {
      std::u16string key;
      if (IsFavoriteExcluded(name) || !FavoriteKeyOf(*this, key)) return false;
      return WriteUserValue(key, wname, wtext);
    }
    case kLocationIniFile:
      return WriteIniValue(kNonDevSubKey, wname, wtext);
    default:
      return false;
  }
}

bool CPreservation_NonDev::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  const std::u16string wname = Utf8ToWide(name);
  std::u16string value;
  bool ok = false;
  switch (mode) {
    case kLocationPrinterData:
      ok = ReadPrinterDataValue(kNonDevSubKey, wname, value);
      break;
    case kLocationUser:
      ok = ReadUserOrPrinterDataValue(kNonDevSubKey, wname, value);
      break;
    case kLocationFavorite: {
      std::u16string key;
      if (IsFavoriteExcluded(name) || !FavoriteKeyOf(*this, key)) return false;
      ok = ReadUserValue(key, wname, value);
      break;
    }
    // On a miss ReadIniValue calls ReadUserOrPrinterDataValue virtually, so the
    // "PrinterPreference" test of the override below applies in this mode too.
    case kLocationIniFile:
      ok = ReadIniValue(kNonDevSubKey, wname, value);
      break;
    default:
      return false;
  }
  if (!ok) return false;
  text = WideToUtf8(value);
  return true;
}

// User values count only while "PrinterPreference" is exactly "True". A name missing from the
// snapshot goes on to printer data and from there to the default.
bool CPreservation_NonDev::ReadUserOrPrinterDataValue(const std::u16string& subPath, const std::u16string& name,
                                                      std::u16string& text) {
  std::u16string preference;
  if (GetNamedValue(kNamedPrinterPreference, preference) && preference == u"True") {
    // One enumeration serves the later lookups until Load. The snapshot does not record its sub
    // path, so callers must keep to a single one, as ReadValue does with kNonDevSubKey. A failed
    // enumeration leaves the flag false and is tried again at the next lookup.
    if (!m_snapshotLoaded) m_snapshotLoaded = LoadUserSnapshot(subPath);
    auto it = m_userSnapshot.find(name);
    if (it != m_userSnapshot.end()) {
      text = it->second;
      return true;
    }
  }
  return ReadPrinterDataValue(subPath, name, text);
}

bool CPreservation_NonDev::LoadUserSnapshot(const std::u16string& subPath) {
  m_userSnapshot.clear();
  std::u16string key;
  if (!GetPerPrinterKeyPath(m_printer, key)) return false;
  CCurrentUserRegAccess access(key + u"\\" + subPath);
  return access.EnumValues(m_userSnapshot);
}

// ---------------------------------------------------------------------------
// CPreservation_Temp

bool CPreservation_Temp::WriteValue(int32_t action, const std::string&, const std::string&) {
  // Reports success for action 0 without storing anything.
  return action == kLocationPrinterData;
}

// Mode 7 is the initial read mode, so a new store yields description defaults. After a switch to
// another mode, unloaded values cannot be read.
bool CPreservation_Temp::ReadValue(int32_t mode, const std::string& name, std::string& text) {
  if (mode != kLocationNone) return false;
  std::u16string value;
  if (!ReadDefaultValue(Utf8ToWide(name), value)) return false;
  text = WideToUtf8(value);
  return true;
}

}  // namespace Kppf
