// The stand-in registry: the Win32 registry functions over the hives of the
// current System (compat/testing/system.h), each hive a compat::ValueTree.
//
// Hives. HKEY_LOCAL_MACHINE is one tree. HKEY_USERS is another, with one sub
// key per user name; HKEY_CURRENT_USER is HKEY_USERS\<System::userName()>,
// looked up (and created when missing) at each call made through the
// predefined handle, so changing the user name switches HKCU. HKEY_CLASSES_ROOT
// is HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Opened as KEY_WOW64_32KEY from
// HKEY_LOCAL_MACHINE, a path that begins with "SOFTWARE\" goes to
// "SOFTWARE\WOW6432Node\" (the 32-bit view), as on a 64-bit system.
//
// Names. Key and value names compare without regard to case; a key's name
// keeps the spelling of its creation. A key path is names separated by "\";
// one trailing "\" is ignored. A path that begins with "\", holds an empty
// name or a name longer than 255 units is refused with ERROR_BAD_PATHNAME.
// Sub keys enumerate in the order of their upper-cased names (as the
// platform's sorted sub key lists do); values in their order of creation.
//
// Handles. An opened key is a handle of the kernel-object table bound to its
// key node, whatever happens to the path it was opened by; after its key is
// deleted (through any handle) every call on it fails with ERROR_KEY_DELETED
// (RegCloseKey still closes it). A handle carries the rights
// it was opened with (GENERIC_* rights are mapped to KEY_*; MAXIMUM_ALLOWED
// gives KEY_ALL_ACCESS); reading values and RegQueryInfoKeyW need
// KEY_QUERY_VALUE, writing and deleting values KEY_SET_VALUE, creating a new
// sub key KEY_CREATE_SUB_KEY, enumerating sub keys KEY_ENUMERATE_SUB_KEYS,
// else ERROR_ACCESS_DENIED. Deleting a sub key needs no right on the parent
// handle (the platform checks the deleted key's own security, which is not
// modelled here). The predefined handles have every right. In a hive that
// Registry::SetReadOnly() (compat/testing/registry.h) made read-only,
// opening or creating a key with any write right (MAXIMUM_ALLOWED then gives
// KEY_READ), and every change through any handle, fails with
// ERROR_ACCESS_DENIED.
//
// Values are stored as given: RegSetValueExW keeps exactly cbData bytes (a
// REG_SZ that the caller wrote without its NUL is stored without one), and
// RegQueryValueExW returns them unchanged. RegGetValueW is the reader that
// guarantees termination. The "A" functions store text types in UTF-16,
// converted from the system's ANSI code page, and convert back when reading.
//
// Last-write times are not kept: RegQueryInfoKeyW and RegEnumKeyExW report a
// zero FILETIME. REG_OPTION_VOLATILE is accepted and changes nothing. Classes
// are not kept (reported as "").
//
// Every function may be called from any thread; each call is atomic against
// the others on the same System.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compat/value_tree.h"
#include "compat/win_types.h"

// ---------------------------------------------------------------------------
// Constants.

// The predefined keys. The values are the platform's (sign-extended on a
// 64-bit build); they never name an entry of the handle table.
#define KP_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(v))))
#define HKEY_CLASSES_ROOT KP_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER KP_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE KP_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS KP_PREDEFINED_HKEY(0x80000003u)

using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

// Key access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_WOW64_RES = 0x0300;
constexpr REGSAM KEY_READ =
    (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_WRITE = (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_EXECUTE = KEY_READ & ~SYNCHRONIZE;
constexpr REGSAM KEY_ALL_ACCESS = (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                   KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &
                                  ~SYNCHRONIZE;
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006 && KEY_ALL_ACCESS == 0xF003F);

// RegCreateKeyEx options and dispositions.
constexpr DWORD REG_OPTION_RESERVED = 0x0;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// RegGetValue flags: the accepted types, and how to read.
constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
constexpr DWORD RRF_RT_DWORD = RRF_RT_REG_BINARY | RRF_RT_REG_DWORD;
constexpr DWORD RRF_RT_QWORD = RRF_RT_REG_BINARY | RRF_RT_REG_QWORD;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
constexpr DWORD RRF_SUBKEY_WOW6464KEY = 0x00010000;
constexpr DWORD RRF_SUBKEY_WOW6432KEY = 0x00020000;
constexpr DWORD RRF_NOEXPAND = 0x10000000;
constexpr DWORD RRF_ZEROONFAILURE = 0x20000000;

extern "C" {

// Opens the key `lpSubKey` below `hKey` (a new handle to `hKey`'s own key when
// lpSubKey is null or ""). ulOptions is ignored. On failure *phkResult is
// null and the result is ERROR_FILE_NOT_FOUND (missing key), ERROR_BAD_PATHNAME,
// ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_ACCESS_DENIED (write rights
// in a read-only hive) or ERROR_INVALID_PARAMETER (null phkResult).
KP_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
KP_API LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens `lpSubKey` below `hKey`, creating it and every missing key on the way.
// *lpdwDisposition (optional) receives REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY. Creating needs KEY_CREATE_SUB_KEY on `hKey`;
// opening an existing key does not. lpSubKey must not be null ("" opens
// `hKey`'s own key). lpClass, dwOptions and the security attributes are
// accepted and not kept. Errors as RegOpenKeyExW (no ERROR_FILE_NOT_FOUND).
KP_API LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);

// Reads the value `lpValueName` (null or "" is the key's default value).
// *lpType (optional) receives its type whenever the value exists.
//   lpData null, lpcbData set: *lpcbData = the value's size; ERROR_SUCCESS.
//   lpData set: lpcbData must be set (else ERROR_INVALID_PARAMETER). When
//     *lpcbData is smaller than the value, nothing is copied, *lpcbData = the
//     size and the result is ERROR_MORE_DATA; otherwise the bytes are copied
//     as stored and *lpcbData = their count.
//   both null: ERROR_SUCCESS when the value exists.
// ERROR_FILE_NOT_FOUND when the value is missing. The "A" form returns names
// and text types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) in the ANSI code page;
// sizes are then those of the converted text.
KP_API LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
KP_API LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);

// Writes the value `lpValueName` (null or "": the default value) with `cbData`
// bytes of `lpData`. lpData null with cbData > 0 fails with ERROR_NOACCESS.
// A new value goes to the end of the key's value order; rewriting keeps its
// place. The "A" form converts text types from the ANSI code page (cbData
// bytes, NULs included) to UTF-16.
KP_API LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
KP_API LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);

// Reads the value `lpValue` of the key `lpSubKey` below `hkey` (null: `hkey`
// itself), accepting only the types of `dwFlags` (RRF_RT_*; else
// ERROR_UNSUPPORTED_TYPE). RRF_RT_DWORD / RRF_RT_QWORD take a REG_BINARY of
// exactly 4 / 8 bytes too (another size is ERROR_DATATYPE_MISMATCH). Text
// types are returned NUL-terminated (REG_MULTI_SZ with its final extra NUL),
// a terminator being added, and counted, when the stored value lacks one.
// Without RRF_NOEXPAND a REG_EXPAND_SZ is expanded and reported as REG_SZ;
// the variables known are SystemRoot, windir, SystemDrive, TEMP, TMP,
// USERNAME and COMPUTERNAME of the System (others stay as written), and then
// RRF_RT_REG_EXPAND_SZ alone is ERROR_INVALID_PARAMETER. Buffer rules as
// RegQueryValueExW; RRF_ZEROONFAILURE zeroes pvData on failure.
KP_API LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                            PVOID pvData, LPDWORD pcbData);

// The name of sub key `dwIndex` (sorted order, see above). *lpcchName is the
// buffer's size in units with the NUL; on success it becomes the name's length
// without it. A buffer too small: ERROR_MORE_DATA with *lpcchName unchanged.
// ERROR_NO_MORE_ITEMS past the last key. The class is "" and the time zero.
KP_API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);
KP_API LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);

// Value `dwIndex` in creation order: its name (rules of RegEnumKeyExW for
// lpValueName/lpcchValueName), type and data (rules of RegQueryValueExW for
// lpData/lpcbData; a buffer too small for the name or the data gives
// ERROR_MORE_DATA). ERROR_NO_MORE_ITEMS past the last value.
KP_API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and maxima of a key, each output optional: sub keys, the longest sub
// key name (units, without NUL), values, the longest value name (units,
// without NUL), the largest value (bytes). The class is "" (length 0), the
// security descriptor size 0, the time zero.
KP_API LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, LPFILETIME lpftLastWriteTime);

// Deletes the sub key `lpSubKey` (not null, not "") of `hKey`. A key that has
// sub keys is not deleted: ERROR_ACCESS_DENIED. ERROR_FILE_NOT_FOUND when
// missing. Handles open on the deleted key then fail with ERROR_KEY_DELETED.
KP_API LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// The shell's form: deletes `pszSubKey` (not null, not "") of `hKey` with
// everything below it; ERROR_INVALID_PARAMETER for a null or empty name,
// ERROR_FILE_NOT_FOUND when missing, ERROR_ACCESS_DENIED in a read-only
// hive. Handles open on a deleted key then fail with ERROR_KEY_DELETED.
KP_API LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey);
// Deletes a value (null or "": the default value); ERROR_FILE_NOT_FOUND when
// missing.
KP_API LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// The platform's older key functions, over the same registry.
//
// RegOpenKeyW and RegCreateKeyW open (create) `lpSubKey` below `hKey` with
// every right a key may be given (MAXIMUM_ALLOWED, as the platform opens
// them), as RegOpenKeyExW and RegCreateKeyExW do. A null or empty lpSubKey
// opens `hKey`'s own key as a new handle (the platform hands back `hKey`
// itself; a new handle can be closed like any other). Errors as the "Ex"
// forms; ERROR_INVALID_PARAMETER for a null phkResult.
KP_API LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
KP_API LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);

// Sets the default value of `lpSubKey` below `hKey` (created when missing;
// null or "": of `hKey` itself) to the text `lpData` as REG_SZ. Only
// dwType REG_SZ is taken (else ERROR_INVALID_PARAMETER), and lpData must
// be given. As on the platform, cbData is not looked at: the value stored
// is the text with its NUL ((length + 1) * 2 bytes). A sub key that cannot
// be created gives the error of RegCreateKeyExW.
KP_API LSTATUS RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD cbData);

// The name of sub key `dwIndex` (sorted order) into `lpName`, a buffer of
// `cchName` units with room for the NUL; ERROR_MORE_DATA (nothing written)
// when it does not fit, ERROR_NO_MORE_ITEMS past the last key,
// ERROR_INVALID_PARAMETER for a null buffer. Needs KEY_ENUMERATE_SUB_KEYS.
KP_API LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName);

// Closes an opened key; the predefined keys close as a no-op.
// ERROR_INVALID_HANDLE for anything else.
KP_API LSTATUS RegCloseKey(HKEY hKey);

}  // extern "C"

