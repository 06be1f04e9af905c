// kp-fuzz-link: kp_compat
// Any bytes as a protected blob: CryptUnprotectData refuses or answers data
// without reading past the blob, and what it answers was made by this
// system. The input is also protected under both scopes and must read back
// equal, with the description, and must no longer read once a byte changes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/dpapi.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

void FuzzSystem() { kpfuzz::RunSystem("dpapi"); }

bool Unprotect(const std::vector<BYTE>& blob, std::vector<BYTE>& data) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB out{0, nullptr};
  LPWSTR description = nullptr;
  if (!CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, 0, &out)) {
    Check(out.pbData == nullptr && description == nullptr);
    return false;
  }
  data.assign(out.pbData, out.pbData + out.cbData);
  Check(std::u16string(description) == u"fuzz");
  LocalFree(out.pbData);
  LocalFree(description);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSystem();
  // Exactly the input's bytes, so an access past them shows.
  std::vector<BYTE> input(data, data + size);
  std::vector<BYTE> back;
  {
    DATA_BLOB in{static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data()};
    DATA_BLOB out{0, nullptr};
    CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out);
    if (out.pbData) LocalFree(out.pbData);
  }
  for (DWORD flags : {DWORD{0}, CRYPTPROTECT_LOCAL_MACHINE}) {
    DATA_BLOB in{static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data()};
    DATA_BLOB out{0, nullptr};
    Check(CryptProtectData(&in, u"fuzz", nullptr, nullptr, nullptr, flags, &out) == TRUE);
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    Check(Unprotect(blob, back) && back == input);
    blob[size % blob.size()] ^= 0x80;
    Check(!Unprotect(blob, back));
  }
  return 0;
}
