/*
 * Answers questions about the features, options and device fonts in a printer description, and
 * passes the reading, writing and storing of chosen settings to CPrinterDriverSettings. Calls by
 * name first find the node, then the node-level methods pick out attributes that need special
 * handling and leave the rest to GetNodeAttribute. An answer is a type, a pointer and a size; the
 * pointer leads to description text, a static constant, a block in m_cache or a string in
 * m_interned, so callers must not free it. Built answers are looked up in m_cache first, and on a
 * miss are made in a ModelBlock and moved into it. The container method at the end creates the
 * model once and attaches the private DEVMODE section on each successful call.
 */
#include "framework/settings/device_model_plugin.h"

#include <cstring>
#include <list>
#include <stdexcept>

#include "framework/platform/text_conv.h"
#include "framework/settings/printer_driver_settings.h"

namespace Kppf {

namespace {

// Keywords are matched with their leading star and trailing colon. MakeKeyword adds both for the
// few attribute names that arrive bare.
constexpr char kFeatureKey[] = "*Feature:";
constexpr char kOptionKey[] = "*Option:";
constexpr char kDeviceFontKey[] = "*DeviceFont:";
constexpr char kReferencePrefix[] = "RESDLL.";
// The longer prefix decides whether a text is to be loaded as a string. ParseResourceReference
// needs only the shorter one, because it reads the part after it as an option name.
constexpr char kStringReference[] = "RESDLL.StringRes.";
constexpr char kDisplayName[] = "DisplayName";

// GetNodeBool hands out the addresses of these two bytes, so they need static storage; locals
// would be gone before the caller reads them.
const BYTE kTrueByte = 1;
const BYTE kFalseByte = 0;
const char16_t kUnknown[] = u"unknown";

bool Is(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

// The prefix may stand anywhere in the text, not just at its start. Its final dot is part of the
// match, so "RESDLL.StringRes" alone is treated as plain text.
bool IsStringReference(const char* text) { return std::strstr(text, kStringReference) != nullptr; }

// The size is in bytes and includes the NUL: seven letters and the NUL at two bytes each give 16.
// `data` and `size` must not be null, while `type` may be.
void AnswerUnknown(DWORD* type, const void** data, DWORD* size) {
  if (type) *type = kADT_UNICODE;
  *data = kUnknown;
  *size = sizeof kUnknown;
}

// `text` and its NUL in a new block.
ModelBlock NarrowBlock(const std::string& text, DWORD& size) {
  // The size counts the NUL, so "abc" gives 4. Copying size() + 1 bytes is valid because c_str()
  // ends in a NUL.
  size = static_cast<DWORD>(text.size() + 1);
  ModelBlock block(new BYTE[size]);
  std::memcpy(block.get(), text.c_str(), size);
  return block;
}

// The size is in bytes, not characters, and includes the NUL: u"Tray" gives (4 + 1) * 2 = 10.
ModelBlock WideBlock(const std::u16string& text, DWORD& size) {
  size = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  ModelBlock block(new BYTE[size]);
  std::memcpy(block.get(), text.c_str(), size);
  return block;
}

}  // namespace

// `section` may be replaced later through AttachPrivateDevmode; the description stays the same for
// the life of the model.
CDeviceModel_PlugIn::CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, PluginDevmodeHeader* section,
                                         HANDLE printer)
    : m_description(description) {
  // This check has to come before the two members below are built, since the resource handler's
  // directory is read through the pointer.
  if (description == nullptr) throw std::invalid_argument("CDeviceModel_PlugIn");
  m_settings = std::make_unique<CPrinterDriverSettings>(description, printer, section);
  m_resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
}

// Pointers handed out by InternText end with the model, so callers must not keep them beyond it.
// The description itself is not deleted here.
CDeviceModel_PlugIn::~CDeviceModel_PlugIn() {
  m_description = nullptr;
  m_interned.clear();
}

// ---- Helpers.

HRESULT CDeviceModel_PlugIn::FindFeature(const char* feature, DescriptionNodeRef& node) {
  // The null parent makes this a search at the top level of the description, where the features
  // stand.
  return m_description->FindChildByValue(nullptr, &node, kFeatureKey, feature);
}

HRESULT CDeviceModel_PlugIn::FindOption(DescriptionNodeRef feature, const char* option, DescriptionNodeRef& node) {
  return m_description->FindChildByValue(&feature, &node, kOptionKey, option);
}

// A node without text gives an empty string, since building a std::string from null is undefined.
// An empty keyword matches none of the special features in GetOptionNodeAttribute, so such a node
// takes the general path there.
std::string CDeviceModel_PlugIn::FeatureKeyword(DescriptionNodeRef feature) {
  const char* text = nullptr;
  m_description->GetNodeText(&feature, &text, nullptr);
  return text ? text : "";
}

// On a miss nothing is written, so callers can go on to build the answer with their outputs
// untouched. `data` and `size` must not be null; `type` may be.
bool CDeviceModel_PlugIn::AnswerCached(const std::string& key, DWORD* type, const void** data, DWORD* size) const {
  int cachedType = 0;
  const BYTE* cached = nullptr;
  int cachedSize = 0;
  if (!m_cache.Get(key, cachedType, cached, cachedSize)) return false;
  if (type) *type = static_cast<DWORD>(cachedType);
  *data = cached;
  *size = static_cast<DWORD>(cachedSize);
  return true;
}

// The block is moved into the cache before the answer is given, and the answer is then read back
// from there. Taking the pointer from `block` instead would tie it to a parameter that no longer
// owns the memory.
void CDeviceModel_PlugIn::CacheAndAnswer(const std::string& key, DWORD blockType, ModelBlock block,
                                         DWORD blockSize, DWORD* type, const void** data, DWORD* size) {
  m_cache.Set(key, static_cast<int>(blockType), std::move(block), static_cast<int>(blockSize));
  AnswerCached(key, type, data, size);
}

// False covers both a text that is not a well-formed reference and a string that the resource
// handler cannot load; callers turn either into E_FAIL.
bool CDeviceModel_PlugIn::LoadReference(const char* text, std::u16string& string) {
  std::u16string module;
  UINT number = 0;
  if (!ParseResourceReference(text, module, number)) return false;
  return m_resources->LoadString(module, number, string);
}

// ---- The model interface.

HRESULT CDeviceModel_PlugIn::EnumFeatureNodes(std::vector<DescriptionNodeRef>& nodes) {
  // The nodes are appended, so entries the caller already has stay in place, and a description
  // without features still gives S_OK.
  std::list<DescriptionNodeRef> found;
  m_description->EnumChildren(nullptr, kFeatureKey, found);
  nodes.insert(nodes.end(), found.begin(), found.end());
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::EnumFeatures(const char*** features, DWORD* count) {
  // Null arguments give E_INVALIDARG here and in EnumDeviceFonts, whereas the option enumerations
  // answer E_FAIL for them.
  if (features == nullptr || count == nullptr) return E_INVALIDARG;
  int n = 0;
  // Any result but S_OK becomes E_FAIL, and `count` is then left as it was.
  if (m_description->GetChildValueArray(nullptr, features, &n, kFeatureKey, false) != S_OK) return E_FAIL;
  *count = static_cast<DWORD>(n);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::EnumOptionsOfNode(DescriptionNodeRef feature, const char*** options, DWORD* count) {
  if (options == nullptr || count == nullptr) return E_FAIL;
  int n = 0;
  // Unlike EnumFeatures, this passes the description's own result on, so callers can tell its
  // codes apart. `count` is written only on S_OK.
  const HRESULT hr = m_description->GetChildValueArray(&feature, options, &n, kOptionKey, false);
  if (hr == S_OK) *count = static_cast<DWORD>(n);
  return hr;
}

HRESULT CDeviceModel_PlugIn::EnumOptions(const char* feature, const char*** options, DWORD* count) {
  DescriptionNodeRef node;
  // A null name and an unknown feature both end as E_FAIL. The null test comes first so that the
  // search never receives a null name.
  if (feature == nullptr || FindFeature(feature, node) != S_OK) return E_FAIL;
  return EnumOptionsOfNode(node, options, count);
}

HRESULT CDeviceModel_PlugIn::GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) {
  return m_settings->GetBinaryOption(feature, buffer, size);
}

HRESULT CDeviceModel_PlugIn::SetBinaryValue(const char* feature, const BYTE* data, DWORD size) {
  return m_settings->SetBinaryOption(feature, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOption(const char* feature, const char** option) {
  // Null and 0 mean that the caller supplies no DEVMODE; GetOptionFromDevmode makes the same call
  // with one.
  return m_settings->GetOption(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_PlugIn::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  // The settings only read the DEVMODE here.
  return m_settings->GetOption(const_cast<DEVMODEW*>(devmode), size, feature, option);
}

HRESULT CDeviceModel_PlugIn::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// `result` is optional and is set to 0 on success only; after a failure it keeps its old value, so
// callers should go by the HRESULT.
HRESULT CDeviceModel_PlugIn::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (pair == nullptr) return E_FAIL;
  const HRESULT hr = m_settings->SetOption(devmode, size, pair->pszFeature, pair->pszOption);
  if (SUCCEEDED(hr) && result) *result = 0;
  return hr;
}

// Only the first pair is written, and `written` reports it: with `resolve` off and a count of 3,
// pairs[0] is set and `written` becomes 1. A caller with more pairs has to go by that number, not
// by the count it passed.
HRESULT CDeviceModel_PlugIn::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                        DWORD* result) {
  // With `resolve` set, just a single pair is accepted, and the refusal comes before any setting
  // is touched.
  if (resolve && count != 1) return E_FAIL;
  if (pairs == nullptr || count == 0) return E_FAIL;
  const HRESULT hr = m_settings->SetOption(devmode, size, pairs[0].pszFeature, pairs[0].pszOption);
  if (SUCCEEDED(hr)) {
    if (result) *result = 0;
    if (written) *written = 1;
  }
  return hr;
}

// "DisplayName" and "DefaultOption" are names of this interface without star and colon, and
// "*Bitmap:" needs its value rebuilt. Other attributes must be full keywords, because they go to
// the description as they are.
HRESULT CDeviceModel_PlugIn::GetFeatureNodeAttribute(DescriptionNodeRef feature, const char* attribute,
                                                     DWORD* type, const void** data, DWORD* size) {
  if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (Is(attribute, kDisplayName)) return GetFeatureDisplayName(feature, type, data, size);
  if (Is(attribute, "DefaultOption")) return GetDefaultOption(feature, type, data, size);
  if (Is(attribute, "*Bitmap:")) return GetFeatureBitmap(feature, type, data, size);
  return GetNodeAttribute(&feature, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const void** data, DWORD* size) {
  DescriptionNodeRef node;
  // An unknown feature gives E_FAIL here, not the code of the search; GetFeatureAttributeNode
  // passes that code on instead.
  if (feature == nullptr || FindFeature(feature, node) != S_OK) return E_FAIL;
  return GetFeatureNodeAttribute(node, attribute, type, data, size);
}

// "ColorDevice" and "Product" come in bare, so MakeKeyword turns them into "*ColorDevice:" and
// "*Product:" for the search. They also get their own answer types, boolean and binary; everything
// else is answered as text under the keyword given.
HRESULT CDeviceModel_PlugIn::GetGlobalAttribute(const char* attribute, DWORD* type, const void** data,
                                                DWORD* size) {
  if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (Is(attribute, "ColorDevice")) return GetNodeBool(nullptr, MakeKeyword(attribute).c_str(), type, data, size);
  if (Is(attribute, "Product")) return GetNodeBinary(nullptr, MakeKeyword(attribute).c_str(), type, data, size);
  return GetNodeAttribute(nullptr, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionNodeAttribute(DescriptionNodeRef feature, const char* option,
                                                    const char* attribute, DWORD* type, const void** data,
                                                    DWORD* size) {
  if (option == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) {
    return E_FAIL;
  }
  // `name` points into this string, so `keyword` must stay alive until the calls below that take
  // `name` have returned.
  const std::string keyword = FeatureKeyword(feature);
  const char* name = keyword.c_str();
  // This test comes before the display name test, so the options of this list do not go through
  // GetOptionDisplayName, not even for "DisplayName".
  if (keyword == "WaterMarkDefaultList") {
    return GetWatermarkListOptionAttribute(feature, option, attribute, type, data, size);
  }
  if (Is(attribute, kDisplayName)) return GetOptionDisplayName(feature, option, type, data, size);
  // The page size answers in this branch are fixed values and do not check that the option exists,
  // so an option name the description lacks still gets them. "*Bitmap:" and "*Icon:" are not
  // rebuilt for this feature; they fall through to the general lookup and come back as the raw
  // text.
  if (keyword == "PageSize") {
    if (Is(option, "CustomPageSize")) {
      if (Is(attribute, "ImageableArea")) return GetCustomPageImageableArea(name, option, type, data, size);
      if (Is(attribute, "PaperDimension")) return GetCustomPagePaperDimension(name, option, type, data, size);
    } else {
      if (Is(attribute, "HWMargins")) return GetHWMargins(name, option, type, data, size);
      if (Is(attribute, "MaxMediaHeight")) return GetMaxMediaHeight(name, option, type, data, size);
      if (Is(attribute, "MaxMediaWidth")) return GetMaxMediaWidth(name, option, type, data, size);
    }
  } else {
    // Bitmap and icon values name a resource through another option, so they are resolved to a
    // module and a number instead of being returned as written.
    if (Is(attribute, "*Bitmap:") || Is(attribute, "*Icon:")) {
      return GetOptionBitmap(feature, option, attribute, type, data, size);
    }
    if (Is(attribute, "*rcRegisterNameID:")) return GetOptionRegisterName(feature, option, type, data, size);
  }
  DescriptionNodeRef node;
  // Any result other than S_OK, S_FALSE included, stops the lookup and is passed on unchanged.
  const HRESULT hr = FindOption(feature, option, node);
  if (hr != S_OK) return hr;
  return GetNodeAttribute(&node, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const void** data, DWORD* size) {
  if (feature == nullptr || option == nullptr || attribute == nullptr || type == nullptr || data == nullptr ||
      size == nullptr) {
    return E_FAIL;
  }
  DescriptionNodeRef node;
  if (FindFeature(feature, node) != S_OK) return E_FAIL;
  return GetOptionNodeAttribute(node, option, attribute, type, data, size);
}

// The attribute node calls return a bound node in place of a value, so the text stays unresolved:
// no resource string is loaded and nothing goes into m_cache.
HRESULT CDeviceModel_PlugIn::GetGlobalAttributeNode(const char* keyword, CDDAttribute& node) {
  if (keyword == nullptr) return E_FAIL;
  return GetChildAttribute(nullptr, keyword, node);
}

HRESULT CDeviceModel_PlugIn::GetFeatureNodeAttributeNode(DescriptionNodeRef feature, const char* keyword,
                                                         CDDAttribute& node) {
  if (keyword == nullptr) return E_FAIL;
  return GetChildAttribute(&feature, keyword, node);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeNode(const char* feature, const char* keyword, CDDAttribute& node) {
  if (feature == nullptr || keyword == nullptr) return E_FAIL;
  DescriptionNodeRef featureNode;
  const HRESULT hr = FindFeature(feature, featureNode);
  if (hr != S_OK) return hr;
  return GetChildAttribute(&featureNode, keyword, node);
}

HRESULT CDeviceModel_PlugIn::GetOptionNodeAttributeNode(DescriptionNodeRef feature, const char* option,
                                                        const char* keyword, CDDAttribute& node) {
  if (option == nullptr || keyword == nullptr) return E_FAIL;
  // The search is confined to this feature's children, so equal option names under other features
  // do not get in the way.
  DescriptionNodeRef optionNode;
  const HRESULT hr = FindOption(feature, option, optionNode);
  if (hr != S_OK) return hr;
  return GetChildAttribute(&optionNode, keyword, node);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeNode(const char* feature, const char* option, const char* keyword,
                                                    CDDAttribute& node) {
  if (feature == nullptr || option == nullptr || keyword == nullptr) return E_FAIL;
  DescriptionNodeRef featureNode;
  const HRESULT hr = FindFeature(feature, featureNode);
  if (hr != S_OK) return hr;
  return GetOptionNodeAttributeNode(featureNode, option, keyword, node);
}

bool CDeviceModel_PlugIn::SaveSettings(HANDLE printer, int32_t settingsType) {
  return m_settings->SaveSettings(printer, settingsType);
}

bool CDeviceModel_PlugIn::LoadSettings(HANDLE printer, int32_t settingsType) {
  return m_settings->LoadSettings(printer, settingsType);
}

void CDeviceModel_PlugIn::AttachPrivateDevmode(PluginDevmodeHeader* section) {
  m_settings->AttachPrivateDevmode(section);
}

HRESULT CDeviceModel_PlugIn::EnumDeviceFonts(const char*** fonts, DWORD* count) {
  // `fonts` is filled by the description itself, and `count` is set only after that has succeeded.
  if (fonts == nullptr || count == nullptr) return E_INVALIDARG;
  int n = 0;
  if (m_description->GetChildValueArray(nullptr, fonts, &n, kDeviceFontKey, false) != S_OK) return E_FAIL;
  *count = static_cast<DWORD>(n);
  return S_OK;
}

// For "DisplayName" an unknown font still gets S_OK with the text "unknown". For other attributes
// the result of the failed search is returned, so only those can show that a font is missing.
HRESULT CDeviceModel_PlugIn::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                                    const void** data, DWORD* size) {
  if (font == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) {
    return E_FAIL;
  }
  if (Is(attribute, kDisplayName)) {
    const std::string key = MakeCacheKey(font, nullptr, kDisplayName);
    if (AnswerCached(key, type, data, size)) return S_OK;
    ModelBlock block;
    DWORD blockType = 0, blockSize = 0;
    if (ReadDeviceFontDisplayName(font, &blockType, block, &blockSize) == S_OK) {
      CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
    } else {
      // The fallback is not put into the cache, so the next call tries the description again.
      AnswerUnknown(type, data, size);
    }
    return S_OK;
  }
  DescriptionNodeRef node;
  const HRESULT hr = m_description->FindChildByValue(nullptr, &node, kDeviceFontKey, font);
  if (hr != S_OK) return hr;
  return GetNodeAttribute(&node, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttributeNode(const char* font, const char* keyword, CDDAttribute& node) {
  if (font == nullptr || keyword == nullptr) return E_FAIL;
  DescriptionNodeRef fontNode;
  const HRESULT hr = m_description->FindChildByValue(nullptr, &fontNode, kDeviceFontKey, font);
  if (hr != S_OK) return hr;
  return GetChildAttribute(&fontNode, keyword, node);
}

int32_t CDeviceModel_PlugIn::GetStoreState(int32_t storageKind, const std::string& feature) {
  return m_settings->GetFeatureState(storageKind, feature);
}

// ---- Operations of this model.

HRESULT CDeviceModel_PlugIn::GetWatermarkListOptionAttribute(DescriptionNodeRef feature, const char* option,
                                                             const char* attribute, DWORD* type,
                                                             const void** data, DWORD* size) {
  if (option == nullptr || attribute == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  DescriptionNodeRef node;
  // The option is looked up before the cache is asked, so a missing option returns the search
  // result even for the cached attributes.
  const HRESULT found = FindOption(feature, option, node);
  if (found != S_OK) return found;
  // These four attributes are answered as UTF-16, others as the narrow text from GetNodeAttribute.
  // Callers have to look at the type before they read the data.
  if (!Is(attribute, "*Name:") && !Is(attribute, "*Text:") && !Is(attribute, "*Bitmap:") &&
      !Is(attribute, "*FontFaceName:")) {
    return GetNodeAttribute(&node, attribute, type, data, size);
  }
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), option, attribute);
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  const HRESULT hr = GetNodeAttributeW(&node, attribute, &blockType, block, &blockSize);
  if (hr != S_OK) return hr;
  CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetGlobalText(const char* attribute, const char** text, DWORD* size) {
  return GetNodeText(nullptr, attribute, text, size);
}

HRESULT CDeviceModel_PlugIn::GetNodeTextW(const DescriptionNodeRef* node, const char* attribute, ModelBlock& text,
                                          DWORD* size) {
  // The type is not asked for, since GetNodeAttributeW answers in UTF-16 whenever it succeeds.
  return GetNodeAttributeW(node, attribute, nullptr, text, size);
}

// `text` is written only on S_OK. It points to description text or to a cache block, so it is
// borrowed, unlike the block that GetNodeTextW gives to the caller.
HRESULT CDeviceModel_PlugIn::GetNodeText(const DescriptionNodeRef* node, const char* attribute, const char** text,
                                         DWORD* size) {
  if (text == nullptr) return E_FAIL;
  const void* data = nullptr;
  const HRESULT hr = GetNodeAttribute(node, attribute, nullptr, &data, size);
  if (hr == S_OK) *text = static_cast<const char*>(data);
  return hr;
}

// The result is a block owned by the caller, which suits methods that move it into the cache
// afterwards.
HRESULT CDeviceModel_PlugIn::GetOptionNodeTextW(DescriptionNodeRef feature, const char* option,
                                                const char* attribute, ModelBlock& text, DWORD* size) {
  if (option == nullptr) return E_FAIL;
  DescriptionNodeRef node;
  const HRESULT hr = FindOption(feature, option, node);
  if (hr != S_OK) return hr;
  return GetNodeAttributeW(&node, attribute, nullptr, text, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionNodeText(DescriptionNodeRef feature, const char* option,
                                               const char* attribute, const char** text, DWORD* size) {
  if (option == nullptr) return E_FAIL;
  DescriptionNodeRef node;
  const HRESULT hr = FindOption(feature, option, node);
  if (hr != S_OK) return hr;
  return GetNodeText(&node, attribute, text, size);
}

// Resolves both names and then reads the text. BitmapAnswer relies on it to get from a feature and
// option pair to the module name.
HRESULT CDeviceModel_PlugIn::GetOptionText(const char* feature, const char* option, const char* attribute,
                                           const char** text, DWORD* size) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  DescriptionNodeRef featureNode;
  const HRESULT hr = FindFeature(feature, featureNode);
  if (hr != S_OK) return hr;
  return GetOptionNodeText(featureNode, option, attribute, text, size);
}

HRESULT CDeviceModel_PlugIn::GetNodeBool(const DescriptionNodeRef* node, const char* attribute, DWORD* type,
                                         const void** data, DWORD* size) {
  const void* text = nullptr;
  DWORD textSize = 0;
  const HRESULT hr = GetNodeAttribute(node, attribute, nullptr, &text, &textSize);
  if (hr != S_OK) return hr;
  const char* value = static_cast<const char*>(text);
  // Only the exact spellings "FALSE" and "False" give 0; any other text, "false" and an empty one
  // included, gives 1. A missing attribute is not taken as false but returned as a failure above.
  const bool isFalse = Is(value, "FALSE") || Is(value, "False");
  if (type) *type = kADT_BOOL;
  *data = isFalse ? &kFalseByte : &kTrueByte;
  *size = 1;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetNodeBinary(const DescriptionNodeRef* node, const char* attribute, DWORD* type,
                                           const void** data, DWORD* size) {
  const HRESULT hr = GetNodeAttribute(node, attribute, nullptr, data, size);
  if (hr != S_OK) return hr;
  if (type) *type = kADT_BINARY;
  // Takes the last byte off the reported size: a resource string "ABC" is held as 4 bytes with its
  // NUL and reported as 3. Just the caller's copy changes, so the cached size stays 4 for later
  // calls. The test keeps a size of 0 from wrapping round to the largest DWORD.
  if (*size > 0) --*size;
  return S_OK;
}

// Once the pointers are accepted, the answer is S_OK and UTF-16, so a caller cannot tell a missing
// name from a feature that is really called "unknown" by the result code.
HRESULT CDeviceModel_PlugIn::GetFeatureDisplayName(DescriptionNodeRef feature, DWORD* type, const void** data,
                                                   DWORD* size) {
  if (data == nullptr || size == nullptr) return E_FAIL;
  // The null option leaves its place in the key empty, which keeps a feature's name apart from the
  // names of its options.
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), nullptr, kDisplayName);
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  if (ReadFeatureDisplayName(&feature, &blockType, block, &blockSize) == S_OK) {
    CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  } else {
    AnswerUnknown(type, data, size);
  }
  return S_OK;
}

// Tries the cache, then the name in the description, then the option's own keyword for features
// with integer input, and at last "unknown".
HRESULT CDeviceModel_PlugIn::GetOptionDisplayName(DescriptionNodeRef feature, const char* option, DWORD* type,
                                                  const void** data, DWORD* size) {
  if (option == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), option, kDisplayName);
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  if (ReadOptionDisplayName(feature, option, &blockType, block, &blockSize) == S_OK) {
    CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
    return S_OK;
  }
  DWORD inputType = 0;
  const void* input = nullptr;
  DWORD inputSize = 0;
  // An integer feature's option keyword can serve as its own label: option "12" is shown as u"12"
  // with a size of (2 + 1) * 2 = 6 bytes. `input` is read only after S_OK, since it stays null
  // otherwise.
  if (GetFeatureNodeAttribute(feature, "*InputType:", &inputType, &input, &inputSize) == S_OK &&
      Is(static_cast<const char*>(input), "Integer")) {
    // `keyword` is a local, so the answer has to point to the interned copy and not to this
    // string.
    const std::u16string keyword = Utf8ToWide(option);
    if (type) *type = kADT_UNICODE;
    *data = InternText(keyword);
    *size = static_cast<DWORD>((keyword.size() + 1) * sizeof(char16_t));
    return S_OK;
  }
  AnswerUnknown(type, data, size);
  return S_OK;
}

// A register name that cannot be read becomes "unknown" with S_OK, in the same way as a display
// name, but there is no second keyword to try.
HRESULT CDeviceModel_PlugIn::GetOptionRegisterName(DescriptionNodeRef feature, const char* option, DWORD* type,
                                                   const void** data, DWORD* size) {
  if (option == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), option, "*rcRegisterNameID:");
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  if (ReadOptionRegisterName(feature, option, &blockType, block, &blockSize) == S_OK) {
    CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  } else {
    AnswerUnknown(type, data, size);
  }
  return S_OK;
}

// If "*DefaultOption:" cannot be read for whatever reason, the first "*Option:" child of the
// feature is the default. The order of options in the description therefore matters.
HRESULT CDeviceModel_PlugIn::GetDefaultOption(DescriptionNodeRef feature, DWORD* type, const void** data,
                                              DWORD* size) {
  if (GetNodeAttribute(&feature, "*DefaultOption:", type, data, size) == S_OK) return S_OK;
  return GetNodeAttribute(&feature, kOptionKey, type, data, size);
}

// Callers pass the address of a local value, so its bytes are copied into a cache block that
// outlives the call. Later calls with the same names find that block and do not look at `bytes`
// again.
HRESULT CDeviceModel_PlugIn::FixedAnswer(const char* feature, const char* option, const char* attribute,
                                         DWORD fixedType, const void* bytes, DWORD byteCount, DWORD* type,
                                         const void** data, DWORD* size) {
  if (data == nullptr || size == nullptr) return E_FAIL;
  const std::string key = MakeCacheKey(feature, option, attribute);
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block(new BYTE[byteCount]);
  std::memcpy(block.get(), bytes, byteCount);
  CacheAndAnswer(key, fixedType, std::move(block), byteCount, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetCustomPageImageableArea(const char* feature, const char* option, DWORD* type,
                                                        const void** data, DWORD* size) {
  // The value is the same for each custom page and is not read from the description; the names
  // serve just to form the cache key.
  const RECTL area{0, 0, 210000, 297000};
  return FixedAnswer(feature, option, "ImageableArea", kADT_RECT, &area, sizeof area, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetCustomPagePaperDimension(const char* feature, const char* option, DWORD* type,
                                                         const void** data, DWORD* size) {
  const SIZEL dimension{210000, 297000};
  return FixedAnswer(feature, option, "PaperDimension", kADT_SIZE, &dimension, sizeof dimension, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetHWMargins(const char* feature, const char* option, DWORD* type, const void** data,
                                          DWORD* size) {
  const RECTL margins{0, 0, 210000, 297000};
  return FixedAnswer(feature, option, "HWMargins", kADT_RECT, &margins, sizeof margins, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaHeight(const char* feature, const char* option, DWORD* type,
                                               const void** data, DWORD* size) {
  // A DWORD answer is also handed out by pointer, so callers read four bytes through `data`.
  const DWORD height = 1116000;
  return FixedAnswer(feature, option, "MaxMediaHeight", kADT_DWORD, &height, sizeof height, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaWidth(const char* feature, const char* option, DWORD* type,
                                              const void** data, DWORD* size) {
  const DWORD width = 840000;
  return FixedAnswer(feature, option, "MaxMediaWidth", kADT_DWORD, &width, sizeof width, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureBitmap(DescriptionNodeRef feature, DWORD* type, const void** data,
                                              DWORD* size) {
  if (data == nullptr || size == nullptr) return E_FAIL;
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), nullptr, "*Bitmap:");
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  // Unlike the display names, a bitmap that cannot be resolved is returned as a failure, with no
  // substitute answer.
  const HRESULT hr = ResolveFeatureBitmap(&feature, &blockType, block, &blockSize);
  if (hr != S_OK) return hr;
  CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionBitmap(DescriptionNodeRef feature, const char* option, const char* attribute,
                                             DWORD* type, const void** data, DWORD* size) {
  if (option == nullptr || attribute == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  // `attribute` is part of the key because both "*Bitmap:" and "*Icon:" arrive here and must not
  // share an entry for the same option.
  const std::string key = MakeCacheKey(FeatureKeyword(feature).c_str(), option, attribute);
  if (AnswerCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0, blockSize = 0;
  const HRESULT hr = ResolveOptionBitmap(feature, option, attribute, &blockType, block, &blockSize);
  if (hr != S_OK) return hr;
  CacheAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetChildAttribute(const DescriptionNodeRef* node, const char* keyword,
                                               CDDAttribute& out) {
  if (keyword == nullptr) return E_FAIL;
  // An empty keyword is kept apart from a null one: E_INVALIDARG here, E_FAIL above.
  if (*keyword == '\0') return E_INVALIDARG;
  DescriptionNodeRef child;
  const HRESULT hr = m_description->FindNthChild(node, &child, keyword, 0);
  // Index 0 takes the first child with this keyword, so later duplicates are ignored. `out` is
  // bound on S_OK only and otherwise keeps what it held.
  if (hr == S_OK) out.Bind(m_description, child);
  return hr;
}

// Gives the caller a UTF-16 block of its own, whether the text is plain or a resource reference.
// `size` is required and `type` optional.
HRESULT CDeviceModel_PlugIn::GetNodeAttributeW(const DescriptionNodeRef* node, const char* keyword, DWORD* type,
                                               ModelBlock& data, DWORD* size) {
  if (keyword == nullptr || size == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  DescriptionNodeRef child;
  HRESULT hr = m_description->FindNthChild(node, &child, keyword, 0);
  if (hr != S_OK) return hr;
  const char* text = nullptr;
  int length = 0;
  hr = m_description->GetNodeText(&child, &text, &length);
  if (hr != S_OK) return hr;
  if (text == nullptr) return E_FAIL;
  std::u16string wide;
  if (IsStringReference(text)) {
    // A reference that cannot be loaded fails instead of returning the raw reference text. That
    // lets the display name readers go on from "*rcNameID:" to "*Name:".
    if (!LoadReference(text, wide)) return E_FAIL;
  } else {
    wide = Utf8ToWide(text);
  }
  // `data` is assigned only after everything before it has succeeded, so a failed try leaves the
  // caller's block as it was.
  data = WideBlock(wide, *size);
  if (type) *type = kADT_UNICODE;
  return S_OK;
}

// The common end of most narrow lookups. Plain text is returned as a pointer to the description's
// own text without a copy; a string reference is loaded, turned into UTF-8 and kept in the cache.
HRESULT CDeviceModel_PlugIn::GetNodeAttribute(const DescriptionNodeRef* node, const char* keyword, DWORD* type,
                                              const void** data, DWORD* size) {
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  DescriptionNodeRef child;
  HRESULT hr = m_description->FindNthChild(node, &child, keyword, 0);
  if (hr != S_OK) return hr;
  const char* text = nullptr;
  int length = 0;
  hr = m_description->GetNodeText(&child, &text, &length);
  if (hr != S_OK) return hr;
  if (text == nullptr) return E_FAIL;
  // For plain text the size is the length the description reports. For a loaded string it is the
  // block size, which counts the NUL.
  if (!IsStringReference(text)) {
    if (type) *type = kADT_ASCII;
    *data = text;
    *size = static_cast<DWORD>(length);
    return S_OK;
  }
  // The reference text itself is the key, so nodes that name the same string share one entry and
  // it is loaded once.
  if (AnswerCached(text, type, data, size)) return S_OK;
  std::u16string string;
  if (!LoadReference(text, string)) return E_FAIL;
  DWORD blockSize = 0;
  ModelBlock block = NarrowBlock(WideToUtf8(string), blockSize);
  CacheAndAnswer(text, kADT_ASCII, std::move(block), blockSize, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::ReadFeatureDisplayName(const DescriptionNodeRef* node, DWORD* type, ModelBlock& data,
                                                    DWORD* size) {
  // The resource name is preferred and the plain "*Name:" is used when it is missing or cannot be
  // loaded. Swapping the two would hide the resource string wherever both are present.
  HRESULT hr = GetNodeTextW(node, "*rcNameID:", data, size);
  if (hr != S_OK) hr = GetNodeTextW(node, "*Name:", data, size);
  if (hr == S_OK && type) *type = kADT_UNICODE;
  return hr;
}

HRESULT CDeviceModel_PlugIn::ReadOptionDisplayName(DescriptionNodeRef feature, const char* option, DWORD* type,
                                                   ModelBlock& data, DWORD* size) {
  HRESULT hr = GetOptionNodeTextW(feature, option, "*rcNameID:", data, size);
  if (hr != S_OK) hr = GetOptionNodeTextW(feature, option, "*Name:", data, size);
  if (hr == S_OK && type) *type = kADT_UNICODE;
  return hr;
}

HRESULT CDeviceModel_PlugIn::ReadOptionRegisterName(DescriptionNodeRef feature, const char* option, DWORD* type,
                                                    ModelBlock& data, DWORD* size) {
  const HRESULT hr = GetOptionNodeTextW(feature, option, "*rcRegisterNameID:", data, size);
  if (hr == S_OK && type) *type = kADT_UNICODE;
  return hr;
}

// Splits the value at its first two dots and replaces the feature and option parts by that
// option's "*Name:" text. With "RESDLL.Pics.45" and a "*Name:" of "res.dll" the answer is
// "res.dll=45", 11 bytes with the NUL.
HRESULT CDeviceModel_PlugIn::BitmapAnswer(const char* value, DWORD* type, ModelBlock& data, DWORD* size) {
  if (value == nullptr || size == nullptr) return E_FAIL;
  const char* first = std::strchr(value, '.');
  if (first == nullptr) return E_FAIL;
  const char* second = std::strchr(first + 1, '.');
  if (second == nullptr) return E_FAIL;
  // The pair of pointers takes the characters before the dot. The option below starts one past the
  // first dot and stops before the second, so neither part contains a dot.
  const std::string feature(value, first);
  const std::string option(first + 1, second);
  const char* module = nullptr;
  DWORD moduleSize = 0;
  if (GetOptionText(feature.c_str(), option.c_str(), "*Name:", &module, &moduleSize) != S_OK) return E_FAIL;
  // Everything after the second dot is copied unchecked, so further dots or letters stay in the
  // answer.
  data = NarrowBlock(std::string(module) + "=" + (second + 1), *size);
  if (type) *type = kADT_ASCII;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::ResolveFeatureBitmap(const DescriptionNodeRef* node, DWORD* type, ModelBlock& data,
                                                  DWORD* size) {
  const char* value = nullptr;
  DWORD valueSize = 0;
  // The code of the failed read is replaced by E_FAIL, so callers cannot see from it whether the
  // attribute was absent.
  if (GetNodeText(node, "*Bitmap:", &value, &valueSize) != S_OK) return E_FAIL;
  return BitmapAnswer(value, type, data, size);
}

HRESULT CDeviceModel_PlugIn::ResolveOptionBitmap(DescriptionNodeRef feature, const char* option,
                                                 const char* attribute, DWORD* type, ModelBlock& data,
                                                 DWORD* size) {
  const char* value = nullptr;
  DWORD valueSize = 0;
  if (GetOptionNodeText(feature, option, attribute, &value, &valueSize) != S_OK) return E_FAIL;
  return BitmapAnswer(value, type, data, size);
}

// "Product" becomes "*Product:". Null gives an empty string, which the attribute lookups refuse
// with E_INVALIDARG.
std::string CDeviceModel_PlugIn::MakeKeyword(const char* name) {
  if (name == nullptr) return std::string();
  return std::string("*") + name + ":";
}

// A missing part still adds its separator, so each part keeps its place: "Duplex", null and
// "DisplayName" give "*%*Duplex*%**%*DisplayName*%*". Null and an empty string give the same key.
std::string CDeviceModel_PlugIn::MakeCacheKey(const char* feature, const char* option, const char* attribute) {
  std::string key = "*%*";
  for (const char* part : {feature, option, attribute}) {
    if (part) key += part;
    key += "*%*";
  }
  return key;
}

// Reads a reference such as "RESDLL.StringRes.120": "StringRes" is an option of the feature
// "RESDLL", its "*Name:" is the module, and 120 is the number. `module` and `number` are written
// only once both nodes are found, so false leaves them unchanged.
bool CDeviceModel_PlugIn::ParseResourceReference(const char* text, std::u16string& module, UINT& number) {
  if (text == nullptr) return false;
  const char* at = std::strstr(text, kReferencePrefix);
  if (at == nullptr) return false;
  // sizeof counts the NUL of the prefix, so one is taken off: 8 - 1 = 7 characters are skipped.
  const char* option = at + sizeof kReferencePrefix - 1;
  const char* dot = std::strchr(option, '.');
  if (dot == nullptr) return false;
  uint32_t parsed = 0;
  if (!ParseUnsignedDecimal(dot + 1, parsed)) return false;
  DescriptionNodeRef feature, choice;
  if (m_description->FindChildByValue(nullptr, &feature, kFeatureKey, "RESDLL") != S_OK) return false;
  const std::string optionName(option, dot);
  if (m_description->FindChildByValue(&feature, &choice, kOptionKey, optionName.c_str()) != S_OK) return false;
  module.clear();
  const char* name = nullptr;
  int length = 0;
  // An option without "*Name:" is not an error here: the module stays empty, the result is true,
  // and the loading of the string decides the outcome.
  if (m_description->GetNthChildValue(&choice, &name, &length, "*Name:", 0) == S_OK && name) {
    module = Utf8ToWide(name);
  }
  number = parsed;
  return true;
}

// The device font counterpart of GetOptionNodeTextW; fonts stand at the top level, so one search
// is enough.
HRESULT CDeviceModel_PlugIn::GetDeviceFontTextW(const char* font, const char* attribute, ModelBlock& text,
                                                DWORD* size) {
  if (font == nullptr) return E_FAIL;
  DescriptionNodeRef node;
  const HRESULT hr = m_description->FindChildByValue(nullptr, &node, kDeviceFontKey, font);
  if (hr != S_OK) return hr;
  return GetNodeAttributeW(&node, attribute, nullptr, text, size);
}

HRESULT CDeviceModel_PlugIn::ReadDeviceFontDisplayName(const char* font, DWORD* type, ModelBlock& data,
                                                       DWORD* size) {
  // Tries the names in the same order as features and options, so a font with both shows its
  // resource string.
  HRESULT hr = GetDeviceFontTextW(font, "*rcNameID:", data, size);
  if (hr != S_OK) hr = GetDeviceFontTextW(font, "*Name:", data, size);
  if (hr == S_OK && type) *type = kADT_UNICODE;
  return hr;
}

// Equal text finds the entry that is already there, so repeated calls return the same string and
// the store grows only with new texts.
const WCHAR* CDeviceModel_PlugIn::InternText(const std::u16string& text) {
  return m_interned.insert(text).first->c_str();
}

// ---- The container's operation for this model.

HRESULT CDeviceModelContainer::CreatePlugInModel(CDeviceDescription_PlugIn* description,
                                                 PluginDevmodeHeader* section, HANDLE printer) {
  // An existing model is reused, in which case `description` and `printer` are not looked at and
  // only `section` takes effect.
  CDeviceModel* model = GetModel(kModelPlugIn);
  if (model == nullptr) {
    // The model cannot exist without a description; no exception leaves
    // the container.
    if (description == nullptr) return E_INVALIDARG;
    AddModel(kModelPlugIn, std::make_unique<CDeviceModel_PlugIn>(description, section, printer));
    // Fetched again because ownership went to the container with AddModel, and `model` is still
    // null at this point.
    model = GetModel(kModelPlugIn);
  }
  // Runs for new and reused models alike. For a reused one this step is what moves it to the
  // caller's current section; without it the model would go on with the earlier one.
  model->AttachPrivateDevmode(section);
  return S_OK;
}

}  // namespace Kppf
