// The separate job of the job data: when the document events run in the
// 32-bit print host and the job-information file cannot be written there,
// a job of its own on the same printer carries the block: one empty page
// whose DC sends the file name of the application's job
// (kEscOpenJobDataFile) and the block (kEscJobData). The render plug-in,
// rendering that job when it is despooled (at priority 99, before the
// application's job), writes the block to the named file. Its DEVMODE is
// marked DocEventCreateJobType 1, so that the document events of that job
// run none of the job-time steps.
#pragma once

#include <cstdint>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace sheetui {

struct DataJobInput {
  HANDLE printer = nullptr;
  int kind = 0;             // 1 PostScript, 2 to 4 Unidrv
  DWORD jobId = 0;          // the application's job
  const DEVMODEW* devmode = nullptr;  // the held DEVMODE
};

// S_OK when both escapes went through and the job ended cleanly, else
// E_FAIL.
HRESULT PrintDataJob(const DataJobInput& input, uint32_t size, const BYTE* block);

// A printer DC of `printer` with a started document (named by the printer,
// data type "emf", priority 99) and page; null when the DEVMODE cannot be
// marked or the DC, document or page cannot be made.
HDC CreateDataJobDC(HANDLE printer, const DEVMODEW* devmode, int kind);

// Sets DocEventCreateJobType to 1 in `devmode` (a copy of dmSize +
// dmDriverExtra bytes). 0 on success; E_FAIL when its plug-in section
// cannot be found or loaded.
HRESULT MarkDevmodeAsDataJob(HANDLE printer, DEVMODEW* devmode, int kind);

// kEscOpenJobDataFile with the name of job `jobId`'s file, then kEscJobData
// with the block; S_OK when both answered at least 1.
HRESULT SendDataJobEscapes(HANDLE printer, HDC dc, DWORD jobId, uint32_t size, const BYTE* block);

}  // namespace sheetui
