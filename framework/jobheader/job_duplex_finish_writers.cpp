/*
 * Turns the duplex, finishing, offset, fold, trim, sequence and mixed-size settings of a job into
 * header lines. A Write first drops the job types it does not serve: fax and form jobs, or form
 * jobs alone for MSDA. Duplex and finish also drop PostScript jobs, and job offset drops them
 * partway. After that a writer reads the model and returns once a case has settled the output, so
 * the order of the cases decides which one wins. An unreadable feature counts as no match, takes a
 * fallback or ends the writer without a line.
 */
#include "framework/jobheader/job_duplex_finish_writers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

bool IsFaxOrForm(int32_t jobType) { return jobType == kJobTypeFax || jobType == kJobTypeForm; }

bool ReadsValue(CDeviceModelMgr* model, const char* feature, std::string_view value) {
  std::string option;
  return ReadCurrentOption(model, feature, option) && option == value;
}

// The current option, or `fallback` when it cannot be read.
std::string OptionOr(CDeviceModelMgr* model, const char* feature, const char* fallback) {
  std::string option;
  if (!ReadCurrentOption(model, feature, option)) option = fallback;
  return option;
}

// White space, an optional sign, then the digits, as a C library reads a
// decimal; saturated, so a long run of digits cannot overflow.
int64_t LeadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Held at 2147483648, one above the largest int32, so that a negative number can still reach
    // the smallest int32; a positive one is cut to 2147483647 below. With that cap the next value
    // * 10 + 9 stays far inside 64 bits.
    value = std::min(value * 10 + (text[i] - '0'), kLimit + 1);
  }
  if (negative) return -value;
  return std::min(value, kLimit);
}

// The first value of an option's attribute as a decimal, or 0 when the
// attribute cannot be read or has no value.
int64_t FirstValueAsDecimal(CDeviceModelMgr* model, const std::string& feature, const std::string& option,
                            const char* attribute) {
  if (model == nullptr) return 0;
  std::vector<std::string> values;
  if (FAILED(model->GetOptionAttribute(feature, option, attribute, values)) || values.empty()) return 0;
  return LeadingDecimal(values.front());
}

constexpr JobOptionValue kStrength[] = {
    {"Stronger", "LEVEL5"}, {"Strong", "LEVEL4"}, {"Normal", "LEVEL3"}, {"Weak", "LEVEL2"}, {"Weaker", "LEVEL1"},
};

constexpr JobOptionValue kBindPosition[] = {{"Pattern1", "ROTSEFLAND"}, {"Pattern2", "ROTLEFPORT"}};

// Whether `option` is one of those the large-stack macro `macro` allows
// now; true when the macro cannot be evaluated (that test then says
// nothing).
bool LargeStackAllows(CDeviceModelMgr* model, const char* macro, const std::string& option) {
  std::vector<std::string> allowed;
  if (!model->EvaluateMacro(macro, std::string(), allowed)) return true;
  return std::find(allowed.begin(), allowed.end(), option) != allowed.end();
}

constexpr const char* kLargeStackPaperTypes = "@CM_PaperType_CanOutput_OutputMethod_LargeStack";
constexpr const char* kLargeStackPaperSizes = "@CM_PaperSize_CanOutput_OutputMethod_LargeStack";

// Whether the job's paper can reach the large-stack output, by the
// description's macros over the current paper type, paper size and output
// paper size. A value that cannot be read is not tested.
bool PaperReachesLargeStack(CDeviceModelMgr* model) {
  bool reaches = true;
  std::string bin;
  if (ReadCurrentOption(model, "InputBin", bin)) {
    std::string paperType;
    if (ReadCurrentOption(model, bin == "Bypass" ? "BypassPaperType" : "PaperType", paperType)) {
      reaches = LargeStackAllows(model, kLargeStackPaperTypes, paperType) && reaches;
    }
  }
  std::string size;
  if (ReadCurrentOption(model, "PaperSize", size)) {
    // The call stands first in the &&, so the macro is evaluated even when the paper type has
    // already failed.
    reaches = LargeStackAllows(model, kLargeStackPaperSizes, size) && reaches;
  }
  std::string outputSize;
  // "SameAsPaperSize" names no size of its own, and the size it stands for has been tested above.
  if (ReadCurrentOption(model, "OutputPaperSize", outputSize) && outputSize != "SameAsPaperSize") {
    reaches = LargeStackAllows(model, kLargeStackPaperSizes, outputSize) && reaches;
  }
  return reaches;
}

}  // namespace

void CJobAttrWriter_DUPLEX::Write(std::string& out) {
  const int32_t jobType = GetJobTypeCode();
  if (GetPdlKind() == kPdlKindPS || IsFaxOrForm(jobType)) return;
  // Manual duplex comes before the other cases, so a mailbox or booklet job that has it gets
  // DUPLEX=OFF and no BINDING line.
  if (ReadsValue(Model(), "pfsst_ManualDuplex", "True") && ReadsValue(Model(), "ManualDuplex", "True")) {
    // The driver turns the sheets itself: the device prints one side.
    WritePjlSet(out, "DUPLEX", "OFF", false);
    return;
  }
  if (jobType == kJobTypeSaveToMailBox) {
    WritePjlSet(out, "DUPLEX", "OFF", false);
    WritePjlSet(out, "BINDING", "LONGEDGE", false);
    return;
  }
  if (ReadsValue(Model(), "PageLayout", "Booklet")) {
    WritePjlSet(out, "DUPLEX", "ON", false);
    WritePjlSet(out, "BINDING", "SHORTEDGE", false);
    return;
  }
  std::string duplex;
  if (!ReadCurrentOption(Model(), "Duplex", duplex)) return;
  if (duplex == "None") {
    WritePjlSet(out, "DUPLEX", "OFF", false);
    WritePjlSet(out, "BINDING", "LONGEDGE", false);
    return;
  }
  std::string binding;
  if (duplex == "DuplexLongEdge") {
    binding = "LONGEDGE";
  } else if (duplex == "DuplexShortEdge") {
    binding = "SHORTEDGE";
  } else {
    return;
  }
  // Long-edge duplex with mixed sizes gives LONGEDGEADJ. Added only here, so booklet, mailbox and
  // one-sided jobs keep the plain names.
  if (ReadsValue(Model(), "EnableMixSizePrint", "True")) binding += "ADJ";
  WritePjlSet(out, "DUPLEX", "ON", false);
  WritePjlSet(out, "BINDING", binding, false);
}

void CJobAttrWriter_FINISH::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS || IsFaxOrForm(GetJobTypeCode())) return;
  std::string finisher;
  if (!ReadCurrentOption(Model(), "Finisher", finisher)) return;
  if (finisher == "None") {
    WritePjlSet(out, "FINISH", "NONE", false);
    return;
  }
  // The fallbacks are the off values, so a feature that cannot be read does not count as
  // finishing. Punching is off at "None", the others at "Off".
  const bool any = OptionOr(Model(), "StapleInMenu", "Off") != "Off" ||
                   OptionOr(Model(), "PunchHoleInMenu", "None") != "None" ||
                   OptionOr(Model(), "FoldingType", "Off") != "Off" ||
                   OptionOr(Model(), "ZFoldHalfSheet", "Off") != "Off";
  WritePjlSet(out, "FINISH", any ? "ON" : "NONE", false);
}

void CJobAttrWriter_JOBOFFSET::Write(std::string& out) {
  // The null test is needed because LargeStackAllows calls the model directly.
  if (IsFaxOrForm(GetJobTypeCode()) || Model() == nullptr) return;
  bool offset = true;
  std::string finisher;
  if (ReadCurrentOption(Model(), "Finisher", finisher) && finisher != "None") {
    offset = PaperReachesLargeStack(Model());
  }
  // Booklets and folded sheets never go to the offset output, finisher or
  // not.
  std::string booklet, folding;
  if (ReadCurrentOption(Model(), "BookletFinishing", booklet) && booklet != "Off") offset = false;
  if (ReadCurrentOption(Model(), "FoldingType", folding) && folding != "Off") offset = false;
  // This comes before the PostScript test further down, so PostScript jobs get these two lines
  // too.
  if (!offset) {
    WritePjlSet(out, "JOBOFFSET", "OFF", false);
    WriteShortAttr(out, "OCSN", "0");
    return;
  }
  std::string stacking;
  if (!ReadCurrentOption(Model(), "OffsetStacking", stacking)) return;
  // Per page with "PageOffset" 10 gives JOBOFFSET=PAGES and OCSN 10; per collate gives COPIES and
  // the count from "CollateOffset".
  if (stacking == "OffsetPerPage" || stacking == "OffsetPerCollate") {
    const bool perPage = stacking == "OffsetPerPage";
    std::string count;
    ReadCurrentOption(Model(), perPage ? "PageOffset" : "CollateOffset", count);
    WritePjlSet(out, "JOBOFFSET", perPage ? "PAGES" : "COPIES", false);
    WriteShortAttr(out, "OCSN", count);
    return;
  }
  // Of the stacking values, PostScript jobs get lines only for the page and copy offsets above;
  // the three values below give them none.
  if (GetPdlKind() == kPdlKindPS) return;
  if (stacking == "None") {
    WritePjlSet(out, "JOBOFFSET", "OFF", false);
    WriteShortAttr(out, "OCSN", "0");
  } else if (stacking == "OffsetPerSet") {
    WritePjlSet(out, "JOBOFFSET", "SET", false);
  } else if (stacking == "OffsetPerJob") {
    WritePjlSet(out, "JOBOFFSET", "ON", false);
  }
}

void CJobAttrWriter_SQFD::Write(std::string& out) {
  if (IsFaxOrForm(GetJobTypeCode())) return;
  std::string fold;
  if (!ReadCurrentOption(Model(), "SquareFold", fold)) return;
  if (fold == "Off") {
    WriteShortAttr(out, "SQFD", "OFF");
    return;
  }
  // With the fold on, the level alone says so: "Normal" gives LEVEL3, and a strength outside
  // kStrength gives no line.
  std::string strength;
  if (!ReadCurrentOption(Model(), "Strength", strength)) return;
  if (const char* value = MapJobOption(kStrength, strength)) WriteShortAttr(out, "SQFD", value);
}

void CJobAttrWriter_TRMR::Write(std::string& out) {
  if (IsFaxOrForm(GetJobTypeCode())) return;
  std::string trim;
  if (!ReadCurrentOption(Model(), "BookletTrim", trim)) return;
  if (trim == "Off") {
    WriteShortAttr(out, "TRMR", "0");
    return;
  }
  const int32_t length = GetTrimmedLength();
  // 0 stands for a size or trim width that could not be read, and a trim as long as the sheet
  // gives 0 or less; neither makes a line.
  if (length > 0) WriteShortAttr(out, "TRMR", std::to_string(length));
}

int32_t CJobAttrWriter_TRMR::GetTrimmedLength() {
  CDeviceModelMgr* model = Model();
  std::string sizeFeature, size;
  // Two steps: the option of "StandardPaperSize" is itself the name of a feature, and that
  // feature's option is the size looked up under "PaperSize".
  if (!ReadCurrentOption(model, "StandardPaperSize", sizeFeature)) return 0;
  if (!ReadCurrentOption(model, sizeFeature.c_str(), size)) return 0;
  std::vector<std::string> dimension;
  if (FAILED(model->GetOptionAttribute("PaperSize", size, "PaperDimension", dimension)) || dimension.size() < 2) {
    return 0;
  }
  int32_t trimWidth = 0;
  if (FAILED(model->GetCurrentOptionInt("TrimWidth", trimWidth))) return 0;
  // In 64 bits: neither the rounding nor the subtraction can overflow.
  const int64_t larger = std::max(LeadingDecimal(dimension[0]), LeadingDecimal(dimension[1]));
  // Adding 50 rounds the division to the nearest whole number: 29700 gives 297, 29750 gives 298; a
  // "TrimWidth" of 10 then leaves 287 or 288.
  const int64_t result = (larger + 50) / 100 - trimWidth;
  // The trim width may be as low as the smallest int32, and taking that away can pass the largest
  // int32, so the cast needs the clamp.
  return static_cast<int32_t>(std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void CJobAttrWriter_MDOC::Write(std::string& out) {
  if (IsFaxOrForm(GetJobTypeCode()) || !IsRomVersionSupported()) return;
  std::string number;
  if (ReadCurrentOption(Model(), "NumberInSequence", number)) WriteShortAttr(out, "MDOC", number);
}

bool CJobAttrWriter_MDOC::IsRomVersionSupported() {
  std::string version;
  if (!ReadCurrentOption(Model(), "ROMVersion", version)) return false;
  const int64_t current = FirstValueAsDecimal(Model(), "ROMVersion", version, "*Value:");
  // Versions are compared by their numeric attribute and not by name. An attribute that cannot be
  // read counts as 0 on either side.
  const int64_t first = FirstValueAsDecimal(Model(), "ROMVersion", "Tamsin2c", "*Value:");
  return current >= first;
}

void CJobAttrWriter_MSDA::Write(std::string& out) {
  if (GetJobTypeCode() == kJobTypeForm) return;
  if (!ReadsValue(Model(), "pfsst_MixSizeSettingPattern", "Second")) return;
  std::string fit, mixed, bind;
  // All three must be readable before a line is written, so a missing "BindPosition" suppresses
  // OFF as well, though OFF does not use it.
  if (!ReadCurrentOption(Model(), "FitToOrientation", fit) || !ReadCurrentOption(Model(), "EnableMixSizePrint", mixed) ||
      !ReadCurrentOption(Model(), "BindPosition", bind)) {
    return;
  }
  if (fit != "On" || mixed != "True") {
    WriteShortAttr(out, "MSDA", "OFF");
    return;
  }
  if (const char* value = MapJobOption(kBindPosition, bind)) WriteShortAttr(out, "MSDA", value);
}

}  // namespace Kppf
