// CPreservation: the base of the settings stores. A store keeps the values of
// the plug-in features of one storage kind (the *OEMDataType: value and, for
// "EXTERNAL" and "EXTERNAL_PRINTERDATA", a sub-kind) packed in one flat data
// block that its owner attaches, with one CFeatureOnDevmode per feature.
// Values are loaded lazily, on first access, from the location that the
// store's read mode names (ReadValue of the subclass); Save hands every value
// text to WriteValue with an action code. Subclasses decide what each mode
// reads and each action writes; this class only supplies the locations
// (printer data, the current user's per-printer key, the document-properties
// INI file, the description default).
//
// Feature names and value texts are narrow UTF-8 text; the location
// operations (ReadIniValue ... WritePrinterDataValue) take and give UTF-16.
// A store is used by one thread at a time and takes no lock; attribute
// lookups go through the process-wide CAttributeCache_Singleton.
//
// Secret values (features whose *Security: is "Encrypt") are protected at
// rest: Save hands WriteValue the text form of ProtectSecureText, and a
// lazy load takes back that form, or the older scrambled form
// (DecodeSecureValue) of values written before.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "compat/win_types.h"
#include "framework/model/device_description_plugin.h"
#include "framework/settings/feature_on_devmode.h"

namespace Kppf {

// Read modes and save actions as the owner passes them (the stores that know
// a code say what it means there).
constexpr int32_t kLocationPrinterData = 0;
constexpr int32_t kLocationUser = 1;
constexpr int32_t kLocationFavorite = 2;
constexpr int32_t kLocationIniFile = 4;
constexpr int32_t kLocationDeviceSettings = 6;
constexpr int32_t kLocationNone = 7;

// Feature value states (GetFeatureState).
constexpr int32_t kStateFromDefault = 0;  // loaded while the value-source marker was 0
constexpr int32_t kStateLoaded = 1;       // loaded from a store location
constexpr int32_t kStateChanged = 2;      // set through SetOption
constexpr int32_t kStateNotLoaded = 3;    // not loaded, or no such feature

// The data size of a store before its feature table is built.
constexpr DWORD kInitialStoreDataSize = 65536;

// Named values that the owner fills.
inline constexpr char16_t kNamedSettingName[] = u"SettingName";
inline constexpr char16_t kNamedDocPropFileName[] = u"DocPropFileName";
inline constexpr char16_t kNamedPrinterPreference[] = u"PrinterPreference";

// The printer-data value that holds the description identifier for which the
// stores' "FeatureDataCache_" values were written (REG_BINARY, 4 bytes).
inline constexpr char16_t kFeatureDataCacheIdName[] = u"FeatureDataCache_ID";

// Text form at rest of a secret value:
//   "KPDP1:" followed by the Base64 of the CryptProtectData blob of the
//   value's UTF-8 bytes (no NUL), made with machine scope
//   (CRYPTPROTECT_LOCAL_MACHINE) when `machineScope` is set, else with the
//   current user's; description "Kppf secure value", no entropy.
// The empty text stays empty. Empty as well when protection fails.
inline constexpr char kProtectedTextPrefix[] = "KPDP1:";
std::string ProtectSecureText(const std::string& text, bool machineScope);
// The reverse. Text with the prefix is unprotected (false when that fails:
// changed, another machine or user, not Base64); text without it is not a
// protected form and gives false with `text` untouched.
bool UnprotectSecureText(const std::string& stored, std::string& text);
// A stored secret in clear text for the store: the protected form, else the
// older scrambled form (DecodeSecureValue). Empty when neither reads.
std::string RevealSecureText(const std::string& stored);

class CPreservation {
 public:
  // Empty: read mode 7, marker 3, data size 65536, save type 7.
  CPreservation();
  CPreservation(const CPreservation&) = delete;
  CPreservation& operator=(const CPreservation&) = delete;
  // Clear, then the named values and the table go.
  virtual ~CPreservation();

  // Stores the printer handle (not owned).
  virtual void SetPrinter(HANDLE printer);
  // Builds the feature table for `kind` (an *OEMDataType: value) with the
  // optional sub-kinds (null when not needed). A store without description
  // takes this one (data size 0). The records come from the printer-data
  // cache value (GetCacheValueName) when "FeatureDataCache_ID" equals the
  // description's source hash and the cached records are sound for this
  // description (every node index names a record of the expected keyword and
  // name, the layout is contiguous and fits kMaxFeatureDataSize); otherwise
  // they are built (BuildFeatureRecords) and, with `writeCache`, a name and
  // at least one record, written as that value (failure ignored). False when
  // the records can be neither had nor built.
  virtual bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* kind,
                          const char* featureType, const char* featureProperty, bool writeCache);
  // One feature value object per record (PickOne or any); a name already in
  // the table keeps its first object. False for null records with a count.
  virtual bool CreateDevmodeFeatures(const FeatureDataRecord* records, DWORD count);
  // The top-level "*Feature:" nodes of this store's kind, in description
  // order: *OEMDataType: equals `kind`; with a feature type, *Featuretype:
  // equals it (missing counts as "DOC_PROPERTY"); with a feature property,
  // *FeatureProperty: equals it (missing counts as "DEVICE_OPTIONS"); unless
  // the kind is "TEMPORARY", no *PPDKeywordMap: (PostScript core) or
  // *GPDKeywordMap: (Unidrv core). `nodes` is replaced. False when the
  // features cannot be enumerated.
  virtual bool SelectFeatureNodes(CDeviceDescription_PlugIn* description, const char* kind, const char* featureType,
                                  const char* featureProperty, std::list<DescriptionNodeRef>& nodes);
  // Node index, then FillDataType, FillInputType, FillSecurity,
  // FillDefaultOption, FillDMOrder; false (feature left out) when a step is.
  virtual bool FillFeatureRecord(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // Data type code, unit size and count from GetDataTypeText; false for an
  // unknown type or a size above kMaxFeatureDataSize.
  virtual bool FillDataType(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // PickOne flag: *InputType: is exactly "PickOne".
  virtual bool FillInputType(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // Encrypt flag: *Security: is exactly "Encrypt".
  virtual bool FillSecurity(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // The first *DefaultOption: child, else the first *Option: child; false
  // with neither.
  virtual bool FillDefaultOption(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // The first *DMOrder: child, else 0. Always true.
  virtual bool FillDMOrder(const DescriptionNodeRef& node, FeatureDataRecord& record);
  // "FeatureDataCache_Devmode" ... "FeatureDataCache_UserDeviceCommunication"
  // for the nine kinds (exact comparisons), null for any other.
  virtual const char16_t* GetCacheValueName(const char* kind, const char* featureType, const char* featureProperty);
  // SelectFeatureNodes, FillFeatureRecord for each, SortRecords,
  // AssignOffsets (into the data size). `records` is replaced.
  virtual bool BuildFeatureRecords(CDeviceDescription_PlugIn* description, const char* kind,
                                   const char* featureType, const char* featureProperty,
                                   std::vector<FeatureDataRecord>& records);
  // A mode other than the current one, or 2 (favorite), resets every value
  // to state 3 first; then it becomes the read mode.
  virtual void SetMode(int32_t mode);
  // Deletes the feature value objects and forgets the description; true when
  // a description was set.
  virtual bool Clear();
  virtual DWORD GetDataSize();
  // The data block (not owned; must hold the data size). False, nothing
  // attached, for null or a block smaller than the data size.
  virtual bool AttachBuffer(BYTE* buffer, DWORD size);
  // Sets a value (state 2). A null buffer means the attached block; a given
  // buffer holds at least the data size. 0 or E_FAIL.
  virtual HRESULT SetOption(BYTE* buffer, const char* name, const char* text);
  // Reads a value, loading it first when it is in state 3 (a failed load is
  // retried at the next access). The text belongs to the feature value
  // object. 0 or E_FAIL.
  virtual HRESULT GetOption(BYTE* buffer, const char* name, const char** text);
  // SetPrinter; then, for every feature in name order whose value reads,
  // WriteValue (action, name, text); secret values go in their protected
  // form (machine scope for actions 0 and 6, the user's otherwise). Results
  // are not collected.
  virtual void Save(HANDLE printer, int32_t action);
  // SetPrinter, SetMode (mode); subclasses add their steps.
  virtual void Load(HANDLE printer, int32_t mode, int32_t settingsType);
  virtual void SetSaveType(int32_t type);
  virtual int32_t GetSaveType();
  // The feature value's state; 3 when the name is not in the table.
  virtual int32_t GetFeatureState(const char* name);
  // The value-source marker: 3 until a value loaded, 1 after loads from
  // store locations, 0 once a value came from the description default.
  virtual int32_t GetValueSource();
  // The *DataType: words: type name and count, "DWORD" and 1 without the
  // attribute. False when the count word is not an unsigned decimal.
  virtual bool GetDataTypeText(const DescriptionNodeRef& node, std::string& typeName, DWORD& count);
  // The text of the node's first child `keyword`, through the attribute
  // cache; null when there is none.
  virtual const char* GetFeatureAttribute(const DescriptionNodeRef& node, const char* keyword);
  // Sets one value from text in `buffer` (null: the attached block). E_FAIL
  // without value or text or block, or when the value refuses the text.
  virtual HRESULT SetValueText(BYTE* buffer, CFeatureOnDevmode* value, const char* text);
  // Every feature value back to state 3.
  virtual void ResetFeatures();
  // Subclass: writes one value to the location of `action`. Base: false.
  virtual bool WriteValue(int32_t action, const std::string& name, const std::string& text);
  // Subclass: reads one value from the location of `mode`. Base: false.
  virtual bool ReadValue(int32_t mode, const std::string& name, std::string& text);
  // ReadIniValue.
  virtual bool ReadIniValueAlias(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The value under key WideToHex4(name) of `section` of the INI file named
  // by the named value "DocPropFileName" (file present and not empty); a
  // text "NoData" counts as missing; decoded from hex-4 except for byte
  // arrays (a text that is not whole hex-4 groups counts as missing).
  // Otherwise ReadUserOrPrinterDataValue (section, name), virtually.
  virtual bool ReadIniValue(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The per-user value under `subPath`, else ReadPrinterDataValue.
  virtual bool ReadUserOrPrinterDataValue(const std::u16string& subPath, const std::u16string& name,
                                          std::u16string& text);
  // REG_SZ under the per-printer key + "\" + subPath, else ReadDefaultValue.
  virtual bool ReadUserValue(const std::u16string& subPath, const std::u16string& name, std::u16string& text);
  // REG_SZ under "PrinterDriverData\" + subKey, else ReadDefaultValue.
  virtual bool ReadPrinterDataValue(const std::u16string& subKey, const std::u16string& name, std::u16string& text);
  // The feature's default option text; sets the value-source marker to 0.
  // False when the name is not in the table.
  virtual bool ReadDefaultValue(const std::u16string& name, std::u16string& text);
  // WritePrivateProfileStringW of key WideToHex4(name) with the text (byte
  // arrays) or WideToHex4(text) into the "DocPropFileName" file. False
  // without a path.
  virtual bool WriteIniValue(const std::u16string& section, const std::u16string& name, const std::u16string& text);
  // REG_SZ under the per-printer key + "\" + subPath (key created).
  virtual bool WriteUserValue(const std::u16string& subPath, const std::u16string& name, const std::u16string& text);
  // REG_SZ under "PrinterDriverData\" + subKey.
  virtual bool WritePrinterDataValue(const std::u16string& subKey, const std::u16string& name,
                                     const std::u16string& text);
  // Base: keeps the order (the DEVMODE store sorts by *DMOrder:).
  virtual void SortRecords(std::vector<FeatureDataRecord>& records);
  // Each record's offset := the running size, which grows by unit size x
  // count; no alignment.
  virtual void AssignOffsets(DWORD& dataSize, std::vector<FeatureDataRecord>& records);
  // ReadValue (mode, name); on success the marker becomes 1 unless it is 0,
  // a secret is revealed, the text is set into the attached block and the
  // value's state := the marker. False (state stays 3) when any step fails.
  virtual bool LoadFeatureValue(int32_t mode, const std::string& name, CFeatureOnDevmode* value);

  // Named values (see kNamed*): Set replaces, Get is true when present.
  void SetNamedValue(const std::u16string& name, const std::u16string& text);
  bool GetNamedValue(const std::u16string& name, std::u16string& text) const;
  // The feature value object of `name`, or null.
  CFeatureOnDevmode* FindFeature(const std::string& name);

  // Read access for owners and tests.
  int32_t GetReadMode() const { return m_readMode; }
  HANDLE GetPrinter() const { return m_printer; }
  CDeviceDescription_PlugIn* GetDescription() const { return m_description; }
  size_t FeatureCount() const { return m_features.size(); }
  // The records of the table, in layout order.
  const std::vector<FeatureDataRecord>& Records() const { return m_records; }

 protected:
  // The data area of `buffer` (or the attached block); empty when neither.
  std::span<BYTE> DataArea(BYTE* buffer);
  // True when `records` can stand for this description's features of the
  // store's kind: see Initialize.
  bool CachedRecordsUsable(const std::vector<FeatureDataRecord>& records, const char* kind,
                           const char* featureType, const char* featureProperty);
  // The selection rule of SelectFeatureNodes for one feature node.
  bool FeatureNodeBelongs(const DescriptionNodeRef& node, const char* kind, const char* featureType,
                          const char* featureProperty);
  // The UTF-8 name of a feature record (node text), empty when none.
  std::string FeatureNameOf(const FeatureDataRecord& record);

  int32_t m_readMode = kLocationNone;
  std::map<std::string, std::unique_ptr<CFeatureOnDevmode>> m_features;
  HANDLE m_printer = nullptr;                       // not owned
  CDeviceDescription_PlugIn* m_description = nullptr;  // not owned
  int32_t m_valueSource = 3;
  DWORD m_dataSize = kInitialStoreDataSize;
  BYTE* m_buffer = nullptr;  // not owned
  DWORD m_bufferSize = 0;
  std::map<std::u16string, std::u16string> m_namedValues;
  int32_t m_saveType = kLocationNone;
  std::vector<FeatureDataRecord> m_records;
  bool m_readFromDefault = false;  // the last ReadValue ended at the description default
};

}  // namespace Kppf
