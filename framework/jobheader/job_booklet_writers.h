// The booklet and folding attributes of PCL XL job headers: booklet
// finishing and its division into booklets (BKLT, BKDN), the binding edge
// (BKSG), the booklet value the render plug-in computed for multiple
// bi-folding (BKTP) and the fold kind (FOLD).
//
// All five write nothing for PostScript, fax and form jobs. A booklet
// setting that cannot be read never stops them: booklet finishing applies
// unless "PageLayout" reads something other than Booklet or
// "BookletFinishing" reads Off.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// BKLT: OFF without booklet finishing, else NONEDIVIDE, AUTODIVIDE or
// MANUALDIVIDE from "Divide".
class CJobAttrWriter_BKLT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// BKDN, the sheets per booklet: for automatic division the number behind
// the last underscore of the "MaxBookletNumber" option, for custom division
// the integer "SheetsPerSubsets". The device takes at most two characters,
// so a custom count outside -9 to 99 writes no line.
class CJobAttrWriter_BKDN : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// BKSG: LEFT or RIGHT from "BindEdge".
class CJobAttrWriter_BKSG : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// BKTP: the booklet value of the job's page counts for the multiple
// bi-foldings. Run with the page counts; without them (the form printer)
// the value is 0, as when the render plug-in's computation does not apply.
class CJobAttrWriter_BKTP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// FOLD: the half-sheet Z-fold when it is on, else the "FoldingType" kind.
class CJobAttrWriter_FOLD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
