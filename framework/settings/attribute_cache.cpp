/*
 * Keeps attribute texts of feature nodes in seven maps keyed by node index, so a repeated question
 * need not search the description again. GetCachedFeatureAttribute drives the path: Instance makes
 * the description current, Get tries the map, and on a miss the description is searched and Put
 * stores what was found. The object and its maps are shared by the whole process under one
 * critical section, which each step takes and releases separately.
 */
#include "framework/settings/attribute_cache.h"

#include <cstring>

namespace Kppf {

namespace {

struct CacheLock {
  CRITICAL_SECTION cs;
  CacheLock() { InitializeCriticalSection(&cs); }
  ~CacheLock() { DeleteCriticalSection(&cs); }
};

// Made with the module (first use of a translation unit's statics) and
// deleted when it unloads.
CacheLock g_lock;

class Guard {
 public:
  Guard() { EnterCriticalSection(&g_lock.cs); }
  ~Guard() { LeaveCriticalSection(&g_lock.cs); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// Runs parallel to kMapOf, so a keyword added here needs its map number at the same position
// there. For example "*PPDKeywordMap:" is at index 3 and uses map 2, while "*InputType:" at index
// 4 uses map 3.
constexpr const char* kKeywords[] = {"*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*PPDKeywordMap:",
                                     "*InputType:",   "*Security:",    "*DataType:",      "*FeatureProperty:"};
// Map of each keyword above: the two keyword maps share map 2.
constexpr int kMapOf[] = {0, 1, 2, 2, 3, 4, 5, 6};

}  // namespace

CRITICAL_SECTION& CAttributeCache_Singleton::Lock() { return g_lock.cs; }

CAttributeCache_Singleton& CAttributeCache_Singleton::Instance(CDeviceDescription_PlugIn* description) {
  // Taken before the static below, so its construction and the change of description both happen
  // under the lock.
  Guard guard;
  static CAttributeCache_Singleton cache;
  if (description != cache.m_description) {
    for (auto& map : cache.m_maps) map.clear();
    cache.m_description = description;
  }
  return cache;
}

CAttributeCache_Singleton::~CAttributeCache_Singleton() = default;

namespace {
int KeywordIndex(const char* keyword) {
  if (keyword == nullptr) return -1;
  for (size_t i = 0; i < std::size(kKeywords); ++i) {
    if (std::strcmp(keyword, kKeywords[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

int CAttributeCache_Singleton::MapIndex(const char* keyword) {
  const int i = KeywordIndex(keyword);
  return i < 0 ? -1 : kMapOf[i];
}

void CAttributeCache_Singleton::Put(DWORD node, const char* keyword, const char* text, DWORD attributeNode) {
  const int map = MapIndex(keyword);
  if (map < 0 || text == nullptr) return;
  Guard guard;
  // emplace leaves an entry already present for this node untouched. The entry keeps the table's
  // own keyword pointer, so the caller's keyword string may go away after the call.
  m_maps[map].emplace(node, Entry{text, attributeNode, kKeywords[KeywordIndex(keyword)]});
}

const char* CAttributeCache_Singleton::Get(DWORD node, const char* keyword) {
  const int map = MapIndex(keyword);
  if (map < 0) return nullptr;
  Guard guard;
  const auto it = m_maps[map].find(node);
  if (it == m_maps[map].end()) return nullptr;
  const Entry& entry = it->second;
  // The keyword maps hold either keyword; answer only the one asked for.
  if (std::strcmp(entry.keyword, keyword) != 0) return nullptr;
  // The entry must still be the current description's text of its record.
  if (entry.attributeNode != 0) {
    // An entry put with record 0 skips this comparison and is answered as stored.
    if (m_description == nullptr || m_description->GetValueAt(entry.attributeNode) != entry.text) return nullptr;
  }
  return entry.text;
}

CDeviceDescription_PlugIn* CAttributeCache_Singleton::Description() {
  Guard guard;
  return m_description;
}

size_t CAttributeCache_Singleton::EntryCount() {
  Guard guard;
  size_t count = 0;
  for (const auto& map : m_maps) count += map.size();
  return count;
}

void CAttributeCache_Singleton::Reset() {
  Guard guard;
  for (auto& map : m_maps) map.clear();
  m_description = nullptr;
}

const char* GetCachedFeatureAttribute(CDeviceDescription_PlugIn* description, const DescriptionNodeRef& node,
                                      const char* keyword) {
  if (description == nullptr || keyword == nullptr) return nullptr;
  // Must come before Get, because this call empties the maps when the description has changed.
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::Instance(description);
  if (const char* text = cache.Get(node.index, keyword)) return text;
  // The description is asked without the cache's lock held.
  DescriptionNodeRef child;
  if (FAILED(description->FindNthChild(&node, &child, keyword, 0))) return nullptr;
  const char* text = nullptr;
  description->GetNodeText(&child, &text, nullptr);
  // The result of GetNodeText is not looked at; a text still null means no answer, and nothing is
  // cached.
  if (text == nullptr) return nullptr;
  cache.Put(node.index, keyword, text, child.index);
  return text;
}

}  // namespace Kppf
