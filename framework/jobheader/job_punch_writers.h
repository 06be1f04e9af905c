// The punch attributes of PCL XL job headers: the punch edge (PJL variable
// PUNCH) and the number of holes (attribute PNHN). With mixed paper sizes the
// edge follows the paper and the orientation, else it is the punch position
// the user chose (feature "2Staple").
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// "@PJL SET PUNCH=<NONE|LEFT|TOP|BOTTOM|RIGHT>", at most one line; nothing
// for PostScript, fax and form jobs.
class CJobAttrWriter_PUNCH : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

 private:
  // The edge for a mixed-size job; false when a read it needs fails (the
  // chosen position decides then).
  bool MixedSizeEdge(std::string& edge) const;
  // The edge of the chosen position; false when nothing is to be written.
  bool ChosenEdge(std::string& edge) const;
};

// The attribute PNHN (TWO, THREE, FOUR) from "PunchHoleInMenu"; nothing for
// PostScript, fax and form jobs or for no holes.
class CJobAttrWriter_PNHN : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
