/*
 * Looks entries up and replaces them in a map keyed by name; a miss leaves the caller's outputs
 * untouched.
 */
#include "framework/model/data_cache.h"

namespace Kppf {

bool CDataCache::Get(const std::string& name, int& dataType, const BYTE*& data, int& size) const {
  const auto it = m_entries.find(name);
  if (it == m_entries.end()) return false;
  dataType = it->second.dataType;
  data = it->second.data.get();
  size = it->second.size;
  return true;
}

void CDataCache::Set(const std::string& name, int dataType, std::unique_ptr<BYTE[]> data, int size) {
  // Null data leaves an entry already stored under this name as it was.
  if (!data) return;
  Entry& e = m_entries[name];
  e.dataType = dataType;
  e.data = std::move(data);
  e.size = size;
}

}  // namespace Kppf
