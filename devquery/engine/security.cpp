/*
 * Turns protocol identifiers and raw buffers into calls on the CryptoAPI routines, and their
 * results into 0 or -1. An entry point takes the engine lock, matches the identifier against the
 * known ones, checks pointers and lengths, and then hands over to a capi_ routine. Encryption and
 * decryption share one body, so their checks stay the same in both directions. Key derivation
 * takes two calls: the Ku made from a pass phrase is the input from which generate_kul makes the
 * key for one engine.
 */
#include "devquery/engine/security.h"

#include <cstring>

#include "devquery/engine/capi_context.h"

namespace NPmcEngine {

const EngineOid kHmacMd5AuthProtocol[kProtocolOidLength] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
const EngineOid kHmacShaAuthProtocol[kProtocolOidLength] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
const EngineOid kDesPrivProtocol[kProtocolOidLength] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 2};
const EngineOid kAesPrivProtocol[kProtocolOidLength] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 4};

namespace {

// The length is compared before the bytes, so memcmp reads ten sub-identifiers from `protocol`
// only when the caller says there are ten.
bool Is(const EngineOid* protocol, size_t length, const EngineOid* known) {
  return protocol && length == kProtocolOidLength &&
         std::memcmp(protocol, known, kProtocolOidLength * sizeof(EngineOid)) == 0;
}

// MD5 is tested first; 0 for neither.
ALG_ID HashOf(const EngineOid* protocol, size_t length) {
  if (Is(protocol, length, kHmacMd5AuthProtocol)) return CALG_MD5;
  if (Is(protocol, length, kHmacShaAuthProtocol)) return CALG_SHA1;
  return 0;
}

// Everything that is not MD5 counts as 20 bytes, including 0, so callers must rule out an unknown
// algorithm first.
size_t DigestLength(ALG_ID alg) { return alg == CALG_MD5 ? 16 : 20; }

enum class Direction { Encrypt, Decrypt };

// Shared body of sc_encrypt and sc_decrypt. The key and IV lengths are minimums: longer ones are
// accepted and only the pointer goes on to the cipher routine.
int Cipher(Direction d, const EngineOid* protocol, size_t protocol_length, const BYTE* key, size_t key_length,
           const BYTE* iv, size_t iv_length, const BYTE* in, size_t in_length, BYTE* out, size_t* out_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  // A null input is accepted only together with a zero length.
  if (!key || !iv || !out || !out_length || (!in && in_length)) return -1;
  // Stays -1 when neither protocol matches, so an unknown identifier ends in the same failure
  // return as a failed cipher routine.
  long written = -1;
  if (Is(protocol, protocol_length, kDesPrivProtocol)) {
    // Encrypting rounds up to whole 8-byte blocks: 13 bytes need (13 + 7) / 8 * 8 = 16, and 8
    // bytes need just 8. Decrypting needs as much room as its input.
    const size_t needed = d == Direction::Encrypt ? (in_length + 7) / 8 * 8 : in_length;
    if (key_length < 8 || iv_length < 8 || *out_length < needed) return -1;
    written = d == Direction::Encrypt ? capi_des_cbc_encrypt(in, out, in_length, key, iv)
                                      : capi_des_cbc_decrypt(in, out, in_length, key, iv);
  } else if (Is(protocol, protocol_length, kAesPrivProtocol)) {
    if (key_length < 16 || iv_length < 16 || *out_length < in_length) return -1;
    written = d == Direction::Encrypt ? capi_aes_cfb_encrypt(in, out, in_length, key, iv)
                                      : capi_aes_cfb_decrypt(in, out, in_length, key, iv);
  }
  // *out_length is written only after success, so a failed call leaves the caller's capacity in
  // it.
  if (written < 0) return -1;
  *out_length = d == Direction::Encrypt ? static_cast<size_t>(written) : in_length;
  return 0;
}

}  // namespace

int sc_random(BYTE* buffer, size_t* length) {
  EngineLockGuard lock;
  if (!lock.ok() || !length) return -1;
  return capi_random(buffer, *length) ? 0 : -1;
}

int sc_generate_keyed_hash(const EngineOid* auth_protocol, size_t protocol_length, const BYTE* key,
                           size_t key_length, const BYTE* message, size_t message_length, BYTE* mac,
                           size_t* mac_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  const ALG_ID alg = HashOf(auth_protocol, protocol_length);
  if (alg == 0 || !mac || !mac_length) return -1;
  // The full digest goes here first, so that a caller may ask for fewer bytes than the digest has.
  BYTE work[512];
  size_t n = sizeof work;
  if (!capi_hmac(alg, key, key_length, message, message_length, work, &n)) return -1;
  // For MD5 a request for 64 becomes 16, while a request for 12 stays 12 and yields the first 12
  // bytes.
  if (*mac_length > n) *mac_length = n;
  std::memcpy(mac, work, *mac_length);
  return 0;
}

int sc_hash(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* data, size_t data_length,
            BYTE* digest, size_t* digest_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  const ALG_ID alg = HashOf(hash_protocol, protocol_length);
  if (alg == 0 || !digest || !digest_length) return -1;
  return capi_hash(alg, data, data_length, digest, digest_length) ? 0 : -1;
}

int sc_encrypt(const EngineOid* priv_protocol, size_t protocol_length, const BYTE* key, size_t key_length,
               const BYTE* iv, size_t iv_length, const BYTE* plain, size_t plain_length, BYTE* cipher,
               size_t* cipher_length) {
  return Cipher(Direction::Encrypt, priv_protocol, protocol_length, key, key_length, iv, iv_length, plain,
                plain_length, cipher, cipher_length);
}

int sc_decrypt(const EngineOid* priv_protocol, size_t protocol_length, const BYTE* key, size_t key_length,
               const BYTE* iv, size_t iv_length, const BYTE* cipher, size_t cipher_length, BYTE* plain,
               size_t* plain_length) {
  return Cipher(Direction::Decrypt, priv_protocol, protocol_length, key, key_length, iv, iv_length, cipher,
                cipher_length, plain, plain_length);
}

int generate_Ku(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* phrase, size_t phrase_length,
                BYTE* key, size_t* key_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  const ALG_ID alg = HashOf(hash_protocol, protocol_length);
  if (alg == 0 || !phrase || phrase_length == 0 || !key || !key_length) return -1;
  return capi_hash_repeated(alg, kKuStreamLength, phrase, phrase_length, key, key_length) ? 0 : -1;
}

int generate_kul(const EngineOid* hash_protocol, size_t protocol_length, const BYTE* engine_id,
                 size_t engine_id_length, const BYTE* ku, size_t ku_length, BYTE* kul, size_t* kul_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  const ALG_ID alg = HashOf(hash_protocol, protocol_length);
  // The exact length check on Ku also bounds the two copies of it made below.
  if (alg == 0 || !ku || ku_length != DigestLength(alg) || (!engine_id && engine_id_length) || !kul ||
      !kul_length)
    return -1;
  // Sized for the longest case, a SHA-1 Ku on both sides of a 32-byte engine id: 72 bytes. MD5
  // with a 12-byte id fills 16 + 12 + 16 = 44.
  BYTE buffer[20 + 32 + 20];
  if (engine_id_length > 32) return -1;  // RFC 3411: snmpEngineID is 5 to 32 octets
  std::memcpy(buffer, ku, ku_length);
  if (engine_id_length) std::memcpy(buffer + ku_length, engine_id, engine_id_length);
  std::memcpy(buffer + ku_length + engine_id_length, ku, ku_length);
  const int ok = capi_hash(alg, buffer, 2 * ku_length + engine_id_length, kul, kul_length);
  std::memset(buffer, 0, sizeof buffer);
  return ok ? 0 : -1;
}

}  // namespace NPmcEngine
