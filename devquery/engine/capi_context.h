// The SNMP engine's security primitives over CryptoAPI: three process-wide
// provider contexts (general, DES, AES), the provider rows the ciphers walk,
// the raw-key import through the key-exchange key, and the hash, HMAC,
// DES-CBC and AES-CFB-128 routines. The routines are not locked: the entry
// points of security.h call them under EngineLock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/sync.h"
#include "compat/win_types.h"
#include "compat/wincrypt.h"

namespace NPmcEngine {

// One provider context with the objects it holds. Handles are 0 when none.
struct CapiContext {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  HCRYPTKEY exchange_key = 0;
  HCRYPTKEY session_key = 0;
  int32_t acquired = 0;

  // Done when acquired; else releases any old provider and opens
  // `provider_name` (null: the type's default) of `type` on the default
  // container, creating the container when it does not exist. The result
  // becomes the acquired flag.
  bool acquire(const char* provider_name, DWORD type);
  // Makes `key` (`length` bytes) the session key of algorithm `alg`: the
  // bytes are wrapped with the container's key-exchange key (made when the
  // container has none) and imported as a SIMPLEBLOB.
  bool import_raw_key(ALG_ID alg, const BYTE* key, DWORD length);
  // Exchange key, session key and hash destroyed, provider released, every
  // handle and the flag zeroed.
  void teardown();
};

// The general (random bytes, hashes), DES and AES contexts.
CapiContext& capi_general();
CapiContext& capi_des();
CapiContext& capi_aes();
// Tears the AES, DES and general contexts down, in that order, then wipes
// the keys derived from pass phrases (key_cache.h) (the library's unload;
// tests use it to start from fresh contexts).
void capi_teardown_all();

// The provider rows of the ciphers, ended by a row of type 0.
struct CapiProviderRow {
  int32_t des;        // 1: a DES row, 0: an AES row
  DWORD type;
  const char* name;   // null: the type's default provider
};
extern const CapiProviderRow CapiProviderTable[9];

// The process-wide engine lock: created and deleted by the library's
// start-up (start-up object 10). Entry points that find it missing fail.
class EngineLock {
 public:
  static void create();
  static void destroy();
  static bool exists();
  // Enters the lock; false (nothing entered) when it does not exist.
  static bool enter();
  static void leave();
  // The lock itself, for tests that hold it from outside.
  static CRITICAL_SECTION* raw();
};

// Holds EngineLock for a scope; ok() false when the lock does not exist.
class EngineLockGuard {
 public:
  EngineLockGuard() : held_(EngineLock::enter()) {}
  ~EngineLockGuard() {
    if (held_) EngineLock::leave();
  }
  EngineLockGuard(const EngineLockGuard&) = delete;
  EngineLockGuard& operator=(const EngineLockGuard&) = delete;
  bool ok() const { return held_; }

 private:
  bool held_;
};

// Random bytes from the general context. 1, or 0 on a provider failure.
int capi_random(BYTE* buffer, size_t length);
// MD5 (CALG_MD5) or SHA-1 (CALG_SHA1) of `data` on the general context;
// the digest goes to `digest` when given, *digest_length in/out (a short
// buffer fails). 1 or 0.
int capi_hash(ALG_ID alg, const BYTE* data, size_t length, BYTE* digest, size_t* digest_length);
// The hash of `phrase` (`phrase_length` bytes, not 0) repeated to `total`
// bytes. 1 or 0.
int capi_hash_repeated(ALG_ID alg, size_t total, const BYTE* phrase, size_t phrase_length, BYTE* key,
                       size_t* key_length);
// HMAC (RFC 2104, block 64) with MD5 or SHA-1; *out_length in/out, becomes
// the digest length. 1 or 0.
int capi_hmac(ALG_ID alg, const BYTE* key, size_t key_length, const BYTE* message, size_t message_length, BYTE* out,
              size_t* out_length);
// DES-CBC with an 8-byte key and IV over `length` bytes; the last block is
// padded with bytes whose value is the pad count, so `out` receives the
// length rounded up to 8. The bytes written, or -1 when no DES row works.
long capi_des_cbc_encrypt(const BYTE* plain, BYTE* out, size_t length, const BYTE* key, const BYTE* iv);
// The inverse over whole 8-byte blocks (`length` a multiple of 8).
long capi_des_cbc_decrypt(const BYTE* cipher, BYTE* out, size_t length, const BYTE* key, const BYTE* iv);
// AES-CFB-128 with a 16-byte key and IV; `out` receives `length` bytes.
// The bytes written, or -1 when no AES row works.
long capi_aes_cfb_encrypt(const BYTE* plain, BYTE* out, size_t length, const BYTE* key, const BYTE* iv);
long capi_aes_cfb_decrypt(const BYTE* cipher, BYTE* out, size_t length, const BYTE* key, const BYTE* iv);

}  // namespace NPmcEngine
