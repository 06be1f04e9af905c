// The start of a job's output channel, the job-level data records written
// into the stream, the further RAW print jobs of a job written once per
// destination, and the folders of the form store.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// At every document start: the stored-page mode off and the colour list
// emptied (its colours 0xFFFFFF), then the channel begun on `printer` (its
// spool state made new, with the clean-up of stale temporary files) in
// printer mode. -1 without a channel, or with a null printer (mode 0);
// otherwise the clean-up's result.
int BeginJobOutputChannel(RenderPdev* pdev, HANDLE printer);

// Writes `length` bytes through the PDEV's output channel (WriteStreamBytes)
// once the job's output has started (kJobOutputStarted). 0; -1 before that,
// without a channel, or when the write fails.
int WriteJobOutputData(RenderPdev* pdev, DWORD length, const void* bytes);

// A further RAW print job on the printer of the PDEV, named `documentName`
// (OpenRawPrinterJob), made the channel's printer: printer mode with an
// empty buffer (what waited in it is delivered first). When it cannot be
// opened the channel is closed (mode 0): -1.
int OpenDestinationRawJob(RenderPdev* pdev, const WCHAR* documentName);
// Ends the channel's printer: the job's own printer (the PDEV's printer
// target) is closed as the channel (CloseOutputChannel); a further RAW job
// is flushed, its page and document ended and its handle closed, then the
// channel is closed (mode 0) with the flush's result. -1 when any of the
// three spooler calls failed; the handle is kept only when it could not be
// closed. -1 without a channel.
int CloseDestinationRawJob(RenderPdev* pdev);

// Statuses of CreateDirectoryTree and CreateOneDirectory.
inline constexpr WORD kDirectoryTreeMade = 0;
inline constexpr WORD kDirectoryTreeUserConfirmed = 0xFFFF;  // a folder failed and the user saw it (OK)
inline constexpr WORD kDirectoryTreeFailed = 0xFFFE;         // a folder failed and the message could not be shown

// The strings of the message of a folder that cannot be made, in the
// module `instance`.
inline constexpr UINT kFolderFailureCaptionString = 4117;
inline constexpr UINT kFolderFailureTextString = 4118;

// Makes `folder` (CreateDirectoryW). 0 when made or already there;
// otherwise a warning shows (the strings above, the active window as
// owner) and the answer is kDirectoryTreeUserConfirmed once it was closed,
// kDirectoryTreeFailed when it could not be shown.
WORD CreateOneDirectory(HINSTANCE instance, LPCWSTR folder);
// Makes every folder of `path` from the root down. Separators are "\", "/"
// and U+00A5. A UNC path's server and share are not made; a drive's root is
// not made; the path's last part is a folder too unless the path ends with
// a separator. The walk stops at the first folder that fails (its message
// shown once) with CreateOneDirectory's status; 0 when every folder exists
// afterwards (also for an empty path).
WORD CreateDirectoryTree(HINSTANCE instance, LPCWSTR path);

}  // namespace render
