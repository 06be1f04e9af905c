// CPrinterDriverSettings: the nine settings stores of the plug-in model, one
// per storage kind, with their data blocks. It initializes them from the
// description, routes every get and set of a feature value to the store
// that holds the feature, and saves and loads them by settings type: each
// type names, store by store, an action code for Save and a read mode for
// Load (SaveActionCode, LoadReadMode).
//
// Stores by index (PreservationKindTable):
//   0 "OEMDM_MUST"                             the private DEVMODE section
//   1 "PRINTERDATA"                            printer data, device portal
//   2 "EXTERNAL" / "DOC_PROPERTY"              document properties
//   3 "EXTERNAL" / "PRINTER_PROPERTY"          per-user only
//   4 "EXTERNAL" / "POPUP"                     per-user only
//   5 "OEMDM"                                  non-DEVMODE document values
//   6 "TEMPORARY"                              in memory only
//   7 "EXTERNAL_PRINTERDATA" / "DEVICE_OPTIONS"        device settings
//   8 "EXTERNAL_PRINTERDATA" / "DEVICE_COMMUNICATION"  device settings
// Names and value texts are narrow UTF-8 text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "framework/model/device_description_plugin.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/preservation.h"
#include "framework/settings/preserving_memory.h"

namespace Kppf {

constexpr int32_t kStoreCount = 9;
constexpr int32_t kStoreDevmode = 0;
constexpr int32_t kStorePrinterData = 1;
constexpr int32_t kStoreDocProp = 2;
constexpr int32_t kStorePrinterProperty = 3;
constexpr int32_t kStorePopup = 4;
constexpr int32_t kStoreNonDev = 5;
constexpr int32_t kStoreTemp = 6;
constexpr int32_t kStoreDeviceOptions = 7;
constexpr int32_t kStoreDeviceCommunication = 8;

struct PreservationKind {
  const char* oemDataType;      // *OEMDataType:
  const char* featureType;      // *Featuretype: or null
  const char* featureProperty;  // *FeatureProperty: or null
};
// The nine kinds in store index order.
const std::array<PreservationKind, kStoreCount>& PreservationKindTable();

// The action code that SaveSettings passes to store `storeIndex` for
// `settingsType` (0 to 6; any other type gives 7 everywhere), and the read
// mode that LoadSettings passes. 7 as well for an index outside 0..8.
int32_t SaveActionCode(int32_t settingsType, int32_t storeIndex);
int32_t LoadReadMode(int32_t settingsType, int32_t storeIndex);

// Makes the store of one index: CPreservation_Devmode, _PrinterData_PS,
// _UserInfo_DocProp, _UserInfo_UserOnly (3 and 4), _NonDev, _Temp and
// _UserDriverSettings (7 with the device-options flag, 8 without); null
// outside 0..8. The owner uses it unless given another factory (tests).
using PreservationStoreFactory = std::function<std::unique_ptr<CPreservation>(int32_t storeIndex)>;
std::unique_ptr<CPreservation> CreatePreservationStore(int32_t storeIndex);

class CPrinterDriverSettings {
 public:
  // Creates the nine stores; with a description, initializes them (each
  // with its kind, writing its cache value; every store but the DEVMODE one
  // gets a zeroed owned block of its data size), then stores the
  // description's identifier as "FeatureDataCache_ID" when it differs (a
  // failure is ignored). Then AttachPrivateDevmode (section). The
  // description, printer and section stay the caller's.
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, PluginDevmodeHeader* section);
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, PluginDevmodeHeader* section,
                         const PreservationStoreFactory& factory);
  CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
  CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;
  // Clears and deletes every store, then frees the owned blocks.
  virtual ~CPrinterDriverSettings();

  // Nothing for null. Otherwise block 0 becomes (borrowed) the section's
  // bytes after its header, DEVMODE-store data size long, and the DEVMODE
  // store attaches it. The section must outlive its use here.
  virtual void AttachPrivateDevmode(PluginDevmodeHeader* section);
  // The value of `name` decoded from two hexadecimal digits per byte into
  // `buffer`; `*size` is the capacity in and the byte count out.
  // E_FAIL for an unknown feature or bad digits, E_OUTOFMEMORY with the
  // needed size when the buffer is too small.
  virtual HRESULT GetBinaryOption(const char* name, BYTE* buffer, DWORD* size);
  // The first store (index order) whose GetOption succeeds answers; store 0
  // reads from `devmode` when one is given (GetKindBuffer) and is skipped
  // when that DEVMODE cannot be used. E_FAIL when no store holds the name.
  virtual HRESULT GetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* name, const char** text);
  // `count` bytes as two lower-case hexadecimal digits per byte, set
  // through the first store that accepts the name.
  virtual HRESULT SetBinaryOption(const char* name, const BYTE* bytes, DWORD count);
  // As GetOption, setting the value.
  virtual HRESULT SetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* name, const char* text);
  // Passes the named values, then Save (printer, SaveActionCode) of every
  // store in index order (stores 7 and 8 get the type first). True.
  virtual bool SaveSettings(HANDLE printer, int32_t settingsType);
  // Passes the named values (with "PrinterPreference"), then Load (printer,
  // LoadReadMode, type) of every store (stores 7 and 8 get the type first).
  // True.
  virtual bool LoadSettings(HANDLE printer, int32_t settingsType);
  // 3 for an index outside 0..8, else the store's GetFeatureState.
  virtual int32_t GetFeatureState(int32_t storeIndex, std::string name);
  // The data block store `storeIndex` is to use for a call with `devmode`:
  // null (its attached block) with true for stores 1..8 or without DEVMODE;
  // for store 0 the plug-in section's data inside the DEVMODE, false when
  // `devmodeSize` is not above the store's data size + 28, the section is
  // not found for the core driver in use, or it does not hold the data.
  virtual bool GetKindBuffer(DEVMODEW* devmode, DWORD devmodeSize, int32_t storeIndex, BYTE** block);

  // The store of an index, or null.
  CPreservation* Store(int32_t storeIndex) const;
  const CPreservingMemory& Block(int32_t storeIndex) const { return m_blocks[storeIndex]; }

 private:
  void Initialize(CDeviceDescription_PlugIn* description, HANDLE printer);
  // The named values of 7.1 / 8.1.
  void PassNamedValues(bool withPrinterPreference);

  std::array<std::unique_ptr<CPreservation>, kStoreCount> m_stores;
  std::array<CPreservingMemory, kStoreCount> m_blocks;
};

}  // namespace Kppf
