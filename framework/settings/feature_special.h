// Special plug-in features: features of the plug-in's own description whose
// default or current value is computed (from the locale, the
// preconfiguration file, other features or the shell's store of message
// boxes not to be shown again). Everything not overridden here, the
// customisation rules and the "@CM_" option filters included, is the
// CFeature_PlugIn behaviour.
//
// "The current option of X" below is the manager's GetCurrentOption of X;
// when that fails, every comparison on X (equal or not equal) is false. A
// computed default is answered by ReadFeatureAttribute("DefaultOption") as
// kADT_ASCII text with its size counting the NUL, S_OK.
#pragma once

#include <cstdint>
#include <string>

#include "framework/settings/feature.h"

namespace Kppf {

// One row of the country table: the user's country code (LOCALE_ICOUNTRY)
// and the defaults it gives "RegionalPaperSetting" and "SwitchPaperSize".
struct CountryPaperDefaults {
  int32_t country;
  const char* regionalPaperSetting;
  const char* switchPaperSize;
};

// The row of `country`, or null when the table has none.
const CountryPaperDefaults* FindCountryPaperDefaults(int32_t country);
// The row of the user default locale's country, or null (no row, or an
// unreadable locale).
const CountryPaperDefaults* FindCountryPaperDefaults();

// "WarningDisplaying": whether the driver's warning is shown, kept in the
// shell's per-user store of message boxes not to be shown again
// (kDontShowAgainKey) under the printer's identity (PRNID, created when
// absent): the value named by the identity suppresses the warning, the one
// named by the identity and "IsInitialized" says the store was set.
class CFeature_WarningDisplaying : public CFeature_PlugIn {
 public:
  CFeature_WarningDisplaying(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                             DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_WarningDisplaying() override;

  // Null `option`: E_INVALIDARG; no printer identity: E_FAIL. When the store
  // is initialised: "NotShow" when the suppression value is there, else
  // "Show", also stored through the models. Otherwise the feature's
  // "DefaultOption" (customisation applies); E_FAIL when that fails too.
  HRESULT ReadOption(const char** option) override;
  // ReadOption; the DEVMODE is not read.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // No printer identity: E_FAIL. When the printer's per-user key exists,
  // "Show" deletes the suppression value and any other option writes it as
  // "no", and the initialisation value is set to "On"; nothing is written to
  // the store otherwise. Then the option is stored through the models and
  // that result returned.
  HRESULT WriteOption(const char* option, DWORD* result) override;
  // WriteOption of the first pair's option; E_INVALIDARG without a pair.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
};

// "FunctionSettings": the finishing function derived from other features
// ("FS_HCStacker", "FS_Punch_Offset", "FS_Offset", "FS_Punch", "FS_Staple",
// "FS_SaddleStaple", "FS_BiFold", "FS_CFold", "FS_ZFold", "FS_Interposer",
// "FS_Default", by the first rule that holds); always S_OK. The option in a
// DEVMODE is the stored one.
class CFeature_FunctionSettings : public CFeature_PlugIn {
 public:
  CFeature_FunctionSettings(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_FunctionSettings() override;

  HRESULT ReadOption(const char** option) override;
};

// "TrueTypeFont" (Unidrv core driver) and "TTOption": while the current
// "PDLKind" is "PCL" the default comes from the preconfiguration file
// ("TrueTypeFont" default option, else enforced option) or the locale, and
// is kept once computed.
class CFeature_TrueTypeFont : public CFeature_PlugIn {
 public:
  CFeature_TrueTypeFont(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                        DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_TrueTypeFont() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // Countries 7, 30 and 359: "Bitmap" for "TTOption", "UseTrueTypeFont"
  // otherwise; any other country or an unreadable locale: "SubDev" for
  // "TTOption", "UseTrueTypeFontReplacePrinterFont" otherwise.
  virtual const char* GetLocaleDefault();

 private:
  std::string m_defaultCache;
};

// "SpecifyZoomValue": while the current "ApplicationZoom" is "Off", the zoom
// that fits the current "PaperSize" onto the current "OutputPaperSize" as
// decimal text (E_FAIL when either is unknown, when the zoom cannot be
// computed, or when it has more than four digits); otherwise the stored
// value.
class CFeature_SpecifyZoomValue : public CFeature_PlugIn {
 public:
  CFeature_SpecifyZoomValue(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_SpecifyZoomValue() override;

  HRESULT ReadOption(const char** option) override;
  // The computed zoom also comes from the current settings, not from the
  // DEVMODE.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;

 private:
  // Fills m_zoomText; false when the zoom cannot be computed.
  bool ComputeZoom();
  char m_zoomText[16] = {};
};

// "IndependentScaling": "Off" unless the preconfiguration file shows the
// feature ("SHOW"); then the stored value.
class CFeature_IndependentScaling : public CFeature_PlugIn {
 public:
  CFeature_IndependentScaling(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                              DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_IndependentScaling() override;

  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
};

// "wmPreviewInColor": default "Off" when the current "ColorSwitch" is
// "Mono" or the current "OutputColor" is "Gray", else "On"; computed at
// every request.
class CFeature_PreviewInColor : public CFeature_PlugIn {
 public:
  CFeature_PreviewInColor(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                          DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_PreviewInColor() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
};

// "Units": default "Millimeter" for a metric user locale, "Inches"
// otherwise (also when the locale cannot be read); kept once computed.
class CFeature_Units : public CFeature_PlugIn {
 public:
  CFeature_Units(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name, DescriptionNodeRef node,
                 bool needOptionUpdate = false);
  ~CFeature_Units() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_defaultCache;
};

// "RegionalPaperSetting": default from the preconfiguration file (default
// option, else enforced option), else the country table, else "Legal13";
// kept once computed.
class CFeature_RegionalPaperSetting : public CFeature_PlugIn {
 public:
  CFeature_RegionalPaperSetting(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_RegionalPaperSetting() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_defaultCache;
};

// "SwitchPaperSize": as RegionalPaperSetting, with the table's other column
// and the last resort "Taiwan".
class CFeature_SwitchPaperSize : public CFeature_PlugIn {
 public:
  CFeature_SwitchPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                           DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_SwitchPaperSize() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_defaultCache;
};

// "MarginShiftPosition": GetOption and SetOption read and write without the
// customisation rules (a customised or fixed default neither replaces what
// is read nor refuses what is written); every other operation keeps them.
class CFeature_MarginShiftPosition : public CFeature_PlugIn {
 public:
  CFeature_MarginShiftPosition(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                               DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_MarginShiftPosition() override;

  HRESULT GetOption(const char** option) override;
  HRESULT SetOption(const char* option, DWORD* result) override;
};

}  // namespace Kppf
