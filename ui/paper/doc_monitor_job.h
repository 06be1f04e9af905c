// One job's record for the optional document-monitor library: built from
// the job-information table and the job's settings, registered with a job
// id, and passed to the library, which then follows the job.
//
// The record (little-endian, narrow texts, each copied bounded to its field:
// a shorter text is padded with NULs, one as long as the field or longer
// fills it without a NUL):
//
//   header, 608 bytes                    destination, 812 bytes (follows it)
//     0  u32   608                         0  u32   812
//     4  u32   destination count, 1        4  u32   job kind code
//     8  u32   3                           8  u32   time stamp (seconds since
//    12  u32   11                                   1970, low 32 bits)
//    16  [260] port name (entry 7)         12  [260] port name (entry 7)
//   276  [256] printer name (entry 4)     272  [64]  job id (the library's)
//   532  [64]  user name (entry 3)        336  [260] document name (entry 2)
//   596  4     zero                       596  [32]  fax line 1 (entry 23)
//   600  8     address of the destination 628  [32]  fax line 2 (entry 24)
//                                          660  u32   staple flag
//                                          664  i32   delay of a delayed print
//                                          668  64    zero
//                                          732  [80]  form name (entry 11)
//
// Job kind codes from entry 17: "SecurePrint" 3, "SamplePrint" 4,
// "DelayedPrint" 5, "Form" 8, "SaveToMailBox" 9, "Fax" 6 when a line of the
// fax data (entry 22) begins with "@PJL SET JOBATTR=\"@DESE", else 1; any
// other 0.
//
// The caller's sequence: construct; Open; when HasSession, Execute; when
// Accepted, JobLensExec with Session(); Reset (the destructor resets too).
// Its operations are those the document events' hand-off calls on a job
// record (Open, Execute, Session, Accepted, Reset).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/jobheader/job_info_table.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/doc_monitor_library.h"

namespace sheetui {

// Job kind codes of the destination entry.
enum DocumentMonitorJobKind : uint32_t {
  kDocMonitorKindOther = 0,
  kDocMonitorKindFaxPlain = 1,
  kDocMonitorKindSecure = 3,
  kDocMonitorKindSample = 4,
  kDocMonitorKindDelayed = 5,
  kDocMonitorKindFax = 6,
  kDocMonitorKindForm = 8,
  kDocMonitorKindMailBox = 9,
};

// The code of `jobType` (entry 17) before the fax data is looked at.
uint32_t DocumentMonitorJobKind(const char* jobType);
// True when a line of `faxData` (lines separated by LF) begins with
// "@PJL SET JOBATTR=\"@DESE".
bool FaxDataNamesDestinations(const char* faxData);
// Seconds from the local time `hour`:`minute`:`second` to the next
// `targetHour`:`targetMinute`:00 (the same day unless that minute has
// passed; the current minute stays on the same day and gives 0).
int32_t DelayedPrintSeconds(int hour, int minute, int second, int targetHour, int targetMinute);

class CDocumentMonitorJob {
 public:
  static constexpr size_t kHeaderSize = Kppf::kJobLensRecordHeader;       // 608
  static constexpr size_t kDestinationSize = Kppf::kJobLensRecordEntry;  // 812
  static constexpr size_t kRecordSize = kHeaderSize + kDestinationSize;
  static constexpr size_t kClientIdSize = 64;

  CDocumentMonitorJob();
  ~CDocumentMonitorJob();
  CDocumentMonitorJob(const CDocumentMonitorJob&) = delete;
  CDocumentMonitorJob& operator=(const CDocumentMonitorJob&) = delete;

  // Resets an open record, starts a session (JobLensInitialize with 0),
  // asks for the job id and the client id, then fills the record from
  // `table` and `model`. False, the record empty and no session held, when
  // the session does not start or either id request answers 0. Stores
  // client id "." job id as entry 10 of `table` when it fits 127 characters.
  bool Open(Kppf::CJobInfoTable& table, Kppf::IDeviceModelMgr& model);
  // Stamps the time, computes a delayed print's delay, puts the
  // destination's address into the header and passes the record
  // (JobLensSetData); Accepted() tells whether the library took it.
  void Execute();
  // Ends the session and empties the record.
  void Reset();

  void FillFromJobInfo(Kppf::CJobInfoTable& table);
  void FillFromSettings(Kppf::IDeviceModelMgr& model);
  void FillFaxDestinations(const Kppf::CJobInfoTable& table);

  bool HasSession() const { return m_session != nullptr; }
  void* Session() const { return m_session; }
  bool Accepted() const { return m_accepted != 0; }
  uint16_t TimeWord() const { return m_timeWord; }
  // The record as the library gets it: header then destination.
  const BYTE* Record() const { return m_record; }
  const char* ClientId() const { return m_clientId; }

 private:
  BYTE* Header() { return m_record; }
  BYTE* Destination() { return m_record + kHeaderSize; }

  void* m_session = nullptr;
  alignas(8) BYTE m_record[kRecordSize];
  char m_clientId[kClientIdSize];
  BYTE m_accepted = 0;
  uint16_t m_timeWord = 0;
};

}  // namespace sheetui
