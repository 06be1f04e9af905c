/*
 * Fills the JCID line from the first of two sources that has a text. Each source method returns
 * true only after it has handed a non-empty text to WriteJcid, so Write stops there and puts out
 * at most one line.
 */
#include "framework/jobheader/job_client_id_writer.h"

#include "framework/jobheader/job_account_reads.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// Entry 10 as UTF-16: 128 bytes and the NUL.
constexpr size_t kDocMonitorJobIdUnits = 129;

}  // namespace

void CJobAttrWriter_JCID::Write(std::string& out) {
  if (!WriteFromDocumentMonitor(out)) WriteFromJobIdSetting(out);
}

bool CJobAttrWriter_JCID::WriteFromDocumentMonitor(std::string& out) {
  if (!IsCapSupported("CapSupport_JOBLENS")) return false;
  std::string use;
  // A use setting that cannot be read counts as "Off"; other values such as "Auto" count as in
  // use.
  if (!ReadCurrentOption(Model(), "UseDocumentMonitor", use) || use == "Off") return false;
  const std::u16string id = EntryTextW(JobInfo(), kJobInfoDocMonitorJobId, kDocMonitorJobIdUnits);
  if (id.empty()) return false;
  WriteJcid(out, id);
  return true;
}

bool CJobAttrWriter_JCID::WriteFromJobIdSetting(std::string& out) {
  std::u16string id;
  if (!ReadCurrentOptionW(Model(), "JobID", id) || id.empty()) return false;
  WriteJcid(out, id);
  return true;
}

void CJobAttrWriter_JCID::WriteJcid(std::string& out, std::u16string_view text) {
  WriteShortAttrW(out, "JCID", text);
}

}  // namespace Kppf
