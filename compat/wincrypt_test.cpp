/*
 * Exercises the CryptoAPI layer from acquiring a context to importing keys, encrypting, hashing
 * and random bytes, mostly by return value and GetLastError code. The tests share a fixture that
 * holds a test system, opens contexts and wraps raw key bytes so that CryptImportKey takes them.
 * Data flows from a hex string through an RSA-encrypted blob to a session key, whose output is
 * compared with known ciphertext. Length arguments go in as a size and come back as a result, so
 * the tests set them again before reusing them. Some tests also change the provider table or read
 * its call log and counters.
 */
#include "compat/wincrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/testing/wincrypt.h"

namespace {

using compat::testing::TestSystem;
using Bytes = std::vector<BYTE>;

// Takes two digits per byte, so "0123" gives 0x01, 0x23. A lone last digit is dropped, because the
// loop stops when either character of the pair is the terminator.
Bytes Hex(const char* text) {
  Bytes out;
  for (const char* p = text; p[0] && p[1]; p += 2) {
    out.push_back(static_cast<BYTE>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return out;
}

const char* kEnhanced = "Microsoft Enhanced Cryptographic Provider v1.0";
const char* kAes = "Microsoft Enhanced RSA and AES Cryptographic Provider";

// GoogleTest builds a new fixture for each test, and the tests count on finding no container at
// their start. The helpers return values, so they can use only EXPECT checks: an ASSERT needs a
// void function. A failed helper therefore carries on, and callers test the handle where it
// matters.
class WinCryptTest : public ::testing::Test {
 protected:
  // A context on the default container, made when missing.
  HCRYPTPROV Acquire(const char* name, DWORD type) {
    HCRYPTPROV p = 0;
    // Opening comes first because CRYPT_NEWKEYSET fails on a container that exists. A missing
    // keyset is the one failure accepted here; another error code is reported even if the creation
    // then succeeds.
    if (!CryptAcquireContextA(&p, nullptr, name, type, 0)) {
      EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
      EXPECT_TRUE(CryptAcquireContextA(&p, nullptr, name, type, CRYPT_NEWKEYSET));
    }
    return p;
  }
  // A session key of `alg` with `raw` bytes, through the exchange key.
  HCRYPTKEY Import(HCRYPTPROV p, ALG_ID alg, const Bytes& raw) {
    HCRYPTKEY x = 0;
    // The first import on a container makes the exchange pair and later ones find it, so repeated
    // calls wrap with the same RSA key.
    if (!CryptGetUserKey(p, AT_KEYEXCHANGE, &x)) {
      EXPECT_EQ(GetLastError(), NTE_NO_KEY);
      EXPECT_TRUE(CryptGenKey(p, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &x));
    }
    DWORD size = 0;
    // With a null buffer the call only reports the ciphertext length: 128 bytes, the modulus of a
    // 1024-bit RSA key, however short `raw` is.
    EXPECT_TRUE(CryptEncrypt(x, 0, TRUE, 0, nullptr, &size, static_cast<DWORD>(raw.size())));
    EXPECT_EQ(size, 128u);
    // The blob is an 8-byte header, the 4-byte id of the wrapping algorithm and the RSA
    // ciphertext: 8 + 4 + 128 = 140 bytes.
    Bytes blob(12 + size);
    Bytes wrapped(size);
    std::memcpy(wrapped.data(), raw.data(), raw.size());
    // `n` goes in as the plaintext length, 8 for a DES key, and comes out as the ciphertext length
    // that the copy into the blob uses. Encryption is in place, so `wrapped` has the full 128
    // bytes from the start.
    DWORD n = static_cast<DWORD>(raw.size());
    EXPECT_TRUE(CryptEncrypt(x, 0, TRUE, 0, wrapped.data(), &n, size));
    BLOBHEADER h{SIMPLEBLOB, CUR_BLOB_VERSION, 0, alg};
    const ALG_ID wrap = CALG_RSA_KEYX;
    std::memcpy(blob.data(), &h, 8);
    std::memcpy(blob.data() + 8, &wrap, 4);
    std::memcpy(blob.data() + 12, wrapped.data(), n);
    HCRYPTKEY k = 0;
    EXPECT_TRUE(CryptImportKey(p, blob.data(), static_cast<DWORD>(blob.size()), x, CRYPT_EXPORTABLE, &k))
        << std::hex << GetLastError();
    // This closes the handle only; the pair stays in the container for the next import.
    CryptDestroyKey(x);
    return k;
  }
  TestSystem system_;
};

TEST_F(WinCryptTest, DesNeedsTheLegacyProviderAndHasIt) {
  EXPECT_TRUE(compat::CryptoProviders::DesAvailable()) << compat::CryptoProviders::DesUnavailableReason();
}

TEST_F(WinCryptTest, ContainersMustExistOrBeCreated) {
  HCRYPTPROV p = 0;
  EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
  ASSERT_TRUE(CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  HCRYPTPROV again = 0;
  // Creating is not opening: a second CRYPT_NEWKEYSET on the same container must fail, while the
  // plain open after it succeeds.
  EXPECT_FALSE(CryptAcquireContextA(&again, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), NTE_EXISTS);
  EXPECT_TRUE(CryptAcquireContextA(&again, nullptr, kEnhanced, PROV_RSA_FULL, 0));  // the type-1 default

  char name[128];
  DWORD n = sizeof name;
  ASSERT_TRUE(CryptGetProvParam(p, PP_NAME, reinterpret_cast<BYTE*>(name), &n, 0));
  EXPECT_STREQ(name, kEnhanced);
  HCRYPTKEY k = 0;
  EXPECT_FALSE(CryptGetUserKey(p, AT_KEYEXCHANGE, &k));
  EXPECT_EQ(GetLastError(), NTE_NO_KEY);
  CryptReleaseContext(p, 0);
  CryptReleaseContext(again, 0);
  // The first release ended the handle, so a second one is refused.
  EXPECT_FALSE(CryptReleaseContext(p, 0));

  // The log holds the four acquire calls in order, failed ones included: missing, created, already
  // there, opened by name. The parameter, key and release calls add no entry.
  const auto log = system_->cryptoProviders().Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_FALSE(log[0].succeeded);
  EXPECT_EQ(log[1].flags, CRYPT_NEWKEYSET);
  EXPECT_TRUE(log[1].succeeded);
  EXPECT_EQ(log[3].provider, kEnhanced);
}

TEST_F(WinCryptTest, RemovedProvidersAndMissingDefaultsFail) {
  auto& providers = system_->cryptoProviders();
  EXPECT_TRUE(providers.Remove(kAes));
  HCRYPTPROV p = 0;
  // CRYPT_NEWKEYSET rules out a missing container as the cause. Asking by name and asking by type
  // fail with different codes.
  EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, kAes, PROV_RSA_AES, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), NTE_KEYSET_NOT_DEF);
  EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_AES, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NOT_DEF);
  // A named provider of another type.
  EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, kEnhanced, PROV_RSA_SCHANNEL, CRYPT_NEWKEYSET));
  EXPECT_EQ(p, 0u);
}

TEST_F(WinCryptTest, HashesMatchPublishedDigests) {
  HCRYPTPROV p = Acquire(nullptr, PROV_RSA_FULL);
  struct Case {
    ALG_ID alg;
    const char* digest;
  } cases[] = {{CALG_MD5, "900150983cd24fb0d6963f7d28e17f72"},
               {CALG_SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"}};
  for (const Case& c : cases) {
    HCRYPTHASH h = 0;
    ASSERT_TRUE(CryptCreateHash(p, c.alg, 0, 0, &h));
    // "abc" goes in as two pieces, which must give the digest of the whole.
    ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("a"), 1, 0));
    ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("bc"), 2, 0));
    DWORD n = 0;
    ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, nullptr, &n, 0));
    Bytes out(n);
    // Four bytes is too short for either digest, 16 bytes for MD5 and 20 for SHA-1. The failed
    // read must leave the hash readable, as the next call shows.
    n = 4;
    EXPECT_FALSE(CryptGetHashParam(h, HP_HASHVAL, out.data(), &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    n = static_cast<DWORD>(out.size());
    ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, out.data(), &n, 0));
    EXPECT_EQ(out, Hex(c.digest));
    // Reading the value finished the hash, so it takes no more data.
    EXPECT_FALSE(CryptHashData(h, reinterpret_cast<const BYTE*>("x"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    CryptDestroyHash(h);
  }
  HCRYPTHASH h = 0;
  EXPECT_FALSE(CryptCreateHash(p, CALG_DES, 0, 0, &h));
  EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
  CryptReleaseContext(p, 0);
}

// DES-CBC of FIPS 81 and AES-128 of FIPS 197, with the keys imported as
// SIMPLEBLOBs through the exchange key.
TEST_F(WinCryptTest, ImportedKeysEncryptPublishedVectors) {
  HCRYPTPROV p = Acquire(kAes, PROV_RSA_AES);
  HCRYPTKEY des = Import(p, CALG_DES, Hex("0123456789abcdef"));
  ASSERT_NE(des, 0u);
  const Bytes iv = Hex("1234567890abcdef");
  ASSERT_TRUE(CryptSetKeyParam(des, KP_IV, iv.data(), 0));
  Bytes data(24);
  std::memcpy(data.data(), "Now is the time for all ", 24);
  DWORD n = 24;
  // Final is FALSE, so no padding is added and 24 bytes stay 24.
  ASSERT_TRUE(CryptEncrypt(des, 0, FALSE, 0, data.data(), &n, 24));
  EXPECT_EQ(data, Hex("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"));
  // The encryption left the chain at its last ciphertext block; decryption has to start from the
  // IV again.
  ASSERT_TRUE(CryptSetKeyParam(des, KP_IV, iv.data(), 0));
  // Chained over two calls, as one.
  n = 8;
  ASSERT_TRUE(CryptDecrypt(des, 0, FALSE, 0, data.data(), &n));
  // The second call chains from the ciphertext block the first one consumed; 8 + 16 covers the 24
  // bytes.
  n = 16;
  ASSERT_TRUE(CryptDecrypt(des, 0, FALSE, 0, data.data() + 8, &n));
  EXPECT_EQ(std::string(data.begin(), data.end()), "Now is the time for all ");

  HCRYPTKEY aes = Import(p, CALG_AES_128, Hex("000102030405060708090a0b0c0d0e0f"));
  ASSERT_NE(aes, 0u);
  Bytes block = Hex("00112233445566778899aabbccddeeff");
  n = 16;
  // A fresh key has a zero IV: its first CBC block is the bare cipher.
  ASSERT_TRUE(CryptEncrypt(aes, 0, FALSE, 0, block.data(), &n, 16));
  EXPECT_EQ(block, Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
  CryptDestroyKey(des);
  CryptDestroyKey(aes);
  CryptReleaseContext(p, 0);
}

TEST_F(WinCryptTest, FinalPadsAndChecksPadding) {
  HCRYPTPROV p = Acquire(nullptr, PROV_RSA_FULL);
  HCRYPTKEY k = Import(p, CALG_DES, Hex("133457799bbcdff1"));
  Bytes data(16, 0xAB);
  DWORD n = 5;
  EXPECT_FALSE(CryptEncrypt(k, 0, FALSE, 0, data.data(), &n, 16));  // not a whole block
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
  n = 5;
  // Five bytes pad to 8, one more than the 7 the buffer is said to hold, and `n` returns the size
  // needed.
  EXPECT_FALSE(CryptEncrypt(k, 0, TRUE, 0, data.data(), &n, 7));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(n, 8u);
  n = 5;
  ASSERT_TRUE(CryptEncrypt(k, 0, TRUE, 0, data.data(), &n, 16));
  EXPECT_EQ(n, 8u);
  // No IV is set in between: a final call puts the chain back to the IV, so the first block
  // decrypts correctly.
  ASSERT_TRUE(CryptDecrypt(k, 0, TRUE, 0, data.data(), &n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(data[0], 0xAB);
  // A corrupted block does not pass the padding check.
  n = 5;
  ASSERT_TRUE(CryptEncrypt(k, 0, TRUE, 0, data.data(), &n, 16));
  // Key, data and IV are fixed, so the garbled block is the same in each run. A random one could
  // end in valid padding by chance, about once in 256.
  data[7] ^= 0x55;
  EXPECT_FALSE(CryptDecrypt(k, 0, TRUE, 0, data.data(), &n));
  CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
}

TEST_F(WinCryptTest, ImportRefusesForeignAlgorithmsAndBadBlobs) {
  auto& providers = system_->cryptoProviders();
  HCRYPTPROV p = Acquire(nullptr, PROV_RSA_FULL);
  // Type 1 has no AES.
  HCRYPTKEY x = 0;
  ASSERT_TRUE(CryptGenKey(p, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &x));
  Bytes blob(12 + 128, 0);
  BLOBHEADER h{SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_AES_128};
  const ALG_ID wrap = CALG_RSA_KEYX;
  std::memcpy(blob.data(), &h, 8);
  std::memcpy(blob.data() + 8, &wrap, 4);
  HCRYPTKEY k = 0;
  // The wrapped part is all zeros here too, yet the error names the algorithm: that check comes
  // before the unwrapping.
  EXPECT_FALSE(CryptImportKey(p, blob.data(), static_cast<DWORD>(blob.size()), x, 0, &k));
  EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
  // Garbage where the wrapped key belongs.
  h.aiKeyAlg = CALG_DES;
  std::memcpy(blob.data(), &h, 8);
  EXPECT_FALSE(CryptImportKey(p, blob.data(), static_cast<DWORD>(blob.size()), x, 0, &k));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
  // Eleven bytes is one short of the header and algorithm id.
  EXPECT_FALSE(CryptImportKey(p, blob.data(), 11, x, 0, &k));
  // Taking DES away from the provider.
  providers.SetAlgorithm(kEnhanced, CALG_DES, false);
  HCRYPTPROV q = Acquire(kEnhanced, PROV_RSA_FULL);
  // The same blob gave NTE_BAD_DATA above; with DES switched off it is refused for its algorithm
  // instead.
  EXPECT_FALSE(CryptImportKey(q, blob.data(), static_cast<DWORD>(blob.size()), x, 0, &k));
  EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
  // The DH provider has no RSA key exchange.
  HCRYPTPROV dh = Acquire(nullptr, PROV_DH_SCHANNEL);
  EXPECT_FALSE(CryptGenKey(dh, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &k));
  EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
  CryptDestroyKey(x);
  CryptReleaseContext(p, 0);
  CryptReleaseContext(q, 0);
  CryptReleaseContext(dh, 0);
}

TEST_F(WinCryptTest, TheExchangeKeyStaysInItsContainer) {
  HCRYPTPROV p = Acquire(nullptr, PROV_RSA_FULL);
  HCRYPTKEY made = 0;
  ASSERT_TRUE(CryptGenKey(p, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &made));
  CryptReleaseContext(p, 0);
  // A later context on the same container finds the pair: a key wrapped
  // with the first handle imports with the second.
  HCRYPTPROV q = Acquire(nullptr, PROV_RSA_FULL);
  HCRYPTKEY found = 0;
  ASSERT_TRUE(CryptGetUserKey(q, AT_KEYEXCHANGE, &found));
  Bytes wrapped(128, 0);
  const Bytes raw = Hex("0123456789abcdef");
  std::memcpy(wrapped.data(), raw.data(), 8);
  DWORD n = 8;
  // `made` must still work although its context was released. Import would wrap and unwrap through
  // one handle, so the blob is built by hand here.
  ASSERT_TRUE(CryptEncrypt(made, 0, TRUE, 0, wrapped.data(), &n, 128));
  Bytes blob(12 + 128);
  BLOBHEADER h{SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_DES};
  const ALG_ID wrap = CALG_RSA_KEYX;
  std::memcpy(blob.data(), &h, 8);
  std::memcpy(blob.data() + 8, &wrap, 4);
  std::memcpy(blob.data() + 12, wrapped.data(), 128);
  HCRYPTKEY k = 0;
  EXPECT_TRUE(CryptImportKey(q, blob.data(), static_cast<DWORD>(blob.size()), found, 0, &k));
  CryptDestroyKey(k);
  CryptDestroyKey(made);
  CryptDestroyKey(found);
  CryptReleaseContext(q, 0);
}

// Imports on one context reuse the container's pair: the first makes it,
// and each import is one private-key operation; keys imported one after
// the other (and after a refused blob) each encrypt as they should.
TEST_F(WinCryptTest, AnImportIsOnePrivateKeyOperationOnTheContainersPair) {
  using compat::CryptoProviders;
  struct Vector {
    const char* key;
    const char* cipher;  // of the block 00112233445566778899aabbccddeeff
  } vectors[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "8df4e9aac5c7573a27d8d055d6e4d64b"},
  };
  HCRYPTPROV p = Acquire(kAes, PROV_RSA_AES);
  // The counters belong to the class, not to this test's context, so only differences from these
  // starting values count.
  const uint64_t pairs = CryptoProviders::KeyPairsMade();
  const uint64_t privateOps = CryptoProviders::PrivateKeyOperations();
  constexpr int kImports = 6;
  for (int i = 0; i < kImports; ++i) {
    // The keys alternate, three imports each, so a session key left over from the previous import
    // would give the wrong ciphertext.
    const Vector& v = vectors[i % 2];
    HCRYPTKEY k = Import(p, CALG_AES_128, Hex(v.key));
    ASSERT_NE(k, 0u) << i;
    Bytes block = Hex("00112233445566778899aabbccddeeff");
    DWORD n = 16;
    ASSERT_TRUE(CryptEncrypt(k, 0, FALSE, 0, block.data(), &n, 16));
    EXPECT_EQ(block, Hex(v.cipher)) << i;
    CryptDestroyKey(k);
  }
  EXPECT_EQ(CryptoProviders::KeyPairsMade() - pairs, 1u);  // the first import's
  // Wrapping uses the public key and is not counted, which leaves one operation for each of the
  // six imports.
  EXPECT_EQ(CryptoProviders::PrivateKeyOperations() - privateOps, static_cast<uint64_t>(kImports));

  // A blob that does not unwrap is refused; the next import works.
  HCRYPTKEY x = 0;
  ASSERT_TRUE(CryptGetUserKey(p, AT_KEYEXCHANGE, &x));
  // The 0x5A fill remains as the wrapped key once the first 12 bytes are overwritten.
  Bytes blob(12 + 128, 0x5A);
  BLOBHEADER h{SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_AES_128};
  const ALG_ID wrap = CALG_RSA_KEYX;
  std::memcpy(blob.data(), &h, 8);
  std::memcpy(blob.data() + 8, &wrap, 4);
  HCRYPTKEY bad = 0;
  EXPECT_FALSE(CryptImportKey(p, blob.data(), static_cast<DWORD>(blob.size()), x, 0, &bad));
  CryptDestroyKey(x);
  HCRYPTKEY k = Import(p, CALG_AES_128, Hex(vectors[1].key));
  ASSERT_NE(k, 0u);
  Bytes block = Hex("00112233445566778899aabbccddeeff");
  DWORD n = 16;
  ASSERT_TRUE(CryptEncrypt(k, 0, FALSE, 0, block.data(), &n, 16));
  EXPECT_EQ(block, Hex(vectors[1].cipher));
  // Still one pair: the refused blob did not make the container replace it.
  EXPECT_EQ(CryptoProviders::KeyPairsMade() - pairs, 1u);
  CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
}

TEST_F(WinCryptTest, RandomBytesDiffer) {
  HCRYPTPROV p = Acquire(nullptr, PROV_RSA_FULL);
  Bytes a(32, 0), b(32, 0);
  ASSERT_TRUE(CryptGenRandom(p, 32, a.data()));
  ASSERT_TRUE(CryptGenRandom(p, 32, b.data()));
  EXPECT_NE(a, b);
  // Together with the comparison above, this catches a call that succeeds but leaves either buffer
  // at zero.
  EXPECT_NE(a, Bytes(32, 0));
  CryptReleaseContext(p, 0);
  EXPECT_FALSE(CryptGenRandom(p, 32, a.data()));
}

}  // namespace
