// The job client identifier: the attribute JCID, for every PDL kind and job
// type. It carries the job id the document-monitor component gave the job
// (job-information entry 10) when the device takes it and the component is
// in use, else the value of the feature "JobID". Both reach the line as
// UTF-16: the entry from its ANSI text, the setting from the model's UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

class CJobAttrWriter_JCID : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  // The document monitor's id, else the "JobID" value; no line when neither
  // gives a text.
  void Write(std::string& out) override;
  // Writes entry 10 when "*CapSupport_JOBLENS:" is "True", the feature
  // "UseDocumentMonitor" reads something other than "Off" and the entry is
  // not empty; returns whether it wrote.
  virtual bool WriteFromDocumentMonitor(std::string& out);
  // Writes a non-empty "JobID" value; returns whether it wrote.
  virtual bool WriteFromJobIdSetting(std::string& out);
  // "@PJL SET JOBATTR=\"@JCID=<text>\"", the text in the line's encoding.
  virtual void WriteJcid(std::string& out, std::u16string_view text);
};

}  // namespace Kppf
