// kphost show: list a PCL XL job file through the test-side reader.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost {

// Writes the listing of a read job to `out`:
//
//   ticket: <line>                    each line of an XML job ticket in
//                                     front of the PJL (tabs kept)
//   pjl: <line>                       each line before the stream header
//   stream header: binding ')' (low byte first), class 2, revision 1,
//     comment "<text>"[, 1 NUL before LF][, CR LF]
//   <offset> <operator> [<attribute>=<type>:<value> ...] [data <n> bytes]
//     [points x,y x,y ...]             the first 16 points of a path
//                                      operator as written (relative ones
//                                      as steps), "..." after them
//   image <n> at <offset>: ...        each image with its blocks
//                                      (host/image_view.h)
//   trailer: <line>                   each line from the UEL that ends it
//
// Offsets are 8 hex digits from the start of the file; bytes of lines and
// texts outside printable ASCII are shown as \xNN.
void ListJob(const pclxl::Job& job, std::ostream& out);

// Reads `file` and lists it. On a read error the listing of what was read
// before it still goes to `out`, and one line
// "kphost: show: FILE: offset 0x..: <what is wrong>" to `err`: exit code 1.
int RunShow(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

// " points 10,5 10,-2" for a LinePath, LineRelPath, BezierPath or
// BezierRelPath whose data holds its NumberOfPoints of its PointType; ""
// for any other operator.
std::string PathPointsText(const pclxl::Operator& op);

// The lines of a job ticket without their CR LF, each shown as Printable
// shows it but with its tabs kept.
std::vector<std::string> TicketLines(const std::string& ticket);

// "\x1b%-12345X@PJL" for the bytes ESC % - 1 2 ...
std::string Printable(const std::string& bytes);

}  // namespace kphost
