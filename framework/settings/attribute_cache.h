// CAttributeCache_Singleton: the process-wide cache of the feature
// attributes that the settings stores ask for every feature: for each of the
// seven keywords "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:" and
// "*PPDKeywordMap:" (one shared map), "*InputType:", "*Security:",
// "*DataType:" and "*FeatureProperty:", the text of a feature node's first
// child of that keyword, by the feature's node index.
//
// The cached texts point into the description they came from. An entry
// belongs to the description that was current when it was put: Get with
// another description answers nothing (the maps are emptied when a caller
// brings a different description), and a hit is checked against the
// description (the attribute record still holds that text) before it is
// answered, so a description that was replaced at the same address never
// gets another's texts or a dangling pointer.
//
// One lock (a critical section made with the module) guards the creation
// and every Put and Get; the object lives until the process ends. The
// description itself is never asked under this lock.
#pragma once

#include <array>
#include <map>

#include "compat/sync.h"
#include "compat/win_types.h"
#include "framework/model/device_description_plugin.h"

namespace Kppf {

class CAttributeCache_Singleton {
 public:
  // The cache, created on first use under the lock; records `description`
  // as its current one (a different one than before empties the maps).
  static CAttributeCache_Singleton& Instance(CDeviceDescription_PlugIn* description);
  // The lock that guards the cache.
  static CRITICAL_SECTION& Lock();

  virtual ~CAttributeCache_Singleton();

  // Remembers `text` (a text of the current description) as the attribute
  // `keyword` of the feature at `node`, with `attributeNode` the record that
  // holds it. An existing entry is not replaced; a keyword outside the seven
  // is not kept. Under the lock.
  virtual void Put(DWORD node, const char* keyword, const char* text, DWORD attributeNode = 0);
  // The cached text, or null (keyword outside the seven, no entry, or the
  // entry no longer matches the current description). Under the lock.
  virtual const char* Get(DWORD node, const char* keyword);

  // The description of the last caller of Instance.
  CDeviceDescription_PlugIn* Description();
  // Number of entries (all maps); for tests.
  size_t EntryCount();
  // Empties the maps and forgets the description.
  void Reset();

 private:
  CAttributeCache_Singleton() = default;
  // The map of `keyword`, or -1. The two keyword-map keywords share one.
  static int MapIndex(const char* keyword);

  struct Entry {
    const char* text = nullptr;  // into the description
    DWORD attributeNode = 0;
    const char* keyword = nullptr;  // one of the seven (static text)
  };
  std::array<std::map<DWORD, Entry>, 7> m_maps;
  CDeviceDescription_PlugIn* m_description = nullptr;
};

// The attribute `keyword` of the feature at `node` of `description`, through
// the cache: a cached text, else the node's first child of that keyword,
// which is then cached. Null when there is none (nothing cached).
const char* GetCachedFeatureAttribute(CDeviceDescription_PlugIn* description, const DescriptionNodeRef& node,
                                      const char* keyword);

}  // namespace Kppf
