/*
 * Keeps a core driver's settings as one option index per feature in the private part of a DEVMODE,
 * and answers the core helper interfaces from a table of features, options and constraints. Calls
 * that read or change options go through LocateOptions, which checks the header and yields the
 * index array. SetOptions and MergeDevmode write indices there, let CheckConstraints settle
 * conflicts, and then bring the public fields into step through public_. Pointers handed to
 * callers lead into the helper's own tables and lists, so they depend on its lifetime. The base is
 * a template over the interface; the two classes at the end supply the signature and the header
 * layout.
 */
#include "host/standin/core_helper.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "compat/testing/msxml.h"

namespace kphost {

namespace {

// Offsets within the private part that both cores share. The place of the length word and the size
// of the header differ by core and come in through the constructor.
constexpr size_t kSignatureOffset = 0;
constexpr size_t kCountOffset = 4;
constexpr size_t kHashOffset = 10;

// The FNV-1a step: xor the byte in, then multiply by the 32-bit prime. The cast keeps a char above
// 127 from being sign-extended into the upper bits. The running hash is passed in, so keywords can
// be chained.
uint32_t Fnv1a(uint32_t hash, std::string_view text) {
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // A separator, so that "ab"+"c" and "a"+"bc" differ.
  hash ^= 0xFFu;
  return hash * 16777619u;
}

// Covers the keywords and their order, which is what gives a stored index its meaning. Defaults,
// constraints, attributes and fonts are left out, so changing those does not make saved DEVMODEs
// unreadable, while inserting or reordering an option does.
uint32_t TableHash(const CoreTables& tables) {
  uint32_t hash = 2166136261u;
  for (const CoreFeature& f : tables.features) {
    hash = Fnv1a(hash, f.keyword);
    for (const CoreOption& o : f.options) hash = Fnv1a(hash, o.keyword);
  }
  return hash;
}

// Stores the low byte first, whatever the machine's byte order or the address: 0x0102 becomes 02
// 01. Bits above the sixteenth are dropped, so the value must fit.
void PutWord(BYTE* at, size_t value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

size_t GetWord(const BYTE* at) { return static_cast<size_t>(at[0]) | (static_cast<size_t>(at[1]) << 8); }

void PutDword(BYTE* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
}

// Goes from the highest byte down, so at[3] ends in the top eight bits, the reverse of PutDword.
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

// Returns a pointer into the map, not a copy. Null means that the attribute is absent, which
// Answer turns into an error.
const CoreAttribute* Find(const CoreAttributes& scope, const char* name) {
  const auto found = scope.find(name);
  return found == scope.end() ? nullptr : &found->second;
}

// Hands out the table's own bytes, so the caller must not free them. The three output pointers are
// used unchecked: the public methods test them first. They are left as they were when the
// attribute is missing.
HRESULT Answer(const CoreAttribute* attribute, DWORD* type, const void** data, DWORD* size) {
  if (attribute == nullptr) return E_INVALIDARG;
  *type = attribute->type;
  *data = attribute->data.data();
  *size = static_cast<DWORD>(attribute->data.size());
  return S_OK;
}

}  // namespace

// public_ and hash_ are computed from the member tables_ and not from the parameter, which has
// been moved from, so tables_ must be initialised before them.
template <class Interface>
StandInCoreHelper<Interface>::StandInCoreHelper(CoreTables tables, CoreKind kind, const char* signature,
                                                size_t lengthOffset, size_t headerSize)
    : tables_(std::move(tables)),
      kind_(kind),
      public_(tables_, kind),
      lengthOffset_(lengthOffset),
      headerSize_(headerSize),
      hash_(TableHash(tables_)) {
  // Four raw bytes without a terminator; they are compared with memcmp and are not a C string.
  std::memcpy(signature_, signature, 4);
  // The enumeration lists hold pointers into the keyword strings of tables_. Features and options
  // must therefore not be added, removed or renamed after this point.
  for (const CoreFeature& f : tables_.features) {
    featureList_.push_back(f.keyword.c_str());
    auto& list = optionLists_.emplace_back();
    for (const CoreOption& o : f.options) list.push_back(o.keyword.c_str());
  }
  // Comes last because MakeDevmode reads the signature, the hash, the layout and public_.
  current_ = MakeDevmode();
}

template <class Interface>
void StandInCoreHelper<Interface>::BindCurrentDevmode(DEVMODEW* devmode, DWORD size) {
  // Keeps the pointer and does not copy: SetOptions with a null DEVMODE writes into the caller's
  // buffer, which must outlive the binding. Binding null returns to the helper's own settings.
  bound_ = devmode;
  boundSize_ = devmode == nullptr ? 0 : size;
}

template <class Interface>
void StandInCoreHelper<Interface>::Rebuild() {
  // Starts the current settings over from the defaults, so options set in them before are lost. A
  // bound DEVMODE is not touched.
  current_ = MakeDevmode();
}

template <class Interface>
void StandInCoreHelper<Interface>::SetForms(std::vector<CoreForm> forms) {
  // The paper number and form name of a DEVMODE depend on the forms, so the mapping is built anew
  // and the current settings follow. DEVMODEs made earlier keep what they have.
  public_ = CorePublicFields(tables_, kind_, std::move(forms));
  Rebuild();
}

template <class Interface>
void StandInCoreHelper<Interface>::SetDeviceName(std::u16string name) {
  deviceName_ = std::move(name);
  Rebuild();
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The object answers for IUnknown and for the identifiers its subclass names. The reference
  // added here belongs to the caller; on refusal the output is set to null.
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
  // Counts before it faults and before arguments are checked, so a call that throws or is refused
  // still shows in the totals.
  ++calls_[Index(call)];
  if (faults_[Index(call)]) throw compat::AccessViolation();
}

template <class Interface>
int StandInCoreHelper<Interface>::TotalCalls() const {
  return std::accumulate(calls_.begin(), calls_.end(), 0);
}

// Lays out the public part, then the core's header and indices, then `extra` zero bytes for a
// plug-in.
template <class Interface>
std::vector<BYTE> StandInCoreHelper<Interface>::MakeDevmode(size_t extra) const {
  const size_t privateLength = PrivateLength();
  // dmDriverExtra is a 16-bit field: a sum above 65535 would wrap and describe a shorter buffer
  // than the one made.
  if (privateLength + extra > 0xFFFF) throw std::length_error("dmDriverExtra cannot hold the private part");
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + privateLength + extra, 0);
  DEVMODEW dm{};
  // Cuts a long name to one character less than the array holds; the zeroed structure supplies the
  // terminator.
  std::copy_n(deviceName_.begin(), std::min<size_t>(deviceName_.size(), CCHDEVICENAME - 1), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = static_cast<WORD>(privateLength + extra);
  std::vector<size_t> defaults;
  for (const CoreFeature& f : tables_.features) defaults.push_back(f.defaultOption);
  public_.WriteDefaults(dm);
  // Runs after WriteDefaults, so where both write a field, the default option of the feature has
  // the last word.
  public_.Write(defaults, public_.MappedFeatures(), dm);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  BYTE* part = bytes.data() + sizeof(DEVMODEW);
  std::memcpy(part + kSignatureOffset, signature_, 4);
  PutWord(part + kCountOffset, tables_.features.size());
  PutDword(part + kHashOffset, hash_);
  PutWord(part + lengthOffset_, privateLength);
  for (size_t f = 0; f < tables_.features.size(); ++f) WriteIndex(part + headerSize_, f, defaults[f]);
  return bytes;
}

template <class Interface>
std::vector<size_t> StandInCoreHelper<Interface>::ReadAll(const BYTE* options) const {
  // The indices come back as stored, without a range check. The caller must compare them with the
  // number of options before using them to look one up.
  std::vector<size_t> all(tables_.features.size());
  for (size_t f = 0; f < all.size(); ++f) all[f] = ReadIndex(options, f);
  return all;
}

template <class Interface>
void StandInCoreHelper<Interface>::WritePublic(DEVMODEW* devmode, const BYTE* options,
                                               const std::vector<size_t>& features) const {
  std::vector<size_t> all = ReadAll(options);
  // A feature whose index is out of range keeps its field.
  std::vector<size_t> valid;
  for (size_t f : features)
    if (all[f] < tables_.features[f].options.size()) valid.push_back(f);
  if (valid.empty()) return;
  // Copies in and out no more than dmSize says. With a shorter public part, a full
  // sizeof(DEVMODEW) would run into the private part behind it and overwrite the header; with a
  // longer one, the rest stays as it is.
  const size_t publicSize =
      std::min<size_t>(DevmodeWord(devmode, offsetof(DEVMODEW, dmSize)), sizeof(DEVMODEW));
  DEVMODEW dm{};
  std::memcpy(&dm, devmode, publicSize);
  public_.Write(all, valid, dm);
  std::memcpy(devmode, &dm, publicSize);
}

// Stricter than LocateOptions: the public part must have exactly this layout, and all indices must
// name an option. MergeDevmode and ConvertDevmode can therefore use the result as indices. After
// false, `options` may be partly filled and must not be used.
template <class Interface>
bool StandInCoreHelper<Interface>::ReadInput(const DEVMODEW* devmode, DWORD size, std::vector<size_t>& options) {
  if (devmode == nullptr || size < sizeof(DEVMODEW)) return false;
  if (DevmodeWord(devmode, offsetof(DEVMODEW, dmSize)) != sizeof(DEVMODEW)) return false;
  const BYTE* located = LocateOptions(devmode, size);
  if (located == nullptr) return false;
  options = ReadAll(located);
  for (size_t f = 0; f < options.size(); ++f)
    if (options[f] >= tables_.features[f].options.size()) return false;
  return true;
}

template <class Interface>
void StandInCoreHelper<Interface>::ResetToDefaults(DEVMODEW* out, BYTE* options) const {
  const std::vector<BYTE> fresh = MakeDevmode();
  DEVMODEW dm;
  std::memcpy(&dm, fresh.data(), sizeof dm);
  // The fresh DEVMODE has no plug-in room, but the output may have. Its own length is kept so that
  // it still describes its buffer; the header and the plug-in bytes are not written.
  dm.dmDriverExtra = DevmodeWord(out, offsetof(DEVMODEW, dmDriverExtra));
  std::memcpy(out, &dm, sizeof dm);
  for (size_t f = 0; f < tables_.features.size(); ++f) WriteIndex(options, f, tables_.features[f].defaultOption);
}

template <class Interface>
BYTE* StandInCoreHelper<Interface>::OutputOptions(DEVMODEW* out, DWORD outSize) {
  // Null has to be refused here, because LocateOptions takes a null DEVMODE of size 0 to mean the
  // current settings, and a merge would then write into those.
  if (out == nullptr || outSize < sizeof(DEVMODEW) || DevmodeWord(out, offsetof(DEVMODEW, dmSize)) != sizeof(DEVMODEW))
    return nullptr;
  return LocateOptions(out, outSize);
}

template <class Interface>
BOOL StandInCoreHelper<Interface>::MergeDevmode(const DEVMODEW* in, DWORD inSize, DEVMODEW* out, DWORD outSize) {
  // The output is checked before the input, so that one which is not this core's DEVMODE is left
  // as it is, whatever the input holds.
  BYTE* outOptions = OutputOptions(out, outSize);
  if (outOptions == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (in == nullptr) return TRUE;
  std::vector<size_t> options;
  if (!ReadInput(in, inSize, options)) {
    ResetToDefaults(out, outOptions);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DEVMODEW given, merged;
  std::memcpy(&given, in, sizeof given);
  std::memcpy(&merged, out, sizeof merged);
  // Public fields that the application marked in dmFields override the input's own indices. The
  // features taken are passed to CheckConstraints as set, so a conflict is settled against a
  // feature the application did not ask for: with duplex taken, a transparency gives way.
  const std::vector<size_t> touched = public_.Take(given, options);
  for (size_t f = 0; f < options.size(); ++f) WriteIndex(outOptions, f, options[f]);
  CheckConstraints(outOptions, TRUE, touched);
  // Read again because resolving conflicts may have moved features, and the public fields must
  // show the final options.
  options = ReadAll(outOptions);

  // Copies, scale and font handling are taken straight from the input when marked and within
  // range. A value outside, such as 0 copies, leaves the output's own.
  if ((given.dmFields & DM_COPIES) != 0 && given.dmCopies >= 1 && given.dmCopies <= 9999)
    merged.dmCopies = given.dmCopies;
  if ((given.dmFields & DM_SCALE) != 0 && given.dmScale >= 1 && given.dmScale <= 1000) merged.dmScale = given.dmScale;
  if ((given.dmFields & DM_TTOPTION) != 0 && given.dmTTOption >= DMTT_BITMAP && given.dmTTOption <= DMTT_DOWNLOAD_OUTLINE)
    merged.dmTTOption = given.dmTTOption;
  // Without an orientation feature no option carries the orientation, so the field is copied
  // directly. With one, Take has already turned it into an option and Write puts it back.
  if ((given.dmFields & DM_ORIENTATION) != 0 && tables_.FindFeature(kind_ == CoreKind::kUnidrv ? "Orientation"
                                                                                               : "%Orientation") ==
                                                   CoreTables::npos &&
      (given.dmOrientation == DMORIENT_PORTRAIT || given.dmOrientation == DMORIENT_LANDSCAPE))
    merged.dmOrientation = given.dmOrientation;
  // Last, so that a feature's final option decides its field over anything copied above.
  public_.Write(options, public_.MappedFeatures(), merged);
  std::memcpy(out, &merged, sizeof merged);
  return TRUE;
}

// Differs from a merge in that the public fields are copied as they stand, without taking them
// into the options or checking constraints. A null input is an error here.
template <class Interface>
BOOL StandInCoreHelper<Interface>::ConvertDevmode(const DEVMODEW* in, DWORD inSize, DEVMODEW* out, DWORD outSize) {
  BYTE* outOptions = OutputOptions(out, outSize);
  std::vector<size_t> options;
  if (outOptions == nullptr || in == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ReadInput(in, inSize, options)) {
    ResetToDefaults(out, outOptions);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // dmFields follows dmDriverExtra, so the copy leaves the device name, the versions and both
  // lengths of the output alone. These describe the output's own driver and buffer.
  constexpr size_t kFrom = offsetof(DEVMODEW, dmFields);
  std::memmove(reinterpret_cast<BYTE*>(out) + kFrom, reinterpret_cast<const BYTE*>(in) + kFrom,
               sizeof(DEVMODEW) - kFrom);
  for (size_t f = 0; f < options.size(); ++f) WriteIndex(outOptions, f, options[f]);
  return TRUE;
}

// The gate to the private part: it returns the first option index, or null when the DEVMODE is not
// one of this core and this table.
template <class Interface>
BYTE* StandInCoreHelper<Interface>::LocateOptions(const DEVMODEW* devmode, DWORD size) {
  if (devmode == nullptr) {
    // Null with a size is a contradiction and is refused. Null without one selects the bound
    // DEVMODE if there is one, else the helper's own.
    if (size != 0) return nullptr;
    if (bound_ != nullptr) {
      devmode = bound_;
      size = boundSize_;
    } else {
      devmode = reinterpret_cast<const DEVMODEW*>(current_.data());
      size = static_cast<DWORD>(current_.size());
    }
  }
  // The two length words must lie within the buffer before they can be read.
  constexpr size_t kFixed = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  if (size < kFixed) return nullptr;
  const size_t publicSize = DevmodeWord(devmode, offsetof(DEVMODEW, dmSize));
  const size_t driverExtra = DevmodeWord(devmode, offsetof(DEVMODEW, dmDriverExtra));
  const size_t privateLength = PrivateLength();
  // driverExtra may exceed the core's length, as plug-in bytes can follow, but must not fall below
  // it. With a private length of 40, a public size of 220 and 50 extra bytes, the buffer needs at
  // least 270.
  if (publicSize < kFixed || publicSize + driverExtra > size || driverExtra < privateLength) return nullptr;
  // The caller's DEVMODE is writable in SetOptions; GetOption only reads.
  BYTE* part = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(devmode)) + publicSize;
  // Count and hash tie the indices to this very table. With another table the same numbers would
  // silently choose other options.
  if (std::memcmp(part + kSignatureOffset, signature_, 4) != 0 || GetWord(part + kCountOffset) != tables_.features.size() ||
      GetDword(part + kHashOffset) != hash_ || GetWord(part + lengthOffset_) != privateLength)
    return nullptr;
  return part + headerSize_;
}

template <class Interface>
void StandInCoreHelper<Interface>::WriteIndex(BYTE* options, size_t feature, size_t option) const {
  // Indices are 16-bit words in table order, so feature 3 sits at bytes 6 and 7.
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
  // A stored index can be out of range in a damaged DEVMODE, since LocateOptions checks the header
  // but not the indices.
  if (o >= tables_.features[f].options.size()) return E_INVALIDARG;
  *option = tables_.features[f].options[o].keyword.c_str();
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                              DWORD* result) {
  Enter(CoreCall::kSetOptions);
  // Set before the checks, so the caller reads 0 when nothing was written.
  if (written != nullptr) *written = 0;
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  BYTE* options = LocateOptions(devmode, size);
  if (options == nullptr) return E_INVALIDARG;
  // Must choose in the same order as LocateOptions, so that the public fields are written to the
  // DEVMODE whose options changed.
  DEVMODEW* target = devmode != nullptr ? devmode
                     : bound_ != nullptr ? bound_
                                         : reinterpret_cast<DEVMODEW*>(current_.data());
  // A snapshot taken before the first write; syncPublic compares with it to find the features that
  // a resolution moved.
  const std::vector<size_t> before = ReadAll(options);
  std::vector<size_t> touched;
  // The public fields follow the features the call set (also to the option
  // they had: a plug-in may have written their fields itself meanwhile, as
  // it writes a custom paper size) and those a resolution changed.
  auto syncPublic = [&] {
    std::vector<size_t> changed;
    for (size_t f = 0; f < before.size(); ++f)
      if (ReadIndex(options, f) != before[f] || std::find(touched.begin(), touched.end(), f) != touched.end())
        changed.push_back(f);
    if (!changed.empty()) WritePublic(target, options, changed);
  };
  for (DWORD i = 0; i < count; ++i) {
    const PRINT_FEATURE_OPTION& pair = pairs[i];
    const size_t f = pair.pszFeature ? tables_.FindFeature(pair.pszFeature) : CoreTables::npos;
    const size_t o = pair.pszOption ? tables_.FindOption(f, pair.pszOption) : CoreTables::npos;
    // The pairs are not all or nothing: those before the unknown one stay written, `written` holds
    // their count, and their public fields are brought into step before the error is returned.
    if (f == CoreTables::npos || o == CoreTables::npos) {
      if (result != nullptr) *result = CheckConstraints(options, resolve, touched);
      syncPublic();
      return E_INVALIDARG;
    }
    WriteIndex(options, f, o);
    touched.push_back(f);
    if (written != nullptr) *written = i + 1;
  }
  // Checked after the last pair, so options that are compatible only together can be set in one
  // call without an intermediate state being resolved.
  const DWORD conflicts = CheckConstraints(options, resolve, touched);
  if (result != nullptr) *result = conflicts;
  syncPublic();
  return S_OK;
}

// A violated constraint is resolved by moving the feature that was not set
// in this call (of two set in it, the one set first; of two not set, the
// second) to its default option, or to its first other option when the
// default is the conflicting one. Each pass resolves at least one conflict
// or stops, so the loop ends.
template <class Interface>
DWORD StandInCoreHelper<Interface>::CheckConstraints(BYTE* options, BOOL resolve, const std::vector<size_t>& touched) {
  // The last position of a feature in the call, or -1 if it was not set, so a feature set twice
  // counts by its later place.
  auto lastSet = [&](size_t feature) -> ptrdiff_t {
    for (size_t i = touched.size(); i-- > 0;)
      if (touched[i] == feature) return static_cast<ptrdiff_t>(i);
    return -1;
  };
  bool resolved = false;
  // Moving one feature can violate a constraint already passed, hence the repeated passes. Their
  // number is bounded, so that constraints which keep pushing options back and forth end in a
  // remaining conflict.
  for (size_t pass = 0; pass <= tables_.constraints.size(); ++pass) {
    bool remained = false, changed = false;
    for (const CoreConstraint& c : tables_.constraints) {
      // A constraint names two options that exclude each other; it is violated when both are
      // chosen.
      if (ReadIndex(options, c.feature1) != c.option1 || ReadIndex(options, c.feature2) != c.option2) continue;
      if (!resolve) {
        remained = true;
        continue;
      }
      const ptrdiff_t set1 = lastSet(c.feature1), set2 = lastSet(c.feature2);
      // With set1 = 0 and set2 = 1 the first feature moves, as it was set earlier. With -1 and 0
      // it moves too, with 0 and -1 the second does, and with -1 for both the second.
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
      // A feature whose one option is the conflicting one has nowhere to go, so the conflict
      // stays.
      if (replacement == CoreTables::npos) {
        remained = true;
        continue;
      }
      WriteIndex(options, victim, replacement);
      changed = resolved = true;
    }
    // `remained` belongs to this pass while `resolved` spans them all: an unresolved conflict
    // outweighs the resolved ones in the answer.
    if (!resolve || !changed) return remained ? SETOPTIONS_RESULT_CONFLICT_REMAINED
                                              : resolved ? SETOPTIONS_RESULT_CONFLICT_RESOLVED
                                                         : SETOPTIONS_RESULT_NO_CONFLICT;
  }
  return SETOPTIONS_RESULT_CONFLICT_REMAINED;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::EnumFeatures(const char*** features, DWORD* count) {
  Enter(CoreCall::kEnumFeatures);
  // The array and its strings were built by the constructor and belong to the helper; the caller
  // neither frees nor changes them.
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
  // A font without a substitute is no error: the answer is S_OK with an empty string. A name that
  // is found points into the map, so it lasts until that font's entry is changed or removed.
  const auto found = tables_.fonts.find(trueTypeFont);
  *deviceFont = found == tables_.fonts.end() ? u"" : found->second.c_str();
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  Enter(CoreCall::kSetFontSubstitution);
  if (trueTypeFont == nullptr || *trueTypeFont == 0) return E_INVALIDARG;
  // A null or empty device font removes the substitution, also when there was none. The change is
  // made in this helper's own copy of the tables.
  if (deviceFont == nullptr || *deviceFont == 0) {
    tables_.fonts.erase(trueTypeFont);
  } else {
    tables_.fonts[trueTypeFont] = deviceFont;
  }
  return S_OK;
}

template <class Interface>
HRESULT StandInCoreHelper<Interface>::CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context,
                                                                  REFIID iid, void** object) {
  Enter(CoreCall::kCreateInstanceOfMSXMLObject);
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // A failure code set beforehand takes the place of the creation, with the output already null.
  if (FAILED(xmlFailure_)) return xmlFailure_;
  return compat::CreateXmlObject(clsid, outer, context, iid, object);
}

// The member templates are defined in this source file, so other files can link only against the
// interfaces instantiated here.
template class StandInCoreHelper<IPrintCoreHelperUni>;
template class StandInCoreHelper<IPrintCoreHelperPS>;

// The length word is at byte 8, the shared hash fills bytes 10 to 13 and the indices start at 14.
// A new header field would have to move them.
StandInCoreHelperUni::StandInCoreHelperUni(CoreTables tables)
    : StandInCoreHelper(std::move(tables), CoreKind::kUnidrv, "KPCU", 8, 14) {}

bool StandInCoreHelperUni::AnswersInterface(REFIID iid) const {
  return iid == IID_IPrintCoreHelperUni || iid == IID_IPrintCoreHelperUniRender;
}

// The same start of the header, but with the length word at byte 114 and the indices at 116. Its
// different signature makes the two cores refuse each other's DEVMODEs.
StandInCoreHelperPS::StandInCoreHelperPS(CoreTables tables)
    : StandInCoreHelper(std::move(tables), CoreKind::kPostScript, "KPCP", 114, 116) {}

bool StandInCoreHelperPS::AnswersInterface(REFIID iid) const { return iid == IID_IPrintCoreHelperPS; }

HRESULT StandInCoreHelperPS::GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) {
  Enter(CoreCall::kGetGlobalAttribute);
  // All pointers are tested first, because Answer writes through the outputs without looking.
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
  // The feature index has no test of its own, so FindOption must answer npos for an unknown
  // feature too; this check then keeps the lookup below within the table.
  if (o == CoreTables::npos) return E_INVALIDARG;
  return Answer(Find(tables_.features[f].options[o].attributes, attribute), type, data, size);
}

}  // namespace kphost
