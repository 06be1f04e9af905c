// kp-fuzz-link: kp_compat
// The INI value reader on arbitrary file bytes: the first byte picks the
// buffer size; the value, key list and section list never run past it, end
// in their NULs, and report a length inside the buffer.
#include <cstdint>
#include <fstream>
#include <string>

#include "compat/profile.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kIni[] = u"C:\\cfg\\fuzz.ini";
constexpr char16_t kGuard = u'\xfffe';

compat::System& FuzzSystem() { return kpfuzz::RunSystem("profile", {u"C:\\cfg"}); }

void Query(const char16_t* section, const char16_t* key, DWORD size, bool list) {
  std::u16string buffer(size + 8, kGuard);
  const DWORD n = GetPrivateProfileStringW(section, key, u"default ", buffer.data(), size, kIni);
  for (size_t i = size; i < buffer.size(); ++i) Check(buffer[i] == kGuard);
  if (size == 0) {
    Check(n == 0);
    return;
  }
  Check(n < size);
  Check(buffer[n] == u'\0');
  // A list ends in two NULs: its last entry's and the list's own, or, when
  // cut, the two at the end of the buffer.
  if (list && size >= 2) Check((n > 0 && buffer[n - 1] == u'\0') || (n + 1 < size && buffer[n + 1] == u'\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  compat::System& system = FuzzSystem();
  if (size == 0) return 0;
  const DWORD bufferSize = data[0];
  {
    std::ofstream out(system.MapPath(kIni), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  Query(u"Log", u"Log", bufferSize, false);
  Query(u"log", u"missing", bufferSize, false);
  Query(u"Log", nullptr, bufferSize, true);
  Query(nullptr, nullptr, bufferSize, true);
  return 0;
}
