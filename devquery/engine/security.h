// The SNMP engine's security entry points (user-based security: HMAC-MD5-96
// and HMAC-SHA-96 authentication, DES and AES-128 privacy, key derivation
// from pass phrases) over the CryptoAPI routines of capi_context.h. Each
// holds EngineLock for its whole work, from before the protocol is
// recognised to its return, and fails (-1) when the lock does not exist.
//
// These are this library's own routines: they live in NPmcEngine, so they
// never collide with the C functions of the same names in Net-SNMP.
#pragma once

#include <cstddef>

#include "compat/win_types.h"

namespace NPmcEngine {

// Sub-identifiers as Net-SNMP spells them, so its protocol arrays can be
// passed as they are.
using EngineOid = unsigned long;

// The protocol identifiers (ten sub-identifiers each).
constexpr size_t kProtocolOidLength = 10;
extern const EngineOid kHmacMd5AuthProtocol[kProtocolOidLength];  // 1.3.6.1.6.3.10.1.1.2
extern const EngineOid kHmacShaAuthProtocol[kProtocolOidLength];  // 1.3.6.1.6.3.10.1.1.3
extern const EngineOid kDesPrivProtocol[kProtocolOidLength];      // 1.3.6.1.6.3.10.1.2.2
extern const EngineOid kAesPrivProtocol[kProtocolOidLength];      // 1.3.6.1.6.3.10.1.2.4

// The length of the pass phrase stream that Ku is the digest of.
constexpr size_t kKuStreamLength = 1048576;

// *length random bytes into `buffer`. 0, or -1 when the provider fails
// (the buffer is then not to be used).
int sc_random(BYTE* buffer, size_t* length);

// HMAC of `message` with `key` by the authentication protocol (MD5 or
// SHA-1). *mac_length in/out: becomes the smaller of its value and the
// digest length, and that many bytes of the HMAC are copied to `mac`.
// 0, or -1 for another protocol or a provider failure.
int sc_generate_keyed_hash(const EngineOid* auth_protocol, size_t protocol_length, const BYTE* key,
                           size_t key_length, const BYTE* message, size_t message_length, BYTE* mac,
                           size_t* mac_length);

// The MD5 or SHA-1 digest of `data`; *digest_length in/out (a buffer
// shorter than the digest fails). 0 or -1.
int sc_hash(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* data, size_t data_length,
            BYTE* digest, size_t* digest_length);

// DES protocol: DES-CBC with the first 8 bytes of `key` and of `iv` (both at
// least 8 long); the cipher text is the plain length rounded up to 8, the
// pad bytes holding the pad count. AES protocol: AES-CFB-128 with a 16-byte
// key and IV; the cipher text is as long as the plain text.
// *cipher_length in/out: the capacity of `cipher`, then the bytes written.
// 0, or -1 for another protocol, short keys, IVs or buffer, or when no
// provider row can do it.
int sc_encrypt(const EngineOid* priv_protocol, size_t protocol_length, const BYTE* key, size_t key_length,
               const BYTE* iv, size_t iv_length, const BYTE* plain, size_t plain_length, BYTE* cipher,
               size_t* cipher_length);

// The inverse; DES cipher text must be whole blocks. The plain length is
// the cipher length (DES pad bytes stay). *plain_length in/out as above.
int sc_decrypt(const EngineOid* priv_protocol, size_t protocol_length, const BYTE* key, size_t key_length,
               const BYTE* iv, size_t iv_length, const BYTE* cipher, size_t cipher_length, BYTE* plain,
               size_t* plain_length);

// Ku (RFC 3414 A.2): the MD5 or SHA-1 digest of the pass phrase repeated to
// 1,048,576 bytes. An empty pass phrase is refused. *key_length in/out.
// 0, or -1 for another protocol, an empty pass phrase or a provider failure.
int generate_Ku(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* phrase, size_t phrase_length,
                BYTE* key, size_t* key_length);

// The key localised to an engine (RFC 3414 2.6): the digest of Ku, the
// engine id and Ku again. Ku must be the digest length. *kul_length in/out.
// 0 or -1.
int generate_kul(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* engine_id,
                 size_t engine_id_length, const BYTE* ku, size_t ku_length, BYTE* kul, size_t* kul_length);

}  // namespace NPmcEngine
