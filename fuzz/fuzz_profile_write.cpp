// kp-fuzz-link: kp_compat
// The INI writers on arbitrary file bytes: a written value reads back, a
// deleted key reads as missing, the Struct functions round-trip their bytes,
// no other section changes (its names and a value in it read the same), and
// the Struct reader accepts only the exact hex form of its size.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "compat/profile.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kIni[] = u"C:\\cfg\\fuzz.ini";

compat::System& FuzzSystem() { return kpfuzz::RunSystem("profile-write", {u"C:\\cfg"}); }

std::u16string Read(const char16_t* section, const char16_t* key) {
  std::u16string buffer(4096, u'\0');
  const DWORD n = GetPrivateProfileStringW(section, key, u"(none)", buffer.data(), 4096, kIni);
  return buffer.substr(0, n);
}

// The section names other than "Fz", in order.
std::u16string OtherSections() {
  std::u16string names = Read(nullptr, nullptr);
  std::u16string out;
  size_t pos = 0;
  while (pos < names.size()) {
    size_t end = names.find(u'\0', pos);
    if (end == std::u16string::npos) end = names.size();
    const std::u16string name = names.substr(pos, end - pos);
    std::u16string folded = name;
    for (auto& c : folded) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if (folded != u"FZ") out += name + u'|';
    pos = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  compat::System& system = FuzzSystem();
  if (size < 2) return 0;
  const size_t blobSize = data[0] % 17;
  if (size < 1 + blobSize) return 0;
  const std::vector<BYTE> blob(data + 1, data + 1 + blobSize);
  {
    std::ofstream out(system.MapPath(kIni), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1 + blobSize), static_cast<std::streamsize>(size - 1 - blobSize));
  }
  const std::u16string sections = OtherSections();
  const std::u16string logValue = Read(u"Log", u"Log");
  // The Struct reader on whatever the file holds: either the value is the
  // exact hex form of blobSize bytes, or the buffer stays untouched.
  std::vector<BYTE> probe(blobSize + 1, 0xA5);
  if (!GetPrivateProfileStructW(u"Log", u"Log", probe.data(), static_cast<UINT>(blobSize), kIni)) {
    for (BYTE b : probe) Check(b == 0xA5);
  } else {
    Check(logValue.size() == 2 * blobSize + 2);
  }
  Check(probe[blobSize] == 0xA5);

  Check(WritePrivateProfileStringW(u"Fz", u"k", u"value one", kIni));
  Check(Read(u"fz", u"K") == u"value one");
  Check(WritePrivateProfileStructW(u"Fz", u"s", blob.empty() ? data : blob.data(), static_cast<UINT>(blob.size()),
                                   kIni));
  std::vector<BYTE> back(blob.size() + 1, 0);
  Check(GetPrivateProfileStructW(u"Fz", u"s", back.data(), static_cast<UINT>(blob.size()), kIni));
  Check(std::equal(blob.begin(), blob.end(), back.begin()));
  Check(WritePrivateProfileStringW(u"Fz", u"k", nullptr, kIni));
  Check(Read(u"Fz", u"k") == u"(none)");
  Check(Read(u"Fz", u"s") != u"(none)");

  Check(OtherSections() == sections);
  Check(Read(u"Log", u"Log") == logValue);
  Check(WritePrivateProfileStringW(u"Fz", nullptr, nullptr, kIni));
  Check(Read(u"Fz", u"s") == u"(none)");
  Check(OtherSections() == sections);
  Check(Read(u"Log", u"Log") == logValue);
  return 0;
}
