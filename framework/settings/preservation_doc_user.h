// The document, user and temporary settings stores: what each save action
// writes and each read mode reads (action and mode codes of preservation.h;
// a code a store does not list writes nothing and reads nothing, false).
// Every location holds one REG_SZ per feature, named by the feature name;
// "user key X" is the current user's per-printer key with sub path X,
// "printer data X" is "PrinterDriverData\X". Reads through the base location
// operations fall back to the description default.
//
// The favorite sub key of a setting name is "Favorite\" followed by the name
// written as four lower-case hexadecimal digits per UTF-16 unit (the key of
// the saved settings of that name). Favorite actions and modes need the
// named value "SettingName" and never touch the features "DocPropFileName"
// and "PrinterPreference" (the two named values are not settings of a
// favorite).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/settings/preservation.h"

namespace Kppf {

// Sub keys and sub paths of these stores.
inline constexpr char16_t kUserInfoSubKey[] = u"UserInfo";
inline constexpr char16_t kNonDevSubKey[] = u"NonDev";
inline constexpr char16_t kFavoriteKeyPrefix[] = u"Favorite\\";

// "Favorite\" + WideToHex4(settingName).
std::u16string FavoriteSubKeyOf(const std::u16string& settingName);

// True for the model families (the *ModelID: value with its low four bits
// cleared) whose devices kept some settings under older names or places:
// 0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x860.
bool IsLegacyModelFamily(uint16_t family);

// Store 0 ("OEMDM_MUST"): its block is the data part of the private DEVMODE
// section, so only favorites are written and read elsewhere.
class CPreservation_Devmode : public CPreservation {
 public:
  CPreservation_Devmode() = default;

  // Action 2: user key favorite sub key of "SettingName". False for any
  // other action, without "SettingName", for the two excluded features, or
  // when the write fails.
  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  // Mode 2: ReadUserValue from the favorite sub key (then the default).
  // False for any other mode, without "SettingName" and for the two excluded
  // features (the value then stays as the DEVMODE holds it).
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;
  // Ascending by the *DMOrder: text compared byte by byte as unsigned
  // characters ("10" before "9"); a record without *DMOrder: sorts with the
  // empty text; equal texts keep their order. This order is the layout of
  // the private DEVMODE data.
  void SortRecords(std::vector<FeatureDataRecord>& records) override;
};

// Store 2 ("EXTERNAL" / "DOC_PROPERTY").
//   write: action 0 printer data "UserInfo"; action 1 user key "UserInfo".
//   read:  mode 0 printer data "UserInfo"; mode 1 user key "UserInfo",
//          else printer data "UserInfo" (then the default).
// On a device of a legacy model family the feature "MailNotify" also reads
// its older place "NonDev": mode 0 printer data "UserInfo", "NonDev"; mode 1
// user key "UserInfo", "NonDev", printer data "UserInfo", "NonDev"; the
// first that holds a value wins, else the default. It is written to
// "UserInfo" only.
class CPreservation_UserInfo_DocProp : public CPreservation {
 public:
  CPreservation_UserInfo_DocProp() = default;

  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;
};

// Stores 3 and 4 ("EXTERNAL" / "PRINTER_PROPERTY" and "POPUP"): the user's
// own values. Action 1 writes user key "UserInfo"; mode 1 reads it (then the
// default).
class CPreservation_UserInfo_UserOnly : public CPreservation {
 public:
  CPreservation_UserInfo_UserOnly() = default;

  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;
};

// Store 5 ("OEMDM"): document settings that the DEVMODE does not carry.
//   write: 0 printer data "NonDev"; 1 user key "NonDev"; 2 the favorite sub
//          key; 4 section "NonDev" of the "DocPropFileName" INI file.
//   read:  0 printer data "NonDev"; 1 ReadUserOrPrinterDataValue ("NonDev");
//          2 the favorite sub key (then the default); 4 section "NonDev" of
//          the INI file, falling back to ReadUserOrPrinterDataValue.
// The INI file is the one ResolveDocPropFile gives for "DocPropFileName";
// a name that gives none counts as no file (reads fall back, writes fail).
// ReadUserOrPrinterDataValue is this store's own: when the named value
// "PrinterPreference" is exactly "True" the user snapshot (every value of
// user key <subPath>, enumerated on its first use after each Load) answers
// a name it holds; otherwise, and for names it lacks, printer data
// <subPath> (then the default).
class CPreservation_NonDev : public CPreservation {
 public:
  CPreservation_NonDev() = default;
  ~CPreservation_NonDev() override;

  // Empties the user snapshot; a settings type of 6 (the document-properties
  // file) makes every value load again (ResetFeatures, marker 3); then the
  // base steps.
  void Load(HANDLE printer, int32_t mode, int32_t settingsType) override;
  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;
  bool ReadUserOrPrinterDataValue(const std::u16string& subPath, const std::u16string& name,
                                  std::u16string& text) override;
  // The base INI operations on the confined file (see above).
  // Replaces the snapshot with every value of user key <subPath>; false
  // (snapshot empty) when the key cannot be enumerated.
  virtual bool LoadUserSnapshot(const std::u16string& subPath);

  const std::map<std::u16string, std::u16string>& UserSnapshot() const { return m_userSnapshot; }

 private:
  std::map<std::u16string, std::u16string> m_userSnapshot;
  bool m_snapshotLoaded = false;
};

// Store 6 ("TEMPORARY"): values that live as long as the store. Nothing is
// written (action 0 answers true, others false); only mode 7, the store's
// initial and only mode, reads, and it reads the description default. A
// value once set keeps its value across every load and save.
class CPreservation_Temp : public CPreservation {
 public:
  CPreservation_Temp() = default;

  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;
};

}  // namespace Kppf
