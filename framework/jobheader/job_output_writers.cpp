/*
 * Turns the settings and job-information entries of one print job into PJL header lines, each
 * writer appending its own to the string it is given. A writer first tests the PDL kind, job type
 * or capability its line depends on, then reads its settings and writes last. A setting that
 * cannot be read usually ends the writer with nothing written. The writers share state only
 * through the job-information table: DNAME may shorten the document name there, and writers that
 * run after it see the shorter name. DNAME can also throw, which fails the whole header.
 */
#include "framework/jobheader/job_output_writers.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "compat/timeapi.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// Groups the kinds that share the PCL XL lines; PostScript is the kind left out.
bool IsPclXl(int32_t pdlKind) { return pdlKind == kPdlKindPCL || pdlKind == kPdlKindQWL || pdlKind == kPdlKindTRNL; }
bool IsPclOrTrnl(int32_t pdlKind) { return pdlKind == kPdlKindPCL || pdlKind == kPdlKindTRNL; }
bool IsFaxOrForm(int32_t jobType) { return jobType == kJobTypeFax || jobType == kJobTypeForm; }

// A missing table reads as empty text, so the callers need only one test for both cases.
std::string EntryText(const CJobInfoTable* table, int id) { return table ? table->GetString(id) : std::string(); }

constexpr const char* kOutputBins[] = {
    "MAINTRAY", "MAINTRAY2", "MAINTRAY3", "SIDETRAY", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1",   "OUTBIN2",   "OUTBIN3",
    "OUTBIN4",  "OUTBIN5",   "OUTBIN6",   "OUTBIN7",  "OUTBIN8",    "OUTBIN9",     "OUTBIN10", "OUTBIN101", "OUTBIN104",
};

constexpr JobOptionValue kBannerSheet[] = {{"Printer", "DEVICE"}, {"StartPage", "START"}, {"None", "OFF"}};

// The number is the product of the two sides, so 1x4 and 2x2 share P4.
constexpr JobOptionValue kPosterModes[] = {
    {"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"}, {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"},
};

// Text rule of the document name.
constexpr int16_t kDocumentNameRule = 9;

// White space, an optional sign, then the digits; saturated, so a long run
// of digits cannot overflow.
int32_t LeadingDecimalInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // The sign must stand directly before the digits: "- 4" stops at the blank and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // One above the largest int32, 2147483648, so that a negative number can reach -2147483648. A
  // positive one is brought down to 2147483647 at the end.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping after each digit keeps the next step at 21474836489 or less, far inside 64 bits,
    // however many digits follow.
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value > kLimit - 1 ? kLimit - 1 : value);
}

}  // namespace

void CJobAttrWriter_OUTBIN::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || IsFaxOrForm(GetJobTypeCode())) return;
  std::string bin;
  if (!ReadCurrentOption(Model(), "PJLOutputBin", bin)) return;
  bool listed = false;
  for (const char* known : kOutputBins) listed = listed || bin == known;
  // The comparison is exact, so "sidetray" or "OUTBIN11" gives neither OUTBIN nor PODR.
  if (!listed) return;
  WritePjlSet(out, "OUTBIN", bin, false);
  std::string order;
  // The page order is read only for SIDETRAY. If it cannot be read there, the line still follows,
  // with NORMAL.
  const bool inverse = bin == "SIDETRAY" && ReadCurrentOption(Model(), "PageOrder", order) && order == "BackToFront";
  WriteShortAttr(out, "PODR", inverse ? "INVERSE" : "NORMAL");
}

void CJobAttrWriter_COPIES::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || GetJobTypeCode() == kJobTypeForm) return;
  std::string copies, collate;
  // Both values are needed before anything is written, so that COPIES and QTY appear together or
  // not at all.
  if (!ReadCurrentOption(Model(), "Copies", copies) || !ReadCurrentOption(Model(), "PJLCollate", collate)) return;
  if (collate == "Off") {
    WritePjlSet(out, "COPIES", copies, false);
    WritePjlSet(out, "QTY", "1", false);
    return;
  }
  std::string sort, device;
  // A device without this setting does not block collation; only a readable value other than On
  // does.
  const bool sortAllowed = !ReadCurrentOption(Model(), "ElectronicSort", sort) || sort == "On";
  // Read before the first write, so a failure here leaves no lone COPIES line behind.
  if (!ReadCurrentOption(Model(), "DeviceCollate", device)) return;
  // The device makes the copies itself when it collates; else one copy.
  const bool deviceCollates = device == "True" && sortAllowed;
  WritePjlSet(out, "COPIES", "1", false);
  WritePjlSet(out, "QTY", deviceCollates ? copies : "1", false);
}

void CJobAttrWriter_BANR::Write(std::string& out) {
  const int32_t jobType = GetJobTypeCode();
  if (IsFaxOrForm(jobType) || !IsCapSupported("CapSupport_BANNERPRINT")) return;
  switch (jobType) {
    case kJobTypeSecurePrint:
    case kJobTypeDelayedPrint:
    case kJobTypeSaveToMailBox:
    case kJobTypePrivateMailBox:
    case kJobTypePublicMailBox:
      // Written before the banner setting is looked at, so these jobs get OFF even when
      // "BannerSheet" cannot be read.
      WriteShortAttr(out, "BANR", "OFF");
      return;
    default:
      break;
  }
  std::string banner;
  if (!ReadCurrentOption(Model(), "BannerSheet", banner)) return;
  if (const char* value = MapJobOption(kBannerSheet, banner)) WriteShortAttr(out, "BANR", value);
}

void CJobAttrWriter_JCRQ::Write(std::string& out) {
  const std::string address = EntryText(JobInfo(), kJobInfoMailAddress);
  if (!address.empty()) WriteShortAttr(out, "JCRQ", address);
}

void CJobAttrWriter_DATE::Write(std::string& out) {
  if (!IsPclOrTrnl(GetPdlKind())) return;
  // One reading of the clock serves both lines, so date and time belong to the same moment even
  // around midnight.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "@PJL COMMENT DATE=%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  out += text;
  WriteLineEnd(out);
  std::snprintf(text, sizeof text, "@PJL COMMENT TIME=%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  out += text;
  WriteLineEnd(out);
}

void CJobAttrWriter_TABS::Write(std::string& out) {
  if (IsFaxOrForm(GetJobTypeCode())) return;
  std::string shift;
  if (!ReadCurrentOption(Model(), "TabMarginShift", shift)) return;
  if (shift == "NoShift") {
    WriteShortAttr(out, "TABS", "OFF");
    return;
  }
  std::string value;
  if (!ReadCurrentOption(Model(), "TabMarginShiftValue", value)) return;
  // A value with a unit is cut at the first non-digit: "12mm" gives 12.
  WriteShortAttr(out, "TABS", std::to_string(LeadingDecimalInt(value)));
}

void CJobAttrWriter_DNAME::Write(std::string& out) {
  // The table is used directly below, so a null one has to end the writer here.
  if (!IsPclOrTrnl(GetPdlKind()) || JobInfo() == nullptr) return;
  // The name comes from the printing application: what the check judges is
  // the text the line will carry, without control characters.
  const std::string clean = CleanPjlValue(JobInfo()->GetString(kJobInfoDocumentName), false);
  std::string name = clean;
  uint16_t code = 0;
  if (!CheckText(kDocumentNameRule, name, code)) return;
  // The check works on the entry itself: a cut name is what the entry holds
  // for the writers that follow.
  if (name != clean) JobInfo()->SetString(kJobInfoDocumentName, name.c_str());
  std::string text = name;
  if (IsCapSupported("CapSupport_UTF8")) {
    text = AnsiToUtf8(name);
    // As for the line operations: a line that cannot be formed fails the
    // header rather than leaving it out.
    if (text.empty()) throw JobHeaderLineError("document name cannot be converted");
  }
  out += "@PJL COMMENT DNAME=";
  out += text;
  WriteLineEnd(out);
}

void CJobAttrWriter_IEXT::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || GetJobTypeCode() == kJobTypeForm) return;
  std::string margins;
  if (ReadCurrentOption(Model(), "Margins", margins)) {
    if (margins == "Standard") WriteShortAttr(out, "IEXT", "STANDARD");
    if (margins == "None") WriteShortAttr(out, "IEXT", "EXTEND");
    // Readable margins settle the matter: another value, such as "Narrow", gives no line and does
    // not fall through to the tab shift.
    return;
  }
  std::string shift;
  if (!ReadCurrentOption(Model(), "TabMarginShift", shift)) return;
  WriteShortAttr(out, "IEXT", shift == "NoShift" ? "STANDARD" : "EXTEND");
}

void CJobAttrWriter_STRINGCODESET::Write(std::string& out) {
  if (IsCapSupported("CapSupport_UTF8")) WritePjlSet(out, "STRINGCODESET", "UTF8", false);
}

void CJobAttrWriter_HostAddress::Write(std::string& out) {
  WriteJobAttr(out, EntryText(JobInfo(), kJobInfoOwnerHostAddress));
}

void CJobAttrWriter_NLPP::Write(std::string& out) {
  if (GetPdlKind() != kPdlKindPS) {
    std::string layout;
    if (ReadCurrentOption(Model(), "PageLayout", layout)) {
      // A booklet gives N2 whatever the pages-per-sheet entry holds.
      if (layout == "Booklet") {
        WriteShortAttr(out, "NLPP", "N2");
        return;
      }
      if (layout == "Poster") {
        std::string mode;
        if (!ReadCurrentOption(Model(), "PosterMode", mode)) return;
        if (const char* value = MapJobOption(kPosterModes, mode)) WriteShortAttr(out, "NLPP", value);
        return;
      }
    }
  }
  // An entry never set holds 0.
  int16_t stored = 0;
  if (JobInfo() == nullptr || !JobInfo()->GetInt16(kJobInfoPagesPerSheet, stored)) stored = 0;
  // Read as unsigned, a stored -2 becomes 65534 and gives "N65534"; 0 and 1 both give "1".
  const uint16_t pages = static_cast<uint16_t>(stored);
  WriteShortAttr(out, "NLPP", pages <= 1 ? std::string(1, '1') : std::string(1, 'N').append(std::to_string(pages)));
}

void CJobAttrWriter_TRCH::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || IsFaxOrForm(GetJobTypeCode())) return;
  std::string bin;
  if (!ReadCurrentOption(Model(), "InputBin", bin)) return;
  WriteShortAttr(out, "TRCH", bin == "Auto" ? "ON" : "OFF");
}

}  // namespace Kppf
