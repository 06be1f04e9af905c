/*
 * Writes the booklet and folding lines of a job header by reading current options from the device
 * model and translating them through small tables. Each Write first rules out job kinds that take
 * no such line, then reads its options in turn and returns without output as soon as a needed one
 * is missing or unknown. The writers share no state and can run in any order, but BKLT, BKDN and
 * BKSG rest on the same booklet decision.
 */
#include "framework/jobheader/job_booklet_writers.h"

#include <string>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// A division missing from this table maps to null, and the caller then writes no line at all.
constexpr JobOptionValue kDivide[] = {
    {"NoSubsets", "NONEDIVIDE"},
    {"AutoSubsets", "AUTODIVIDE"},
    {"CustomSubsets", "MANUALDIVIDE"},
};

constexpr JobOptionValue kBindEdge[] = {
    {"LeftTop", "LEFT"},
    {"RightBottom", "RIGHT"},
};

// The multiple bi-fold keyword is spelled so in the descriptions.
constexpr JobOptionValue kFoldingType[] = {
    {"Off", "OFF"},
    {"BiFoldSingleInside", "BIFOLDINSIDE"},
    {"BiFoldSingleOutside", "BIFOLDOUTSIDE"},
    {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
    {"CTriFoldSingleInside", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingleOutside", "LETTERCFOLDOUTSIDE"},
    {"ZTriFoldSingleInside", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingleOutside", "LETTERZFOLDOUTSIDE"},
};

// The sheets-per-booklet value the device takes.
constexpr int32_t kMinSheetsPerSubset = -9;
constexpr int32_t kMaxSheetsPerSubset = 99;

bool IsBookletJob(const CJobAttrWriter& writer, int32_t jobType) {
  return writer.GetPdlKind() != kPdlKindPS && jobType != kJobTypeFax && jobType != kJobTypeForm;
}

// A read value other than Booklet, or BookletFinishing Off, says no.
bool BookletApplies(CDeviceModelMgr* model) {
  // Each text is compared only after a successful read, so a failed read moves on to the next
  // question. With no PageLayout but BookletFinishing "Off" the answer is still no.
  std::string option;
  if (ReadCurrentOption(model, "PageLayout", option) && option != "Booklet") return false;
  if (ReadCurrentOption(model, "BookletFinishing", option) && option == "Off") return false;
  return true;
}

}  // namespace

void CJobAttrWriter_BKLT::Write(std::string& out) {
  if (!IsBookletJob(*this, GetJobTypeCode())) return;
  if (!BookletApplies(Model())) {
    // Only BKLT states that booklets are off; BKDN and BKSG stay silent in the same situation.
    WriteShortAttr(out, "BKLT", "OFF");
    return;
  }
  std::string divide;
  if (!ReadCurrentOption(Model(), "Divide", divide)) return;
  if (const char* value = MapJobOption(kDivide, divide)) WriteShortAttr(out, "BKLT", value);
}

void CJobAttrWriter_BKDN::Write(std::string& out) {
  if (!IsBookletJob(*this, GetJobTypeCode()) || !BookletApplies(Model())) return;
  std::string divide;
  if (!ReadCurrentOption(Model(), "Divide", divide)) return;
  if (divide == "AutoSubsets") {
    std::string maximum;
    if (!ReadCurrentOption(Model(), "MaxBookletNumber", maximum)) return;
    const size_t underscore = maximum.rfind('_');
    // The check matters because npos + 1 wraps to 0 and substr would return the whole option.
    // "Booklet_Max_5" gives "5", and "Max_" still writes a line with an empty value.
    if (underscore != std::string::npos) WriteShortAttr(out, "BKDN", maximum.substr(underscore + 1));
  } else if (divide == "CustomSubsets") {
    int32_t sheets = 0;
    if (Model() == nullptr || FAILED(Model()->GetCurrentOptionInt("SheetsPerSubsets", sheets))) return;
    // A count out of range is dropped, not clamped: 100 gives no line rather than 99.
    if (sheets < kMinSheetsPerSubset || sheets > kMaxSheetsPerSubset) return;
    WriteShortAttr(out, "BKDN", std::to_string(sheets));
  }
}

void CJobAttrWriter_BKSG::Write(std::string& out) {
  if (!IsBookletJob(*this, GetJobTypeCode()) || !BookletApplies(Model())) return;
  std::string edge;
  if (!ReadCurrentOption(Model(), "BindEdge", edge)) return;
  if (const char* value = MapJobOption(kBindEdge, edge)) WriteShortAttr(out, "BKSG", value);
}

void CJobAttrWriter_BKTP::Write(std::string& out) {
  if (!IsBookletJob(*this, GetJobTypeCode())) return;
  std::string option;
  // BookletApplies is not used here, so BookletFinishing "Off" does not hold this line back.
  // Unlike in BKDN, an unreadable Divide does not either.
  if (ReadCurrentOption(Model(), "PageLayout", option) && option != "Booklet") return;
  if (ReadCurrentOption(Model(), "Divide", option) && option != "AutoSubsets") return;
  if (!ReadCurrentOption(Model(), "FoldingType", option)) return;
  if (option != "BiFoldMutiple" && option != "BiFoldAndStapleMultiple") return;
  // The number is written as it comes, without a range check, so -3 gives "BKTP=-3".
  WriteShortAttr(out, "BKTP", std::to_string(PageCounts().bookletPages));
}

void CJobAttrWriter_FOLD::Write(std::string& out) {
  if (!IsBookletJob(*this, GetJobTypeCode())) return;
  std::string halfSheet, orientation;
  // Both options must be readable and the first must be On. Any orientation other than the two
  // below falls through to FoldingType, and the early returns keep FOLD to one line.
  if (ReadCurrentOption(Model(), "ZFoldHalfSheet", halfSheet) &&
      ReadCurrentOption(Model(), "ZFoldHalfSheetOrientation", orientation) && halfSheet == "On") {
    if (orientation == "LeftBind") {
      WriteShortAttr(out, "FOLD", "ZFOLDLEFT");
      return;
    }
    if (orientation == "RightBind") {
      WriteShortAttr(out, "FOLD", "ZFOLDRIGHT");
      return;
    }
  }
  std::string folding;
  if (!ReadCurrentOption(Model(), "FoldingType", folding)) return;
  if (const char* value = MapJobOption(kFoldingType, folding)) WriteShortAttr(out, "FOLD", value);
}

}  // namespace Kppf
