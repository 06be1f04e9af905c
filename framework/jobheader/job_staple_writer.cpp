/*
 * Picks the one STAPLE value of a job. Write turns away PostScript, fax and form jobs, settles
 * saddle stitching and "Off", and then hands over to one method chosen by the mixed-size setting
 * and the number of staples. Those methods read the remaining options themselves and write through
 * WriteValue, or write nothing if an option is missing or unknown. The order of the checks in
 * Write matters, because each one outranks those after it.
 */
#include "framework/jobheader/job_staple_writer.h"

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// The punch writers keep their own list with the same sizes, so a size added here is not known
// there.
constexpr const char* kLargeMixedSizes[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};

// N-up layouts whose pages stand across the sheet.
constexpr const char* kTurningLayouts[] = {"2Up", "6Up", "8Up", "32Up"};

// "1Staple" positions that do not depend on the sheet.
constexpr JobOptionValue kSinglePosition[] = {
    {"P_TL_L_TR", "TOPLEFT"},
    {"P_BL_L_TL", "BOTTOMLEFT"},
    {"P_TR_L_BR", "TOPRIGHT"},
    {"P_BR_L_BL", "BOTTOMRIGHT"},
};

constexpr JobOptionValue kDualPosition[] = {
    {"P_L_L_T", "LEFTDUAL"},
    {"P_T_L_R", "TOPDUAL"},
    {"P_B_L_L", "BOTTOMDUAL"},
    {"P_R_L_B", "RIGHTDUAL"},
};

// Has the same keys as kDualPosition, because both are looked up with "2Staple": P_R_L_B is
// RIGHTDUAL for two staples and RIGHTQUAD for four.
constexpr JobOptionValue kQuadPosition[] = {
    {"P_L_L_T", "LEFTQUAD"},
    {"P_T_L_R", "TOPQUAD"},
    {"P_B_L_L", "BOTTOMQUAD"},
    {"P_R_L_B", "RIGHTQUAD"},
};

// The array length is deduced, so the lists can grow without a count to keep in step. The
// comparison is by text and exact, so "a3" is not "A3".
template <size_t N>
bool IsOneOf(const char* const (&values)[N], std::string_view option) {
  for (const char* value : values) {
    if (option == value) return true;
  }
  return false;
}

}  // namespace

void CJobAttrWriter_STAPLE::WriteValue(std::string& out, std::string_view value) {
  WritePjlSet(out, "STAPLE", value, false);
}

void CJobAttrWriter_STAPLE::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;

  std::string option;
  // Comes before the staple menu is read, so this folding gives SADDLE even if the menu says "Off"
  // or is missing.
  if (ReadCurrentOption(Model(), "FoldingType", option) && option == "BiFoldAndStapleMultiple") {
    WriteValue(out, "SADDLE");
    return;
  }
  std::string choice;
  // Without a staple menu no line is written at all; NONE is kept for an explicit "Off".
  if (!ReadCurrentOption(Model(), "StapleInMenu", choice)) return;
  if (choice == "Off") {
    WriteValue(out, "NONE");
    return;
  }

  if (ReadCurrentOption(Model(), "EnableMixSizePrint", option) && option == "True") {
    std::string pattern, fit;
    // Outranks the staple count below. If either setting is unreadable, the job goes by the plain
    // mixed-size rules.
    if (ReadCurrentOption(Model(), "pfsst_MixSizeSettingPattern", pattern) &&
        ReadCurrentOption(Model(), "FitToOrientation", fit) && pattern == "Second" && fit == "On") {
      WriteFitToOrientation(out, choice);
    } else if (choice == "Staple1") {
      WriteMixedSingle(out);
    } else if (choice == "Staple2") {
      WriteMixedDual(out);
    } else if (choice == "Staple4") {
      WriteMixedQuad(out);
    }
    // A mixed-size job ends here even if nothing was written. Staple2 on A4 without an orientation
    // gives no line although "2Staple" may name a position; the PUNCH writer does fall back in
    // that case.
    return;
  }
  if (choice == "Staple1") {
    WriteSingle(out);
  } else if (choice == "Staple2") {
    WriteDual(out);
  } else if (choice == "Staple4") {
    WriteQuad(out);
  }
}

bool CJobAttrWriter_STAPLE::IsPortraitSheet() {
  std::string option;
  // The failed read is tested first, so the option text is compared only after a read that worked.
  bool portrait = !ReadCurrentOption(Model(), "Orientation", option) || option == "Portrait";
  // Portrait with 2Up becomes landscape and Landscape with 2Up becomes portrait, while 4Up or a
  // missing layout changes nothing. The string can be reused, as the orientation is already held
  // in the flag.
  if (ReadCurrentOption(Model(), "MultipleUp", option) && IsOneOf(kTurningLayouts, option)) {
    portrait = !portrait;
  }
  return portrait;
}

bool CJobAttrWriter_STAPLE::IsLargeMixedSize() {
  std::string size;
  return ReadCurrentOption(Model(), "MixPageSize_RM", size) && IsOneOf(kLargeMixedSizes, size);
}

// Leaves out the paper size and the N-up turn: A3 and A4 in Portrait both give TOPLEFT. Unlike
// IsPortraitSheet, it does not take an unreadable orientation for portrait but writes nothing.
void CJobAttrWriter_STAPLE::WriteMixedSingle(std::string& out) {
  std::string orientation;
  if (!ReadCurrentOption(Model(), "Orientation", orientation)) return;
  WriteValue(out, orientation == "Portrait" ? "TOPLEFT" : "BOTTOMLEFT");
}

void CJobAttrWriter_STAPLE::WriteMixedEdge(std::string& out, const char* left, const char* top, const char* bottom) {
  // Large sizes don't need the orientation, so they get their line even if it is unreadable.
  if (IsLargeMixedSize()) {
    WriteValue(out, left);
    return;
  }
  std::string orientation;
  if (!ReadCurrentOption(Model(), "Orientation", orientation)) return;
  WriteValue(out, orientation == "Portrait" ? top : bottom);
}

void CJobAttrWriter_STAPLE::WriteMixedDual(std::string& out) { WriteMixedEdge(out, "LEFTDUAL", "TOPDUAL", "BOTTOMDUAL"); }

void CJobAttrWriter_STAPLE::WriteMixedQuad(std::string& out) { WriteMixedEdge(out, "LEFTQUAD", "TOPQUAD", "BOTTOMQUAD"); }

void CJobAttrWriter_STAPLE::WriteSingle(std::string& out) {
  std::string position;
  if (!ReadCurrentOption(Model(), "1Staple", position)) return;
  // Kept out of kSinglePosition because its value depends on the sheet: Portrait gives TOPLEFT,
  // and Portrait with 2Up gives BOTTOMLEFT.
  if (position == "P_TL_L_TL") {
    WriteValue(out, IsPortraitSheet() ? "TOPLEFT" : "BOTTOMLEFT");
  } else if (const char* value = MapJobOption(kSinglePosition, position)) {
    WriteValue(out, value);
  }
}

void CJobAttrWriter_STAPLE::WriteDual(std::string& out) {
  std::string position;
  if (!ReadCurrentOption(Model(), "2Staple", position)) return;
  if (const char* value = MapJobOption(kDualPosition, position)) WriteValue(out, value);
}

void CJobAttrWriter_STAPLE::WriteQuad(std::string& out) {
  std::string position;
  if (!ReadCurrentOption(Model(), "2Staple", position)) return;
  if (const char* value = MapJobOption(kQuadPosition, position)) WriteValue(out, value);
}

// Reads neither the orientation nor the chosen position. Each path sets a value, so unlike the
// other mixed-size methods it has no case that writes nothing.
void CJobAttrWriter_STAPLE::WriteFitToOrientation(std::string& out, std::string_view choice) {
  std::string bind;
  // An unreadable bind position is treated like any pattern other than "Pattern1".
  const bool pattern1 = ReadCurrentOption(Model(), "BindPosition", bind) && bind == "Pattern1";
  const bool large = IsLargeMixedSize();
  const bool single = choice == "Staple1";
  const char* value;
  // The bind position matters for a single staple only. With Pattern1 it is TOPLEFT on A3 and
  // TOPRIGHT on A4, otherwise BOTTOMLEFT and TOPLEFT. For more staples both branches give LEFTDUAL
  // on large sizes and TOPDUAL on the rest, and that holds for Staple4 too.
  if (pattern1) {
    value = large ? (single ? "TOPLEFT" : "LEFTDUAL") : (single ? "TOPRIGHT" : "TOPDUAL");
  } else {
    value = large ? (single ? "BOTTOMLEFT" : "LEFTDUAL") : (single ? "TOPLEFT" : "TOPDUAL");
  }
  WriteValue(out, value);
}

}  // namespace Kppf
