// Files of the stand-in system: the Win32 file functions over POSIX files.
//
// Windows paths are mapped below the system's root folder by
// System::Current().MapPath ("C:\dir\f.txt", "c:/dir/f.txt" and
// "\dir\f.txt" on the current drive all name root/C/dir/f.txt; ".." never
// leaves the drive's folder). Names are kept on the host as they were given
// when a file or folder is created, and looked up as Windows does: without
// regard to case, component by component (see ResolvePath).
//
// Share modes are enforced between the handles of this process, keyed by the
// host file's identity: an open asks for data access (read, write, delete)
// and grants sharing to later opens; a conflict gives
// ERROR_SHARING_VIOLATION. Opens that ask for no data access (0, or only
// FILE_READ_ATTRIBUTES / FILE_WRITE_ATTRIBUTES) take no part in sharing.
//
// Attributes: a folder reports FILE_ATTRIBUTE_DIRECTORY; a file reports
// FILE_ATTRIBUTE_ARCHIVE, as a freshly written file does, plus
// FILE_ATTRIBUTE_READONLY when the host file has no owner write permission.
// Times are the host's file times: the last-write and last-access times can
// be set, the creation time is the host's birth time (the last-write time
// where the host does not record one) and cannot be set.
//
// 8.3 short names are not generated: cAlternateFileName is always empty, as
// on a volume where short-name generation is off. Names may not contain
// control characters or any of < > : " | ? * (ERROR_INVALID_NAME); the only
// ':' allowed is the one after a drive letter.
#pragma once

#include <filesystem>
#include <string_view>

#include "compat/win_types.h"

// Access rights of CreateFileW, besides the generic ones. GENERIC_ALL is
// read, write and delete.
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

// Share modes.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes and flags.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// File pointer.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// MoveFileExW.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Position of a synchronous ReadFile/WriteFile (Offset, OffsetHigh); the
// other members are not used.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;  // 0 for folders
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];    // the name as stored, not the pattern
  WCHAR cAlternateFileName[14];  // always empty
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

using PLARGE_INTEGER = LARGE_INTEGER*;

namespace compat {

// The host path of a Windows path: MapPath, then, when that host path does
// not exist, each component below the drive's folder is matched without
// regard to case against the entries of its folder (an exact match wins; of
// several case-insensitive matches the one first in byte order). Components
// from the first one that matches nothing are kept as given, so the result
// is also the path at which a new file or folder is created.
KP_API std::filesystem::path ResolvePath(std::u16string_view windowsPath);

}  // namespace compat

extern "C" {

// Opens or creates a file. Returns INVALID_HANDLE_VALUE and sets the last
// error on failure: ERROR_FILE_NOT_FOUND (no such file), ERROR_PATH_NOT_FOUND
// (a folder of the path is missing, or an empty path), ERROR_FILE_EXISTS
// (CREATE_NEW on an existing file), ERROR_ACCESS_DENIED (a folder, or write
// access to / truncation of a read-only file), ERROR_SHARING_VIOLATION,
// ERROR_INVALID_NAME, ERROR_INVALID_PARAMETER (unknown disposition). On
// success the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or
// OPEN_ALWAYS found the file, otherwise ERROR_SUCCESS. A new file created
// with FILE_ATTRIBUTE_READONLY is read-only for later opens (this handle may
// still write). FILE_FLAG_DELETE_ON_CLOSE deletes the file when the handle
// is closed. A new file whose `security` carries an owner-only descriptor
// (compat/sddl.h) is readable and writable by its owner alone; any other
// descriptor, and `templateFile`, are ignored. The handle is closed with
// CloseHandle.
KP_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to `count` bytes at the file pointer (or at the position of
// `overlapped`) and moves the pointer past them. At the end of the file it
// succeeds with 0 bytes read. ERROR_ACCESS_DENIED without read access,
// ERROR_INVALID_HANDLE for a handle that is not a file.
KP_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
// Writes `count` bytes at the file pointer (or at the position of
// `overlapped`), extending the file as needed. ERROR_ACCESS_DENIED without
// write access, ERROR_DISK_FULL when the host has no room; `*written` then
// holds what was written.
KP_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);

// Moves the file pointer. Without `distanceHigh` the distance is a signed
// 32-bit value and the new position must fit in 32 bits; with it, the
// distance is the signed 64-bit value high:low and `*distanceHigh` receives
// the high half of the new position. Returns the low half of the new
// position, or INVALID_SET_FILE_POINTER with ERROR_NEGATIVE_SEEK (before the
// start) or ERROR_INVALID_PARAMETER; when a successful result is
// 0xFFFFFFFF the last error is NO_ERROR. The pointer may be set past the end.
KP_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// Size of the file: the low half, the high half in `*high` when given.
// INVALID_FILE_SIZE with the last error on failure (NO_ERROR when a
// successful low half is 0xFFFFFFFF).
KP_API DWORD GetFileSize(HANDLE file, LPDWORD high);
// Cuts or extends the file at the file pointer (needs write access).
KP_API BOOL SetEndOfFile(HANDLE file);
// File times as FILETIME (UTC, 100 ns since 1601). Each pointer may be null.
KP_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// Sets the last-access and last-write times (needs write access or
// FILE_WRITE_ATTRIBUTES). A null pointer or a zero time leaves a time as it
// is; the creation time is not settable and ignored. A time set here stays
// when the handle writes to the file later, as on Windows.
KP_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Enumerates the entries of a folder that match the last component of
// `pattern`: "*" any run of characters, "?" one character, compared without
// regard to case, with the DOS rules Windows applies: "?" also matches
// nothing before a "." or at the end of the name, a "*" followed by "."
// does not run past the name's last ".", and a "." followed by "*", "?" or
// the end of the pattern also matches the end of a name without a dot (so
// "*." finds names without an extension, "*.*" finds everything). Folders
// are included; the entries "." and ".." of every folder but a drive's root
// come first, then the others ordered by their upper-case names. A last
// component without wildcards finds that one entry (a folder too). Fails
// with ERROR_FILE_NOT_FOUND when nothing matches or the pattern ends in a
// separator, ERROR_PATH_NOT_FOUND when the folder is missing. The handle is
// closed with FindClose.
KP_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
KP_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
KP_API BOOL FindClose(HANDLE find);

// Attributes of a file or folder; INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing.
KP_API DWORD GetFileAttributesW(LPCWSTR path);
// Only FILE_ATTRIBUTE_READONLY of a file has an effect (it clears or sets
// the host's write permissions); other bits are accepted and ignored.
KP_API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// Deletes a file. ERROR_ACCESS_DENIED for a folder or a read-only file,
// ERROR_SHARING_VIOLATION while a handle that does not share delete is open.
KP_API BOOL DeleteFileW(LPCWSTR path);
// Creates one folder: ERROR_ALREADY_EXISTS when the name exists,
// ERROR_PATH_NOT_FOUND when its parent folder is missing.
KP_API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// Renames a file or folder. An existing target is replaced only with
// MOVEFILE_REPLACE_EXISTING and only when it is a file that is neither
// read-only (ERROR_ACCESS_DENIED) nor open without delete sharing;
// otherwise ERROR_ALREADY_EXISTS. A target that names the source in other
// case changes the case of the name. Across host file systems a file is
// copied and deleted when MOVEFILE_COPY_ALLOWED is given.
KP_API BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

// Folder texts, with the Win32 length protocol: when `size` (in characters)
// holds the text and its NUL, the text is copied and its length without the
// NUL returned; otherwise the buffer is left alone and the size needed with
// the NUL returned. The temporary path ends in "\".
KP_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
KP_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
KP_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
KP_API UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
KP_API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
// Makes `path` (a drive path, or one relative to the current directory,
// made canonical as PathCombineW of compat/shlwapi.h does) the current
// directory, kept without a final "\" except at a drive's root. FALSE with
// ERROR_INVALID_PARAMETER for a null or empty path, ERROR_FILE_NOT_FOUND
// when no folder of that path exists, ERROR_DIRECTORY when it names a file,
// ERROR_NOT_SUPPORTED for a UNC path.
KP_API BOOL SetCurrentDirectoryW(LPCWSTR path);

// Makes a temporary file name "<path>\<prefix><hex>.TMP" in `buffer`
// (MAX_PATH characters), the prefix cut to its first 3 characters and the
// number in upper-case hexadecimal without leading zeros. With `unique` 0 a
// number (low 16 bits, never 0) not yet used in the folder is chosen and the
// empty file is created; otherwise the low 16 bits of `unique` are used and
// nothing is created or checked. Returns the number, 0 on failure
// (ERROR_DIRECTORY for a missing folder, ERROR_BUFFER_OVERFLOW for a name
// longer than MAX_PATH - 1, ERROR_FILE_EXISTS when every number is taken).
KP_API UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer);

// The short (8.3) form of the path of an existing file or folder. No short
// names are made here, so it is the path as given, with the length protocol
// of the folder texts above (`shortPath` may be `longPath`). 0 with
// ERROR_INVALID_PARAMETER for a null or empty path, ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when nothing is there.
KP_API DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);

// Shell folders of SHGetFolderPathW.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
// Flags of SHGetFolderPathW.
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// The path of a shell folder, without a trailing "\", in `path` (MAX_PATH
// characters). Known folders: CSIDL_LOCAL_APPDATA (the current user's
// System::localAppDataPath()), CSIDL_PERSONAL (System::personalPath()) and
// CSIDL_COMMON_DOCUMENTS (System::commonDocumentsPath()). With
// CSIDL_FLAG_CREATE a missing folder is created with its parents. S_OK when
// the folder exists (or was created); S_FALSE, with the path filled in,
// when it does not exist; E_INVALIDARG for another folder or a null `path`;
// E_FAIL when the folder is unavailable (an empty path) or cannot be
// created, `path` then empty. `hwnd`, `token` and `flags` are ignored.
KP_API HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path);
}
