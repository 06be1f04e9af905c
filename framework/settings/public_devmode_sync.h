// CModifyDevmode: the rules that keep the fields of the public DEVMODE (the
// features of the public-DEVMODE model: "DMFields", "dmPaperSize",
// "PaperLength", "PaperWidth", "InputBin", "ColorMode", "TTOption",
// "ICMMethod", "Collate" ...) in agreement with the plug-in features that
// describe the same thing ("TrueTypeFont", "DefaultSource", "OutputColor",
// "PaperSize" ...). The rules work on names only and read and write through
// one back end: the device-model manager inside a property sheet, or a lite
// access object over a DEVMODE and a section inside the DEVMODE handler.
// With neither, every value access answers E_FAIL and the rules false.
//
// Every rule answers true on success; nothing throws. The lists run every
// rule even after a failure and answer the AND of the results. Which core
// driver is in use comes from PostScriptCoreFlag.
#pragma once

#include <cstdint>
#include <string>

#include "compat/print_core.h"
#include "compat/win_types.h"

namespace Kppf {

class IDeviceModelMgr;
class CDMLiteAccess;

class CModifyDevmode {
 public:
  // Neither pointer is owned; the manager is used when both are given.
  CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* access);
  virtual ~CModifyDevmode();

  // After the plug-in's values changed (a property sheet's apply).
  // Unidrv: TrueType option -> "TTOption", tray -> "DefaultSource", ICM
  // method, colour mode from the output colour, zoom, then the paper size
  // written again (with the paper-info bits). PostScript: collate (no core
  // helper), then the paper size written again.
  bool SyncToPublicFields();
  // When values are taken from a public DEVMODE. Unidrv: "TrueTypeFont",
  // "InputBin" tray, output colour from the colour mode; both cores: the
  // requested paper size, the custom page size, the paper size written again.
  bool SyncToPluginFeatures();

  // `target` "TTOption" (from "TrueTypeFont") or "TrueTypeFont" (from
  // "TTOption"); any other name is false.
  bool SyncTrueTypeOption(const std::string& target);
  // `target` "InputBin" or "DefaultSource"; copies the other one's option
  // while "PaperTraySelectionMethod" is "Application" ("FormSource" never
  // goes into "InputBin").
  bool SyncTraySource(const std::string& target);
  bool SyncIcmMethod();
  bool SyncColorModeFromOutputColor();
  bool SyncOutputColorFromColorMode();
  bool SyncZoomField();
  // `coreHelper` (may be null) answers the PostScript core's
  // "%MetafileSpooling" for the access object's DEVMODE; without it the
  // plug-in's "MetafileSpool" is read.
  bool SyncCollateField(IPrintCoreHelper* coreHelper);
  bool ReapplyPaperSize();
  bool ReapplyPaperSizeUni();
  bool SyncCustomPageSize();
  // Manager only: applies the paper number the merge recorded
  // (IFeatureOwner::GetRequestedPaperSize) when it differs from the
  // current "dmPaperSize".
  bool SyncPaperSizeFromDevmode();
  // The first "PaperSize" option (manager's list order) whose "FormID" is
  // `paper` and whose "PaperDimension" (8 bytes: width, length in
  // thousandths of a millimetre) divided by 100 equals the public
  // "PaperWidth" and "PaperLength". False when there is none.
  bool FindPaperSizeByForm(int32_t paper, std::string& option);

  // DM_COLOR in `fields` and either both texts "On" or the output colour
  // not "Gray".
  static bool DmColorApplies(const std::string& outputColor, int32_t fields, const std::string& appSpecifyDmColor,
                             const std::string& appColorWhenGray);
  // "IsSetByPrintTicket" (default "False") equals "True".
  bool IsSetByPrintTicket();

  // Value access through the back end; E_FAIL without one.
  HRESULT GetValue(const std::string& feature, std::string& text);
  HRESULT GetIntValue(const std::string& feature, int32_t& value);
  HRESULT SetValue(const std::string& feature, const std::string& text);
  HRESULT SetIntValue(const std::string& feature, int32_t value);

 private:
  // The text of `feature`, or `fallback` when it cannot be read.
  std::string ValueOr(const std::string& feature, const std::string& fallback);
  // Reads "DMFields", applies `set`/`clear` and writes it back.
  bool ChangeFields(int32_t set, int32_t clear);

  IDeviceModelMgr* m_manager;
  CDMLiteAccess* m_access;
};

}  // namespace Kppf
