// IDeviceModelMgr: the one interface through which features, settings
// stores, the DEVMODE handler, the model's own helpers and both plug-ins ask
// about the device model. The device-model manager implements it
// (CDeviceModelMgr, framework/manager/device_model_mgr.h), and so do the
// constraint engine's overlay and the tests' scripted managers.
//
// Conventions: HRESULT operations answer S_OK, E_FAIL or E_INVALIDARG (and
// S_FALSE where a feature fixed by customisation refuses a change); narrow
// texts are UTF-8, wide texts UTF-16. Features and options are addressed by
// their keywords, compared exactly. "String" operations take std::string
// and copy results into the caller's containers; "A" operations take
// `const char*` and hand out pointers that belong to the manager or its
// models and stay valid as long as they do.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/model/dd_attribute.h"
#include "framework/model/device_description_plugin.h"

namespace Kppf {

// The plug-in's private DEVMODE section (its 28-byte header starts it).
struct PluginDevmodeHeader;

// A snapshot of current options: feature keyword to option keyword.
using SettingsSnapshot = std::map<std::string, std::string>;

class IDeviceModelMgr {
 public:
  virtual ~IDeviceModelMgr() = default;

  // Keep a pointer for the next Initialize (borrowed, never released).
  virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper) = 0;
  virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDeviceDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(PluginDevmodeHeader* section) = 0;

  // Builds the models and the features (first call) or re-points the models
  // (later calls). `mode` is true in the UI plug-in and the document events,
  // false in settings-by-id sessions and the render side. E_FAIL without a
  // plug-in model or a core-driver model.
  virtual HRESULT Initialize(bool mode) = 0;

  // The stored value of a plug-in feature decoded from its hexadecimal text
  // into `buffer`; `size` in: buffer size, out: bytes written or needed.
  virtual HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) = 0;
  // The current option as UTF-16 (unchanged on failure).
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) = 0;
  // The current option read as a signed decimal number (0 on failure).
  virtual HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) = 0;
  // The current option (emptied on failure; E_FAIL for an unknown feature).
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
  // The current option; E_FAIL when either pointer is null.
  virtual HRESULT GetCurrentOptionA(const char* feature, const char** option) = 0;
  // The option a feature has in `devmode` of `size` bytes; a null DEVMODE
  // with size 0 means the current settings.
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  // The core helpers' SetOptions, handed to the feature of the first pair.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result) = 0;
  // Stores bytes as the value of a plug-in feature (as hexadecimal text).
  virtual HRESULT SetBinaryValue(const std::string& feature, const BYTE* data, DWORD size) = 0;
  // Set one feature to one option: from UTF-16, from a decimal number, from
  // a string (any non-zero answer of SetCurrentOptionA becomes E_FAIL).
  virtual HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) = 0;
  virtual HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) = 0;
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option) = 0;
  // One pair; `result` gets the feature's conflict result.
  virtual HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
  // One feature to one option; S_FALSE when customisation fixes the feature.
  virtual HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) = 0;
  // SetOptions with the one pair and no conflict resolution.
  virtual HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) = 0;

  // The listed features (plug-in features, then core-only ones) appended to
  // a vector or a list; EnumFeaturesA hands out the manager's own array
  // (E_INVALIDARG when either pointer is null).
  virtual HRESULT EnumFeatures(std::vector<std::string>& features) = 0;
  virtual HRESULT GetFeatureList(std::list<std::string>& features) = 0;
  virtual HRESULT EnumFeaturesA(const char*** features, DWORD* count) = 0;
  // The option keywords of a feature; `flags` select a subset for features
  // that have one (paper sizes), 0 gives the default selection.
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) = 0;
  virtual HRESULT GetOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags) = 0;
  virtual HRESULT EnumOptionsA(const char* feature, const char*** options, DWORD* count, DWORD flags) = 0;

  // Attributes. String forms give texts (macros expanded); "A" forms the raw
  // (type, data, size) answer of the feature or the models.
  virtual HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) = 0;
  virtual HRESULT GetGlobalAttributeA(const char* attribute, DWORD* type, const void** data, DWORD* size) = 0;
  // Binds `node` to the top-level node of `keyword`. Plug-in model only.
  virtual HRESULT GetGlobalAttributeNode(const char* keyword, CDDAttribute& node) = 0;
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                                       DWORD* size) = 0;
  virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                                      const void** data, DWORD* size) = 0;

  // Feature type (0 for an unknown feature), input type (11 for an unknown
  // feature), and an option's position in the option list (the option count
  // when it is not listed, 0 for an unknown feature).
  virtual int GetFeatureTypeStr(const std::string& feature) = 0;
  virtual int GetFeatureType(const char* feature) = 0;
  virtual int GetInputTypeStr(const std::string& feature) = 0;
  virtual int GetInputType(const char* feature) = 0;
  virtual int GetOptionIndexStr(const std::string& feature, const std::string& option) = 0;
  virtual int GetOptionIndex(const char* feature, const char* option) = 0;

  // "DisplayName" of a feature or an option: copied into a string (true on
  // success), or as a pointer owned by the model.
  virtual bool GetFeatureDisplayText(const std::string& feature, std::u16string& text) = 0;
  virtual HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) = 0;
  virtual bool GetOptionDisplayText(const std::string& feature, const std::string& option,
                                    std::u16string& text) = 0;
  virtual HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) = 0;

  // A new snapshot of every listed feature's current option (the caller's);
  // RestoreSettings sets back every option that differs from it.
  virtual std::unique_ptr<SettingsSnapshot> BackupSettings() = 0;
  virtual void RestoreSettings(const SettingsSnapshot& snapshot) = 0;

  // Writes or reads the stored settings of a settings type (0 to 6; 5 is a
  // favorite named by "SettingName"). A true `mark` on a load sets the
  // job-load mark.
  virtual bool SaveSettings(HANDLE printer, int32_t settingsType) = 0;
  virtual void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) = 0;

  // The printer of the current call (stored only when it differs).
  virtual void SetPrinter(HANDLE printer) = 0;
  virtual HANDLE GetPrinter() = 0;
  virtual CDeviceDescription_PlugIn* GetDeviceDescription() = 0;
  // Whether a load with the mark set has happened (never cleared).
  virtual bool IsJobLoadMarked() = 0;

  // The core driver's TrueType-to-device font substitution.
  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;

  // Device fonts of the plug-in model: their keywords, the resource texts of
  // a font's substitute fonts, and an attribute as text or raw.
  virtual HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) = 0;
  virtual HRESULT GetSubstFontNames(const std::string& font, std::list<std::u16string>& names) = 0;
  virtual HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                         std::vector<std::string>& values) = 0;
  virtual HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                          DWORD* size) = 0;
};

}  // namespace Kppf
