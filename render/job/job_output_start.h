// The start of a job's output and its job-level data, and the register of
// the job's temporary files.
//
// Only a small part is here yet, with the interfaces the output channel and
// the form overlays call: the register keeps nothing (its registry entries
// come with the job's output start), the directory tree is made without the
// message of a folder that cannot be made. The form folder of the model is
// here too until the plug-in's host helpers have it.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The register of temporary files. RegisterTempFile and UnregisterTempFile
// answer 0; DeleteStaleTempFiles finds nothing to delete (0).
int RegisterTempFile(LPCWSTR path);
int UnregisterTempFile(LPCWSTR path);
int DeleteStaleTempFiles();

// Writes `length` bytes through the PDEV's output channel (WriteStreamBytes)
// once the job's output has started (kJobOutputStarted). 0; -1 before that,
// without a channel, or when the write fails.
int WriteJobOutputData(RenderPdev* pdev, DWORD length, const void* bytes);

// Statuses of CreateDirectoryTree.
inline constexpr WORD kDirectoryTreeMade = 0;
inline constexpr WORD kDirectoryTreeUserConfirmed = 0xFFFF;  // a folder failed and the user saw it (OK)
inline constexpr WORD kDirectoryTreeFailed = 0xFFFE;

// Makes every folder of `path` (separators "\", "/" and U+00A5; the path's
// last part is a folder too unless it ends with a separator; the server and
// share of a UNC path are not made). kDirectoryTreeMade when all exist
// afterwards, else kDirectoryTreeFailed. `instance` holds the strings of
// the message that is not shown yet.
WORD CreateDirectoryTree(HINSTANCE instance, LPCWSTR path);

}  // namespace render
