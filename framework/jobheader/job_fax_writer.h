// The fax transmission settings of a fax job's PJL header (resolution,
// transmission report, sender marking, cover sheet and sender) followed by
// the fax job text that the fax library gave the document events for this
// job (job-information entry 22), re-ended with the header's line end.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// Writes only for fax jobs, in every PDL kind. A feature that cannot be
// read leaves out its own lines only.
//
// The fax text's lines are separated by LF; each line that an LF ends is
// appended as it stands (in the ANSI code page, never converted to UTF-8)
// followed by the line end, and text after the last LF is dropped. Control
// characters inside a line are dropped as in every header value, so the
// text cannot end a line early or carry a universal exit sequence.
class CJobAttrWriter_FARE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
