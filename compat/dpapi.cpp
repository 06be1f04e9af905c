/*
 * Encrypts data into self-describing blobs and opens them again with AES-256-GCM. Both entry
 * points check their arguments, get the 32-byte key of the scope from GetKey, which reads a key
 * file or makes it, and feed header, description and entropy to the cipher as associated data
 * before the payload. The header names the scope, so decryption finds the key without being told.
 * Outputs are written only after every step has succeeded, so a failed call leaves them as they
 * were.
 */
#include "compat/dpapi.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/system.h"

namespace {

constexpr BYTE kMagic[4] = {'K', 'P', 'D', 'P'};
constexpr BYTE kVersion = 1;
constexpr BYTE kScopeUser = 0;
constexpr BYTE kScopeMachine = 1;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kHeaderSize = 24;  // magic, version, scope, reserved, description length, nonce
constexpr size_t kKeySize = 32;
// Refuse descriptions and data beyond this (the blob length is a DWORD).
constexpr size_t kMaxPart = 0x10000000;

using Key = std::array<BYTE, kKeySize>;

// One lock serves both scopes. It orders the threads of this process; makers in other processes
// are settled by the link call in GetKey.
std::mutex& KeyLock() {
  static std::mutex lock;
  return lock;
}

// The user name is part of the path, so changing the current user selects another key file, and
// changing back finds the old one again.
std::u16string KeyPath(BYTE scope) {
  compat::System& system = compat::System::Current();
  if (scope == kScopeMachine) return system.systemDirectory() + u"\\Microsoft\\Protect\\S-1-5-18\\kpdp-machine.key";
  return u"C:\\Users\\" + system.userName() + u"\\AppData\\Roaming\\Microsoft\\Protect\\kpdp-user.key";
}

// A file with fewer than 32 bytes counts as unreadable; key may then be partly filled and must not
// be used.
bool ReadKeyFile(const std::filesystem::path& path, Key& key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(key.data()), key.size());
  return in.gcount() == static_cast<std::streamsize>(key.size());
}

// The key of `scope`, made on first use. The new key is written to a
// private temporary file and linked into place, so a reader never sees a
// partial key and two makers agree on the first one linked.
std::optional<Key> GetKey(BYTE scope) {
  std::lock_guard<std::mutex> guard(KeyLock());
  const std::filesystem::path path = compat::System::Current().MapPath(KeyPath(scope));
  Key key{};
  if (ReadKeyFile(path, key)) return key;
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, the open below fails and the answer
  // is nullopt.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  std::array<BYTE, 8> suffix{};
  if (RAND_bytes(suffix.data(), static_cast<int>(suffix.size())) != 1) return std::nullopt;
  std::string name = path.filename().string() + ".new.";
  // Two hex digits per byte, high half first: 0xA7 adds "a7".
  for (BYTE b : suffix) name += "0123456789abcdef"[b >> 4], name += "0123456789abcdef"[b & 15];
  const std::filesystem::path temp = path.parent_path() / name;
  // O_EXCL refuses a name that already exists, and 0600 limits the file to its owner from the
  // moment it appears.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return std::nullopt;
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  // Unlike rename, link fails when the target exists, so a key that already protects blobs is not
  // replaced. The temporary file sits in the same folder because a hard link cannot cross file
  // systems.
  if (written && ::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return key;
  }
  ::unlink(temp.c_str());
  if (ReadKeyFile(path, key)) return key;  // another maker was first
  return std::nullopt;
}

// Lowest byte first whatever the host's byte order: 10 becomes 0A 00 00 00.
void PutDword(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}
// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
DWORD GetDword(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

// Frees the context on every return path. ctx is null if creation failed, which the callers test
// before use.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// A null output tells EVP that the bytes are associated data, authenticated but not encrypted.
// Successive calls continue one stream and must come before the payload. Length 0 is a success
// without a call, since the pointer may then be null.
bool AddAad(EVP_CIPHER_CTX* ctx, const BYTE* bytes, size_t length, bool encrypt) {
  if (length == 0) return true;
  int outLength = 0;
  return encrypt ? EVP_EncryptUpdate(ctx, nullptr, &outLength, bytes, static_cast<int>(length)) == 1
                 : EVP_DecryptUpdate(ctx, nullptr, &outLength, bytes, static_cast<int>(length)) == 1;
}

// A null blob, a zero length and a null pointer all count as no entropy, so they are
// interchangeable between protecting and unprotecting.
std::vector<BYTE> EntropyBytes(const DATA_BLOB* entropy) {
  if (!entropy || entropy->cbData == 0 || !entropy->pbData) return {};
  return std::vector<BYTE>(entropy->pbData, entropy->pbData + entropy->cbData);
}

BYTE* CopyToLocal(const BYTE* bytes, size_t length) {
  BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, length));
  if (out && length) std::memcpy(out, bytes, length);
  return out;
}

}  // namespace

extern "C" {

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD dwFlags, DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData != 0 && !pDataIn->pbData) || pDataIn->cbData > kMaxPart) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string description = szDataDescr ? std::u16string(szDataDescr) : std::u16string();
  const size_t descriptionBytes = description.size() * sizeof(char16_t);
  if (descriptionBytes > kMaxPart) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE scope = (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) ? kScopeMachine : kScopeUser;
  const std::optional<Key> key = GetKey(scope);
  if (!key) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // Both parts are limited by kMaxPart, so the sum fits a DWORD. Six data bytes with the
  // description "label" give 24 + 10 + 6 + 16 = 56.
  const size_t total = kHeaderSize + descriptionBytes + pDataIn->cbData + kTagSize;
  // Starts as zeros, which also sets the reserved bytes 6 and 7 that unprotecting requires to be
  // 0.
  std::vector<BYTE> blob(total);
  std::memcpy(blob.data(), kMagic, 4);
  blob[4] = kVersion;
  blob[5] = scope;
  PutDword(&blob[8], static_cast<DWORD>(descriptionBytes));
  // Each blob needs a fresh nonce: GCM loses its protection when one key meets the same nonce
  // twice.
  if (RAND_bytes(&blob[12], kNonceSize) != 1) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // The description and the nonce must be in place before the cipher reads this part of the blob
  // as associated data.
  for (size_t i = 0; i < description.size(); ++i) {
    blob[kHeaderSize + 2 * i] = static_cast<BYTE>(description[i]);
    blob[kHeaderSize + 2 * i + 1] = static_cast<BYTE>(description[i] >> 8);
  }
  const size_t aadLength = kHeaderSize + descriptionBytes;
  const std::vector<BYTE> entropy = EntropyBytes(pOptionalEntropy);
  CipherContext c;
  int outLength = 0;
  // The order matters: choose the cipher, set the nonce length, give key and nonce, then add the
  // associated data.
  bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key->data(), &blob[12]) == 1 &&
            AddAad(c.ctx, blob.data(), aadLength, true) && AddAad(c.ctx, entropy.data(), entropy.size(), true);
  if (ok && pDataIn->cbData) {
    ok = EVP_EncryptUpdate(c.ctx, &blob[aadLength], &outLength, pDataIn->pbData,
                           static_cast<int>(pDataIn->cbData)) == 1;
  }
  // For GCM the final call writes no bytes but completes the tag, which can be fetched only
  // afterwards.
  ok = ok && EVP_EncryptFinal_ex(c.ctx, blob.data() + aadLength + pDataIn->cbData, &outLength) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, blob.data() + total - kTagSize) == 1;
  if (!ok) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  BYTE* out = CopyToLocal(blob.data(), blob.size());
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pDataOut->pbData = out;
  pDataOut->cbData = static_cast<DWORD>(blob.size());
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData != 0 && !pDataIn->pbData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* in = pDataIn->pbData;
  const size_t size = pDataIn->cbData;
  // The size is tested first, so the header bytes can be read and the subtractions below cannot
  // wrap. The smallest blob, with neither description nor data, has 24 + 16 = 40 bytes.
  if (size < kHeaderSize + kTagSize || std::memcmp(in, kMagic, 4) != 0 || in[4] != kVersion ||
      (in[5] != kScopeUser && in[5] != kScopeMachine) || in[6] != 0 || in[7] != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const size_t descriptionBytes = GetDword(&in[8]);
  // The length is used before the tag has been verified, so it is bounded here: a blob of 56 bytes
  // leaves at most 16 for the description.
  if (descriptionBytes % 2 != 0 || descriptionBytes > size - kHeaderSize - kTagSize) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const size_t aadLength = kHeaderSize + descriptionBytes;
  const size_t dataLength = size - aadLength - kTagSize;
  // If this user or machine has no key yet, one is made here, and the tag check then fails as it
  // does for a wrong key.
  const std::optional<Key> key = GetKey(in[5]);
  if (!key) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const std::vector<BYTE> entropy = EntropyBytes(pOptionalEntropy);
  std::vector<BYTE> plain(dataLength);
  std::array<BYTE, kTagSize> tag{};
  std::memcpy(tag.data(), in + size - kTagSize, kTagSize);
  CipherContext c;
  int outLength = 0;
  bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->data(), in + 12) == 1 &&
            AddAad(c.ctx, in, aadLength, false) && AddAad(c.ctx, entropy.data(), entropy.size(), false);
  // Decryption yields bytes before the tag has been checked, so they stay in the local buffer
  // until the final call accepts them.
  if (ok && dataLength) {
    ok = EVP_DecryptUpdate(c.ctx, plain.data(), &outLength, in + aadLength, static_cast<int>(dataLength)) == 1;
  }
  // The expected tag must be set before the final call, which compares it and fails on a mismatch.
  ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
       EVP_DecryptFinal_ex(c.ctx, plain.data() + dataLength, &outLength) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  LPWSTR description = nullptr;
  if (ppszDataDescr) {
    // The extra zeroed WCHAR ends the text. A blob without a description gives an empty text, not
    // null.
    description = static_cast<LPWSTR>(LocalAlloc(LMEM_ZEROINIT, descriptionBytes + sizeof(WCHAR)));
    if (!description) {
      OPENSSL_cleanse(plain.data(), plain.size());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    for (size_t i = 0; i < descriptionBytes / 2; ++i) {
      description[i] = static_cast<WCHAR>(in[kHeaderSize + 2 * i] | in[kHeaderSize + 2 * i + 1] << 8);
    }
  }
  BYTE* out = CopyToLocal(plain.data(), plain.size());
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!out) {
    // The description has not been handed out yet, so it would leak if it were not freed here.
    LocalFree(description);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (ppszDataDescr) *ppszDataDescr = description;
  pDataOut->pbData = out;
  pDataOut->cbData = static_cast<DWORD>(plain.size());
  return TRUE;
}

}  // extern "C"
