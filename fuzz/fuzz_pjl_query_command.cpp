// kp-fuzz-link: jobmon_core
// The check of a raw PJL query command on arbitrary bytes: an accepted
// command is framed as UEL, one "@PJL" line without control characters,
// CR LF, UEL, and the framed text is accepted again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jobmon/status/named_values.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr std::string_view kUel = "\x1B%-12345X";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string framed;
  if (!jobmon::FramePjlQueryCommand(text, &framed)) {
    Check(framed.empty());
    return 0;
  }
  Check(framed.size() >= 2 * kUel.size() + 6);
  Check(framed.substr(0, kUel.size()) == kUel);
  Check(framed.substr(framed.size() - kUel.size()) == kUel);
  const std::string_view line =
      std::string_view(framed).substr(kUel.size(), framed.size() - 2 * kUel.size() - 2);
  Check(std::string_view(framed).substr(kUel.size() + line.size(), 2) == "\r\n");
  Check(line.size() <= jobmon::kMaxPjlQueryLine);
  Check(line.substr(0, 4) == "@PJL");
  for (char c : line) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  std::string again;
  Check(jobmon::FramePjlQueryCommand(framed, &again) && again == framed);
  return 0;
}
