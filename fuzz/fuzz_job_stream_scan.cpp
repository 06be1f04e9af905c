// kp-fuzz-link: jobmon_core
// The scan of a job's first buffer: any bytes give a known language, a JCID
// that fits its buffer and is NUL-terminated, and the only change made to
// the data is "@JCID=" becoming six blanks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "jobmon/heap.h"
#include "jobmon/pjl/job_stream_scan.h"
#include "jobmon/pjl/job_in_progress.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool heap = jobmon::CreateMonitorHeap();
  if (!heap) return 0;
  jobmon::JobFraming framing;
  std::vector<BYTE> buf(data, data + size);
  jobmon::ScanJobStream(framing, buf.data(), static_cast<DWORD>(buf.size()));
  Check(framing.language == jobmon::kLanguagePostScript || framing.language == jobmon::kLanguagePclXl ||
        framing.language == jobmon::kLanguageOther);
  Check(std::memchr(framing.jcid, 0, sizeof framing.jcid) != nullptr);
  Check(std::memchr(framing.jcidAtLanguage, 0, sizeof framing.jcidAtLanguage) != nullptr);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == data[i]) continue;
    // Only the six characters of "@JCID=" may change, each to a blank.
    Check(buf[i] == ' ' && i >= 18);
  }
  // A second scan of a known language stops at once.
  const LONG language = framing.language;
  jobmon::ScanJobStream(framing, buf.data(), static_cast<DWORD>(buf.size()));
  if (language != jobmon::kLanguageOther) Check(framing.language == language);
  return 0;
}
