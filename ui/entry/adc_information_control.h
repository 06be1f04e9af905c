// CADCInfomationControl: one run of the device auto-configuration. It reads
// the printer's installed options, its trays and a few related values back
// from the device and turns them into the installable-option features, the
// per-tray paper settings, the device's network address and community name.
// Made by its user with an owner window and the data manager, run once
// (Execute or GetResult) and destroyed right after.
//
// The device is reached through a CADCInterface: the printer data the
// language monitor publishes ("LM_" values, CADCIFLocal) for a local
// bidirectional connection, else the driver package's outside
// device-configuration library (CADCIFNet). Its answers: 0 success, 8
// success with a warning (taken as success everywhere here), anything else
// a failure (the library's own code). Texts sent to the library and read
// from it are in the system's ANSI code page; the model's texts are UTF-8.
//
// Modes of a run: 1 the user asked for the printer's information (the
// address and community name are read back and stored, the options are
// applied and the constraint engine's consequences of "AllProp" = "OPEN"
// follow); 2 only the device's network address is read back; 3 the page
// initialisation (the options are applied, nothing is read back).
//
// Runs on the thread of the page or dialog that made it; takes no lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/platform/adc_information_control.h"
#include "framework/platform/device_config_library.h"

namespace Kppf {
class IDataMgr;
}

namespace sheetui {

// What a run read from the device and what it changed, in order, for a
// caller that shows the run (kphost adc). Every text is UTF-8.
class IADCRunObserver {
 public:
  virtual ~IADCRunObserver() = default;
  // One value read: its key, the interface's answer and the value as text
  // (a boolean "True" or "False", an integer in decimal, a text as read;
  // "" when the read failed).
  virtual void OnValueRead(const std::string& key, LONG code, const std::string& value) = 0;
  // The tray count (`count` valid when the answer is 0 or 8).
  virtual void OnTrayCount(LONG code, DWORD count) = 0;
  // One tray record read (`record` valid when the answer is 0 or 8).
  virtual void OnTrayRead(WORD index, LONG code, const Kppf::TrayInfoRecord& record) = 0;
  // One feature set, with the data manager's answer.
  virtual void OnFeatureSet(const std::string& feature, const std::string& option, HRESULT result) = 0;
  // A locked feature the device contradicts: the feature, the device's
  // option, and the button that closed message 116 (0 when no message could
  // be shown).
  virtual void OnLockConflict(const std::string& feature, const std::string& option, int answer) = 0;
};

class CADCInfomationControl : public Kppf::CADCInfomationControl {
 public:
  // Result codes of a run.
  static constexpr int kSuccess = 0;
  static constexpr int kSuccessWithWarning = 8;
  static constexpr int kFailed = 1;
  // Run modes.
  static constexpr int kModeGetInformation = 1;
  static constexpr int kModeAddress = 2;
  static constexpr int kModePageInit = 3;
  // String resources: the language id sent to the library, and the texts
  // of "ADCResult".
  static constexpr UINT kLanguageIdString = 8308;
  static constexpr UINT kResultSucceeded = 30107;
  static constexpr UINT kResultWarnedOrFailed = 30108;
  // Text fields of the values read back (bytes with the terminator).
  static constexpr DWORD kAddressField = 256;
  static constexpr DWORD kCommunityField = 32;
  // The text of a tray value that maps to nothing.
  static constexpr char kUndefined[] = "*Undefined";

  // `owner` (may be null) is passed to the device and owns message 116;
  // `dataMgr` is not owned.
  CADCInfomationControl(HWND owner, Kppf::IDataMgr* dataMgr);
  ~CADCInfomationControl() override;

  // The framework's maker of runs (SetAdcControlMaker): `ownerOrMode` is
  // taken as the owner window.
  static std::unique_ptr<Kppf::CADCInfomationControl> Make(UINT_PTR ownerOrMode, Kppf::IDataMgr* dataMgr);

  // One run in `mode`: the interface is chosen (IsLocalConnection) on the
  // first call; the connection settings are collected and the device
  // connected (1 when either fails); in mode 3, or when ReadBackAddress
  // answers true, `text` becomes the network address (UTF-8; left alone
  // otherwise); on success and in modes other than 2 the options are
  // applied (their failure gives 1). A failed read-back on the library's
  // route gives 1 and applies nothing (the library's device is closed by
  // then); on the printer data's route the options are still applied. The
  // device is closed once at the end. Answers 0, 8 or the failure code; 1
  // without a data manager.
  int Execute(int mode, std::string& text) override;

  // Execute in mode 1, then the result shown: the bidirectional feature
  // (GetBidiFeatureName) becomes "On" for 0 and 8, else "Off", and
  // "ADCResult" the text of string 30107 for 0, else 30108 (each only when
  // it can be known). Answers Execute's code.
  virtual int GetResult(std::string& text);

  // The address read back after the connection gave `connectionResult`.
  // Mode 2 with a failed connection: false. Mode 1 with a failed
  // connection: "NetworkAddress" becomes empty, true. Otherwise
  // "_KPZADC_NetworkAddress" is read (a failure closes the device: false);
  // in mode 1 also "_KPZADC_CommunityName" (a failure closes the device:
  // false), stored and set as "CommunityName" when it differs, and the
  // address is set as "NetworkAddress". True with the address kept.
  virtual bool ReadBackAddress(int connectionResult);

  // Maps the installable options of "InstallableOptionList" (into
  // Results()); when a locked feature is contradicted shows message 116,
  // clears the results and answers false with nothing set. Otherwise sets
  // every result, then the tray settings when every tray was read (the ten
  // custom-name features emptied first, then the custom names found), then
  // in mode 1 the solutions of "AllProp" = "OPEN"; true.
  virtual bool ApplyOptions();

  // True for a local bidirectional connection: the description's
  // "*CapSupport_LOCAL_ADC:" is "True", the printer has
  // PRINTER_ATTRIBUTE_ENABLE_BIDI and its port is "LPT1:", "LPT2:" or
  // "LPT3:" or begins with "USB". Once the port was looked at, or once the
  // interface exists, the answer is kept.
  bool IsLocalConnection() override;

  // Steps of Execute, each as its comment in the .cpp says.
  bool CollectConnectionSettings();
  bool ReadPrinterInfo();
  int ConnectDevice();

  // Fills Results() from the device: each feature of `features`, in order,
  // by its rule (features without one add nothing).
  void MapInstallableOptions(const std::list<std::string>& features);
  // The special rules, each the option it gives; nullopt when it adds
  // nothing. MapFinisher also adds "TriFoldOutputTray" when it read the
  // fold.
  std::optional<std::string> MapRomVersion();
  std::optional<std::string> MapInstalledMemory();
  std::string MapHcfTray();
  std::optional<std::string> MapFinisher();
  std::string MapHolePunching();
  std::string MapTrayComposition();
  // The creep value of `deviceKey` read straight from the library (not
  // through the interface) while "TrimmerSquareFold" is "True", else the
  // feature's first default option ("" without one).
  std::string MapPaperCreep(const std::string& feature, const char* deviceKey);

  // The six tray features of every tray into `trays` (feature -> option):
  // S_OK, or E_FAIL with `trays` empty when the count or a tray does not
  // read. The custom names found wait in PendingCustomNames().
  HRESULT MapTraySettings(std::map<std::string, std::string>& trays);
  // The "PaperSize" option of a tray's paper, "*Size:<short>,<long>" when
  // none fits, "*Undefined" without a size.
  std::string MapTrayPaperSize(const Kppf::TrayInfoRecord& record);
  // The "PaperType" and "PaperColor" options of a tray's media names; a
  // custom name ("customPaper2(Name)") is kept for its "_CustomName"
  // feature in PendingCustomNames().
  std::string MapTrayPaperType(const Kppf::TrayInfoRecord& record);
  std::string MapTrayPaperColor(const Kppf::TrayInfoRecord& record);

  // The option found on the device for `feature` when it is not empty, else
  // the current one.
  std::string GetEffectiveOption(const std::string& feature);
  // Sets the ten custom-name features ("Custom01_CustomName" ..
  // "Custom05_CustomName", "Custom_PaperType01_CustomName" ..
  // "Custom_PaperType05_CustomName") to an empty text.
  void ClearCustomNames();

  // Starts the local status monitor of the description's
  // "*LEWSMonitorRegKey:", "*LEWSMonitorRegPrn:" and "*LEWSMonitorRegVal:"
  // (K, P, V): HKLM\K+P+<driver name> must open, and the value V of HKLM\K
  // names the program, started as "\"<program>\" /L:<printer name>" in a
  // shown window; both handles are closed. False when any piece is
  // missing, when the printer name holds a double quote (it would end the
  // argument) or when the program does not start.
  virtual bool LaunchLocalStatusMonitor();

  // The observer of the run (not owned; null: none).
  void SetObserver(IADCRunObserver* observer) { m_observer = observer; }
  // The option changes found on the device by the last mapping.
  const std::map<std::string, std::string>& Results() const { return m_results; }
  // Custom-name feature -> UTF-16 name, found by the last tray mapping.
  const std::map<std::string, std::u16string>& PendingCustomNames() const { return m_customNames; }
  // The network address and community name as they stand (UTF-8).
  const std::string& NetworkAddress() const { return m_networkAddress; }
  const std::string& CommunityName() const { return m_communityName; }
  WORD LanguageId() const { return m_languageId; }
  const std::string& LibraryPath() const { return m_libraryPath; }

 private:
  HWND Owner() const { return reinterpret_cast<HWND>(m_ownerOrMode); }
  std::string CurrentOption(const std::string& feature);
  std::string GlobalAttribute(const std::string& keyword);
  std::string FirstDefaultOption(const std::string& feature);
  std::vector<std::string> HiddenOptions(const std::string& feature);
  void Set(const std::string& feature, const std::string& option);
  void SetW(const std::string& feature, const std::u16string& option);
  void CloseDevice();
  // Reads of the interface, shown to the observer: true for 0 and 8.
  bool ReadBoolean(const char* key, bool& set, LONG* code = nullptr);
  bool ReadInteger(const char* key, LONG& value, LONG* code = nullptr);
  bool ReadText(const char* key, DWORD field, std::string& text);
  std::string MapTrayMedia(const char* name, size_t field, bool colour);

  Kppf::ADCDeviceHandle m_device = 0;
  WORD m_languageId = 0;
  WORD m_mode = 0;
  std::string m_deviceDll;
  std::string m_sysObjectId;
  std::string m_libraryPath;  // ANSI
  std::string m_resourceDll;
  std::string m_driverName;  // ANSI
  std::string m_portName;    // ANSI
  std::string m_networkAddress;
  std::string m_communityName;
  std::map<std::string, std::string> m_results;
  std::map<std::string, std::u16string> m_customNames;
  std::unique_ptr<Kppf::CADCIFNet> m_net;
  std::unique_ptr<Kppf::CADCIFLocal> m_localDevice;
  Kppf::CADCInterface* m_interface = nullptr;
  bool m_readBackFailed = false;
  IADCRunObserver* m_observer = nullptr;
};

}  // namespace sheetui
