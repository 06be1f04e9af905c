// The device portal: the administrator's job-accounting settings that the
// printer-data store keeps for the device, held as UTF-16 texts by name and
// stored directly under "PrinterDriverData":
//
//   "OEMJobAccountMode"  REG_DWORD     1 when "AccountMode" is "User", else 0
//   "OEMJobAccountInfo"  REG_MULTI_SZ  "Flags=<decimal bit sum>", then
//                                      "<key>=<text>" for each information
//                                      name held, in information-table order
//
// The flag names (kPortalFlagTable) are stored as one bit each; the
// information names (kPortalInfoTable) under their own key.
//
// The portal holds texts as they are given and writes them as it holds
// them: the values of secret features reach it already in their protected
// form (ProtectSecureText, preservation.h) and stay so. The two password
// entries ("Password", "ChargePassword") are never written readable: one
// that is not in the protected form is protected (machine scope) when it
// leaves for printer data. Load keeps the stored texts as they are (the
// printer-data store makes them readable when it reads a value), so values
// written by earlier releases in clear or scrambled form still load.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

struct PortalFlagEntry {
  const char16_t* name;
  DWORD bit;
  const char16_t* setText;
  const char16_t* clearText;
};

// The five flag names, their bit and their texts for a set and a clear bit.
inline constexpr std::array<PortalFlagEntry, 5> kPortalFlagTable = {{
    {u"SpecifyJobOwnerName_Admin", 0x1, u"EnterName", u"LoginName"},
    {u"AccountPopup_Admin", 0x2, u"On", u"Off"},
    {u"DisplayPreviousAccountSettings_Admin", 0x4, u"True", u"False"},
    {u"HideJobOwnerName_Admin", 0x8, u"True", u"False"},
    {u"HideAccountID_Admin", 0x10, u"True", u"False"},
}};

struct PortalInfoEntry {
  const char16_t* name;
  const char16_t* key;  // in "OEMJobAccountInfo"
  bool password;        // kept protected at rest
};

// The five information names in their stored order.
inline constexpr std::array<PortalInfoEntry, 5> kPortalInfoTable = {{
    {u"JobOwnerName_Admin", u"UserId", false},
    {u"AccountID_Admin", u"AccountId", false},
    {u"JobOwnerNamePassword_Admin", u"Password", true},
    {u"BillingID_Admin", u"ChargeUserId", false},
    {u"BillingIDPassword_Admin", u"ChargePassword", true},
}};

inline constexpr char16_t kPortalAccountModeName[] = u"AccountMode";
inline constexpr char16_t kAccountModeValueName[] = u"OEMJobAccountMode";
inline constexpr char16_t kAccountInfoValueName[] = u"OEMJobAccountInfo";

// True for the names the portal accepts: "AccountMode" and the names of the
// two tables (exact, case-sensitive).
bool IsPortalName(const std::u16string& name);
// True for the two password names of the information table.
bool IsPortalPasswordName(const std::u16string& name);

class CDevicePortal {
 public:
  CDevicePortal() = default;
  CDevicePortal(const CDevicePortal&) = delete;
  CDevicePortal& operator=(const CDevicePortal&) = delete;
  virtual ~CDevicePortal() = default;

  // The text held for a portal name; false (text unchanged) for a name the
  // portal does not accept or does not hold.
  virtual bool GetValue(const std::u16string& name, std::u16string& text);
  // Holds `text` for a portal name, replacing an earlier text; false and no
  // change for any other name.
  virtual bool SetValue(const std::u16string& name, const std::u16string& text);
  // Writes "OEMJobAccountMode", then "OEMJobAccountInfo". False when the
  // mode cannot be written (the list is then not touched), when a password
  // cannot be protected (nothing of the list is written), or when the list
  // cannot be written.
  virtual bool Save(HANDLE printer);
  // Reads "AccountMode" from "OEMJobAccountMode" (1 "User", any other value
  // "Administrator"; unchanged when the value cannot be read), then the
  // entries of "OEMJobAccountInfo": each string is split at its first "="
  // (strings without one are skipped); "Flags" gives the bit sum (decimal),
  // a key of the information table sets its name. Only when a "Flags" entry
  // was seen are the five flag names set, each to its set or clear text.
  // Always true.
  virtual bool Load(HANDLE printer);

  // The entries of an "OEMJobAccountInfo" list as Load takes them (every
  // string of any content is accepted; what is not an entry is skipped).
  void ApplyAccountInfo(const std::vector<std::u16string>& list);
  // The "OEMJobAccountInfo" list of the texts held, as Save writes it; false
  // (list unchanged) when a password cannot be protected.
  bool BuildAccountInfo(std::vector<std::u16string>& list) const;

  // The texts held, by name (for inspection).
  const std::map<std::u16string, std::u16string>& Values() const { return values_; }

 private:
  std::map<std::u16string, std::u16string> values_;
};

}  // namespace Kppf
