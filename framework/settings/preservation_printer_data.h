// The printer-data settings stores: settings of the printer rather than of
// a document.
//
// CPreservation_PrinterData_PS (store 1, "PRINTERDATA") keeps its values in
// printer data "PrinterDriverData\DriverSettings" and carries the device
// portal (device_portal.h), whose values override what is read there.
//
// CPreservation_UserDriverSettings (stores 7 and 8, "EXTERNAL_PRINTERDATA"
// with "DEVICE_OPTIONS" or "DEVICE_COMMUNICATION") keeps two copies of each
// value, one in printer data "PrinterDriverData\<sub path>" and one under
// the current user's per-printer key <sub path>, each with an "UpdateTime"
// (REG_BINARY, the 16 bytes of a UTC SYSTEMTIME); the newer copy wins when
// reading. The sub path is "DriverSettings\DeviceOptions" or
// "DriverSettings\DeviceCommunication". Printer data is written only when
// the printer's own settings are saved (save type 0) and the user may change
// them; otherwise only the per-user copy is written, which then is newer.
//
// Values of secret features reach WriteValue in their protected form (see
// preservation.h) and are stored so. The two portal passwords
// ("JobOwnerNamePassword_Admin", "BillingIDPassword_Admin") are protected
// here (machine scope) when their feature is not secret, so they are never
// stored readable; reading unprotects them (a stored text that is not in
// the protected form, from an earlier release, is taken as it is).
#pragma once

#include <memory>
#include <string>

#include "framework/settings/device_portal.h"
#include "framework/settings/preservation.h"

namespace Kppf {

inline constexpr char16_t kDriverSettingsSubKey[] = u"DriverSettings";
inline constexpr char16_t kDeviceOptionsSubPath[] = u"DriverSettings\\DeviceOptions";
inline constexpr char16_t kDeviceCommunicationSubPath[] = u"DriverSettings\\DeviceCommunication";
inline constexpr char16_t kUpdateTimeValueName[] = u"UpdateTime";

class CPreservation_PrinterData_PS : public CPreservation {
 public:
  // Creates its device portal.
  CPreservation_PrinterData_PS();
  ~CPreservation_PrinterData_PS() override;

  // The base Save; then, for action 0, the portal's Save (its result is
  // LastPortalSaveResult).
  void Save(HANDLE printer, int32_t action) override;
  // For mode 0 the portal's Load first; then the base steps.
  void Load(HANDLE printer, int32_t mode, int32_t settingsType) override;
  // Action 0 only: printer data "DriverSettings" (its result is the answer)
  // and the portal's SetValue, which keeps the text for a portal name. A
  // password that cannot be protected is written nowhere (false).
  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  // Mode 0 only: printer data "DriverSettings" (then the default); a text
  // the portal holds for the name replaces the value read. The result is
  // that of the printer-data read.
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;

  CDevicePortal* GetDevicePortal() const { return m_portal.get(); }
  // True when no portal Save ran yet, else the answer of the last one.
  bool LastPortalSaveResult() const { return m_portalSaved; }

 private:
  std::unique_ptr<CDevicePortal> m_portal;
  bool m_portalSaved = true;
};

class CPreservation_UserDriverSettings : public CPreservation {
 public:
  // `deviceOptions`: true for the "DEVICE_OPTIONS" store, false for the
  // "DEVICE_COMMUNICATION" store.
  explicit CPreservation_UserDriverSettings(bool deviceOptions);
  ~CPreservation_UserDriverSettings() override;

  // The base SetOption; when it succeeds the change time becomes the
  // current UTC time.
  HRESULT SetOption(BYTE* buffer, const char* name, const char* text) override;
  // A printer other than the current one may be written again; the base
  // Save; then, when the store has features and the action is 6, the change
  // time as "UpdateTime" into printer data (save type 0 and printer data
  // writable) and under the user key.
  void Save(HANDLE printer, int32_t action) override;
  // The base steps; then both "UpdateTime" copies are read (printer data:
  // a REG_BINARY of 1 to 16 bytes; user key: a REG_BINARY of 1 to 16 bytes;
  // anything else counts as zero). The later one becomes the change time
  // and decides which copy reads first (the printer-data one when both are
  // equal or zero, or when the user one is zero).
  void Load(HANDLE printer, int32_t mode, int32_t settingsType) override;
  // Action 6 only. With save type 0 and printer data writable, printer data
  // <sub path> first; its failure marks printer data unwritable for the rest
  // of the saves with this printer. Then, always, user key <sub path>, whose
  // answer is the result.
  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override;
  // Mode 6 only. The printer-data copy: <sub path>, else (on a legacy model
  // family, tray names renumbered, RenumberTrayName) the older place
  // "DriverSettings", else the default. The user copy: user key <sub path>.
  // The user copy is taken when it exists and either it is the newer one or
  // printer data holds no value (only the default); else the printer-data
  // copy.
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override;

  // The name a tray setting had in the older place: "<prefix><n>" cut before
  // its first decimal digit; with "TrayComposition" (read through ReadValue)
  // "4TrayHC": 0 -> 1, 1 and 2 stay, 3 and 4 -> n + 2, 5 and above -> n + 1;
  // with another composition: 0 -> 1, 1 to 4 stay, 5 and above -> n + 1;
  // without one the name stays. A name without a digit stays.
  std::u16string RenumberTrayName(const std::u16string& name);

  bool IsDeviceOptions() const { return m_deviceOptions; }
  const std::u16string& SubPath() const { return m_subPath; }
  const SYSTEMTIME& ChangeTime() const { return m_changeTime; }
  bool UserCopyNewer() const { return m_userCopyNewer; }
  bool PrinterDataWritable() const { return m_printerDataWritable; }

 private:
  bool m_deviceOptions;
  SYSTEMTIME m_changeTime{};
  bool m_userCopyNewer = false;
  bool m_printerDataWritable = true;
  std::u16string m_subPath;
};

}  // namespace Kppf
