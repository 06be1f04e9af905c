// The register of the job's temporary files in the registry, so that a
// document deletes what an earlier one left behind (a spool file of a job
// whose spooler stopped, a file still in use when its job ended).
//
// One key per file: HKEY_LOCAL_MACHINE, <registry base>"TempFile\", then the
// file's full path with every backslash turned into a slash (one key name).
// Its default value (REG_SZ) is the local time of the registration,
// "[YYYY,MM/DD,hh:mm:ss]", stored with its NUL.
//
// The registry base is process-wide: "Software\Kesto Palvane\KP QWL
// Printer Driver\" until a document start replaces it with the driver's own
// registry path ("Software\" + *RegSubKey: + "\"). Every document start
// overwrites it; it is read and written under one lock.
//
// Whoever can write those keys could name any file; the clean-up therefore
// deletes only files that this plug-in makes: a name of the temporary-file
// form ("KPP", one to four hexadecimal digits, ".TMP") directly in one of the
// folders temporary files are made in (the temporary folder, the Windows
// directory, the system directory). A key naming anything else is removed
// and its file left alone.
#pragma once

#include <string>

#include "compat/win_types.h"

namespace render {

// The registry base of the process (with its trailing backslash).
inline constexpr WCHAR kBuiltInRegistryBase[] = u"Software\\Kesto Palvane\\KP QWL Printer Driver\\";
std::u16string TempFileRegistryBase();
// Replaces the registry base (a trailing backslash is added when missing);
// null or empty puts the built-in one back.
void SetTempFileRegistryBase(const WCHAR* base);

// The sub key below the registry base under which the files are listed.
inline constexpr WCHAR kTempFileKey[] = u"TempFile\\";

// Every backslash of `path` becomes a slash, in place. Nothing for null.
void EncodeTempFileKeyName(WCHAR* path);

// Registers `path` (RegCreateKeyW, RegSetValueW of the default value with
// the local time). -1 for a null path or when the key cannot be made or its
// value set; callers go on without the entry.
int RegisterTempFile(LPCWSTR path);
// Removes the entry of `path` (RegDeleteKeyW). -1 for a null path or when
// the key cannot be deleted (a missing key among them).
int UnregisterTempFile(LPCWSTR path);

// True when `path` is one of this plug-in's temporary files by its place
// and name (see the file comment).
bool IsOwnTempFilePath(const std::u16string& path);

// The clean-up of the entries of earlier documents, key by key from index
// 0: an entry whose file is not this plug-in's is removed (its file left
// alone); an own file that cannot be opened (it no longer exists) loses
// its entry; one that opens is deleted with its entry, and one whose delete
// fails (in use) keeps both and the walk moves to the next index. After a
// removal the walk starts again at index 0, as the key list changed. 0 at
// the end of the list, and when there is no list (nothing was registered);
// -1 when the list cannot be opened, a name cannot be
// read (the list is then closed) or an entry cannot be removed.
int DeleteStaleTempFiles();

}  // namespace render
