// INI files ("private profiles"): the section reader.
//
// The file is read as 8-bit text in the ANSI code page. Rules:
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
// The same with UTF-16 names and entries (the file's text converted from the
// ANSI code page).
KP_API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// One value, with the same line rules. Keys compare without regard to case;
// in the first section of that name the first entry of the key wins (a line
// without "=" is a key with an empty value). A value enclosed in a matching
// pair of quotes (" or ') loses them. Without the file, the section or the
// key, `lpDefault` (null: "") is copied with its trailing blanks dropped.
// Returns the characters copied without the NUL; a text that does not fit is
// cut to nSize - 1 characters and nSize - 1 returned. nSize 0 copies nothing.
// A null `lpKeyName` gives the section's keys and a null `lpAppName` the
// file's section names, as a double-NUL list (cut as in
// GetPrivateProfileSectionA, returning nSize - 2).
KP_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

}  // extern "C"
