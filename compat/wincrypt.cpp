/*
 * Answers CryptoAPI-style calls with OpenSSL, keeping each provider context, hash and key as an
 * object behind an integer handle. A caller acquires a context first, then uses its handle to make
 * hashes and keys; their objects hold their own state and do not refer back to the context. Two
 * process-wide singletons serve the calls: the OpenSSL library context with its fetched
 * algorithms, and the handle table. The providers, their key containers and the acquire log belong
 * to the current System and have their own mutex, which is never held together with the table's.
 * Failures set the last error and return FALSE.
 */
#include "compat/wincrypt.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "compat/testing/system.h"
#include "compat/testing/wincrypt.h"

namespace compat {
namespace {

// --- OpenSSL: a private library context with the default and legacy
// providers (single DES lives only in the legacy one).

struct Library {
  // These pointers are filled once by the constructor and only read afterwards. A null algorithm
  // pointer means that the algorithm is unavailable, and DigestOf and CipherUsable pass that on to
  // callers.
  OSSL_LIB_CTX* ctx = nullptr;
  EVP_CIPHER* des = nullptr;
  EVP_CIPHER* aes = nullptr;
  EVP_MD* md5 = nullptr;
  EVP_MD* sha1 = nullptr;
  std::string desProblem;

  Library() {
    ctx = OSSL_LIB_CTX_new();
    if (!ctx) {
      desProblem = "no OpenSSL library context";
      return;
    }
    // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default one.
    // Without this line, loading legacy would leave the context without AES, MD5 and SHA-1.
    OSSL_PROVIDER_load(ctx, "default");
    if (!OSSL_PROVIDER_load(ctx, "legacy")) {
      // Takes the oldest queued error, before the ERR_clear_error below empties the queue.
      unsigned long e = ERR_get_error();
      char text[256] = "";
      ERR_error_string_n(e, text, sizeof text);
      desProblem = std::string("OpenSSL's legacy provider cannot be loaded (") + text + ")";
    } else {
      des = EVP_CIPHER_fetch(ctx, "DES-ECB", nullptr);
      if (!des) desProblem = "OpenSSL's legacy provider has no DES-ECB";
    }
    // Leaves no load or fetch error in this thread's queue, where a later OpenSSL error check
    // could mistake it for its own.
    ERR_clear_error();
    aes = EVP_CIPHER_fetch(ctx, "AES-128-ECB", nullptr);
    md5 = EVP_MD_fetch(ctx, "MD5", nullptr);
    sha1 = EVP_MD_fetch(ctx, "SHA1", nullptr);
  }
  // Kept until the process ends: handles may outlive any owner.
};

// The first call builds the library, and C++ makes that initialization thread-safe. The object is
// allocated and never deleted, so no static destructor can free it while handles still use it.
Library& Lib() {
  static Library* lib = new Library;
  return *lib;
}

// An RSA key pair with its public- and private-key operation contexts,
// each set up at its first use and kept with the pair (as a provider keeps
// its key's state): an import then costs one private-key operation and no
// set-up. One operation at a time uses a context.
struct RsaPair {
  // Takes ownership of the key; the destructor frees it.
  explicit RsaPair(EVP_PKEY* k) : key(k) {}
  // The OpenSSL free functions accept null, so a pair that never encrypted or decrypted needs no
  // special case.
  ~RsaPair() {
    EVP_PKEY_CTX_free(encrypt);
    EVP_PKEY_CTX_free(decrypt);
    EVP_PKEY_free(key);
  }
  // A copy would free the same key and contexts twice, so pairs are shared through Pkey instead.
  RsaPair(const RsaPair&) = delete;
  RsaPair& operator=(const RsaPair&) = delete;
  EVP_PKEY* key;
  // Held by Rsa for a whole operation, covering both the creation and the use of the two contexts
  // below.
  std::mutex mutex;
  EVP_PKEY_CTX* encrypt = nullptr;
  EVP_PKEY_CTX* decrypt = nullptr;
};
using Pkey = std::shared_ptr<RsaPair>;

// --- Objects behind the handles.

struct Container {
  // Read and replaced under the State mutex. A key handle holds its own share of the pair, so
  // storing a new pair here does not change handles already given out.
  Pkey exchange;  // the AT_KEYEXCHANGE pair, null when none
};

// An installed provider and its containers by name. The containers are shared with open contexts,
// so deleting a container or removing the provider leaves those contexts with a live one.
struct ProviderEntry {
  CryptProviderInfo info;
  std::map<std::string, std::shared_ptr<Container>> containers;
};

bool Offers(const CryptProviderInfo& info, ALG_ID alg) {
  return std::find(info.algorithms.begin(), info.algorithms.end(), alg) != info.algorithms.end();
}

// Compares without regard to ASCII case and independently of the locale: adding 32 turns 'A' (65)
// into 'a' (97), and bytes outside A to Z must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The tag is compared at every table lookup, which is what makes the unchecked downcasts to the
// object types valid. A new object type needs its own value here.
enum class Kind { Prov, Hash, SessionKey, ExchangeKey };

// The table destroys objects through this base, so the virtual destructor is what frees digest
// contexts and wipes session keys.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
};

struct ProvObject : Object {
  ProvObject() : Object(Kind::Prov) {}
  // A copy taken when the context was opened. OffersNow uses its name and type to find the
  // installed entry again, and its algorithm list when that entry is gone.
  CryptProviderInfo info;
  std::shared_ptr<Container> container;  // null for CRYPT_VERIFYCONTEXT
};

struct HashObject : Object {
  HashObject() : Object(Kind::Hash) {}
  ~HashObject() override { EVP_MD_CTX_free(md); }
  ALG_ID alg = 0;
  EVP_MD_CTX* md = nullptr;
  // Set once the digest has been finalized; from then on the result is read from value and
  // CryptHashData refuses more input.
  bool finished = false;
  std::vector<BYTE> value;
};

struct SessionKeyObject : Object {
  SessionKeyObject() : Object(Kind::SessionKey) {}
  // Overwrites the key bytes before the vector releases its memory; OPENSSL_cleanse is used
  // because a plain memset could be optimized away.
  ~SessionKeyObject() override { OPENSSL_cleanse(key.data(), key.size()); }
  ALG_ID alg = 0;
  std::vector<BYTE> key;
  // CBC holds until CryptSetKeyParam chooses another mode.
  DWORD mode = CRYPT_MODE_CBC;
  std::vector<BYTE> iv;     // block size
  std::vector<BYTE> chain;  // the running CBC register
  // Everything other than DES counts as AES here and in cipher(). That holds because CryptGenKey
  // and CryptImportKey create session keys for these two algorithms only; a third needs changes in
  // both methods and in KeyLength.
  size_t block() const { return alg == CALG_DES ? 8 : 16; }
  const EVP_CIPHER* cipher() const { return alg == CALG_DES ? Lib().des : Lib().aes; }
};

struct ExchangeKeyObject : Object {
  ExchangeKeyObject() : Object(Kind::ExchangeKey) {}
  Pkey pair;
};

struct Handles {
  // Guards the map and the counter, not the fields of the objects found through it.
  std::mutex mutex;
  std::unordered_map<ULONG_PTR, std::shared_ptr<Object>> objects;
  // Raised by 8 before each use, so the first handle is 0x10008. A removed handle is not handed
  // out again, and a stale one is therefore reported as unknown instead of reaching a newer
  // object.
  ULONG_PTR next = 0x10000;

  ULONG_PTR Add(std::shared_ptr<Object> o) {
    std::lock_guard<std::mutex> lock(mutex);
    next += 8;
    objects[next] = std::move(o);
    return next;
  }
  // Returns a share of the object, so it survives until the calling function ends even if another
  // thread removes the handle meanwhile. A handle of the wrong kind is treated like an unknown
  // one.
  std::shared_ptr<Object> Find(ULONG_PTR h, Kind kind) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = objects.find(h);
    if (it == objects.end() || it->second->kind != kind) return nullptr;
    return it->second;
  }
  // Accepts both key kinds, for CryptEncrypt, which branches on the kind afterwards.
  std::shared_ptr<Object> FindKey(ULONG_PTR h) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = objects.find(h);
    if (it == objects.end() || (it->second->kind != Kind::SessionKey && it->second->kind != Kind::ExchangeKey))
      return nullptr;
    return it->second;
  }
  bool Remove(ULONG_PTR h, Kind kind) {
    // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
    // released first, then the object's destructor runs.
    std::shared_ptr<Object> gone;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex);
    auto it = objects.find(h);
    if (it == objects.end() || it->second->kind != kind) return false;
    gone = std::move(it->second);
    objects.erase(it);
    return true;
  }
};

Handles& Table() {
  static Handles* handles = new Handles;
  return *handles;
}

// The cast is not checked, so kind must be the one that T's constructor sets. An unknown handle
// gives a null pointer.
template <typename T>
std::shared_ptr<T> As(ULONG_PTR h, Kind kind) {
  return std::static_pointer_cast<T>(Table().Find(h, kind));
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A parameter query's answer: its size always, its bytes when a buffer was
// given and holds them.
BOOL ReturnParam(const std::vector<BYTE>& value, BYTE* pbData, DWORD* pdwDataLen) {
  // The length is both input and output, so the caller's capacity is saved before the needed size
  // overwrites it. A 2-byte buffer for a 4-byte value gets the length 4 and ERROR_MORE_DATA, and
  // the buffer stays untouched.
  const DWORD have = *pdwDataLen;
  *pdwDataLen = static_cast<DWORD>(value.size());
  if (!pbData) return TRUE;
  if (have < value.size()) return Fail(ERROR_MORE_DATA);
  std::memcpy(pbData, value.data(), value.size());
  return TRUE;
}

// Null stands both for an algorithm that is no supported digest and for one that OpenSSL could not
// supply; CryptCreateHash answers NTE_BAD_ALGID either way.
const EVP_MD* DigestOf(ALG_ID alg) {
  if (alg == CALG_MD5) return Lib().md5;
  if (alg == CALG_SHA1) return Lib().sha1;
  return nullptr;
}

bool CipherUsable(ALG_ID alg) {
  if (alg == CALG_DES) return Lib().des != nullptr;
  if (alg == CALG_AES_128) return Lib().aes != nullptr;
  return false;
}

// Key length in bytes. For DES and AES-128 it happens to equal the block size, but block() is a
// separate quantity.
size_t KeyLength(ALG_ID alg) { return alg == CALG_DES ? 8 : 16; }

// One or more blocks in ECB: the single-block primitive the modes are built on.
bool Ecb(const SessionKeyObject& k, bool encrypt, const BYTE* in, BYTE* out, size_t n) {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  if (!c) return false;
  int len = 0;
  // With padding off, whole blocks in give exactly as many bytes out, so no final call is needed
  // and len must equal n. Padding is set after the init because it applies to the configured
  // cipher.
  bool ok = EVP_CipherInit_ex2(c, k.cipher(), k.key.data(), nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(c, 0) == 1 &&
            EVP_CipherUpdate(c, out, &len, in, static_cast<int>(n)) == 1 && static_cast<size_t>(len) == n;
  EVP_CIPHER_CTX_free(c);
  return ok;
}

// Converts data in place; n must be a multiple of the block size, which both callers ensure. In
// CBC mode the chain register is left at the last ciphertext block, so the next call continues the
// same message.
bool Blocks(SessionKeyObject& k, bool encrypt, BYTE* data, size_t n) {
  const size_t b = k.block();
  if (k.mode == CRYPT_MODE_ECB) return Ecb(k, encrypt, data, data, n);
  std::vector<BYTE> x(b), y(b);
  for (size_t at = 0; at < n; at += b) {
    if (encrypt) {
      // CBC mixes in the previous ciphertext block before encrypting: plaintext byte 0x41 with
      // register byte 0x0F enters the cipher as 0x4E, and decryption XORs 0x4E with 0x0F to get
      // 0x41 back.
      for (size_t i = 0; i < b; ++i) x[i] = data[at + i] ^ k.chain[i];
      if (!Ecb(k, true, x.data(), y.data(), b)) return false;
      std::memcpy(data + at, y.data(), b);
      k.chain.assign(y.begin(), y.end());
    } else {
      // The ciphertext block is saved first, because the plaintext overwrites it in place and it
      // is needed as the register for the next block.
      std::memcpy(x.data(), data + at, b);
      if (!Ecb(k, false, x.data(), y.data(), b)) return false;
      for (size_t i = 0; i < b; ++i) data[at + i] = y[i] ^ k.chain[i];
      k.chain.assign(x.begin(), x.end());
    }
  }
  return true;
}

// Both counters cover the whole process, across every System, and are never reset, so a reader has
// to compare values taken before and after.
std::atomic<uint64_t> g_pairsMade{0};
std::atomic<uint64_t> g_privateOperations{0};

Pkey NewRsaPair() {
  // The bit count is a variadic argument that OpenSSL reads as a size_t; a plain int literal would
  // have the wrong type there. 1024 bits make a modulus of 128 bytes.
  EVP_PKEY* k = EVP_PKEY_Q_keygen(Lib().ctx, nullptr, "RSA", static_cast<size_t>(1024));
  if (!k) return nullptr;
  ++g_pairsMade;
  return std::make_shared<RsaPair>(k);
}

// This is the size of every RSA ciphertext made with the pair: 128 bytes for the pairs made above.
size_t ModulusBytes(const Pkey& k) { return static_cast<size_t>(EVP_PKEY_get_size(k->key)); }

// PKCS #1 v1.5 encryption with the public key or decryption with the
// private key, on the pair's kept context (made here at its first use; a
// context whose operation failed is dropped and made again next time).
bool Rsa(const Pkey& k, bool encrypt, const BYTE* in, size_t n, std::vector<BYTE>& out) {
  std::lock_guard<std::mutex> lock(k->mutex);
  // A reference to the pair's own pointer, so creating or dropping the context below updates the
  // pair itself.
  EVP_PKEY_CTX*& c = encrypt ? k->encrypt : k->decrypt;
  if (!c) {
    c = EVP_PKEY_CTX_new_from_pkey(Lib().ctx, k->key, nullptr);
    if (c && ((encrypt ? EVP_PKEY_encrypt_init(c) : EVP_PKEY_decrypt_init(c)) != 1 ||
              EVP_PKEY_CTX_set_rsa_padding(c, RSA_PKCS1_PADDING) != 1)) {
      EVP_PKEY_CTX_free(c);
      c = nullptr;
    }
    if (!c) {
      ERR_clear_error();
      return false;
    }
  }
  // Counted before the outcome is known, so failed decryptions count too. The size query and the
  // real call below together count as one.
  if (!encrypt) ++g_privateOperations;
  size_t len = 0;
  // A null output buffer asks only for the space needed. For decryption that is an upper bound, so
  // the buffer is cut to the real length afterwards: a wrapped DES key ends up as 8 bytes.
  bool ok = (encrypt ? EVP_PKEY_encrypt(c, nullptr, &len, in, n) : EVP_PKEY_decrypt(c, nullptr, &len, in, n)) == 1;
  if (ok) {
    out.resize(len);
    ok = (encrypt ? EVP_PKEY_encrypt(c, out.data(), &len, in, n) : EVP_PKEY_decrypt(c, out.data(), &len, in, n)) == 1;
    out.resize(ok ? len : 0);
  }
  if (!ok) {
    EVP_PKEY_CTX_free(c);
    c = nullptr;
  }
  ERR_clear_error();
  return ok;
}

// The algorithm set shared by the RSA provider types; AES-128 is added only for PROV_RSA_AES.
const std::vector<ALG_ID> kCommon = {CALG_MD5, CALG_SHA1, CALG_DES, CALG_RSA_KEYX};

}  // namespace

// The single mutex covers the provider list, the log and the contents of every container.
struct CryptoProviders::State {
  mutable std::mutex mutex;
  std::vector<ProviderEntry> providers;
  std::vector<CryptAcquireAttempt> log;
};

namespace {

// What a context's provider offers now: a provider changed after the
// context was opened (a test taking an algorithm away) counts with its new
// set; one removed since keeps the set it had.
bool OffersNow(const ProvObject& prov, ALG_ID alg) {
  // Takes the State mutex, which is not recursive, so callers must not already hold it.
  CryptoProviders::State& st = System::Current().cryptoProviders().state();
  std::lock_guard<std::mutex> lock(st.mutex);
  for (const auto& p : st.providers)
    if (p.info.type == prov.info.type && SameName(p.info.name, prov.info.name)) return Offers(p.info, alg);
  return Offers(prov.info, alg);
}

}  // namespace

// Installs the starting providers. Each type gets exactly one default, the one
// CryptAcquireContextA picks when no name is given.
CryptoProviders::CryptoProviders() : state_(std::make_unique<State>()) {
  auto add = [this](const char* name, DWORD type, bool isDefault, std::vector<ALG_ID> algs) {
    state_->providers.push_back({CryptProviderInfo{name, type, isDefault, std::move(algs)}, {}});
  };
  add("Microsoft Base Cryptographic Provider v1.0", PROV_RSA_FULL, false, kCommon);
  add("Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL, true, kCommon);
  add("Microsoft Strong Cryptographic Provider", PROV_RSA_FULL, false, kCommon);
  add("Microsoft RSA SChannel Cryptographic Provider", PROV_RSA_SCHANNEL, true, kCommon);
  // Without CALG_RSA_KEYX in its set, CryptGenKey refuses to make an exchange pair on this
  // provider.
  add("Microsoft DH SChannel Cryptographic Provider", PROV_DH_SCHANNEL, true, {CALG_MD5, CALG_SHA1, CALG_DES});
  std::vector<ALG_ID> aes = kCommon;
  aes.push_back(CALG_AES_128);
  add("Microsoft Enhanced RSA and AES Cryptographic Provider", PROV_RSA_AES, true, aes);
}

CryptoProviders::~CryptoProviders() = default;

std::vector<CryptProviderInfo> CryptoProviders::List() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<CryptProviderInfo> out;
  for (const auto& p : state_->providers) out.push_back(p.info);
  return out;
}

// A provider of the same name gets the new description but keeps its place in the list and its
// containers; otherwise the provider is appended with no containers.
void CryptoProviders::Install(CryptProviderInfo info) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (auto& p : state_->providers) {
    if (SameName(p.info.name, info.name)) {
      p.info = std::move(info);
      return;
    }
  }
  state_->providers.push_back({std::move(info), {}});
}

// The provider's containers go with its entry. Contexts already open keep working from their own
// copy of the description and their share of the container.
bool CryptoProviders::Remove(std::string_view name) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto& v = state_->providers;
  auto it = std::find_if(v.begin(), v.end(), [&](const ProviderEntry& p) { return SameName(p.info.name, name); });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

int CryptoProviders::RemoveType(DWORD type) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto& v = state_->providers;
  const size_t before = v.size();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const ProviderEntry& p) { return p.info.type == type; }), v.end());
  return static_cast<int>(before - v.size());
}

bool CryptoProviders::SetAlgorithm(std::string_view name, ALG_ID alg, bool offered) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (auto& p : state_->providers) {
    if (!SameName(p.info.name, name)) continue;
    auto& a = p.info.algorithms;
    // Removing first serves both cases: switching off ends here, and offering an algorithm twice
    // still leaves one entry.
    a.erase(std::remove(a.begin(), a.end(), alg), a.end());
    if (offered) a.push_back(alg);
    return true;
  }
  return false;
}

std::vector<CryptAcquireAttempt> CryptoProviders::Log() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->log;
}

void CryptoProviders::ClearLog() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->log.clear();
}

// The first call loads the OpenSSL library context, since Lib builds it on demand.
bool CryptoProviders::DesAvailable() { return Lib().des != nullptr; }

std::string CryptoProviders::DesUnavailableReason() { return Lib().desProblem; }

uint64_t CryptoProviders::KeyPairsMade() { return g_pairsMade.load(); }

uint64_t CryptoProviders::PrivateKeyOperations() { return g_privateOperations.load(); }

}  // namespace compat

using namespace compat;

extern "C" {

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
  if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
  *phProv = 0;
  CryptoProviders::State& st = System::Current().cryptoProviders().state();
  // A unique_lock, because the mutex must be released before the last error is set or the handle
  // table is locked.
  std::unique_lock<std::mutex> lock(st.mutex);
  CryptAcquireAttempt attempt{dwProvType, szProvider ? szProvider : "", dwFlags, false};
  // Every failure from here on leaves through this function, which logs the attempt and gives up
  // the lock. Its caller must return at once and not touch the provider state again.
  auto finish = [&](DWORD error) {
    st.log.push_back(attempt);
    lock.unlock();
    return Fail(error);
  };
  const DWORD known = CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_VERIFYCONTEXT;
  if (dwFlags & ~known) return finish(NTE_BAD_FLAGS);
  // Points into the provider vector, so it is valid only while the lock is held.
  ProviderEntry* entry = nullptr;
  for (auto& p : st.providers) {
    // A given name alone decides the match, and the type is checked afterwards. That tells an
    // unknown name (NTE_KEYSET_NOT_DEF) from a known one of another type (NTE_PROV_TYPE_NOT_DEF).
    if (szProvider ? SameName(p.info.name, szProvider) : (p.info.type == dwProvType && p.info.isDefault)) {
      entry = &p;
      break;
    }
  }
  if (!entry) return finish(szProvider ? NTE_KEYSET_NOT_DEF : NTE_PROV_TYPE_NOT_DEF);
  if (entry->info.type != dwProvType) return finish(NTE_PROV_TYPE_NOT_DEF);

  auto prov = std::make_shared<ProvObject>();
  prov->info = entry->info;
  // A null container name and an empty one mean the same default container.
  const std::string name = szContainer ? szContainer : "";
  auto it = entry->containers.find(name);
  if (dwFlags & CRYPT_VERIFYCONTEXT) {
    // no container
  } else if (dwFlags & CRYPT_DELETEKEYSET) {
    if (it == entry->containers.end()) return finish(NTE_BAD_KEYSET);
    // Contexts that have this container open keep it alive through their own share; new calls no
    // longer find it. The caller's handle stays 0 although the call succeeds.
    entry->containers.erase(it);
    attempt.succeeded = true;
    st.log.push_back(attempt);
    return TRUE;
  } else if (dwFlags & CRYPT_NEWKEYSET) {
    if (it != entry->containers.end()) return finish(NTE_EXISTS);
    prov->container = entry->containers[name] = std::make_shared<Container>();
  } else {
    if (it == entry->containers.end()) return finish(NTE_BAD_KEYSET);
    prov->container = it->second;
  }
  attempt.succeeded = true;
  st.log.push_back(attempt);
  lock.unlock();
  *phProv = Table().Add(std::move(prov));
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (!Table().Remove(hProv, Kind::Prov)) return Fail(NTE_BAD_UID);
  return TRUE;
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD) {
  auto prov = As<ProvObject>(hProv, Kind::Prov);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> value;
  if (dwParam == PP_NAME) {
    // The terminator counts in the answered size, so a name of 10 characters needs 11 bytes.
    value.assign(prov->info.name.begin(), prov->info.name.end());
    value.push_back(0);
  } else if (dwParam == PP_PROVTYPE) {
    value.resize(4);
    std::memcpy(value.data(), &prov->info.type, 4);
  } else {
    return Fail(NTE_BAD_TYPE);
  }
  return ReturnParam(value, pbData, pdwDataLen);
}

BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer) {
  if (!As<ProvObject>(hProv, Kind::Prov)) return Fail(NTE_BAD_UID);
  if (!pbBuffer && dwLen) return Fail(ERROR_INVALID_PARAMETER);
  // A request for zero bytes succeeds without calling the generator, even with a null buffer.
  if (dwLen && RAND_bytes_ex(Lib().ctx, pbBuffer, dwLen, 0) != 1) return Fail(NTE_FAIL);
  return TRUE;
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  auto prov = As<ProvObject>(hProv, Kind::Prov);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!phHash) return Fail(ERROR_INVALID_PARAMETER);
  if (hKey != 0) return Fail(NTE_BAD_KEY);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  const EVP_MD* md = DigestOf(Algid);
  // Two conditions must hold: OpenSSL supplied the digest, and the provider offers it at this
  // moment, not just when the context was opened.
  if (!md || !OffersNow(*prov, Algid)) return Fail(NTE_BAD_ALGID);
  auto hash = std::make_shared<HashObject>();
  hash->alg = Algid;
  hash->md = EVP_MD_CTX_new();
  if (!hash->md || EVP_DigestInit_ex2(hash->md, md, nullptr) != 1) return Fail(NTE_FAIL);
  *phHash = Table().Add(std::move(hash));
  return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  auto hash = As<HashObject>(hHash, Kind::Hash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (hash->finished) return Fail(NTE_BAD_HASH_STATE);
  if (dwDataLen && !pbData) return Fail(ERROR_INVALID_PARAMETER);
  if (dwDataLen && EVP_DigestUpdate(hash->md, pbData, dwDataLen) != 1) return Fail(NTE_FAIL);
  return TRUE;
}

BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  auto hash = As<HashObject>(hHash, Kind::Hash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  const DWORD size = hash->alg == CALG_MD5 ? 16 : 20;
  std::vector<BYTE> value;
  if (dwParam == HP_HASHVAL) {
    // The size query and the short-buffer case return before the digest is finalized, so a caller
    // can ask for the size and still add data.
    if (!pbData) {
      *pdwDataLen = size;
      return TRUE;
    }
    if (*pdwDataLen < size) {
      *pdwDataLen = size;
      return Fail(ERROR_MORE_DATA);
    }
    // An OpenSSL digest context can be finalized only once. The result is kept, and later reads
    // answer the same bytes.
    if (!hash->finished) {
      hash->value.resize(size);
      unsigned int n = 0;
      if (EVP_DigestFinal_ex(hash->md, hash->value.data(), &n) != 1 || n != size) return Fail(NTE_FAIL);
      hash->finished = true;
    }
    value = hash->value;
  } else if (dwParam == HP_HASHSIZE || dwParam == HP_ALGID) {
    // Answering the size or the algorithm leaves the hash open for more data.
    const DWORD v = dwParam == HP_HASHSIZE ? size : hash->alg;
    value.resize(4);
    std::memcpy(value.data(), &v, 4);
  } else {
    return Fail(NTE_BAD_TYPE);
  }
  return ReturnParam(value, pbData, pdwDataLen);
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  if (!Table().Remove(hHash, Kind::Hash)) return Fail(NTE_BAD_HASH);
  return TRUE;
}

BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey) {
  auto prov = As<ProvObject>(hProv, Kind::Prov);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!phUserKey) return Fail(ERROR_INVALID_PARAMETER);
  if (!prov->container) return Fail(NTE_BAD_KEYSET);
  if (dwKeySpec != AT_KEYEXCHANGE) return Fail(NTE_NO_KEY);
  // The share is taken under the State mutex, and the handle is added after its release, so the
  // two locks never nest.
  Pkey pair;
  {
    std::lock_guard<std::mutex> lock(System::Current().cryptoProviders().state().mutex);
    pair = prov->container->exchange;
  }
  if (!pair) return Fail(NTE_NO_KEY);
  auto key = std::make_shared<ExchangeKeyObject>();
  key->pair = std::move(pair);
  *phUserKey = Table().Add(std::move(key));
  return TRUE;
}

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD, HCRYPTKEY* phKey) {
  auto prov = As<ProvObject>(hProv, Kind::Prov);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!phKey) return Fail(ERROR_INVALID_PARAMETER);
  if (Algid == AT_KEYEXCHANGE || Algid == CALG_RSA_KEYX) {
    if (!OffersNow(*prov, CALG_RSA_KEYX)) return Fail(NTE_BAD_ALGID);
    // Key generation is slow, so it runs before the State mutex is taken.
    Pkey pair = NewRsaPair();
    if (!pair) return Fail(NTE_FAIL);
    // A context without a container still gets a usable pair, which then lives only as long as its
    // key handles. With a container, the new pair replaces any earlier one.
    if (prov->container) {
      std::lock_guard<std::mutex> lock(System::Current().cryptoProviders().state().mutex);
      prov->container->exchange = pair;
    }
    auto key = std::make_shared<ExchangeKeyObject>();
    key->pair = std::move(pair);
    *phKey = Table().Add(std::move(key));
    return TRUE;
  }
  // A random session key needs both the provider's offer and a cipher that OpenSSL actually
  // supplied; otherwise the call ends in NTE_BAD_ALGID.
  if ((Algid == CALG_DES || Algid == CALG_AES_128) && OffersNow(*prov, Algid) && CipherUsable(Algid)) {
    auto key = std::make_shared<SessionKeyObject>();
    key->alg = Algid;
    key->key.resize(KeyLength(Algid));
    if (RAND_bytes_ex(Lib().ctx, key->key.data(), key->key.size(), 0) != 1) return Fail(NTE_FAIL);
    key->iv.assign(key->block(), 0);
    key->chain = key->iv;
    *phKey = Table().Add(std::move(key));
    return TRUE;
  }
  return Fail(NTE_BAD_ALGID);
}

BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD,
                    HCRYPTKEY* phKey) {
  auto prov = As<ProvObject>(hProv, Kind::Prov);
  if (!prov) return Fail(NTE_BAD_UID);
  if (!pbData || !phKey) return Fail(ERROR_INVALID_PARAMETER);
  // The fixed part is 12 bytes: the 8-byte header and the 4-byte wrapping algorithm. Checking this
  // first keeps the two copies below inside the blob.
  if (dwDataLen < sizeof(BLOBHEADER) + 4) return Fail(NTE_BAD_DATA);
  BLOBHEADER header;
  std::memcpy(&header, pbData, sizeof header);
  ALG_ID wrap = 0;
  std::memcpy(&wrap, pbData + sizeof header, 4);
  if (header.bType != SIMPLEBLOB) return Fail(NTE_BAD_TYPE);
  if (header.bVersion != CUR_BLOB_VERSION) return Fail(NTE_BAD_DATA);
  if (wrap != CALG_RSA_KEYX) return Fail(NTE_BAD_ALGID);
  const ALG_ID alg = header.aiKeyAlg;
  if ((alg != CALG_DES && alg != CALG_AES_128) || !OffersNow(*prov, alg) || !CipherUsable(alg))
    return Fail(NTE_BAD_ALGID);
  auto exchange = As<ExchangeKeyObject>(hPubKey, Kind::ExchangeKey);
  if (!exchange) return Fail(NTE_BAD_KEY);
  std::vector<BYTE> wrapped(pbData + sizeof header + 4, pbData + dwDataLen);
  // The wrapped key must fill the modulus exactly: with a 1024-bit pair that is 128 bytes, making
  // a blob of 140 bytes in all.
  if (wrapped.size() != ModulusBytes(exchange->pair)) return Fail(NTE_BAD_DATA);
  // The blob stores the RSA number with its least significant byte first, while OpenSSL expects
  // the most significant byte first. CryptEncrypt makes the opposite turn.
  std::reverse(wrapped.begin(), wrapped.end());
  std::vector<BYTE> raw;
  if (!Rsa(exchange->pair, false, wrapped.data(), wrapped.size(), raw)) return Fail(NTE_BAD_DATA);
  // The unwrapped length must suit the announced algorithm, since the cipher reads a fixed number
  // of key bytes: a 16-byte result announced as DES is refused.
  if (raw.size() != KeyLength(alg)) {
    OPENSSL_cleanse(raw.data(), raw.size());
    return Fail(NTE_BAD_DATA);
  }
  auto key = std::make_shared<SessionKeyObject>();
  key->alg = alg;
  key->key = raw;
  // The key object has its own copy by now, so the temporary one is wiped before its memory is
  // released.
  OPENSSL_cleanse(raw.data(), raw.size());
  key->iv.assign(key->block(), 0);
  key->chain = key->iv;
  *phKey = Table().Add(std::move(key));
  return TRUE;
}

BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags) {
  auto key = As<SessionKeyObject>(hKey, Kind::SessionKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pbData) return Fail(ERROR_INVALID_PARAMETER);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (dwParam == KP_MODE) {
    DWORD mode = 0;
    // The call carries no length, so the caller must supply 4 bytes for the mode, or one full
    // block for the IV: 8 for DES, 16 for AES-128.
    std::memcpy(&mode, pbData, 4);
    if (mode != CRYPT_MODE_CBC && mode != CRYPT_MODE_ECB) return Fail(NTE_BAD_DATA);
    key->mode = mode;
  } else if (dwParam == KP_IV) {
    key->iv.assign(pbData, pbData + key->block());
  } else {
    return Fail(NTE_BAD_TYPE);
  }
  key->chain = key->iv;
  return TRUE;
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
  // A key handle may be of either kind, and Remove refuses the wrong one without side effects, so
  // both are tried.
  if (Table().Remove(hKey, Kind::SessionKey) || Table().Remove(hKey, Kind::ExchangeKey)) return TRUE;
  return Fail(NTE_BAD_KEY);
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen) {
  auto object = Table().FindKey(hKey);
  if (!object) return Fail(NTE_BAD_KEY);
  if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  if (hHash != 0) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (object->kind == Kind::ExchangeKey) {
    auto& exchange = static_cast<ExchangeKeyObject&>(*object);
    const DWORD size = static_cast<DWORD>(ModulusBytes(exchange.pair));
    if (!Final) return Fail(NTE_BAD_DATA);
    if (!pbData) {
      *pdwDataLen = size;
      return TRUE;
    }
    // PKCS #1 v1.5 padding takes at least 11 bytes, so a 128-byte modulus carries at most 117
    // bytes of data.
    if (*pdwDataLen + 11 > size) return Fail(NTE_BAD_LEN);
    if (dwBufLen < size) {
      *pdwDataLen = size;
      return Fail(ERROR_MORE_DATA);
    }
    std::vector<BYTE> out;
    if (!Rsa(exchange.pair, true, pbData, *pdwDataLen, out) || out.size() != size) return Fail(NTE_FAIL);
    // OpenSSL gives the most significant byte first; the reversed order is the one that
    // CryptImportKey expects in a blob.
    std::reverse(out.begin(), out.end());
    std::memcpy(pbData, out.data(), size);
    *pdwDataLen = size;
    return TRUE;
  }
  auto& key = static_cast<SessionKeyObject&>(*object);
  const DWORD b = static_cast<DWORD>(key.block());
  const DWORD n = *pdwDataLen;
  // A final call always adds 1 to b bytes of padding, even to whole blocks: with b = 8, 5 bytes
  // become 8 and 8 bytes become 16. The padding can then always be recognized and removed.
  const DWORD total = Final ? (n / b + 1) * b : n;
  if (!Final && n % b != 0) return Fail(NTE_BAD_DATA);
  if (!pbData) {
    *pdwDataLen = total;
    return TRUE;
  }
  if (dwBufLen < total) {
    *pdwDataLen = total;
    return Fail(ERROR_MORE_DATA);
  }
  // Each padding byte holds the padding length: 5 bytes of data in an 8-byte block are followed by
  // three bytes of value 3.
  if (Final) std::memset(pbData + n, static_cast<int>(total - n), total - n);
  if (!Blocks(key, true, pbData, total)) return Fail(NTE_FAIL);
  // The message is complete, so the next one starts again from the IV.
  if (Final) key.chain = key.iv;
  *pdwDataLen = total;
  return TRUE;
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen) {
  auto key = As<SessionKeyObject>(hKey, Kind::SessionKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pbData || !pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  if (hHash != 0) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  const DWORD b = static_cast<DWORD>(key->block());
  const DWORD n = *pdwDataLen;
  // A final message holds at least its padding block, so it cannot be empty; a call with zero
  // bytes that is not final succeeds and changes nothing.
  if (n % b != 0 || (Final && n == 0)) return Fail(NTE_BAD_DATA);
  if (!Blocks(*key, false, pbData, n)) return Fail(NTE_FAIL);
  if (Final) {
    // Reset before the padding is examined, so the key starts the next message from the IV even
    // when this one is rejected.
    key->chain = key->iv;
    // The last byte tells how much to remove: 16 decrypted bytes ending in 3, 3, 3 give a length
    // of 13. Zero, or a value above the block size, cannot come from the padding that CryptEncrypt
    // adds.
    const DWORD pad = pbData[n - 1];
    if (pad == 0 || pad > b) return Fail(NTE_BAD_DATA);
    for (DWORD i = 0; i < pad; ++i)
      if (pbData[n - 1 - i] != pad) return Fail(NTE_BAD_DATA);
    *pdwDataLen = n - pad;
  }
  return TRUE;
}

}  // extern "C"
