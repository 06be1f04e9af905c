#include "framework/jobheader/job_client_id_writer.h"

#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

void CJobAttrWriter_JCID::Write(std::string& out) {
  if (!WriteFromDocumentMonitor(out)) WriteFromJobIdSetting(out);
}

bool CJobAttrWriter_JCID::WriteFromDocumentMonitor(std::string& out) {
  if (!IsCapSupported("CapSupport_JOBLENS")) return false;
  std::string use;
  if (!ReadCurrentOption(Model(), "UseDocumentMonitor", use) || use == "Off") return false;
  if (JobInfo() == nullptr) return false;
  const std::string id = JobInfo()->GetString(kJobInfoDocMonitorJobId);
  if (id.empty()) return false;
  WriteJcid(out, id);
  return true;
}

bool CJobAttrWriter_JCID::WriteFromJobIdSetting(std::string& out) {
  std::string id;
  if (!ReadCurrentOption(Model(), "JobID", id) || id.empty()) return false;
  WriteJcid(out, id);
  return true;
}

void CJobAttrWriter_JCID::WriteJcid(std::string& out, std::string_view text) { WriteShortAttr(out, "JCID", text); }

}  // namespace Kppf
