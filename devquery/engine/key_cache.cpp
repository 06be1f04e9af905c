/*
 * Answers key requests from a bounded in-memory list, so that a pass phrase is hashed into a key
 * only on a miss. cached_Ku turns the phrase into a salted digest, scans the entries for the same
 * owner and digest, and otherwise calls generate_Ku and stores what it gives. Requests with
 * unusable arguments go straight to generate_Ku, so its own error codes reach the caller. The
 * list, the salt and the counter share g_mutex, which cached_Ku takes after EngineLock.
 */
#include "devquery/engine/key_cache.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "devquery/engine/capi_context.h"

namespace NPmcEngine {
namespace {

constexpr size_t kSaltLength = 16;
constexpr size_t kDigestLength = 20;  // HMAC-SHA-1
constexpr size_t kKeyMax = 20;        // the longest Ku (SHA-1)

void Wipe(void* p, size_t n) {
  // Volatile keeps the compiler from dropping these writes as dead stores when the memory is about
  // to be released.
  volatile BYTE* b = static_cast<volatile BYTE*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

bool SameProtocol(const EngineOid* a, const EngineOid* b) {
  // Null equals only null, so a missing protocol never reaches memcmp.
  if (!a || !b) return a == b;
  return std::memcmp(a, b, kProtocolOidLength * sizeof(EngineOid)) == 0;
}

bool KnownAuth(const EngineOid* p) { return SameProtocol(p, kHmacMd5AuthProtocol) || SameProtocol(p, kHmacShaAuthProtocol); }

struct Entry {
  std::string user;
  EngineOid auth[kProtocolOidLength];
  EngineOid priv[kProtocolOidLength];
  bool has_priv = false;
  KeyRole role = KeyRole::Auth;
  std::vector<BYTE> engine;
  BYTE digest[kDigestLength] = {};
  BYTE key[kKeyMax] = {};
  size_t key_length = 0;

  ~Entry() {
    Wipe(digest, sizeof digest);
    Wipe(key, sizeof key);
  }

  // Lengths are compared before the bytes, and a zero length skips memcmp because the owner's
  // pointer may then be null. priv is compared only when both sides have one, as the entry's array
  // is not filled otherwise.
  bool Matches(const KeyOwner& o, const BYTE* d) const {
    return role == o.role && user.size() == o.user_length &&
           (o.user_length == 0 || std::memcmp(user.data(), o.user, o.user_length) == 0) &&
           SameProtocol(auth, o.auth_protocol) && has_priv == (o.priv_protocol != nullptr) &&
           (!has_priv || SameProtocol(priv, o.priv_protocol)) && engine.size() == o.engine_id_length &&
           (o.engine_id_length == 0 || std::memcmp(engine.data(), o.engine_id, o.engine_id_length) == 0) &&
           std::memcmp(digest, d, kDigestLength) == 0;
  }
};

struct Cache {
  std::deque<Entry> entries;  // oldest first
  BYTE salt[kSaltLength] = {};

  ~Cache() { Wipe(salt, sizeof salt); }  // each entry wipes itself
};

// The cache is made by the first derivation and deleted by the wipe, so
// that an unloaded library leaves nothing behind; the lock and the count
// are constant-initialised and need no construction.
std::mutex g_mutex;
Cache* g_cache = nullptr;
// Not reset by the wipe. Counts each derivation made after the lookup, whether or not it succeeds;
// the earlier returns through derive() are not counted.
uint64_t g_derivations = 0;

// Zeroes a digest on every way out.
struct DigestBuffer {
  BYTE bytes[kDigestLength] = {};
  ~DigestBuffer() { Wipe(bytes, sizeof bytes); }
};

}  // namespace

int cached_Ku(const KeyOwner& owner, const BYTE* phrase, size_t phrase_length, BYTE* key, size_t* key_length) {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  auto derive = [&] { return generate_Ku(owner.auth_protocol, kProtocolOidLength, phrase, phrase_length, key, key_length); };
  if (!KnownAuth(owner.auth_protocol) || !phrase || phrase_length == 0 || !key || !key_length ||
      (!owner.user && owner.user_length) || (!owner.engine_id && owner.engine_id_length))
    return derive();  // generate_Ku's own answer for what it refuses

  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_cache) {
    auto* made = new Cache;
    // Without random bytes no cache is published, so the next call tries again.
    if (!capi_random(made->salt, sizeof made->salt)) {
      delete made;
      return derive();
    }
    g_cache = made;
  }
  Cache& c = *g_cache;
  DigestBuffer digest;
  size_t n = sizeof digest.bytes;
  if (!capi_hmac(CALG_SHA1, c.salt, sizeof c.salt, phrase, phrase_length, digest.bytes, &n) || n != kDigestLength)
    return derive();

  for (const Entry& e : c.entries) {
    if (!e.Matches(owner, digest.bytes)) continue;
    // A kept 20-byte key asked for with an 8-byte buffer leaves the loop and is derived, so the
    // error is generate_Ku's own.
    if (*key_length < e.key_length) break;  // generate_Ku answers a short buffer
    std::memcpy(key, e.key, e.key_length);
    *key_length = e.key_length;
    return 0;
  }

  const int rc = derive();
  ++g_derivations;
  if (rc != 0 || *key_length > kKeyMax) return rc;
  // Dropped before the new one is added: with 64 kept, storing a 65th leaves 64. A hit does not
  // reorder entries, so the one that goes is the first stored, not the least recently used.
  if (c.entries.size() >= kKeyCacheEntries) c.entries.pop_front();
  Entry& e = c.entries.emplace_back();
  e.user.assign(owner.user ? owner.user : "", owner.user_length);
  std::memcpy(e.auth, owner.auth_protocol, sizeof e.auth);
  e.has_priv = owner.priv_protocol != nullptr;
  if (e.has_priv) std::memcpy(e.priv, owner.priv_protocol, sizeof e.priv);
  e.role = owner.role;
  if (owner.engine_id_length) e.engine.assign(owner.engine_id, owner.engine_id + owner.engine_id_length);
  std::memcpy(e.digest, digest.bytes, kDigestLength);
  std::memcpy(e.key, key, *key_length);
  e.key_length = *key_length;
  return 0;
}

void key_cache_wipe() {
  // EngineLock is not taken here: at unload it is destroyed (object 10) before the CryptoAPI
  // contexts are torn down (object 8).
  std::lock_guard<std::mutex> guard(g_mutex);
  delete g_cache;
  g_cache = nullptr;
}

size_t key_cache_size() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_cache ? g_cache->entries.size() : 0;
}

uint64_t key_cache_derivations() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_derivations;
}

}  // namespace NPmcEngine
