// The keys derived from SNMPv3 pass phrases (Ku, one mebibyte hashed per
// key), kept in memory for the life of the library so that a request of a
// user whose keys were derived before does not hash again.
//
// An entry is found by everything the key belongs to: the user name, the
// authentication protocol (which derives the key), the privacy protocol
// beside it, whether it is the authentication or the privacy key, the
// engine id the target names (empty: none), and a digest of the pass
// phrase (HMAC-SHA-1 under a random salt of this library's life). The pass
// phrase itself is never kept, and nothing here is logged. A changed pass
// phrase, engine id, user or protocol is another entry, derived afresh.
//
// At most kKeyCacheEntries entries are kept; a new one beyond that pushes
// the oldest out. Every entry that goes, and the salt, is overwritten with
// zeros first. key_cache_wipe (run by the library's unload with the
// CryptoAPI contexts) empties the cache.
//
// Thread-safe: cached_Ku holds EngineLock (as generate_Ku does) and the
// cache's own lock; the wipe and the queries take the cache's lock only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "devquery/engine/security.h"

namespace NPmcEngine {

enum class KeyRole { Auth, Priv };

// What a key belongs to. `auth_protocol` derives it (as generate_Ku's hash
// protocol); `priv_protocol` may be null (no privacy). Both have
// kProtocolOidLength sub-identifiers.
struct KeyOwner {
  const char* user = nullptr;  // may be null: the empty name
  size_t user_length = 0;
  const EngineOid* auth_protocol = nullptr;
  const EngineOid* priv_protocol = nullptr;
  KeyRole role = KeyRole::Auth;
  const BYTE* engine_id = nullptr;
  size_t engine_id_length = 0;
};

constexpr size_t kKeyCacheEntries = 64;

// Ku of `phrase` for `owner`: a kept copy when the owner's key of this
// phrase was derived before, else generate_Ku(owner.auth_protocol, ...),
// kept when it succeeds. The answers are generate_Ku's (a refused phrase,
// protocol or buffer is never kept). When the salt or the digest cannot be
// made the key is derived without the cache.
int cached_Ku(const KeyOwner& owner, const BYTE* phrase, size_t phrase_length, BYTE* key, size_t* key_length);

// Overwrites and forgets every kept key and the salt.
void key_cache_wipe();

// For tests: the entries kept now, and the keys derived by cached_Ku
// (its misses) since the process started.
size_t key_cache_size();
uint64_t key_cache_derivations();

}  // namespace NPmcEngine
