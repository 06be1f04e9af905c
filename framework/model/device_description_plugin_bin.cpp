/*
 * Answers description queries by walking runs of the binary form: RunStart turns a parent into the
 * first record of its run, WalkRun steps on to the terminator, and a callback compares texts and
 * collects matches or stops. The form is not changed after construction; the lock guards the value
 * arrays and the feature index, which queries fill on demand. Methods holding the lock call others
 * that take it again, so it must let the same thread re-enter.
 */
#include "framework/model/device_description_plugin_bin.h"

#include <cstring>
#include <utility>

namespace Kppf {

namespace {

// The array handed out when nothing matches; its first entry is null.
const char* g_emptyValueArray[1] = {nullptr};

constexpr char kFeatureKey[] = "*Feature:";

}  // namespace

CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin(DeviceDescriptionBinary binary)
    : m_binary(std::move(binary)) {}

CDeviceDescription_PlugIn_bin::~CDeviceDescription_PlugIn_bin() = default;

DWORD CDeviceDescription_PlugIn_bin::RunStart(const DescriptionNodeRef* parent) const {
  const DWORD count = m_binary.RecordCount();
  // Record 1 exists only when the count exceeds 1, so the empty form yields 0 here.
  if (parent == nullptr) return count > 1 ? 1 : 0;
  // Record 0 is turned away because its first-child field holds the record count, not a run. The
  // result 0 tells WalkRun there is nothing to walk.
  if (parent->index == 0 || parent->index >= count) return 0;
  const DWORD start = m_binary.Records()[parent->index].firstChild;
  return start < count ? start : 0;
}

template <typename F>
void CDeviceDescription_PlugIn_bin::WalkRun(DWORD start, F&& f) const {
  if (start == 0) return;
  const DWORD count = m_binary.RecordCount();
  const DeviceDescriptionNode* records = m_binary.Records();
  // Key index 0 marks the terminator, so the walk never spills into the next run, and an empty
  // block ends at once. The callback returns false to stop early.
  for (DWORD i = start; i < count && records[i].keyIndex != 0; ++i) {
    if (!f(i, records[i])) return;
  }
}

bool CDeviceDescription_PlugIn_bin::KeyMatches(const char* text, const char* key, size_t keyLength, bool prefix) {
  // With `prefix` only keyLength bytes count, so "*Opt" matches "*Option:" and an empty prefix
  // matches every key. The stored hashes cover whole keys and cannot help here.
  return prefix ? std::strncmp(text, key, keyLength) == 0 : std::strcmp(text, key) == 0;
}

int CDeviceDescription_PlugIn_bin::EnumChildren(const DescriptionNodeRef* parent, const char* key,
                                                 std::list<DescriptionNodeRef>& out) {
  if (key == nullptr) return 0;
  CCriticalSection2::Lock lock(m_lock);
  const WORD hash = DescriptionStringHash(key);
  WalkRun(RunStart(parent), [&](DWORD i, const DeviceDescriptionNode& r) {
    // A differing hash spares the text comparison; two keys can share a 16-bit hash, so strcmp
    // decides.
    if (r.keyHash == hash && std::strcmp(KeyText(r), key) == 0) out.push_back(DescriptionNodeRef{i});
    return true;
  });
  return 0;
}

int CDeviceDescription_PlugIn_bin::GetChildValues(const DescriptionNodeRef* parent, std::list<std::string>& out,
                                                   const char* key, bool prefix) {
  if (key == nullptr) return 0;
  CCriticalSection2::Lock lock(m_lock);
  const size_t length = std::strlen(key);
  WalkRun(RunStart(parent), [&](DWORD, const DeviceDescriptionNode& r) {
    if (KeyMatches(KeyText(r), key, length, prefix)) out.emplace_back(ValueText(r));
    return true;
  });
  return 0;
}

int CDeviceDescription_PlugIn_bin::CollectChildValues(const DescriptionNodeRef* parent,
                                                       std::vector<const char*>* array, const char* key,
                                                       bool prefix) {
  // An empty key matches nothing here, whereas GetChildValues with `prefix` set takes it as
  // matching the whole run.
  if (key == nullptr || *key == '\0') return 0;
  CCriticalSection2::Lock lock(m_lock);
  const DWORD start = RunStart(parent);
  if (start == 0) return 0;
  const size_t length = std::strlen(key);
  int count = 0;
  WalkRun(start, [&](DWORD, const DeviceDescriptionNode& r) {
    if (KeyMatches(KeyText(r), key, length, prefix)) ++count;
    return true;
  });
  // The second walk fills an array sized by the first: three matches reserve four entries, the
  // last one null. Without a match the caller's array stays as it was.
  if (count != 0 && array != nullptr) {
    array->clear();
    array->reserve(static_cast<size_t>(count) + 1);
    WalkRun(start, [&](DWORD, const DeviceDescriptionNode& r) {
      if (KeyMatches(KeyText(r), key, length, prefix)) array->push_back(ValueText(r));
      return true;
    });
    array->push_back(nullptr);
  }
  return count;
}

HRESULT CDeviceDescription_PlugIn_bin::GetChildValueArray(const DescriptionNodeRef* parent, const char*** array,
                                                          int* count, const char* key, bool prefix) {
  if (key == nullptr) return E_FAIL;
  CCriticalSection2::Lock lock(m_lock);
  const DWORD start = RunStart(parent);
  if (start != 0) {
    // The start of the run stands for the parent: run 4 with "*Option:" gives "4%%*Option:". A
    // prefix search needs its own entry because it can match more records.
    std::string cacheKey = std::to_string(start) + "%%" + key;
    if (prefix) cacheKey += "%%true";
    const auto cached = m_valueArrays.find(cacheKey);
    if (cached != m_valueArrays.end()) {
      if (array) *array = cached->second.data();
      // The stored size includes the closing null, so four entries mean three values.
      if (count) *count = static_cast<int>(cached->second.size() - 1);
      return S_OK;
    }
    std::vector<const char*> values;
    // When only the count is wanted, no vector is filled and nothing is kept; an empty vector
    // stored under this key would give later calls a wrong count.
    const int n = CollectChildValues(parent, array ? &values : nullptr, key, prefix);
    if (n != 0) {
      if (array) {
        // The pointer comes from the vector kept in the map, since the local one has been moved
        // from.
        auto& kept = m_valueArrays.emplace(std::move(cacheKey), std::move(values)).first->second;
        *array = kept.data();
      }
      if (count) *count = n;
      return S_OK;
    }
  }
  if (array) *array = g_emptyValueArray;
  if (count) *count = 0;
  return S_OK;
}

// Runs with the lock held, called by FindChildByValue while the index is empty.
void CDeviceDescription_PlugIn_bin::BuildFeatureIndex() {
  WalkRun(RunStart(nullptr), [&](DWORD i, const DeviceDescriptionNode& r) {
    if (std::strcmp(KeyText(r), kFeatureKey) == 0) m_featureIndex.emplace(ValueText(r), i);  // the first stays
    return true;
  });
}

HRESULT CDeviceDescription_PlugIn_bin::FindChildByValue(const DescriptionNodeRef* parent, DescriptionNodeRef* out,
                                                        const char* key, const char* value) {
  if (out == nullptr || key == nullptr || value == nullptr) return E_FAIL;
  if (*key == '\0') return E_INVALIDARG;
  CCriticalSection2::Lock lock(m_lock);
  if (std::strcmp(key, kFeatureKey) == 0) {
    if (m_featureIndex.empty()) BuildFeatureIndex();
    const auto it = m_featureIndex.find(value);
    if (it == m_featureIndex.end()) return E_FAIL;
    out->index = it->second;
    return S_OK;
  }
  const WORD keyHash = DescriptionStringHash(key);
  const WORD valueHash = DescriptionStringHash(value);
  HRESULT hr = E_INVALIDARG;
  WalkRun(RunStart(parent), [&](DWORD i, const DeviceDescriptionNode& r) {
    // Both hashes are compared before either text. `out` is written only on a match, so a failed
    // search leaves it alone.
    if (r.keyHash == keyHash && r.valueHash == valueHash && std::strcmp(ValueText(r), value) == 0 &&
        std::strcmp(KeyText(r), key) == 0) {
      out->index = i;
      hr = S_OK;
      return false;
    }
    return true;
  });
  return hr;
}

HRESULT CDeviceDescription_PlugIn_bin::FindNthChild(const DescriptionNodeRef* parent, DescriptionNodeRef* out,
                                                    const char* key, int n) {
  if (out == nullptr || key == nullptr) return E_FAIL;
  if (*key == '\0') return E_INVALIDARG;
  CCriticalSection2::Lock lock(m_lock);
  const WORD hash = DescriptionStringHash(key);
  HRESULT hr = E_INVALIDARG;
  int seen = 0;
  WalkRun(RunStart(parent), [&](DWORD i, const DeviceDescriptionNode& r) {
    // seen++ runs only for a matching key, because && stops earlier otherwise. With n = 1 and two
    // "*Option:" records, the first compares 0 and the second 1, which is the hit. A negative n
    // finds nothing.
    if (r.keyHash == hash && std::strcmp(KeyText(r), key) == 0 && seen++ == n) {
      out->index = i;
      hr = S_OK;
      return false;
    }
    return true;
  });
  return hr;
}

const char* CDeviceDescription_PlugIn_bin::GetValueAt(DWORD recordIndex) {
  // The empty form has a count of 0, so this test also keeps its null record table from being
  // read.
  if (recordIndex == 0 || recordIndex >= m_binary.RecordCount()) return nullptr;
  const DeviceDescriptionNode& r = m_binary.Records()[recordIndex];
  return r.keyIndex == 0 ? nullptr : ValueText(r);
}

const char* CDeviceDescription_PlugIn_bin::GetNodeValue(const DescriptionNodeRef* ref) {
  return ref ? GetValueAt(ref->index) : nullptr;
}

HRESULT CDeviceDescription_PlugIn_bin::GetNodeText(const DescriptionNodeRef* ref, const char** text, int* length) {
  CCriticalSection2::Lock lock(m_lock);
  if (ref != nullptr && text != nullptr) {
    *text = GetValueAt(ref->index);
    // A record without a value text gives length 0, an empty value gives 1.
    if (length) *length = *text ? static_cast<int>(std::strlen(*text)) + 1 : 0;
  }
  return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::GetNthChildValue(const DescriptionNodeRef* parent, const char** text,
                                                        int* length, const char* key, int n) {
  if (text == nullptr || key == nullptr || *key == '\0') return E_INVALIDARG;
  CCriticalSection2::Lock lock(m_lock);
  DescriptionNodeRef found;
  const HRESULT hr = FindNthChild(parent, &found, key, n);
  // The caller's text and length stay untouched when no record is found.
  if (FAILED(hr)) return hr;
  return GetNodeText(&found, text, length);
}

bool CDeviceDescription_PlugIn_bin::SetTopLevel(DescriptionNodeRef* out) {
  // The index is not compared with the table here; on the empty form GetValueAt answers null for
  // it.
  if (out) out->index = 1;
  return true;
}

bool CDeviceDescription_PlugIn_bin::GetFirstChild(const DescriptionNodeRef* parent, DescriptionNodeRef* out) {
  CCriticalSection2::Lock lock(m_lock);
  if (parent == nullptr) {
    if (out) out->index = 1;
    return true;
  }
  const DWORD start = RunStart(parent);
  // The run of an empty block is just its terminator, so such a parent has no first child, like
  // one without a block.
  if (start == 0 || m_binary.Records()[start].keyIndex == 0) return false;
  if (out) out->index = start;
  return true;
}

}  // namespace Kppf
