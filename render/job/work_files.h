// Plain work files of the job (the output channel's file, the page spool,
// the image store) over Win32 file handles, and the unique temporary names
// they are made under. Handles are closed by the caller with CloseHandle.
// Nothing keeps state.
#pragma once

#include "compat/fileapi.h"
#include "compat/win_types.h"

namespace render {

// Flags of OpenWorkFile.
inline constexpr DWORD kWorkFileCreate = 1;    // made anew (CREATE_ALWAYS), else opened or made (OPEN_ALWAYS)
inline constexpr DWORD kWorkFileReadOnly = 2;  // read access only, else read and write

// Opens `path` with no sharing and normal attributes, as `flags` say;
// INVALID_HANDLE_VALUE for a null path or when CreateFileW fails.
HANDLE OpenWorkFile(LPCWSTR path, DWORD flags);

// Reads up to `count` bytes. FALSE for INVALID_HANDLE_VALUE or a null
// buffer (with a non-zero count); TRUE with nothing read for a count of 0;
// otherwise ReadFile's answer. *read (when given) receives the bytes read,
// 0 on failure.
BOOL ReadWorkFile(HANDLE file, void* buffer, DWORD count, DWORD* read);

// Writes `count` bytes. TRUE with nothing written for a count of 0; FALSE
// for a null buffer; otherwise WriteFile's answer. *written (when given)
// receives the bytes written, 0 on failure.
BOOL WriteWorkFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);

// Moves to the end of the file and answers the new position's low 32 bits;
// 0xFFFFFFFF (-1) for INVALID_HANDLE_VALUE or when the move fails.
DWORD SeekWorkFile(HANDLE file);
inline constexpr DWORD kSeekFailed = 0xFFFFFFFFu;

// The prefix of the temporary names.
inline constexpr WCHAR kTempFilePrefix[] = u"KPP";

// Makes a new, empty temporary file with a unique name (GetTempFileNameW
// with the prefix "KPP" and number 0) in the first of these folders that
// takes one: the temporary folder, the Windows directory, the system
// directory, the current directory. 1 with its full path in `buffer`
// (MAX_PATH units); 0 for a null buffer, or when no folder takes a file
// (`buffer` then holds an empty string).
int MakeTempFileName(LPWSTR buffer);

}  // namespace render
