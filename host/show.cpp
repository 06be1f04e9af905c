/*
 * Turns a parsed PCL XL job into a line-based text listing. RunShow has the reader fill a Job and
 * hands it to ListJob, which writes ticket, PJL, header, operators, images and trailer in that
 * order. Ticket, PJL, comment, attribute and trailer text passes through Printable, so a control
 * byte in it cannot split a listing line.
 */
#include "host/show.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/image_view.h"

namespace kphost {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    // Without the unsigned step, 0xFF could be a negative char and print as \xffffffff.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += c;
    } else if (u == '\\') {
      // Doubling the backslash keeps the output unambiguous: a byte 0x1B gives \x1b, the four
      // typed characters \x1b give \\x1b.
      out += "\\\\";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
  return out;
}

std::string PathPointsText(const pclxl::Operator& op) {
  const std::string name = op.name;
  if (!op.hasData || (name != "LinePath" && name != "LineRelPath" && name != "BezierPath" && name != "BezierRelPath"))
    return "";
  const auto type = op.Int("PointType");
  const auto count = op.Int("NumberOfPoints");
  if (!type || !count || *type < 0 || *type > 3 || *count < 1) return "";
  const size_t bytes = *type <= 1 ? 1 : 2;
  // This exact match keeps the indexing below in bounds: 2 points of type 1 need 4 bytes, of type
  // 3 need 8.
  if (op.data.size() != static_cast<size_t>(*count) * 2 * bytes) return "";
  constexpr int64_t kShown = 16;
  std::string text = " points";
  for (int64_t i = 0; i < *count && i < kShown; ++i) {
    long v[2];
    for (int k = 0; k < 2; ++k) {
      const size_t at = static_cast<size_t>(2 * i + k) * bytes;
      const unsigned raw = bytes == 1 ? op.data[at] : op.data[at] | (op.data[at + 1] << 8);
      // The casts restore the sign: raw 0xF6 is 246 for type 0 but -10 for type 1.
      switch (*type) {
        case 1: v[k] = static_cast<int8_t>(raw); break;
        case 3: v[k] = static_cast<int16_t>(raw); break;
        default: v[k] = static_cast<long>(raw); break;
      }
    }
    text.append(" ").append(std::to_string(v[0])).append(",").append(std::to_string(v[1]));
  }
  if (*count > kShown) text.append(" ...");
  return text;
}

std::vector<std::string> TicketLines(const std::string& ticket) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < ticket.size()) {
    size_t end = ticket.find('\n', start);
    // Taken before `end` moves back over a CR, so the next line still starts after the LF. A final
    // LF adds no empty line.
    const size_t next = end == std::string::npos ? ticket.size() : end + 1;
    if (end == std::string::npos) end = ticket.size();
    if (end > start && ticket[end - 1] == '\r') --end;
    // The indentation's tabs stay tabs.
    std::string line;
    for (size_t at = start; at < end;) {
      // The search may find a tab in a later line or none at all; the cap at `end` covers both,
      // and `at` then becomes end + 1, which ends the loop.
      const size_t tab = std::min(ticket.find('\t', at), end);
      line += Printable(ticket.substr(at, tab - at));
      if (tab < end) line += '\t';
      at = tab + 1;
    }
    lines.push_back(line);
    start = next;
  }
  return lines;
}

void ListJob(const pclxl::Job& job, std::ostream& out) {
  for (const std::string& line : TicketLines(job.ticket)) out << "ticket: " << line << "\n";
  for (const std::string& line : job.pjlLines) out << "pjl: " << Printable(line) << "\n";
  const pclxl::StreamHeader& h = job.header;
  if (h.size != 0) {
    out << "stream header: binding '" << h.binding << "' (" << (h.bigEndian ? "high" : "low") << " byte first), class "
        << h.protocolClass << ", revision " << h.revision << ", comment \"" << Printable(h.comment) << "\"";
    if (h.nulsBeforeLf != 0) out << ", " << h.nulsBeforeLf << " NUL before LF";
    if (h.crBeforeLf) out << ", CR LF";
    out << "\n";
  }
  for (const pclxl::Operator& op : job.operators) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zx", op.offset);
    out << offset << " " << op.name;
    for (const pclxl::Attribute& a : op.attributes)
      out << " " << a.name << "=" << a.value.TypeName() << ":" << Printable(a.value.Format(a.id));
    if (op.hasData) out << " data " << op.data.size() << " bytes" << PathPointsText(op);
    out << "\n";
  }
  ListImages(job, out);
  for (const std::string& line : job.trailerLines) out << "trailer: " << Printable(line) << "\n";
}

int RunShow(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  pclxl::Job job;
  pclxl::ReadError error;
  const bool ok = pclxl::ReadJobFile(file, job, error);
  // Runs before `ok` is looked at, so a failed read still lists what `job` holds.
  ListJob(job, out);
  if (ok) return 0;
  err << "kphost: show: " << file.string() << ": " << error.Text() << "\n";
  return 1;
}

}  // namespace kphost
