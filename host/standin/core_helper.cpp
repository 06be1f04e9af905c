#include "host/standin/core_helper.h"

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string_view>

namespace kphost {

namespace {

constexpr size_t kSignatureOffset = 0;
constexpr size_t kCountOffset = 4;
constexpr size_t kHashOffset = 10;

uint32_t Fnv1a(uint32_t hash, std::string_view text) {
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // A separator, so that "ab"+"c" and "a"+"bc" differ.
  hash ^= 0xFFu;
  return hash * 16777619u;
}

uint32_t TableHash(const CoreTables& tables) {
  uint32_t hash = 2166136261u;
  for (const CoreFeature& f : tables.features) {
    hash = Fnv1a(hash, f.keyword);
    for (const CoreOption& o : f.options) hash = Fnv1a(hash, o.keyword);
  }
  return hash;
}

void PutWord(BYTE* at, size_t value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

size_t GetWord(const BYTE* at) { return static_cast<size_t>(at[0]) | (static_cast<size_t>(at[1]) << 8); }

void PutDword(BYTE* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
}

uint32_t GetDword(const BYTE* at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// Reads the 16-bit header fields of a DEVMODE without alignment assumptions.
WORD DevmodeWord(const DEVMODEW* devmode, size_t offset) {
  WORD v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof v);
  return v;
}

const CoreAttribute* Find(const CoreAttributes& scope, const char* name) {
  const auto found = scope.find(name);
  return found == scope.end() ? nullptr : &found->second;
}

HRESULT Answer(const CoreAttribute* attribute, DWORD* type, const void** data, DWORD* size) {
  if (attribute == nullptr) return E_INVALIDARG;
  *type = attribute->type;
  *data = attribute->data.data();
  *size = static_cast<DWORD>(attribute->data.size());
  return S_OK;
}

}  // namespace

template <class Interface>
StandInCoreHelper<Interface>::StandInCoreHelper(CoreTables tables, const char* signature, size_t lengthOffset,
                                          size_t headerSize)
    : tables_(std::move(tables)), lengthOffset_(lengthOffset), headerSize_(headerSize), hash_(TableHash(tables_)) {
  std::memcpy(signature_, signature, 4);
  for (const CoreFeature& f : tables_.features) {
    featureList_.push_back(f.keyword.c_str());
    auto& list = optionLists_.emplace_back();
    for (const CoreOption& o : f.options) list.push_back(o.keyword.c_str());
  }
  current_ = MakeDevmode();
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || AnswersInterface(iid)) {
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

template <class Interface>
void StandInCoreHelper<Interface>::Enter(CoreCall call) {
  ++calls_[Index(call)];
  if (faults_[Index(call)]) throw compat::AccessViolation();
}

template <class Interface>
int StandInCoreHelper<Interface>::TotalCalls() const {
  return std::accumulate(calls_.begin(), calls_.end(), 0);
}

template <class Interface>
std::vector<BYTE> StandInCoreHelper<Interface>::MakeDevmode(size_t extra) const {
  const size_t privateLength = PrivateLength();
  if (privateLength + extra > 0xFFFF) throw std::length_error("dmDriverExtra cannot hold the private part");
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + privateLength + extra, 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = static_cast<WORD>(privateLength + extra);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  BYTE* part = bytes.data() + sizeof(DEVMODEW);
  std::memcpy(part + kSignatureOffset, signature_, 4);
  PutWord(part + kCountOffset, tables_.features.size());
  PutDword(part + kHashOffset, hash_);
  PutWord(part + lengthOffset_, privateLength);
  for (size_t f = 0; f < tables_.features.size(); ++f)
    WriteIndex(part + headerSize_, f, tables_.features[f].defaultOption);
  return bytes;
}

template <class Interface>
BYTE* StandInCoreHelper<Interface>::LocateOptions(const DEVMODEW* devmode, DWORD size) {
  if (devmode == nullptr) {
    if (size != 0) return nullptr;
    devmode = reinterpret_cast<const DEVMODEW*>(current_.data());
    size = static_cast<DWORD>(current_.size());
  }
  constexpr size_t kFixed = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  if (size < kFixed) return nullptr;
  const size_t publicSize = DevmodeWord(devmode, offsetof(DEVMODEW, dmSize));
  const size_t driverExtra = DevmodeWord(devmode, offsetof(DEVMODEW, dmDriverExtra));
  const size_t privateLength = PrivateLength();
  if (publicSize < kFixed || publicSize + driverExtra > size || driverExtra < privateLength) return nullptr;
  // The caller's DEVMODE is writable in SetOptions; GetOption only reads.
  BYTE* part = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(devmode)) + publicSize;
  if (std::memcmp(part + kSignatureOffset, signature_, 4) != 0 || GetWord(part + kCountOffset) != tables_.features.size() ||
      GetDword(part + kHashOffset) != hash_ || GetWord(part + lengthOffset_) != privateLength)
    return nullptr;
  return part + headerSize_;
}

template <class Interface>
void StandInCoreHelper<Interface>::WriteIndex(BYTE* options, size_t feature, size_t option) const {
  PutWord(options + 2 * feature, option);
}

template <class Interface>
size_t StandInCoreHelper<Interface>::ReadIndex(const BYTE* options, size_t feature) const {
  return GetWord(options + 2 * feature);
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::GetOption(const DEVMODEW* devmode, DWORD size, const char* feature,
                                             const char** option) {
  Enter(CoreCall::kGetOption);
  if (feature == nullptr || option == nullptr) return E_INVALIDARG;
  const size_t f = tables_.FindFeature(feature);
  if (f == CoreTables::npos) return E_INVALIDARG;
  const BYTE* options = LocateOptions(devmode, size);
  if (options == nullptr) return E_INVALIDARG;
  const size_t o = ReadIndex(options, f);
  if (o >= tables_.features[f].options.size()) return E_INVALIDARG;
  *option = tables_.features[f].options[o].keyword.c_str();
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                              DWORD* result) {
  Enter(CoreCall::kSetOptions);
  if (written != nullptr) *written = 0;
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  BYTE* options = LocateOptions(devmode, size);
  if (options == nullptr) return E_INVALIDARG;
  std::vector<size_t> touched;
  for (DWORD i = 0; i < count; ++i) {
    const PRINT_FEATURE_OPTION& pair = pairs[i];
    const size_t f = pair.pszFeature ? tables_.FindFeature(pair.pszFeature) : CoreTables::npos;
    const size_t o = pair.pszOption ? tables_.FindOption(f, pair.pszOption) : CoreTables::npos;
    if (f == CoreTables::npos || o == CoreTables::npos) {
      if (result != nullptr) *result = CheckConstraints(options, resolve, touched);
      return E_INVALIDARG;
    }
    WriteIndex(options, f, o);
    touched.push_back(f);
    if (written != nullptr) *written = i + 1;
  }
  const DWORD conflicts = CheckConstraints(options, resolve, touched);
  if (result != nullptr) *result = conflicts;
  return S_OK;
}

// A violated constraint is resolved by moving the feature that was not set
// in this call (of two set in it, the one set first; of two not set, the
// second) to its default option, or to its first other option when the
// default is the conflicting one. Each pass resolves at least one conflict
// or stops, so the loop ends.
template <class Interface>
DWORD StandInCoreHelper<Interface>::CheckConstraints(BYTE* options, BOOL resolve, const std::vector<size_t>& touched) {
  auto lastSet = [&](size_t feature) -> ptrdiff_t {
    for (size_t i = touched.size(); i-- > 0;)
      if (touched[i] == feature) return static_cast<ptrdiff_t>(i);
    return -1;
  };
  bool resolved = false;
  for (size_t pass = 0; pass <= tables_.constraints.size(); ++pass) {
    bool remained = false, changed = false;
    for (const CoreConstraint& c : tables_.constraints) {
      if (ReadIndex(options, c.feature1) != c.option1 || ReadIndex(options, c.feature2) != c.option2) continue;
      if (!resolve) {
        remained = true;
        continue;
      }
      const ptrdiff_t set1 = lastSet(c.feature1), set2 = lastSet(c.feature2);
      const bool moveFirst = set1 < 0 ? set2 >= 0 : (set2 >= 0 && set1 < set2);
      const size_t victim = moveFirst ? c.feature1 : c.feature2;
      const size_t bad = moveFirst ? c.option1 : c.option2;
      const CoreFeature& feature = tables_.features[victim];
      size_t replacement = feature.defaultOption;
      if (replacement == bad) {
        replacement = CoreTables::npos;
        for (size_t o = 0; o < feature.options.size(); ++o)
          if (o != bad) {
            replacement = o;
            break;
          }
      }
      if (replacement == CoreTables::npos) {
        remained = true;
        continue;
      }
      WriteIndex(options, victim, replacement);
      changed = resolved = true;
    }
    if (!resolve || !changed) return remained ? SETOPTIONS_RESULT_CONFLICT_REMAINED
                                              : resolved ? SETOPTIONS_RESULT_CONFLICT_RESOLVED
                                                         : SETOPTIONS_RESULT_NO_CONFLICT;
  }
  return SETOPTIONS_RESULT_CONFLICT_REMAINED;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::EnumFeatures(const char*** features, DWORD* count) {
  Enter(CoreCall::kEnumFeatures);
  if (features == nullptr || count == nullptr) return E_INVALIDARG;
  *features = featureList_.data();
  *count = static_cast<DWORD>(featureList_.size());
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::EnumOptions(const char* feature, const char*** options, DWORD* count) {
  Enter(CoreCall::kEnumOptions);
  if (feature == nullptr || options == nullptr || count == nullptr) return E_INVALIDARG;
  const size_t f = tables_.FindFeature(feature);
  if (f == CoreTables::npos) return E_INVALIDARG;
  *options = optionLists_[f].data();
  *count = static_cast<DWORD>(optionLists_[f].size());
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) {
  Enter(CoreCall::kGetFontSubstitution);
  if (trueTypeFont == nullptr || deviceFont == nullptr) return E_INVALIDARG;
  const auto found = tables_.fonts.find(trueTypeFont);
  *deviceFont = found == tables_.fonts.end() ? u"" : found->second.c_str();
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  Enter(CoreCall::kSetFontSubstitution);
  if (trueTypeFont == nullptr || *trueTypeFont == 0) return E_INVALIDARG;
  if (deviceFont == nullptr || *deviceFont == 0) {
    tables_.fonts.erase(trueTypeFont);
  } else {
    tables_.fonts[trueTypeFont] = deviceFont;
  }
  return S_OK;
}

template class StandInCoreHelper<IPrintCoreHelperUni>;
template class StandInCoreHelper<IPrintCoreHelperPS>;

StandInCoreHelperUni::StandInCoreHelperUni(CoreTables tables) : StandInCoreHelper(std::move(tables), "KPCU", 8, 14) {}

bool StandInCoreHelperUni::AnswersInterface(REFIID iid) const {
  return iid == IID_IPrintCoreHelperUni || iid == IID_IPrintCoreHelperUniRender;
}

StandInCoreHelperPS::StandInCoreHelperPS(CoreTables tables) : StandInCoreHelper(std::move(tables), "KPCP", 114, 116) {}

bool StandInCoreHelperPS::AnswersInterface(REFIID iid) const { return iid == IID_IPrintCoreHelperPS; }

HRESULT StandInCoreHelperPS::GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) {
  Enter(CoreCall::kGetGlobalAttribute);
  if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) return E_INVALIDARG;
  return Answer(Find(tables_.globals, attribute), type, data, size);
}

HRESULT StandInCoreHelperPS::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                              const void** data, DWORD* size) {
  Enter(CoreCall::kGetFeatureAttribute);
  if (feature == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr)
    return E_INVALIDARG;
  const size_t f = tables_.FindFeature(feature);
  if (f == CoreTables::npos) return E_INVALIDARG;
  return Answer(Find(tables_.features[f].attributes, attribute), type, data, size);
}

HRESULT StandInCoreHelperPS::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                             DWORD* type, const void** data, DWORD* size) {
  Enter(CoreCall::kGetOptionAttribute);
  if (feature == nullptr || option == nullptr || attribute == nullptr || type == nullptr || data == nullptr ||
      size == nullptr)
    return E_INVALIDARG;
  const size_t f = tables_.FindFeature(feature);
  const size_t o = tables_.FindOption(f, option);
  if (o == CoreTables::npos) return E_INVALIDARG;
  return Answer(Find(tables_.features[f].options[o].attributes, attribute), type, data, size);
}

}  // namespace kphost
