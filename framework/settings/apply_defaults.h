// CApplyDefaults: pushes the plug-in's defaults into the public DEVMODE and
// into the core driver's features (the core helper's SetOptions), so that a
// fresh DEVMODE shows the right paper, duplex, TrueType, colour-management
// and resolution settings, and a customised value cannot be lost. The
// DEVMODE handler owns one and calls
//   ApplyPublicDevmode             after every merge in the UI plug-in and at
//                                  the start of a settings-by-id session
//                                  (first-use work only while the section's
//                                  initialFlag is set; the flag is cleared);
//   ApplyCustomizedSettings        after every merge in the render plug-in;
//   ApplyCustomizedPrinterDefaults at the UI plug-in's printer
//                                  initialisation under the PostScript core.
//
// Values are read and written through the object's CDMLiteAccess over the
// public DEVMODE, the section and the core helper (made on first use, then
// only re-pointed); customisation questions through a CCustomizeInfo on it.
// Every SetOptions passes the DEVMODE, dmSize + dmDriverExtra, conflict
// resolution on and one pair. Which core driver is in use comes from
// PostScriptCoreFlag. Nothing throws; failing steps answer false (or the
// failing HRESULT) and ApplyPublicDevmode ignores them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"

namespace Kppf {

class CDeviceDescription_PlugIn;
class CDMLiteAccess;
class CPreConfigInfo;
class IDeviceModelMgr;
struct PluginDevmodeHeader;

class CApplyDefaults {
 public:
  // Neither is owned; the description may be set later.
  CApplyDefaults(HANDLE printer, CDeviceDescription_PlugIn* description);
  CApplyDefaults(const CApplyDefaults&) = delete;
  CApplyDefaults& operator=(const CApplyDefaults&) = delete;
  virtual ~CApplyDefaults();

  void SetDescription(CDeviceDescription_PlugIn* description) { m_description = description; }
  void SetPrinter(HANDLE printer) { m_printer = printer; }

  // Nothing is done without a description, DEVMODE or section.
  void ApplyPublicDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);
  bool ApplyCustomizedSettings(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);
  bool ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager);

  // The steps, on the access object of the last Apply call (false / E_FAIL
  // without one).
  bool IsCustomizedFeature(const std::string& feature, bool initial);
  bool ApplyCustomizedCoreDefaults(bool initial);
  bool ApplyCustomizedDefaultToCore(const std::string& feature, bool initial, bool postScriptList);
  bool ApplyCustomizedResolution(bool initial);
  bool ApplyTraySelectionDefault(bool initial);
  HRESULT ApplyPreconfiguredDuplex();
  void ApplyTrueTypeOptionDefault(DEVMODEW* devmode, PluginDevmodeHeader* section);
  void ApplyTrueTypeDefaultForPcl(DEVMODEW* devmode, PluginDevmodeHeader* section);

  // The access object (null before the first Apply call).
  CDMLiteAccess* GetAccess() const { return m_access.get(); }

 protected:
  // Seams for tests; the defaults build the real objects.
  // A loaded access object over the arguments, or null when Load fails.
  virtual std::unique_ptr<CDMLiteAccess> CreateAccess(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                                      IPrintCoreHelper* coreHelper);
  // The printer's preconfiguration.
  virtual std::unique_ptr<CPreConfigInfo> CreatePreConfig();
  // "DefaultOption" of a plug-in feature from a device model over the
  // section; false when it has none.
  virtual bool PluginDefaultOption(PluginDevmodeHeader* section, const std::string& feature, std::string& option);
  // Sets a plug-in feature in a device model over the section (the
  // option's "*Value:" where it has one, since the model stores that).
  virtual bool SetPluginOption(PluginDevmodeHeader* section, const std::string& feature, const std::string& option);
  // Whether the printer-data value "CustomizedDriver" says the driver is
  // customised; `known` tells whether it could be read.
  virtual bool CustomizedByPrinterData(bool& known);

 private:
  // The core helper's SetOptions with one pair; E_FAIL without helper or
  // DEVMODE.
  HRESULT SetCoreOption(const std::string& feature, const std::string& option);
  // Makes or re-points the access object; false when none is available.
  bool PrepareAccess(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);

  HANDLE m_printer;
  CDeviceDescription_PlugIn* m_description;
  std::unique_ptr<CDMLiteAccess> m_access;
  DEVMODEW* m_devmode = nullptr;
  PluginDevmodeHeader* m_section = nullptr;
  IPrintCoreHelper* m_coreHelper = nullptr;
  bool m_initial = false;
};

}  // namespace Kppf
