/*
 * Implements hashing, HMAC, random bytes and two block ciphers on three long-lived CryptoAPI
 * contexts. The cipher routines walk a provider table until one row completes the whole buffer;
 * the provider that worked stays open and serves later calls. Each cipher call imports its raw key
 * by wrapping it with the container's own exchange key, because CryptoAPI takes no plain key bytes
 * here. The contexts are shared mutable state, so callers must hold the engine lock, whose life is
 * also managed here.
 */
#include "devquery/engine/capi_context.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "devquery/engine/key_cache.h"

namespace NPmcEngine {
namespace {

// Handles stay open between calls and are given up by a replacement, a fresh acquire or teardown.
CapiContext g_general;
CapiContext g_des;
CapiContext g_aes;

CRITICAL_SECTION g_engineLock;
// Tells whether g_engineLock is initialised; the section must not be touched while this is false.
std::atomic<bool> g_engineLockLive{false};

constexpr size_t kHmacBlock = 64;

// Zero marks an algorithm that is not supported, which capi_hash and capi_hmac use to reject it.
size_t DigestLength(ALG_ID alg) { return alg == CALG_MD5 ? 16 : alg == CALG_SHA1 ? 20 : 0; }

// Zeroes a work buffer that held key material when it goes.
struct Wiped {
  std::vector<BYTE> bytes;
  explicit Wiped(size_t n) : bytes(n, 0) {}
  ~Wiped() {
    // Writing through volatile keeps the compiler from dropping stores to memory that is about to
    // be freed.
    volatile BYTE* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  }
  BYTE* data() { return bytes.data(); }
};

// Setting the IV again also restarts the key's chaining, which lets DesBlocks drive the chain
// itself, block by block.
bool SetBlockParams(HCRYPTKEY key, const BYTE* iv) {
  const DWORD mode = CRYPT_MODE_CBC;
  return CryptSetKeyParam(key, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0) &&
         CryptSetKeyParam(key, KP_IV, iv, 0);
}

// One DES row over every block; false when a step fails.
bool DesBlocks(CapiContext& c, bool encrypt, const BYTE* in, BYTE* out, size_t length, const BYTE* iv) {
  // A local copy, so the caller's IV is not changed.
  BYTE chain[8];
  std::memcpy(chain, iv, 8);
  for (size_t at = 0; at < length; at += 8) {
    BYTE block[8];
    const size_t n = length - at < 8 ? length - at : 8;
    std::memcpy(block, in + at, n);
    // Only a short last block is padded: with 13 bytes the second block holds 5 data bytes and
    // three bytes of value 3. A length that is already a multiple of 8 gets no extra block.
    if (n < 8) std::memset(block + n, static_cast<int>(8 - n), 8 - n);
    if (!SetBlockParams(c.session_key, chain)) return false;
    DWORD len = 8;
    // The final flag is FALSE, so the provider adds and checks no padding of its own and 8 bytes
    // in must give 8 bytes out.
    const BOOL ok = encrypt ? CryptEncrypt(c.session_key, 0, FALSE, 0, block, &len, 8)
                            : CryptDecrypt(c.session_key, 0, FALSE, 0, block, &len);
    if (!ok || len != 8) return false;
    // The next IV is always the cipher block.
    std::memcpy(chain, encrypt ? block : in + at, 8);
    // Written after the chain has been saved, so decrypting with the same buffer for input and
    // output still chains from the cipher bytes.
    std::memcpy(out + at, block, 8);
  }
  return true;
}

long DesWalk(bool encrypt, const BYTE* in, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  // Encryption rounds up to whole blocks: 13 gives (13 + 7) / 8 * 8 = 16, and 16 stays 16. The
  // output buffer must have that room.
  const size_t written = encrypt ? (length + 7) / 8 * 8 : length;
  for (const CapiProviderRow* row = CapiProviderTable; row->type != 0; ++row) {
    if (!row->des) continue;
    // When the context is already acquired this returns at once, whatever the row names, so the
    // provider that worked last time is used again.
    if (!g_des.acquire(row->name, row->type)) continue;
    if (!g_des.import_raw_key(CALG_DES, key, 8) || !DesBlocks(g_des, encrypt, in, out, length, iv)) {
      // Without clearing the flag, acquire would keep answering with the failed provider and the
      // remaining rows would never be opened. The next row starts again from the first block.
      g_des.acquired = 0;
      continue;
    }
    return static_cast<long>(written);
  }
  return -1;
}

// One AES row over every segment; false when a step fails.
bool AesSegments(const CapiProviderRow& row, bool encrypt, const BYTE* in, BYTE* out, size_t length, const BYTE* key,
                 const BYTE* iv) {
  BYTE feedback[16];
  std::memcpy(feedback, iv, 16);
  // CFB only ever encrypts the feedback block and XORs the result with the data, so both
  // directions call CryptEncrypt. The key is imported anew for each segment to get rid of the
  // chaining state left by the previous one.
  for (size_t at = 0; at < length; at += 16) {
    const size_t n = length - at < 16 ? length - at : 16;
    if (!g_aes.acquire(row.name, row.type) || !g_aes.import_raw_key(CALG_AES_128, key, 16)) return false;
    // A freshly imported key encrypts its first block without chaining.
    BYTE stream[16];
    std::memcpy(stream, feedback, 16);
    DWORD len = 16;
    if (!CryptEncrypt(g_aes.session_key, 0, FALSE, 0, stream, &len, 16) || len != 16) return false;
    for (size_t i = 0; i < n; ++i) {
      // The cipher byte is the feedback in both directions. It is taken before the output byte is
      // written, so sharing one buffer for input and output does not disturb it.
      const BYTE c = encrypt ? static_cast<BYTE>(in[at + i] ^ stream[i]) : in[at + i];
      out[at + i] = static_cast<BYTE>(in[at + i] ^ stream[i]);
      feedback[i] = c;
    }
  }
  return true;
}

// Same walk as DesWalk over the rows whose des flag is 0. The result equals the input length,
// since a short last segment simply uses fewer stream bytes.
long AesWalk(bool encrypt, const BYTE* in, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  for (const CapiProviderRow* row = CapiProviderTable; row->type != 0; ++row) {
    if (row->des) continue;
    if (!AesSegments(*row, encrypt, in, out, length, key, iv)) {
      g_aes.acquired = 0;
      continue;
    }
    return static_cast<long>(length);
  }
  return -1;
}

}  // namespace

// Order is preference: each walk takes the rows of its own kind from top to bottom and stops at
// the type 0 row, which must stay last. The size is repeated in the header's declaration, so
// adding a row means changing both.
const CapiProviderRow CapiProviderTable[9] = {
    {1, PROV_RSA_FULL, "Microsoft Enhanced Cryptographic Provider v1.0"},
    {1, PROV_RSA_FULL, "Microsoft Base Cryptographic Provider v1.0"},
    {1, PROV_RSA_FULL, nullptr},
    {1, PROV_RSA_SCHANNEL, "Microsoft RSA SChannel Cryptographic Provider"},
    {1, PROV_RSA_SCHANNEL, nullptr},
    {1, PROV_DH_SCHANNEL, nullptr},
    {0, PROV_RSA_AES, nullptr},
    {0, PROV_RSA_AES, "Microsoft Enhanced RSA and AES Cryptographic Provider"},
    {0, 0, nullptr},
};

bool CapiContext::acquire(const char* provider_name, DWORD type) {
  if (acquired) return true;
  if (provider) {
    CryptReleaseContext(provider, 0);
    provider = 0;
  }
  BOOL ok = CryptAcquireContextA(&provider, nullptr, provider_name, type, 0);
  // The first attempt fails when the container does not exist yet; this one creates it.
  if (!ok) ok = CryptAcquireContextA(&provider, nullptr, provider_name, type, CRYPT_NEWKEYSET);
  if (!ok) provider = 0;
  acquired = ok ? 1 : 0;
  return acquired != 0;
}

bool CapiContext::import_raw_key(ALG_ID alg, const BYTE* key, DWORD length) {
  // CryptGetUserKey and CryptGenKey hand out a new handle, so the one from the previous import is
  // destroyed first.
  if (exchange_key) {
    CryptDestroyKey(exchange_key);
    exchange_key = 0;
  }
  if (!CryptGetUserKey(provider, AT_KEYEXCHANGE, &exchange_key) &&
      !CryptGenKey(provider, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &exchange_key)) {
    exchange_key = 0;
    return false;
  }
  DWORD size = 0;
  // The null buffer asks only for the encrypted size. Checking it against length guarantees that
  // the key bytes fit in the buffer, which is then encrypted in place.
  if (!CryptEncrypt(exchange_key, 0, TRUE, 0, nullptr, &size, length) || size < length) return false;
  Wiped wrapped(size);
  std::memcpy(wrapped.data(), key, length);
  DWORD data_length = length;
  if (!CryptEncrypt(exchange_key, 0, TRUE, 0, wrapped.data(), &data_length, size)) return false;

  // A SIMPLEBLOB is an 8-byte BLOBHEADER, the 4-byte id of the wrapping algorithm, then the
  // wrapped key. With 128 wrapped bytes the blob is 140 bytes long.
  Wiped blob(12 + data_length);
  BLOBHEADER header{SIMPLEBLOB, CUR_BLOB_VERSION, 0, alg};
  const ALG_ID wrap = CALG_RSA_KEYX;
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + 8, &wrap, 4);
  std::memcpy(blob.data() + 12, wrapped.data(), data_length);
  if (session_key) {
    CryptDestroyKey(session_key);
    session_key = 0;
  }
  if (!CryptImportKey(provider, blob.data(), 12 + data_length, exchange_key, CRYPT_EXPORTABLE, &session_key)) {
    session_key = 0;
    return false;
  }
  return true;
}

// Keys and hash go before the provider they were created on. Zeroing the handles makes a second
// call harmless and lets the next acquire start afresh.
void CapiContext::teardown() {
  if (exchange_key) CryptDestroyKey(exchange_key);
  if (session_key) CryptDestroyKey(session_key);
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  exchange_key = session_key = 0;
  hash = 0;
  provider = 0;
  acquired = 0;
}

CapiContext& capi_general() { return g_general; }
CapiContext& capi_des() { return g_des; }
CapiContext& capi_aes() { return g_aes; }

void capi_teardown_all() {
  g_aes.teardown();
  g_des.teardown();
  g_general.teardown();
  key_cache_wipe();
}

// The section is initialised before the flag is raised, so a thread that sees the flag finds a
// usable lock. A repeated call does nothing.
void EngineLock::create() {
  if (g_engineLockLive.load()) return;
  InitializeCriticalSection(&g_engineLock);
  g_engineLockLive.store(true);
}

void EngineLock::destroy() {
  // The exchange lets just one caller delete the section and makes later enter calls fail.
  if (!g_engineLockLive.exchange(false)) return;
  DeleteCriticalSection(&g_engineLock);
}

bool EngineLock::exists() { return g_engineLockLive.load(); }

bool EngineLock::enter() {
  if (!g_engineLockLive.load()) return false;
  EnterCriticalSection(&g_engineLock);
  return true;
}

// Does not look at the flag, so it may be called only after enter returned true.
void EngineLock::leave() { LeaveCriticalSection(&g_engineLock); }

CRITICAL_SECTION* EngineLock::raw() { return g_engineLockLive.load() ? &g_engineLock : nullptr; }

int capi_random(BYTE* buffer, size_t length) {
  // CryptGenRandom takes a 32-bit length, so a larger request is refused instead of being cut
  // short.
  if (!buffer || length > 0xFFFFFFFFu) return 0;
  if (!g_general.acquire(nullptr, PROV_RSA_FULL)) return 0;
  return CryptGenRandom(g_general.provider, static_cast<DWORD>(length), buffer) ? 1 : 0;
}

int capi_hash(ALG_ID alg, const BYTE* data, size_t length, BYTE* digest, size_t* digest_length) {
  if ((!data && length) || length > 0xFFFFFFFFu || DigestLength(alg) == 0) return 0;
  if (!g_general.acquire(nullptr, PROV_RSA_FULL)) return 0;
  // The hash object of the previous call is kept until the next one or teardown, and is dropped
  // here so its handle does not leak.
  if (g_general.hash) {
    CryptDestroyHash(g_general.hash);
    g_general.hash = 0;
  }
  if (!CryptCreateHash(g_general.provider, alg, 0, 0, &g_general.hash)) {
    g_general.hash = 0;
    return 0;
  }
  if (!CryptHashData(g_general.hash, data, static_cast<DWORD>(length), 0)) return 0;
  if (digest) {
    if (!digest_length) return 0;
    // On input n is the room in the buffer, and the provider fails when the digest does not fit.
    // The caller's length is updated only after success.
    DWORD n = *digest_length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(*digest_length);
    if (!CryptGetHashParam(g_general.hash, HP_HASHVAL, digest, &n, 0)) return 0;
    *digest_length = n;
  }
  return 1;
}

int capi_hash_repeated(ALG_ID alg, size_t total, const BYTE* phrase, size_t phrase_length, BYTE* key,
                       size_t* key_length) {
  if (!phrase || phrase_length == 0 || total == 0) return 0;
  Wiped buffer(total);
  BYTE* b = buffer.data();
  size_t filled = phrase_length < total ? phrase_length : total;
  std::memcpy(b, phrase, filled);
  // Doubles the filled part instead of copying phrase by phrase. With a 5-byte phrase and total 12
  // it grows from 5 to 10, and the last 2 bytes come from the start. That is correct because the
  // filled part is a whole number of phrases whenever something is left to fill. A phrase longer
  // than total is cut to total.
  while (filled * 2 <= total) {
    std::memcpy(b + filled, b, filled);
    filled *= 2;
  }
  if (filled < total) std::memcpy(b + filled, b, total - filled);
  return capi_hash(alg, b, total, key, key_length);
}

int capi_hmac(ALG_ID alg, const BYTE* key, size_t key_length, const BYTE* message, size_t message_length, BYTE* out,
              size_t* out_length) {
  const size_t digest = DigestLength(alg);
  if (digest == 0 || !out || !out_length || *out_length < digest || (!key && key_length) ||
      (!message && message_length))
    return 0;
  // Starts zeroed, which supplies the padding HMAC needs for keys shorter than the block. Keys
  // over 64 bytes are replaced by their digest; one of exactly 64 is used as it is.
  Wiped block(kHmacBlock);
  if (key_length > kHmacBlock) {
    size_t n = digest;
    if (!capi_hash(alg, key, key_length, block.data(), &n)) return 0;
  } else if (key_length) {
    std::memcpy(block.data(), key, key_length);
  }
  // One buffer serves both passes, so it is sized for the larger. With MD5 and a 5-byte message it
  // has 80 bytes: the inner pass hashes 69 of them, the outer all 80.
  Wiped work(kHmacBlock + (message_length > digest ? message_length : digest));
  for (size_t i = 0; i < kHmacBlock; ++i) work.data()[i] = block.data()[i] ^ 0x36;
  if (message_length) std::memcpy(work.data() + kHmacBlock, message, message_length);
  size_t n = *out_length;
  if (!capi_hash(alg, work.data(), kHmacBlock + message_length, out, &n)) return 0;
  for (size_t i = 0; i < kHmacBlock; ++i) work.data()[i] = block.data()[i] ^ 0x5C;
  // The inner digest is parked in out until the outer pass overwrites it, so out holds no valid
  // HMAC when the outer hash fails.
  std::memcpy(work.data() + kHmacBlock, out, digest);
  n = *out_length;
  if (!capi_hash(alg, work.data(), kHmacBlock + digest, out, &n)) return 0;
  *out_length = digest;
  return 1;
}

long capi_des_cbc_encrypt(const BYTE* plain, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  return DesWalk(true, plain, out, length, key, iv);
}

long capi_des_cbc_decrypt(const BYTE* cipher, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  // Rejected up front, because DesBlocks would otherwise pad a partial cipher block and decrypt
  // it.
  if (length % 8 != 0) return -1;
  return DesWalk(false, cipher, out, length, key, iv);
}

long capi_aes_cfb_encrypt(const BYTE* plain, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  return AesWalk(true, plain, out, length, key, iv);
}

long capi_aes_cfb_decrypt(const BYTE* cipher, BYTE* out, size_t length, const BYTE* key, const BYTE* iv) {
  return AesWalk(false, cipher, out, length, key, iv);
}

}  // namespace NPmcEngine
