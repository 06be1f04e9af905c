// kp-fuzz-link: kphost_lib
// What `kphost print --show` lists of the private escapes its render parts
// were sent: any code of the job data and any bytes as the escape's input,
// in a buffer exactly as large as they are, so the sanitizer sees any read
// past them. The first byte picks the code; a job-data block's listing
// names at most one item per 8 bytes of the block, and never a passcode's
// text (it is listed as ***).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/print_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr ULONG kCodes[] = {0x4B51446A, 0x4B51446C, 0x4B51446D, 0x4B51446E, 0x1234};
  const ULONG code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  const std::vector<BYTE> input(data + 1, data + size);
  const std::vector<std::string> lines =
      kphost::PrivateEscapeLines(code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(), 1);
  if (code == 0x1234) kpfuzz::Check(lines.empty());
  if (code != 0x1234) kpfuzz::Check(!lines.empty());
  size_t items = 0;
  for (const std::string& line : lines) {
    if (line.rfind("  item ", 0) == 0) ++items;
    for (const char* secret : {"    secure-print passcode: ", "    owner password: "})
      if (line.rfind(secret, 0) == 0) kpfuzz::Check(line == std::string(secret) + "***");
  }
  kpfuzz::Check(items <= input.size() / 8 + 1);
  return 0;
}
