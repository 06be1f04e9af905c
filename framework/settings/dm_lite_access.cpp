/*
 * Reads and writes a printer driver's feature settings by name, whichever place holds them: the
 * plug-in's private DEVMODE section, printer data, the public DEVMODE fields or the core driver.
 * Load builds name tables from the driver description, and the lookups by table need it to have
 * run first. A read first asks whether customisation fixes the feature, then tries the places in a
 * set order. A write passes the same customisation check before anything is stored. Values travel
 * as option names or decimal text, and the description's keywords translate them to stored numbers
 * or core driver names.
 */
#include "framework/settings/dm_lite_access.h"

#include <cstdlib>
#include <cstring>
#include <list>

#include "compat/seh.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/device_model_public.h"
#include "framework/settings/preservation.h"
#include "framework/settings/preservation_doc_user.h"
#include "framework/settings/preservation_printer_data.h"

namespace Kppf {

namespace {

// The first two are passed to a store's Initialize to choose its records. The third is compared
// directly with a feature's *OEMDataType: text in Load.
constexpr char kKindDevmode[] = "OEMDM_MUST";
constexpr char kKindPrinterData[] = "PRINTERDATA";
constexpr char kKindPublic[] = "PUBDM";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The feature keywords that may be read. *DdmMap: is absent because it is read from an option,
// through GetOptionAttribute.
bool IsRawFeatureKeyword(const std::string& keyword) {
  return keyword == "*DefaultOption:" || keyword == "*CustomizeFlag:" || keyword == "*GPDKeywordMap:" ||
         keyword == "*PPDKeywordMap:" || keyword == "*CustomizedDefault:";
}

// The table entries of a store's records: name and node from the feature
// node, size and offset from the record, the *DMOrder: text when it has one.
std::vector<LiteFeatureEntry> EntriesOf(CDeviceDescription_PlugIn* description,
                                        const std::vector<FeatureDataRecord>& records) {
  std::vector<LiteFeatureEntry> entries;
  entries.reserve(records.size());
  for (const FeatureDataRecord& r : records) {
    LiteFeatureEntry e;
    e.node.index = r.featureNode;
    // Starts as null so that a node without text gives an entry with an empty name instead of a
    // stale pointer.
    const char* name = nullptr;
    description->GetNodeText(&e.node, &name, nullptr);
    if (name != nullptr) e.name = name;
    // Index 0 stands for "no node" here, as it does in FindFeatureNode.
    if (r.dmOrderNode != 0) {
      const DescriptionNodeRef order{r.dmOrderNode};
      const char* text = nullptr;
      description->GetNodeText(&order, &text, nullptr);
      if (text != nullptr) e.dmOrder = text;
    }
    e.size = r.unitSize * r.count;  // bounded by the store (at most one section's data)
    e.offset = r.offset;
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

// Only stores its arguments; the tables stay empty until Load. The DEVMODE, section and core
// helper may be null, and the methods that need them check for that.
CDMLiteAccess::CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                             PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper)
    : m_description(description), m_printer(printer), m_devmode(devmode), m_section(section),
      m_coreHelper(coreHelper) {}

CDMLiteAccess::~CDMLiteAccess() = default;

// Gives the byte size of a *DataType: text as unit size times the count in parentheses, which is 1
// when there are none. "DWORD" gives 4 and "WORD(3)" gives 2 * 3 = 6. Null text, an unknown type
// or an unreadable count gives 0.
uint32_t CDMLiteAccess::DataTypeSize(const char* text) {
  if (text == nullptr) return 0;
  uint32_t count = 1;
  if (const char* open = std::strchr(text, '(')) {
    const char* close = std::strchr(open + 1, ')');
    // Without a closing parenthesis, the rest of the text is taken as the count.
    const std::string digits = close ? std::string(open + 1, close) : std::string(open + 1);
    uint32_t parsed = 0;
    count = ParseUnsignedDecimal(digits.c_str(), parsed) ? parsed : 0;
  }
  uint32_t unit = 0;
  // Prefixes are compared, so "BYTE(16)" matches BYTE. "DWORD" can't be caught by the WORD test
  // because that looks only at the start of the text.
  if (StartsWith(text, "BOOL") || StartsWith(text, "BYTE") || StartsWith(text, "CHAR")) {
    unit = 1;
  } else if (StartsWith(text, "WORD") || StartsWith(text, "SHORT") || StartsWith(text, "STR")) {
    unit = 2;
  } else if (StartsWith(text, "DWORD") || StartsWith(text, "LONG") || StartsWith(text, "FLOAT")) {
    unit = 4;
  } else if (StartsWith(text, "DOUBLE")) {
    unit = 8;
  }
  // The product is formed in 64 bits so that overflow can be seen: "DOUBLE(536870912)" comes to
  // 4294967296, one more than fits, and gives 0.
  const uint64_t size = static_cast<uint64_t>(unit) * count;
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

// Rebuilds all three tables. It returns false only without a description; a store that can't
// initialise just leaves its table empty. Pointers obtained earlier from FindEntry are invalid
// after this call.
bool CDMLiteAccess::Load() {
  m_devmodeTable.clear();
  m_printerDataTable.clear();
  m_publicTable.clear();
  if (m_description == nullptr) return false;

  // The stores' own tables: the same records, cache or description, that
  // laid out the section and name the printer-data values.
  {
    CPreservation_Devmode store;
    if (store.Initialize(m_description, m_printer, kKindDevmode, nullptr, nullptr, false))
      m_devmodeTable = EntriesOf(m_description, store.Records());
  }
  {
    CPreservation store;  // the printer-data store keeps the description order
    if (store.Initialize(m_description, m_printer, kKindPrinterData, nullptr, nullptr, false))
      m_printerDataTable = EntriesOf(m_description, store.Records());
  }

  // No store is used for the public features, so they are picked from the top-level *Feature:
  // nodes by their kind. Their entries get a size but no offset, since they don't live in the
  // plug-in section.
  std::list<DescriptionNodeRef> features;
  if (m_description->EnumChildren(nullptr, "*Feature:", features) == 0) {
    for (const DescriptionNodeRef& node : features) {
      const char* kind = ChildText(node, "*OEMDataType:");
      if (kind == nullptr || std::strcmp(kind, kKindPublic) != 0) continue;
      LiteFeatureEntry e;
      e.node = node;
      const char* name = nullptr;
      m_description->GetNodeText(&node, &name, nullptr);
      if (name != nullptr) e.name = name;
      const char* type = ChildText(node, "*DataType:");
      // The store's limit of a *DataType: text.
      std::string typeText = type ? std::string(type).substr(0, 63) : std::string("DWORD");
      e.size = DataTypeSize(typeText.c_str());
      if (const char* order = ChildText(node, "*DMOrder:")) e.dmOrder = order;
      m_publicTable.push_back(std::move(e));
    }
  }
  return true;
}

// The tables needn't be reloaded after this: their offsets come from the description and are
// applied to whichever section is current. The cached customisation answer is kept too.
void CDMLiteAccess::SetDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section) {
  m_devmode = devmode;
  m_section = section;
}

DEVMODEW* CDMLiteAccess::GetDevmode() { return m_devmode; }

// Works out the answer on the first call and keeps it for the life of the object, because nearly
// every read and write asks for it.
bool CDMLiteAccess::IsCustomizedDriver() {
  if (!m_customizedKnown) {
    CDriverCustomizeInfo info(nullptr, this, m_printer);
    bool known = false;
    m_customized = info.IsCustomizedDriver(&known);
    m_customizedKnown = true;
  }
  return m_customized;
}

bool CDMLiteAccess::FindFeatureNode(const std::string& feature, DescriptionNodeRef& node) {
  if (m_description == nullptr) return false;
  // A successful search that yields index 0 still counts as not found.
  return SUCCEEDED(m_description->FindChildByValue(nullptr, &node, "*Feature:", feature.c_str())) && node.index != 0;
}

// Returns the value of the first child with this keyword, or null. It uses m_description
// unchecked, so callers must have made sure there is one.
const char* CDMLiteAccess::ChildText(const DescriptionNodeRef& parent, const char* keyword) {
  const char* text = nullptr;
  if (FAILED(m_description->GetNthChildValue(&parent, &text, nullptr, keyword, 0))) return nullptr;
  return text;
}

// The name must match exactly, including case, and the first match wins. The result points into
// the table, so it lasts only until the table changes.
const LiteFeatureEntry* CDMLiteAccess::FindEntry(const std::vector<LiteFeatureEntry>& table,
                                                 const std::string& feature) {
  for (const LiteFeatureEntry& e : table) {
    if (e.name == feature) return &e;
  }
  return nullptr;
}

// Picks the keyword that links features and options to the core driver's names. Callers fetch it
// once per operation, so that feature and option are mapped with the same keyword.
const char* CDMLiteAccess::CoreKeywordMap() {
  return PostScriptCoreFlag.load() == kCorePostScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
}

// Public part plus driver extra bytes, for example 220 + 1000 = 1220. It is computed on each call
// because SetDevmode can swap the structure.
DWORD CDMLiteAccess::DevmodeBytes() const {
  if (m_devmode == nullptr) return 0;
  return static_cast<DWORD>(m_devmode->dmSize) + m_devmode->dmDriverExtra;
}

// Returns the address of a field in the section's data, or null if it doesn't fit entirely.
// Offsets count from the end of the header, while the section's size includes it. With 100 data
// bytes, offset 96 and width 4 fit, but offset 97 doesn't.
BYTE* CDMLiteAccess::SectionField(uint32_t offset, uint32_t width) const {
  if (m_section == nullptr || m_section->size < kPluginDevmodeHeaderSize) return nullptr;
  const uint64_t dataSize = m_section->size - kPluginDevmodeHeaderSize;
  // The sum is made in 64 bits; in 32 bits an offset near the maximum would wrap to a small number
  // and pass the test.
  if (static_cast<uint64_t>(offset) + width > dataSize) return nullptr;
  return PluginFeatureData(m_section) + offset;
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT CDMLiteAccess::GetFeatureAttributeRaw(const std::string& feature, const std::string& keyword,
                                              std::vector<std::string>& values) {
  // *CustomizeFlag: can't fail: an uncustomised driver, an unknown feature and a missing flag all
  // yield "None". The other keywords return E_FAIL when nothing is found.
  const bool customizeFlag = keyword == "*CustomizeFlag:";
  if (customizeFlag && !IsCustomizedDriver()) {
    values.push_back("None");
    return S_OK;
  }
  if (!IsRawFeatureKeyword(keyword)) return E_FAIL;
  DescriptionNodeRef node;
  if (!FindFeatureNode(feature, node)) {
    if (!customizeFlag) return E_FAIL;
    values.push_back("None");
    return S_OK;
  }
  if (const char* text = ChildText(node, keyword.c_str())) {
    values.push_back(text);
    return S_OK;
  }
  // A feature without a stated default falls back to its first listed option.
  if (keyword == "*DefaultOption:") {
    if (const char* first = ChildText(node, "*Option:")) {
      values.push_back(first);
      return S_OK;
    }
    return E_FAIL;
  }
  if (customizeFlag) {
    values.push_back("None");
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDMLiteAccess::GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                                           std::vector<std::string>& values) {
  // In a customised driver, *CustomizedDefault: takes precedence over the description's own
  // default. If it is missing, the failed attempt has added nothing to values, so the normal
  // lookup starts clean.
  if (keyword == "*DefaultOption:" && IsCustomizedDriver()) {
    if (SUCCEEDED(GetFeatureAttributeRaw(feature, "*CustomizedDefault:", values))) return S_OK;
  }
  return GetFeatureAttributeRaw(feature, keyword, values);
}

HRESULT CDMLiteAccess::GetOptionAttribute(const std::string& feature, const std::string& option,
                                          const std::string& keyword, std::vector<std::string>& values) {
  // FindFeatureNode also fails without a description, so the later use of m_description needs no
  // check of its own.
  if (keyword != "*GPDKeywordMap:" && keyword != "*DdmMap:" && keyword != "*PPDKeywordMap:") return E_FAIL;
  DescriptionNodeRef node;
  if (!FindFeatureNode(feature, node)) return E_FAIL;
  DescriptionNodeRef optionNode;
  if (FAILED(m_description->FindChildByValue(&node, &optionNode, "*Option:", option.c_str()))) return E_FAIL;
  const char* text = ChildText(optionNode, keyword.c_str());
  if (text == nullptr) return E_FAIL;
  values.push_back(text);
  return S_OK;
}

HRESULT CDMLiteAccess::GetGlobalAttribute(const std::string& keyword, std::string& value) {
  // The null parent below means the top level of the description. Unlike the feature and option
  // lookups, this one accepts any keyword that isn't empty.
  if (m_description == nullptr || keyword.empty()) return E_FAIL;
  const char* text = nullptr;
  if (FAILED(m_description->GetNthChildValue(nullptr, &text, nullptr, keyword.c_str(), 0)) || text == nullptr)
    return E_FAIL;
  value = text;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Customisation

bool CDMLiteAccess::IsFixedByCustomization(const std::string& feature) {
  if (!IsCustomizedDriver()) return false;
  std::vector<std::string> flags;
  if (FAILED(GetFeatureAttribute(feature, "*CustomizeFlag:", flags)) || flags.empty()) return false;
  CCustomizeState state;
  state.Parse(flags.front());
  return state.IsNotChangeable();
}

// Gives the default that applies to the feature. The numeric flag matters only for InputBin, whose
// option name is replaced by its *DdmMap: number written in decimal. Without such a map, the
// option name is returned unchanged.
bool CDMLiteAccess::CustomizedDefault(const std::string& feature, bool numeric, std::string& text) {
  std::vector<std::string> values;
  if (FAILED(GetFeatureAttribute(feature, "*DefaultOption:", values)) || values.empty()) return false;
  text = values.front();
  if (numeric && feature == "InputBin") {
    std::vector<std::string> map;
    if (SUCCEEDED(GetOptionAttribute(feature, text, "*DdmMap:", map)) && !map.empty())
      text = IntToString(ParseIntAutoBase(map.front()));
  }
  return true;
}

// A fixed feature still accepts its own fixed value, so writing that value again isn't refused.
// InputBin is compared in its numeric form, which is the form SetIntValue passes.
bool CDMLiteAccess::CheckChangeable(const std::string& feature, const std::string& text) {
  if (!IsCustomizedDriver() || !IsFixedByCustomization(feature)) return true;
  std::string fixed;
  // A fixed feature without a readable default accepts nothing.
  if (!CustomizedDefault(feature, true, fixed)) return false;
  return text == fixed;
}

// ---------------------------------------------------------------------------
// Values

HRESULT CDMLiteAccess::GetDevmodeTableValue(const LiteFeatureEntry& entry, std::string& text) {
  if (m_section == nullptr) return E_FAIL;
  int64_t stored = 0;
  if (entry.size == 1 || entry.size == 2 || entry.size == 4) {
    const BYTE* p = SectionField(entry.offset, entry.size);
    if (p == nullptr) return E_FAIL;
    if (entry.size == 1) {
      // One- and two-byte fields are read as unsigned and four-byte fields as signed: a byte 0xFF
      // is 255, while four bytes of 0xFF are -1. The *Value: texts have to follow the same
      // convention to match.
      stored = p[0];
    } else if (entry.size == 2) {
      // The value is put together byte by byte, low byte first, so the field needs no alignment:
      // 0x34, 0x12 gives 0x1234.
      stored = static_cast<uint16_t>(p[0] | p[1] << 8);
    } else {
      stored = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
  }
  std::list<DescriptionNodeRef> options;
  if (m_description->EnumChildren(&entry.node, "*Option:", options) != 0) return E_FAIL;
  for (const DescriptionNodeRef& option : options) {
    const char* valueText = ChildText(option, "*Value:");
    int32_t value = 0;
    if (valueText == nullptr || !ParseSignedDecimal(valueText, value) || value != stored) continue;
    const char* name = nullptr;
    m_description->GetNodeText(&option, &name, nullptr);
    if (name == nullptr) return E_FAIL;
    text = name;
    return S_OK;
  }
  return E_FAIL;
}

// Uses the stored string if there is one, otherwise the feature's default and then its first
// option. A stored value that can't be decoded is an error and doesn't fall back to the default.
HRESULT CDMLiteAccess::GetPrinterDataValue(const LiteFeatureEntry& entry, std::string& text) {
  std::u16string stored;
  if (m_printer != nullptr &&
      GetPrinterDataString(m_printer, kDriverSettingsSubKey, Utf8ToWide(entry.name), stored)) {
    const std::string narrow = WideToUtf8(stored);
    const bool secret = [&] {
      const char* security = ChildText(entry.node, "*Security:");
      return security != nullptr && std::strcmp(security, "Encrypt") == 0;
    }();
    if (secret) {
      const std::string clear = RevealSecureText(narrow);
      // An empty result counts as a failure here, so an encrypted feature never reads as an empty
      // string.
      if (clear.empty()) return E_FAIL;
      text = clear;
      return S_OK;
    }
    // Values that the printer-data store keeps protected although their
    // feature is not secret.
    if (narrow.compare(0, std::strlen(kProtectedTextPrefix), kProtectedTextPrefix) == 0) {
      std::string clear;
      if (!UnprotectSecureText(narrow, clear)) return E_FAIL;
      text = clear;
      return S_OK;
    }
    text = narrow;
    return S_OK;
  }
  const char* fallback = ChildText(entry.node, "*DefaultOption:");
  if (fallback == nullptr) fallback = ChildText(entry.node, "*Option:");
  if (fallback == nullptr) return E_FAIL;
  text = fallback;
  return S_OK;
}

// Translates in three steps: feature name to core feature, core helper query, then core option
// back to this feature's option name. The last step compares each option's keyword map with the
// helper's answer, and an option without a matching map gives E_FAIL.
HRESULT CDMLiteAccess::GetCoreValue(const std::string& feature, std::string& text) {
  if (m_coreHelper == nullptr || m_devmode == nullptr) return E_FAIL;
  const char* keyword = CoreKeywordMap();
  std::vector<std::string> map;
  if (FAILED(GetFeatureAttribute(feature, keyword, map)) || map.empty()) return E_FAIL;
  const char* coreOption = nullptr;
  const DWORD size = DevmodeBytes();
  const HRESULT hr = compat::GuardAccessViolation(
      [&] { return m_coreHelper->GetOption(m_devmode, size, map.front().c_str(), &coreOption); });
  if (FAILED(hr)) return hr;
  if (coreOption == nullptr) return E_FAIL;
  std::vector<std::string> options;
  if (FAILED(EnumOptions(feature, options))) return E_FAIL;
  for (const std::string& option : options) {
    std::vector<std::string> optionMap;
    if (SUCCEEDED(GetOptionAttribute(feature, option, keyword, optionMap)) && !optionMap.empty() &&
        optionMap.front() == coreOption) {
      text = option;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CDMLiteAccess::SetCoreValue(const std::string& feature, const std::string& text) {
  if (m_coreHelper == nullptr || m_devmode == nullptr) return E_FAIL;
  const char* keyword = CoreKeywordMap();
  std::vector<std::string> featureMap, optionMap;
  if (FAILED(GetFeatureAttribute(feature, keyword, featureMap)) || featureMap.empty()) return E_FAIL;
  if (FAILED(GetOptionAttribute(feature, text, keyword, optionMap)) || optionMap.empty()) return E_FAIL;
  // The pair only points into featureMap and optionMap, so both must stay alive and unchanged
  // until SetOptions returns.
  const PRINT_FEATURE_OPTION pair{featureMap.front().c_str(), optionMap.front().c_str()};
  DWORD written = 0;
  DWORD result = 0;
  const DWORD size = DevmodeBytes();
  return compat::GuardAccessViolation(
      [&] { return m_coreHelper->SetOptions(m_devmode, size, FALSE, &pair, 1, &written, &result); });
}

// The order of the tests decides which place wins: fixed default, plug-in section, printer data,
// public field, core driver. Once a place recognises the feature its result is final, so an error
// there doesn't lead to the next one.
HRESULT CDMLiteAccess::GetValue(const std::string& feature, std::string& text) {
  if (m_description == nullptr) return E_FAIL;
  if (IsFixedByCustomization(feature)) {
    std::string fixed;
    if (!CustomizedDefault(feature, false, fixed)) return E_FAIL;
    text = fixed;
    return S_OK;
  }
  if (const LiteFeatureEntry* e = FindEntry(m_devmodeTable, feature)) return GetDevmodeTableValue(*e, text);
  if (const LiteFeatureEntry* e = FindEntry(m_printerDataTable, feature)) return GetPrinterDataValue(*e, text);
  if (FindPublicDevmodeFeature(feature.c_str()) != nullptr) {
    if (m_devmode == nullptr) return E_FAIL;
    CDeviceModel_public model(m_devmode);
    const char* option = nullptr;
    const HRESULT hr = model.GetOptionFromDevmode(m_devmode, DevmodeBytes(), feature.c_str(), &option);
    if (FAILED(hr)) return hr;
    if (option == nullptr) return E_FAIL;
    text = option;
    return S_OK;
  }
  return GetCoreValue(feature, text);
}

// Covers fixed features and public DEVMODE fields only. The option text must be a decimal number,
// and value is left untouched on failure.
HRESULT CDMLiteAccess::GetIntValue(const std::string& feature, int32_t& value) {
  std::string text;
  if (IsFixedByCustomization(feature)) {
    if (!CustomizedDefault(feature, true, text)) return E_FAIL;
  } else {
    if (m_devmode == nullptr || FindPublicDevmodeFeature(feature.c_str()) == nullptr) return E_FAIL;
    CDeviceModel_public model(m_devmode);
    const char* option = nullptr;
    const HRESULT hr = model.GetOptionFromDevmode(m_devmode, DevmodeBytes(), feature.c_str(), &option);
    if (FAILED(hr)) return hr;
    if (option == nullptr) return E_FAIL;
    text = option;
  }
  int32_t parsed = 0;
  if (!ParseSignedDecimal(text.c_str(), parsed) || text.empty()) return E_FAIL;
  value = parsed;
  return S_OK;
}

// Returns S_FALSE when customisation refuses the value. SUCCEEDED accepts that code, so a caller
// that must know whether the value was stored has to compare with S_OK.
HRESULT CDMLiteAccess::SetValue(const std::string& feature, const std::string& text) {
  if (m_description == nullptr) return E_FAIL;
  if (!CheckChangeable(feature, text)) return S_FALSE;
  if (m_devmode != nullptr && FindPublicDevmodeFeature(feature.c_str()) != nullptr) {
    CDeviceModel_public model(m_devmode);
    const PRINT_FEATURE_OPTION pair{feature.c_str(), text.c_str()};
    DWORD result = 0;
    if (SUCCEEDED(model.SetOptionInDevmode(m_devmode, DevmodeBytes(), &pair, &result))) return S_OK;
  }
  // Reached also when the public model rejects the value, which gives the core driver a chance to
  // take it.
  return SetCoreValue(feature, text);
}

HRESULT CDMLiteAccess::SetIntValue(const std::string& feature, int32_t value) {
  const std::string text = IntToString(value);
  // Checked here as well as in SetValue, because any result other than S_OK from SetValue leads on
  // to the section write below, which would overwrite a fixed feature.
  if (!CheckChangeable(feature, text)) return S_FALSE;
  const HRESULT hr = SetValue(feature, text);
  if (hr == S_OK) return S_OK;
  const LiteFeatureEntry* e = FindEntry(m_devmodeTable, feature);
  // Without a section field of 1, 2 or 4 bytes, SetValue's own result is passed on.
  if (e == nullptr || (e->size != 1 && e->size != 2 && e->size != 4)) return hr;
  BYTE* p = SectionField(e->offset, e->size);
  if (p == nullptr) return hr;
  const uint32_t bits = static_cast<uint32_t>(value);
  // Low byte first, the order GetDevmodeTableValue reads: 0x1234 in a two-byte field is written as
  // 0x34, 0x12.
  for (uint32_t i = 0; i < e->size; ++i) p[i] = static_cast<BYTE>(bits >> (8 * i));
  return S_OK;
}

// Appends the option names to the caller's list without clearing it. A feature found in the
// description but without options still returns S_OK.
HRESULT CDMLiteAccess::EnumOptions(const std::string& feature, std::vector<std::string>& options) {
  if (m_description == nullptr) return E_FAIL;
  DescriptionNodeRef node;
  bool found = false;
  // Paper size is found by its *GPDKeywordMap: value, so the feature's own name in the description
  // may differ.
  if (feature == "PaperSize") {
    std::list<DescriptionNodeRef> features;
    if (m_description->EnumChildren(nullptr, "*Feature:", features) == 0) {
      for (const DescriptionNodeRef& f : features) {
        const char* map = ChildText(f, "*GPDKeywordMap:");
        if (map != nullptr && std::strcmp(map, "PaperSize") == 0) {
          node = f;
          found = true;
          break;
        }
      }
    }
    if (!found) return E_FAIL;
  } else if (const LiteFeatureEntry* e = FindEntry(m_devmodeTable, feature)) {
    node = e->node;
  } else if (const LiteFeatureEntry* p = FindEntry(m_printerDataTable, feature)) {
    node = p->node;
  } else if (const LiteFeatureEntry* u = FindEntry(m_publicTable, feature)) {
    node = u->node;
  } else {
    // In no table, so the public model is asked first. Its list is used as it stands, without
    // consulting the description.
    CDeviceModel_public model(m_devmode);
    const char** list = nullptr;
    DWORD count = 0;
    if (SUCCEEDED(model.EnumOptions(feature.c_str(), &list, &count)) && list != nullptr) {
      for (DWORD i = 0; i < count; ++i) options.push_back(list[i]);
      return S_OK;
    }
    // A plug-in feature of the core driver (keyword-mapped, so in no table):
    // its own options, which the core path maps back.
    if (!FindFeatureNode(feature, node)) return E_FAIL;
  }
  std::list<std::string> values;
  m_description->GetChildValues(&node, values, "*Option:", false);
  options.insert(options.end(), values.begin(), values.end());
  return S_OK;
}

}  // namespace Kppf
