/*
 * Lays out the features that keep their value in the plug-in's devmode section and converts those
 * values between bytes and text. BuildDevmodeFeatureLayout picks the features from the
 * description, sorts them and gives each a record with type, count and offset. A CFeatureOnDevmode
 * works from one such record on a data span the caller passes in; its typed getters and setters
 * end in ReadBytes and WriteBytes, which check the bounds. The two subclasses add text: pickOne
 * maps option keywords to numbers, any formats and parses the value itself.
 */
#include "framework/settings/feature_on_devmode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <list>
#include <limits>

#include "framework/platform/text_conv.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

namespace {

// The last column is the size of one unit in bytes, so a STR is counted in 16-bit characters. BIT
// has size 0, which makes its field empty, and FieldFits refuses empty fields.
constexpr std::array<FeatureDataTypeEntry, 11> kDataTypes = {{
    {"CHAR", kDataTypeChar, 1},
    {"SHORT", kDataTypeShort, 2},
    {"LONG", kDataTypeLong, 4},
    {"FLOAT", kDataTypeFloat, 4},
    {"DOUBLE", kDataTypeDouble, 8},
    {"BOOL", kDataTypeBool, 1},
    {"BIT", kDataTypeBit, 0},
    {"BYTE", kDataTypeByte, 1},
    {"WORD", kDataTypeWord, 2},
    {"DWORD", kDataTypeDword, 4},
    {"STR", kDataTypeStr, 2},
}};

// These two groups decide which accessor takes a type. FLOAT, DOUBLE, STR and BIT are in neither,
// so the integer accessors refuse them.
bool IsSignedType(DWORD type) { return type == kDataTypeChar || type == kDataTypeShort || type == kDataTypeLong; }
bool IsUnsignedType(DWORD type) {
  return type == kDataTypeBool || type == kDataTypeByte || type == kDataTypeWord || type == kDataTypeDword;
}

// The first child value of `key` under `node`, or null.
const char* ChildText(CDeviceDescription_PlugIn& description, DescriptionNodeRef node, const char* key) {
  const char* text = nullptr;
  int length = 0;
  if (FAILED(description.GetNthChildValue(&node, &text, &length, key, 0))) return nullptr;
  return text;
}

// Whole text as a decimal number: optional '-' and digits.
bool ParseDecimal64(const char* text, int64_t& value) {
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + std::strlen(text);
  int64_t v = 0;
  // from_chars accepts no leading space or '+', and the end check refuses trailing text such as
  // "12x". On failure the caller's value is left unchanged, which the option numbering relies on.
  const auto [ptr, ec] = std::from_chars(text, end, v, 10);
  if (ec != std::errc() || ptr != end) return false;
  value = v;
  return true;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  // The loop stops at the end of the shorter text; the two are equal only if both have ended.
  return *a == *b;
}

}  // namespace

const std::array<FeatureDataTypeEntry, 11>& FeatureDataTypeTable() { return kDataTypes; }

// The match is exact, including case. The result points into the static table and is never freed.
const FeatureDataTypeEntry* FindFeatureDataType(const char* name) {
  if (name == nullptr) return nullptr;
  for (const FeatureDataTypeEntry& entry : kDataTypes)
    if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

// A null text, meaning no "*DataType:", stands for a single DWORD. "STR(16)" gives 16 units of 2
// bytes, and items after the count are ignored. The record is changed only on success.
bool FillDataTypeFromText(CDeviceDescription_PlugIn& description, const char* text, FeatureDataRecord& record) {
  std::string typeName = "DWORD";
  uint32_t count = 1;
  if (text != nullptr) {
    std::list<std::string> words;
    description.SplitList(text, words);
    if (words.empty()) return false;
    auto word = words.begin();
    typeName = *word;
    if (++word != words.end()) {
      // A missing count means 1, but one that is present and unreadable makes the whole type
      // invalid.
      if (word->empty() || !ParseUnsignedDecimal(word->c_str(), count)) return false;
    }
  }
  const FeatureDataTypeEntry* entry = FindFeatureDataType(typeName.c_str());
  if (entry == nullptr) return false;
  // The product needs 64 bits: 536870912 units of 8 bytes are 2^32, which would wrap to 0 in 32
  // bits and pass the limit.
  if (static_cast<uint64_t>(entry->unitSize) * count > kMaxFeatureDataSize) return false;
  record.dataType = entry->code;
  record.unitSize = entry->unitSize;
  record.count = count;
  return true;
}

bool FillFeatureDataRecord(CDeviceDescription_PlugIn& description, DescriptionNodeRef featureNode,
                           FeatureDataRecord& record) {
  // Filled in a local copy so that the caller's record is untouched if a later step fails.
  FeatureDataRecord filled;
  filled.featureNode = featureNode.index;
  if (!FillDataTypeFromText(description, ChildText(description, featureNode, "*DataType:"), filled)) return false;
  const char* inputType = ChildText(description, featureNode, "*InputType:");
  filled.pickOne = inputType != nullptr && std::strcmp(inputType, "PickOne") == 0;
  const char* security = ChildText(description, featureNode, "*Security:");
  filled.encrypt = security != nullptr && std::strcmp(security, "Encrypt") == 0;
  DescriptionNodeRef option;
  // The first "*Option:" stands in for a missing "*DefaultOption:"; a feature with neither gets no
  // record.
  if (FAILED(description.FindNthChild(&featureNode, &option, "*DefaultOption:", 0)) &&
      FAILED(description.FindNthChild(&featureNode, &option, "*Option:", 0)))
    return false;
  filled.defaultOptionNode = option.index;
  DescriptionNodeRef dmOrder;
  if (SUCCEEDED(description.FindNthChild(&featureNode, &dmOrder, "*DMOrder:", 0))) filled.dmOrderNode = dmOrder.index;
  record = filled;
  return true;
}

// Takes the features marked OEMDM_MUST, orders them by their "*DMOrder:" text and packs them one
// after the other. The offsets follow from that selection and order alone, so changing either
// moves the fields of data already stored. Both outputs are set only on success.
bool BuildDevmodeFeatureLayout(CDeviceDescription_PlugIn& description, DWORD coreKind,
                               std::vector<FeatureDataRecord>& records, DWORD& dataSize) {
  std::list<DescriptionNodeRef> features;
  if (description.EnumChildren(nullptr, "*Feature:", features) != 0) return false;
  const char* keywordMap = coreKind == kCorePostScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";

  struct Entry {
    std::string order;
    FeatureDataRecord record;
  };
  std::vector<Entry> entries;
  for (const DescriptionNodeRef& node : features) {
    const char* kind = ChildText(description, node, "*OEMDataType:");
    if (kind == nullptr || std::strcmp(kind, "OEMDM_MUST") != 0) continue;
    // A feature with a keyword map for the current core driver gets no field here.
    if (ChildText(description, node, keywordMap) != nullptr) continue;
    Entry entry;
    // A feature with an unusable record is left out without failing the layout, and it takes up no
    // space.
    if (!FillFeatureDataRecord(description, node, entry.record)) continue;
    // Without an order text the key stays empty, which sorts ahead of any other text.
    if (entry.record.dmOrderNode != 0) {
      const DescriptionNodeRef order{entry.record.dmOrderNode};
      const char* text = nullptr;
      description.GetNodeText(&order, &text, nullptr);
      if (text) entry.order = text;
    }
    entries.push_back(std::move(entry));
  }
  // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order.compare(b.order) < 0; });

  // The sort above compares text, not numbers, so "10" comes before "9"; equal keys keep the order
  // of the description. Fields then follow each other without padding: a CHAR(3) at 0 puts a
  // following DWORD at 3 and the next field at 7. Offsets may thus be unaligned, which is why
  // values are copied bytewise and not read through a typed pointer.
  std::vector<FeatureDataRecord> laidOut;
  uint64_t size = 0;
  for (Entry& entry : entries) {
    entry.record.offset = static_cast<DWORD>(size);
    size += static_cast<uint64_t>(entry.record.unitSize) * entry.record.count;
    // Checked after each field, so the narrowing of the running size to DWORD above cannot lose
    // bits.
    if (size > kMaxFeatureDataSize) return false;
    laidOut.push_back(entry.record);
  }
  records = std::move(laidOut);
  dataSize = static_cast<DWORD>(size);
  return true;
}

// ---------------------------------------------------------------------------
// CFeatureOnDevmode

CFeatureOnDevmode::CFeatureOnDevmode(const FeatureDataRecord& record, CDeviceDescription_PlugIn* description)
    : m_record(record), m_description(description) {}

// True if the whole field lies inside the data: a LONG at offset 4 needs at least 8 bytes. The sum
// is made in 64 bits so that a large offset cannot wrap round, and a field of no bytes never fits.
bool CFeatureOnDevmode::FieldFits(size_t dataSize) const {
  const uint64_t field = static_cast<uint64_t>(m_record.unitSize) * m_record.count;
  return field != 0 && static_cast<uint64_t>(m_record.offset) + field <= dataSize;
}

bool CFeatureOnDevmode::WriteBytes(std::span<BYTE> data, const void* source, DWORD length) {
  if (length == 0 || source == nullptr || data.data() == nullptr || !FieldFits(data.size())) return false;
  const DWORD field = GetTotalSize();
  BYTE* target = data.data() + m_record.offset;
  // The whole field is cleared first, so a shorter value leaves no remains of the old one. A
  // longer source is cut to the field: the WORD 0x1234 arrives as 34 12 00 00 and only the first
  // two bytes are stored.
  std::memset(target, 0, field);
  std::memcpy(target, source, std::min(length, field));
  return true;
}

bool CFeatureOnDevmode::ReadBytes(std::span<const BYTE> data, void* destination, DWORD length) {
  if (length == 0 || destination == nullptr || data.data() == nullptr || !FieldFits(data.size())) return false;
  // Clearing the destination extends short fields with zeros: a BYTE holding 200 read into four
  // bytes is the DWORD 200. Signed types need more than that, see GetSigned.
  std::memset(destination, 0, length);
  std::memcpy(destination, data.data() + m_record.offset, std::min(length, GetTotalSize()));
  return true;
}

// The length is in bytes, not characters, and should cover the terminator if one is to be copied
// from the source.
bool CFeatureOnDevmode::SetString(std::span<BYTE> data, const WCHAR* buffer, DWORD byteLength) {
  if (m_record.dataType != kDataTypeStr) return false;
  return WriteBytes(data, buffer, byteLength);
}

bool CFeatureOnDevmode::GetString(std::span<const BYTE> data, WCHAR* buffer, DWORD byteLength) {
  if (m_record.dataType != kDataTypeStr) return false;
  return ReadBytes(data, buffer, byteLength);
}

bool CFeatureOnDevmode::SetDouble(std::span<BYTE> data, double value) {
  // The number accessors work on single values only; a field with several units is reached as text
  // or bytes.
  if (m_record.count != 1) return false;
  if (m_record.dataType == kDataTypeFloat) {
    // Must be narrowed before copying: the first four bytes of a double are not a float. The
    // stored value has float precision, so 0.1 does not read back as exactly the same double.
    const float single = static_cast<float>(value);
    return WriteBytes(data, &single, sizeof single);
  }
  if (m_record.dataType == kDataTypeDouble) return WriteBytes(data, &value, sizeof value);
  return false;
}

bool CFeatureOnDevmode::GetDouble(std::span<const BYTE> data, double* value) {
  if (value == nullptr || m_record.count != 1) return false;
  if (m_record.dataType == kDataTypeFloat) {
    float single = 0;
    if (!ReadBytes(data, &single, sizeof single)) return false;
    *value = single;
    return true;
  }
  if (m_record.dataType == kDataTypeDouble) return ReadBytes(data, value, sizeof *value);
  return false;
}

// Values too large for the field are refused and not cut, because WriteBytes would keep only the
// low bytes: 256 in a BYTE would become 0. A BOOL instead turns any nonzero value into 1.
bool CFeatureOnDevmode::SetUnsigned(std::span<BYTE> data, DWORD value) {
  if (m_record.count != 1 || !IsUnsignedType(m_record.dataType)) return false;
  switch (m_record.dataType) {
    case kDataTypeBool: value = value != 0 ? 1 : 0; break;
    case kDataTypeByte: if (value > 0xFF) return false; break;
    case kDataTypeWord: if (value > 0xFFFF) return false; break;
    default: break;
  }
  return WriteBytes(data, &value, sizeof value);  // little-endian: the low bytes come first
}

bool CFeatureOnDevmode::GetUnsigned(std::span<const BYTE> data, DWORD* value) {
  if (value == nullptr || m_record.count != 1 || !IsUnsignedType(m_record.dataType)) return false;
  // Read into a local so that the caller's value is unchanged on failure.
  DWORD v = 0;
  if (!ReadBytes(data, &v, sizeof v)) return false;
  *value = v;
  return true;
}

bool CFeatureOnDevmode::SetSigned(std::span<BYTE> data, LONG value) {
  if (m_record.count != 1 || !IsSignedType(m_record.dataType)) return false;
  // Without the range checks 200 in a CHAR would be stored as C8 and read back as -56.
  if (m_record.dataType == kDataTypeChar && (value < -128 || value > 127)) return false;
  if (m_record.dataType == kDataTypeShort && (value < -32768 || value > 32767)) return false;
  return WriteBytes(data, &value, sizeof value);
}

bool CFeatureOnDevmode::GetSigned(std::span<const BYTE> data, LONG* value) {
  if (value == nullptr || m_record.count != 1 || !IsSignedType(m_record.dataType)) return false;
  BYTE bytes[4] = {0, 0, 0, 0};
  if (!ReadBytes(data, bytes, sizeof bytes)) return false;
  // The sign has to be taken from the field's own width. A CHAR of -1 is read as FF 00 00 00,
  // which as a LONG would be 255; through int8_t it is -1 again.
  switch (m_record.dataType) {
    case kDataTypeChar: *value = static_cast<int8_t>(bytes[0]); break;
    case kDataTypeShort: {
      int16_t s;
      std::memcpy(&s, bytes, sizeof s);
      *value = s;
      break;
    }
    default: std::memcpy(value, bytes, sizeof *value); break;
  }
  return true;
}

// Marks the text as fetched, so GetDefaultText returns it without looking at the description.
void CFeatureOnDevmode::SetDefaultText(const std::string& text) {
  m_defaultText = text;
  m_defaultFetched = true;
}

// Reads the default option's text once and keeps it. A node without text gives an empty default
// and still succeeds; false means there is neither a text set before nor a description to ask.
bool CFeatureOnDevmode::GetDefaultText(std::string& text) {
  if (!m_defaultFetched) {
    if (m_description == nullptr) return false;
    const DescriptionNodeRef node{m_record.defaultOptionNode};
    const char* value = nullptr;
    m_description->GetNodeText(&node, &value, nullptr);
    m_defaultText = value ? value : "";
    m_defaultFetched = true;
  }
  text = m_defaultText;
  return true;
}

void CFeatureOnDevmode::SetState(LONG state) { m_state = state; }
LONG CFeatureOnDevmode::GetState() const { return m_state; }
// The value 3 is the mark for "no state", so SetState(3) has the same effect as ResetState.
bool CFeatureOnDevmode::HasState() const { return m_state != 3; }
void CFeatureOnDevmode::ResetState() { m_state = 3; }
DWORD CFeatureOnDevmode::GetCount() const { return m_record.count; }
DWORD CFeatureOnDevmode::GetTotalSize() const { return m_record.count * m_record.unitSize; }
DWORD CFeatureOnDevmode::GetOffset() const { return m_record.offset; }
DWORD CFeatureOnDevmode::GetDataType() const { return m_record.dataType; }

// ---------------------------------------------------------------------------
// CFeatureOnDevmode_pickOne

const std::map<int64_t, std::string>& CFeatureOnDevmode_pickOne::Options() {
  // Numbers the options on first use. An option takes its "*Value:" if that is a whole number,
  // otherwise one more than the option before, starting at 1: no value, 5, no value gives 1, 5, 6.
  // Without a description the map stays empty and is not marked as listed.
  if (m_optionsListed || m_description == nullptr) return m_options;
  m_optionsListed = true;
  const DescriptionNodeRef feature{m_record.featureNode};
  std::list<DescriptionNodeRef> options;
  m_description->EnumChildren(&feature, "*Option:", options);
  int64_t counter = 1;
  for (const DescriptionNodeRef& option : options) {
    int64_t number;
    // A failed parse leaves the counter as it is, so the option gets the running number.
    if (ParseDecimal64(ChildText(*m_description, option, "*Value:"), number)) counter = number;
    const char* keyword = nullptr;
    m_description->GetNodeText(&option, &keyword, nullptr);
    if (keyword != nullptr) m_options.emplace(counter, keyword);  // the first option keeps a number
    // Advances even if the option had no keyword, so such an option still uses up a number.
    ++counter;
  }
  return m_options;
}

bool CFeatureOnDevmode_pickOne::SetValueText(std::span<BYTE> data, const char* text) {
  if (text == nullptr) return false;
  // The map runs in ascending order, so a keyword that occurs twice is stored under its lowest
  // number. The comparison is case-sensitive.
  for (const auto& [number, keyword] : Options()) {
    if (keyword != text) continue;
    if (IsSignedType(m_record.dataType)) {
      // Option numbers have 64 bits, so the range is checked before the cast; 4294967296 would
      // otherwise turn into 0.
      if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max()) return false;
      return SetSigned(data, static_cast<LONG>(number));
    }
    if (IsUnsignedType(m_record.dataType)) {
      if (number < 0 || number > std::numeric_limits<DWORD>::max()) return false;
      // A BOOL holds 0 or 1: any other number would be stored as 1 and read
      // back as the option numbered 1.
      if (m_record.dataType == kDataTypeBool && number > 1) return false;
      return SetUnsigned(data, static_cast<DWORD>(number));
    }
    return false;
  }
  return false;
}

// The inverse of SetValueText: reads the number by the type's signedness and looks up its keyword.
// The text belongs to m_options, which no longer changes once listed, so the pointer lasts as long
// as this object.
bool CFeatureOnDevmode_pickOne::GetValueText(std::span<const BYTE> data, const char** text) {
  if (text == nullptr) return false;
  int64_t number;
  if (IsSignedType(m_record.dataType)) {
    LONG v;
    if (!GetSigned(data, &v)) return false;
    number = v;
  } else if (IsUnsignedType(m_record.dataType)) {
    DWORD v;
    if (!GetUnsigned(data, &v)) return false;
    number = v;
  } else {
    return false;
  }
  const auto& options = Options();
  const auto found = options.find(number);
  // A number with no option is a failure. That includes a zeroed field when the options are
  // numbered from 1.
  if (found == options.end()) return false;
  *text = found->second.c_str();
  return true;
}

// ---------------------------------------------------------------------------
// CFeatureOnDevmode_any

const char* CFeatureOnDevmode_any::Keep(std::string text) { return m_texts.insert(std::move(text)).first->c_str(); }

// Turns the field into text according to its type. The result is stored through Keep in m_texts,
// which this object owns, so a later call does not overwrite the text returned by an earlier one.
bool CFeatureOnDevmode_any::GetValueText(std::span<const BYTE> data, const char** text) {
  if (text == nullptr) return false;
  const DWORD count = m_record.count;
  char number[256];
  switch (m_record.dataType) {
    case kDataTypeChar: {
      std::vector<char> field(count, '\0');
      if (!ReadBytes(data, field.data(), count)) return false;
      // The last unit is left out of the search and always treated as the terminator: a CHAR(4)
      // field filled with "ABCD" reads as "ABC". A count of 0 does not get here, as ReadBytes
      // refuses a length of 0.
      const auto end = std::find(field.begin(), field.begin() + (count - 1), '\0');
      *text = Keep(std::string(field.begin(), end));
      return true;
    }
    case kDataTypeShort:
    case kDataTypeLong: {
      LONG v;
      if (!GetSigned(data, &v)) return false;
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(v));
      break;
    }
    case kDataTypeFloat:
    case kDataTypeDouble: {
      double v;
      if (!GetDouble(data, &v)) return false;
      // Prints six decimals, so 1.5 becomes "1.500000".
      std::snprintf(number, sizeof number, "%lf", v);
      break;
    }
    case kDataTypeBool: {
      DWORD v;
      if (!GetUnsigned(data, &v)) return false;
      *text = Keep(v != 0 ? "True" : "False");
      return true;
    }
    case kDataTypeByte:
      // Several bytes are shown as hexadecimal digits, two for each byte of the field. A single
      // BYTE falls through and is printed as a decimal number.
      if (count > 1) {
        std::vector<BYTE> field(count, 0);
        if (!ReadBytes(data, field.data(), count)) return false;
        *text = Keep(BytesToHex2(field.data(), field.size()));
        return true;
      }
      [[fallthrough]];
    case kDataTypeWord:
    case kDataTypeDword: {
      DWORD v;
      if (!GetUnsigned(data, &v)) return false;
      std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(v));
      break;
    }
    case kDataTypeStr: {
      std::vector<WCHAR> field(count, 0);
      if (!GetString(data, field.data(), count * sizeof(WCHAR))) return false;
      // As for CHAR, but in 16-bit units: the last one counts as the terminator even if it is not
      // 0.
      const auto end = std::find(field.begin(), field.begin() + (count - 1), WCHAR{0});
      *text = Keep(WideToUtf8(std::u16string(field.begin(), end)));
      return true;
    }
    default:  // BIT and unknown codes
      return false;
  }
  *text = Keep(number);
  return true;
}

// Parses the text by the field's type and stores it. Integers that cannot be parsed or do not fit
// are refused, while texts too long for a CHAR or STR field are shortened.
bool CFeatureOnDevmode_any::SetValueText(std::span<BYTE> data, const char* text) {
  if (text == nullptr) return false;
  const DWORD count = m_record.count;
  switch (m_record.dataType) {
    case kDataTypeChar: {
      // Must come before count - 1, which would wrap round for 0.
      if (count == 0) return false;
      // One unit is reserved for the NUL, so a CHAR(4) takes three bytes of "abcdef". For "ab"
      // followed by a two-byte character the cut at 3 would split that character; the loop below
      // steps back to 2 and stores "ab".
      size_t length = std::min<size_t>(std::strlen(text), count - 1);
      // Never keep the first bytes of a UTF-8 sequence without its last.
      if (length < std::strlen(text))
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
      std::string value(text, length);
      return WriteBytes(data, value.c_str(), static_cast<DWORD>(std::min<size_t>(length + 1, count)));
    }
    case kDataTypeShort:
    case kDataTypeLong: {
      int32_t v;
      if (!ParseSignedDecimal(text, v)) return false;
      return SetSigned(data, v);
    }
    case kDataTypeFloat:
    case kDataTypeDouble: {
      double v = 0.0;
      // Text that does not start with a number is stored as 0, unlike the integer types, which
      // refuse it. Trailing text is ignored: "1.5x" gives 1.5.
      if (std::sscanf(text, "%lf", &v) != 1) v = 0.0;
      return SetDouble(data, v);
    }
    case kDataTypeBool:
      // Only "False", in any mix of case, gives 0; any other text gives 1.
      return SetUnsigned(data, EqualsIgnoringAsciiCase(text, "False") ? 0 : 1);
    case kDataTypeByte:
      if (count > 1) {
        // The buffer has exactly the size of the field and starts zeroed, and all of it is written
        // once the digits have been converted.
        std::vector<BYTE> bytes(count, 0);
        DWORD capacity = count;
        if (HexToBytes(text, bytes.data(), capacity) != S_OK) return false;
        return WriteBytes(data, bytes.data(), count);
      }
      [[fallthrough]];
    case kDataTypeWord:
    case kDataTypeDword: {
      uint32_t v;
      if (!ParseUnsignedDecimal(text, v)) return false;
      return SetUnsigned(data, v);
    }
    case kDataTypeStr: {
      if (count == 0) return false;
      std::u16string wide = Utf8ToWide(text);
      // A STR(4) holds three units and the terminator. If the third is a high surrogate it is
      // dropped as well, and two units remain.
      if (wide.size() > count - 1) {
        wide.resize(count - 1);
        // Never keep a high surrogate without its low one.
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
      }
      // The length covers the terminator and is in bytes: three units give (3 + 1) * 2 = 8.
      return SetString(data, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)));
    }
    default:
      return false;
  }
}

}  // namespace Kppf
