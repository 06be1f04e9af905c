// The job data that the UI plug-in sends to the render plug-in for one
// document (private escapes, or the job-information file of a job despooled
// from a metafile), held per PDEV by the COemPdev: made by DrvStartDoc,
// handed to the next COemPdev by ResetPDEV, deleted at DrvEndDoc or with
// its COemPdev.
//
// Only what the PDEV's steps use is here yet: the page-started flag, the
// job-information table and the work buffer of the feature/option pairs. Receiving and parsing the data
// comes with the escape filter.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "framework/jobheader/job_info_table.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace render {

// One work buffer of the job data: `size` bytes at `data` (GlobalAlloc,
// owned by the receiver).
struct JobDataWorkBuffer {
  DWORD size;
  BYTE* data;
};

// Virtual slots in order: the destructor, then ApplyFeatureOptions.
class CJobDataReceiverBase {
 public:
  CJobDataReceiverBase() = default;
  CJobDataReceiverBase(const CJobDataReceiverBase&) = delete;
  CJobDataReceiverBase& operator=(const CJobDataReceiverBase&) = delete;
  // Frees the work buffers.
  virtual ~CJobDataReceiverBase();
  // Applies the feature/option pairs of work buffer 2 to `model`
  // (Kppf::ApplyFeatureOptionPairs). Nothing when there are none.
  virtual void ApplyFeatureOptions(Kppf::IDeviceModelMgr& model);

  // True when work buffer 2 holds feature/option pairs.
  bool HasFeatureOptionPairs() const { return workBuffers[1].data != nullptr && workBuffers[1].size != 0; }
  // The page-started flag: set by DrvStartPage once the document's first
  // page began.
  bool PageStarted() const { return flags[3] != 0; }
  void SetPageStarted() { flags[3] = 1; }

  // True once the job-information block of the job has arrived (flag 1).
  bool JobInfoReceived() const { return flags[1] != 0; }

  // The job information of the document: received from the UI plug-in, or
  // filled for the printer when the job header is first needed.
  Kppf::CJobInfoTable JobInfo{Kppf::JobInfoTableHost::kRenderHook};

  // Four one-byte flags: [1] job information received, [3] page started.
  BYTE flags[4] = {};
  // Work buffers 1 to 4: 1 the fax cover data (item 8195), 2 the
  // feature/option pairs (item 8193, NUL-terminated narrow texts: feature,
  // option, ...), 3 item 8197, 4 item 8198.
  JobDataWorkBuffer workBuffers[4] = {};
  // The two 32-bit values of item 8199.
  int32_t itemValues8199[2] = {};
};

class CJobDataReceiver : public CJobDataReceiverBase {};

// The job attributes of the application's 850-byte attribute record into
// `table`: entry 26 (their present flags) from the record's first 16 bits,
// entries 27 to 33 from the NUL-terminated texts at bytes 2, 67, 132, 197,
// 262, 327 and 588 (a text is read only inside the record; one too long for
// its entry leaves the entry as it was). `size` is not used: the record
// has 850 bytes. False for a null record.
inline constexpr DWORD kJobAttributeRecordSize = 850;
bool SetJobInfoFromRecord(Kppf::CJobInfoTable& table, DWORD size, const BYTE* record);

}  // namespace render
