// The staple attribute of PCL XL job headers (PJL variable STAPLE): saddle
// stitching for the bi-fold-and-staple folding, no stapling, or where one,
// two or four staples go. The position comes from the staple-position
// features ("1Staple", "2Staple") turned by the orientation and N-up layout
// of the printed sheet, or, for mixed paper sizes, from the mixed-size
// settings and the plain orientation.
#pragma once

#include <string>
#include <string_view>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// "@PJL SET STAPLE=<value>", at most one line; nothing for PostScript, fax
// and form jobs. Values: SADDLE, NONE, TOPLEFT, BOTTOMLEFT, TOPRIGHT,
// BOTTOMRIGHT and the DUAL and QUAD forms of LEFT, TOP, BOTTOM and RIGHT.
class CJobAttrWriter_STAPLE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

 protected:
  // The sheet is portrait ("Orientation" Portrait or unreadable), turned
  // over by the N-up layouts 2Up, 6Up, 8Up and 32Up.
  virtual bool IsPortraitSheet();
  // "MixPageSize_RM" names a large size (A3, B4, Tabloid, 8KAI, 8KAI_GCO).
  virtual bool IsLargeMixedSize();
  // Mixed sizes: the position follows the paper and the plain orientation.
  virtual void WriteMixedSingle(std::string& out);
  virtual void WriteMixedDual(std::string& out);
  virtual void WriteMixedQuad(std::string& out);
  // One sheet size: the chosen position of "1Staple" or "2Staple" (four
  // staples go where the two-staple position says).
  virtual void WriteSingle(std::string& out);
  virtual void WriteDual(std::string& out);
  virtual void WriteQuad(std::string& out);
  // Mixed sizes fitted to the orientation; `choice` is the "StapleInMenu"
  // option (anything but Staple1 staples twice).
  virtual void WriteFitToOrientation(std::string& out, std::string_view choice);

 private:
  // WriteMixedDual and WriteMixedQuad: `left` for large sizes, else `top`
  // in portrait and `bottom` in any other orientation.
  void WriteMixedEdge(std::string& out, const char* left, const char* top, const char* bottom);
  void WriteValue(std::string& out, std::string_view value);
};

}  // namespace Kppf
