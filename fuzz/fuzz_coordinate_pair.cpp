// kp-fuzz-link: kppf
// The "(x, y)" values of a Unidrv paper entry ("*PageDimensions:",
// "*PrintableOrigin:", "*MasterUnits:"): any text is either refused or read
// into two numbers, and a text without "(" is always refused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/settings/feature_paper_size_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t a = 0, b = 0;
  const bool read = Kppf::CFeature_PaperSize_Uni::ParseCoordinatePair(text, a, b);
  if (read && text.find('(') == std::string::npos) std::abort();
  return 0;
}
