// The installed CryptoAPI providers of one System (System::
// cryptoProviders(), compat/wincrypt.h): a test removes a provider or takes
// an algorithm away from it, and reads the log of acquire attempts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/wincrypt.h"

namespace compat {

// One installed provider.
struct CryptProviderInfo {
  std::string name;
  DWORD type = 0;
  bool isDefault = false;           // the default provider of its type
  std::vector<ALG_ID> algorithms;   // what it offers (hashes, ciphers, CALG_RSA_KEYX)
};

// One CryptAcquireContextA call, as the log records it.
struct CryptAcquireAttempt {
  DWORD type = 0;
  std::string provider;  // as asked; empty for the type's default
  DWORD flags = 0;
  bool succeeded = false;
};

// The providers of one System, with their key containers. Standard set:
// for type 1 "Microsoft Base Cryptographic Provider v1.0", "Microsoft
// Enhanced Cryptographic Provider v1.0" (default) and "Microsoft Strong
// Cryptographic Provider"; type 12 "Microsoft RSA SChannel Cryptographic
// Provider" (default); type 18 "Microsoft DH SChannel Cryptographic
// Provider" (default, no RSA key exchange); type 24 "Microsoft Enhanced RSA
// and AES Cryptographic Provider" (default, the only one with AES-128).
// Every provider offers MD5, SHA-1 and DES. No container exists at first.
class KP_API CryptoProviders {
 public:
  CryptoProviders();
  ~CryptoProviders();
  CryptoProviders(const CryptoProviders&) = delete;
  CryptoProviders& operator=(const CryptoProviders&) = delete;

  std::vector<CryptProviderInfo> List() const;
  // Adds `info`, or replaces the provider of that name (its containers are
  // kept).
  void Install(CryptProviderInfo info);
  // Uninstalls a provider with its containers; false when none has that name.
  bool Remove(std::string_view name);
  // Uninstalls every provider of `type`; the number removed.
  int RemoveType(DWORD type);
  // Takes `alg` away from (or gives it back to) a provider, also for
  // contexts already open on it; false when none has that name.
  bool SetAlgorithm(std::string_view name, ALG_ID alg, bool offered);

  // Every acquire attempt since the last ClearLog, in call order.
  std::vector<CryptAcquireAttempt> Log() const;
  void ClearLog();

  // Whether single DES is usable (OpenSSL's legacy provider loaded); when
  // not, DesUnavailableReason() says what failed and every DES operation
  // fails with NTE_BAD_ALGID.
  static bool DesAvailable();
  static std::string DesUnavailableReason();

  // Process-wide counts of RSA key pairs made and of private-key
  // operations (an import's unwrapping) since the process started.
  static uint64_t KeyPairsMade();
  static uint64_t PrivateKeyOperations();

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace compat
