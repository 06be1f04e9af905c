// The toner-save attribute of PCL XL job headers: the PJL variable ECONOMODE
// from the feature "TonerSave".
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// "@PJL SET ECONOMODE=<ON|OFF|MODE1|MODE2|MODE3>" for the options On, Off,
// Light, Lighter and Lightest; nothing for PostScript, fax and form jobs or
// any other option.
class CJobAttrWriter_ECONOMODE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
