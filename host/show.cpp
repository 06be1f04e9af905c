#include "host/show.h"

#include <cstdio>

namespace kphost {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += c;
    } else if (u == '\\') {
      out += "\\\\";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
  return out;
}

void ListJob(const pclxl::Job& job, std::ostream& out) {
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
    if (op.hasData) out << " data " << op.data.size() << " bytes";
    out << "\n";
  }
  for (const std::string& line : job.trailerLines) out << "trailer: " << Printable(line) << "\n";
}

int RunShow(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  pclxl::Job job;
  pclxl::ReadError error;
  const bool ok = pclxl::ReadJobFile(file, job, error);
  ListJob(job, out);
  if (ok) return 0;
  err << "kphost: show: " << file.string() << ": " << error.Text() << "\n";
  return 1;
}

}  // namespace kphost
