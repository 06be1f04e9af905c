// A device model that answers one feature, "PDLKind", with the option it
// was given, and nothing else: what the watermarks' printer device context
// asks its model when it chooses its driver. kphost's drawing commands draw
// through it on a PostScript or a PCL XL driver whatever page-description
// language the sample model has.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/device_model_mgr.h"

namespace kphost {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// The rest of the interface is stubbed so that the class can be instantiated. A stub returns a
// failure, zero, false or an empty value and leaves its output parameters untouched, so a caller
// has to look at the result before it reads them. Feature names are compared exactly, case
// included. Code that starts to depend on another query needs a real override here.
class PdlKindModel : public Kppf::IDeviceModelMgr {
 public:
  // The text is taken as it is, without a check against known languages; a misspelt one shows up
  // only in what the caller makes of the answer.
  explicit PdlKindModel(std::string pdl) : pdl_(std::move(pdl)) {}
  // An unknown feature gives E_FAIL, while the queries not supported at all give E_NOTIMPL.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") {
      // Clearing keeps a caller that reuses one string from taking an earlier answer for this one.
      option.clear();
      return E_FAIL;
    }
    option = pdl_;
    return S_OK;
  }
  // The caller gets a pointer into this object, not a copy: it must not be freed and is valid only
  // as long as the model lives. On failure *option keeps its old value, unlike in the std::string
  // form, which clears it.
  HRESULT GetCurrentOptionA(const char* feature, const char** option) override {
    // The null tests have to come first, because building a std::string from a null pointer is
    // undefined.
    if (feature == nullptr || option == nullptr || std::string(feature) != "PDLKind") return E_FAIL;
    *option = pdl_.c_str();
    return S_OK;
  }
  // `type`, `data` and `size` are not written, so the caller must not read them after this result.
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data, DWORD* size) override { return E_NOTIMPL; }
  // This and the other empty setters below keep no pointer, so the model neither owns nor outlives
  // anything passed to it.
  void SetCoreHelperPS(IPrintCoreHelperPS* helper) override {}
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override {}
  void SetDeviceDescription(Kppf::CDeviceDescription_PlugIn* description) override {}
  void SetPublicDevmode(DEVMODEW* devmode) override {}
  void SetPrivateDevmode(Kppf::PluginDevmodeHeader* section) override {}
  // The model is ready once constructed. A caller that insists on a successful Initialize cannot
  // use it.
  HRESULT Initialize(bool mode) override { return E_NOTIMPL; }
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override { return E_NOTIMPL; }
  // The wide form does not answer even for "PDLKind"; the two narrow forms above do.
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override { return E_NOTIMPL; }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override { return E_NOTIMPL; }
  // The devmode is not looked at, so an option stored in one cannot override the constructor's
  // value.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override { return E_NOTIMPL; }
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written, DWORD* result) override { return E_NOTIMPL; }
  HRESULT SetBinaryValue(const std::string& feature, const BYTE* data, DWORD size) override { return E_NOTIMPL; }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override { return E_NOTIMPL; }
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override { return E_NOTIMPL; }
  // The setters refuse, "PDLKind" included, so the answer stays the same for the life of the
  // object. Another language takes another model.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override { return E_NOTIMPL; }
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override { return E_NOTIMPL; }
  HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) override { return E_NOTIMPL; }
  HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override { return E_NOTIMPL; }
  // The lists do not name "PDLKind" either: code that enumerates features before asking for one
  // will not find it.
  HRESULT EnumFeatures(std::vector<std::string>& features) override { return E_NOTIMPL; }
  HRESULT GetFeatureList(std::list<std::string>& features) override { return E_NOTIMPL; }
  HRESULT EnumFeaturesA(const char*** features, DWORD* count) override { return E_NOTIMPL; }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) override { return E_NOTIMPL; }
  HRESULT GetOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags) override { return E_NOTIMPL; }
  HRESULT EnumOptionsA(const char* feature, const char*** options, DWORD* count, DWORD flags) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttributeA(const char* attribute, DWORD* type, const void** data, DWORD* size) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttributeNode(const char* keyword, Kppf::CDDAttribute& node) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute, std::vector<std::string>& values) override { return E_NOTIMPL; }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute, std::vector<std::string>& values) override { return E_NOTIMPL; }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type, const void** data, DWORD* size) override { return E_NOTIMPL; }
  // The type and index queries give 0 for every name, known or not, so 0 says nothing about
  // whether a feature or option exists.
  int GetFeatureTypeStr(const std::string& feature) override { return 0; }
  int GetFeatureType(const char* feature) override { return 0; }
  int GetInputTypeStr(const std::string& feature) override { return 0; }
  int GetInputType(const char* feature) override { return 0; }
  int GetOptionIndexStr(const std::string& feature, const std::string& option) override { return 0; }
  int GetOptionIndex(const char* feature, const char* option) override { return 0; }
  bool GetFeatureDisplayText(const std::string& feature, std::u16string& text) override { return false; }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override { return E_NOTIMPL; }
  bool GetOptionDisplayText(const std::string& feature, const std::string& option, std::u16string& text) override { return false; }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override { return E_NOTIMPL; }
  // The pointer is null, so it must not be dereferenced to call RestoreSettings. Nothing is lost
  // by that, as the model has no settings that change.
  std::unique_ptr<Kppf::SettingsSnapshot> BackupSettings() override { return {}; }
  void RestoreSettings(const Kppf::SettingsSnapshot& snapshot) override {}
  bool SaveSettings(HANDLE printer, int32_t settingsType) override { return false; }
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override {}
  void SetPrinter(HANDLE printer) override {}
  // The handle given to SetPrinter is not kept, so this returns an empty one even after that call.
  HANDLE GetPrinter() override { return {}; }
  // Null even after SetDeviceDescription, which drops its argument; GetPublicDevmode below does
  // the same after SetPublicDevmode.
  Kppf::CDeviceDescription_PlugIn* GetDeviceDescription() override { return {}; }
  bool IsJobLoadMarked() override { return false; }
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override { return E_NOTIMPL; }
  DEVMODEW* GetPublicDevmode() override { return {}; }
  HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) override { return E_NOTIMPL; }
  HRESULT GetSubstFontNames(const std::string& font, std::list<std::u16string>& names) override { return E_NOTIMPL; }
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute, std::vector<std::string>& values) override { return E_NOTIMPL; }
  HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data, DWORD* size) override { return E_NOTIMPL; }

 private:
  // Set in the constructor and not changed afterwards. GetCurrentOptionA hands out its c_str(), so
  // a setter that assigned to it could leave callers with a dangling pointer.
  std::string pdl_;
};
#pragma GCC diagnostic pop

}  // namespace kphost
