// Feature objects: one per feature keyword, owned by the device-model
// manager, which forwards every feature-level question to the object
// registered under the exact keyword.
//
// A feature never reads a settings store itself; it asks the models of the
// manager's container: kind 0 the plug-in model, kind 1 the core driver's
// GPD/PPD model, kind 2 the public-DEVMODE model. On the way it applies
//   - the customisation of its default ("*CustomizeFlag:",
//     "*CustomizedDefault:"), read once by the CFeature constructor;
//   - the option filter of the constraint macro "@CM_" + feature name;
//   - for plug-in features, the mirroring of a core-driver feature named by
//     "*GPDKeywordMap:" (Unidrv) or "*PPDKeywordMap:" (PostScript).
//
// Results: S_OK, S_FALSE (a fixed feature refuses a different option
// without error), E_FAIL. Attribute answers are (type, value, size) with the
// EATTRIBUTE_DATATYPE codes; the value points into storage of the answering
// object (this feature, a model or the description) and stays valid while
// that object lives; text sizes count the NUL. Option names are NUL-
// terminated narrow strings, compared byte-wise. Option arrays handed out
// belong to the feature (their names to the model that listed them).
//
// No lock: a feature is used only through its manager, by one thread at a
// time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/model/dd_attribute.h"
#include "framework/model/device_description_plugin.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/device_model.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {

// Feature types answered by GetFeatureType.
constexpr DWORD kFeatureTypeUnknown = 0;
constexpr DWORD kFeatureTypeDocument = 1;
constexpr DWORD kFeatureTypePrinter = 2;

// Input types answered by GetInputType.
constexpr BYTE kInputTypeInteger = 2;
constexpr BYTE kInputTypePickOne = 6;
constexpr BYTE kInputTypeText = 7;
constexpr BYTE kInputTypeAction = 8;
constexpr BYTE kInputTypeUnknown = 11;

// The customisation of one feature, as the constructor read it.
struct CFeatureCustomizeInfo {
  // Bits parsed from the flag text: 1 "None", 2 default customised, 4 fixed.
  CCustomizeState state;
  // The "*CustomizeFlag:" text as received.
  std::string flagText;
  // The option a customised or fixed feature takes.
  std::string customizedDefault;
};

class CFeature {
 public:
  // Stores the fields (nothing is owned; `name` must outlive the object),
  // sets the default customise-flag text to "None" and reads the
  // customisation (step A below) with this class's own operations: overrides
  // of derived classes take no part in it.
  //
  // Step A: GetFeatureAttribute("*CustomizeFlag:") (bits still 0, so "None"
  // unless the manager reports a customised build and the description has
  // the attribute); a negative result leaves the bits 0. The text is kept and
  // parsed. With bit 2: GetFeatureAttribute("*CustomizedDefault:") (else the
  // description's DefaultOption); on success its type and size are kept, and
  // when ReadFeatureAttribute("*Security:") answers S_OK with "Encrypt" the
  // text is decoded with DecodeSecureValue before it is kept as the
  // customised default.
  CFeature(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name, DWORD modelKind,
           bool needOptionUpdate);
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  virtual ~CFeature();

  // ---- Operations the manager calls.

  // The option list: built on first use from EnumOptionsFromModel filtered
  // by CollectAllowedOptions (E_FAIL when either fails), then kept while it
  // is non-empty; an empty list is rebuilt at the next call. Answers the
  // array (owned by the feature) and its length (0 when empty) with S_OK.
  // `flags` is not read here.
  virtual HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags);
  // ReadBinaryValue (not affected by the customisation).
  virtual HRESULT GetBinaryValue(BYTE* buffer, DWORD* size);
  // ReadOption; a fixed feature answers its customised default with S_OK
  // when that read did not fail (a negative result is returned unchanged).
  virtual HRESULT GetOption(const char** option);
  // As GetOption over ReadOptionFromDevmode.
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  // WriteOptions; a fixed feature compares the option of the first pair with
  // its customised default: different gives S_FALSE with nothing written.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result);
  // WriteBinaryValue; E_FAIL for a fixed feature.
  virtual HRESULT SetBinaryValue(const BYTE* data, DWORD size);
  // WriteOption; a fixed feature answers S_FALSE for an option other than
  // its customised default and writes nothing.
  virtual HRESULT SetOption(const char* option, DWORD* result);
  // An attribute with the customisation applied:
  //  - "DefaultOption" of a feature with a customised default: that default
  //    with the kept type and size;
  //  - "*CustomizeFlag:": the flag text when any bit is set, "None" when no
  //    bit is set and the driver is not a customised build (kADT_ASCII,
  //    size length + 1); otherwise looked up, and "None" when that fails;
  //  - "*FactoryDefault:" is looked up as "DefaultOption" (the description's
  //    default, never the customised one);
  //  - "*CustomizedDefault:" that cannot be read falls back to
  //    ReadFeatureAttribute("DefaultOption");
  //  - any other name: ReadFeatureAttribute as it answers.
  virtual HRESULT GetFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size);
  // The description node of the feature's sub-entry `keyword`. E_FAIL here.
  virtual HRESULT GetFeatureAttributeNode(const char* keyword, CDDAttribute& node);
  // The model of the feature's kind answers for (name, option, attribute);
  // E_FAIL without that model.
  virtual HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                                     DWORD* size);
  // The description node of the option's sub-entry `keyword`. E_FAIL here.
  virtual HRESULT GetOptionAttributeNode(const char* option, const char* keyword, CDDAttribute& node);
  // kFeatureTypeUnknown here.
  virtual DWORD GetFeatureType();
  // kInputTypeUnknown here.
  virtual BYTE GetInputType();
  // The feature keyword given at construction.
  virtual const char* GetName();

  // ---- Uncustomised working operations that derived classes override.

  // "NeedOptionUpdate": GetNeedOptionUpdate. Any other name: the model of
  // the feature's kind answers its feature attribute; E_FAIL without it.
  virtual HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size);
  // E_FAIL here.
  virtual HRESULT ReadBinaryValue(BYTE* buffer, DWORD* size);
  // The models are asked in the order 0, 1, 2 (whatever the feature's own
  // kind), skipping absent ones, until one answers S_OK; the result is the
  // last model's, E_FAIL when none exists. ReadOption asks GetOption,
  // ReadOptionFromDevmode GetOptionFromDevmode, WriteOptions SetOptions with
  // the arguments unchanged, WriteOption SetOption of (name, option).
  virtual HRESULT ReadOption(const char** option);
  virtual HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  virtual HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, DWORD* written, DWORD* result);
  // E_FAIL here.
  virtual HRESULT WriteBinaryValue(const BYTE* data, DWORD size);
  virtual HRESULT WriteOption(const char* option, DWORD* result);

  // ---- Helpers of this class and its derived classes.

  // kADT_BOOL, a pointer to the NeedOptionUpdate byte, size 1; S_OK.
  virtual HRESULT GetNeedOptionUpdate(DWORD* type, const void** value, DWORD* size);
  // ReadFeatureAttribute with type and size discarded; the text belongs to
  // the answering object.
  virtual HRESULT GetAttributeText(const char* attribute, const char** value);
  // The model of the feature's kind lists the options of the feature name;
  // E_FAIL without that model.
  virtual HRESULT EnumOptionsFromModel(const char*** options, DWORD* count);
  // Evaluates "@CM_" + `name` for an empty feature context; when the engine
  // answers, removes from `options` (keeping the order of the rest) every
  // entry that the macro's list lacks; otherwise leaves `options` as is.
  virtual void FilterOptionsByMacro(const char* name, std::vector<const char*>& options);
  // `out` is emptied, then receives, in the given order, the names that the
  // list of "@CM_" + this feature's name holds, or every name when the macro
  // cannot be evaluated. S_OK.
  virtual HRESULT CollectAllowedOptions(const char* const* names, DWORD count, std::vector<const char*>& out);
  // True when the public-DEVMODE model (kind 2) answers S_OK for "DMFields"
  // in `devmode` and that decimal value ANDed with `mask` is not zero; false
  // otherwise, also without that model.
  virtual bool IsDmFieldSet(const DEVMODEW* devmode, DWORD size, DWORD mask);

  // ---- Accessors (not virtual).
  const CFeatureCustomizeInfo& CustomizeInfo() const { return m_customize; }
  bool IsFixed() const { return m_customize.state.IsNotChangeable(); }
  bool HasCustomizedDefault() const { return m_customize.state.IsDefaultCustomized(); }
  DWORD ModelKind() const { return m_modelKind; }

 protected:
  // The model of `kind` in the container, or null.
  CDeviceModel* Model(int32_t kind) const;

  CDeviceModelContainer* m_models;
  const char* m_name;
  DWORD m_modelKind;
  IFeatureOwner* m_manager;
  std::vector<const char*> m_options;
  BYTE m_needOptionUpdate;
  CFeatureCustomizeInfo m_customize;
  DWORD m_customizedDefaultType = 0;
  DWORD m_customizedDefaultSize = 0;
  std::string m_defaultFlagText;

 private:
  void ReadCustomizeInfo();
};

// A feature of the core driver's GPD/PPD (model kind 1, NeedOptionUpdate
// false).
class CFeature_GpdPpd : public CFeature {
 public:
  CFeature_GpdPpd(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name);
  ~CFeature_GpdPpd() override;

  // kFeatureTypePrinter when the attribute "OpenGroupType" is
  // "InstallableOptions", else kFeatureTypeDocument.
  DWORD GetFeatureType() override;
  // Always kInputTypePickOne.
  BYTE GetInputType() override;
};

// A feature of the plug-in's own description (model kind 0). A feature
// whose core keyword is not empty is "mirrored": it stands for the core
// driver's feature of that keyword, with its options mapped through the
// option map.
class CFeature_PlugIn : public CFeature {
 public:
  // Builds the CFeature part with kind 0, copies `node`, then reads the core
  // keyword: the feature node's "*GPDKeywordMap:" when the container's
  // core-driver model is the Unidrv one, else "*PPDKeywordMap:". A non-empty
  // core keyword is followed by ReadKeywordMap.
  CFeature_PlugIn(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                  const DescriptionNodeRef& node, bool needOptionUpdate);
  ~CFeature_PlugIn() override;

  // Mirrored: EnumMappedOptions, else EnumOwnOptions.
  HRESULT EnumOptionsFromModel(const char*** options, DWORD* count) override;
  // The plug-in model answers the option's attribute under the feature node;
  // when that is not S_OK and the feature is mirrored, the core-driver model
  // (when present) answers for (core keyword, mapped option). E_FAIL without
  // the plug-in model.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;
  // The plug-in model binds `node` to the sub-entry `keyword` of the feature
  // node, or of the option's node. E_FAIL without the plug-in model.
  HRESULT GetFeatureAttributeNode(const char* keyword, CDDAttribute& node) override;
  HRESULT GetOptionAttributeNode(const char* option, const char* keyword, CDDAttribute& node) override;
  // kFeatureTypePrinter when "*Featuretype:" is "PRINTER_PROPERTY", else
  // kFeatureTypeDocument (also when absent).
  DWORD GetFeatureType() override;
  // From "*InputType:": "PickOne" 6, "Integer" 2, "Text" 7, other texts 6;
  // without it 8 when the feature has "*Action:", else 6.
  BYTE GetInputType() override;
  // "NeedOptionUpdate": GetNeedOptionUpdate; any other name: the plug-in
  // model's attribute of the feature node; E_FAIL without that model.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // The plug-in model's stored bytes of the feature.
  HRESULT ReadBinaryValue(BYTE* buffer, DWORD* size) override;
  // Not mirrored: as CFeature. Mirrored: the core-driver model answers for
  // the core keyword, and an S_OK answer is mapped back to the plug-in
  // option (the first key, in byte order, whose core option equals it; a
  // core option no key maps to stays as it is). E_FAIL without that model.
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // Mirrored: first writes (core keyword, mapped option of the requested or
  // first pair, or that option itself) through the core-driver model
  // (WriteOptions passes that single pair, count 1, other arguments
  // unchanged). Under PostScript that result is final; under Unidrv a result
  // other than S_OK falls back to the CFeature form. Not mirrored: the
  // CFeature form with the requested arguments.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  // The plug-in model stores the bytes as the feature's value.
  HRESULT WriteBinaryValue(const BYTE* data, DWORD size) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // ---- Operations of plug-in features.

  // `core` receives `option`; when the option map holds it, the mapped core
  // option instead, and the answer is true. False otherwise.
  virtual bool MapToCoreOption(const char* option, std::string& core);
  // The core keyword (empty when the feature is not mirrored).
  virtual const char* GetCoreKeyword();
  // Fills the option map from the options under the feature node that carry
  // "*GPDKeywordMap:" (Unidrv core driver of `models`) or "*PPDKeywordMap:";
  // the first value of a key is kept.
  virtual void ReadKeywordMap(CDeviceModelContainer* models);
  // When the own option list is empty: the core driver's options of the
  // core keyword, restricted (when the feature node lists options) to the
  // plug-in options whose mapped core option (their map attribute through
  // GetOptionAttribute, else their own name) the core lists, in plug-in
  // order. E_FAIL when a model is missing or the core list fails.
  virtual HRESULT EnumMappedOptions(const char*** options, DWORD* count);
  // When the own option list is empty: the options under the feature node.
  // E_FAIL when the plug-in model is missing or fails.
  virtual HRESULT EnumOwnOptions(const char*** options, DWORD* count);

  bool IsMirrored() const { return !m_coreKeyword.empty(); }
  DescriptionNodeRef Node() const { return m_node; }

 protected:
  // The plug-in option whose core option is `core` (first key in byte
  // order), or `core` itself.
  const char* MapFromCoreOption(const char* core) const;

  std::map<std::string, std::string> m_optionMap;
  std::string m_coreKeyword;
  std::vector<const char*> m_ownOptions;
  DescriptionNodeRef m_node;
};

}  // namespace Kppf
