// CDeviceModel: one source of features that the device-model manager asks.
// Three kinds exist, kept by CDeviceModelContainer under their kind number:
//   0 the plug-in's own description (CDeviceModel_PlugIn),
//   1 the core driver's GPD or PPD through its helper (CDeviceModel_Gpd or
//     CDeviceModel_Ppd, both CDeviceModel_GpdPpd),
//   2 the fields of the public DEVMODE (CDeviceModel_public).
//
// The operations take the arguments of the core helpers' operations of the
// same name: keywords are narrow UTF-8 `const char*`, option lists come back
// as an array of `const char*` with a count, attributes as a data type
// (EATTRIBUTE_DATATYPE), a data pointer and a size in bytes. Lists, texts
// and attribute data belong to the answering model (or to the core driver)
// and stay valid as long as it.
//
// The base answers every query with 0 (success, nothing reported) and leaves
// every out-parameter untouched; the attribute-node and device-font queries
// answer E_FAIL; the settings and pointer-passing operations do nothing.
// Derived models override what their kind answers.
#pragma once

#include <cstdint>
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

// Model kinds: the container's keys.
constexpr int32_t kModelPlugIn = 0;
constexpr int32_t kModelCoreDriver = 1;
constexpr int32_t kModelPublicDevmode = 2;

// What GetStoreState answers when no settings store reports a state (the
// state of a feature that was never loaded).
constexpr int32_t kStoreStateNotLoaded = 3;

class CDeviceModel {
 public:
  CDeviceModel(const CDeviceModel&) = delete;
  CDeviceModel& operator=(const CDeviceModel&) = delete;
  virtual ~CDeviceModel();

  // The description nodes of the `*Feature:` entries, in description order,
  // appended to `nodes`. Plug-in model.
  virtual HRESULT EnumFeatureNodes(std::vector<DescriptionNodeRef>& nodes);
  // The feature keywords.
  virtual HRESULT EnumFeatures(const char*** features, DWORD* count);
  // The option keywords of a feature node. Plug-in model.
  virtual HRESULT EnumOptionsOfNode(DescriptionNodeRef feature, const char*** options, DWORD* count);
  // The option keywords of a feature.
  virtual HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count);
  // The device font that replaces a TrueType font. Core-driver model.
  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont);
  // The stored value of a feature as bytes; `size` in: buffer size, out:
  // bytes written or needed. Plug-in model.
  virtual HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size);
  // The current option of a feature.
  virtual HRESULT GetOption(const char* feature, const char** option);
  // The option a feature has in `devmode` (whole DEVMODE of `size` bytes).
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option);
  // Changes the device font that replaces a TrueType font. Core-driver model.
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont);
  // Stores bytes as the value of a feature. Plug-in model.
  virtual HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size);
  // Sets the current option of one feature; `result` (may be null) gets the
  // core driver's conflict result.
  virtual HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result);
  // Sets one feature's option inside `devmode`. Plug-in and public models.
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                     DWORD* result);
  // The core helpers' SetOptions: `count` pairs into `devmode` (null: the
  // current settings), resolving conflicts when `resolve` is set.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result);
  // Attribute answers: data type, data and size of an attribute of a feature
  // node, a feature, the whole model, an option of a feature node, or an
  // option of a feature.
  virtual HRESULT GetFeatureNodeAttribute(DescriptionNodeRef feature, const char* attribute, DWORD* type,
                                          const void** data, DWORD* size);
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                                      DWORD* size);
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size);
  virtual HRESULT GetOptionNodeAttribute(DescriptionNodeRef feature, const char* option, const char* attribute,
                                         DWORD* type, const void** data, DWORD* size);
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const void** data, DWORD* size);
  // Binds `node` to the description node that holds `keyword`: at the top
  // level, under a feature node or feature, or under an option. Plug-in
  // model; E_FAIL here.
  virtual HRESULT GetGlobalAttributeNode(const char* keyword, CDDAttribute& node);
  virtual HRESULT GetFeatureNodeAttributeNode(DescriptionNodeRef feature, const char* keyword, CDDAttribute& node);
  virtual HRESULT GetFeatureAttributeNode(const char* feature, const char* keyword, CDDAttribute& node);
  virtual HRESULT GetOptionNodeAttributeNode(DescriptionNodeRef feature, const char* option, const char* keyword,
                                             CDDAttribute& node);
  virtual HRESULT GetOptionAttributeNode(const char* feature, const char* option, const char* keyword,
                                         CDDAttribute& node);
  // Writes or reads the stored settings of a settings type (0 to 6).
  // Plug-in model; here nothing happens and the answer is false.
  virtual bool SaveSettings(HANDLE printer, int32_t settingsType);
  virtual bool LoadSettings(HANDLE printer, int32_t settingsType);
  // Re-points the model at a new public DEVMODE (public model), private
  // section (plug-in model) or core helper (PPD, GPD model). Borrowed.
  virtual void SetPublicDevmode(DEVMODEW* devmode);
  virtual void AttachPrivateDevmode(PluginDevmodeHeader* section);
  virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper);
  virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper);
  // Keeps or applies the model's values under a favorite's name in the
  // printer's per-user key. Core-driver and public models.
  virtual void SaveFavorite(HANDLE printer, std::u16string favoriteName);
  virtual void LoadFavorite(HANDLE printer, std::u16string favoriteName);
  // The device-font keywords. Plug-in model; E_FAIL here.
  virtual HRESULT EnumDeviceFonts(const char*** fonts, DWORD* count);
  // An attribute of a device font, and the node that holds a keyword of it.
  // Plug-in model; E_FAIL here.
  virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const void** data,
                                         DWORD* size);
  virtual HRESULT GetDeviceFontAttributeNode(const char* font, const char* keyword, CDDAttribute& node);
  // The state that settings store `storageKind` (0 to 8) keeps for a
  // feature: 0 loaded without a value source, 1 loaded, 2 changed, 3 not
  // loaded. Plug-in model; 3 here.
  virtual int32_t GetStoreState(int32_t storageKind, const std::string& feature);

 protected:
  CDeviceModel() = default;
};

// Base of the feature data caches that lite feature access keeps.
class CFeatureDataCache {
 public:
  virtual ~CFeatureDataCache();
};

// The models of one device-model manager, by kind. Owns every model it holds.
class CDeviceModelContainer {
 public:
  CDeviceModelContainer() = default;
  CDeviceModelContainer(const CDeviceModelContainer&) = delete;
  CDeviceModelContainer& operator=(const CDeviceModelContainer&) = delete;
  // Destroys every model (DeleteAllModels).
  ~CDeviceModelContainer();

  // Destroys every model and empties the container. IsUnidrv keeps its value.
  void DeleteAllModels();

  // Model creation and re-pointing; defined beside the model classes they
  // create.
  // Kind 1 as a CDeviceModel_Gpd over `helper` (IsUnidrv becomes true), or
  // as a CDeviceModel_Ppd (IsUnidrv becomes false); nothing when kind 1
  // exists already: the first core helper fixes the class of kind 1.
  void CreateGpdModel(IPrintCoreHelperUni* helper);
  void CreatePpdModel(IPrintCoreHelperPS* helper);
  // Kind 0 over the description when absent; then, in every case, hands the
  // private section to it and answers that result.
  HRESULT CreatePlugInModel(CDeviceDescription_PlugIn* description, PluginDevmodeHeader* section,
                            HANDLE printer);
  // Kind 2 over the public DEVMODE when absent.
  void CreatePublicModel(DEVMODEW* devmode);

  // The model of `kind`; null when there is none (never created, deleted,
  // or its allocation failed). The container keeps ownership.
  CDeviceModel* GetModel(int32_t kind) const;

  // Stores `model` under `kind` and takes it over (true). When `kind` holds
  // a model already, or `model` is null, nothing is stored and `model` stays
  // with the caller (false).
  bool AddModel(int32_t kind, std::unique_ptr<CDeviceModel>&& model);

  // True when kind 1 was created as the GPD model (Unidrv core driver);
  // false for the PPD model and before any core-driver model was created.
  bool IsUnidrv() const { return m_unidrv; }

  // Passes a new public DEVMODE or core helper to the model concerned
  // (SetPublicDevmode, SetCoreHelperPS, SetCoreHelperUni), creating it when
  // absent; defined beside the model classes.
  HRESULT SetPublicDevmode(DEVMODEW* devmode);
  // Hands a new private section (null too) to the plug-in model's
  // AttachPrivateDevmode; nothing without a plug-in model.
  void SetPluginDevmode(PluginDevmodeHeader* section);
  void SetCoreHelperPS(IPrintCoreHelperPS* helper);
  void SetCoreHelperUni(IPrintCoreHelperUni* helper);

 private:
  std::map<int32_t, std::unique_ptr<CDeviceModel>> m_models;
  bool m_unidrv = false;
};

}  // namespace Kppf
