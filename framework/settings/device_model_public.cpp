/*
 * Translates between the binary fields of a DEVMODE and text, steered by one table that gives each
 * feature's byte offset, width and kind. A read or write finds the row by name, checks that the
 * field lies inside the given record, then converts by kind; GetOption, SetOption and SetOptions
 * all end in the two functions that do this. Answered texts point into static tables or into two
 * maps owned by the model, so callers free nothing. Favorites walk the same table, passing each
 * text between GetOption or SetOption and the printer's registry key. The container functions at
 * the end create the model once and afterwards only re-point it.
 */
#include "framework/settings/device_model_public.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/settings/favorite_reg_info.h"

namespace Kppf {

namespace {

// Option tables end with an empty name; the name lists hold the same names.
const PublicDevmodeOption kColorModeOptions[] = {{"Mono", DMCOLOR_MONOCHROME}, {"Color", DMCOLOR_COLOR}, {"", 0}};
const char* kColorModeNames[] = {"Mono", "Color"};

const PublicDevmodeOption kTTOptionOptions[] = {{"Bitmap", DMTT_BITMAP},
                                                {"SubDev", DMTT_SUBDEV},
                                                {"Download", DMTT_DOWNLOAD},
                                                {"DownloadOutline", DMTT_DOWNLOAD_OUTLINE},
                                                {"", 0}};
const char* kTTOptionNames[] = {"Bitmap", "SubDev", "Download", "DownloadOutline"};

const PublicDevmodeOption kICMMethodOptions[] = {{"None", DMICMMETHOD_NONE},
                                                 {"System", DMICMMETHOD_SYSTEM},
                                                 {"Driver", DMICMMETHOD_DRIVER},
                                                 {"Device", DMICMMETHOD_DEVICE},
                                                 {"", 0}};
const char* kICMMethodNames[] = {"None", "System", "Driver", "Device"};

const PublicDevmodeOption kICMIntentOptions[] = {{"Saturate", DMICM_SATURATE},
                                                 {"Contrast", DMICM_CONTRAST},
                                                 {"ColorIMetric", DMICM_COLORIMETRIC},
                                                 {"AbsColorIMetric", DMICM_ABS_COLORIMETRIC},
                                                 {"", 0}};
const char* kICMIntentNames[] = {"Saturate", "Contrast", "ColorIMetric", "AbsColorIMetric"};

const PublicDevmodeOption kOrientationOptions[] = {
    {"Portrait", DMORIENT_PORTRAIT}, {"Landscape", DMORIENT_LANDSCAPE}, {"", 0}};
const char* kOrientationNames[] = {"Portrait", "Landscape"};

const PublicDevmodeOption kDuplexOptions[] = {{"None", DMDUP_SIMPLEX},
                                              {"DuplexLongEdge", DMDUP_VERTICAL},
                                              {"DuplexShortEdge", DMDUP_HORIZONTAL},
                                              {"", 0}};
const char* kDuplexNames[] = {"None", "DuplexLongEdge", "DuplexShortEdge"};

const PublicDevmodeOption kCollateOptions[] = {{"On", DMCOLLATE_TRUE}, {"Off", DMCOLLATE_FALSE}, {"", 0}};
const char* kCollateNames[] = {"On", "Off"};

// The feature names in table order, for EnumFeatures.
const char* kFeatureNames[kPublicDevmodeFeatureCount] = {
    "DMFields",     "dmPaperSize", "PaperLength", "PaperWidth", "dmFormName", "InputBin",
    "AppZoomValue", "Copies",      "ColorMode",   "TTOption",   "ICMMethod",  "ICMIntent",
    "Orientation",  "Duplex",      "Collate",     "PaperType",  "PrintQuality", "YResolution"};

// An empty text of two bytes, the size the "OpenGroupType" answer gives.
const char kEmptyGroupType[2] = {0, 0};

// Binding the array by reference takes the length from its type, so a plain pointer does not
// compile. The name lists carry no empty terminator, so kDuplexNames counts as 3 although its
// option table has four entries.
template <size_t N>
constexpr DWORD CountOf(const char* (&)[N]) {
  return static_cast<DWORD>(N);
}

// The whole field lies inside a DEVMODE of `size` bytes (0: size unknown).
bool FieldFits(const PublicDevmodeFeature& row, DWORD size) {
  // Text rows give their size in UTF-16 units: the 32 units of dmFormName are 64 bytes, so from
  // offset 102 the record must reach byte 166.
  const DWORD bytes = row.kind == PublicValueKind::kText ? row.size * sizeof(WCHAR) : row.size;
  // The sum is formed in 64 bits so that it cannot wrap and let a field pass.
  return size == 0 || static_cast<uint64_t>(row.offset) + bytes <= size;
}

// Blanks, an optional sign, then decimal digits up to the first other
// character; no digits give 0. The magnitude saturates far beyond 32 bits,
// so an overlong number stays out of every field's range.
int64_t ParseLeadingDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  // One sign at most is consumed, and only '-' sets the flag; "+-5" stops at the second sign and
  // gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  constexpr int64_t kCeiling = int64_t{1} << 40;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // The ceiling is tested before the multiplication, so the value stays below about 2^44 and
    // cannot overflow. Twenty nines stop growing at thirteen nines, still far outside 32 bits,
    // while the loop runs on over the remaining digits.
    if (value < kCeiling) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// Rows must stay in the order of kFeatureNames, which EnumFeatures hands out separately. The
// declared count fixes the array length, so a row left out would still compile as a zeroed one
// whose null name reaches strcmp. For option rows the size selects two-byte or four-byte access
// and must match the DEVMODE field. The default texts are only reported by GetFeatureAttribute; no
// method here writes them to a field.
const PublicDevmodeFeature PublicDevmodeFeatureTable[kPublicDevmodeFeatureCount] = {
    {"DMFields", nullptr, 0, "0", PublicValueKind::kNumber32, offsetof(DEVMODEW, dmFields), 4, nullptr},
    {"dmPaperSize", nullptr, 0, "A4", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmPaperSize), 2, nullptr},
    {"PaperLength", nullptr, 0, "210", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmPaperLength), 2, nullptr},
    {"PaperWidth", nullptr, 0, "297", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmPaperWidth), 2, nullptr},
    {"dmFormName", nullptr, 0, "A4", PublicValueKind::kText, offsetof(DEVMODEW, dmFormName), CCHFORMNAME, nullptr},
    {"InputBin", nullptr, 0, "Auto", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmDefaultSource), 2, nullptr},
    {"AppZoomValue", nullptr, 0, "100", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmScale), 2, nullptr},
    {"Copies", nullptr, 0, "1", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmCopies), 2, nullptr},
    {"ColorMode", kColorModeNames, CountOf(kColorModeNames), "Color", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmColor), 2, kColorModeOptions},
    {"TTOption", kTTOptionNames, CountOf(kTTOptionNames), "SubDev", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmTTOption), 2, kTTOptionOptions},
    {"ICMMethod", kICMMethodNames, CountOf(kICMMethodNames), "None", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmICMMethod), 4, kICMMethodOptions},
    {"ICMIntent", kICMIntentNames, CountOf(kICMIntentNames), "Contrast", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmICMIntent), 4, kICMIntentOptions},
    {"Orientation", kOrientationNames, CountOf(kOrientationNames), "Portrait", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmOrientation), 2, kOrientationOptions},
    {"Duplex", kDuplexNames, CountOf(kDuplexNames), "None", PublicValueKind::kOption, offsetof(DEVMODEW, dmDuplex),
     2, kDuplexOptions},
    {"Collate", kCollateNames, CountOf(kCollateNames), "On", PublicValueKind::kOption,
     offsetof(DEVMODEW, dmCollate), 2, kCollateOptions},
    {"PaperType", nullptr, 0, "None", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmMediaType), 2, nullptr},
    {"PrintQuality", nullptr, 0, "600", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmPrintQuality), 2,
     nullptr},
    {"YResolution", nullptr, 0, "600", PublicValueKind::kNumber16, offsetof(DEVMODEW, dmYResolution), 2, nullptr},
};

const PublicDevmodeFeature* FindPublicDevmodeFeature(const char* feature) {
  // strcmp needs two real strings, so a null name is answered here and callers can treat it as an
  // unknown feature.
  if (feature == nullptr) return nullptr;
  for (const PublicDevmodeFeature& row : PublicDevmodeFeatureTable) {
    if (std::strcmp(row.name, feature) == 0) return &row;
  }
  return nullptr;
}

std::u16string CDeviceModel_public::WidenBytes(const std::string& text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Going through unsigned char matters where plain char is signed: byte 0xE9 must become unit
  // 0x00E9, not 0xFFE9.
  for (unsigned char byte : text) wide.push_back(static_cast<char16_t>(byte));
  return wide;
}

bool CDeviceModel_public::NarrowBytes(const std::u16string& text, std::string& out) {
  // The result is built aside and moved to `out` only after the last unit has passed, which keeps
  // `out` unchanged on failure.
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t unit : text) {
    if (unit > 0xFF) return false;
    narrow.push_back(static_cast<char>(unit));
  }
  out = std::move(narrow);
  return true;
}

// Destroying the two maps ends the life of every cached text handed out; the borrowed DEVMODE is
// not touched.
CDeviceModel_public::~CDeviceModel_public() = default;

// Hands out the static array itself, so the list stays valid even after the model is gone.
HRESULT CDeviceModel_public::EnumFeatures(const char*** features, DWORD* count) {
  if (features == nullptr || count == nullptr) return E_INVALIDARG;
  *features = kFeatureNames;
  *count = kPublicDevmodeFeatureCount;
  return S_OK;
}

HRESULT CDeviceModel_public::EnumOptions(const char* feature, const char*** options, DWORD* count) {
  if (options == nullptr || count == nullptr) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  // A null feature name also lands here, because the lookup answers null for it. Clearing both
  // outputs leaves the caller with an empty list, not stale values.
  if (row == nullptr || row->kind != PublicValueKind::kOption) {
    *options = nullptr;
    *count = 0;
    return E_FAIL;
  }
  *options = row->optionNames;
  *count = row->optionCount;
  return S_OK;
}

HRESULT CDeviceModel_public::GetOption(const char* feature, const char** option) {
  // The null DEVMODE selects the model's own record, and the size of 0 switches the bounds check
  // off.
  return GetOptionFromDevmode(nullptr, 0, feature, option);
}

// Numbers and form names are formatted into a local text and then cached under the feature's name;
// option values return a pointer straight from the table. Failures leave `option` and the cache as
// they were.
HRESULT CDeviceModel_public::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  if (devmode == nullptr) {
    devmode = devmode_;
    // A size passed along with a null DEVMODE does not describe the model's own record, so it is
    // dropped.
    size = 0;
  }
  // This comes before the lookup, so a model without a DEVMODE answers E_INVALIDARG even for an
  // unknown feature.
  if (devmode == nullptr || option == nullptr) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  if (row == nullptr) return E_FAIL;
  if (!FieldFits(*row, size)) return E_INVALIDARG;
  const BYTE* field = reinterpret_cast<const BYTE*>(devmode) + row->offset;

  std::string text;
  switch (row->kind) {
    case PublicValueKind::kNumber16: {
      int16_t value;
      // Copying bytes avoids reading through a cast pointer whose alignment or type may not fit.
      // The signed type makes stored 0xFFFF read as "-1".
      std::memcpy(&value, field, sizeof value);
      text = std::to_string(value);
      break;
    }
    case PublicValueKind::kNumber32: {
      int32_t value;
      std::memcpy(&value, field, sizeof value);
      text = std::to_string(value);
      break;
    }
    case PublicValueKind::kText: {
      // Up to the NUL, never past the field: a full field has no NUL.
      std::u16string wide;
      for (DWORD i = 0; i < row->size; ++i) {
        WCHAR unit;
        std::memcpy(&unit, field + i * sizeof(WCHAR), sizeof unit);
        if (unit == 0) break;
        wide.push_back(unit);
      }
      // Failing before the cache is reached leaves the text of an earlier read valid.
      if (!NarrowBytes(wide, text)) return E_FAIL;
      break;
    }
    case PublicValueKind::kOption: {
      uint32_t stored = 0;
      if (row->size == 2) {
        uint16_t value;
        std::memcpy(&value, field, sizeof value);
        stored = value;
      } else {
        std::memcpy(&stored, field, sizeof stored);
      }
      // Table values are cut to the field's width before comparing. A four-byte field compares in
      // full, so 0x00010002 in dmICMMethod is not taken for the value 2.
      const uint32_t mask = row->size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
      for (const PublicDevmodeOption* o = row->options; o->name[0] != '\0'; ++o) {
        if ((static_cast<uint32_t>(o->value) & mask) == stored) {
          *option = o->name;
          return S_OK;
        }
      }
      return S_OK;  // a value that no option names: no answer
    }
  }
  // Only an empty form name gets here without a text, since a number has at least one digit. The
  // cache entry of an earlier read stays.
  if (text.empty()) return S_OK;
  // Map entries do not move when others are added, so reading one feature leaves the pointers
  // given for other features valid; reading the same one again replaces its text.
  std::string& cached = optionTexts_[row->name];
  cached = std::move(text);
  *option = cached.c_str();
  return S_OK;
}

HRESULT CDeviceModel_public::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// Every check is made before the first byte is written, so an error leaves the record and `result`
// as they were.
HRESULT CDeviceModel_public::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (devmode == nullptr) {
    devmode = devmode_;
    size = 0;
  }
  if (devmode == nullptr || pair == nullptr || pair->pszOption == nullptr) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(pair->pszFeature);
  if (row == nullptr) return E_FAIL;
  if (!FieldFits(*row, size)) return E_INVALIDARG;
  BYTE* field = reinterpret_cast<BYTE*>(devmode) + row->offset;
  const char* text = pair->pszOption;

  switch (row->kind) {
    case PublicValueKind::kNumber16: {
      const int64_t value = ParseLeadingDecimal(text);
      // Signed and unsigned spellings are both accepted, which makes the allowed range the union
      // of the two, -32768 to 65535.
      if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<uint16_t>::max()) {
        return E_FAIL;
      }
      // The conversion wraps modulo 2^16: -4 becomes 0xFFFC and reads back as "-4", while 65535
      // becomes 0xFFFF and reads back as "-1".
      const uint16_t bits = static_cast<uint16_t>(value);
      std::memcpy(field, &bits, sizeof bits);
      break;
    }
    case PublicValueKind::kNumber32: {
      const int64_t value = ParseLeadingDecimal(text);
      // ParseLeadingDecimal returns 64 bits, so the value can be compared with both 32-bit limits
      // before it is narrowed.
      if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) {
        return E_FAIL;
      }
      const uint32_t bits = static_cast<uint32_t>(value);
      std::memcpy(field, &bits, sizeof bits);
      break;
    }
    case PublicValueKind::kText: {
      const std::u16string wide = WidenBytes(text);
      // The extra unit is the NUL: 31 characters fit the 32 units, 32 do not.
      if (wide.size() + 1 > row->size) return E_FAIL;
      // Clearing the field first removes the tail of a longer older name and also supplies the
      // NUL, which the copy below does not include.
      std::memset(field, 0, row->size * sizeof(WCHAR));
      std::memcpy(field, wide.data(), wide.size() * sizeof(WCHAR));
      break;
    }
    case PublicValueKind::kOption: {
      for (const PublicDevmodeOption* o = row->options; o->name[0] != '\0'; ++o) {
        if (std::strcmp(o->name, text) != 0) continue;
        // The write must have the field's exact width; four bytes into a two-byte field would
        // spill into its neighbour.
        if (row->size == 2) {
          const uint16_t bits = static_cast<uint16_t>(o->value);
          std::memcpy(field, &bits, sizeof bits);
        } else {
          const uint32_t bits = static_cast<uint32_t>(o->value);
          std::memcpy(field, &bits, sizeof bits);
        }
        break;
      }
      break;  // an unknown option writes nothing
    }
  }
  if (result != nullptr) *result = 0;
  return S_OK;
}

HRESULT CDeviceModel_public::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                        DWORD* result) {
  // Tested before the empty list, so a count of 0 with `resolve` set answers E_FAIL and without it
  // E_INVALIDARG.
  if (resolve && count != 1) return E_FAIL;
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  const HRESULT hr = SetOptionInDevmode(devmode, size, &pairs[0], result);
  // On this path `written` keeps the caller's value.
  if (FAILED(hr)) return hr;
  if (result != nullptr) *result = 0;
  if (written != nullptr) *written = 1;
  return S_OK;
}

// Entries are neither changed nor erased once added, and a map does not move them, so the buffers
// stay put. The key is the text alone: the "None" of Duplex and the "None" of ICMMethod share one
// buffer.
const std::u16string& CDeviceModel_public::KeepWide(const char* text) {
  const auto found = wideTexts_.find(text);
  if (found != wideTexts_.end()) return found->second;
  return wideTexts_.emplace(text, WidenBytes(text)).first->second;
}

HRESULT CDeviceModel_public::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const void** data, DWORD* size) {
  if (feature == nullptr || attribute == nullptr || data == nullptr) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  // The feature is checked before the attribute, so an unknown feature answers E_INVALIDARG
  // whatever attribute is asked for.
  if (row == nullptr) return E_INVALIDARG;
  if (std::strcmp(attribute, "DisplayName") == 0) {
    const std::u16string& wide = KeepWide(row->name);
    *data = wide.c_str();
    if (type != nullptr) *type = kADT_UNICODE;
    // The size is in bytes with the NUL: "Copies" gives (6 + 1) * 2 = 14.
    if (size != nullptr) *size = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  if (std::strcmp(attribute, "DefaultOption") == 0) {
    *data = row->defaultOption;
    if (type != nullptr) *type = kADT_ASCII;
    if (size != nullptr) *size = static_cast<DWORD>(std::strlen(row->defaultOption) + 1);
    return S_OK;
  }
  if (std::strcmp(attribute, "OpenGroupType") == 0) {
    *data = kEmptyGroupType;
    if (type != nullptr) *type = kADT_ASCII;
    if (size != nullptr) *size = sizeof kEmptyGroupType;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDeviceModel_public::GetGlobalAttribute(const char*, DWORD*, const void**, DWORD*) { return E_FAIL; }

HRESULT CDeviceModel_public::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const void** data, DWORD* size) {
  if (feature == nullptr || option == nullptr || attribute == nullptr || data == nullptr) return E_INVALIDARG;
  if (std::strcmp(attribute, "DisplayName") != 0) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  // Number and text rows have no option table, so asking about one of their values is refused here
  // before the loop would read a null pointer.
  if (row == nullptr || row->options == nullptr) return E_INVALIDARG;
  for (const PublicDevmodeOption* o = row->options; o->name[0] != '\0'; ++o) {
    if (std::strcmp(o->name, option) != 0) continue;
    const std::u16string& wide = KeepWide(o->name);
    *data = wide.c_str();
    if (type != nullptr) *type = kADT_UNICODE;
    if (size != nullptr) *size = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  return E_INVALIDARG;
}

// Only the pointer changes. Texts cached from the previous record stay until their feature is read
// again, and the caller must keep the new record alive while the model uses it.
void CDeviceModel_public::SetPublicDevmode(DEVMODEW* devmode) { devmode_ = devmode; }

// Works on the model's own DEVMODE. Without one every read fails, so each feature takes the delete
// path and the favorite's stored values are removed.
void CDeviceModel_public::SaveFavorite(HANDLE printer, std::u16string favoriteName) {
  if (printer == nullptr || favoriteName.empty()) return;
  const std::u16string subKey = MakeFavoriteSubKey(favoriteName);
  for (const PublicDevmodeFeature& row : PublicDevmodeFeatureTable) {
    const std::u16string name = WidenBytes(row.name);
    // Starts as null for each feature because GetOption can answer S_OK without setting it; the
    // null is what tells "no text" from a real one.
    const char* text = nullptr;
    if (GetOption(row.name, &text) == S_OK && text != nullptr) {
      SetPerPrinterString(printer, subKey, name, WidenBytes(text));
      continue;
    }
    // No text now: an older value of a favorite of the same name must not
    // come back at the next load.
    std::u16string key;
    // The delete needs the full key path, while GetPerPrinterString and SetPerPrinterString take
    // the printer and the sub key.
    if (GetPerPrinterKeyPath(printer, key)) CCurrentUserRegAccess(key + u"\\" + subKey).DeleteValue(name);
  }
}

void CDeviceModel_public::LoadFavorite(HANDLE printer, std::u16string favoriteName) {
  if (printer == nullptr || favoriteName.empty()) return;
  const std::u16string subKey = MakeFavoriteSubKey(favoriteName);
  for (const PublicDevmodeFeature& row : PublicDevmodeFeatureTable) {
    std::u16string stored;
    // A missing value skips the feature, so its field keeps what it has.
    if (!GetPerPrinterString(printer, subKey, WidenBytes(row.name), stored)) continue;
    std::string text;
    if (!NarrowBytes(stored, text)) continue;
    // The pair only borrows `text`, which therefore has to live until SetOption returns.
    const PRINT_FEATURE_OPTION pair{row.name, text.c_str()};
    DWORD result = 0;
    // A stored value that cannot be applied, such as "70000" for a 16-bit field, leaves that field
    // alone and the loop goes on.
    SetOption(&pair, &result);
  }
}

// Container operations that create or re-point the public model.

void CDeviceModelContainer::CreatePublicModel(DEVMODEW* devmode) {
  // An existing model is kept together with the DEVMODE it points to; changing that is the task of
  // SetPublicDevmode.
  if (GetModel(kModelPublicDevmode) != nullptr) return;
  try {
    AddModel(kModelPublicDevmode, std::make_unique<CDeviceModel_public>(devmode));
  } catch (const std::bad_alloc&) {
    // A failed allocation leaves the kind empty.
  }
}

HRESULT CDeviceModelContainer::SetPublicDevmode(DEVMODEW* devmode) {
  if (CDeviceModel* model = GetModel(kModelPublicDevmode)) {
    // Re-pointing the existing object keeps model pointers that callers already hold valid.
    model->SetPublicDevmode(devmode);
    return S_OK;
  }
  CreatePublicModel(devmode);
  // CreatePublicModel returns nothing and swallows bad_alloc, so asking for the model again is how
  // a failed allocation is noticed.
  return GetModel(kModelPublicDevmode) != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Kppf
