/*
 * Finds a job's language, mode and JCID in its first buffer and records them in the job's framing.
 * ScanJobStream cuts a buffer that begins with the UEL into lines and gives each to the first
 * marker in the table that matches; the marker's handler updates the framing. OnLanguage sets the
 * flag that ends the loop, so mode and identifier count only when they come before it. Once a scan
 * has run the language is no longer unknown, and this keeps WritePort from scanning later buffers
 * until ResetJobStreamScan.
 */
#include "jobmon/pjl/job_stream_scan.h"

#include <cstring>
#include <string_view>

#include "jobmon/pjl/job_pjl.h"

namespace jobmon {
namespace {

constexpr size_t kModeAt = 14;      // after "@PJL JOB MODE="
constexpr size_t kLanguageAt = 20;  // after "@PJL ENTER LANGUAGE="
constexpr size_t kJcidKeyAt = 18;   // "@JCID=" in the JOBATTR line
constexpr size_t kJcidKeyLength = 6;

using Line = std::string_view;

// The word of `line` from `at`, up to a blank, CR, LF or the end.
std::string_view WordAt(Line line, size_t at) {
  // The markers compare fewer characters than lie before the word: "@PJL JOB" and CR LF are 10
  // bytes, short of offset 14, and substr would throw.
  if (at >= line.size()) return {};
  std::string_view rest = line.substr(at);
  const size_t end = rest.find_first_of(" \t\r\n");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

// Its marker compares just "@PJL JOB", so job lines without a mode arrive here too; a word other
// than the two below changes nothing.
void OnJobMode(JobFraming& framing, BYTE*, Line line) {
  const std::string_view mode = WordAt(line, kModeAt);
  if (mode == "PRINTER")
    framing.modePrinter = TRUE;
  else if (mode == "DIRECTFAX")
    framing.modeDirectFax = TRUE;
}

void OnJobId(JobFraming& framing, BYTE* lineStart, Line line) {
  framing.jcidFound = FALSE;
  const size_t at = kJcidKeyAt + kJcidKeyLength;
  // A closing quote right after the key means an empty identifier; the JCID the job already has is
  // kept.
  if (at < line.size() && line[at] == '"') {
    std::memset(lineStart + kJcidKeyAt, ' ', kJcidKeyLength);
    return;
  }
  // Cleared whole, so nothing of a longer JCID remains behind a shorter one, and the last byte,
  // which the loop does not reach, stays NUL.
  std::memset(framing.jcid, 0, sizeof framing.jcid);
  size_t n = 0;
  for (size_t i = at; i < line.size() && n < kJcidSize - 1; ++i) {
    const char c = line[i];
    if (c == '"' || c == '\r' || c == '\n') break;
    framing.jcid[n++] = c;
  }
  framing.jcidFound = TRUE;
}

void OnLanguage(JobFraming& framing, BYTE*, Line line) {
  framing.pjlEnterSeen = TRUE;
  const std::string_view language = WordAt(line, kLanguageAt);
  if (language == "POSTSCRIPT" && !framing.isPostScript) {
    framing.language = kLanguagePostScript;
    framing.isPostScript = TRUE;
  } else if (language == "PCLXL" || language.substr(0, 4) == "TRNL") {
    framing.language = kLanguagePclXl;
    framing.isPostScript = FALSE;
  }
  // Taken for every ENTER line, also when the language is none of those above.
  std::memcpy(framing.jcidAtLanguage, framing.jcid, sizeof framing.jcidAtLanguage);
}

struct Marker {
  std::string_view text;
  // How many characters of `text` must match; the rest of it is not compared.
  size_t compared;
  void (*handler)(JobFraming&, BYTE*, Line);
};

const Marker kJobStreamMarkerTable[] = {
    {"@PJL JOB MODE", 8, OnJobMode},
    {"@PJL SET JOBATTR=\"@JCID=", 24, OnJobId},
    {"@PJL ENTER", 10, OnLanguage},
};

}  // namespace

// Leaves isPostScript and the JCID as they are; ResetPerJobState clears the flag itself.
void ResetJobStreamScan(JobFraming& framing) {
  framing.language = kLanguageUnknown;
  std::memset(framing.jcidAtLanguage, 0, sizeof framing.jcidAtLanguage);
  framing.pjlEnterSeen = FALSE;
  framing.jcidFound = FALSE;
  framing.startsWithUel = FALSE;
  framing.modePrinter = FALSE;
  framing.modeDirectFax = FALSE;
}

void ScanJobStream(JobFraming& framing, BYTE* data, DWORD length) {
  framing.jcidFound = FALSE;
  if (framing.language == kLanguagePostScript || framing.language == kLanguagePclXl) return;
  // Null data counts as an empty buffer: both length checks below fail and the language becomes
  // "other".
  if (!data) length = 0;
  const char* text = reinterpret_cast<const char*>(data);
  if (length >= kUelLength && std::memcmp(data, kUel, kUelLength) == 0) {
    framing.startsWithUel = TRUE;
    framing.pjlEnterSeen = FALSE;
    size_t at = kUelLength;
    while (at < length && !framing.pjlEnterSeen) {
      const void* lf = std::memchr(text + at, '\n', length - at);
      // One past the LF, or the end of the buffer for an unfinished line. After the 9-byte UEL,
      // "@PJL ENTER" with CR LF has its LF at 20, so the next line starts at 21.
      const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) + 1 : length;
      const Line line(text + at, end - at);
      for (const Marker& m : kJobStreamMarkerTable) {
        if (line.size() >= m.compared && line.substr(0, m.compared) == m.text.substr(0, m.compared)) {
          m.handler(framing, data + at, line);
          break;
        }
      }
      at = end;
    }
    // No ENTER line, or one with a language not known here, such as PCL.
    if (framing.language == kLanguageUnknown) framing.language = kLanguageOther;
    return;
  }
  constexpr std::string_view kPostScript = "%!PS-Adobe";
  if (length >= kPostScript.size() && std::string_view(text, kPostScript.size()) == kPostScript) {
    framing.language = kLanguagePostScript;
    framing.isPostScript = TRUE;
  } else {
    framing.language = kLanguageOther;
    framing.isPostScript = FALSE;
  }
  std::memcpy(framing.jcidAtLanguage, framing.jcid, sizeof framing.jcidAtLanguage);
}

}  // namespace jobmon
