/*
 * Builds a printer's PJL job header and trailer and writes them as readable text. The generator
 * works over the table filled from the printer, so the table is filled first, and both results
 * pass through the control-byte display.
 */
#include "host/job_header_view.h"

#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/manager/device_model_mgr.h"

namespace kphost {

std::string ShowPjlBytes(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\x1B') {
      shown += "<ESC>";
    } else if (c == '\r') {
      shown += "<CR>";
    } else {
      shown += c;
    }
  }
  // An unfinished last line gets its LF, so following output starts on a new line; empty input
  // stays empty.
  if (!shown.empty() && shown.back() != '\n') shown += '\n';
  return shown;
}

bool ShowJobHeader(Kppf::CDeviceModelMgr& manager, HANDLE printer, std::ostream& out, std::ostream& err) {
  Kppf::CJobInfoTable table;
  table.SetModel(&manager);
  table.Fill(printer);
  Kppf::CJobHeaderGenerator generator(&manager, &table, nullptr);
  std::string header, trailer;
  // Both are built before any output, so a failure leaves `out` untouched.
  if (!generator.BuildHeader(header) || !generator.BuildTrailer(trailer)) {
    err << "kphost: the job header cannot be built\n";
    return false;
  }
  static constexpr const char* kLanguages[] = {"PostScript", "PCL", "QWL", "TRNL"};
  const int32_t kind = generator.GetPdlKind();
  out << "job header (page description language "
      << (kind >= 0 && kind < 4 ? kLanguages[kind] : "unknown") << ", PDL kind " << kind << "):\n"
      << ShowPjlBytes(header);
  out << "job trailer:\n" << ShowPjlBytes(trailer);
  return true;
}

}  // namespace kphost
