// kp-fuzz-link: kppf
// Settings-by-id value texts from outside: "*DataType:" texts and LOGFONT
// records as applications hand them in, checked for bounds and for the
// round trip of the face name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ddm/ddm_adapter.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(Kppf::GetDataTypeByteSize(text) >= 0);

  LOGFONTA narrow;
  std::memset(&narrow, 0, sizeof narrow);
  std::memcpy(&narrow, data, size < sizeof narrow ? size : sizeof narrow);
  LOGFONTW wide;
  if (Kppf::LogFontAToW(narrow, wide)) {
    Check(std::memcmp(&wide, &narrow, 28) == 0);
    LOGFONTA back;
    if (Kppf::LogFontWToA(wide, back)) Check(std::strlen(back.lfFaceName) < LF_FACESIZE);
  }
  LOGFONTW raw;
  std::memset(&raw, 0, sizeof raw);
  std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
  LOGFONTA out;
  if (Kppf::LogFontWToA(raw, out)) Check(std::memchr(out.lfFaceName, 0, LF_FACESIZE) != nullptr);
  return 0;
}
