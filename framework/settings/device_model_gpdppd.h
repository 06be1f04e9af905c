// The core driver's features as model kind 1: CDeviceModel_Gpd over the
// Unidrv core's IPrintCoreHelperUni, CDeviceModel_Ppd over the PostScript
// core's IPrintCoreHelperPS, both CDeviceModel_GpdPpd.
//
// The models keep no feature data: every answer is the helper's at the time
// of the call, its arguments and results passed through unchanged (keywords
// are the core driver's byte strings; lists and attribute data belong to
// the core driver). The helper is borrowed: never AddRef'd nor released.
// Every operation that calls the helper answers E_FAIL while the model has
// none. GetOption, GetOptionFromDevmode, SetOption and SetOptions run inside
// the access-violation guard (compat/seh.h, the stand-in for structured
// exception handling): a fault inside the core driver there answers E_FAIL;
// faults in the other calls pass.
//
// No lock is taken; the owner serialises calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/settings/device_model.h"

namespace Kppf {

class CDeviceModel_GpdPpd : public CDeviceModel {
 public:
  ~CDeviceModel_GpdPpd() override;

  // The helper's feature keywords and options of a feature.
  HRESULT EnumFeatures(const char*** features, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override;
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
  // The current option: the helper's GetOption without a DEVMODE (null,
  // size 0). Guarded.
  HRESULT GetOption(const char* feature, const char** option) override;
  // The helper's GetOption on `devmode` (`size` bytes). Guarded.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  // The helper's SetOptions on the current settings (no DEVMODE), conflict
  // resolution on, the one pair; the written count is dropped. Guarded.
  // E_INVALIDARG for a null pair (the helper is not called).
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // The helper's SetOptions as given. Guarded.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;

  // Writes the current option of every feature of GetFavoriteFeatures whose
  // option can be read as a REG_SZ named by the feature keyword, below the
  // printer's per-user key at MakeFavoriteSubKey(favoriteName). Nothing
  // without a printer, with an empty name, or when the list fails. A failed
  // write is not reported.
  void SaveFavorite(HANDLE printer, std::u16string favoriteName) override;
  // For every feature of GetFavoriteFeatures with a value stored there, the
  // pair (feature, value as UTF-8) goes to SetOption (its result is not
  // checked); the other features keep their options. Same preconditions.
  void LoadFavorite(HANDLE printer, std::u16string favoriteName) override;

  // The features that favorites keep: the helper's feature keywords in its
  // order without the first occurrence of each feature the public-DEVMODE
  // model stores itself (kPublicModelFeatures), then without every feature
  // whose attribute "OpenGroupType" reads as the text "InstallableOptions"
  // (only the PostScript model answers attributes). `features` is emptied
  // first; false when EnumFeatures fails.
  virtual bool GetFavoriteFeatures(std::vector<std::string>& features);

  // The features of the public-DEVMODE model.
  static const char* const kPublicModelFeatures[18];

 protected:
  explicit CDeviceModel_GpdPpd(IPrintCoreHelper* helper) : m_helper(helper) {}

  IPrintCoreHelper* Helper() const { return m_helper; }
  void SetHelper(IPrintCoreHelper* helper) { m_helper = helper; }
  // A new UTF-16 copy of `keyword`, each byte widened to the unit of the
  // same value, kept until the model is destroyed; null when it cannot be
  // made.
  const WCHAR* KeepWidened(const char* keyword);

 private:
  IPrintCoreHelper* m_helper;                              // borrowed
  std::vector<std::unique_ptr<WCHAR[]>> m_displayNames;  // owned
};

// The Unidrv core's features. Attribute questions answer E_FAIL.
class CDeviceModel_Gpd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Gpd(IPrintCoreHelperUni* helper) : CDeviceModel_GpdPpd(helper) {}

  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override;
  // Replaces the helper (null too). SetCoreHelperPS has no effect here.
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override;
};

// The PostScript core's features, with its attributes.
class CDeviceModel_Ppd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Ppd(IPrintCoreHelperPS* helper) : CDeviceModel_GpdPpd(helper) {}

  // The helper's attribute answers, except the display-name rule: for the
  // attribute "DisplayName" (exactly) of a feature whose keyword begins with
  // '%', the helper is not asked; `*data` becomes the widened keyword ('%'
  // included, each byte the UTF-16 unit of its value), kept by the model,
  // and the answer is S_OK with `type` and `size` untouched.
  // GetOptionAttribute widens the option keyword in that case. When the
  // copy cannot be made (or `data` is null) the helper is asked.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override;
  // Replaces the helper (null too). SetCoreHelperUni has no effect here.
  void SetCoreHelperPS(IPrintCoreHelperPS* helper) override;

 private:
  IPrintCoreHelperPS* HelperPS() const { return static_cast<IPrintCoreHelperPS*>(Helper()); }
};

}  // namespace Kppf
