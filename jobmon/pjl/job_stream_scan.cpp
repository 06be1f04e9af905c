#include "jobmon/pjl/job_stream_scan.h"

#include <cstring>
#include <string_view>

#include "jobmon/pjl/job_pjl.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

constexpr size_t kModeAt = 14;      // after "@PJL JOB MODE="
constexpr size_t kLanguageAt = 20;  // after "@PJL ENTER LANGUAGE="
constexpr size_t kJcidKeyAt = 18;   // "@JCID=" in the JOBATTR line
constexpr size_t kJcidKeyLength = 6;

using Line = std::string_view;

// The word of `line` from `at`, up to a blank, CR, LF or the end.
std::string_view WordAt(Line line, size_t at) {
  if (at >= line.size()) return {};
  std::string_view rest = line.substr(at);
  const size_t end = rest.find_first_of(" \t\r\n");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

void OnJobMode(PortContext& port, BYTE*, Line line) {
  const std::string_view mode = WordAt(line, kModeAt);
  if (mode == "PRINTER") UpdateJobStatusBits(port, kJobStatusModePrinter, true);
  else if (mode == "DIRECTFAX") UpdateJobStatusBits(port, kJobStatusModeFax, true);
}

void OnJobId(PortContext& port, BYTE* lineStart, Line line) {
  port.job.framing.jcidFound = FALSE;
  const size_t at = kJcidKeyAt + kJcidKeyLength;
  if (at < line.size() && line[at] == '"') {
    std::memset(lineStart + kJcidKeyAt, ' ', kJcidKeyLength);
    return;
  }
  std::memset(port.job.framing.jcid, 0, sizeof port.job.framing.jcid);
  size_t n = 0;
  for (size_t i = at; i < line.size() && n < kJcidSize - 1; ++i) {
    const char c = line[i];
    if (c == '"' || c == '\r' || c == '\n') break;
    port.job.framing.jcid[n++] = c;
  }
  port.job.framing.jcidFound = TRUE;
}

void OnLanguage(PortContext& port, BYTE*, Line line) {
  port.job.framing.pjlEnterSeen = TRUE;
  const std::string_view language = WordAt(line, kLanguageAt);
  if (language == "POSTSCRIPT" && !port.job.framing.isPostScript) {
    port.job.framing.language = kLanguagePostScript;
    port.job.framing.isPostScript = TRUE;
  } else if (language == "PCLXL" || language.substr(0, 4) == "TRNL") {
    port.job.framing.language = kLanguagePclXl;
    port.job.framing.isPostScript = FALSE;
  }
  std::memcpy(port.job.framing.jcidCopy, port.job.framing.jcid, sizeof port.job.framing.jcidCopy);
}

struct Marker {
  std::string_view text;
  size_t compared;
  void (*handler)(PortContext&, BYTE*, Line);
};

const Marker kJobStreamMarkerTable[] = {
    {"@PJL JOB MODE", 8, OnJobMode},
    {"@PJL SET JOBATTR=\"@JCID=", 24, OnJobId},
    {"@PJL ENTER", 10, OnLanguage},
};

}  // namespace

void ResetJobStreamScan(PortContext& port) {
  port.job.framing.language = kLanguageUnknown;
  std::memset(port.job.framing.jcidCopy, 0, sizeof port.job.framing.jcidCopy);
  port.job.framing.pjlEnterSeen = FALSE;
  port.job.framing.jcidFound = FALSE;
  port.job.framing.startsWithUel = FALSE;
}

void ScanJobStream(PortContext& port, BYTE* data, DWORD length) {
  port.job.framing.jcidFound = FALSE;
  if (port.job.framing.language == kLanguagePostScript || port.job.framing.language == kLanguagePclXl) return;
  if (!data) length = 0;
  const char* text = reinterpret_cast<const char*>(data);
  if (length >= kUelLength && std::memcmp(data, kUel, kUelLength) == 0) {
    port.job.framing.startsWithUel = TRUE;
    port.job.framing.pjlEnterSeen = FALSE;
    size_t at = kUelLength;
    while (at < length && !port.job.framing.pjlEnterSeen) {
      const void* lf = std::memchr(text + at, '\n', length - at);
      const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) + 1 : length;
      const Line line(text + at, end - at);
      for (const Marker& m : kJobStreamMarkerTable) {
        if (line.size() >= m.compared && line.substr(0, m.compared) == m.text.substr(0, m.compared)) {
          m.handler(port, data + at, line);
          break;
        }
      }
      at = end;
    }
    if (port.job.framing.language == kLanguageUnknown) port.job.framing.language = kLanguageOther;
    return;
  }
  constexpr std::string_view kPostScript = "%!PS-Adobe";
  if (length >= kPostScript.size() && std::string_view(text, kPostScript.size()) == kPostScript) {
    port.job.framing.language = kLanguagePostScript;
    port.job.framing.isPostScript = TRUE;
  } else {
    port.job.framing.language = kLanguageOther;
    port.job.framing.isPostScript = FALSE;
  }
  std::memcpy(port.job.framing.jcidCopy, port.job.framing.jcid, sizeof port.job.framing.jcidCopy);
}

}  // namespace jobmon
