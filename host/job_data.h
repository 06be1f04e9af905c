// kphost print --owner/--account: the job data the user-interface plug-in
// hands the render plug-in at the start of a document, played as it plays
// it: the job-information block with the owner, the job-time feature/option
// pairs and the 850-byte job attribute record, in one job-data block sent
// with the private escapes KQDl and KQDj, or written to the job-information
// file in the user's temporary folder under the name the plug-ins derive
// from the spool job (the road of a document despooled from a metafile).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "compat/windows.h"
#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost {

class UnidrvCoreDriver;

// The private escapes of the job data.
inline constexpr ULONG kEscJobData = 0x4B51446A;        // "KQDj": the job-data block
inline constexpr ULONG kEscEnableJobData = 0x4B51446C;  // "KQDl": {1, 0}, before the document starts

// The longest owner name and account id (bytes): their fields of the
// attribute record hold 64 and a NUL.
inline constexpr size_t kMostJobDataText = 64;

// The job-data block (little-endian): {-2, 12}, {0x10000, item count, item
// bytes}, the items 4098 (job information with the document's name and
// the owner), 8193 (the pairs) and 8201 (the
// attribute record with the owner, the account id and the owner as login
// name), each padded to four bytes, and the end item {-1, 0}.
// `pairs` go into item 8193 after the owner's.
using FeatureOptionPairs = std::vector<std::pair<std::string, std::string>>;
std::vector<BYTE> BuildJobDataBlock(const std::u16string& document, const std::string& owner,
                                    const std::string& account, const FeatureOptionPairs& pairs = {});

// A job-data block of one item, 8193 with `pairs`: a job's settings without
// its job information (the plug-in then fills that itself, as for a job
// without job data).
std::vector<BYTE> BuildFeatureOptionsBlock(const FeatureOptionPairs& pairs);

// The job-information file of the spool job `jobId` on `printer`: the
// user's temporary folder and the name derived from the job's record.
// False, with the reason in `error`, when the job or the folder cannot be
// had.
bool JobInfoFilePath(HANDLE printer, DWORD jobId, std::u16string& path, std::string& error);

// Writes `bytes` as the file at the Windows `path`. False when it cannot.
bool WriteSystemFile(const std::u16string& path, const std::vector<BYTE>& bytes);

// The job header lines that carry the job's owner and account
// (JOAU, JOEP, ACID, ACEP, DAID, LUNA, ACNA), in order; the password lines
// as "***" unless their value is empty.
std::vector<std::string> OwnerAccountLines(const pclxl::Job& job);

}  // namespace kphost
