/*
 * Tests blob protection through the two public functions: round trips, changed blobs, entropy, key
 * ownership and missing arguments. Protect and Unprotect wrap the calls, copy the results into
 * vectors and free the originals. Every test makes its own TestSystem before the first call,
 * because the keys are files of the current System.
 */
#include "compat/dpapi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Protects `data`; the blob's bytes are copied and the output freed.
bool Protect(const std::vector<BYTE>& data, DWORD flags, std::vector<BYTE>& blob, const std::vector<BYTE>* entropy = nullptr,
             const char16_t* description = nullptr) {
  // DATA_BLOB holds a mutable pointer, hence the cast; the input is only read.
  DATA_BLOB in{static_cast<DWORD>(data.size()), const_cast<BYTE*>(data.data())};
  DATA_BLOB extra{entropy ? static_cast<DWORD>(entropy->size()) : 0, entropy ? const_cast<BYTE*>(entropy->data()) : nullptr};
  DATA_BLOB out{0, nullptr};
  if (!CryptProtectData(&in, description, entropy ? &extra : nullptr, nullptr, nullptr, flags, &out)) return false;
  blob.assign(out.pbData, out.pbData + out.cbData);
  EXPECT_EQ(LocalFree(out.pbData), nullptr);
  return true;
}

bool Unprotect(const std::vector<BYTE>& blob, std::vector<BYTE>& data, const std::vector<BYTE>* entropy = nullptr,
               std::u16string* description = nullptr) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB extra{entropy ? static_cast<DWORD>(entropy->size()) : 0, entropy ? const_cast<BYTE*>(entropy->data()) : nullptr};
  DATA_BLOB out{0, nullptr};
  LPWSTR text = nullptr;
  // The description is requested only when the caller wants it, so the tests cover both a null and
  // a given ppszDataDescr.
  if (!CryptUnprotectData(&in, description ? &text : nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out))
    return false;
  data.assign(out.pbData, out.pbData + out.cbData);
  EXPECT_EQ(LocalFree(out.pbData), nullptr);
  if (description) {
    *description = text;
    EXPECT_EQ(LocalFree(text), nullptr);
  }
  return true;
}

TEST(DataProtection, RoundTripsInBothScopesWithDescriptionAndEmptyData) {
  TestSystem system;
  // CRYPTPROTECT_UI_FORBIDDEN must not influence the scope, so it has to behave like 0.
  for (DWORD flags : {DWORD{0}, CRYPTPROTECT_LOCAL_MACHINE, CRYPTPROTECT_UI_FORBIDDEN}) {
    for (const std::string& text : {std::string("secret"), std::string(), std::string(1000, 'x')}) {
      std::vector<BYTE> blob, back;
      ASSERT_TRUE(Protect(Bytes(text), flags, blob, nullptr, u"label")) << flags;
      // "label" has 5 units, so 10 bytes: "secret" gives 24 + 10 + 6 + 16 = 56 bytes, empty data
      // 50.
      EXPECT_EQ(blob.size(), 24 + 10 + text.size() + 16);
      EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "KPDP");
      EXPECT_EQ(blob[5], (flags & CRYPTPROTECT_LOCAL_MACHINE) ? 1 : 0);
      std::u16string description;
      ASSERT_TRUE(Unprotect(blob, back, nullptr, &description));
      EXPECT_EQ(back, Bytes(text));
      EXPECT_EQ(description, u"label");
    }
  }
}

TEST(DataProtection, AnyChangedByteMakesTheBlobUnreadable) {
  TestSystem system;
  std::vector<BYTE> blob, back;
  ASSERT_TRUE(Protect(Bytes("pin 1234"), 0, blob, nullptr, u"d"));
  for (size_t i = 0; i < blob.size(); ++i) {
    std::vector<BYTE> spoilt = blob;
    // The flipped bit meets different checks. In the magic it fails the header test, in the scope
    // it selects the other valid scope with another key, in the first length byte it turns 2 into
    // the odd 3, and in the ciphertext the tag no longer fits.
    spoilt[i] ^= 0x01;
    EXPECT_FALSE(Unprotect(spoilt, back)) << "byte " << i;
  }
  // The blob has 24 + 2 + 8 + 16 = 50 bytes. Cuts to 0, 10 and 39 fall below the minimum of 40;
  // the cut to 49 passes the header checks and fails at the tag.
  for (size_t cut : {size_t{0}, size_t{10}, size_t{39}, blob.size() - 1}) {
    std::vector<BYTE> shorter(blob.begin(), blob.begin() + cut);
    EXPECT_FALSE(Unprotect(shorter, back)) << cut;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  // A description length that claims more than the blob holds.
  std::vector<BYTE> claims = blob;
  claims[8] = 0xFF;
  claims[9] = 0xFF;
  EXPECT_FALSE(Unprotect(claims, back));
}

TEST(DataProtection, EntropyMustMatch) {
  TestSystem system;
  // Both have the same length and differ in the last letter, so the content must count and not
  // just the size.
  const std::vector<BYTE> entropy = Bytes("salt"), other = Bytes("salz");
  std::vector<BYTE> blob, back;
  ASSERT_TRUE(Protect(Bytes("value"), 0, blob, &entropy));
  EXPECT_FALSE(Unprotect(blob, back));
  EXPECT_FALSE(Unprotect(blob, back, &other));
  ASSERT_TRUE(Unprotect(blob, back, &entropy));
  EXPECT_EQ(back, Bytes("value"));
}

TEST(DataProtection, UserBlobsBelongToTheirUserMachineBlobsToTheirSystem) {
  std::vector<BYTE> userBlob, machineBlob, back;
  {
    TestSystem system;
    system->setUserName(u"ann");
    ASSERT_TRUE(Protect(Bytes("u"), 0, userBlob));
    ASSERT_TRUE(Protect(Bytes("m"), CRYPTPROTECT_LOCAL_MACHINE, machineBlob));
    system->setUserName(u"bob");
    // Bob has no key file yet; this call makes one, and the tag then does not match.
    EXPECT_FALSE(Unprotect(userBlob, back));
    ASSERT_TRUE(Unprotect(machineBlob, back));
    EXPECT_EQ(back, Bytes("m"));
    // Ann's key was kept in her file, so her blob is readable again after switching back.
    system->setUserName(u"ann");
    ASSERT_TRUE(Unprotect(userBlob, back));
    EXPECT_EQ(back, Bytes("u"));
    // The keys are files of the System, 32 bytes, for the owner only.
    const auto key = system.Host(u"C:\\Windows\\System32\\Microsoft\\Protect\\S-1-5-18\\kpdp-machine.key");
    ASSERT_TRUE(std::filesystem::exists(key));
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::filesystem::exists(
        system.Host(u"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Protect\\kpdp-user.key")));
  }
  // Another machine has other keys.
  TestSystem other;
  // The user name is the same as before, so only the different System can make the blobs
  // unreadable.
  other->setUserName(u"ann");
  EXPECT_FALSE(Unprotect(userBlob, back));
  EXPECT_FALSE(Unprotect(machineBlob, back));
}

TEST(DataProtection, RefusesMissingArguments) {
  TestSystem system;
  BYTE byte = 1;
  DATA_BLOB in{1, &byte};
  DATA_BLOB out{0, nullptr};
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  // Claims 4 bytes but points at none; only a blob of length 0 may come without a pointer.
  DATA_BLOB missing{4, nullptr};
  EXPECT_FALSE(CryptProtectData(&missing, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_FALSE(CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_FALSE(CryptUnprotectData(&missing, nullptr, nullptr, nullptr, nullptr, 0, &out));
  // None of the refused calls touched the output.
  EXPECT_EQ(out.pbData, nullptr);
}

}  // namespace
