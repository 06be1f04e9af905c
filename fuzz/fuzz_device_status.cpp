// kp-fuzz-link: jobmon_core
// The device's status block ("STS:" value of its device ID) and the
// acceptance check of device-ID texts on arbitrary bytes. A block is
// accepted only when its decoded bytes hold every field; the decoded bytes
// encoded again decode to the same block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_status_block.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/device_status_block.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  jobmon::AcceptDeviceId(text);

  std::vector<BYTE> bytes;
  const std::string_view value = text.substr(0, text.find(';'));
  const bool decoded = jobmon::DecodeBase64NoPad(value, &bytes);
  if (decoded) Check(bytes.size() <= value.size() / 4 * 3 + 3);

  jobmon::DeviceStatusBlock block;
  std::memset(&block, 0xA5, sizeof block);
  const bool ok = jobmon::DecodeStatusBlock(text, &block);
  Check(!ok || (decoded && bytes.size() >= jobmon::kStatusBlockMinBytes));
  if (ok) {
    Check(block.trayIndex == jobmon::kNoTrayIndex);
    jobmon::DeviceStatusBlock again;
    Check(jobmon::DecodeStatusBlock(StatusBlockText(bytes), &again));
    Check(again.rawStatus == block.rawStatus && again.paperJam == block.paperJam &&
          again.freeBlocks == block.freeBlocks && again.trays[3].extra == block.trays[3].extra);
  }
  return 0;
}
