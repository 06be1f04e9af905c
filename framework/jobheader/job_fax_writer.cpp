/*
 * Turns a fax job's settings and its stored fax text into header lines, appended in a fixed order:
 * resolution, report, marker, cover page, sender, then the text. The tables map a model option to
 * the value the device gets, and an option without a row writes nothing. One `option` string is
 * reused for every read, so each block uses it only after its own read succeeded. The cover page
 * is read before the sender because its value decides whether the sender lines are written.
 */
#include "framework/jobheader/job_fax_writer.h"

#include <string_view>

#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

struct FaxResolution {
  const char* option;
  const char* resolution;  // the SET RESOLUTION value
  const char* quality;     // the FARE attribute
};

// One row feeds two lines, since the resolution alone does not tell the modes apart: Standard and
// Fine both send 200 and differ only in NORMAL against FINE.
constexpr FaxResolution kFaxResolutions[] = {
    {"Standard", "200", "NORMAL"},
    {"Fine", "200", "FINE"},
    {"Superfine400dpi", "400", "SUPERFINE"},
    {"Superfine600dpi", "600", "ULTRAFINE"},
};

constexpr JobOptionValue kPrintReport[] = {
    {"Always", "ON"},
    {"OnError", "ONERROR"},
    {"NoReport", "OFF"},
};

constexpr JobOptionValue kSendMarker[] = {
    {"On", "ON"},
    {"Off", "OFF"},
};

constexpr JobOptionValue kCoverPage[] = {
    {"None", "OFF"},
    {"Attach", "ON"},
    {"UsePrinterSettings", "DEVICE"},
};

}  // namespace

void CJobAttrWriter_FARE::Write(std::string& out) {
  if (GetJobTypeCode() != kJobTypeFax) return;
  std::string option;

  if (ReadCurrentOption(Model(), "FaxResolution", option)) {
    for (const FaxResolution& row : kFaxResolutions) {
      if (option == row.option) {
        WritePjlSet(out, "RESOLUTION", row.resolution, false);
        WriteShortAttr(out, "FARE", row.quality);
        break;
      }
    }
  }
  if (ReadCurrentOption(Model(), "FaxPrintReport", option)) {
    if (const char* value = MapJobOption(kPrintReport, option)) WriteShortAttr(out, "TRRE", value);
  }
  if (ReadCurrentOption(Model(), "FaxSendMarker", option)) {
    if (const char* value = MapJobOption(kSendMarker, option)) WriteShortAttr(out, "TXHE", value);
  }
  // An unreadable cover page does not keep the sender out.
  bool noCoverPage = false;
  if (ReadCurrentOption(Model(), "FaxCoverPage", option)) {
    // Taken from the option itself, not from the mapped value: an option without a row, such as
    // "none", still lets the sender lines through.
    noCoverPage = option == "None";
    if (const char* value = MapJobOption(kCoverPage, option)) WriteShortAttr(out, "FCSS", value);
  }
  if (!noCoverPage && ReadCurrentOption(Model(), "Sender", option)) {
    if (option == "EnterSenderName") {
      WriteShortAttr(out, "FCSH", "DRIVER");
      // The name is free text (UTF-8 in the model): it goes through the
      // UTF-16 line so that it reaches the device in the line's encoding.
      std::u16string name;
      if (ReadCurrentOptionW(Model(), "SenderName", name)) WriteShortAttrW(out, "FCHN", name);
    } else if (option == "UsePrinterSettings") {
      WriteShortAttr(out, "FCSH", "DEVICE");
    }
  }

  if (JobInfo() == nullptr || JobInfo()->GetEntrySize(kJobInfoFaxData) == 0) return;
  const std::string text = JobInfo()->GetString(kJobInfoFaxData);
  std::string lines;
  // Twice the text is enough: at worst the text is all LF, and each one-byte line becomes a
  // two-byte CR LF.
  lines.reserve(text.size() * 2);
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines += CleanPjlValue(std::string_view(text).substr(start, lf - start), false);
    WriteLineEnd(lines);
    start = lf + 1;
  }
  out += lines;
}

}  // namespace Kppf
