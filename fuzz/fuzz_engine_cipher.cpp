// kp-fuzz-link: devquery_core
// The engine's privacy and key-import paths on outside bytes: cipher text
// of any length decrypts or is refused (DES wants whole blocks), what
// decrypts encrypts back to the same bytes, and a SIMPLEBLOB of any content
// imports or is refused without reading past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/wincrypt.h"
#include "devquery/engine/library_startup.h"
#include "devquery/engine/security.h"

namespace {

using namespace NPmcEngine;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CipherRoundTrip(bool des, const uint8_t* data, size_t size) {
  const BYTE key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  const BYTE iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const EngineOid* protocol = des ? kDesPrivProtocol : kAesPrivProtocol;
  std::vector<BYTE> plain(size + 8);
  size_t n = plain.size();
  const int rc = sc_decrypt(protocol, kProtocolOidLength, key, 16, iv, 16, data, size, plain.data(), &n);
  if (des && size % 8 != 0) {
    Check(rc == -1);
    return;
  }
  Check(rc == 0 && n == size);
  std::vector<BYTE> again(size + 8);
  size_t m = again.size();
  Check(sc_encrypt(protocol, kProtocolOidLength, key, 16, iv, 16, plain.data(), n, again.data(), &m) == 0);
  Check(m == size && (size == 0 || std::memcmp(again.data(), data, size) == 0));
}

void ImportBlob(const uint8_t* data, size_t size) {
  static HCRYPTPROV provider = 0;
  static HCRYPTKEY exchange = 0;
  if (!provider) {
    if (!CryptAcquireContextA(&provider, "fuzz", nullptr, PROV_RSA_AES, 0))
      Check(CryptAcquireContextA(&provider, "fuzz", nullptr, PROV_RSA_AES, CRYPT_NEWKEYSET));
    Check(CryptGenKey(provider, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &exchange));
  }
  // An exact copy, so the import cannot read beyond what it was given.
  std::vector<BYTE> blob(data, data + size);
  HCRYPTKEY key = 0;
  if (CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), exchange, 0, &key))
    Check(CryptDestroyKey(key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Unloaded at exit, so the loading thread's block does not count as lost.
  static const bool loaded = (library_load(), std::atexit([] { library_unload(); }), true);
  (void)loaded;
  if (size < 1 || size > 257) return 0;
  switch (data[0] % 3) {
    case 0:
      CipherRoundTrip(true, data + 1, size - 1);
      break;
    case 1:
      CipherRoundTrip(false, data + 1, size - 1);
      break;
    default:
      ImportBlob(data + 1, size - 1);
      break;
  }
  return 0;
}
