// CDeviceModel_PlugIn: model kind 0, the plug-in's own features (the
// `*Feature:` entries of the device description).
//
// Structure and attributes come from the process-wide description; current
// values come from the model's own CPrinterDriverSettings, which keeps each
// value in the store its storage kind names. On top of the raw description
// the model resolves string references, answers a few PageSize attributes
// with fixed values and keeps computed answers in its attribute cache.
//
// Attribute answers are (type, data, size) with the EATTRIBUTE_DATATYPE
// codes; narrow texts are UTF-8 with the size counting the NUL, wide texts
// UTF-16 with the size in bytes counting the NUL. Lengths are micrometres.
//
// String references: a value that contains "RESDLL.StringRes." is
// "RESDLL.<option>.<number>": <option> is an option of the top-level
// pseudo-feature "RESDLL" whose first "*Name:" is the module list, and
// <number> the string id in those modules. Other values are used as
// written (a reference through any other RESDLL option stays literal text).
//
// Ownership. Every pointer handed out through `const void**` / `const
// char**` (description texts, cached blocks, interned texts, the constant
// texts and bytes) belongs to the model and stays valid until the model is
// destroyed. The operations that build a new block (GetNodeAttributeW and
// the text, display-name and bitmap reads built on it) hand it to the
// caller as a ModelBlock, which frees it.
//
// Cache keys: "*%*" feature "*%*" option "*%*" attribute "*%*", an absent
// part empty (a device-font keyword takes the feature's place). Resolved
// narrow strings are cached under the reference text itself.
//
// No lock of its own (the description guards itself); one owner thread at
// a time.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/model/data_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/device_model.h"

namespace Kppf {

class CPrinterDriverSettings;

// A block the model built for its caller (text, bitmap answer); new[]-made.
using ModelBlock = std::unique_ptr<BYTE[]>;

class CDeviceModel_PlugIn : public CDeviceModel {
 public:
  // Keeps `description` (not owned), creates the settings over the
  // description, printer and private section (both borrowed) and a resource
  // handler for the description's base folder. A null description throws
  // std::invalid_argument("CDeviceModel_PlugIn").
  CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, PluginDevmodeHeader* section, HANDLE printer);
  // Releases the interned texts and the cache with its blocks, then the
  // resource handler and the settings.
  ~CDeviceModel_PlugIn() override;

  // ---- The model interface.

  // The top-level `*Feature:` nodes, appended in description order. S_OK.
  HRESULT EnumFeatureNodes(std::vector<DescriptionNodeRef>& nodes) override;
  // The top-level `*Feature:` values (array owned by the description).
  // E_INVALIDARG without list or count; E_FAIL when the query fails.
  HRESULT EnumFeatures(const char*** features, DWORD* count) override;
  // The `*Option:` values under the node. E_FAIL without list or count.
  HRESULT EnumOptionsOfNode(DescriptionNodeRef feature, const char*** options, DWORD* count) override;
  // EnumOptionsOfNode of the feature; E_FAIL without a name or when the
  // description has no such feature.
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override;
  // The settings' GetBinaryOption / SetBinaryOption.
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override;
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override;
  // The settings' GetOption without a DEVMODE, or with the given one.
  HRESULT GetOption(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  // The settings' SetOption of `pair` (without a DEVMODE, or into the
  // given one); on success `*result` (when given) becomes 0. E_FAIL
  // without a pair.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                             DWORD* result) override;
  // Only one pair is ever stored: E_FAIL when `resolve` is set with a count
  // other than 1, and E_FAIL without pairs; otherwise the first pair goes
  // to the settings (with the DEVMODE, null for the current settings) and,
  // on success, `*result` becomes 0 and `*written` 1 (each when given).
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;

  // An attribute of a feature node. E_FAIL when a pointer is null.
  // "DisplayName" -> GetFeatureDisplayName, "DefaultOption" ->
  // GetDefaultOption, "*Bitmap:" -> GetFeatureBitmap, any other name ->
  // GetNodeAttribute with the name as the keyword ("*InputType:").
  HRESULT GetFeatureNodeAttribute(DescriptionNodeRef feature, const char* attribute, DWORD* type,
                                  const void** data, DWORD* size) override;
  // GetFeatureNodeAttribute of the named feature; E_FAIL without a name or
  // when there is no such feature.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override;
  // E_FAIL when a pointer is null. "ColorDevice" -> GetNodeBool of
  // "*ColorDevice:", "Product" -> GetNodeBinary of "*Product:", both at the
  // top level; any other name -> GetNodeAttribute at the top level with the
  // name as given.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  // An attribute of an option of a feature node. E_FAIL when a pointer is
  // null. In order: options of "WaterMarkDefaultList" ->
  // GetWatermarkListOptionAttribute; "DisplayName" -> GetOptionDisplayName;
  // "PageSize": the fixed answers (CustomPageSize: "ImageableArea",
  // "PaperDimension"; any other option: "HWMargins", "MaxMediaHeight",
  // "MaxMediaWidth"); other features: "*Bitmap:"/"*Icon:" ->
  // GetOptionBitmap, "*rcRegisterNameID:" -> GetOptionRegisterName;
  // otherwise GetNodeAttribute of the option node (its search's failure is
  // returned).
  HRESULT GetOptionNodeAttribute(DescriptionNodeRef feature, const char* option, const char* attribute,
                                 DWORD* type, const void** data, DWORD* size) override;
  // GetOptionNodeAttribute of the named feature; E_FAIL when a pointer is
  // null or there is no such feature.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override;

  // `node` bound to the first child with `keyword` of the top level, of a
  // feature node, of a feature, of an option. E_FAIL without a keyword (and
  // without a feature or option name where one is taken); a failed feature
  // or option search is returned; then GetChildAttribute.
  HRESULT GetGlobalAttributeNode(const char* keyword, CDDAttribute& node) override;
  HRESULT GetFeatureNodeAttributeNode(DescriptionNodeRef feature, const char* keyword, CDDAttribute& node) override;
  HRESULT GetFeatureAttributeNode(const char* feature, const char* keyword, CDDAttribute& node) override;
  HRESULT GetOptionNodeAttributeNode(DescriptionNodeRef feature, const char* option, const char* keyword,
                                     CDDAttribute& node) override;
  HRESULT GetOptionAttributeNode(const char* feature, const char* option, const char* keyword,
                                 CDDAttribute& node) override;

  // The settings' operations of the same name.
  bool SaveSettings(HANDLE printer, int32_t settingsType) override;
  bool LoadSettings(HANDLE printer, int32_t settingsType) override;
  void AttachPrivateDevmode(PluginDevmodeHeader* section) override;

  // The top-level `*DeviceFont:` values. E_INVALIDARG without list or
  // count; E_FAIL when the query fails.
  HRESULT EnumDeviceFonts(const char*** fonts, DWORD* count) override;
  // E_FAIL when a pointer is null. "DisplayName": the font's display name
  // (cached under (font, none, "DisplayName"); "unknown", not cached, when
  // it has none); any other attribute: GetNodeAttribute of the font's
  // entry (a failed search is returned).
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const void** data,
                                 DWORD* size) override;
  // E_FAIL without font or keyword; the font's entry, then GetChildAttribute.
  HRESULT GetDeviceFontAttributeNode(const char* font, const char* keyword, CDDAttribute& node) override;
  // The settings' GetFeatureState (3 for an index outside 0..8).
  int32_t GetStoreState(int32_t storageKind, const std::string& feature) override;

  // ---- Operations of this model.

  // Options of "WaterMarkDefaultList": find the option (its failure is
  // returned); "*Name:", "*Text:", "*Bitmap:" and "*FontFaceName:" answer
  // the cached wide text (type 6) or GetNodeAttributeW of the option,
  // cached on success; any other attribute GetNodeAttribute of the option.
  HRESULT GetWatermarkListOptionAttribute(DescriptionNodeRef feature, const char* option, const char* attribute,
                                          DWORD* type, const void** data, DWORD* size);
  // GetNodeAttribute of `attribute` at the top level.
  HRESULT GetGlobalText(const char* attribute, const char** text, DWORD* size);
  // GetNodeAttributeW / GetNodeAttribute of `attribute` under `node` (null:
  // the top level).
  HRESULT GetNodeTextW(const DescriptionNodeRef* node, const char* attribute, ModelBlock& text, DWORD* size);
  HRESULT GetNodeText(const DescriptionNodeRef* node, const char* attribute, const char** text, DWORD* size);
  // The same under an option of a feature node (a failed option search is
  // returned).
  HRESULT GetOptionNodeTextW(DescriptionNodeRef feature, const char* option, const char* attribute,
                             ModelBlock& text, DWORD* size);
  HRESULT GetOptionNodeText(DescriptionNodeRef feature, const char* option, const char* attribute,
                            const char** text, DWORD* size);
  // GetNodeAttribute of `attribute` under an option of a named feature.
  HRESULT GetOptionText(const char* feature, const char* option, const char* attribute, const char** text,
                        DWORD* size);
  // GetNodeAttribute; on success a boolean (type 1, size 1) pointing to a
  // constant byte: 0 when the text is exactly "FALSE" or "False", else 1.
  HRESULT GetNodeBool(const DescriptionNodeRef* node, const char* attribute, DWORD* type, const void** data,
                      DWORD* size);
  // GetNodeAttribute; on success type 7 and the size without the NUL.
  HRESULT GetNodeBinary(const DescriptionNodeRef* node, const char* attribute, DWORD* type, const void** data,
                        DWORD* size);
  // Display names, type 6, S_OK. Cached under (feature, none, "DisplayName")
  // or (feature, option, "DisplayName"); otherwise read
  // (ReadFeatureDisplayName / ReadOptionDisplayName) and cached. Without a
  // name the answer is the constant "unknown" (size 16), not cached; an
  // option of a feature whose "*InputType:" is "Integer" answers its own
  // keyword instead (interned, not cached).
  HRESULT GetFeatureDisplayName(DescriptionNodeRef feature, DWORD* type, const void** data, DWORD* size);
  HRESULT GetOptionDisplayName(DescriptionNodeRef feature, const char* option, DWORD* type, const void** data,
                               DWORD* size);
  // The option's "*rcRegisterNameID:" text as wide text, cached under
  // (feature, option, "*rcRegisterNameID:"); "unknown" when it has none.
  HRESULT GetOptionRegisterName(DescriptionNodeRef feature, const char* option, DWORD* type, const void** data,
                                DWORD* size);
  // "*DefaultOption:" of the feature node, or its first "*Option:" keyword
  // when it has none (type 5).
  HRESULT GetDefaultOption(DescriptionNodeRef feature, DWORD* type, const void** data, DWORD* size);
  // Fixed answers, whatever the description says; each cached under
  // (feature, option, attribute) on first use:
  //   ImageableArea  rectangle {0, 0, 210000, 297000} (type 9, 16 bytes)
  //   PaperDimension size {210000, 297000}            (type 8, 8 bytes)
  //   HWMargins      rectangle {0, 0, 210000, 297000} (type 9, 16 bytes)
  //   MaxMediaHeight 1116000                          (type 4, 4 bytes)
  //   MaxMediaWidth  840000                           (type 4, 4 bytes)
  HRESULT GetCustomPageImageableArea(const char* feature, const char* option, DWORD* type, const void** data,
                                     DWORD* size);
  HRESULT GetCustomPagePaperDimension(const char* feature, const char* option, DWORD* type, const void** data,
                                      DWORD* size);
  HRESULT GetHWMargins(const char* feature, const char* option, DWORD* type, const void** data, DWORD* size);
  HRESULT GetMaxMediaHeight(const char* feature, const char* option, DWORD* type, const void** data, DWORD* size);
  HRESULT GetMaxMediaWidth(const char* feature, const char* option, DWORD* type, const void** data, DWORD* size);
  // ResolveFeatureBitmap / ResolveOptionBitmap, cached under (feature,
  // none, "*Bitmap:") or (feature, option, attribute).
  HRESULT GetFeatureBitmap(DescriptionNodeRef feature, DWORD* type, const void** data, DWORD* size);
  HRESULT GetOptionBitmap(DescriptionNodeRef feature, const char* option, const char* attribute, DWORD* type,
                          const void** data, DWORD* size);
  // `out` bound to the first child of `node` (null: the top level) with
  // `keyword`. E_FAIL without keyword, E_INVALIDARG for an empty one; the
  // search's failure is returned.
  HRESULT GetChildAttribute(const DescriptionNodeRef* node, const char* keyword, CDDAttribute& out);
  // The value of the first child of `node` (null: the top level) with
  // `keyword`, as a new wide block for the caller: type 6 (when `type` is
  // given), size (characters + 1) * 2. E_FAIL without keyword, data or
  // size, E_INVALIDARG for an empty keyword, the search's failure; a string
  // reference that cannot be read or loaded: E_FAIL.
  HRESULT GetNodeAttributeW(const DescriptionNodeRef* node, const char* keyword, DWORD* type, ModelBlock& data,
                            DWORD* size);
  // The same as narrow text owned by the model: type 5, size with the NUL.
  // A plain value points into the description; a resolved reference is a
  // cache block.
  HRESULT GetNodeAttribute(const DescriptionNodeRef* node, const char* keyword, DWORD* type, const void** data,
                           DWORD* size);
  // "*rcNameID:" as wide text, else "*Name:" (type 6), for a feature node,
  // an option of one, or a device font; for the caller.
  HRESULT ReadFeatureDisplayName(const DescriptionNodeRef* node, DWORD* type, ModelBlock& data, DWORD* size);
  HRESULT ReadOptionDisplayName(DescriptionNodeRef feature, const char* option, DWORD* type, ModelBlock& data,
                                DWORD* size);
  // The option's "*rcRegisterNameID:" as wide text (type 6), for the caller.
  HRESULT ReadOptionRegisterName(DescriptionNodeRef feature, const char* option, DWORD* type, ModelBlock& data,
                                 DWORD* size);
  // A "*Bitmap:" value (of the feature node, or the option's `attribute`)
  // "A.B.C" names the option B of feature A, whose "*Name:" is the module;
  // the answer is the narrow text "<module>=C" for the caller (type 5, size
  // with the NUL). E_FAIL when the value, its two dots or the name are
  // missing.
  HRESULT ResolveFeatureBitmap(const DescriptionNodeRef* node, DWORD* type, ModelBlock& data, DWORD* size);
  HRESULT ResolveOptionBitmap(DescriptionNodeRef feature, const char* option, const char* attribute, DWORD* type,
                              ModelBlock& data, DWORD* size);
  // "*" + name + ":"; empty for null.
  static std::string MakeKeyword(const char* name);
  // "*%*" feature "*%*" option "*%*" attribute "*%*"; null parts are empty.
  static std::string MakeCacheKey(const char* feature, const char* option, const char* attribute);
  // A text holding "RESDLL.<option>.<number>": the module list (first
  // "*Name:" of that option of the top-level feature "RESDLL", empty when
  // it has none) and the number. False when a part is missing, the number
  // is not an unsigned decimal, or the feature or option does not exist;
  // the outputs are then unspecified.
  bool ParseResourceReference(const char* text, std::u16string& module, UINT& number);
  // GetNodeAttributeW of `attribute` under the font's `*DeviceFont:` entry
  // (a failed search is returned), for the caller.
  HRESULT GetDeviceFontTextW(const char* font, const char* attribute, ModelBlock& text, DWORD* size);
  HRESULT ReadDeviceFontDisplayName(const char* font, DWORD* type, ModelBlock& data, DWORD* size);
  // The model's copy of `text`: the same pointer for equal texts, valid as
  // long as the model.
  const WCHAR* InternText(const std::u16string& text);

  // The settings (owned by the model).
  CPrinterDriverSettings& Settings() { return *m_settings; }

 private:
  HRESULT FindFeature(const char* feature, DescriptionNodeRef& node);
  HRESULT FindOption(DescriptionNodeRef feature, const char* option, DescriptionNodeRef& node);
  // The feature keyword of a feature node (empty when unreadable).
  std::string FeatureKeyword(DescriptionNodeRef feature);
  // The cached entry under `key`, answered through the out-parameters.
  bool AnswerCached(const std::string& key, DWORD* type, const void** data, DWORD* size) const;
  // Stores the block under `key` and answers it from the cache.
  void CacheAndAnswer(const std::string& key, DWORD blockType, ModelBlock block, DWORD blockSize, DWORD* type,
                      const void** data, DWORD* size);
  // The resolved string of a reference text, or false.
  bool LoadReference(const char* text, std::u16string& string);
  // The answer of a fixed operation: cached, or `bytes` stored first.
  HRESULT FixedAnswer(const char* feature, const char* option, const char* attribute, DWORD fixedType,
                      const void* bytes, DWORD byteCount, DWORD* type, const void** data, DWORD* size);
  HRESULT BitmapAnswer(const char* value, DWORD* type, ModelBlock& data, DWORD* size);

  CDeviceDescription_PlugIn* m_description;  // not owned
  std::unique_ptr<CPrinterDriverSettings> m_settings;
  std::unique_ptr<CResourceHandler> m_resources;
  CDataCache m_cache;
  std::set<std::u16string> m_interned;  // nodes keep their address
};

}  // namespace Kppf
