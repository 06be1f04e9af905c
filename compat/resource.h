// Resource modules: string tables and typed resources (bitmaps, icons,
// dialog templates, layout data, ...) that the driver package installs as
// ".dll" files beside its other files, and the functions that read them
// (FindResourceW, LoadResource, LockResource, SizeofResource, LoadStringW).
//
// A resource module is a UTF-8 text file of our own format, loaded like any
// other module (LoadLibraryW / LoadLibraryExW, by name from the driver
// directory; compat/module.h). The module loader hands every file that is
// not an ELF object to the resource-module loader of this layer, which takes
// the files whose first line begins with the word KPRESOURCE. A file that
// begins so but breaks a rule below is refused: the load fails with
// ERROR_BAD_FORMAT (ERROR_FILE_NOT_FOUND for a missing payload file) and
// LastResourceModuleError() (compat/testing/resource.h) tells the file, the
// line and what is wrong.
//
// The format, line by line (a CR before the line feed is dropped; a UTF-8
// byte-order mark before the first line is allowed):
//
//   KPRESOURCE 1                 first line: the format and its version
//   # comment                    '#' outside a quoted string starts a
//                                comment that runs to the end of the line;
//                                blank lines are ignored
//   STRINGTABLE                  a string table: one "<id> <text>..." line
//   1000 "Paper Size"            a string, until END. Ids are 0..65535,
//   1001 "Two " "parts"          decimal or 0x hex; several texts on one
//   END                          line are joined. A text must be valid UTF-8
//                                and at most 65535 UTF-16 units long.
//   RESOURCE <type> <name> <payload>
//                                one typed resource.
//
// <type> is a symbol (CURSOR, BITMAP, ICON, MENU, DIALOG, FONT,
// ACCELERATOR, RCDATA, MESSAGETABLE, GROUP_CURSOR, GROUP_ICON, VERSION,
// HTML, MANIFEST), a number 1..65535, or a quoted custom type ("LAYOUT").
// <name> is a number 1..65535 or a quoted name. Quoted types and names are
// matched without case and may not begin with '#'. Strings go only into
// STRINGTABLE: the type STRING (6) is refused here. A (type, name) pair and
// a string id may appear once.
//
// <payload>, the bytes of the resource:
//   TEXT "..." ["..."]     the texts' bytes as written (UTF-8), joined, with
//                          no terminator
//   UTF16 "..." ["..."]    the texts as UTF-16 little-endian units, no
//                          terminator
//   HEX                    hexadecimal digit pairs on the following lines
//     00 01 0203 ff        (runs of pairs may be written together), until a
//   END                    line that holds END
//   BASE64                 standard base64 (A-Z a-z 0-9 + /, '=' only at
//     AAEC/w==             the end) on the following lines, until END
//   END
//   LINES <marker>         the following lines exactly as written, each
//     any text             followed by a line feed, until a line that is
//   <marker>               exactly the marker (no comments in between)
//   FILE "name.bmp"        the bytes of a file beside the module (a plain
//                          file name: no folder, "..", ':' or separator),
//                          found with or without case
//
// Quoted texts take the escapes \\ \" \n \r \t \0, \xHH (one byte) and
// \uXXXX (a code point of the Basic Multilingual Plane other than a
// surrogate, written as UTF-8). A module file and a payload file may hold at
// most 64 MiB.
//
// String tables are also answered in the platform's layout: FindResourceW
// with RT_STRING and the block number (id / 16 + 1) finds a block of 16
// strings, each a WORD length and that many UTF-16 units.
//
// A module's resources stay valid while the module is loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/module.h"
#include "compat/win_types.h"

// Integer resource ids in the place of a name or a type.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Standard resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

extern "C" {
// The resource `name` of `type` in `module` (each an integer id made with
// MAKEINTRESOURCEW, or a name: matched without case; "#123" means the id
// 123). Null with ERROR_RESOURCE_DATA_NOT_FOUND for a module that is not a
// resource module (null, the host program, a plug-in), with
// ERROR_RESOURCE_TYPE_NOT_FOUND when the module has nothing of that type,
// with ERROR_RESOURCE_NAME_NOT_FOUND when it has that type but not the name.
KP_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The data of a resource that FindResourceW found in the same module: a
// handle that LockResource turns into the first byte. Null with
// ERROR_INVALID_HANDLE when `resource` is not a resource of `module`.
KP_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the loaded resource (read-only); null for null.
KP_API LPVOID LockResource(HGLOBAL data);
// The size in bytes of a resource of `module`; 0 with ERROR_INVALID_HANDLE
// when `resource` is not one of its resources.
KP_API DWORD SizeofResource(HMODULE module, HRSRC resource);

// The string `id` of the module's string table.
//  - size 0: `buffer` receives, as an LPCWSTR, a read-only pointer to the
//    string inside the module (NUL-terminated here, which the platform does
//    not promise), and the result is its length;
//  - size > 0: copies at most size - 1 units and a NUL; the result is the
//    number of units copied.
// A missing or empty string, or a module without strings, gives 0 (with a
// size > 0 `buffer` then holds an empty string); the last error is
// ERROR_RESOURCE_NAME_NOT_FOUND for a missing id. A null buffer or a
// negative size gives 0 with ERROR_INVALID_PARAMETER.
KP_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
}

