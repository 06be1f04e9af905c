// The job-information file of a job spooled by the 32-bit print host: the
// job-data block, named from the job's spooler record (CJobInfoFileName),
// in the user's own temporary folder, where the render plug-in reads it when
// the job is despooled (and deletes it then). The file is created for its
// owner alone.
#pragma once

#include <cstdint>
#include <string>

#include "compat/win_types.h"

namespace sheetui {

// The file name of job `jobId` on `printer` (no folder): S_OK, or E_FAIL
// when the job cannot be read or the name cannot be made.
HRESULT GetJobInfoFileName(HANDLE printer, DWORD jobId, std::u16string& name);

// Writes `size` bytes at `block` to `path` as a new file only its owner may
// read (an existing file is deleted first). False when any step fails; a
// file left half written is deleted.
bool WriteOwnerOnlyFile(const std::u16string& path, const BYTE* block, uint32_t size);

// Whether the server feature 130 (the print server's metafile despooling on
// the server) is installed: asks the management service "ROOT\CIMV2". The
// caller has initialised COM (multithreaded); this call balances that with
// CoUninitialize. The first failing call's answer, else the query's.
HRESULT IsServerFeaturePresent(bool& found);

}  // namespace sheetui
