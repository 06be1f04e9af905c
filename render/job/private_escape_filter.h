// The private escapes of the UI plug-in, which DrvEscape asks first for
// every escape, and the job data file of a job despooled from a metafile.
//
// Only the support question and the job-data switch are answered yet; the
// job data itself (KQDj), the render state (KQDm), the job-data file
// (KQDn), the PostScript watermark (KQDo) and the job information (KPPV)
// are declined (0), and go on to the render escape handler.
#pragma once

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

class COemPdev;

// The four-character codes (first character in the high byte).
inline constexpr ULONG kEscJobData = 0x4B51446A;             // "KQDj"
inline constexpr ULONG kEscEnableJobData = 0x4B51446C;       // "KQDl"
inline constexpr ULONG kEscQueryRenderState = 0x4B51446D;    // "KQDm"
inline constexpr ULONG kEscOpenJobDataFile = 0x4B51446E;     // "KQDn"
inline constexpr ULONG kEscPostScriptWatermark = 0x4B51446F; // "KQDo"
inline constexpr ULONG kEscSetJobInfo = 0x4B505056;          // "KPPV"

// Made on the stack for one DrvEscape call; holds nothing.
class CPrivateEscapeFilter {
 public:
  virtual ~CPrivateEscapeFilter() = default;
  // The filter's answer to escape `code`; 0 declines it (the render escape
  // handler answers it then). 0 for a null surface or PDEV handle.
  virtual ULONG Dispatch(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  // QUERYESCSUPPORT: 1 for KPPV, KQDj, KQDm, KQDl and KQDn; 0 for a null
  // input or any other code.
  virtual ULONG QuerySupport(ULONG inputSize, const void* input);
  // KQDl: the input of at least 8 bytes starts with the DWORD 1: the
  // PDEV's job data is enabled (JobDataState 1), 1; -1 otherwise.
  virtual ULONG EscEnableJobData(COemPdev* owner, ULONG inputSize, const void* input);
  // True when `code` is one of the filter's codes.
  virtual bool IsListed(ULONG code);
};

// The job data of a document despooled from a metafile, read back at the
// document start from the job-information file in the user's temporary
// folder. Not built: nothing is read.
class CJobDataFileWriter {
 public:
  virtual ~CJobDataFileWriter() = default;
  virtual bool WriteStartDocData(COemPdev* owner);
};

}  // namespace render
