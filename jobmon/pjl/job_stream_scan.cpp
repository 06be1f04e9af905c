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
  port.jcidFound = FALSE;
  const size_t at = kJcidKeyAt + kJcidKeyLength;
  if (at < line.size() && line[at] == '"') {
    std::memset(lineStart + kJcidKeyAt, ' ', kJcidKeyLength);
    return;
  }
  std::memset(port.jcid, 0, sizeof port.jcid);
  size_t n = 0;
  for (size_t i = at; i < line.size() && n < kJcidSize - 1; ++i) {
    const char c = line[i];
    if (c == '"' || c == '\r' || c == '\n') break;
    port.jcid[n++] = c;
  }
  port.jcidFound = TRUE;
}

void OnLanguage(PortContext& port, BYTE*, Line line) {
  port.pjlEnterSeen = TRUE;
  const std::string_view language = WordAt(line, kLanguageAt);
  if (language == "POSTSCRIPT" && !port.jobIsPostScript) {
    port.jobLanguage = kLanguagePostScript;
    port.jobIsPostScript = TRUE;
  } else if (language == "PCLXL" || language.substr(0, 4) == "TRNL") {
    port.jobLanguage = kLanguagePclXl;
    port.jobIsPostScript = FALSE;
  }
  std::memcpy(port.jcidCopy, port.jcid, sizeof port.jcidCopy);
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
  port.jobLanguage = kLanguageUnknown;
  std::memset(port.jcidCopy, 0, sizeof port.jcidCopy);
  port.pjlEnterSeen = FALSE;
  port.jcidFound = FALSE;
  port.startsWithUel = FALSE;
}

void ScanJobStream(PortContext& port, BYTE* data, DWORD length) {
  port.jcidFound = FALSE;
  if (port.jobLanguage == kLanguagePostScript || port.jobLanguage == kLanguagePclXl) return;
  if (!data) length = 0;
  const char* text = reinterpret_cast<const char*>(data);
  if (length >= kUelLength && std::memcmp(data, kUel, kUelLength) == 0) {
    port.startsWithUel = TRUE;
    port.pjlEnterSeen = FALSE;
    size_t at = kUelLength;
    while (at < length && !port.pjlEnterSeen) {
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
    if (port.jobLanguage == kLanguageUnknown) port.jobLanguage = kLanguageOther;
    return;
  }
  constexpr std::string_view kPostScript = "%!PS-Adobe";
  if (length >= kPostScript.size() && std::string_view(text, kPostScript.size()) == kPostScript) {
    port.jobLanguage = kLanguagePostScript;
    port.jobIsPostScript = TRUE;
  } else {
    port.jobLanguage = kLanguageOther;
    port.jobIsPostScript = FALSE;
  }
  std::memcpy(port.jcidCopy, port.jcid, sizeof port.jcidCopy);
}

}  // namespace jobmon
