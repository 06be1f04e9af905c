// Data protection: CryptProtectData and CryptUnprotectData of the stand-in
// system. A protected blob can be read back only on the same System (machine
// scope) or by the same user of it (user scope, the default); any change to
// a protected blob makes it unreadable.
//
// Keys: one 256-bit key per System for the machine scope, kept in the file
// "C:\Windows\System32\Microsoft\Protect\S-1-5-18\kpdp-machine.key", and one
// per user in the file "kpdp-user.key" of the folder
// "C:\Users\<user>\AppData\Roaming\Microsoft\Protect" (paths of the System, so below its root folder). A key file
// holds the 32 raw key bytes; it is made with random bytes on first use
// (owner-only permissions on the host) and never rewritten.
//
// Blob layout (all that CryptProtectData answers, little-endian):
//   0   4  magic "KPDP"
//   4   1  version 1
//   5   1  scope: 0 user, 1 machine (CRYPTPROTECT_LOCAL_MACHINE)
//   6   2  reserved, 0
//   8   4  byte length D of the description (UTF-16, without NUL)
//   12  12 random nonce
//   24  D  the description's UTF-16 units
//   24+D N ciphertext of the data (AES-256-GCM, as long as the data)
//   ..  16 GCM tag
// The first 24 + D bytes and the optional entropy are authenticated as
// associated data; the key of the blob's scope decrypts it.
#pragma once

#include "compat/win_types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;
using CRYPT_INTEGER_BLOB = DATA_BLOB;

// Prompting is not supported; the argument is accepted and ignored.
struct CRYPTPROTECT_PROMPTSTRUCT;

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;
constexpr DWORD CRYPTPROTECT_AUDIT = 0x10;

extern "C" {

// Protects the `pDataIn` bytes (cbData may be 0) with the key of the scope
// that `dwFlags` selects (CRYPTPROTECT_LOCAL_MACHINE: machine, else the
// current user) and answers a new blob in `pDataOut`, whose pbData the
// caller frees with LocalFree. `szDataDescr` (may be null) is kept readable
// in the blob; `pOptionalEntropy` (may be null or empty) must be given again
// to unprotect. FALSE with ERROR_INVALID_PARAMETER for a null pDataIn or
// pDataOut (or data bytes missing), ERROR_NOT_ENOUGH_MEMORY when the blob
// cannot be allocated, ERROR_GEN_FAILURE when the key can be neither read
// nor made; the output is then left as it was.
KP_API BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                             PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                             DATA_BLOB* pDataOut);

// The reverse: the data of a blob of CryptProtectData in a new `pDataOut`
// (freed with LocalFree), and, when `ppszDataDescr` is given, its
// description as a new NUL-terminated text (also freed with LocalFree). The
// scope is the blob's own; `dwFlags` is not consulted. FALSE with
// ERROR_INVALID_PARAMETER for null arguments, ERROR_INVALID_DATA for a blob
// that is malformed, was changed, needs another entropy, or was made by
// another machine or user; nothing is answered then.
KP_API BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                               PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                               DATA_BLOB* pDataOut);

}  // extern "C"
