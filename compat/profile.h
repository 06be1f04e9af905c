// INI files ("private profiles"): the readers, the writers and the Struct
// functions.
//
// A file that begins with the byte-order mark FF FE is UTF-16LE text (an odd
// last byte is ignored); any other file is 8-bit text in the ANSI code page.
// The writer keeps the file's encoding: it never adds or removes the mark,
// so a program that wants UTF-16 creates the file with the mark first.
// Rules:
// - a section starts at a line "[name]" (leading blanks allowed; the name is
//   what lies between "[" and the first "]", blanks around it dropped) and
//   runs to the next such line; section names compare without regard to
//   case; when a name occurs more than once the first occurrence is read;
// - lines end at LF, CR LF or CR; blanks (space, tab) around a line are
//   dropped; empty lines and lines whose first character is ";" are skipped;
// - an entry line with "=" is returned as key "=" value, blanks around the
//   key and around the value dropped; a line without "=" is returned as it
//   stands.
#pragma once

#include "compat/win_types.h"

extern "C" {

// Copies the entries of section `lpAppName` of `lpFileName` into
// `lpReturnedString` (`nSize` characters): each entry NUL-terminated, the
// list ended by one more NUL. Returns the characters copied without the
// final NUL; 0 (with a buffer holding two NULs) for a missing file, a
// missing or empty section, or a null name. When the entries do not fit,
// the list is cut so that it still ends in two NULs, and the result is
// nSize - 2. An nSize below 2 copies nothing and returns 0.
KP_API DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The same with UTF-16 names and entries (an ANSI file's text converted from
// the ANSI code page). The A form gives a UTF-16 file's entries converted to
// the ANSI code page.
KP_API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// One value, with the same line rules. Keys compare without regard to case;
// in the first section of that name the first entry of the key wins (a line
// without "=" is a key with an empty value). A value enclosed in a matching
// pair of quotes (" or ') loses them. Without the file, the section or the
// key, `lpDefault` (null: "") is copied with its trailing blanks dropped.
// Returns the characters copied without the NUL; a text that does not fit is
// cut to nSize - 1 characters and nSize - 1 returned. nSize 0 copies nothing.
// A null `lpKeyName` gives the section's keys and a null `lpAppName` the
// file's section names as GetPrivateProfileSectionNamesW lists them, as a
// double-NUL list (cut as in GetPrivateProfileSectionA, returning nSize - 2).
KP_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// The file's section names, each once (its first spelling; names compare
// without regard to case; an empty name "[]" is left out, as it would end
// the list early) in file order, as a double-NUL list in
// `lpszReturnBuffer` (`nSize` characters). Returns the characters copied
// without the final NUL; 0 with an empty list ("\0\0") for a missing file or
// one without sections. A list that does not fit is cut so that it still
// ends in two NULs, and nSize - 2 is returned. nSize 1 writes one NUL, nSize
// 0 or a null buffer nothing.
KP_API DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

// Writes `lpString` as the value of `lpKeyName` in section `lpAppName` of
// `lpFileName`, keeping every other line of the file as it is:
// - the first entry of the key in the first section of that name is
//   replaced by "key=value"; a key the section lacks is added after the
//   section's last non-blank line; a missing section is added at the end of
//   the file, and a missing file is created (its folder must exist);
// - a null `lpString` deletes every entry of the key in that section; a null
//   `lpKeyName` deletes every section of that name with all its lines;
//   deleting what is not there succeeds and leaves the file untouched.
// Text is written in the file's encoding: in a UTF-16 file as it stands, in
// any other in the ANSI code page, where a name or value that the page
// cannot represent is refused (ERROR_NO_UNICODE_TRANSLATION) rather than
// stored as "?". A new file is an ANSI file. Names and values that would read back as other lines are
// refused with ERROR_INVALID_PARAMETER: a null section name or file name, CR
// or LF anywhere, a section name with "]", a key that is empty or holds "="
// or begins with "[" or ";".
// The new content goes to a temporary file in the same folder that then
// replaces the file in one rename, so a reader sees the old or the new file,
// never a part, and a crash leaves one of the two; the file is not flushed to
// the disk (nor is it by the platform's writer). Writes of this process are
// serialised. Failures return FALSE with the last error and leave the file
// as it was: ERROR_PATH_NOT_FOUND (no such folder), ERROR_ACCESS_DENIED (a
// read-only file or folder), ERROR_DISK_FULL, ERROR_WRITE_FAULT.
KP_API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

// The Struct functions keep `uSizeStruct` bytes as one value: each byte as
// two upper-case hexadecimal digits, then a check-sum byte (the sum of the
// bytes modulo 256) written the same way; 0 bytes give "00".
// WritePrivateProfileStructW writes that text as WritePrivateProfileStringW
// does (a null `lpStruct` deletes the key; a null key is refused with
// ERROR_INVALID_PARAMETER rather than deleting the section).
KP_API BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPCVOID lpStruct, UINT uSizeStruct,
                                       LPCWSTR szFile);
// Reads the value back into `lpStruct`. FALSE, with `lpStruct` untouched,
// when the file, section or key is missing (ERROR_FILE_NOT_FOUND), when the
// value is not exactly 2 * uSizeStruct + 2 hexadecimal digits (either case)
// or its check sum does not match (ERROR_INVALID_DATA), or for a null
// section, key or buffer with a size (ERROR_INVALID_PARAMETER).
KP_API BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                     LPCWSTR szFile);

}  // extern "C"
