// Test support: the PDEV's device-model manager with settings by DDM id
// answered from tables a test fills. An id missing from `values` (numbers)
// or `texts` cannot be read (E_FAIL), as an id no adapter serves; every
// read is counted in `reads` and every write recorded in `writes`. A write
// succeeds and becomes the id's value unless the id is in `refused`.
// Nothing else of the manager is scripted: it has no description.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/ddm/device_model_mgr_ddm.h"

namespace render::testing {

class FakeDdmModel : public Kppf::CDeviceModelMgrDdm {
 public:
  FakeDdmModel() : Kppf::CDeviceModelMgrDdm(Registration()) {}

  HRESULT GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) override {
    ++reads[id];
    const auto it = values.find(id);
    if (it == values.end() || value == nullptr) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW*, DWORD, WORD id, int32_t value) override {
    writes.emplace_back(id, value);
    if (refused.count(id) != 0) return E_FAIL;
    values[id] = value;
    return S_OK;
  }
  HRESULT GetStringPtr(const DEVMODEW*, DWORD, WORD id, const WCHAR** text) override {
    ++reads[id];
    const auto it = texts.find(id);
    if (it == texts.end() || text == nullptr) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }

  // The number of reads of `id` so far.
  int ReadsOf(WORD id) const {
    const auto it = reads.find(id);
    return it == reads.end() ? 0 : it->second;
  }

  std::map<WORD, int32_t> values;
  std::map<WORD, std::u16string> texts;
  std::set<WORD> refused;
  std::vector<std::pair<WORD, int32_t>> writes;
  std::map<WORD, int> reads;
};

}  // namespace render::testing
