// The writers that frame every job: the universal exit sequence, the job
// mode, the language switch that closes the header, and the end of job of
// the trailer. Their text is plain ASCII and is appended as it stands.
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// The universal exit sequence ESC "%-12345X", without a line end.
inline constexpr char kUniversalExit[] = "\x1B%-12345X";

// ESC "%-12345X"; the next line follows directly.
class CJobAttrWriter_UEL : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL JOB MODE=DIRECTFAX" for fax jobs, else "@PJL JOB MODE=PRINTER";
// nothing for a PostScript job on the "Selvane" device platform.
class CJobAttrWriter_JOMO : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL ENTER LANGUAGE=POSTSCRIPT / PCLXL / QWL / TRNL" by PDL kind; the line
// end alone for any other kind.
class CJobAttrWriter_LANGUAGE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL EOJ" without parameters.
class CJobAttrWriter_EOJ : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
