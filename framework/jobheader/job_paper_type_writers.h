// The paper-type attributes of PCL XL job headers: MSIP, the paper type of
// the bypass tray, and APSP, the paper type of the job.
#pragma once

#include <span>
#include <string_view>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

// Every paper-type option the device knows, with its paper-type code.
std::span<const JobOptionValue> PaperTypeCodeTable();

// The code of `option`, or null for an option the table does not hold.
// Without `withEnvelopeBackside` the EnvelopeBackside row counts as absent
// (APSP has no code for it).
const char* PaperTypeCode(std::string_view option, bool withEnvelopeBackside);

// "MSIP" = the code of "BypassPaperType"; nothing for PostScript, fax and
// form jobs or an option without a code.
class CJobAttrWriter_MSIP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "APSP" = the code of "PaperType"; "OFF" for a job stored to a mailbox,
// whatever the paper type. Nothing for PostScript, fax and form jobs.
class CJobAttrWriter_APSP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
