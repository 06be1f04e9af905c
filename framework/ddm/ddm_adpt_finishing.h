// DDM adapters of the finishing and job-type settings: offset stacking,
// folding, accounting mode, hole punching, stapling and punching of
// mixed-size jobs, and the job type.
//
// Every adapter reads the option of its feature from the DEVMODE it is
// given (null with size 0: the manager's current settings) and writes with
// the manager's SetOptionToDevmode. Other DDM ids are read through the
// manager, so an id such as 1360 or 465 answers only when some adapter (or
// the description's "*DdmMap:") serves it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// "OffsetStacking": 331 (per set 2, per job 1) and 474 (per page 1, per
// collated set 2; meaningful only while 331 is 0).
class CDdmAdpt_OffsetCatch : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_OffsetCatch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // 331: 0 None, 1 OffsetPerJob, 2 OffsetPerSet. 474, only while 331
  // reads 0: 0 None, 1 OffsetPerPage, 2 OffsetPerCollate. Every other case
  // succeeds without a change; a performed write returns its result.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// "FoldingType": 448 the fold kind (0 off, 2 Z, 3 C, 4 bi-fold single, 5
// bi-fold multiple) and 450 the outside fold of a single fold (0 or 1).
class CDdmAdpt_FoldingType : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_FoldingType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // 448 keeps the inside/outside choice of 450 across single folds and
  // picks the stapled multiple fold when 465 reads 2; 450 changes only a
  // single fold. E_FAIL when a needed id cannot be read or a value has no
  // option; any other id succeeds without a change.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// "AccountingSystem": 5203 accounting on, 5186 accounting through the
// outside tool.
class CDdmAdpt_EnableVQJ : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_EnableVQJ(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // 5203: 0 None; 1 Standard only from None (UseTool stays). 5186: 1
  // UseTool; 0 Standard only from UseTool. Other values, other ids and an
  // unreadable current option give E_FAIL.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// 445, "PunchHoleInMenu": 0 two holes (or none), 1 four, 2 three, 3 coil
// punch (with tabs when 1360 reads non-zero).
class CDdmAdpt_PunchHoleSetting : public CDdmAdapter {
 public:
  CDdmAdpt_PunchHoleSetting(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // A performed write reports success whatever the feature answers.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 342: the staple of a mixed-size job ("EnableMixSizePrint" True, then
// "StapleInMenu": 0 off, 1 one staple, 2 any other).
class CDdmAdpt_MixStaple : public CDdmAdapter {
 public:
  CDdmAdpt_MixStaple(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // Always succeeds; an unreadable feature reads 0.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 1 Staple1, 2 Staple2, anything else Off; always succeeds.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 343, read only: whether a mixed-size job is punched.
class CDdmAdpt_MixPunch : public CDdmAdapter {
 public:
  CDdmAdpt_MixPunch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // Succeeds without a change.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// "JobType": 334 the job kind (Form reads 0) and 336 the form job.
class CDdmAdpt_PrintType : public CDdmAdapter {
 public:
  CDdmAdpt_PrintType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // A performed write reports success whatever the feature answers.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // 334 lists 5 only when "JobType" has "Fax"; any other id: empty, true.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

}  // namespace Kppf
