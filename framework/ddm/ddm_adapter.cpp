/*
 * Reads and writes device settings by 16-bit id, translating the id to a feature name and the
 * number or string to the option text that the device model manager keeps in the DEVMODE; fonts go
 * through the manager's binary values instead. CDdmFeature builds its id map on first use from the
 * device description, and CDdmAdapter_SimpleMap asks it for feature, kind and byte size before
 * calling the manager. CDdmAdpt_MultiIDs works from a fixed table in which one option supplies
 * values for up to three ids. The base class gives failing defaults and the ANSI wrappers, and
 * free functions convert option codes, paper sizes and fonts.
 */
#include "framework/ddm/ddm_adapter.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/dxd_access.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// The bytes of a LOGFONT before its face name (lfHeight .. lfPitchAndFamily).
constexpr size_t kLogFontHead = offsetof(LOGFONTA, lfFaceName);
// The font converters copy this head as raw bytes between the ANSI and wide structures, which is
// valid only while both face names start at the same offset.
static_assert(kLogFontHead == 28 && offsetof(LOGFONTW, lfFaceName) == 28);

// Decimal as strtol reads it: leading white space, an optional sign, digits
// up to the first other character; no digits give 0. Clamped to int32.
int32_t ParseLenientDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The cap is one above INT32_MAX so that "-2147483648" still reaches INT32_MIN, while the next
    // multiplication stays far inside int64. "99999999999" is held at 2147483648 and then clamped
    // to 2147483647.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Unsigned decimal digits up to the first other character.
int64_t ParseLeadingDigits(const std::string& text, size_t from, size_t to) {
  int64_t value = 0;
  for (size_t i = from; i < to && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Saturating at each digit keeps the next multiplication by ten from overflowing, however long
    // the run of digits is.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
  }
  return value;
}

// The code of a fixed paper size's "*DdmMap:" as the reverse lookup reads
// it: hexadecimal after "0x"/"0X" when longer than two characters, else
// unsigned decimal; false when it does not parse.
bool ParseFixedSizeCode(const std::string& text, uint32_t& code) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex32(text.c_str() + 2, code);
  }
  return ParseUnsignedDecimal(text.c_str(), code);
}

// Takes the first value of the attribute. On failure `value` is left untouched, so callers must
// test the result.
bool FirstOptionAttribute(IDeviceModelMgr& manager, const std::string& feature, const std::string& option,
                          const char* attribute, std::string& value) {
  std::vector<std::string> values;
  if (manager.GetOptionAttribute(feature, option, attribute, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

constexpr char kNotDefined[] = "NotDefined";

}  // namespace

// ---- the adapter base -----------------------------------------------------

CDdmAdapter::CDdmAdapter(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) : m_manager(manager), m_kind(kind) {
  // The unit of `m_count` depends on the kind: bytes for numbers and fonts, UTF-16 units for text,
  // so a text size of 64 bytes is kept as 32.
  switch (kind) {
    case kDdmPickOne:
    case kDdmInteger:
      m_count = 4;
      m_typeCode = kDdmTypeInteger;
      break;
    case kDdmText:
      m_count = size / 2;
      m_typeCode = kDdmTypeText;
      break;
    case kDdmLogFont:
      m_count = sizeof(LOGFONTA);
      m_typeCode = kDdmTypeLogFont;
      break;
    // Nothing is fixed for the whole adapter here; CDdmAdapter_SimpleMap uses this kind and works
    // out type and size for each id.
    case kDdmPerId:
      break;
    default:
      m_count = 0;
      break;
  }
}

CDdmAdapter::~CDdmAdapter() { m_stringPool.clear(); }

bool CDdmAdapter::IsIdSupported(WORD id) {
  std::vector<WORD> ids;
  GetIds(ids);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Failing defaults, so that a derived adapter has to implement only the accesses its kind
// supports.
HRESULT CDdmAdapter::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return E_FAIL; }
HRESULT CDdmAdapter::GetValue(const DEVMODEW*, DWORD, WORD, int32_t*) { return E_FAIL; }

HRESULT CDdmAdapter::SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text, DWORD length) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (!GetTypeInfo(id, feature, &kind, &byteSize) || kind != kDdmText) return E_FAIL;
  // `byteSize` counts UTF-16 storage, so half of it is the limit in characters: 64 bytes accept a
  // `length` of up to 32.
  if (text == nullptr || length > byteSize / 2) return E_FAIL;
  // The caller's buffer holds `length` bytes: the text ends at its NUL or
  // there, whichever comes first.
  const std::string narrow(text, strnlen(text, length));
  return SetString(devmode, devmodeSize, id, AnsiToWide(narrow));
}

// The text is owned by `m_stringPool`, so the returned pointer is good only while its entry stays
// there, at the latest until the destructor clears the pool. Equal strings share one entry, and
// each new value adds another.
HRESULT CDdmAdapter::GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (text == nullptr || !GetTypeInfo(id, feature, &kind, &byteSize) || kind != kDdmText) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetString(devmode, devmodeSize, id, value);
  if (hr != S_OK) return hr;
  *text = m_stringPool.insert(std::move(value)).first->c_str();
  return hr;
}

HRESULT CDdmAdapter::GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer, DWORD* length) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (length == nullptr || !GetTypeInfo(id, feature, &kind, &byteSize) || kind != kDdmText) return E_FAIL;
  const DWORD limit = byteSize / 2;
  // A buffer that is too small gets the required length back along with E_FAIL, which also serves
  // as a size query. With a byte size of 64, a `*length` of 10 is changed to 32. On success
  // `*length` is not updated.
  if (*length < limit) {
    *length = limit;
    return E_FAIL;
  }
  if (buffer == nullptr || *length == 0) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetString(devmode, devmodeSize, id, value);
  if (hr != S_OK) return hr;
  // Cut in UTF-16 so that a double-byte character is never split.
  TruncateToByteLimit(value, 0, *length - 1);
  const std::string narrow = WideToAnsi(value);
  // One byte is reserved for the terminator, so a length of 32 carries at most 31 bytes of text.
  const size_t count = std::min<size_t>(narrow.size(), *length - 1);
  std::memcpy(buffer, narrow.data(), count);
  buffer[count] = '\0';
  // Text that converts to no bytes at all is a failure, whereas an empty value succeeds. The
  // buffer is terminated in both cases.
  if (count == 0 && !value.empty()) return E_FAIL;
  return hr;
}

HRESULT CDdmAdapter::SetLogFontW(WORD, const LOGFONTW*) { return E_FAIL; }
HRESULT CDdmAdapter::SetLogFontA(WORD, const LOGFONTA*) { return E_FAIL; }
HRESULT CDdmAdapter::GetLogFontW(WORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDdmAdapter::GetLogFontA(WORD, LOGFONTA*) { return E_FAIL; }

DWORD CDdmAdapter::GetValueSize(WORD, int32_t* typeCode) {
  if (typeCode != nullptr) *typeCode = m_typeCode;
  return m_count;
}

bool CDdmAdapter::GetValueList(WORD, std::vector<int32_t>&) { return false; }

HRESULT CDdmAdapter::GetString(const DEVMODEW*, DWORD, WORD, std::u16string&) { return E_FAIL; }
HRESULT CDdmAdapter::SetString(DEVMODEW*, DWORD, WORD, const std::u16string&) { return E_FAIL; }

// Answers the same for any id and gives no feature name. Text doubles `m_count` to undo the
// constructor's halving: 32 units are reported as 64 bytes.
bool CDdmAdapter::GetTypeInfo(WORD, std::string& feature, int32_t* kind, DWORD* byteSize) {
  feature.clear();
  if (kind != nullptr) *kind = m_kind;
  if (byteSize != nullptr) *byteSize = m_kind == kDdmText ? m_count * 2 : m_count;
  return true;
}

// False also covers a missing manager and a failed enumeration, so it does not prove that the
// option is absent.
bool CDdmAdapter::HasOption(const std::string& feature, const std::string& option) {
  std::vector<std::string> options;
  if (m_manager == nullptr || m_manager->EnumOptions(feature, options, 0) != S_OK) return false;
  return std::find(options.begin(), options.end(), option) != options.end();
}

// ---- the id map -----------------------------------------------------------

CDdmFeature::CDdmFeature(CDeviceModelMgrDdm* manager) : m_manager(manager) {
  // Read once here and not refreshed; BuildMap relies on it to decide which features to leave out.
  if (m_manager != nullptr) m_manager->GetCurrentOption("PDLKind", m_pdlKind);
}

CDdmFeature::~CDdmFeature() = default;

void CDdmFeature::BuildMap() {
  // A filled map is kept for the life of the object. A build that found nothing leaves the map
  // empty, so the next lookup tries again.
  if (!m_map.empty() || m_manager == nullptr) return;
  CDeviceDescription_PlugIn* description = m_manager->GetDeviceDescription();
  if (description == nullptr) return;
  CDXDAccess access(description);
  std::vector<DescriptionNodeRef> features;
  access.EnumChildNodes(nullptr, "*Feature:", features);
  for (const DescriptionNodeRef& node : features) {
    std::string idText;
    if (!access.GetChildValue(&node, "*DdmMap:", 0, idText)) continue;
    // Only the low 16 bits form the id, so a parsed 65537 becomes 1.
    const WORD id = static_cast<WORD>(static_cast<uint32_t>(ParseIntAutoBase(idText)) & 0xFFFFu);
    if (m_pdlKind == "PS" && id == 8210) continue;
    DdmFeatureEntry entry;
    std::string inputType;
    // A feature without "*InputType:" keeps the default kind of DdmFeatureEntry, but one with an
    // unrecognised type is left out of the map altogether.
    if (access.GetChildValue(&node, "*InputType:", 0, inputType)) {
      if (inputType == "PickOne") {
        entry.kind = kDdmPickOne;
      } else if (inputType == "Integer") {
        entry.kind = kDdmInteger;
      } else if (inputType == "Text") {
        entry.kind = kDdmText;
      } else if (inputType == "Logfont") {
        entry.kind = kDdmLogFont;
      } else {
        continue;
      }
    }
    std::string dataType;
    // A missing "*DataType:" counts as 4 bytes, while one that is present but unknown gives 0.
    entry.byteSize = access.GetChildValue(&node, "*DataType:", 0, dataType) ? GetDataTypeByteSize(dataType) : 4;
    if (!access.GetNodeText(node, entry.feature)) continue;
    // `emplace` does not overwrite, so a later feature with the same id does not displace the
    // earlier one.
    m_map.emplace(id, std::move(entry));
  }
}

// The pointer refers into the map. It stays usable because BuildMap adds nothing once the map has
// entries; null means an unknown id.
const DdmFeatureEntry* CDdmFeature::Find(WORD id) {
  BuildMap();
  auto it = m_map.find(id);
  return it != m_map.end() ? &it->second : nullptr;
}

void CDdmFeature::GetIds(std::vector<WORD>& ids, int32_t kindFilter) {
  BuildMap();
  for (const auto& [id, entry] : m_map) {
    // kDdmPerId acts as a wildcard here and selects entries of every kind. Ids are appended, so
    // the caller's existing ones remain.
    if (kindFilter == kDdmPerId || entry.kind == kindFilter) ids.push_back(id);
  }
}

// The meaning of the list depends on the kind: PickOne gives the code of each option that has one,
// Integer gives exactly two numbers, the minimum and then the maximum.
bool CDdmFeature::GetValueList(WORD id, std::vector<int32_t>& values) {
  values.clear();
  const DdmFeatureEntry* entry = Find(id);
  if (entry == nullptr || m_manager == nullptr) return false;
  if (entry->kind == kDdmPickOne) return GetOptionValues(*m_manager, entry->feature, values);
  if (entry->kind == kDdmInteger) return GetRangeValues(*m_manager, entry->feature, values);
  return false;
}

bool CDdmFeature::GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) {
  const DdmFeatureEntry* entry = Find(id);
  if (entry == nullptr) return false;
  feature = entry->feature;
  if (kind != nullptr) *kind = entry->kind;
  if (byteSize != nullptr) *byteSize = static_cast<DWORD>(entry->byteSize);
  return true;
}

// Searches in enumeration order, so the first of several options with the same code wins. Options
// without a code are passed over.
bool CDdmFeature::ValueToOption(WORD id, int32_t value, std::string& option) {
  const DdmFeatureEntry* entry = Find(id);
  if (entry == nullptr || m_manager == nullptr) return false;
  std::vector<std::string> options;
  if (m_manager->EnumOptions(entry->feature, options, 0) != S_OK) return false;
  for (const std::string& candidate : options) {
    int32_t code = 0;
    if (OptionDdmValue(*m_manager, entry->feature, candidate, code) && code == value) {
      option = candidate;
      return true;
    }
  }
  return false;
}

bool CDdmFeature::OptionToValue(WORD id, const std::string& option, int32_t& value) {
  const DdmFeatureEntry* entry = Find(id);
  if (entry == nullptr || entry->kind != kDdmPickOne || m_manager == nullptr) return false;
  return OptionDdmValue(*m_manager, entry->feature, option, value);
}

// ---- the "*DdmMap:" adapter -----------------------------------------------

CDdmAdapter_SimpleMap::CDdmAdapter_SimpleMap(CDeviceModelMgrDdm* manager, CDdmFeature* ids)
    : CDdmAdapter(manager, kDdmPerId, 0), m_ids(ids) {}

void CDdmAdapter_SimpleMap::GetIds(std::vector<WORD>& ids) {
  if (m_ids != nullptr) m_ids->GetIds(ids, kDdmPerId);
}

bool CDdmAdapter_SimpleMap::GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) {
  return m_ids != nullptr && m_ids->GetTypeInfo(id, feature, kind, byteSize);
}

// The count is in bytes for numbers and fonts but in characters for text: "STR(32)" is 64 bytes
// and is reported as 32. When 0 is returned, `typeCode` has not been written.
DWORD CDdmAdapter_SimpleMap::GetValueSize(WORD id, int32_t* typeCode) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (!GetTypeInfo(id, feature, &kind, &byteSize)) return 0;
  int32_t code = -1;
  DWORD count = 0;
  switch (kind) {
    case kDdmPickOne:
    case kDdmInteger:
      count = 4;
      code = kDdmTypeInteger;
      break;
    case kDdmText:
      count = byteSize / 2;
      code = kDdmTypeText;
      break;
    case kDdmLogFont:
      count = sizeof(LOGFONTA);
      code = kDdmTypeLogFont;
      break;
    default:
      return 0;
  }
  if (typeCode != nullptr) *typeCode = code;
  return count;
}

HRESULT CDdmAdapter_SimpleMap::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  std::string feature;
  int32_t kind = -1;
  if (!GetTypeInfo(id, feature, &kind, nullptr)) return E_FAIL;
  std::string option;
  // A PickOne number must belong to an option of the feature, otherwise nothing is written. An
  // Integer has no option list to match and is stored as its decimal text.
  if (kind == kDdmPickOne) {
    if (!m_ids->ValueToOption(id, value, option)) return E_FAIL;
  } else if (kind == kDdmInteger) {
    option = IntToString(value);
  } else {
    return E_FAIL;
  }
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, feature.c_str(), option.c_str());
}

HRESULT CDdmAdapter_SimpleMap::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (value == nullptr || !GetTypeInfo(id, feature, &kind, &byteSize)) return E_FAIL;
  // The result is one int32_t, so a feature declared wider than 4 bytes is refused.
  if ((kind != kDdmPickOne && kind != kDdmInteger) || byteSize > 4) return E_FAIL;
  const char* option = nullptr;
  const HRESULT hr = m_manager->GetOptionFromDevmode(devmode, devmodeSize, feature.c_str(), &option);
  if (hr != S_OK) return hr;
  if (option == nullptr) return E_FAIL;
  if (kind == kDdmInteger) {
    *value = ParseLenientDecimal(option);
    return S_OK;
  }
  // A local receives the code so that the caller's value stays untouched when the option has none.
  int32_t code = 0;
  if (!m_ids->OptionToValue(id, option, code)) return E_FAIL;
  *value = code;
  return S_OK;
}

// The kind is not examined here; GetStringPtr and GetStringA check for kDdmText before they call.
// The stored option is UTF-8 and is widened on the way out.
HRESULT CDdmAdapter_SimpleMap::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) {
  std::string feature;
  if (!GetTypeInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  const char* option = nullptr;
  const HRESULT hr = m_manager->GetOptionFromDevmode(devmode, devmodeSize, feature.c_str(), &option);
  if (hr != S_OK) return hr;
  if (option == nullptr) return E_FAIL;
  text = Utf8ToWide(option);
  return S_OK;
}

HRESULT CDdmAdapter_SimpleMap::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) {
  std::string feature;
  if (!GetTypeInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  const std::string option = WideToUtf8(text);
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, feature.c_str(), option.c_str());
}

HRESULT CDdmAdapter_SimpleMap::SetLogFontW(WORD id, const LOGFONTW* font) {
  std::string feature;
  int32_t kind = -1;
  DWORD byteSize = 0;
  if (font == nullptr || !GetTypeInfo(id, feature, &kind, &byteSize) || kind != kDdmLogFont) return E_FAIL;
  // Never more than the structure holds, whatever "*DataType:" declares.
  const DWORD size = std::min<DWORD>(byteSize, sizeof(LOGFONTW));
  return m_manager->SetBinaryValue(feature, reinterpret_cast<const BYTE*>(font), size);
}

// Converts first and then takes the wide path, so that LOGFONTW is the only layout ever stored by
// this adapter.
HRESULT CDdmAdapter_SimpleMap::SetLogFontA(WORD id, const LOGFONTA* font) {
  LOGFONTW wide;
  if (font == nullptr || !LogFontAToW(*font, wide)) return E_FAIL;
  return SetLogFontW(id, &wide);
}

HRESULT CDdmAdapter_SimpleMap::GetLogFontW(WORD id, LOGFONTW* font) {
  std::string feature;
  int32_t kind = -1;
  if (font == nullptr || !GetTypeInfo(id, feature, &kind, nullptr) || kind != kDdmLogFont) return E_FAIL;
  // Zeroed, so bytes the manager does not write stay 0, and local, so the caller's font changes
  // only on success.
  LOGFONTW local{};
  DWORD size = sizeof local;
  const HRESULT hr = m_manager->GetBinaryValue(feature, reinterpret_cast<BYTE*>(&local), &size);
  if (hr != S_OK) return hr;
  std::memcpy(font, &local, sizeof local);
  return S_OK;
}

HRESULT CDdmAdapter_SimpleMap::GetLogFontA(WORD id, LOGFONTA* font) {
  LOGFONTW wide{};
  if (font == nullptr || GetLogFontW(id, &wide) != S_OK) return E_FAIL;
  // LogFontWToA may leave a partly filled structure when it fails, so it works on a local and the
  // caller's font is assigned afterwards.
  LOGFONTA narrow;
  if (!LogFontWToA(wide, narrow)) return E_FAIL;
  *font = narrow;
  return S_OK;
}

bool CDdmAdapter_SimpleMap::GetValueList(WORD id, std::vector<int32_t>& values) {
  return m_ids != nullptr && m_ids->GetValueList(id, values);
}

// ---- table-driven adapters ------------------------------------------------

CDdmAdpt_MultiIDs::CDdmAdpt_MultiIDs(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size,
                                     const MultiIdTableHead* head, const MultiIdTableRow* rows, size_t rowCount)
    : CDdmAdapter(manager, kind, size), m_head(head), m_rows(rows), m_rowCount(rows != nullptr ? rowCount : 0) {}

int CDdmAdpt_MultiIDs::Column(WORD id) const {
  // Zero marks an unused slot in the head, so it is rejected before the search; otherwise it would
  // match such a slot. A result of 0 or more also guarantees that `m_head` is not null, which the
  // callers rely on.
  if (m_head == nullptr || id == 0) return -1;
  for (int i = 0; i < 3; ++i) {
    if (m_head->ids[i] == id) return i;
  }
  return -1;
}

void CDdmAdpt_MultiIDs::GetIds(std::vector<WORD>& ids) {
  if (m_head == nullptr) return;
  ids.push_back(m_head->ids[0]);
  if (m_head->ids[1] != 0) ids.push_back(m_head->ids[1]);
  if (m_head->ids[2] != 0) ids.push_back(m_head->ids[2]);
}

HRESULT CDdmAdpt_MultiIDs::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  const int column = Column(id);
  if (column < 0 || value == nullptr || m_head->feature == nullptr) return E_FAIL;
  const char* option = nullptr;
  if (m_manager->GetOptionFromDevmode(devmode, devmodeSize, m_head->feature, &option) != S_OK || option == nullptr) {
    return E_FAIL;
  }
  // Compares the option text exactly and takes the column of the first matching row; an option
  // missing from the table is a failure rather than a default.
  for (size_t i = 0; i < m_rowCount; ++i) {
    if (m_rows[i].option != nullptr && std::strcmp(m_rows[i].option, option) == 0) {
      *value = m_rows[i].values[column];
      return S_OK;
    }
  }
  return E_FAIL;
}

// Takes the first row with the value in this id's column, so table order decides between options
// that share it: with column values 1, 2, 1, a value of 1 selects the option of the first row.
HRESULT CDdmAdpt_MultiIDs::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const int column = Column(id);
  if (column < 0 || m_head->feature == nullptr) return E_FAIL;
  for (size_t i = 0; i < m_rowCount; ++i) {
    if (m_rows[i].values[column] == value && m_rows[i].option != nullptr) {
      return m_manager->SetOptionToDevmode(devmode, devmodeSize, m_head->feature, m_rows[i].option);
    }
  }
  return E_FAIL;
}

// Appends without clearing and skips values already in the list. Column values 1, 2, 1 add 1 and 2
// to an empty list; a second call on that list adds nothing and returns false.
bool CDdmAdpt_MultiIDs::GetValueList(WORD id, std::vector<int32_t>& values) {
  const int column = Column(id);
  if (column < 0) return false;
  bool added = false;
  for (size_t i = 0; i < m_rowCount; ++i) {
    const int32_t v = m_rows[i].values[column];
    if (std::find(values.begin(), values.end(), v) != values.end()) continue;
    values.push_back(v);
    added = true;
  }
  return added;
}

// ---- helpers --------------------------------------------------------------

int32_t GetDataTypeByteSize(const std::string& fullText) {
  // Only the first 63 characters count, so a parenthesis beyond them is not seen.
  const std::string text = fullText.substr(0, 63);
  int64_t count = 1;
  const size_t open = text.find('(');
  if (open != std::string::npos) {
    const size_t close = text.find(')', open + 1);
    // Without a closing parenthesis the count stays 1. "WORD(4)" gives 4 times 2, or 8 bytes, and
    // "WORD()" has no digits and gives 0.
    if (close != std::string::npos) count = ParseLeadingDigits(text, open + 1, close);
  }
  struct TypeSize {
    const char* prefix;
    int64_t unit;
  };
  static constexpr TypeSize kTypes[] = {{"BOOL", 1}, {"BYTE", 1},  {"WORD", 2},   {"DWORD", 4}, {"CHAR", 1},
                                        {"SHORT", 2}, {"LONG", 4}, {"FLOAT", 4}, {"DOUBLE", 8}, {"STR", 2}};
  for (const TypeSize& type : kTypes) {
    // The match is anchored at the start, so "DWORD" is not taken for "WORD", while anything after
    // the type name is ignored.
    if (text.compare(0, std::strlen(type.prefix), type.prefix) == 0) {
      return static_cast<int32_t>(std::min<int64_t>(count * type.unit, INT32_MAX));
    }
  }
  return 0;
}

bool OptionDdmValue(IDeviceModelMgr& manager, const std::string& feature, const std::string& option,
                    int32_t& value) {
  std::string text;
  // PaperSize is looked up by "FormID" here, not by the "*DdmMap:" code that PaperSizeToDdmCode
  // uses, so the two numbers must not be mixed.
  if (!FirstOptionAttribute(manager, feature, option, feature == "PaperSize" ? "FormID" : "*DdmMap:", text)) {
    return false;
  }
  value = ParseIntAutoBase(text);
  return true;
}

bool GetOptionValues(IDeviceModelMgr& manager, const std::string& feature, std::vector<int32_t>& values) {
  std::vector<std::string> options;
  if (manager.EnumOptions(feature, options, 0) != S_OK) return false;
  for (const std::string& option : options) {
    int32_t code = 0;
    // Options without a code are skipped, so positions in `values` need not line up with those in
    // the option list.
    if (OptionDdmValue(manager, feature, option, code)) values.push_back(code);
  }
  return true;
}

// Both attributes are fetched before anything is added, so a failure leaves `values` as it was.
bool GetRangeValues(IDeviceModelMgr& manager, const std::string& feature, std::vector<int32_t>& values) {
  std::vector<std::string> maximum, minimum;
  if (manager.GetFeatureAttribute(feature, "*MaxValue:", maximum) != S_OK || maximum.empty()) return false;
  if (manager.GetFeatureAttribute(feature, "*MinValue:", minimum) != S_OK || minimum.empty()) return false;
  values.push_back(ParseLenientDecimal(minimum.front().c_str()));
  values.push_back(ParseLenientDecimal(maximum.front().c_str()));
  return true;
}

// Fixed sizes use their "*DdmMap:" code; sizes from the other two groups are numbered by position.
// The third option of the group with flags 8 becomes "10002", which DdmCodeToPaperSize can reverse
// only while the enumeration order stays the same.
std::string PaperSizeToDdmCode(IDeviceModelMgr& manager, const std::string& option) {
  if (option == kNotDefined) return "0";
  std::vector<std::string> options;
  if (manager.EnumOptions("PaperSize", options, 1) != S_OK) return "0";
  const bool fixed = std::find(options.begin(), options.end(), option) != options.end();
  if (!fixed) {
    static constexpr struct {
      DWORD flags;
      int32_t base;
    } kFormGroups[] = {{20, 20000}, {8, 10000}};
    for (const auto& group : kFormGroups) {
      options.clear();
      if (manager.EnumOptions("PaperSize", options, group.flags) != S_OK) return "0";
      auto it = std::find(options.begin(), options.end(), option);
      if (it != options.end()) return IntToString(group.base + static_cast<int32_t>(it - options.begin()));
    }
  }
  // A fixed size without a code falls back like any other option.
  std::string code;
  // Reached by fixed sizes and by options found in no group; "256" is the answer when there is no
  // code to read.
  if (!FirstOptionAttribute(manager, "PaperSize", option, "*DdmMap:", code)) return "256";
  return IntToString(ParseIntAutoBase(code));
}

std::string DdmCodeToPaperSize(IDeviceModelMgr& manager, const std::string& codeText) {
  uint32_t code = 0;
  if (codeText.empty() || !ParseUnsignedDecimal(codeText.c_str(), code) || code == 0) return kNotDefined;
  std::vector<std::string> options;
  if (code >= 10000) {
    // Undoes the position numbering: 10002 is index 2 of the list for flags 8, and 20000 is index
    // 0 of the list for flags 20.
    const DWORD flags = code >= 20000 ? 20 : 8;
    const uint32_t index = code - (code >= 20000 ? 20000 : 10000);
    if (manager.EnumOptions("PaperSize", options, flags) != S_OK) return kNotDefined;
    // An index past the end is not yet an error: the search goes on among the fixed sizes, whose
    // own codes may be this large.
    if (index < options.size()) return options[index];
    options.clear();
  }
  if (manager.EnumOptions("PaperSize", options, 1) != S_OK) return kNotDefined;
  for (const std::string& option : options) {
    std::string text;
    uint32_t optionCode = 0;
    if (!FirstOptionAttribute(manager, "PaperSize", option, "*DdmMap:", text)) continue;
    // An unreadable code only rules out this option; the search continues, and the first equal
    // code wins.
    if (!ParseFixedSizeCode(text, optionCode)) continue;
    if (optionCode == code) return option;
  }
  return kNotDefined;
}

bool IsInvertedDdmModelFamily(WORD family) {
  // The list has gaps, such as 0x7E0 and 0x7F0, so a range test could not replace it.
  static constexpr WORD kFamilies[] = {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860};
  return std::find(std::begin(kFamilies), std::end(kFamilies), family) != std::end(kFamilies);
}

bool LogFontAToW(const LOGFONTA& in, LOGFONTW& out) {
  std::memset(&out, 0, sizeof out);
  std::memcpy(&out, &in, kLogFontHead);
  const size_t length = strnlen(in.lfFaceName, LF_FACESIZE);
  // The name has no terminator within the field. `out` already holds the copied head by then, so a
  // caller must discard it on false.
  if (length == LF_FACESIZE) return false;
  const std::u16string face = AnsiToWide(std::string(in.lfFaceName, length));
  // At most 31 units fit before the terminator. A name that had characters but converts to none is
  // a failure, while an empty name is accepted.
  if (face.size() > LF_FACESIZE - 1 || (face.empty() && length != 0)) return false;
  std::copy(face.begin(), face.end(), out.lfFaceName);
  out.lfFaceName[face.size()] = u'\0';
  return true;
}

bool LogFontWToA(const LOGFONTW& in, LOGFONTA& out) {
  std::memset(&out, 0, sizeof out);
  std::memcpy(&out, &in, kLogFontHead);
  const WCHAR* end = std::find(in.lfFaceName, in.lfFaceName + LF_FACESIZE, u'\0');
  if (end == in.lfFaceName + LF_FACESIZE) return false;
  const std::u16string face(in.lfFaceName, end);
  const std::string narrow = WideToAnsi(face);
  // The limit is in bytes, and a character may need two in a double-byte code page: 20 such
  // characters take 40 bytes and fail although they fit the wide field.
  if (narrow.size() > LF_FACESIZE - 1 || (narrow.empty() && !face.empty())) return false;
  std::memcpy(out.lfFaceName, narrow.data(), narrow.size());
  out.lfFaceName[narrow.size()] = '\0';
  return true;
}

}  // namespace Kppf
