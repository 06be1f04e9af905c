// The PJL job header and trailer the monitor writes around each job on a
// bidirectional device, so that the device reports the job back on the same
// channel.
//
// Header, each line ended by CR LF: the UEL (ESC "%-12345X", no line end);
// the status lines "@PJL USTATUS DEVICE=ON", "@PJL USTATUS JOB=ON",
// "@PJL USTATUS PAGE=ON", "@PJL INFO STATUS"; the job line (Standard TCP/IP
// port: "@PJL SET JOBATTR=\"@JCID=<name>\"", other ports "@PJL JOB" with
// " NAME=\"<name>\"" and " USER=\"<user>\""); "@PJL SET COPIES=<n>";
// "@PJL SET QTY=<n>". Trailer: with the Ctrl-D flag the byte 0x04 and a UEL,
// then "@PJL EOJ" with " NAME=\"<name>\"", CR LF, the UEL.
//
// Names and user names pass CleanPjlValue (quoted) before they are written.
#pragma once

#include <cstddef>
#include <string_view>

#include "compat/win_types.h"
#include "jobmon/pjl/job_in_progress.h"
#include "jobmon/port_endpoint.h"

namespace jobmon {

inline constexpr char kUel[] = "\x1B%-12345X";
constexpr size_t kUelLength = 9;
constexpr size_t kPjlHeaderSize = 1024;

struct JobPjlOptions {
  DWORD statusLines = 0;  // the four status lines
  DWORD jobLine = 0;      // the job line (header) or the end-of-job line (trailer)
  DWORD name = 0;         // NAME with `nameText`
  char nameText[84] = {};  // the job's JCID
  DWORD user = 0;          // USER with `userName` (not written when it is empty)
  char userName[32] = {};  // the job's user name (UserNameForJob, jobmon/status/job_list.h)
  DWORD copiesQty = 0;     // `quantity` and `copies` are given
  LONG quantity = -1;      // -1: absent
  LONG copies = -1;        // -1: absent
};

// Writes the header for a port of `endpoint`'s kind into `out` (at least
// kPjlHeaderSize bytes, not NUL-terminated). Status lines and NAME only on a
// bidirectional port. Returns its length; 0 (nothing written) unless status
// lines, the job line, copies or quantity are due.
size_t WriteJobPjlHeader(char* out, const JobPjlOptions& options, const PortEndpoint& endpoint);

// Writes the trailer into `out` of `size` bytes, NUL-terminated and cut to
// size - 1 characters; NAME only on a bidirectional port, the Ctrl-D and UEL
// in front when `framing` asks for them. Returns its length; 0 without the
// job-line flag.
size_t WriteJobPjlTrailer(char* out, size_t size, const JobPjlOptions& options, const PortEndpoint& endpoint,
                          const JobFraming& framing);

// The user name as PJL sends it, into `out` of `size` bytes: 0 (not sent)
// when a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC) in the first 16 bytes
// is followed by a trail byte (0x40-0x7E, 0x80-0xFC); a name of more than 16
// bytes becomes its first 13 and "..."; cleaned as a quoted value. Returns
// the length.
size_t PjlUserName(char* out, size_t size, std::string_view name);

}  // namespace jobmon
