// CDataCache: attribute answers of one model object, kept by name. Each
// entry is the triple (data type, data, size in bytes); the cache owns the
// data buffers. No lock: a cache belongs to one model object.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {

class CDataCache {
 public:
  CDataCache() = default;
  CDataCache(const CDataCache&) = delete;
  CDataCache& operator=(const CDataCache&) = delete;
  // Frees every data buffer.
  virtual ~CDataCache() = default;

  // True with the entry's type, data (owned by the cache, valid until the
  // name is set again or the cache dies) and size when `name` is present.
  virtual bool Get(const std::string& name, int& dataType, const BYTE*& data, int& size) const;
  // Takes `data` and stores the entry, replacing (and freeing) one of the
  // same name; nothing happens without data.
  virtual void Set(const std::string& name, int dataType, std::unique_ptr<BYTE[]> data, int size);

 private:
  struct Entry {
    int dataType = 0;
    std::unique_ptr<BYTE[]> data;
    int size = 0;
  };
  std::map<std::string, Entry> m_entries;
};

}  // namespace Kppf
