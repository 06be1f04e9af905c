/*
 * Works out the punch edge and the hole count of a job from its print options. The edge has two
 * sources: with mixed sizes on, the paper and orientation rule is tried first, and the chosen
 * position takes over if that rule lacks an option it needs. Both sources hand back the edge
 * through a string and report by their result whether it is valid. The hole count depends on the
 * hole menu alone.
 */
#include "framework/jobheader/job_punch_writers.h"

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// Paper sizes whose mixed-size jobs are punched on the left edge.
constexpr const char* kLeftEdgeMixedSizes[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};

constexpr JobOptionValue kPunchPosition[] = {
    {"P_L_L_T", "LEFT"},
    {"P_T_L_R", "TOP"},
    {"P_B_L_L", "BOTTOM"},
    {"P_R_L_B", "RIGHT"},
};

constexpr JobOptionValue kPunchHoles[] = {
    {"2Hole", "TWO"},
    {"3Hole", "THREE"},
    {"4Hole", "FOUR"},
};

bool IsPunchJob(const CJobAttrWriter& writer, int32_t jobType) {
  return writer.GetPdlKind() != kPdlKindPS && jobType != kJobTypeFax && jobType != kJobTypeForm;
}

}  // namespace

bool CJobAttrWriter_PUNCH::MixedSizeEdge(std::string& edge) const {
  std::string holes;
  if (!ReadCurrentOption(Model(), "PunchHoleInMenu", holes)) return false;
  if (holes == "None") {
    edge = "NONE";
    return true;
  }
  std::string size;
  if (!ReadCurrentOption(Model(), "MixPageSize_RM", size)) return false;
  // Checked before the pattern and the orientation are read, so A3 gives LEFT on landscape pages
  // and also when the orientation is unreadable.
  for (const char* left : kLeftEdgeMixedSizes) {
    if (size == left) {
      edge = "LEFT";
      return true;
    }
  }
  std::string pattern, fit;
  // A missing pattern or fit setting does not fail the rule; it only leaves the decision to the
  // orientation below.
  if (ReadCurrentOption(Model(), "pfsst_MixSizeSettingPattern", pattern) &&
      ReadCurrentOption(Model(), "FitToOrientation", fit) && pattern == "Second" && fit == "On") {
    edge = "TOP";
    return true;
  }
  std::string orientation;
  if (!ReadCurrentOption(Model(), "Orientation", orientation)) return false;
  // The match is exact: "Portrait" gives TOP, while "Landscape" and also "portrait" give BOTTOM.
  edge = orientation == "Portrait" ? "TOP" : "BOTTOM";
  return true;
}

bool CJobAttrWriter_PUNCH::ChosenEdge(std::string& edge) const {
  std::string holes;
  if (!ReadCurrentOption(Model(), "PunchHoleInMenu", holes)) return false;
  if (holes == "None") {
    edge = "NONE";
    return true;
  }
  std::string position;
  if (!ReadCurrentOption(Model(), "2Staple", position)) return false;
  const char* value = MapJobOption(kPunchPosition, position);
  // Must come before the assignment, since a std::string may not be set from a null pointer.
  if (value == nullptr) return false;
  edge = value;
  return true;
}

void CJobAttrWriter_PUNCH::Write(std::string& out) {
  if (!IsPunchJob(*this, GetJobTypeCode())) return;
  std::string mixed, edge;
  const bool mixedSizes = ReadCurrentOption(Model(), "EnableMixSizePrint", mixed) && mixed == "True";
  // ChosenEdge runs only if the mixed-size rule is off or returned false, so it can't overwrite an
  // edge already found. For A4 without an orientation and the position P_R_L_B, the first source
  // fails and the second gives RIGHT.
  if ((mixedSizes && MixedSizeEdge(edge)) || ChosenEdge(edge)) WritePjlSet(out, "PUNCH", edge, false);
}

void CJobAttrWriter_PNHN::Write(std::string& out) {
  if (!IsPunchJob(*this, GetJobTypeCode())) return;
  std::string holes;
  if (!ReadCurrentOption(Model(), "PunchHoleInMenu", holes)) return;
  // "None" has no row, so a job without holes gets PUNCH=NONE but no PNHN line.
  if (const char* value = MapJobOption(kPunchHoles, holes)) WriteShortAttr(out, "PNHN", value);
}

}  // namespace Kppf
