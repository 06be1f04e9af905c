// Version resources of modules: GetFileVersionInfoSizeW,
// GetFileVersionInfoW and VerQueryValueW over the bytes of a module's
// RT_VERSION resource (name 1), and the reader of those bytes.
//
// A version block is a tree of nodes, each
//   WORD wLength        bytes of the node, children included
//   WORD wValueLength   bytes of the value, or UTF-16 units for a text
//   WORD wType          1: the value is text, 0: bytes
//   WCHAR szKey[]       the key, NUL-terminated
//   padding to a DWORD boundary (counted from the block's first byte)
//   the value, padding to a DWORD boundary, then the children
// The root's key is "VS_VERSION_INFO" and its value a VS_FIXEDFILEINFO;
// its children "StringFileInfo" (tables named by language and code page in
// eight hexadecimal digits, holding text values) and "VarFileInfo" (the
// value "Translation": language and code-page WORD pairs).
//
// The bytes come from outside (module files): a block that breaks a rule
// (a node shorter than its header or longer than its parent, a key without
// its NUL, a value past its node, a text value without a NUL) is refused
// whole, and no answer ever points outside the block.
#pragma once

#include <cstddef>
#include <string>

#include "compat/win_types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

extern "C" {
// The size of the version resource of the module file `fileName` (a path
// LoadLibraryExW accepts; loaded as a data file and freed again); 0 with
// ERROR_RESOURCE_TYPE_NOT_FOUND (or the load's error) when it has none and
// ERROR_INVALID_DATA when its bytes are malformed. `handle` (may be null)
// becomes 0.
KP_API DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the version resource into `data` (`length` bytes): FALSE with
// ERROR_INSUFFICIENT_BUFFER when it does not fit, or as
// GetFileVersionInfoSizeW when there is none.
KP_API BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// The value at `subBlock` of the version block `block`: "\" answers the
// VS_FIXEDFILEINFO (length 52), "\VarFileInfo\Translation" the
// translation bytes (length in bytes), "\StringFileInfo\<table>\<name>"
// the NUL-terminated text (length in UTF-16 units, the NUL included; an
// empty value points at a NUL inside the block, length 0). Keys compare
// without ASCII case. FALSE with ERROR_INVALID_DATA for a malformed block,
// ERROR_RESOURCE_TYPE_NOT_FOUND for a path the block does not hold (also
// "\" when the root's value is not a VS_FIXEDFILEINFO), and
// ERROR_INVALID_PARAMETER for a null argument. The block's size is read
// from its root node.
KP_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
}

namespace compat {

// Checks the version block `data` of `size` bytes: true when its root node
// fits in `size` and every node follows the rules above; otherwise false
// with "offset N: what" in `error`.
KP_API bool CheckVersionBlock(const BYTE* data, size_t size, std::string& error);

// VerQueryValueW over a block of known size (`size` bounds the root node
// too): the value's offset from `data` and its length as VerQueryValueW
// gives it; `text` (may be null) tells whether the value is text (its
// length in UTF-16 units). False with `error` ("offset N: ..." or "not
// found: <path>").
KP_API bool FindVersionValue(const BYTE* data, size_t size, const std::u16string& path, size_t& offset,
                             UINT& length, std::string& error, bool* text = nullptr);

}  // namespace compat
