// DDM adapters of the page composition, the orientation of mixed page
// sizes, the delayed-print time and the stamp scale.
//
// Options are read from the DEVMODE of the call (null with size 0: the
// manager's current settings) and written with the manager's
// SetOptionToDevmode. Two-option writes do not undo the first write when
// the second one fails.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// 321, "PageLayout": 0 none, 1 poster, 2 booklet ("BookletLayout" follows).
class CDdmAdpt_PageComposeType : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // A poster is refused (E_FAIL, nothing written) under the model's PDL
  // kind PS. The result is that of the "PageLayout" write.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // 0, 2, and 1 under PDL kind QWL.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 328, "MixPageOrientation": 1 portrait, 2 landscape; the inverted model
// families store landscape as 0.
class CDdmAdpt_MixPageOrientation : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // By the global "*ModelID:": 0, 1 for an inverted family, else 2, 1;
  // nothing when the attribute is missing. Always true.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  bool Inverted(const DEVMODEW* devmode, DWORD devmodeSize);
};

// "DelayedPrintTime" holds one number: 451 is its bits 8-15, 452 its bits
// 0-7. A write keeps the other byte and drops any bit above 15.
class CDdmAdpt_DelayedPrintTime : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// 1856, ten times the number in "wmScale" (a write truncates to tenths).
class CDdmAdpt_StampScale : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  // E_FAIL when ten times the stored number does not fit 32 bits.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

}  // namespace Kppf
