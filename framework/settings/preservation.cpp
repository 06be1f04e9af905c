/*
 * Turns the features of a device description into packed records, keeps one value object for each
 * feature name, and moves their texts between a caller's data buffer and the stores:
 * document-property file, per-printer user values, printer data. Initialize must come first, since
 * it sets the description, the records and the data size that AttachBuffer checks against. Values
 * load lazily: Load only notes the printer and the location, and GetOption reads a value when its
 * state is still kStateNotLoaded. Save passes each readable value to WriteValue, protecting
 * encrypted ones first. The description, the attached buffer, the read mode and the flags about a
 * value's origin are shared by these steps.
 */
#include "framework/settings/preservation.h"

#include <cstring>

#include "compat/dpapi.h"
#include "compat/memory.h"
#include "compat/profile.h"
#include "compat/spooler.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/base64.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/doc_prop_file.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

namespace {

constexpr char16_t kProtectDescription[] = u"Kppf secure value";
// Default text handed to GetPrivateProfileStringW, so that an absent key can be told from a key
// with an empty value.
constexpr char16_t kIniMissing[] = u"NoData";

// Null equals nothing, not even another null, so a missing attribute or argument never matches a
// keyword.
bool Equals(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// A DATA_BLOB answered by the data-protection functions: wiped and freed
// with LocalFree.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData == nullptr) return;
    // The volatile pointer keeps the compiler from dropping these stores as dead just before the
    // memory is freed.
    volatile BYTE* p = blob.pbData;
    for (DWORD i = 0; i < blob.cbData; ++i) p[i] = 0;
    LocalFree(blob.pbData);
  }
};

std::string ToBase64(const BYTE* bytes, size_t length) {
  // Four characters for every started group of three bytes, plus one spare: 4 bytes need 4 * 2 + 1
  // = 9. The string is cut to the length really written afterwards.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  int written = 0;
  if (Base64Encode(bytes, static_cast<int>(length), out.data(), &written, static_cast<int>(out.size())) != kCodecOk)
    return {};
  out.resize(written);
  return out;
}

bool FromBase64(const std::string& text, std::string& bytes) {
  if (text.empty()) return false;
  // An upper bound, three bytes for every started group of four characters: 8 characters give 3 *
  // 2 = 6. Padding makes the real length smaller, hence the resize below.
  bytes.assign(3 * ((text.size() + 3) / 4), '\0');
  int written = 0;
  if (Base64Decode(text.c_str(), static_cast<int>(text.size()), reinterpret_cast<BYTE*>(bytes.data()), &written,
                   static_cast<int>(bytes.size())) != kCodecOk)
    return false;
  bytes.resize(written);
  return true;
}

}  // namespace

// Encrypts with the data-protection functions and returns the prefix followed by Base64 text. An
// empty result means either empty input or a failure, so a caller that must tell them apart checks
// for empty input first, as Save does.
std::string ProtectSecureText(const std::string& text, bool machineScope) {
  if (text.empty()) return {};
  DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  LocalBlob out;
  if (!CryptProtectData(&in, kProtectDescription, nullptr, nullptr, nullptr,
                        machineScope ? CRYPTPROTECT_LOCAL_MACHINE : 0, &out.blob))
    return {};
  const std::string encoded = ToBase64(out.blob.pbData, out.blob.cbData);
  if (encoded.empty()) return {};
  return kProtectedTextPrefix + encoded;
}

// Reverses ProtectSecureText. It takes no scope, because the encrypted data itself records how it
// was protected. `text` is assigned only on success.
bool UnprotectSecureText(const std::string& stored, std::string& text) {
  const size_t prefix = std::strlen(kProtectedTextPrefix);
  if (stored.compare(0, prefix, kProtectedTextPrefix) != 0) return false;
  std::string bytes;
  if (!FromBase64(stored.substr(prefix), bytes) || bytes.empty()) return false;
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out.blob)) return false;
  text.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
  return true;
}

std::string RevealSecureText(const std::string& stored) {
  std::string text;
  if (UnprotectSecureText(stored, text)) return text;
  // Text with the prefix that cannot be decrypted, for instance under another account, becomes
  // empty; it must not reach DecodeSecureValue, which is meant for text without the prefix.
  if (stored.compare(0, std::strlen(kProtectedTextPrefix), kProtectedTextPrefix) == 0) return {};
  return DecodeSecureValue(stored);
}

CPreservation::CPreservation() = default;

CPreservation::~CPreservation() {
  Clear();
  m_namedValues.clear();
}

void CPreservation::SetPrinter(HANDLE printer) { m_printer = printer; }

// Takes the records from the printer-data cache when they still match the description, and builds
// them from the description otherwise. False when there is no description or the records cannot be
// built.
bool CPreservation::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* kind,
                               const char* featureType, const char* featureProperty, bool writeCache) {
  // The first description stays in force until Clear; a pointer passed by a later call is not
  // taken over.
  if (m_description == nullptr) {
    m_description = description;
    m_dataSize = 0;
  }
  SetPrinter(printer);
  if (m_description == nullptr) return false;
  const char16_t* cacheName = GetCacheValueName(kind, featureType, featureProperty);

  // Null means this combination of kind, type and property has no cache value, so nothing is read
  // from or written to printer data for it.
  if (cacheName != nullptr) {
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> blob =
        ReadFeatureDataCacheValue(m_printer, cacheName, &size, static_cast<DWORD>(m_description->GetSourceHash()));
    // Only a whole, nonzero number of records is accepted; the nonzero part also makes
    // records.back() below valid.
    if (blob != nullptr && size >= sizeof(FeatureDataRecord) && size % sizeof(FeatureDataRecord) == 0) {
      std::vector<FeatureDataRecord> records(size / sizeof(FeatureDataRecord));
      std::memcpy(records.data(), blob.get(), size);
      if (CachedRecordsUsable(records, kind, featureType, featureProperty)) {
        const FeatureDataRecord& last = records.back();
        // The check above proved the records gapless from 0, so the end of the last one is the
        // total: offset 12, unit size 4 and count 2 give 20 bytes.
        m_dataSize = last.unitSize * last.count + last.offset;
        CreateDevmodeFeatures(records.data(), static_cast<DWORD>(records.size()));
        return true;
      }
    }
  }

  std::vector<FeatureDataRecord> records;
  if (!BuildFeatureRecords(m_description, kind, featureType, featureProperty, records)) return false;
  if (writeCache && cacheName != nullptr) {
    if (!records.empty()) {
      std::vector<BYTE> bytes(records.size() * sizeof(FeatureDataRecord));
      std::memcpy(bytes.data(), records.data(), bytes.size());
      SetPrinterDataBinary(m_printer, u"", cacheName, bytes);
    } else {
      // A kind without features leaves no records of an earlier description
      // behind to pass the identifier check later.
      DWORD size = 0;
      const std::unique_ptr<BYTE[]> old = ReadPrinterDataBlob(m_printer, cacheName, size);
      if (old != nullptr && size > 0) DeletePrinterDataExW(m_printer, u"PrinterDriverData", cacheName);
    }
  }
  CreateDevmodeFeatures(records.data(), static_cast<DWORD>(records.size()));
  return true;
}

// Recomputes each cached record from the current description and rejects the whole cache at the
// first difference. Node numbers alone prove nothing, as the same index may be another feature in
// a changed description.
bool CPreservation::CachedRecordsUsable(const std::vector<FeatureDataRecord>& records, const char* kind,
                                        const char* featureType, const char* featureProperty) {
  uint64_t running = 0;
  for (const FeatureDataRecord& r : records) {
    // The feature node must be the description's feature of that name and
    // still belong to this store.
    if (r.featureNode == 0) return false;
    const std::string name = FeatureNameOf(r);
    if (name.empty()) return false;
    // Looks the name up again and wants the same index back, so a second feature with an already
    // used name also fails here if the lookup yields the other node.
    DescriptionNodeRef found;
    if (FAILED(m_description->FindChildByValue(nullptr, &found, "*Feature:", name.c_str())) || found.index != r.featureNode)
      return false;
    if (!FeatureNodeBelongs(found, kind, featureType, featureProperty)) return false;
    FeatureDataRecord fresh;
    if (!FillFeatureRecord(found, fresh)) return false;
    if (fresh.defaultOptionNode != r.defaultOptionNode || fresh.dmOrderNode != r.dmOrderNode ||
        fresh.dataType != r.dataType || fresh.unitSize != r.unitSize || fresh.count != r.count ||
        fresh.pickOne != r.pickOne || fresh.encrypt != r.encrypt)
      return false;
    // Packed without gaps from 0, inside the largest data block.
    if (r.offset != running) return false;
    // Widened before multiplying so that large cached counts cannot wrap. Lengths 4, 10 and 4 must
    // carry offsets 0, 4 and 14; values are not aligned.
    running += static_cast<uint64_t>(r.unitSize) * r.count;
    if (running > kMaxFeatureDataSize) return false;
  }
  return true;
}

// Replaces the record list but only adds to the feature map. A null pointer is accepted with a
// count of 0 and leaves the list empty.
bool CPreservation::CreateDevmodeFeatures(const FeatureDataRecord* records, DWORD count) {
  if (records == nullptr && count != 0) return false;
  m_records.assign(records, records + count);
  for (DWORD i = 0; i < count; ++i) {
    const std::string name = FeatureNameOf(records[i]);
    // The first record of a name wins, and an object from an earlier call keeps its record and
    // state; Clear must run before new records can replace it.
    if (m_features.count(name)) continue;
    std::unique_ptr<CFeatureOnDevmode> value;
    if (records[i].pickOne) {
      value = std::make_unique<CFeatureOnDevmode_pickOne>(records[i], m_description);
    } else {
      value = std::make_unique<CFeatureOnDevmode_any>(records[i], m_description);
    }
    m_features.emplace(name, std::move(value));
  }
  return true;
}

// Decides whether a feature is part of the store described by kind, type and property. The kind
// must be present and equal; a null type or property argument switches that test off.
bool CPreservation::FeatureNodeBelongs(const DescriptionNodeRef& node, const char* kind, const char* featureType,
                                       const char* featureProperty) {
  if (!Equals(GetFeatureAttribute(node, "*OEMDataType:"), kind)) return false;
  if (featureType != nullptr) {
    const char* value = GetFeatureAttribute(node, "*Featuretype:");
    // A feature without the attribute counts as DOC_PROPERTY, just as a missing property counts as
    // DEVICE_OPTIONS below.
    if (!Equals(value ? value : "DOC_PROPERTY", featureType)) return false;
  }
  if (featureProperty != nullptr) {
    const char* value = GetFeatureAttribute(node, "*FeatureProperty:");
    if (!Equals(value ? value : "DEVICE_OPTIONS", featureProperty)) return false;
  }
  if (!Equals(kind, "TEMPORARY")) {
    // Outside TEMPORARY, a feature mapped to a keyword of the core driver is left out. The keyword
    // differs by core driver, so PostScriptCoreFlag has to be set before records are built or
    // checked.
    const char* map = PostScriptCoreFlag.load() == kCorePostScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
    if (GetFeatureAttribute(node, map) != nullptr) return false;
  }
  return true;
}

// True with an empty list is a valid answer: the description has no feature of that kind. False
// means a null argument or a failed enumeration.
bool CPreservation::SelectFeatureNodes(CDeviceDescription_PlugIn* description, const char* kind,
                                       const char* featureType, const char* featureProperty,
                                       std::list<DescriptionNodeRef>& nodes) {
  nodes.clear();
  if (description == nullptr || kind == nullptr) return false;
  if (description->EnumChildren(nullptr, "*Feature:", nodes) != 0) {
    nodes.clear();
    return false;
  }
  nodes.remove_if([&](const DescriptionNodeRef& node) {
    return !FeatureNodeBelongs(node, kind, featureType, featureProperty);
  });
  return true;
}

// Only the data type and the default option can make this fail when a description is set.
// BuildFeatureRecords then skips the feature, while CachedRecordsUsable drops the whole cache. The
// offset is left to AssignOffsets.
bool CPreservation::FillFeatureRecord(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  record.featureNode = node.index;
  return FillDataType(node, record) && FillInputType(node, record) && FillSecurity(node, record) &&
         FillDefaultOption(node, record) && FillDMOrder(node, record);
}

bool CPreservation::FillDataType(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  std::string typeName;
  DWORD count = 0;
  if (!GetDataTypeText(node, typeName, count)) return false;
  const FeatureDataTypeEntry* entry = FindFeatureDataType(typeName.c_str());
  if (entry == nullptr) return false;
  // The product is taken in 64 bits: unit size 4 and count 0x40000000 would wrap to 0 in 32 bits
  // and pass the limit.
  if (static_cast<uint64_t>(entry->unitSize) * count > kMaxFeatureDataSize) return false;
  record.dataType = entry->code;
  record.unitSize = entry->unitSize;
  record.count = count;
  return true;
}

bool CPreservation::FillInputType(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  // The flag selects the value class in CreateDevmodeFeatures; a missing or different input type
  // means the general one.
  record.pickOne = Equals(GetFeatureAttribute(node, "*InputType:"), "PickOne") ? 1 : 0;
  return true;
}

bool CPreservation::FillSecurity(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  record.encrypt = Equals(GetFeatureAttribute(node, "*Security:"), "Encrypt") ? 1 : 0;
  return true;
}

// Prefers the *DefaultOption: node and falls back to the first *Option: node. A feature with
// neither is unusable and gets no record.
bool CPreservation::FillDefaultOption(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  if (m_description == nullptr) return false;
  DescriptionNodeRef option;
  if (FAILED(m_description->FindNthChild(&node, &option, "*DefaultOption:", 0)) &&
      FAILED(m_description->FindNthChild(&node, &option, "*Option:", 0)))
    return false;
  record.defaultOptionNode = option.index;
  return true;
}

// The order node is optional: 0 stands for none, and its absence does not reject the feature.
bool CPreservation::FillDMOrder(const DescriptionNodeRef& node, FeatureDataRecord& record) {
  DescriptionNodeRef order;
  record.dmOrderNode = 0;
  if (m_description != nullptr && SUCCEEDED(m_description->FindNthChild(&node, &order, "*DMOrder:", 0)))
    record.dmOrderNode = order.index;
  return true;
}

// Each cached combination needs its own value name, or one store's records would overwrite
// another's. EXTERNAL is split further by type and EXTERNAL_PRINTERDATA by property; an unlisted
// or null one there gives null.
const char16_t* CPreservation::GetCacheValueName(const char* kind, const char* featureType,
                                                 const char* featureProperty) {
  if (Equals(kind, "OEMDM_MUST")) return u"FeatureDataCache_Devmode";
  if (Equals(kind, "PRINTERDATA")) return u"FeatureDataCache_PrinterData";
  if (Equals(kind, "OEMDM")) return u"FeatureDataCache_NonDev";
  if (Equals(kind, "TEMPORARY")) return u"FeatureDataCache_Temp";
  if (Equals(kind, "EXTERNAL")) {
    if (Equals(featureType, "DOC_PROPERTY")) return u"FeatureDataCache_UserInfoDocProp";
    if (Equals(featureType, "PRINTER_PROPERTY")) return u"FeatureDataCache_UserInfoPrnProp";
    if (Equals(featureType, "POPUP")) return u"FeatureDataCache_UserInfoPopUp";
  }
  if (Equals(kind, "EXTERNAL_PRINTERDATA")) {
    if (Equals(featureProperty, "DEVICE_OPTIONS")) return u"FeatureDataCache_UserDeviceOptions";
    if (Equals(featureProperty, "DEVICE_COMMUNICATION")) return u"FeatureDataCache_UserDeviceCommunication";
  }
  return nullptr;
}

bool CPreservation::BuildFeatureRecords(CDeviceDescription_PlugIn* description, const char* kind,
                                        const char* featureType, const char* featureProperty,
                                        std::vector<FeatureDataRecord>& records) {
  records.clear();
  std::list<DescriptionNodeRef> nodes;
  if (!SelectFeatureNodes(description, kind, featureType, featureProperty, nodes)) return false;
  for (const DescriptionNodeRef& node : nodes) {
    FeatureDataRecord record;
    // A feature whose record cannot be filled is left out without failing the others.
    if (FillFeatureRecord(node, record)) records.push_back(record);
  }
  // Must run before AssignOffsets, since the offsets follow the order of the records.
  SortRecords(records);
  DWORD size = 0;
  AssignOffsets(size, records);
  // AssignOffsets caps its total at 0xFFFFFFFF, so an overflowing sum is caught here too.
  // m_dataSize changes only when the records fit.
  if (size > kMaxFeatureDataSize) {
    records.clear();
    return false;
  }
  m_dataSize = size;
  return true;
}

// Resets the features when the location changes, so values of the old location are not taken for
// those of the new one. kLocationFavorite resets even when the mode stays the same.
void CPreservation::SetMode(int32_t mode) {
  if (mode != m_readMode || mode == kLocationFavorite) ResetFeatures();
  m_readMode = mode;
}

// The value objects were built with the description pointer, so they go together with it. Named
// values, the attached buffer and the data size remain; the next Initialize zeroes the size.
// Returns whether a description was set.
bool CPreservation::Clear() {
  m_features.clear();
  m_records.clear();
  const bool had = m_description != nullptr;
  m_description = nullptr;
  return had;
}

DWORD CPreservation::GetDataSize() { return m_dataSize; }

// Keeps the pointer without copying or owning the memory, so the caller must keep the buffer alive
// while it is used. Call it after Initialize, as m_dataSize is the least size accepted.
bool CPreservation::AttachBuffer(BYTE* buffer, DWORD size) {
  if (buffer == nullptr || size < m_dataSize) return false;
  m_buffer = buffer;
  m_bufferSize = size;
  return true;
}

// A buffer passed in comes without a length and must hold at least m_dataSize bytes. It takes
// precedence over the attached one; with neither, the area is empty and SetValueText fails.
std::span<BYTE> CPreservation::DataArea(BYTE* buffer) {
  if (buffer != nullptr) return {buffer, m_dataSize};
  if (m_buffer != nullptr) return {m_buffer, m_bufferSize};
  return {};
}

HRESULT CPreservation::SetOption(BYTE* buffer, const char* name, const char* text) {
  if (name == nullptr) return E_FAIL;
  CFeatureOnDevmode* value = FindFeature(name);
  if (value == nullptr) return E_FAIL;
  if (FAILED(SetValueText(buffer, value, text))) return E_FAIL;
  // Marked only after the text was stored; the changed state also keeps GetOption from loading a
  // stored value over it.
  value->SetState(kStateChanged);
  return S_OK;
}

HRESULT CPreservation::GetOption(BYTE* buffer, const char* name, const char** text) {
  if (name == nullptr || text == nullptr) return E_FAIL;
  if (buffer == nullptr && m_buffer == nullptr) return E_FAIL;
  CFeatureOnDevmode* value = FindFeature(name);
  if (value == nullptr) return E_FAIL;
  // A failed load is not an error here: the text then comes from what the data area already holds.
  if (value->GetState() == kStateNotLoaded) LoadFeatureValue(m_readMode, name, value);
  return value->GetValueText(DataArea(buffer), text) ? S_OK : E_FAIL;
}

// Needs an attached buffer, because GetOption is called without one and every feature would be
// skipped. Values not loaded yet are first read from the current read location, so Save can also
// copy from one location to another.
void CPreservation::Save(HANDLE printer, int32_t action) {
  SetPrinter(printer);
  // Printer data (and the device-settings copies, one text for both) are
  // machine-wide; the other locations belong to the user.
  const bool machineScope = action == kLocationPrinterData || action == kLocationDeviceSettings;
  for (auto& [name, value] : m_features) {
    const char* text = nullptr;
    if (FAILED(GetOption(nullptr, name.c_str(), &text)) || text == nullptr) continue;
    // Copied before the next step, so that protecting the text does not alter the value object's
    // own.
    std::string stored = text;
    if (value->IsEncrypted() && !stored.empty()) {
      stored = ProtectSecureText(stored, machineScope);
      if (stored.empty()) continue;  // never written readable
    }
    WriteValue(action, name, stored);
  }
}

// Reads no value itself; it prepares the printer and the location for later GetOption calls.
void CPreservation::Load(HANDLE printer, int32_t mode, int32_t /*settingsType*/) {
  SetPrinter(printer);
  SetMode(mode);
}

void CPreservation::SetSaveType(int32_t type) { m_saveType = type; }

int32_t CPreservation::GetSaveType() { return m_saveType; }

int32_t CPreservation::GetFeatureState(const char* name) {
  if (name == nullptr) return kStateNotLoaded;
  CFeatureOnDevmode* value = FindFeature(name);
  return value ? value->GetState() : kStateNotLoaded;
}

int32_t CPreservation::GetValueSource() { return m_valueSource; }

// Splits the attribute into a type name and a count: the words WORD and 8 give "WORD" and 8, and
// WORD alone gives count 1. Without the attribute the result is one DWORD. Further words are
// ignored, and a second word that is not a decimal number fails.
bool CPreservation::GetDataTypeText(const DescriptionNodeRef& node, std::string& typeName, DWORD& count) {
  typeName = "DWORD";
  count = 1;
  const char* text = GetFeatureAttribute(node, "*DataType:");
  if (text == nullptr) return true;
  std::list<std::string> words;
  if (m_description == nullptr || !m_description->SplitList(text, words)) return false;
  if (words.empty()) {
    typeName.clear();
    return true;
  }
  auto word = words.begin();
  typeName = *word;
  if (++word != words.end()) {
    uint32_t parsed = 0;
    if (word->empty() || !ParseUnsignedDecimal(word->c_str(), parsed)) return false;
    count = parsed;
  }
  return true;
}

const char* CPreservation::GetFeatureAttribute(const DescriptionNodeRef& node, const char* keyword) {
  return GetCachedFeatureAttribute(m_description, node, keyword);
}

HRESULT CPreservation::SetValueText(BYTE* buffer, CFeatureOnDevmode* value, const char* text) {
  if (value == nullptr || text == nullptr) return E_FAIL;
  const std::span<BYTE> area = DataArea(buffer);
  if (area.empty()) return E_FAIL;
  return value->SetValueText(area, text) ? S_OK : E_FAIL;
}

void CPreservation::ResetFeatures() {
  for (auto& entry : m_features) entry.second->ResetState();
}

// Stores nothing and reports failure; Save does not look at the result.
bool CPreservation::WriteValue(int32_t, const std::string&, const std::string&) { return false; }

// Finds nothing, so LoadFeatureValue stops before it touches the data area or the feature's state.
bool CPreservation::ReadValue(int32_t, const std::string&, std::string&) { return false; }

bool CPreservation::ReadIniValueAlias(const std::u16string& section, const std::u16string& name,
                                      std::u16string& text) {
  return ReadIniValue(section, name, text);
}

// Looks in the document-property file first, then in the per-printer user values, printer data and
// the description default. A missing file, key or valid value in one place moves on to the next.
bool CPreservation::ReadIniValue(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  std::u16string named, path;
  if (GetNamedValue(kNamedDocPropFileName, named) && ResolveDocPropFile(named, path)) {
    // The file's size in bytes serves as the buffer length in characters. A character takes at
    // least one byte, and the key and its equals sign take some too, so a value from the file fits
    // with its terminator.
    const DWORD size = FindFileSize(path.c_str());
    if (size != 0) {
      std::u16string buffer(size, u'\0');
      const DWORD length = GetPrivateProfileStringW(section.c_str(), WideToHex4(name).c_str(), kIniMissing,
                                                    buffer.data(), size, path.c_str());
      buffer.resize(length);
      if (buffer != kIniMissing) {
        // Byte arrays are written to the file as they are, so they must be returned without
        // decoding; WriteIniValue makes the same distinction.
        CFeatureOnDevmode* value = FindFeature(WideToUtf8(name));
        if (value != nullptr && value->IsByteArray()) {
          text = buffer;
          return true;
        }
        // Hex-4 text decodes whole; anything else is not a value of ours.
        const std::u16string decoded = Hex4ToWide(buffer);
        // Encoding the decoded text again must give back exactly what was read, which shows that
        // nothing was lost or skipped. An empty entry is a valid empty value.
        if (buffer.empty() || WideToHex4(decoded) == buffer) {
          text = decoded;
          return true;
        }
      }
    }
  }
  return ReadUserOrPrinterDataValue(section, name, text);
}

bool CPreservation::ReadUserOrPrinterDataValue(const std::u16string& subPath, const std::u16string& name,
                                               std::u16string& text) {
  if (GetPerPrinterString(m_printer, subPath, name, text)) return true;
  return ReadPrinterDataValue(subPath, name, text);
}

bool CPreservation::ReadUserValue(const std::u16string& subPath, const std::u16string& name, std::u16string& text) {
  if (GetPerPrinterString(m_printer, subPath, name, text)) return true;
  return ReadDefaultValue(name, text);
}

bool CPreservation::ReadPrinterDataValue(const std::u16string& subKey, const std::u16string& name,
                                         std::u16string& text) {
  if (GetPrinterDataString(m_printer, subKey, name, text)) return true;
  return ReadDefaultValue(name, text);
}

// Last step of the read chains. It sets the source to 0 and m_readFromDefault, by which
// LoadFeatureValue knows that the text is plain. Fails for an unknown feature or one without
// default text.
bool CPreservation::ReadDefaultValue(const std::u16string& name, std::u16string& text) {
  CFeatureOnDevmode* value = FindFeature(WideToUtf8(name));
  if (value == nullptr) return false;
  std::string defaultText;
  if (!value->GetDefaultText(defaultText)) return false;
  text = Utf8ToWide(defaultText);
  m_valueSource = 0;
  m_readFromDefault = true;
  return true;
}

// Needs the file name set under kNamedDocPropFileName. The key is encoded for every feature, the
// value for all but byte arrays, and ReadIniValue relies on both.
bool CPreservation::WriteIniValue(const std::u16string& section, const std::u16string& name,
                                  const std::u16string& text) {
  std::u16string named, path;
  if (!GetNamedValue(kNamedDocPropFileName, named) || !ResolveDocPropFile(named, path)) return false;
  CFeatureOnDevmode* value = FindFeature(WideToUtf8(name));
  const std::u16string stored = value != nullptr && value->IsByteArray() ? text : WideToHex4(text);
  return WritePrivateProfileStringW(section.c_str(), WideToHex4(name).c_str(), stored.c_str(), path.c_str()) != 0;
}

bool CPreservation::WriteUserValue(const std::u16string& subPath, const std::u16string& name,
                                   const std::u16string& text) {
  return SetPerPrinterString(m_printer, subPath, name, text);
}

bool CPreservation::WritePrinterDataValue(const std::u16string& subKey, const std::u16string& name,
                                          const std::u16string& text) {
  return SetPrinterDataString(m_printer, subKey, name, text);
}

// Leaves the records in the order they came, which thereby becomes their order in the data block.
void CPreservation::SortRecords(std::vector<FeatureDataRecord>&) {}

// Lays the records end to end from the incoming dataSize, without alignment, and returns the new
// end in it. From 0, lengths 4, 10 and 4 get offsets 0, 4 and 14 and a total of 18.
void CPreservation::AssignOffsets(DWORD& dataSize, std::vector<FeatureDataRecord>& records) {
  uint64_t running = dataSize;
  for (FeatureDataRecord& record : records) {
    record.offset = static_cast<DWORD>(running);
    running += static_cast<uint64_t>(record.unitSize) * record.count;
  }
  // Capped instead of truncated, so that a sum past 32 bits cannot look like a small, acceptable
  // size.
  dataSize = running > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(running);
}

bool CPreservation::LoadFeatureValue(int32_t mode, const std::string& name, CFeatureOnDevmode* value) {
  if (value == nullptr) return false;
  // Cleared before each read, because ReadDefaultValue only ever sets it; a leftover true would
  // leave the next stored secret undecoded.
  m_readFromDefault = false;
  std::string text;
  if (!ReadValue(mode, name, text)) return false;
  // Folds every nonzero source into 1, so the state set below is either 0 (description default) or
  // 1.
  if (m_valueSource != 0) m_valueSource = 1;
  // A secret from a store location is revealed; the description default is
  // plain text.
  if (value->IsEncrypted() && !m_readFromDefault) text = RevealSecureText(text);
  // The null buffer means the attached one, so loading fails without it. The state is then left
  // unchanged.
  if (FAILED(SetValueText(nullptr, value, text.c_str()))) return false;
  value->SetState(m_valueSource);
  return true;
}

void CPreservation::SetNamedValue(const std::u16string& name, const std::u16string& text) {
  m_namedValues[name] = text;
}

// `text` keeps its value when the name is unknown.
bool CPreservation::GetNamedValue(const std::u16string& name, std::u16string& text) const {
  const auto it = m_namedValues.find(name);
  if (it == m_namedValues.end()) return false;
  text = it->second;
  return true;
}

// The pointer belongs to m_features and is valid only until Clear.
CFeatureOnDevmode* CPreservation::FindFeature(const std::string& name) {
  const auto it = m_features.find(name);
  return it == m_features.end() ? nullptr : it->second.get();
}

// Empty when there is no description or the node has no text; CachedRecordsUsable treats that as a
// stale record.
std::string CPreservation::FeatureNameOf(const FeatureDataRecord& record) {
  if (m_description == nullptr) return {};
  const DescriptionNodeRef ref{record.featureNode};
  const char* name = nullptr;
  m_description->GetNodeText(&ref, &name, nullptr);
  return name ? name : std::string();
}

}  // namespace Kppf
