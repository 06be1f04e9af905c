// CDeviceDescription_PlugIn_bin: the description queries over the binary
// form. One object is shared by every thread of a deliverable; the binary
// form never changes, and an own critical section guards the two caches
// filled on demand (the value arrays and the feature index).
//
// Searches by key compare the 16-bit hashes of key (and value) before any
// text. A reference outside the record table has no run.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin.h"
#include "framework/platform/critical_section2.h"

namespace Kppf {

class CDeviceDescription_PlugIn_bin : public CDeviceDescription_PlugIn {
 public:
  // Takes over the binary form.
  explicit CDeviceDescription_PlugIn_bin(DeviceDescriptionBinary binary);
  ~CDeviceDescription_PlugIn_bin() override;

  int EnumChildren(const DescriptionNodeRef* parent, const char* key, std::list<DescriptionNodeRef>& out) override;
  int GetChildValues(const DescriptionNodeRef* parent, std::list<std::string>& out, const char* key,
                     bool prefix) override;
  HRESULT GetChildValueArray(const DescriptionNodeRef* parent, const char*** array, int* count, const char* key,
                             bool prefix) override;
  HRESULT FindChildByValue(const DescriptionNodeRef* parent, DescriptionNodeRef* out, const char* key,
                           const char* value) override;
  HRESULT FindNthChild(const DescriptionNodeRef* parent, DescriptionNodeRef* out, const char* key, int n) override;
  // Null for an index outside the record table, record 0 or a terminator.
  const char* GetValueAt(DWORD recordIndex) override;
  const char* GetNodeValue(const DescriptionNodeRef* ref) override;
  HRESULT GetNodeText(const DescriptionNodeRef* ref, const char** text, int* length) override;
  HRESULT GetNthChildValue(const DescriptionNodeRef* parent, const char** text, int* length, const char* key,
                           int n) override;

  // Counts the records of the parent's run whose key matches and, when the
  // count is not 0 and `array` is given, fills it with their value texts in
  // record order followed by a null entry. An empty key or no run: 0.
  virtual int CollectChildValues(const DescriptionNodeRef* parent, std::vector<const char*>* array,
                                 const char* key, bool prefix);
  // The reference of record 1 (the top level's first record); true.
  virtual bool SetTopLevel(DescriptionNodeRef* out);
  // No parent: record 1, true. Otherwise the first record of the parent's
  // run; false when it has none or it is empty.
  virtual bool GetFirstChild(const DescriptionNodeRef* parent, DescriptionNodeRef* out);

  // The binary form (for writing the cache).
  const DeviceDescriptionBinary& Binary() const { return m_binary; }

 private:
  // First record of the parent's run, 0 for no run.
  DWORD RunStart(const DescriptionNodeRef* parent) const;
  const char* KeyText(const DeviceDescriptionNode& r) const { return m_binary.StringAt(r.keyIndex); }
  const char* ValueText(const DeviceDescriptionNode& r) const { return m_binary.StringAt(r.valueIndex); }
  static bool KeyMatches(const char* text, const char* key, size_t keyLength, bool prefix);
  // Calls f(index, record) for each record of the run from `start` until f
  // answers false.
  template <typename F>
  void WalkRun(DWORD start, F&& f) const;
  void BuildFeatureIndex();

  DeviceDescriptionBinary m_binary;
  std::map<std::string, std::vector<const char*>> m_valueArrays;  // key: "<run>%%<key>[%%true]"
  std::unordered_map<std::string, DWORD> m_featureIndex;
  CCriticalSection2 m_lock;
};

}  // namespace Kppf
