// CryptoAPI: cryptographic service providers with their key containers,
// hashes (MD5, SHA-1), block ciphers (DES, AES-128), the RSA key-exchange
// pair that wraps raw session keys, and random bytes. The digests and
// ciphers are OpenSSL's; single DES comes from OpenSSL's legacy provider,
// which is loaded explicitly into a private library context.
//
// The installed providers are a setting of the System
// (compat/testing/wincrypt.h): a test can remove a provider or take an
// algorithm away from it, and reads the log of acquire attempts.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/win_types.h"

using ALG_ID = unsigned int;
using HCRYPTPROV = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;

// Provider types.
constexpr DWORD PROV_RSA_FULL = 1;
constexpr DWORD PROV_RSA_SCHANNEL = 12;
constexpr DWORD PROV_DH_SCHANNEL = 18;
constexpr DWORD PROV_RSA_AES = 24;

// CryptAcquireContextA flags.
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;

// Algorithms.
constexpr ALG_ID CALG_MD5 = 0x8003;
constexpr ALG_ID CALG_SHA1 = 0x8004;
constexpr ALG_ID CALG_DES = 0x6601;
constexpr ALG_ID CALG_AES_128 = 0x660E;
constexpr ALG_ID CALG_RSA_KEYX = 0xA400;

// Key specifications (CryptGenKey, CryptGetUserKey).
constexpr ALG_ID AT_KEYEXCHANGE = 1;
constexpr ALG_ID AT_SIGNATURE = 2;

// Key flags.
constexpr DWORD CRYPT_EXPORTABLE = 0x00000001;

// Key parameters and cipher modes.
constexpr DWORD KP_IV = 1;
constexpr DWORD KP_MODE = 4;
constexpr DWORD KP_ALGID = 7;
constexpr DWORD CRYPT_MODE_CBC = 1;
constexpr DWORD CRYPT_MODE_ECB = 2;

// Hash parameters.
constexpr DWORD HP_ALGID = 1;
constexpr DWORD HP_HASHVAL = 2;
constexpr DWORD HP_HASHSIZE = 4;

// Provider parameters.
constexpr DWORD PP_NAME = 4;
constexpr DWORD PP_PROVTYPE = 16;

// Key blobs.
constexpr BYTE SIMPLEBLOB = 0x1;
constexpr BYTE CUR_BLOB_VERSION = 2;

// The header of a key blob (12 bytes with the algorithm of a SIMPLEBLOB's
// wrapping key after it).
struct BLOBHEADER {
  BYTE bType;
  BYTE bVersion;
  WORD reserved;
  ALG_ID aiKeyAlg;
};
static_assert(sizeof(BLOBHEADER) == 8);

// Last-error values of the providers.
constexpr DWORD NTE_BAD_UID = 0x80090001;
constexpr DWORD NTE_BAD_HASH = 0x80090002;
constexpr DWORD NTE_BAD_KEY = 0x80090003;
constexpr DWORD NTE_BAD_LEN = 0x80090004;
constexpr DWORD NTE_BAD_DATA = 0x80090005;
constexpr DWORD NTE_BAD_ALGID = 0x80090008;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
constexpr DWORD NTE_NO_KEY = 0x8009000D;
constexpr DWORD NTE_EXISTS = 0x8009000F;
constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
constexpr DWORD NTE_PROV_DLL_NOT_FOUND = 0x8009001E;
constexpr DWORD NTE_FAIL = 0x80090020;

extern "C" {

// Opens a context on the provider `szProvider` (null: the default provider
// of `dwProvType`) with the key container `szContainer` (null: the default
// container of the provider); names compare without regard to ASCII case.
// Every call is recorded in the System's log (CryptoProviders::Log). Fails
// with NTE_KEYSET_NOT_DEF when no provider has that name,
// NTE_PROV_TYPE_NOT_DEF when it is of another type or the type has no
// default provider, NTE_BAD_KEYSET when the container does not
// exist (flags 0), NTE_EXISTS when CRYPT_NEWKEYSET asks for one that
// exists. CRYPT_NEWKEYSET creates the container (empty: no key pairs);
// CRYPT_VERIFYCONTEXT opens a context without a container (no user keys);
// CRYPT_DELETEKEYSET deletes the container and returns no context.
KP_API BOOL CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider, DWORD dwProvType,
                                 DWORD dwFlags);
// Releases a context; its hashes and keys stay usable until destroyed.
KP_API BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
// PP_NAME: the provider's name, NUL-terminated; PP_PROVTYPE: its type as a
// DWORD. A null `pbData` answers the size; a short buffer ERROR_MORE_DATA.
KP_API BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
// `dwLen` random bytes from OpenSSL's generator.
KP_API BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer);

// Hashes: CALG_MD5 and CALG_SHA1 where the provider offers them (else
// NTE_BAD_ALGID); keyed hashes are not offered (hKey must be 0).
KP_API BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
// Adds data; after the value was read: NTE_BAD_HASH_STATE.
KP_API BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
// HP_HASHVAL finishes the hash and answers its value (again on later
// calls); HP_HASHSIZE and HP_ALGID answer DWORDs. A null `pbData` answers
// the size; a short buffer ERROR_MORE_DATA.
KP_API BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
KP_API BOOL CryptDestroyHash(HCRYPTHASH hHash);

// The container's key pair of `dwKeySpec`; NTE_NO_KEY when it has none.
KP_API BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
// AT_KEYEXCHANGE (or CALG_RSA_KEYX): a new RSA key pair stored in the
// context's container, where the provider offers CALG_RSA_KEYX. Session
// keys are made only by import.
KP_API BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey);
// A SIMPLEBLOB: the BLOBHEADER with the session key's algorithm, the
// wrapping algorithm CALG_RSA_KEYX (32 bits), then the session key
// encrypted with `hPubKey` (an exchange key of this stand-in, byte order
// reversed as CryptEncrypt gives it). The key's length must be the
// algorithm's (8 for DES, 16 for AES-128). A new session key is in CBC mode
// with a zero IV. The import is one private-key operation: the pair keeps
// its operation contexts from its first use, and no pair is made here.
KP_API BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                           HCRYPTKEY* phKey);
// KP_MODE (CRYPT_MODE_CBC, CRYPT_MODE_ECB) and KP_IV (the block size) of a
// session key; setting either restarts the chaining from the IV.
KP_API BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
KP_API BOOL CryptDestroyKey(HCRYPTKEY hKey);
// Session key: encrypts *pdwDataLen bytes in place, a whole number of
// blocks unless `Final`, where PKCS#5 padding is added (up to one block
// more, which `dwBufLen` must hold, else ERROR_MORE_DATA with the size).
// CBC chains from call to call until `Final`. Exchange key (only with
// `Final`): RSA PKCS#1 v1.5 of the data, the result in reversed byte order;
// a null `pbData` answers the output size in *pdwDataLen. hHash must be 0.
KP_API BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                         DWORD dwBufLen);
// The inverse for session keys: whole blocks; with `Final` the padding is
// checked and removed (NTE_BAD_DATA when wrong).
KP_API BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen);

}  // extern "C"

