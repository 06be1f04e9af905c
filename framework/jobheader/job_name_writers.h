// The job's names and its account: the PJL job name of a held job
// (JOBNAME), the document name of every job but forms (ACNA) and the
// account id the device's accounting charges (DAID). Names are tested
// against the device's "*MaxLength:" of "PJLInfo" and the text rules, or
// against its character ranges, before they are written.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// Only for held jobs: not for normal print (0), fax (4) or form (6) jobs.
class CJobAttrWriter_JOBNAME : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// Left out for form (6) jobs.
class CJobAttrWriter_ACNA : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entry 33, unchecked; true when it wrote.
  bool WriteNameOverride(std::string& out);
};

// Needs accounting and "CapSupport_VQJ"; left out for form (6) jobs.
class CJobAttrWriter_DAID : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entry 31; true when it wrote.
  bool WriteAccountOverride(std::string& out);
};

}  // namespace Kppf
