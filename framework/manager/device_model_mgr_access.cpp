// CDeviceModelMgr access: current options, changes, feature and option
// lists, types and display names, attributes (with their text forms) and
// the settings snapshot. Each operation finds the feature object by name
// and lets it answer; where a feature has no object, some operations ask
// the core-driver model directly.
#include <climits>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "framework/constraints/constraint_engine.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature.h"

namespace Kppf {

namespace {

// Both keywords carry the leading asterisk and the trailing colon. kActionKeyword is compared
// whole with the attribute a caller passes, so "*Action" without its colon takes the ordinary
// attribute path.
constexpr char kCodeRange[] = "*CodeRange:";
constexpr char kActionKeyword[] = "*Action:";

// The attributes whose values sit under the feature's or option's
// "*CodeRange:" node.
bool IsEditLimit(const std::string& attribute) {
  // The match is exact. The attribute readers use it to decide whether to look under the code
  // range node before, or instead of, asking for the attribute itself.
  return attribute == "*MinMaxSb:" || attribute == "*MinMaxDb:" || attribute == "*InhibitCharsSb:" ||
         attribute == "*InhibitCharsDb:" || attribute == "*ErrMsgID:";
}

// These two actions need something to open, so the attribute readers add the target as a second
// value. Another action, such as "Toggle", is returned alone.
bool OpensSomething(const std::string& action) { return action == "OpenMenu" || action == "OpenDialog"; }

// Narrow text of at most `size` bytes (0: up to the NUL).
std::string BoundedText(const char* text, DWORD size) {
  // Building a std::string from a null pointer is undefined, so null becomes empty text here.
  if (text == nullptr) return {};
  // strnlen stops at the first NUL or after `size` bytes, whichever comes first: "Fast" with its
  // NUL in a 10-byte answer gives four characters, and text without a NUL ends at its size.
  return size == 0 ? std::string(text) : std::string(text, strnlen(text, size));
}

// An attribute answer as text. Narrow text is read within its size, UTF-16
// text converted, numbers written in decimal and a boolean as "1" or "0",
// so that no answer is read past the bytes it came with.
std::string AttributeText(DWORD type, const void* data, DWORD size) {
  // A null answer gives empty text and not an error. A caller that has to tell the two apart must
  // check the pointer first, as GetOptionAttribute does.
  if (data == nullptr) return {};
  switch (type) {
    case kADT_UNICODE: {
      const auto* wide = static_cast<const WCHAR*>(data);
      size_t length = 0;
      // `size` counts bytes while `length` counts UTF-16 units, so 10 or 11 bytes both allow 5
      // units. With size 0 the NUL alone ends the loop.
      const size_t limit = size == 0 ? SIZE_MAX : size / sizeof(WCHAR);
      while (length < limit && wide[length] != 0) ++length;
      return WideToUtf8(std::u16string(wide, length));
    }
    case kADT_BOOL:
      // One byte is read, and a value other than 0 gives "1".
      return *static_cast<const BYTE*>(data) != 0 ? "1" : "0";
    case kADT_INT:
    case kADT_LONG: {
      int32_t value = 0;
      // The answer is an untyped pointer with no promise of alignment, so the number is copied out
      // instead of being read through a cast pointer.
      std::memcpy(&value, data, sizeof value);
      return IntToString(value);
    }
    // Kept apart from the signed case because the same bits read differently: 0xFFFFFFFF is
    // "4294967295" here and "-1" above.
    case kADT_DWORD: {
      DWORD value = 0;
      std::memcpy(&value, data, sizeof value);
      return std::to_string(value);
    }
    // The remaining types are read as narrow text. Sizes and rectangles would land here too, which
    // is why GetOptionAttribute takes "PaperDimension" and "ImageableArea" out before it converts
    // anything.
    default:
      return BoundedText(static_cast<const char*>(data), size);
  }
}

// Leading decimal digits with an optional sign, as a C library's atoi reads
// them (blanks skipped, no digits give 0), kept inside the 32-bit range.
int32_t LeadingDecimal(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') {
    ++text;
  }
  bool negative = false;
  // At most one sign is consumed. In "--5" the second minus is not a digit, so the loop below ends
  // at once and the result is 0.
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The limit is 2147483648, one more than INT32_MAX, so that "-2147483648" is still read in
    // full. Stopping there also keeps a long run of digits from overflowing the 64-bit value:
    // "99999999999" stops after ten digits, at 9999999999.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
  }
  // The sign has to be applied before the range check: 2147483648 is a valid value when negative
  // but is cut to INT32_MAX when positive.
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Every value of the children of `node` with `key`, in description order.
void AppendChildValues(CDeviceDescription_PlugIn* description, const CDDAttribute& node, const std::string& key,
                       std::vector<std::string>& values) {
  // Without a description nothing is added, and the attribute readers still report the success of
  // finding the node.
  if (description == nullptr) return;
  std::list<std::string> found;
  const DescriptionNodeRef ref = node.Node();
  description->GetChildValues(&ref, found, key.c_str(), false);
  // The found values go behind those the caller already holds; the vector is not cleared.
  values.insert(values.end(), found.begin(), found.end());
}

}  // namespace

// ---- current options ----------------------------------------------------

namespace {

// The core-driver model when an unregistered feature's current option may
// be asked of it: only after a successful initialisation and not under the
// Unidrv core driver.
CDeviceModel* CurrentOptionFallback(const CDeviceModelContainer& models, bool initialized) {
  // A null result makes the callers answer E_FAIL. The attribute functions further down do not
  // pass through this gate: they ask the core model whenever there is one, under Unidrv as well.
  if (!initialized || models.IsUnidrv()) return nullptr;
  return models.GetModel(kModelCoreDriver);
}

}  // namespace

// The string, integer and wide forms below all go through this call. The pointer comes straight
// from the feature or the core model, so those forms copy or convert the text at once.
HRESULT CDeviceModelMgr::GetCurrentOptionA(const char* feature, const char** option) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  if (CFeature* f = FindFeature(feature)) return f->GetOption(option);
  CDeviceModel* core = CurrentOptionFallback(m_models, m_initialized);
  return core != nullptr ? core->GetOption(feature, option) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  const char* text = nullptr;
  // A success that brings no text counts as a failure too, so the assignment below never sees
  // null.
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || text == nullptr) {
    // The old content is dropped, so a caller that ignores the result cannot mistake it for the
    // current option.
    option.clear();
    return E_FAIL;
  }
  option = text;
  return S_OK;
}

HRESULT CDeviceModelMgr::GetCurrentOptionInt(const std::string& feature, int32_t& value) {
  const char* text = nullptr;
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || text == nullptr) {
    // 0 is also what the text "abc" gives, so the return value is the way to tell a missing option
    // from a non-numeric one.
    value = 0;
    return E_FAIL;
  }
  value = LeadingDecimal(text);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  const char* text = nullptr;
  // Unlike the two forms above, a failure here leaves the caller's string as it was.
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || text == nullptr) return E_FAIL;
  std::u16string wide = Utf8ToWide(text);
  // An empty conversion of text that is not empty means that the conversion failed. An option that
  // really is empty passes and is stored as empty.
  if (wide.empty() && text[0] != '\0') return E_FAIL;
  option = std::move(wide);
  return S_OK;
}

// Follows the same lookup and the same core fallback as GetCurrentOptionA, but the answer is taken
// from the devmode handed in.
HRESULT CDeviceModelMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                              const char** option) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  if (CFeature* f = FindFeature(feature)) return f->GetOptionFromDevmode(devmode, size, option);
  CDeviceModel* core = CurrentOptionFallback(m_models, m_initialized);
  return core != nullptr ? core->GetOptionFromDevmode(devmode, size, feature, option) : E_FAIL;
}

// There is no core fallback for binary values: an unregistered feature gives E_FAIL.
HRESULT CDeviceModelMgr::GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) {
  CFeature* f = FindFeature(feature.c_str());
  return f != nullptr ? f->GetBinaryValue(buffer, size) : E_FAIL;
}

// ---- changing options ---------------------------------------------------

HRESULT CDeviceModelMgr::SetCurrentOptionA(const char* feature, const char* option, DWORD* result) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  // The feature's own result is passed on unchanged, and that includes S_FALSE, with which a fixed
  // feature refuses a change. Callers must compare with S_OK, since SUCCEEDED would accept the
  // refusal.
  if (CFeature* f = FindFeature(feature)) return f->SetOption(option, result);
  CDeviceModel* core = CurrentOptionFallback(m_models, m_initialized);
  if (core == nullptr) return E_FAIL;
  const PRINT_FEATURE_OPTION pair{feature, option};
  return core->SetOption(&pair, result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (pair == nullptr) return E_FAIL;
  return SetCurrentOptionA(pair->pszFeature, pair->pszOption, result);
}

HRESULT CDeviceModelMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  DWORD result = 0;
  // The result is folded into two values, so the S_FALSE of a refused change becomes E_FAIL. The
  // integer and wide forms below return it unfolded.
  return SetCurrentOptionA(feature.c_str(), option.c_str(), &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT CDeviceModelMgr::SetCurrentOptionInt(const std::string& feature, int32_t value) {
  DWORD result = 0;
  return SetCurrentOptionA(feature.c_str(), IntToString(value).c_str(), &result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionW(const std::string& feature, const std::u16string& option) {
  const std::string narrow = WideToUtf8(option);
  // Without this check, text that cannot be converted would be set as an empty option.
  if (narrow.empty() && !option.empty()) return E_FAIL;
  DWORD result = 0;
  return SetCurrentOptionA(feature.c_str(), narrow.c_str(), &result);
}

HRESULT CDeviceModelMgr::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                    DWORD count, DWORD* written, DWORD* result) {
  // This has to come before the lookup, which reads the first pair.
  if (pairs == nullptr || count == 0) return E_FAIL;
  // The object of the first pair's feature receives the whole batch, including pairs that name
  // other features. There is no core fallback, so an unregistered first name fails the batch with
  // E_FAIL.
  CFeature* f = FindFeature(pairs[0].pszFeature);
  return f != nullptr ? f->SetOptions(devmode, size, resolve, pairs, count, written, result) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature,
                                            const char* option) {
  // A batch of one, with `resolve` off. It inherits the rule of SetOptions that unregistered
  // features fail, even where SetCurrentOptionA would reach the core.
  const PRINT_FEATURE_OPTION pair{feature, option};
  DWORD written = 0, result = 0;
  return SetOptions(devmode, size, FALSE, &pair, 1, &written, &result);
}

HRESULT CDeviceModelMgr::SetBinaryValue(const std::string& feature, const BYTE* data, DWORD size) {
  CFeature* f = FindFeature(feature.c_str());
  return f != nullptr ? f->SetBinaryValue(data, size) : E_FAIL;
}

// ---- lists --------------------------------------------------------------

HRESULT CDeviceModelMgr::EnumFeaturesA(const char*** features, DWORD* count) {
  if (features == nullptr || count == nullptr) return E_INVALIDARG;
  // An empty list is a success with null and 0, set explicitly because data() of an empty
  // container need not be null. Otherwise the caller gets the manager's own array, which must not
  // be freed and is good only until the list changes.
  if (m_featureList.empty()) {
    *features = nullptr;
    *count = 0;
  } else {
    *features = m_featureList.data();
    *count = static_cast<DWORD>(m_featureList.size());
  }
  return S_OK;
}

HRESULT CDeviceModelMgr::EnumFeatures(std::vector<std::string>& features) {
  const char** list = nullptr;
  DWORD count = 0;
  if (EnumFeaturesA(&list, &count) != S_OK) return E_FAIL;
  // Names are appended, so a vector that already holds entries keeps them in front.
  for (DWORD i = 0; i < count; ++i) features.emplace_back(list[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetFeatureList(std::list<std::string>& features) {
  const char** list = nullptr;
  DWORD count = 0;
  if (EnumFeaturesA(&list, &count) != S_OK) return E_FAIL;
  for (DWORD i = 0; i < count; ++i) features.emplace_back(list[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::EnumOptionsA(const char* feature, const char*** options, DWORD* count, DWORD flags) {
  if (feature == nullptr || options == nullptr || count == nullptr) return E_INVALIDARG;
  CFeature* f = FindFeature(feature);
  return f != nullptr ? f->EnumOptions(options, count, flags) : E_FAIL;
}

HRESULT CDeviceModelMgr::EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  const char** list = nullptr;
  DWORD count = 0;
  if (EnumOptionsA(feature.c_str(), &list, &count, flags) != S_OK) return E_FAIL;
  // A null entry becomes an empty string and is not skipped, so the added names keep the positions
  // they have in the feature's list.
  for (DWORD i = 0; list != nullptr && i < count; ++i) options.emplace_back(list[i] != nullptr ? list[i] : "");
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  const char** list = nullptr;
  DWORD count = 0;
  if (EnumOptionsA(feature.c_str(), &list, &count, flags) != S_OK) return E_FAIL;
  for (DWORD i = 0; list != nullptr && i < count; ++i) options.emplace_back(list[i] != nullptr ? list[i] : "");
  return S_OK;
}

int CDeviceModelMgr::GetOptionIndex(const char* feature, const char* option) {
  CFeature* f = FindFeature(feature);
  // 0 is returned for an unknown feature and for one without options, and it is also the index of
  // the first option. The result alone does not tell these cases apart.
  if (f == nullptr) return 0;
  const char** list = nullptr;
  DWORD count = 0;
  if (f->EnumOptions(&list, &count, 0) != S_OK || list == nullptr || count == 0) return 0;
  // A null option matches nothing and ends at the count below, like a name that is not listed. The
  // comparison is case-sensitive: with "Mono" and "Color" listed, "color" gives 2.
  for (DWORD i = 0; option != nullptr && i < count; ++i) {
    if (list[i] != nullptr && std::strcmp(list[i], option) == 0) return static_cast<int>(i);
  }
  return static_cast<int>(count);
}

int CDeviceModelMgr::GetOptionIndexStr(const std::string& feature, const std::string& option) {
  return GetOptionIndex(feature.c_str(), option.c_str());
}

// ---- types and names ----------------------------------------------------

namespace {

// A wide display name of `size` bytes (0: up to the NUL) as a string.
std::u16string WideText(const WCHAR* text, DWORD size) {
  // The text must not be null; both callers check this before they call.
  size_t length = 0;
  const size_t limit = size == 0 ? SIZE_MAX : size / sizeof(WCHAR);
  while (length < limit && text[length] != 0) ++length;
  return std::u16string(text, length);
}

}  // namespace

int CDeviceModelMgr::GetFeatureType(const char* feature) {
  CFeature* f = FindFeature(feature);
  // Types come from registered feature objects alone, so a feature known just to the core driver
  // gets the default as well.
  return f != nullptr ? static_cast<int>(f->GetFeatureType()) : 0;
}

int CDeviceModelMgr::GetFeatureTypeStr(const std::string& feature) { return GetFeatureType(feature.c_str()); }

int CDeviceModelMgr::GetInputType(const char* feature) {
  CFeature* f = FindFeature(feature);
  return f != nullptr ? static_cast<int>(f->GetInputType()) : kInputTypeUnknown;
}

int CDeviceModelMgr::GetInputTypeStr(const std::string& feature) { return GetInputType(feature.c_str()); }

// A display name must come back as UTF-16 text: an answer that says it is
// of another type is refused rather than read as wide characters.
HRESULT CDeviceModelMgr::GetFeatureDisplayName(const char* feature, const WCHAR** name) {
  if (feature == nullptr || name == nullptr) return E_INVALIDARG;
  CFeature* f = FindFeature(feature);
  if (f == nullptr) return E_FAIL;
  // The type starts as kADT_UNICODE, so an answer that leaves it unset passes the check below.
  DWORD type = kADT_UNICODE, size = 0;
  const void* data = nullptr;
  const HRESULT hr = f->GetFeatureAttribute("DisplayName", &type, &data, &size);
  if (hr != S_OK) return hr;
  if (data == nullptr || type != kADT_UNICODE) return E_FAIL;
  *name = static_cast<const WCHAR*>(data);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) {
  if (feature == nullptr || option == nullptr || name == nullptr) return E_INVALIDARG;
  CFeature* f = FindFeature(feature);
  if (f == nullptr) return E_FAIL;
  DWORD type = kADT_UNICODE, size = 0;
  const void* data = nullptr;
  const HRESULT hr = f->GetOptionAttribute(option, "DisplayName", &type, &data, &size);
  if (hr != S_OK) return hr;
  if (data == nullptr || type != kADT_UNICODE) return E_FAIL;
  *name = static_cast<const WCHAR*>(data);
  return S_OK;
}

// Unlike GetFeatureDisplayName, which hands out the pointer and drops the size, this copies the
// name within its size. On failure `text` keeps its old content.
bool CDeviceModelMgr::GetFeatureDisplayText(const std::string& feature, std::u16string& text) {
  CFeature* f = FindFeature(feature.c_str());
  if (f == nullptr) return false;
  DWORD type = kADT_UNICODE, size = 0;
  const void* data = nullptr;
  if (f->GetFeatureAttribute("DisplayName", &type, &data, &size) != S_OK || data == nullptr ||
      type != kADT_UNICODE) {
    return false;
  }
  text = WideText(static_cast<const WCHAR*>(data), size);
  return true;
}

bool CDeviceModelMgr::GetOptionDisplayText(const std::string& feature, const std::string& option,
                                           std::u16string& text) {
  CFeature* f = FindFeature(feature.c_str());
  if (f == nullptr) return false;
  DWORD type = kADT_UNICODE, size = 0;
  const void* data = nullptr;
  if (f->GetOptionAttribute(option.c_str(), "DisplayName", &type, &data, &size) != S_OK || data == nullptr ||
      type != kADT_UNICODE) {
    return false;
  }
  text = WideText(static_cast<const WCHAR*>(data), size);
  return true;
}

// ---- attributes ---------------------------------------------------------

HRESULT CDeviceModelMgr::GetGlobalAttributeA(const char* attribute, DWORD* type, const void** data, DWORD* size) {
  HRESULT hr = E_FAIL;
  // The order is the precedence: the first model that answers S_OK wins, and the later ones are
  // not asked. If all fail, the result is that of the last model present, or E_FAIL when there is
  // none.
  for (int32_t kind : {kModelPlugIn, kModelCoreDriver, kModelPublicDevmode}) {
    CDeviceModel* model = m_models.GetModel(kind);
    if (model == nullptr) continue;
    hr = model->GetGlobalAttribute(attribute, type, data, size);
    if (hr == S_OK) break;
  }
  return hr;
}

HRESULT CDeviceModelMgr::GetGlobalAttribute(const std::string& attribute, std::string& value) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  const HRESULT hr = GetGlobalAttributeA(attribute.c_str(), &type, &data, &size);
  if (hr != S_OK) return hr;
  // The type is checked before the data is read as characters. The first successful answer is
  // final: if it is binary or a number, no further model is tried for a text.
  if (type != kADT_ASCII) return E_INVALIDARG;
  if (data == nullptr) return E_FAIL;
  std::string text = BoundedText(static_cast<const char*>(data), size);
  // The return value is left unused on purpose of the result: a macro that cannot be evaluated
  // stays in the text as written, and the call still succeeds.
  ExpandMacroValue(text);
  value = std::move(text);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetGlobalAttributeNode(const char* keyword, CDDAttribute& node) {
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  // Nodes are taken from the plug-in model alone, although the plain attribute may also come from
  // the core or the public devmode model.
  return plugIn != nullptr ? plugIn->GetGlobalAttributeNode(keyword, node) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type,
                                              const void** data, DWORD* size) {
  if (feature == nullptr) return E_INVALIDARG;
  if (CFeature* f = FindFeature(feature)) return f->GetFeatureAttribute(attribute, type, data, size);
  CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
  return core != nullptr ? core->GetFeatureAttribute(feature, attribute, type, data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                             std::vector<std::string>& values) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  CFeature* f = FindFeature(feature.c_str());
  if (f == nullptr) {
    CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
    if (core == nullptr) return E_FAIL;
    const HRESULT hr = core->GetFeatureAttribute(feature.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr != S_OK) return hr;
    // The core's answer is added as plain text. Macro expansion and the special attributes below
    // apply to registered features.
    values.push_back(AttributeText(type, data, size));
    return S_OK;
  }

  if (IsEditLimit(attribute)) {
    CDDAttribute range;
    // Once the code range node exists it settles the answer, even when it holds no such value: the
    // call then succeeds and adds nothing. Without the node, the attribute is read from the
    // feature itself below.
    if (f->GetFeatureAttributeNode(kCodeRange, range) == S_OK) {
      AppendChildValues(m_description, range, attribute, values);
      return S_OK;
    }
  }

  const HRESULT hr = f->GetFeatureAttribute(attribute.c_str(), &type, &data, &size);
  if (hr != S_OK) return hr;
  std::string text = AttributeText(type, data, size);

  if (attribute == kActionKeyword) {
    if (!OpensSomething(text)) {
      values.push_back(text);
      return S_OK;
    }
    CDDAttribute action;
    const HRESULT nodeResult = f->GetFeatureAttributeNode(kActionKeyword, action);
    if (nodeResult != S_OK) return nodeResult;
    std::string target, activePage;
    // The results of both reads are ignored, so a missing target is added as an empty string while
    // a missing active page is left out. "OpenDialog" with both gives three values, and "OpenMenu"
    // with neither gives "OpenMenu" and "".
    action.GetValue("*Target:", target);
    action.GetValue("*ActivePage:", activePage);
    ExpandMacroValue(target);
    ExpandMacroValue(activePage);
    values.push_back(text);
    values.push_back(target);
    if (!activePage.empty()) values.push_back(activePage);
    return S_OK;
  }

  if (attribute == "*Bitmap:") {
    // "<resource module>=<resource identifier>"
    const size_t equals = text.find('=');
    // Callers get two values in either case: "pics.dll=7" gives "pics.dll" and "7", while text
    // without "=" is repeated. The split is at the first "=", so a later one stays in the second
    // value.
    if (equals == std::string::npos) {
      values.push_back(text);
      values.push_back(text);
    } else {
      values.push_back(text.substr(0, equals));
      values.push_back(text.substr(equals + 1));
    }
    return S_OK;
  }

  if (attribute == "DefaultOption" && m_description != nullptr) {
    // A byte array's default is handed on as hexadecimal text.
    DWORD typeOfType = 0, sizeOfType = 0;
    const void* dataType = nullptr;
    // The data type is fetched into variables of its own, after the default was copied into
    // `text`.
    if (GetFeatureAttributeA(feature.c_str(), "*DataType:", &typeOfType, &dataType, &sizeOfType) == S_OK &&
        dataType != nullptr) {
      const std::string dataTypeText = AttributeText(typeOfType, dataType, sizeOfType);
      std::list<std::string> items;
      m_description->SplitList(dataTypeText.c_str(), items);
      // A list of at least two items that starts with "BYTE" marks the byte array; a lone "BYTE"
      // leaves the default as text.
      if (items.size() >= 2 && items.front() == "BYTE") {
        // The bytes of "AB" become "4142". This runs before the macro expansion, so a byte array
        // that begins with the code of "@" is not taken for a macro.
        text = BytesToHex2(reinterpret_cast<const BYTE*>(text.data()), text.size());
      }
    }
  }
  ExpandMacroValue(text);
  values.push_back(std::move(text));
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionAttributeA(const char* feature, const char* option, const char* attribute,
                                             DWORD* type, const void** data, DWORD* size) {
  if (feature == nullptr) return E_INVALIDARG;
  if (CFeature* f = FindFeature(feature)) return f->GetOptionAttribute(option, attribute, type, data, size);
  CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
  return core != nullptr ? core->GetOptionAttribute(feature, option, attribute, type, data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionAttribute(const std::string& feature, const std::string& option,
                                            const std::string& attribute, std::vector<std::string>& values) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;

  if (attribute == "PaperDimension") {
    // A size answer: width, then height.
    if (GetOptionAttributeA(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK ||
        data == nullptr || type != kADT_SIZE || size < 2 * sizeof(int32_t)) {
      return E_FAIL;
    }
    int32_t dimension[2];
    // The size was checked above, so the copy stays within the answer.
    std::memcpy(dimension, data, sizeof dimension);
    values.push_back(IntToString(dimension[0]));
    values.push_back(IntToString(dimension[1]));
    return S_OK;
  }
  if (attribute == "ImageableArea") {
    // A rectangle (left, top, right, bottom) handed on as top, bottom,
    // right, left.
    if (GetOptionAttributeA(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK ||
        data == nullptr || type != kADT_RECT || size < 4 * sizeof(int32_t)) {
      return E_FAIL;
    }
    int32_t rect[4];
    std::memcpy(rect, data, sizeof rect);
    // With left 1, top 2, right 3 and bottom 4, the values added are 2, 4, 3, 1.
    values.push_back(IntToString(rect[1]));
    values.push_back(IntToString(rect[3]));
    values.push_back(IntToString(rect[2]));
    values.push_back(IntToString(rect[0]));
    return S_OK;
  }

  CFeature* f = FindFeature(feature.c_str());
  if (attribute == kActionKeyword) {
    // For an unregistered feature this is a success with nothing added, and the core is not asked.
    if (f == nullptr) return S_OK;
    const HRESULT hr = f->GetOptionAttribute(option.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr != S_OK) return hr;
    const std::string text = AttributeText(type, data, size);
    if (!OpensSomething(text)) {
      values.push_back(text);
      return S_OK;
    }
    CDDAttribute action;
    HRESULT nodeResult = f->GetOptionAttributeNode(option.c_str(), kActionKeyword, action);
    if (nodeResult != S_OK) return nodeResult;
    std::string target;
    // Stricter than the feature form: an option whose action opens something must have a target,
    // or the call fails before anything is added. No active page is read here.
    nodeResult = action.GetValue("*Target:", target);
    if (nodeResult != S_OK) return nodeResult;
    ExpandMacroValue(target);
    values.push_back(text);
    values.push_back(target);
    return S_OK;
  }
  if (IsEditLimit(attribute)) {
    if (f == nullptr) return S_OK;
    CDDAttribute range;
    // There is no second try with the attribute itself, as there is for features: without a code
    // range the node's error is returned.
    const HRESULT hr = f->GetOptionAttributeNode(option.c_str(), kCodeRange, range);
    if (hr == S_OK) AppendChildValues(m_description, range, attribute, values);
    return hr;
  }

  if (GetOptionAttributeA(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK ||
      data == nullptr) {
    // Other errors are folded into E_FAIL here, while GetFeatureAttribute passes them on.
    return E_FAIL;
  }
  std::string text = AttributeText(type, data, size);
  ExpandMacroValue(text);
  values.push_back(std::move(text));
  return S_OK;
}

bool CDeviceModelMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                                    std::vector<std::string>& options) {
  return m_engine->EvaluateMacro(GetDeviceDescription(), this, macro, feature, options);
}

bool CDeviceModelMgr::ExpandMacroValue(std::string& text) {
  // Text that does not begin with "@" is already a plain value, so "x@CM_Pair" stays as it is and
  // counts as success.
  if (text.empty() || text[0] != '@') return true;
  std::vector<std::string> options;
  // The macro is evaluated without a feature context. On failure the text still holds the macro
  // name.
  if (!m_engine->EvaluateMacro(m_description, this, text, std::string(), options)) return false;
  // The first option yielded replaces the text; a macro that yields none leaves it unchanged,
  // still with true as the answer.
  if (!options.empty()) text = options.front();
  return true;
}

// ---- settings snapshot --------------------------------------------------

std::unique_ptr<SettingsSnapshot> CDeviceModelMgr::BackupSettings() {
  auto snapshot = std::make_unique<SettingsSnapshot>();
  const char** features = nullptr;
  DWORD count = 0;
  if (EnumFeaturesA(&features, &count) != S_OK) return snapshot;
  for (DWORD i = 0; i < count; ++i) {
    const char* option = nullptr;
    // A feature whose current option cannot be read is left out of the snapshot, so a restore does
    // not touch it.
    if (GetCurrentOptionA(features[i], &option) == S_OK && option != nullptr) (*snapshot)[features[i]] = option;
  }
  return snapshot;
}

void CDeviceModelMgr::RestoreSettings(const SettingsSnapshot& snapshot) {
  for (const auto& [feature, option] : snapshot) {
    std::string current;
    // The current option is read at each feature's turn, so a change made by an earlier set in
    // this loop is noticed. An unreadable feature is still tried, and a failed set is ignored so
    // that the rest is restored.
    if (GetCurrentOption(feature, current) != S_OK || current != option) SetCurrentOption(feature, option);
  }
}

}  // namespace Kppf
