/*
 * Each Write runs ManualDuplexApplies first and then reads "ManualDuplex" for itself, leaving the
 * output untouched on an early return. The writers share no state, yet their tests of that setting
 * differ. A value such as "Auto" therefore gives ROQMANUALDUP=OFF together with a ROQSIDE2START
 * line, but no ROQJAMRECOVERY.
 */
#include "framework/jobheader/job_manual_duplex_writers.h"

#include <string>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// The PDL kind and job type of a manual-duplex line, then the device's
// gate; answers whether the writer goes on.
bool ManualDuplexApplies(const CJobAttrWriter& writer, int32_t jobType, CDeviceModelMgr* model) {
  const int32_t pdl = writer.GetPdlKind();
  if (pdl != kPdlKindPCL && pdl != kPdlKindTRNL) return false;
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return false;
  std::string device;
  // The comparison is exact, so "false" or "Supported" lets the writer go on.
  return ReadCurrentOption(model, "pfsst_ManualDuplex", device) && device != "False";
}

}  // namespace

void CJobAttrWriter_ROQMANUALDUP::Write(std::string& out) {
  if (!ManualDuplexApplies(*this, GetJobTypeCode(), Model())) return;
  std::string manual;
  if (!ReadCurrentOption(Model(), "ManualDuplex", manual)) return;
  if (manual != "True") {
    WritePjlSet(out, "ROQMANUALDUP", "OFF", false);
    return;
  }
  const char* binding = "LONGEDGE";
  std::string duplex;
  if (ReadCurrentOption(Model(), "Duplex", duplex)) {
    if (duplex == "DuplexShortEdge") {
      binding = "SHORTEDGE";
    } else if (duplex != "DuplexLongEdge") {
      // Leaves before either line is written, so a BINDING never goes out without its
      // ROQMANUALDUP=ON.
      return;
    }
  }
  WritePjlSet(out, "BINDING", binding, false);
  WritePjlSet(out, "ROQMANUALDUP", "ON", false);
}

void CJobAttrWriter_ROQSIDE2START::Write(std::string& out) {
  if (!ManualDuplexApplies(*this, GetJobTypeCode(), Model())) return;
  std::string manual;
  // Tests for "False" where the other two writers test for "True", so an unlisted value still gets
  // its page line.
  if (!ReadCurrentOption(Model(), "ManualDuplex", manual) || manual == "False") return;
  WritePjlSet(out, "ROQSIDE2START", std::to_string(PageCounts().side2StartPage), false);
}

void CJobAttrWriter_ROQJAMRECOVERY::Write(std::string& out) {
  if (!ManualDuplexApplies(*this, GetJobTypeCode(), Model())) return;
  std::string manual;
  if (!ReadCurrentOption(Model(), "ManualDuplex", manual) || manual != "True") return;
  std::string jam;
  if (!ReadCurrentOption(Model(), "JamRecovery", jam)) return;
  WritePjlSet(out, "ROQJAMRECOVERY", jam == "False" ? "AUTO" : "ON", false);
}

}  // namespace Kppf
