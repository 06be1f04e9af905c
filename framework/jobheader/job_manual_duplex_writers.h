// The manual-duplex attributes of PCL and TRNL job headers, for devices whose
// sheets are turned by hand ("pfsst_ManualDuplex" readable and not "False"):
// the binding and ROQMANUALDUP, the page on which side 2 starts, and the jam
// recovery. None is written for QWL or PostScript jobs, fax or form jobs.
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// "@PJL SET ROQMANUALDUP=OFF" when "ManualDuplex" is not "True"; for
// "True", "@PJL SET BINDING=LONGEDGE|SHORTEDGE" from "Duplex" (long edge
// when it cannot be read) and "@PJL SET ROQMANUALDUP=ON", and no line at
// all for a "Duplex" that is neither edge.
class CJobAttrWriter_ROQMANUALDUP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL SET ROQSIDE2START=<n>" when "ManualDuplex" is not "False": the
// side-2 start page of the job's page counts, 65535 when the job start
// computed none. Without page counts (the form printer) the writer reads
// them as "none computed" and writes 65535 as well.
class CJobAttrWriter_ROQSIDE2START : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL SET ROQJAMRECOVERY=AUTO|ON" when "ManualDuplex" is "True" and
// "JamRecovery" can be read: AUTO for "False", ON for any other value.
class CJobAttrWriter_ROQJAMRECOVERY : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
