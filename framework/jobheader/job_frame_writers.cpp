/*
 * Appends the fixed text that frames a job, choosing its variants by PDL kind, job type and device
 * platform.
 */
#include "framework/jobheader/job_frame_writers.h"

#include "framework/manager/device_model_mgr.h"

namespace Kppf {

void CJobAttrWriter_UEL::Write(std::string& out) { out += kUniversalExit; }

void CJobAttrWriter_JOMO::Write(std::string& out) {
  // The platform matters only for PostScript. A null model or a failed read keeps the line,
  // because nothing but the exact, case-sensitive "Selvane" drops it.
  if (GetPdlKind() == kPdlKindPS && Model() != nullptr) {
    std::string platform;
    if (SUCCEEDED(Model()->GetCurrentOption("pfsst_DevicePF", platform)) && platform == "Selvane") return;
  }
  out += GetJobTypeCode() == kJobTypeFax ? "@PJL JOB MODE=DIRECTFAX" : "@PJL JOB MODE=PRINTER";
  WriteLineEnd(out);
}

void CJobAttrWriter_LANGUAGE::Write(std::string& out) {
  switch (GetPdlKind()) {
    case kPdlKindPS: out += "@PJL ENTER LANGUAGE=POSTSCRIPT"; break;
    case kPdlKindPCL: out += "@PJL ENTER LANGUAGE=PCLXL"; break;
    case kPdlKindQWL: out += "@PJL ENTER LANGUAGE=QWL"; break;
    case kPdlKindTRNL: out += "@PJL ENTER LANGUAGE=TRNL"; break;
    default: break;
  }
  WriteLineEnd(out);
}

void CJobAttrWriter_EOJ::Write(std::string& out) {
  out += "@PJL EOJ";
  WriteLineEnd(out);
}

}  // namespace Kppf
