// The private escapes of the UI plug-in, which DrvEscape asks first for
// every escape, and the job-information file through which the job data of
// a job despooled from a metafile reaches the real job.
//
// Every escape input is outside data (any application on the printer DC
// can send these codes): each record is read only inside its input and
// output sizes.
#pragma once

#include <string>

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace render {

class COemPdev;
class CJobDataReceiverBase;

// The four-character codes (first character in the high byte).
inline constexpr ULONG kEscJobData = 0x4B51446A;             // "KQDj"
inline constexpr ULONG kEscEnableJobData = 0x4B51446C;       // "KQDl"
inline constexpr ULONG kEscQueryRenderState = 0x4B51446D;    // "KQDm"
inline constexpr ULONG kEscOpenJobDataFile = 0x4B51446E;     // "KQDn"
inline constexpr ULONG kEscPostScriptWatermark = 0x4B51446F; // "KQDo"
inline constexpr ULONG kEscSetJobInfo = 0x4B505056;          // "KPPV"
// The tag that opens the input of KPPV.
inline constexpr DWORD kSetJobInfoTag = 0x4B505053;  // "KPPS"

// Selectors of KQDm.
enum RenderStateSelector : DWORD {
  kRenderStateJobDataEnabled = 2,  // 8-byte output: 2 when the job data is enabled, else 0
  kRenderStateUnidrvDevmode = 3,   // public DEVMODE, the Unidrv core's part, the plug-in section
  kRenderStatePsDevmode = 4,       // the same with the PostScript core's part
  kRenderStateFeatureOptions = 5,  // the feature/option pairs of the job data
  kRenderStateDocumentStarted = 6, // 8-byte output: 1 once a document has started, else 0
};

// Made on the stack for one DrvEscape call; holds nothing.
class CPrivateEscapeFilter {
 public:
  virtual ~CPrivateEscapeFilter() = default;
  // The filter's answer to escape `code`; 0 declines it (the render escape
  // handler answers it then). 0 for a null surface or PDEV handle.
  virtual ULONG Dispatch(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  // QUERYESCSUPPORT: 1 for KPPV, KQDj, KQDm, KQDl and KQDn; 0 for a null
  // or short input or any other code.
  virtual ULONG QuerySupport(ULONG inputSize, const void* input);
  // KPPV: always 1, and nothing is loaded. The package has no sender of
  // this escape, and any application could forge the job's user and host
  // names with it.
  virtual ULONG EscSetJobInfo(COemPdev* owner, ULONG inputSize, const void* input);
  // KQDj: the job-data block. In the separate job of a despooled document
  // (DocEventJob 1) with a job-information file open: the block is written
  // to the file, which is then closed (1; -1 for a short write, the file
  // left open). Otherwise the receiver parses it (no receiver: 1); -1 when
  // that fails; an escape snapshot of the block is then applied with the
  // caller's output (-1 when that answers -1). 1.
  virtual ULONG EscJobData(SURFOBJ* surface, COemPdev* owner, ULONG inputSize, const void* input,
                           ULONG outputSize, void* output);
  // KQDm: exactly 8 bytes of input, a selector first. -1 for another size,
  // a null input or an unknown selector.
  virtual ULONG EscQueryRenderState(SURFOBJ* surface, COemPdev* owner, ULONG inputSize, const void* input,
                                    ULONG outputSize, void* output);
  // KQDl: the input of at least 8 bytes starts with the DWORD 1: the
  // PDEV's job data is enabled (JobDataState 1), 1; -1 otherwise.
  virtual ULONG EscEnableJobData(COemPdev* owner, ULONG inputSize, const void* input);
  // KQDn: in the separate job of a despooled document, opens the
  // job-information file of the NUL-terminated UTF-16 name in the input
  // (created anew in the user's temporary folder, for its owner alone:
  // CKpFile::CreateOwnerOnly) for the next KQDj. A name
  // with a separator, a drive or "..", or an empty one, opens nothing. A
  // file still open from an earlier KQDn is closed first. Always 1.
  virtual ULONG EscOpenJobDataFile(COemPdev* owner, ULONG inputSize, const void* input);
  // KQDo: declined (0); the render escape handler answers it.
  virtual ULONG EscPostScriptWatermark();
  // True when `code` is one of the filter's listed codes.
  virtual bool IsListed(ULONG code);
};

// The job data of a document despooled from a metafile, read back at the
// document start from the job-information file in the user's temporary
// folder, named from the job's spooler record as the UI plug-in names it.
// Made on the stack for one call; holds nothing.
class CJobDataFileWriter {
 public:
  virtual ~CJobDataFileWriter() = default;
  // Reads, parses and deletes the job's job-information file. True when
  // the file's name could be built and the file is missing or was read;
  // false when it could not be read or parsed. The last error is left as
  // it was.
  virtual bool WriteStartDocData(COemPdev* owner, HANDLE printer, DWORD jobId, SURFOBJ* surface);
  // The user's temporary folder and the file name of job `jobId` on
  // `printer`. False when the job cannot be read, the name cannot be built
  // or no folder is found.
  virtual bool BuildJobInfoPath(HANDLE printer, DWORD jobId, std::u16string& path);
  // 0 when `path` names no readable file; else the file is read whole,
  // parsed by `receiver` and deleted: its size when it parsed, -1 when it
  // could not be read or parsed. -1 without deleting when memory runs out.
  virtual int32_t ReadJobDataFile(Kppf::IDeviceModelMgr* model, CJobDataReceiverBase* receiver,
                                  const std::u16string& path, SURFOBJ* surface);
};

}  // namespace render
