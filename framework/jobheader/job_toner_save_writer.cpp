/*
 * Turns the current TonerSave option into one ECONOMODE line through a fixed table, and leaves the
 * output untouched when the job kind, an unreadable feature or an unlisted option rules the line
 * out.
 */
#include "framework/jobheader/job_toner_save_writer.h"

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

constexpr JobOptionValue kTonerSave[] = {
    {"On", "ON"}, {"Off", "OFF"}, {"Light", "MODE1"}, {"Lighter", "MODE2"}, {"Lightest", "MODE3"},
};

}  // namespace

void CJobAttrWriter_ECONOMODE::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "TonerSave", option)) return;
  if (const char* value = MapJobOption(kTonerSave, option)) WritePjlSet(out, "ECONOMODE", value, false);
}

}  // namespace Kppf
