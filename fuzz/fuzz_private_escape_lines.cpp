// kp-fuzz-link: kphost_lib
// What `kphost print --show` lists of the private escapes its render parts
// were sent: any code of the job data, of the Unidrv job object's page
// output or the PostScript core's watermark block, and any bytes as the
// escape's input (and, for the page-output query, its output), in buffers
// exactly as large as they are, so the sanitizer sees any read past them.
// The first byte picks the code, the second how many of the bytes after it
// are the output; a job-data block's listing
// names at most one item per 8 bytes of the block, and never a passcode's
// text (it is listed as ***); the item kept of a fax cover sheet lies whole
// inside the block.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/print_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr ULONG kCodes[] = {0x4B51446A, 0x4B51446C, 0x4B51446D, 0x4B51446E, 0x4B51446F, 0x5001,
                                     0x5003,     0x5007,     0x5028,     0x502E,     0x5034,     0x5044, 0x1234};
  const ULONG code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  size_t outputSize = 0;
  if (size > 1) outputSize = std::min<size_t>(data[1], size - 2);
  const size_t start = size > 1 ? 2 : 1;
  const std::vector<BYTE> output(data + start, data + start + outputSize);
  const std::vector<BYTE> input(data + start + outputSize, data + size);
  const std::vector<std::string> lines = kphost::PrivateEscapeLines(
      code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(), 1,
      static_cast<ULONG>(output.size()), output.empty() ? nullptr : output.data());
  if (code == 0x1234) kpfuzz::Check(lines.empty());
  if (code != 0x1234) kpfuzz::Check(!lines.empty());
  size_t items = 0;
  for (const std::string& line : lines) {
    if (line.rfind("  item ", 0) == 0) ++items;
    for (const char* secret : {"    secure-print passcode: ", "    owner password: "})
      if (line.rfind(secret, 0) == 0) kpfuzz::Check(line == std::string(secret) + "***");
  }
  kpfuzz::Check(items <= input.size() / 8 + 1);
  // The same bytes as a job-data block whose fax cover sheet (item 8195) the
  // print keeps: found only whole inside the block.
  std::vector<BYTE> cover;
  if (kphost::FindJobDataItem(input.empty() ? nullptr : input.data(), input.size(), 8195, cover))
    kpfuzz::Check(input.size() >= 28 && cover.size() <= input.size() - 28);
  else
    kpfuzz::Check(cover.empty());
  return 0;
}
