// The scan of a job's first buffer for its page-description language, its
// job mode and the JCID the job stream carries.
//
// A buffer that begins with the UEL is read line by line (a line ends after
// LF) and each line is compared with the markers, in this order:
//   "@PJL JOB MODE"               first 8 characters  job mode
//   "@PJL SET JOBATTR=\"@JCID="   24 characters       job identifier
//   "@PJL ENTER"                  10 characters       language
// The scan ends after the "@PJL ENTER" line or at the end of the buffer. A
// buffer without the UEL is PostScript when it begins with "%!PS-Adobe",
// else of another language.
#pragma once

#include "compat/win_types.h"
#include "jobmon/pjl/job_in_progress.h"

namespace jobmon {

// Forgets what the scan found: language unknown, no JCID found or copied,
// no @PJL ENTER, no job mode.
void ResetJobStreamScan(JobFraming& framing);

// Scans `data` (`length` bytes) while the job language is 0. Sets the job
// language (1 PostScript, 2 PCL XL or "TRNL", -1 other), the
// job-is-PostScript and starts-with-UEL flags, the JCID (and whether one was
// found) and its copy, and the job modes "MODE=PRINTER" and
// "MODE=DIRECTFAX" (JobStatus bits for the port: ScanJobStreamOfPort,
// jobmon/status/job_list.h). A JOBATTR line with an empty identifier is
// changed in place: its "@JCID=" becomes six blanks.
void ScanJobStream(JobFraming& framing, BYTE* data, DWORD length);

}  // namespace jobmon
