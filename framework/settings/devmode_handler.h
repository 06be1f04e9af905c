// CDevmodeHandler: answers the core driver's four DEVMODE requests for the
// plug-in's section (plugin_devmode_section.h): its size, the default
// section, converting a section that came from elsewhere and merging one
// into the current DEVMODE. It keeps the stored default section in two
// places, both holding the section bytes unchanged:
//   1. printer data "PrinterDriverData", REG_BINARY "Default OEM DevMode"
//      (written as "Default OEM Devmode": value names compare without regard
//      to case, so both name one value), length = the section's size field;
//   2. the driver's first dependent file with the extension ".dxdm" (none
//      listed: no file store).
// A stored default is used when at least 29 bytes were read and its version
// is compatible with GetPluginVersion(); the first one read (or built) is
// cached in a 65,536-byte buffer and answers every later size and default
// request of the same handler.
//
// Input sections come from outside (an application's or a document's
// DEVMODE): Convert and Merge bound every input section by its DEVMODE's
// own dmSize + dmDriverExtra; a section that claims more, or that does not
// lie inside that DEVMODE, is treated as a section of another plug-in.
//
// The handler has no lock; its callers serialise its use. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/settings/devmode_emulation.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/preservation.h"

namespace Kppf {

class CApplyDefaults;
class CDeviceDescription_PlugIn;
class CDMLiteAccess;
class IDeviceModelMgr;

// Printer-data key and the two spellings of the stored default's value name
// (the reader's and the writer's).
inline constexpr char16_t kStoredDefaultKey[] = u"PrinterDriverData";
inline constexpr char16_t kStoredDefaultReadName[] = u"Default OEM DevMode";
inline constexpr char16_t kStoredDefaultWriteName[] = u"Default OEM Devmode";
// Extension of the driver's dependent file that holds the stored default.
inline constexpr char16_t kStoredDefaultFileExtension[] = u".dxdm";

// The plug-in kinds a handler is made for.
constexpr int32_t kPluginKindRender = 1;
constexpr int32_t kPluginKindUi = 2;

class CDevmodeHandler {
 public:
  // Stores the printer (not owned) and the kind, clears the cache and loads
  // the DEVMODE-emulation table from the driver's ".cfg" file.
  CDevmodeHandler(HANDLE printer, int32_t pluginKind);
  CDevmodeHandler(const CDevmodeHandler&) = delete;
  CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;
  virtual ~CDevmodeHandler();

  // The section size: the cached section's, else the stored default's
  // (printer data, then file), else the "OEMDM_MUST" data size + 28.
  virtual DWORD GetPrivateDevmodeSize();
  // Copies the cached or stored default to pOEMDMOut. E_FAIL without
  // parameters or default, and (with `checkLocale`) when the default is
  // fresh (initialFlag), was made under the other Letter/A4 locale and the
  // printer can be opened with full access, so the caller rebuilds it;
  // E_OUTOFMEMORY when cbBufSize is below its size.
  virtual HRESULT GetStoredDefault(const OEMDMPARAM* params, bool checkLocale);
  // Makes a new section from the feature defaults of `manager` (its
  // "DefaultOption" set into a copy of pPublicDMIn with the section
  // appended), copies it to pOEMDMOut and the cache and writes both stores
  // (results not checked). E_FAIL without parameters, input DEVMODE or
  // feature list; E_OUTOFMEMORY when cbBufSize is below the size.
  virtual HRESULT BuildDefault(const OEMDMPARAM* params, IDeviceModelMgr* manager);
  // Takes the flags and feature data of pOEMDMIn into pOEMDMOut (which holds
  // a section of this plug-in) by the input's version and copies; a foreign
  // input gives pOEMDMOut a new header. A device-independent (negative)
  // dmPrintQuality of pPublicDMOut becomes its positive dmYResolution.
  // E_FAIL without parameters or output section.
  virtual HRESULT Convert(const OEMDMPARAM* params);
  // Convert, then the header of pOEMDMOut is rewritten (flags kept); under
  // the Unidrv core the paper fields of pPublicDMOut are merged from
  // pPublicDMIn and DM_NUP is cleared.
  virtual HRESULT Merge(const OEMDMPARAM* params);
  // The DEVMODE-emulation table applied to a merge's output
  // (devmode_emulation.h).
  virtual HRESULT ApplyDevmodeEmulation(const OEMDMPARAM* params);
  // First-use and customised defaults pushed into the public DEVMODE and the
  // core driver's features after a merge (UI plug-in).
  virtual void ApplyPublicDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);
  // True when printer data holds a usable default afterwards: a usable file
  // default is copied to printer data when printer data has none.
  virtual bool InitializeStoredDefault();
  // Customised defaults re-imposed after a merge (render plug-in).
  virtual bool ApplyCustomizedSettings(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                       IPrintCoreHelper* coreHelper);
  // Customised printer defaults at the printer's initialisation.
  virtual bool ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager);
  // The object that does the work of the three default appliers above
  // (made on first need).
  CApplyDefaults& GetApplyDefaults();

  // The process-wide description of the printer, fetched on first need
  // (null when it cannot be had).
  CDeviceDescription_PlugIn* GetDescription();
  // The handler's access object over `devmode` and `section`: created and
  // loaded on first need, re-pointed on later calls. Null without a
  // description.
  CDMLiteAccess* PrepareLiteAccess(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);
  CDMLiteAccess* GetLiteAccess() const { return m_liteAccess.get(); }

  HANDLE GetPrinter() const { return m_printer; }
  int32_t GetPluginKind() const { return m_pluginKind; }
  const DmeConfigSection* GetDmeConfig() const { return m_dmeConfig.get(); }
  // The cached section, null while the cache is not valid.
  const PluginDevmodeHeader* GetCachedSection() const;

  // The stored default read from printer data or from the file into the
  // cache (marked valid on success). False when it is missing or unusable.
  bool ReadPrinterDataDefault();
  bool ReadFileDefault();
  // Writes `section` (its size field's bytes) to printer data through a
  // handle opened by the printer's name with full access, or to the ".dxdm"
  // file when it exists (its last-write time kept). False on failure.
  bool WritePrinterDataDefault(const PluginDevmodeHeader* section);
  bool WriteFileDefault(const PluginDevmodeHeader* section);

  // The form size lookup of the paper merge: the printer's form at position
  // `paper` - 1 (EnumFormsW level 1) in tenths of a millimetre, smaller side
  // first. False when the forms cannot be enumerated or are fewer.
  bool GetFormSides(DWORD paper, int32_t& shortSide, int32_t& longSide);

 private:
  // Loads the description and initialises the "OEMDM_MUST" store once.
  bool PrepareDevmodeStore();
  // Whether the printer, by name, can be opened with PRINTER_ALL_ACCESS.
  bool CanAdministerPrinter();
  // The paper-size merge of Merge under the Unidrv core.
  void MergePaperSize(const OEMDMPARAM* params);

  HANDLE m_printer;  // not owned
  CDeviceDescription_PlugIn* m_description = nullptr;  // process-wide, not owned
  CPreservation m_store;  // only for the "OEMDM_MUST" data size
  bool m_storeReady = false;
  std::unique_ptr<BYTE[]> m_cache;  // kMaxPluginSectionSize bytes
  bool m_cacheValid = false;
  int32_t m_pluginKind;
  DmeConfigPtr m_dmeConfig;
  std::unique_ptr<CDMLiteAccess> m_liteAccess;
  std::unique_ptr<CApplyDefaults> m_applyDefaults;
};

// The bytes from `section` to the end of `devmode` (dmSize + dmDriverExtra
// bytes), 0 when the section does not start inside it or either is null.
DWORD SectionBytesInside(const DEVMODEW* devmode, const void* section);

}  // namespace Kppf
