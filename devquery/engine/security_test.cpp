/*
 * Tests the security entry points from the outside in three ways: against published test vectors,
 * with arguments they must refuse, and by watching which crypto providers they acquire. The
 * provider tests change the simulated set of installed providers, then read its log of acquire
 * attempts or the state of the DES context. An acquired context is kept between calls, so a test
 * that changes the providers after first use may have to tear the contexts down before the change
 * has an effect. The last test checks the locking with a second thread.
 */
#include "devquery/engine/security.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "compat/testing/wincrypt.h"
#include "devquery/testing/engine_fixture.h"

namespace {

using namespace NPmcEngine;
using engine_test::Bytes;
using engine_test::Hex;
using engine_test::Text;

class SecurityTest : public engine_test::EngineTest {};

// Any algorithm other than CALG_MD5 gives the SHA identifier, so pass only the two digests.
const EngineOid* AuthOid(ALG_ID alg) { return alg == CALG_MD5 ? kHmacMd5AuthProtocol : kHmacShaAuthProtocol; }

// Returns the MAC cut to the length the call reported, or an empty vector on failure. The default
// of 64 is more than either digest has, so it yields the full 16 or 20 bytes.
Bytes Mac(ALG_ID alg, const Bytes& key, const Bytes& message, size_t length = 64) {
  Bytes mac(length, 0);
  size_t n = mac.size();
  if (sc_generate_keyed_hash(AuthOid(alg), kProtocolOidLength, key.data(), key.size(), message.data(),
                             message.size(), mac.data(), &n) != 0)
    return {};
  mac.resize(n);
  return mac;
}

// RFC 2202, test cases 1 to 7 of each digest.
TEST_F(SecurityTest, KeyedHashesMatchPublishedVectors) {
  struct Case {
    ALG_ID alg;
    Bytes key;
    Bytes data;
    const char* mac;
  };
  // Longer than the 64-byte hash block, so the key itself is digested before use.
  const Bytes block80(80, 0xAA);
  Bytes counting;
  // Key bytes 1 to 25, that is 0x01 to 0x19.
  for (int i = 1; i <= 25; ++i) counting.push_back(static_cast<BYTE>(i));
  // The expected values are full digests, also for the truncation cases, because Mac asks for more
  // bytes than the digest has.
  const Case cases[] = {
      {CALG_MD5, Bytes(16, 0x0B), Text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {CALG_MD5, Text("Jefe"), Text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {CALG_MD5, Bytes(16, 0xAA), Bytes(50, 0xDD), "56be34521d144c88dbb8c733f0e8b3f6"},
      {CALG_MD5, counting, Bytes(50, 0xCD), "697eaf0aca3a3aea3a75164746ffaa79"},
      {CALG_MD5, Bytes(16, 0x0C), Text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
      {CALG_MD5, block80, Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {CALG_MD5, block80, Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e"},
      {CALG_SHA1, Bytes(20, 0x0B), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {CALG_SHA1, Text("Jefe"), Text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {CALG_SHA1, Bytes(20, 0xAA), Bytes(50, 0xDD), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {CALG_SHA1, counting, Bytes(50, 0xCD), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {CALG_SHA1, Bytes(20, 0x0C), Text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {CALG_SHA1, block80, Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {CALG_SHA1, block80, Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) EXPECT_EQ(Mac(c.alg, c.key, c.data), Hex(c.mac)) << c.mac;
}

// HMAC replaces a key longer than its 64-byte block by the key's digest. The 100-byte key and its
// 16- or 20-byte digest must therefore give the same MAC.
TEST_F(SecurityTest, AKeyLongerThanABlockActsAsItsDigest) {
  Bytes key(100);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<BYTE>(i * 7 + 1);
  for (ALG_ID alg : {CALG_MD5, CALG_SHA1}) {
    Bytes digest(20);
    size_t n = digest.size();
    ASSERT_EQ(sc_hash(AuthOid(alg), kProtocolOidLength, key.data(), key.size(), digest.data(), &n), 0);
    digest.resize(n);
    const Bytes message = Text("a message of some length");
    const Bytes mac = Mac(alg, key, message);
    // Mac returns an empty vector on failure, so without this check two failed calls would compare
    // as equal.
    ASSERT_FALSE(mac.empty());
    EXPECT_EQ(mac, Mac(alg, digest, message));
    // A key of exactly one block is used as it is.
    EXPECT_NE(Mac(alg, Bytes(key.begin(), key.begin() + 64), message), Mac(alg, key, message));
  }
}

TEST_F(SecurityTest, MacLengthIsCappedAtTheDigest) {
  // HMAC-MD5-96 asks for 12 bytes: the first 12 of the full MAC.
  const Bytes full = Mac(CALG_MD5, Text("Jefe"), Text("what do ya want for nothing?"));
  // Twelve is below the 16 bytes of MD5, so the requested length stands and the rest of the digest
  // is dropped.
  const Bytes twelve = Mac(CALG_MD5, Text("Jefe"), Text("what do ya want for nothing?"), 12);
  ASSERT_EQ(full.size(), 16u);
  EXPECT_EQ(twelve, Bytes(full.begin(), full.begin() + 12));
}

TEST_F(SecurityTest, KuAndLocalizedKeysMatchRfc3414) {
  struct Case {
    ALG_ID alg;
    const char* ku;
    const char* kul;
  } cases[] = {
      {CALG_MD5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
      {CALG_SHA1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
  };
  // The sample engine id of the RFC, 12 bytes long, so the localized MD5 key is the digest of 16 +
  // 12 + 16 = 44 bytes.
  const Bytes engine = Hex("000000000000000000000002");
  const Bytes phrase = Text("maplesyrup");
  for (const Case& c : cases) {
    Bytes ku(20);
    size_t n = ku.size();
    ASSERT_EQ(generate_Ku(AuthOid(c.alg), kProtocolOidLength, phrase.data(), phrase.size(), ku.data(), &n), 0);
    // Shortens the buffer from 20 to 16 bytes for MD5. With the spare bytes left in, generate_kul
    // would refuse Ku for its length.
    ku.resize(n);
    EXPECT_EQ(ku, Hex(c.ku));
    Bytes kul(20);
    n = kul.size();
    ASSERT_EQ(generate_kul(AuthOid(c.alg), kProtocolOidLength, engine.data(), engine.size(), ku.data(), ku.size(),
                           kul.data(), &n),
              0);
    kul.resize(n);
    EXPECT_EQ(kul, Hex(c.kul));
  }
}

// Each call has one thing wrong with it and is otherwise valid, so a refusal points at one check.
// The length variable is in/out and is therefore set again before each call.
TEST_F(SecurityTest, BadArgumentsAreRefused) {
  // Differs from the two known authentication identifiers in the last sub-identifier only.
  const EngineOid other[kProtocolOidLength] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 4};
  const Bytes phrase = Text("maplesyrup");
  Bytes out(64);
  size_t n = out.size();
  EXPECT_EQ(generate_Ku(other, kProtocolOidLength, phrase.data(), phrase.size(), out.data(), &n), -1);
  // The identifier is compared in full: a prefix of the MD5 one is no match.
  n = out.size();
  EXPECT_EQ(generate_Ku(kHmacMd5AuthProtocol, 9, phrase.data(), phrase.size(), out.data(), &n), -1);
  n = out.size();
  EXPECT_EQ(generate_Ku(kHmacMd5AuthProtocol, kProtocolOidLength, phrase.data(), 0, out.data(), &n), -1);
  n = 10;  // shorter than the digest
  EXPECT_EQ(generate_Ku(kHmacMd5AuthProtocol, kProtocolOidLength, phrase.data(), phrase.size(), out.data(), &n), -1);
  n = out.size();
  // A privacy identifier is well formed but names no hash, so the lookup yields no algorithm. The
  // keyed hash below is refused for the same reason.
  EXPECT_EQ(sc_hash(kDesPrivProtocol, kProtocolOidLength, phrase.data(), phrase.size(), out.data(), &n), -1);
  n = out.size();
  EXPECT_EQ(sc_generate_keyed_hash(kAesPrivProtocol, kProtocolOidLength, phrase.data(), phrase.size(),
                                   phrase.data(), phrase.size(), out.data(), &n),
            -1);
  const Bytes key(16, 1), iv(16, 2), plain(20, 3);
  n = out.size();
  // The reverse mix: an authentication identifier matches neither cipher, so nothing is encrypted
  // and the call fails.
  EXPECT_EQ(sc_encrypt(kHmacMd5AuthProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), out.data(), &n),
            -1);
  n = 23;  // DES of 20 bytes needs 24
  EXPECT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), out.data(), &n),
            -1);
  n = out.size();
  // Eight key bytes are enough for DES, but AES needs 16.
  EXPECT_EQ(sc_encrypt(kAesPrivProtocol, kProtocolOidLength, key.data(), 8, iv.data(), iv.size(), plain.data(),
                       plain.size(), out.data(), &n),
            -1);
  n = out.size();
  // These arguments pass the length checks of the shared cipher body: 13 bytes in, room for 64,
  // and a long enough key and IV. The refusal comes from the DES decryption routine beneath it.
  EXPECT_EQ(sc_decrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), 13, out.data(), &n),
            -1);  // not whole blocks
}

TEST_F(SecurityTest, DesPadsTheLastBlockWithThePadCount) {
  // Key and IV are exactly 8 bytes, the shortest that DES accepts.
  const Bytes key = Hex("0123456789abcdef"), iv = Hex("fedcba9876543210");
  const Bytes plain = Text("thirteen byte");
  ASSERT_EQ(plain.size(), 13u);
  Bytes cipher(32, 0);
  size_t n = cipher.size();
  ASSERT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            0);
  // Thirteen bytes are rounded up to two blocks: (13 + 7) / 8 * 8 = 16.
  ASSERT_EQ(n, 16u);
  cipher.resize(n);
  Bytes back(16, 0);
  n = back.size();
  ASSERT_EQ(sc_decrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       cipher.data(), cipher.size(), back.data(), &n),
            0);
  // Decryption reports the cipher length, not the original 13. A caller who wants the text alone
  // has to know its length or remove the padding.
  EXPECT_EQ(n, 16u);
  Bytes expected = plain;
  // The last block lacks 16 - 13 = 3 bytes, so three bytes of value 3 are expected.
  expected.insert(expected.end(), {3, 3, 3});
  EXPECT_EQ(back, expected);
}

TEST_F(SecurityTest, AesCfbKeepsTheLengthAndRoundTrips) {
  const Bytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv = Hex("000102030405060708090a0b0c0d0e0f");
  // NIST SP 800-38A F.3.13, CFB128-AES128, first block and a 4-byte tail.
  const Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a57");
  // Exactly the plain length is enough room, because CFB adds no padding.
  Bytes cipher(20, 0);
  size_t n = cipher.size();
  ASSERT_EQ(sc_encrypt(kAesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            0);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), Hex("3b3fd92eb72dad20333449f8e83cfb4a"));
  // The second block holds 4 bytes only. CFB combines key stream with plain text, so the partial
  // block gives just the first 4 bytes of the full block's cipher text.
  EXPECT_EQ(Bytes(cipher.begin() + 16, cipher.end()), Hex("c8a64537"));
  Bytes back(20, 0);
  n = back.size();
  ASSERT_EQ(sc_decrypt(kAesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       cipher.data(), cipher.size(), back.data(), &n),
            0);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(back, plain);
}

// The key-exchange pair of each cipher's context is made once, by its first
// use, however many keys are imported through it afterwards.
TEST_F(SecurityTest, EachCipherContextMakesItsExchangePairOnce) {
  // The count is taken before the first call and compared as a difference, so pairs made earlier
  // do not matter.
  const uint64_t pairs = compat::CryptoProviders::KeyPairsMade();
  const Bytes key = Hex("0123456789abcdef0123456789abcdef"), iv = Hex("fedcba9876543210fedcba9876543210");
  for (int round = 0; round < 3; ++round) {
    for (const EngineOid* protocol : {kDesPrivProtocol, kAesPrivProtocol}) {
      const Bytes plain(100, static_cast<BYTE>(0x30 + round));
      // Room for DES, which pads 100 bytes to 104. AES uses only 100 of them.
      Bytes cipher(104, 0), back(104, 0);
      size_t n = cipher.size();
      ASSERT_EQ(sc_encrypt(protocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(), plain.data(),
                           plain.size(), cipher.data(), &n),
                0);
      size_t m = back.size();
      // `n` is now the length the encryption reported, 104 for DES and 100 for AES. DES needs the
      // padded length here, as 100 is not a multiple of 8.
      ASSERT_EQ(sc_decrypt(protocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(), cipher.data(),
                           n, back.data(), &m),
                0);
      // Compares the original 100 bytes and leaves out the 4 DES pad bytes behind them.
      EXPECT_EQ(Bytes(back.begin(), back.begin() + 100), plain) << round;
    }
  }
  // Three rounds of two protocols, each encrypting and decrypting, make 12 calls but only two
  // pairs.
  EXPECT_EQ(compat::CryptoProviders::KeyPairsMade() - pairs, 2u);  // the DES context's and the AES context's
}

TEST_F(SecurityTest, WithoutAesProvidersBothAesRowsAreTriedAndEncryptFails) {
  auto& providers = system_->cryptoProviders();
  // Requires that exactly one provider of this type was there to remove, so that the failures
  // below come from its absence.
  ASSERT_EQ(providers.RemoveType(PROV_RSA_AES), 1);
  // From here on the log holds just the attempts made by the encryption below.
  providers.ClearLog();
  const Bytes key(16, 1), iv(16, 2), plain(20, 3);
  Bytes cipher(20);
  size_t n = cipher.size();
  EXPECT_EQ(sc_encrypt(kAesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            -1);
  const auto log = providers.Log();
  // Row 7 (the type's default) and row 8 (by name), each without and with
  // CRYPT_NEWKEYSET.
  ASSERT_EQ(log.size(), 4u);
  for (const auto& a : log) {
    EXPECT_EQ(a.type, PROV_RSA_AES);
    EXPECT_FALSE(a.succeeded);
  }
  EXPECT_EQ(log[0].provider, "");
  EXPECT_EQ(log[0].flags, 0u);
  EXPECT_EQ(log[1].flags, CRYPT_NEWKEYSET);
  EXPECT_EQ(log[2].provider, "Microsoft Enhanced RSA and AES Cryptographic Provider");
}

// Asks the provider behind the handle for its own name, which tells a test which row of the table
// was used.
std::string ProviderName(HCRYPTPROV p) {
  char name[128] = "";
  DWORD n = sizeof name;
  if (!CryptGetProvParam(p, PP_NAME, reinterpret_cast<BYTE*>(name), &n, 0)) return "";
  return name;
}

const char* const kEnhanced = "Microsoft Enhanced Cryptographic Provider v1.0";
const char* const kBase = "Microsoft Base Cryptographic Provider v1.0";
const char* const kStrong = "Microsoft Strong Cryptographic Provider";
const char* const kSChannel = "Microsoft RSA SChannel Cryptographic Provider";
const char* const kDh = "Microsoft DH SChannel Cryptographic Provider";

// Makes the named provider the default of its type and clears the flag on the others of that type.
// The loop works on copies, so each changed entry has to be installed again to take effect.
void MakeDefault(compat::CryptoProviders& providers, const char* name, DWORD type) {
  for (auto info : providers.List()) {
    if (info.type != type) continue;
    info.isDefault = info.name == name;
    providers.Install(info);
  }
}

// Which provider the DES context ends on as rows stop working.
TEST_F(SecurityTest, DesRowsAreTriedInTableOrder) {
  struct Case {
    const char* what;
    void (*setup)(compat::CryptoProviders&);
    const char* expected;  // null: every row fails
  };
  // The cases knock out rows from the top of the table downwards, and each expects the first row
  // that still works. A row can drop out because its provider is missing or because the provider
  // lacks an algorithm.
  const Case cases[] = {
      {"all present", [](compat::CryptoProviders&) {}, kEnhanced},
      {"row 1 missing", [](compat::CryptoProviders& p) { p.Remove(kEnhanced); }, kBase},
      {"rows 1 and 2 cannot import DES, Strong is the type-1 default",
       [](compat::CryptoProviders& p) {
         p.SetAlgorithm(kEnhanced, CALG_DES, false);
         p.SetAlgorithm(kBase, CALG_DES, false);
         // The third row asks for type 1 without the name of either provider above, so it gets the
         // default. The default has to be one that can still import DES, or this row would fail as
         // well.
         MakeDefault(p, kStrong, PROV_RSA_FULL);
       },
       kStrong},
      {"no type 1", [](compat::CryptoProviders& p) { p.RemoveType(PROV_RSA_FULL); }, kSChannel},
      {"no type 1 or 12, DH without RSA key exchange",
       [](compat::CryptoProviders& p) {
         // With both types gone only the DH provider is left for the DES rows. Keys are imported
         // through an RSA exchange pair, so without RSA key exchange it cannot serve and every row
         // fails.
         p.RemoveType(PROV_RSA_FULL);
         p.RemoveType(PROV_RSA_SCHANNEL);
       },
       nullptr},
      {"no type 1 or 12, DH with RSA key exchange",
       [](compat::CryptoProviders& p) {
         p.RemoveType(PROV_RSA_FULL);
         p.RemoveType(PROV_RSA_SCHANNEL);
         // The one difference from the case before: with RSA key exchange switched on, the same
         // provider can be used.
         p.SetAlgorithm(kDh, CALG_RSA_KEYX, true);
       },
       kDh},
  };
  for (const Case& c : cases) {
    // Every case gets a new system, so the providers removed by one case are present again in the
    // next.
    compat::testing::TestSystem system;
    c.setup(system->cryptoProviders());
    // Drops contexts acquired earlier. A DES context that stayed acquired would be used again, and
    // the table would not be searched from its first row.
    capi_teardown_all();
    const Bytes key(8, 0x11), iv(8, 0x22), plain(8, 0x33);
    Bytes cipher(8);
    size_t n = cipher.size();
    const int rc = sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                              plain.data(), plain.size(), cipher.data(), &n);
    if (c.expected) {
      EXPECT_EQ(rc, 0) << c.what;
      EXPECT_EQ(ProviderName(capi_des().provider), c.expected) << c.what;
    } else {
      EXPECT_EQ(rc, -1) << c.what;
      EXPECT_EQ(capi_des().acquired, 0) << c.what;
    }
    // Releases the handles while the system they came from still exists, since `system` is
    // destroyed at the end of this pass.
    capi_teardown_all();
  }
}

TEST_F(SecurityTest, TheAcquireAttemptsFollowTheRows) {
  auto& providers = system_->cryptoProviders();
  // Takes away the providers of the first three DES rows, so the search has to reach the fourth.
  providers.RemoveType(PROV_RSA_FULL);
  providers.ClearLog();
  const Bytes key(8, 0x11), iv(8, 0x22), plain(8, 0x33);
  Bytes cipher(8);
  size_t n = cipher.size();
  ASSERT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            0);
  struct Want {
    DWORD type;
    std::string provider;
    DWORD flags;
    bool succeeded;
  };
  // A row is tried twice, first opening the key container and then creating it with
  // CRYPT_NEWKEYSET. Three type-1 rows fail both ways, which gives six entries. The SChannel row
  // fails to open and then succeeds in creating, which makes eight, and the search stops there.
  const Want want[] = {
      {1, kEnhanced, 0, false}, {1, kEnhanced, CRYPT_NEWKEYSET, false}, {1, kBase, 0, false},
      {1, kBase, CRYPT_NEWKEYSET, false}, {1, "", 0, false}, {1, "", CRYPT_NEWKEYSET, false},
      {12, kSChannel, 0, false},  // its container does not exist yet
      {12, kSChannel, CRYPT_NEWKEYSET, true},
  };
  const auto log = providers.Log();
  // Has to be fatal: the loop below indexes `want` by the length of the log.
  ASSERT_EQ(log.size(), std::size(want));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].type, want[i].type) << i;
    EXPECT_EQ(log[i].provider, want[i].provider) << i;
    EXPECT_EQ(log[i].flags, want[i].flags) << i;
    EXPECT_EQ(log[i].succeeded, want[i].succeeded) << i;
  }
}

TEST_F(SecurityTest, AFailedRowLeavesTheContextToBeAcquiredAgain) {
  auto& providers = system_->cryptoProviders();
  const Bytes key(8, 0x11), iv(8, 0x22), plain(8, 0x33);
  Bytes cipher(8);
  size_t n = cipher.size();
  ASSERT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            0);
  // The context stays acquired: no new acquire on the next call.
  providers.ClearLog();
  n = cipher.size();
  ASSERT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            0);
  // An empty log shows that the second call reused the provider handle of the first.
  EXPECT_TRUE(providers.Log().empty());
  EXPECT_EQ(capi_des().acquired, 1);
  // Every provider loses DES: every row fails, the context is left not
  // acquired and the call reports failure.
  for (const auto& info : providers.List()) providers.SetAlgorithm(info.name, CALG_DES, false);
  n = cipher.size();
  // The providers are still installed and have only lost the DES algorithm. The context was
  // working a moment ago, so this also covers a failure after a successful acquire.
  EXPECT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(),
                       plain.data(), plain.size(), cipher.data(), &n),
            -1);
  EXPECT_EQ(capi_des().acquired, 0);
}

TEST_F(SecurityTest, RandomFailureIsReported) {
  Bytes buffer(16, 0);
  size_t n = buffer.size();
  ASSERT_EQ(sc_random(buffer.data(), &n), 0);
  // The buffer started as zeros, so this shows it was written. Sixteen random bytes are all zero
  // with a chance of 1 in 2^128.
  EXPECT_NE(buffer, Bytes(16, 0));
  // Without a type-1 default provider the general context cannot be had.
  capi_teardown_all();
  // The teardown comes first so that the next call has to acquire its context again and meets the
  // missing type. A context that was still held would hide the removal.
  system_->cryptoProviders().RemoveType(PROV_RSA_FULL);
  EXPECT_EQ(sc_random(buffer.data(), &n), -1);
  Bytes digest(16);
  n = digest.size();
  // Hashing relies on the same general context as the random bytes, so it fails too, although its
  // identifier and its 16-byte buffer are valid.
  EXPECT_EQ(sc_hash(kHmacMd5AuthProtocol, kProtocolOidLength, buffer.data(), buffer.size(), digest.data(), &n), -1);
}

// An entry point waits while another thread holds EngineLock.
TEST_F(SecurityTest, EntryPointsHoldTheEngineLock) {
  // The critical section itself, so that this thread can hold it just as another user of the
  // engine would.
  CRITICAL_SECTION* lock = EngineLock::raw();
  ASSERT_NE(lock, nullptr);
  struct Entry {
    const char* name;
    int (*call)();
  };
  // Static because the lambdas below must convert to plain function pointers and so cannot
  // capture. They can still name a static variable.
  static const Bytes data = Text("maplesyrup");
  // Each entry returns 0 when its call behaves as expected, so one loop can check them all.
  const Entry entries[] = {
      {"sc_hash",
       [] {
         BYTE d[20];
         size_t n = sizeof d;
         return sc_hash(kHmacShaAuthProtocol, kProtocolOidLength, data.data(), data.size(), d, &n);
       }},
      {"sc_random",
       [] {
         BYTE d[8];
         size_t n = sizeof d;
         return sc_random(d, &n);
       }},
      {"sc_generate_keyed_hash",
       [] {
         BYTE d[12];
         size_t n = sizeof d;
         return sc_generate_keyed_hash(kHmacMd5AuthProtocol, kProtocolOidLength, data.data(), data.size(),
                                       data.data(), data.size(), d, &n);
       }},
      {"sc_encrypt",
       [] {
         BYTE k[16] = {1}, v[16] = {2}, out[16];
         size_t n = sizeof out;
         // Takes 8 of the 10 data bytes, one whole DES block, so the 16-byte output is more than
         // enough.
         return sc_encrypt(kDesPrivProtocol, kProtocolOidLength, k, 16, v, 16, data.data(), 8, out, &n);
       }},
      {"sc_decrypt",
       [] {
         BYTE k[16] = {1}, v[16] = {2}, out[16];
         size_t n = sizeof out;
         // AES in CFB mode decrypts input of any length and checks nothing about it, so ten
         // arbitrary bytes succeed.
         return sc_decrypt(kAesPrivProtocol, kProtocolOidLength, k, 16, v, 16, data.data(), 10, out, &n);
       }},
      {"unknown protocol",
       [] {
         const EngineOid none[kProtocolOidLength] = {};
         BYTE d[20];
         size_t n = sizeof d;
         // Turns the expected refusal into 0. This entry also shows that the lock is taken before
         // the protocol is looked at, since even a call that is bound to fail has to wait.
         return sc_hash(none, kProtocolOidLength, data.data(), data.size(), d, &n) == -1 ? 0 : 1;
       }},
  };
  for (const Entry& e : entries) {
    // A critical section can be entered again by the thread that owns it, so the call under test
    // has to run on another thread to be blocked.
    EnterCriticalSection(lock);
    std::atomic<bool> done{false};
    // A value that no entry returns, so a call that has not finished cannot pass for a success or
    // a failure.
    std::atomic<int> result{-5};
    std::thread t([&] {
      // Stored before `done`, so whoever sees `done` set can also rely on the result.
      result = e.call();
      done = true;
    });
    // Gives the thread time to start and reach the lock. If it starts late the check below still
    // passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << e.name << " ran while the lock was held";
    // Must come before the join: the thread is waiting for this lock, and joining first would wait
    // forever.
    LeaveCriticalSection(lock);
    t.join();
    EXPECT_EQ(result.load(), 0) << e.name;
    // Released on every path: this thread can take it at once.
    EXPECT_TRUE(TryEnterCriticalSection(lock)) << e.name;
    LeaveCriticalSection(lock);
  }
}

}  // namespace
