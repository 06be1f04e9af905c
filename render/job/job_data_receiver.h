// The job data that the UI plug-in sends to the render plug-in for one
// document (private escapes, or the job-information file of a job despooled
// from a metafile), held per PDEV by the COemPdev: made by DrvStartDoc,
// handed to the next COemPdev by ResetPDEV, deleted at DrvEndDoc or with
// its COemPdev.
//
// The data arrives as a job-data block (little-endian):
//   0  int32  -2
//   4  uint32 header length H, at least 12
//   8  uint32 version, at least 0x10000
//  12  int32  item count, not negative (not otherwise used)
//  16  uint32 item bytes (not used)
//   8 + H     items {int32 id, uint32 length L, L data bytes padded with
//             zeros to a multiple of 4}, up to the item with id -1.
// Every offset and length is checked against the block's size: an item, or
// the end item, that runs past the end fails the block.
//
// The block is outside data: any application on the printer DC can send
// it. The job information it carries holds account passwords: nothing of
// it is logged.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "framework/jobheader/job_info_table.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace render {

// Item ids of the job-data block.
enum JobDataItem : int32_t {
  kJobDataEnd = -1,
  kJobDataJobInfo = 4098,           // a job-information block
  kJobDataFeatureOptions = 8193,    // feature/option pairs, NUL-terminated narrow texts
  kJobDataCoverData = 8195,         // fax cover data: work buffer 1
  kJobDataHeaderFooter = 8196,      // the header/footer record of escape 0x5007 (768 bytes)
  kJobDataBlock8197 = 8197,         // work buffer 3
  kJobDataBlock8198 = 8198,         // work buffer 4
  kJobDataValues = 8199,            // two int32
  kJobDataEscapeSnapshot = 8200,    // the record of escape 0x5029 (12 bytes), applied after the block
  kJobDataAttributes = 8201,        // the record of escape 0x5033 (850 bytes), applied at once
};

inline constexpr ULONG kEscapeHeaderFooterIn = 0x5007;
inline constexpr ULONG kEscapeSnapshotIn = 0x5029;
inline constexpr ULONG kEscapeAttributesIn = 0x5033;

// The render escape handler the job data hands its records to: by default
// HandleRenderEscape. Tests replace it to watch what is handed on; null
// puts the default back. Answers the one before.
using RenderEscapeFunction = ULONG (*)(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                                       PVOID output);
RenderEscapeFunction SetJobDataEscapeHandler(RenderEscapeFunction handler);
// Calls the handler in force.
ULONG ForwardJobDataEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                           PVOID output);

// Virtual slots in order: the destructor, Parse, ApplyFeatureOptions,
// ForwardRecord.
class CJobDataReceiverBase {
 public:
  CJobDataReceiverBase() = default;
  CJobDataReceiverBase(const CJobDataReceiverBase&) = delete;
  CJobDataReceiverBase& operator=(const CJobDataReceiverBase&) = delete;
  // Frees the replay data; the table frees the work buffers.
  virtual ~CJobDataReceiverBase();

  // Walks the job-data block of `size` bytes item by item (see the file
  // comment): `size` when every item was taken, -1 for a block under 16
  // bytes, a bad header, an item or end that runs past the block, or an
  // item that failed. A failing item does not stop the walk: what the items
  // before and after it stored stays.
  virtual int32_t Parse(Kppf::IDeviceModelMgr* model, DWORD size, const void* block, SURFOBJ* surface);
  // Sets every feature/option pair of `data` on `model` and keeps the data
  // in work buffer 2. True.
  virtual bool ApplyFeatureOptions(Kppf::IDeviceModelMgr* model, DWORD length, const BYTE* data);
  // The header/footer record of item 8196: the base takes it and does
  // nothing with it (true).
  virtual bool ForwardRecord(SURFOBJ* surface, DWORD length, const void* data);

  // Applies the pairs of work buffer 2 to `model` again (a new PDEV's
  // model). Nothing when there are none.
  void ApplyFeatureOptions(Kppf::IDeviceModelMgr& model);

  // Work buffers 1 to 4 (the job-information table's): 1 the fax cover
  // data (item 8195), 2 the feature/option pairs (item 8193), 3 item 8197,
  // 4 item 8198.
  Kppf::CJobInfoTable::DataBuffer& WorkBuffer(int n) { return JobInfo.GetDataBuffer(static_cast<size_t>(n - 1)); }
  const Kppf::CJobInfoTable::DataBuffer& WorkBuffer(int n) const {
    return JobInfo.GetDataBuffer(static_cast<size_t>(n - 1));
  }

  // True when work buffer 2 holds feature/option pairs.
  bool HasFeatureOptionPairs() const { return WorkBuffer(2).data != nullptr && WorkBuffer(2).length != 0; }
  // The page-started flag: set by DrvStartPage once the document's first
  // page began.
  bool PageStarted() const { return flags[3] != 0; }
  void SetPageStarted() { flags[3] = 1; }

  // True once the job-information block of the job has arrived (flag 1).
  bool JobInfoReceived() const { return flags[1] != 0; }

  // The escape snapshot of the last item 8200, to be applied after its
  // block as escape 0x5029. Cleared once applied.
  bool ReplayPending() const { return replayPending; }
  void ClearReplay();

  // Four one-byte flags: [1] job information received, [3] page started.
  BYTE flags[4] = {};
  bool replayPending = false;
  BYTE* replayData = nullptr;  // new[], a copy of the last item 8200
  int32_t replayCode = 0;      // kEscapeSnapshotIn once set
  DWORD replayLength = 0;

  // The job information of the document: received from the UI plug-in, or
  // filled for the printer when the job header is first needed.
  Kppf::CJobInfoTable JobInfo{Kppf::JobInfoTableHost::kRenderHook};

  // The two 32-bit values of item 8199.
  int32_t itemValues8199[2] = {};
};

// The receiver DrvStartDoc makes: item 8196 goes to the render escape
// handler as escape 0x5007 and is taken only when that answers 1.
class CJobDataReceiver : public CJobDataReceiverBase {
 public:
  bool ForwardRecord(SURFOBJ* surface, DWORD length, const void* data) override;
};

// The job attributes of the application's 850-byte attribute record into
// `table` (Kppf::CJobInfoTable::SetFromRecord). False for a null record.
inline constexpr DWORD kJobAttributeRecordSize = 850;
bool SetJobInfoFromRecord(Kppf::CJobInfoTable& table, DWORD size, const BYTE* record);

}  // namespace render
