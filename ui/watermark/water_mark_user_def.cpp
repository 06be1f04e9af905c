/*
 * Keeps the user's own watermarks in the current user's registry and moves them to and from the
 * settings of a data manager. Each watermark is a sub key of the store key, named by the Hex4 form
 * of its name, with its settings as values and its place in the list as "Order". Write, Load and
 * IsModified all walk kValues, so what one stores the others read in the same form. Name lookups
 * and deletions rest on ListEntries, which reads the registry anew each time. GetInstance shares
 * one store per registry path; its lock guards the table of stores, not the registry work.
 */
#include "ui/watermark/water_mark_user_def.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "compat/registry.h"
#include "compat/wingdi.h"
#include "framework/model/description_cache.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/text_conv.h"
#include "ui/watermark/water_mark_pre_def.h"

namespace Kppf {

namespace {

constexpr WCHAR kOrder[] = u"Order";
constexpr DWORD kLogFontSize = sizeof(LOGFONTW);  // 92
// Units of a sub key name the enumeration reads, with the NUL.
constexpr DWORD kKeyNameBuffer = 255;

// The values of an entry in the order they are written, loaded and
// compared, and how each is kept.
enum class Kind { kOption, kText, kNumber, kFont };
// One setting of an entry: `setting` is the key for the data manager, `name` the same text in
// UTF-16 for the registry, and `kind` picks the accessors on both sides.
struct Value {
  const char* setting;
  const WCHAR* name;
  Kind kind;
};
// ReadFont takes the font's value name from index 4, so wmLogfont must stay the fifth row.
constexpr Value kValues[] = {
    {"wmType", u"wmType", Kind::kOption},
    {"wmText", u"wmText", Kind::kText},
    {"wmBitmap", u"wmBitmap", Kind::kText},
    {"wmTimeFormat", u"wmTimeFormat", Kind::kOption},
    {"wmLogfont", u"wmLogfont", Kind::kFont},
    {"wmColor", u"wmColor", Kind::kNumber},
    {"wmAngle", u"wmAngle", Kind::kNumber},
    {"wmDensity", u"wmDensity", Kind::kNumber},
    {"wmScale", u"wmScale", Kind::kNumber},
    {"wmPosition", u"wmPosition", Kind::kOption},
    {"wmHorizontal", u"wmHorizontal", Kind::kNumber},
    {"wmVertical", u"wmVertical", Kind::kNumber},
    {"wmRepeatOnWholePage", u"wmRepeatOnWholePage", Kind::kOption},
    {"wmBorder", u"wmBorder", Kind::kOption},
};

// A REG_DWORD of exactly four bytes; false for a missing value, another
// type or size, or a key that does not open, `value` then untouched.
bool ReadDword(const std::u16string& path, const WCHAR* name, DWORD& value) {
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path, KEY_READ)) return false;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  // A value longer than four bytes makes the query itself fail; a shorter one succeeds and is
  // caught by the size check.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data) {
    return false;
  }
  value = data;
  return true;
}

// A REG_BINARY of exactly 92 bytes.
bool ReadFont(CCurrentUserRegAccess& entry, BYTE (&font)[kLogFontSize]) {
  // The size is asked for first, so data of another length never goes into the 92-byte buffer. It
  // is checked again after the read, as the value may change between the two calls.
  DWORD size = 0;
  if (!entry.GetBinary(kValues[4].name, nullptr, size) || size != kLogFontSize) return false;
  size = kLogFontSize;
  return entry.GetBinary(kValues[4].name, font, size) && size == kLogFontSize;
}

// The setting's current value as the entry keeps it: a text, or a number.
bool CurrentText(IDataMgr* dataMgr, const Value& v, std::u16string& text) {
  // Write and IsModified both take the current value from here, so a setting saved and left alone
  // compares equal. Free texts are read as UTF-16 directly; option keywords are read narrow and
  // widened.
  if (v.kind == Kind::kText) return dataMgr->GetCurrentOptionW(v.setting, text) == S_OK;
  std::string option;
  if (dataMgr->GetCurrentOption(v.setting, option) != S_OK) return false;
  text = Utf8ToWide(option);
  return true;
}

bool CurrentFont(IDataMgr* dataMgr, BYTE (&font)[kLogFontSize]) {
  // `size` carries the room in and the stored length out; a stored value that is not exactly one
  // LOGFONTW counts as no font.
  DWORD size = kLogFontSize;
  return dataMgr->GetStoredOption("wmLogfont", font, &size) == S_OK && size == kLogFontSize;
}

// Whether `subKey` is the Hex4 form of `name` (key names compare without
// regard to case, and so do the digits).
bool IsHex4Of(const std::u16string& subKey, const std::u16string& name) {
  const std::u16string hex = WideToHex4(name);
  if (hex.size() != subKey.size()) return false;
  for (size_t i = 0; i < hex.size(); ++i) {
    WCHAR c = subKey[i];
    // Only the sub key is folded to lower case, so the match relies on WideToHex4 giving
    // lower-case digits.
    if (c >= u'A' && c <= u'F') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != hex[i]) return false;
  }
  return true;
}

// Folds the ASCII letters only, which is enough for hex digits. ListEntries sorts by this form, so
// the case in which a sub key is spelled does not change its place.
std::u16string Upper(const std::u16string& text) {
  std::u16string upper = text;
  for (WCHAR& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
  }
  return upper;
}

// The map owns the stores by registry path, and `lock` must be held for each access to it.
struct Instances {
  CCriticalSection2 lock;
  std::map<std::u16string, std::unique_ptr<CWaterMarkUserDef>> stores;
};
// The static is made at the first call, so it does not depend on the order in which other modules'
// globals are initialised.
Instances& TheInstances() {
  static Instances instances;
  return instances;
}

}  // namespace

// Finds the root in three steps: from the description, else from the printer handle, else the root
// shared by data managers that have neither. An empty result means there is no store; the listing,
// counting, writing and deleting methods test for it before they touch the registry.
std::u16string CWaterMarkUserDef::StorePathOf(IDataMgr* dataMgr, const std::u16string& subKey) {
  std::u16string root;
  if (CDeviceDescription_PlugIn* description = CWaterMarkPreDef::DescriptionOf(dataMgr)) {
    root = GetDriverRegistryRoot(description);
  } else if (HANDLE printer = dataMgr ? dataMgr->GetPrinter() : nullptr) {
    try {
      root = GetDriverRegistryRoot(printer);
    } catch (const std::exception&) {
      return {};  // no description: no store
    }
  } else {
    // The cast chooses the overload, since a bare nullptr would fit the printer handle as well.
    root = GetDriverRegistryRoot(static_cast<CDeviceDescription_PlugIn*>(nullptr));
  }
  return root + u"\\" + subKey;
}

// Data managers whose paths are equal get the same store. The store belongs to the table, so the
// caller must not delete it. An empty path also gets a store, one whose writes and deletions fail.
CWaterMarkUserDef* CWaterMarkUserDef::GetInstance(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return nullptr;
  const std::u16string path = StorePathOf(dataMgr);
  Instances& instances = TheInstances();
  CCriticalSection2::Lock lock(instances.lock);
  // The index operator adds an empty slot for a new path, and the next line fills it while the
  // lock is still held.
  std::unique_ptr<CWaterMarkUserDef>& store = instances.stores[path];
  if (!store) store = std::make_unique<CWaterMarkUserDef>(path);
  return store.get();
}

void CWaterMarkUserDef::ReleaseInstances() {
  Instances& instances = TheInstances();
  CCriticalSection2::Lock lock(instances.lock);
  // Pointers handed out by GetInstance are invalid from here on.
  instances.stores.clear();
}

CWaterMarkUserDef::CWaterMarkUserDef(IDataMgr* dataMgr, const std::u16string& subKey)
    : m_storePath(StorePathOf(dataMgr, subKey)) {}

CWaterMarkUserDef::CWaterMarkUserDef(std::u16string storePath) : m_storePath(std::move(storePath)) {}

std::u16string CWaterMarkUserDef::EntryPath(const std::u16string& name) const {
  return m_storePath + u"\\" + WideToHex4(name);
}

// Gives the entries in display order. A store key that does not exist is an empty list with S_OK;
// any other failure to open it is E_FAIL. If the enumeration breaks off with an error, the entries
// read so far are still returned, together with E_FAIL, so a caller that needs the full list must
// test the result.
HRESULT CWaterMarkUserDef::ListEntries(std::vector<Entry>& entries) {
  entries.clear();
  if (m_storePath.empty()) return E_FAIL;
  // Closes the handle on every way out of the method. The key is opened by the plain API call
  // because its status tells a missing key from one that cannot be opened.
  struct Key {
    HKEY handle = nullptr;
    ~Key() {
      if (handle) RegCloseKey(handle);
    }
    HKEY get() const { return handle; }
  } key;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, m_storePath.c_str(), 0, KEY_READ, &key.handle);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;  // no store yet: no names
  if (status != ERROR_SUCCESS) return E_FAIL;
  DWORD count = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  HRESULT result = S_OK;
  std::vector<Entry> found;
  // `count` is taken once before the loop, and nothing here deletes a key, which would shift the
  // indexes still to come.
  for (DWORD index = 0; index < count; ++index) {
    WCHAR buffer[kKeyNameBuffer];
    DWORD length = kKeyNameBuffer;
    const LSTATUS enumerated =
        RegEnumKeyExW(key.get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (enumerated == ERROR_MORE_DATA) continue;  // too long for a name this store writes
    if (enumerated == ERROR_NO_MORE_ITEMS) break;  // deleted meanwhile
    if (enumerated != ERROR_SUCCESS) {
      result = E_FAIL;
      break;
    }
    const std::u16string subKey(buffer, std::min<DWORD>(length, kKeyNameBuffer - 1));
    const std::u16string name = Hex4ToWide(subKey);
    // Encoding the decoded name again and comparing it with the sub key lets only exact Hex4 names
    // through, so foreign sub keys are left out of the list.
    if (name.empty() || !IsHex4Of(subKey, name)) continue;  // not an entry of this store
    // An entry whose "Order" is missing or is no DWORD claims place 0.
    DWORD order = 0;
    ReadDword(m_storePath + u"\\" + subKey, kOrder, order);
    found.push_back({name, subKey, order});
  }
  // Places: an entry whose "Order" is below the number of entries and not
  // taken yet (sub keys taken in name order) keeps it; the others follow by
  // sub key name.
  std::stable_sort(found.begin(), found.end(),
                   [](const Entry& a, const Entry& b) { return Upper(a.subKey) < Upper(b.subKey); });
  // For sub keys A, B and C with the orders 2, 0 and 0, B takes place 0 and A place 2; C finds
  // place 0 taken and goes to `rest`. Closing the gap gives B, A, C. The pointers refer into
  // `found`, which must not change from here on.
  std::vector<const Entry*> placed(found.size(), nullptr);
  std::vector<const Entry*> rest;
  for (const Entry& e : found) {
    if (e.order < placed.size() && placed[e.order] == nullptr) {
      placed[e.order] = &e;
    } else {
      rest.push_back(&e);
    }
  }
  for (const Entry* e : placed) {
    if (e) entries.push_back(*e);
  }
  for (const Entry* e : rest) entries.push_back(*e);
  return result;
}

HRESULT CWaterMarkUserDef::GetNames(std::vector<std::u16string>& names) {
  names.clear();
  std::vector<Entry> entries;
  const HRESULT hr = ListEntries(entries);
  for (const Entry& e : entries) names.push_back(e.name);
  return hr;
}

// The comparison is exact, including case. The result of the listing is not looked at, so a name
// that could not be listed counts as absent.
bool CWaterMarkUserDef::IsExist(const std::u16string& name) {
  std::vector<std::u16string> names;
  GetNames(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Counts the sub keys as the registry reports them, without the filter of ListEntries. A store
// that is missing or cannot be read counts as 0.
DWORD CWaterMarkUserDef::GetCount() {
  CRegKey key;
  if (m_storePath.empty() || !key.Open(HKEY_CURRENT_USER, m_storePath, KEY_READ)) return 0;
  DWORD count = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  return count;
}

DWORD CWaterMarkUserDef::GetMaxCount(IDataMgr* dataMgr) {
  std::vector<std::string> options;
  if (dataMgr == nullptr || dataMgr->EnumOptions("Watermark", options, 0) != S_OK) options.clear();
  // Five options allow four entries. With none, the unsigned subtraction wraps to 0xFFFFFFFF,
  // which no count reaches.
  return static_cast<DWORD>(options.size()) - 1u;  // no options: no limit
}

HRESULT CWaterMarkUserDef::Write(IDataMgr* dataMgr, const std::u16string& name) {
  if (dataMgr == nullptr || name.empty() || name.size() > kMaxNameUnits || m_storePath.empty()) return E_FAIL;
  CCurrentUserRegAccess entry(EntryPath(name));
  // Only a new entry is held against the limit and given an "Order"; an entry that is overwritten
  // keeps its place. The count is taken before the first value is set, as the new sub key would be
  // counted too: with three entries present the new one gets 3, the place after the last.
  if (!IsExist(name)) {
    const DWORD count = GetCount();
    if (count >= GetMaxCount(dataMgr)) return E_FAIL;
    if (!entry.SetDword(kOrder, count)) return E_FAIL;
  }
  // A setting that cannot be read is stored as an empty text, 0 or a zeroed font, so an older
  // value of the entry does not survive beside the new ones. The results of these writes do not
  // affect the return value.
  for (const Value& v : kValues) {
    switch (v.kind) {
      case Kind::kOption:
      case Kind::kText: {
        std::u16string text;
        if (!CurrentText(dataMgr, v, text)) text.clear();
        entry.SetString(v.name, text);
        break;
      }
      case Kind::kNumber: {
        int32_t value = 0;
        if (dataMgr->GetCurrentOptionInt(v.setting, value) != S_OK) value = 0;
        // Negative numbers are kept as their 32-bit pattern: -15 is stored as 0xFFFFFFF1, and Load
        // casts it back to -15.
        entry.SetDword(v.name, static_cast<DWORD>(value));
        break;
      }
      case Kind::kFont: {
        BYTE font[kLogFontSize] = {};
        if (!CurrentFont(dataMgr, font)) std::memset(font, 0, sizeof font);
        entry.SetBinary(v.name, font, kLogFontSize);
        break;
      }
    }
  }
  return S_OK;
}

// Copies an entry into the settings. A value that is missing or has the wrong type or size is
// passed over, so that setting keeps what it had before.
HRESULT CWaterMarkUserDef::Load(IDataMgr* dataMgr, const std::u16string& name) {
  if (dataMgr == nullptr || name.empty() || !IsExist(name)) return E_FAIL;
  std::string typeBefore;
  // The type has to be read before the loop overwrites it, as the check at the end asks whether
  // loading changed it.
  if (dataMgr->GetCurrentOption("wmType", typeBefore) != S_OK) typeBefore.clear();
  const std::u16string path = EntryPath(name);
  CCurrentUserRegAccess entry(path);
  dataMgr->SetCurrentOptionW("wmName", name);
  for (const Value& v : kValues) {
    switch (v.kind) {
      case Kind::kOption: {
        std::u16string text;
        if (entry.GetString(v.name, text)) dataMgr->SetCurrentOption(v.setting, WideToUtf8(text));
        break;
      }
      case Kind::kText: {
        std::u16string text;
        if (entry.GetString(v.name, text)) dataMgr->SetCurrentOptionW(v.setting, text);
        break;
      }
      case Kind::kNumber: {
        DWORD value = 0;
        if (ReadDword(path, v.name, value)) dataMgr->SetCurrentOptionInt(v.setting, static_cast<int32_t>(value));
        break;
      }
      case Kind::kFont: {
        BYTE font[kLogFontSize];
        if (ReadFont(entry, font)) dataMgr->SetStoredOption(v.setting, font, kLogFontSize);
        break;
      }
    }
  }
  std::string pdl, options, typeAfter;
  // For PostScript, loading an entry that turns the type into "Bitmap" moves "WatermarkOptions"
  // from "Transparency" to "Background". If the type was "Bitmap" already, the option is left
  // alone.
  if (dataMgr->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "PS" &&
      dataMgr->GetCurrentOption("WatermarkOptions", options) == S_OK && options == "Transparency" &&
      dataMgr->GetCurrentOption("wmType", typeAfter) == S_OK && typeAfter != typeBefore && typeAfter == "Bitmap") {
    dataMgr->SetCurrentOption("WatermarkOptions", "Background");
  }
  return S_OK;
}

// Tells whether the settings differ from the stored entry of the current name. Without a current
// name, or with one that is not stored, there is nothing to compare and the answer is false. A
// stored value that cannot be read counts as a difference.
bool CWaterMarkUserDef::IsModified(IDataMgr* dataMgr) {
  std::u16string name;
  if (dataMgr == nullptr || dataMgr->GetCurrentOptionW("wmName", name) != S_OK || name.empty() || !IsExist(name))
    return false;
  const std::u16string path = EntryPath(name);
  CCurrentUserRegAccess entry(path);
  for (const Value& v : kValues) {
    switch (v.kind) {
      case Kind::kOption:
      case Kind::kText: {
        std::u16string stored, current;
        if (!entry.GetString(v.name, stored) || !CurrentText(dataMgr, v, current) || stored != current) return true;
        break;
      }
      case Kind::kNumber: {
        DWORD stored = 0;
        int32_t current = 0;
        // Compared as DWORDs, the form in which Write stored them, so negative numbers match as
        // well.
        if (!ReadDword(path, v.name, stored) || dataMgr->GetCurrentOptionInt(v.setting, current) != S_OK ||
            stored != static_cast<DWORD>(current)) {
          return true;
        }
        break;
      }
      case Kind::kFont: {
        BYTE stored[kLogFontSize], current[kLogFontSize];
        // A font the settings do not hold as a whole LOGFONTW (the default
        // font's "0") is stored as zeros, and compares as them.
        if (!CurrentFont(dataMgr, current)) std::memset(current, 0, sizeof current);
        if (!ReadFont(entry, stored) || std::memcmp(stored, current, kLogFontSize) != 0) return true;
        break;
      }
    }
  }
  return false;
}

// Works on the entry named by the current wmName: `revert` reloads it over the settings, otherwise
// the settings are saved into it. An empty name is turned down by Load and Write.
HRESULT CWaterMarkUserDef::Commit(IDataMgr* dataMgr, bool revert) {
  std::u16string name;
  if (dataMgr == nullptr || dataMgr->GetCurrentOptionW("wmName", name) != S_OK) return E_FAIL;
  return revert ? Load(dataMgr, name) : Write(dataMgr, name);
}

HRESULT CWaterMarkUserDef::Delete(const std::u16string& name) {
  std::vector<Entry> entries;
  // A partial list is refused, because the places are numbered anew from it and an unlisted entry
  // could end up sharing its place with another.
  if (ListEntries(entries) != S_OK) return E_FAIL;
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
  if (it == entries.end()) return E_FAIL;
  const HRESULT hr = DeleteEntryKey(name);
  if (hr != S_OK) return hr;
  entries.erase(it);
  // Every entry keeps its place in the list, without the gap.
  for (size_t place = 0; place < entries.size(); ++place) {
    // With the orders 0, 1 and 2, deleting the second entry rewrites the third from 2 to 1 and
    // leaves the first alone. Orders that were doubled or out of range are put right here too,
    // since `place` is the position in the sorted list.
    if (entries[place].order != place) {
      SetCurrentUserDword(m_storePath + u"\\" + entries[place].subKey, kOrder, static_cast<DWORD>(place));
    }
  }
  return S_OK;
}

// The names are collected before the first deletion, so removing keys cannot disturb the
// enumeration. One failure does not stop the others; it only turns the result into E_FAIL. Sub
// keys that ListEntries filters out stay.
HRESULT CWaterMarkUserDef::DeleteAll() {
  std::vector<Entry> entries;
  if (ListEntries(entries) != S_OK) return E_FAIL;
  HRESULT result = S_OK;
  for (const Entry& e : entries) {
    if (DeleteEntryKey(e.name) != S_OK) result = E_FAIL;
  }
  return result;
}

HRESULT CWaterMarkUserDef::DeleteEntryKey(const std::u16string& name) {
  if (name.empty() || m_storePath.empty()) return E_FAIL;  // "" would name the store key itself
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, m_storePath, KEY_ALL_ACCESS)) return E_FAIL;
  // RegDeleteKeyW removes a key only when it has no sub keys, and an entry that is already gone
  // gives E_FAIL.
  return RegDeleteKeyW(key.get(), WideToHex4(name).c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace Kppf
