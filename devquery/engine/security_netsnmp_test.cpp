// The engine's security routines against Net-SNMP's own (an independent
// implementation over OpenSSL).
#include <gtest/gtest.h>

#include "devquery/testing/engine_fixture.h"
#include "devquery/testing/netsnmp_crypto_oracle.h"
#include "devquery/engine/security.h"

namespace {

using namespace NPmcEngine;
using engine_test::Bytes;
using engine_test::Text;
namespace oracle = netsnmp_crypto_oracle;

class SecurityNetsnmpTest : public engine_test::EngineTest {};

// Any hash other than Md5 maps to the SHA identifier, so a new enumerator would need its own case
// here.
const EngineOid* Auth(oracle::Hash h) { return h == oracle::Hash::Md5 ? kHmacMd5AuthProtocol : kHmacShaAuthProtocol; }
const EngineOid* Priv(oracle::Privacy p) { return p == oracle::Privacy::Des ? kDesPrivProtocol : kAesPrivProtocol; }

// Repeatable test bytes that differ by seed: seed 1 starts 22, 53, 84. As 31 is odd, no value
// repeats within 256 bytes, so a shifted or swapped block shows up.
Bytes Pattern(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>((i * 31 + static_cast<size_t>(seed) * 17 + 5) & 0xFF);
  return b;
}

TEST_F(SecurityNetsnmpTest, KuAndLocalizedKeysAgree) {
  // The lengths are 10, 19, 9, 300 and 16. Sixteen divides the 1,048,576-byte stream evenly, while
  // ten leaves 6 bytes over and so cuts the last repetition short. The 300-byte phrase spans
  // several 64-byte hash blocks.
  const std::string phrases[] = {"maplesyrup", "another pass phrase", "an 8 char", std::string(300, 'x'),
                                 "exactly sixteen!"};
  // The shortest and longest engine ids that are allowed, 5 and 32 bytes, and one in between.
  const Bytes engines[] = {Pattern(5, 1), Pattern(12, 2), Pattern(32, 3)};
  for (auto h : {oracle::Hash::Md5, oracle::Hash::Sha1}) {
    for (const std::string& phrase : phrases) {
      Bytes ku(20);
      size_t n = ku.size();
      ASSERT_EQ(generate_Ku(Auth(h), kProtocolOidLength, reinterpret_cast<const BYTE*>(phrase.data()), phrase.size(),
                            ku.data(), &n),
                0);
      // Must be cut to the digest length, 16 for MD5, because generate_kul refuses a Ku of any
      // other size.
      ku.resize(n);
      const Bytes theirs = oracle::Ku(h, phrase);
      ASSERT_FALSE(theirs.empty()) << phrase;
      EXPECT_EQ(ku, theirs) << phrase;
      for (const Bytes& engine : engines) {
        Bytes kul(20);
        n = kul.size();
        ASSERT_EQ(generate_kul(Auth(h), kProtocolOidLength, engine.data(), engine.size(), ku.data(), ku.size(),
                               kul.data(), &n),
                  0);
        kul.resize(n);
        EXPECT_EQ(kul, oracle::Kul(h, engine, ku)) << phrase;
      }
    }
  }
}

TEST_F(SecurityNetsnmpTest, KeyedHashesAgree) {
  // Chosen around the 64-byte hash block: a 64-byte key is used directly, while 65 and 100 bytes
  // are digested first.
  const size_t keys[] = {16, 20, 64, 65, 100};
  const size_t messages[] = {1, 2, 63, 64, 200, 1500};  // Net-SNMP refuses an empty one
  for (auto h : {oracle::Hash::Md5, oracle::Hash::Sha1}) {
    for (size_t k : keys) {
      for (size_t m : messages) {
        const Bytes key = Pattern(k, 1), message = Pattern(m, 2);
        Bytes mac(12);  // the 96-bit MAC of the user-based security model
        size_t n = mac.size();
        ASSERT_EQ(sc_generate_keyed_hash(Auth(h), kProtocolOidLength, key.data(), key.size(), message.data(),
                                         message.size(), mac.data(), &n),
                  0);
        EXPECT_EQ(mac, oracle::KeyedHash(h, key, message, 12)) << k << " " << m;
      }
    }
  }
}

TEST_F(SecurityNetsnmpTest, CiphersAgreeBothWays) {
  // Only 8 and 16 are whole DES blocks, so the others exercise padding. For AES, 20 and 33 end in
  // a partial block.
  const size_t lengths[] = {1, 8, 13, 16, 20, 33, 100};
  for (auto p : {oracle::Privacy::Des, oracle::Privacy::Aes}) {
    const Bytes key = Pattern(16, 3), iv = Pattern(p == oracle::Privacy::Des ? 8 : 16, 4);
    for (size_t len : lengths) {
      const Bytes plain = Pattern(len, 5);
      // Eight spare bytes cover the largest DES padding: 1 byte grows to 8, and 13 grow to 16.
      Bytes cipher(len + 8);
      size_t n = cipher.size();
      ASSERT_EQ(sc_encrypt(Priv(p), kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(), plain.data(),
                           plain.size(), cipher.data(), &n),
                0);
      cipher.resize(n);
      const Bytes theirs = oracle::Encrypt(p, key, iv, plain);
      ASSERT_FALSE(theirs.empty()) << len;
      // Net-SNMP pads DES with its own bytes: the whole blocks agree, the
      // padded last block is compared after decryption.
      if (p == oracle::Privacy::Aes || len % 8 == 0) {
        EXPECT_EQ(cipher, theirs) << len;
      }
      EXPECT_EQ(cipher.size(), theirs.size()) << len;
      // For 13 bytes this is 8, so one block is compared. For 1 byte it is 0 and the comparison is
      // of two empty ranges.
      const size_t whole = len / 8 * 8;
      EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + static_cast<long>(whole)),
                Bytes(theirs.begin(), theirs.begin() + static_cast<long>(whole)))
          << len;
      // Each decrypts the other's cipher text.
      const Bytes back = oracle::Decrypt(p, key, iv, cipher);
      // Limited to the first `len` bytes, since decrypted DES text may still carry its padding.
      EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<long>(len)), plain) << len;
      Bytes mine(theirs.size());
      n = mine.size();
      ASSERT_EQ(sc_decrypt(Priv(p), kProtocolOidLength, key.data(), key.size(), iv.data(), iv.size(), theirs.data(),
                           theirs.size(), mine.data(), &n),
                0);
      EXPECT_EQ(Bytes(mine.begin(), mine.begin() + static_cast<long>(len)), plain) << len;
    }
  }
}

}  // namespace
