// The cache of keys derived from pass phrases: what it hands out is what a
// fresh derivation gives (Net-SNMP's own generate_Ku as the oracle), it is
// found again only for the same owner and pass phrase, and the library's
// unload empties it.
#include "devquery/engine/key_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devquery/testing/engine_fixture.h"
#include "devquery/testing/netsnmp_crypto_oracle.h"

namespace {

using namespace NPmcEngine;
using engine_test::Bytes;
namespace oracle = netsnmp_crypto_oracle;

const EngineOid* Auth(oracle::Hash h) { return h == oracle::Hash::Md5 ? kHmacMd5AuthProtocol : kHmacShaAuthProtocol; }

// One key request: the owner's parts held by value.
struct Request {
  std::string user;
  oracle::Hash hash;
  const EngineOid* priv;  // null: no privacy
  KeyRole role;
  Bytes engine;
  std::string phrase;

  KeyOwner Owner() const {
    KeyOwner o;
    o.user = user.data();
    o.user_length = user.size();
    o.auth_protocol = Auth(hash);
    o.priv_protocol = priv;
    o.role = role;
    o.engine_id = engine.data();
    o.engine_id_length = engine.size();
    return o;
  }
};

// The key cached_Ku gives, and whether it derived one (a miss).
struct Answer {
  int rc;
  Bytes key;
  bool derived;
};

Answer Ask(const Request& r) {
  const uint64_t before = key_cache_derivations();
  Bytes key(20, 0xEE);
  size_t n = key.size();
  const int rc = cached_Ku(r.Owner(), reinterpret_cast<const BYTE*>(r.phrase.data()), r.phrase.size(), key.data(), &n);
  key.resize(rc == 0 ? n : 0);
  return {rc, key, key_cache_derivations() != before};
}

class KeyCacheTest : public engine_test::EngineTest {};

TEST_F(KeyCacheTest, HandsOutWhatAFreshDerivationGivesForEveryProtocolPair) {
  const Bytes engine = engine_test::Hex("80001f8880e9b104617361000000");
  int i = 0;
  for (auto hash : {oracle::Hash::Md5, oracle::Hash::Sha1}) {
    for (const EngineOid* priv : {static_cast<const EngineOid*>(nullptr), kDesPrivProtocol, kAesPrivProtocol}) {
      for (KeyRole role : {KeyRole::Auth, KeyRole::Priv}) {
        if (!priv && role == KeyRole::Priv) continue;
        // Each case its own phrase, so no case finds another's entry.
        const Request r{"kpuser", hash, priv, role, ++i % 2 ? engine : Bytes{}, "pass phrase " + std::to_string(i)};
        SCOPED_TRACE(r.phrase);
        const Bytes expected = oracle::Ku(hash, r.phrase);
        ASSERT_FALSE(expected.empty());
        const Answer first = Ask(r);
        ASSERT_EQ(first.rc, 0);
        EXPECT_TRUE(first.derived);
        EXPECT_EQ(first.key, expected);
        const Answer again = Ask(r);
        ASSERT_EQ(again.rc, 0);
        EXPECT_FALSE(again.derived);
        EXPECT_EQ(again.key, expected);
      }
    }
  }
}

TEST_F(KeyCacheTest, AnyChangeOfOwnerOrPhraseIsAnotherKey) {
  const Request base{"kpuser", oracle::Hash::Sha1, kAesPrivProtocol, KeyRole::Auth, engine_test::Hex("8000000001"),
                     "the base phrase"};
  ASSERT_TRUE(Ask(base).derived);
  struct Case {
    const char* label;
    Request request;
  } cases[] = {
      {"pass phrase", {base.user, base.hash, base.priv, base.role, base.engine, "the base phrasf"}},
      {"longer pass phrase", {base.user, base.hash, base.priv, base.role, base.engine, "the base phrase "}},
      {"engine id", {base.user, base.hash, base.priv, base.role, engine_test::Hex("8000000002"), base.phrase}},
      {"no engine id", {base.user, base.hash, base.priv, base.role, {}, base.phrase}},
      {"user", {"kpuser2", base.hash, base.priv, base.role, base.engine, base.phrase}},
      {"authentication protocol", {base.user, oracle::Hash::Md5, base.priv, base.role, base.engine, base.phrase}},
      {"privacy protocol", {base.user, base.hash, kDesPrivProtocol, base.role, base.engine, base.phrase}},
      {"no privacy", {base.user, base.hash, nullptr, base.role, base.engine, base.phrase}},
      {"privacy key", {base.user, base.hash, base.priv, KeyRole::Priv, base.engine, base.phrase}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answer a = Ask(c.request);
    ASSERT_EQ(a.rc, 0);
    EXPECT_TRUE(a.derived);
    EXPECT_EQ(a.key, oracle::Ku(c.request.hash, c.request.phrase));
  }
  // The base entry is still there, and so is each of the others.
  EXPECT_FALSE(Ask(base).derived);
  for (const Case& c : cases) EXPECT_FALSE(Ask(c.request).derived) << c.label;
}

TEST_F(KeyCacheTest, RefusalsAreGenerateKusAndNothingIsKept) {
  const size_t before = key_cache_size();
  Request empty{"kpuser", oracle::Hash::Md5, nullptr, KeyRole::Auth, {}, ""};
  EXPECT_NE(Ask(empty).rc, 0);
  Request r{"kpuser", oracle::Hash::Md5, nullptr, KeyRole::Auth, {}, "some phrase"};
  KeyOwner unknown = r.Owner();
  unknown.auth_protocol = kDesPrivProtocol;  // no hash protocol
  BYTE key[20];
  size_t n = sizeof key;
  EXPECT_NE(cached_Ku(unknown, reinterpret_cast<const BYTE*>(r.phrase.data()), r.phrase.size(), key, &n), 0);
  // A buffer too short for the digest fails, derived or kept.
  for (int pass = 0; pass < 2; ++pass) {
    n = 8;
    EXPECT_NE(cached_Ku(r.Owner(), reinterpret_cast<const BYTE*>(r.phrase.data()), r.phrase.size(), key, &n), 0)
        << pass;
    if (pass == 0) {
      EXPECT_EQ(key_cache_size(), before);
      ASSERT_EQ(Ask(r).rc, 0);  // now kept
    }
  }
  EXPECT_EQ(key_cache_size(), before + 1);
}

TEST_F(KeyCacheTest, HoldsABoundedNumberOfEntriesDroppingTheOldest) {
  std::vector<Request> requests;
  for (size_t i = 0; i <= kKeyCacheEntries; ++i)
    requests.push_back({"kpuser", oracle::Hash::Md5, nullptr, KeyRole::Auth, {}, "phrase " + std::to_string(i)});
  for (const Request& r : requests) ASSERT_TRUE(Ask(r).derived) << r.phrase;
  EXPECT_EQ(key_cache_size(), kKeyCacheEntries);
  EXPECT_FALSE(Ask(requests.back()).derived);
  EXPECT_TRUE(Ask(requests.front()).derived);  // pushed out, derived again
}

class KeyCacheUnloadTest : public engine_test::FreshLibraryTest {};

TEST_F(KeyCacheUnloadTest, UnloadEmptiesTheCache) {
  const Request r{"kpuser", oracle::Hash::Sha1, kAesPrivProtocol, KeyRole::Priv, {}, "kept until unload"};
  ASSERT_TRUE(Ask(r).derived);
  ASSERT_FALSE(Ask(r).derived);
  EXPECT_GE(key_cache_size(), 1u);
  library_unload();
  EXPECT_EQ(key_cache_size(), 0u);
  library_load();
  const Answer after = Ask(r);
  ASSERT_EQ(after.rc, 0);
  EXPECT_TRUE(after.derived);
  EXPECT_EQ(after.key, oracle::Ku(r.hash, r.phrase));
  // Without the library (no engine lock) nothing is handed out.
  library_unload();
  EXPECT_NE(Ask(r).rc, 0);
}

}  // namespace
