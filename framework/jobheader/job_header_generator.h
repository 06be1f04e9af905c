// The PJL job header and trailer of a job. The generator formats nothing
// itself: it runs, in the order of job_header_order.h, a fresh writer per
// position with the job's PDL kind and appends what each writes.
//
// Callers: the render plug-in builds the header at the start of its job
// output (with its page counts); the form printer of the UI plug-in builds
// header and trailer around a stored form (without page counts).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/job_header_order.h"

namespace Kppf {

class CJobHeaderGeneratorBase {
 public:
  virtual ~CJobHeaderGeneratorBase() = default;
  // Both do nothing here and answer true.
  virtual bool BuildHeader(std::string& out);
  virtual bool BuildTrailer(std::string& out);
};

class CJobHeaderGenerator : public CJobHeaderGeneratorBase {
 public:
  // Borrows all three; `pageCounts` may be null. Reads the PDL kind.
  CJobHeaderGenerator(CDeviceModelMgr* model, CJobInfoTable* jobInfo, const JobPageCounts* pageCounts);

  // Refreshes the model's constraint states, then appends the whole header
  // (universal exit ... language switch) to `out`. False, with `out` as it
  // was, when there is no model or a line could not be built.
  bool BuildHeader(std::string& out) override;
  // Appends ESC "%-12345X@PJL EOJ" and the line end. False, with `out` as it
  // was, when a line could not be built.
  bool BuildTrailer(std::string& out) override;

  // Sets the PDL kind from "PDLKind"; an unreadable or unknown option leaves
  // it as it was (PostScript after construction).
  void ReadPdlKind();
  int32_t GetPdlKind() const { return pdlKind_; }

  // Runs the header over another order table (rows in position order as in
  // JobHeaderOrder); for tests of the order itself.
  void SetOrderTable(std::span<const JobHeaderPosition> table) { order_ = table; }

 private:
  bool RunPosition(int position, std::string& text) const;

  CDeviceModelMgr* model_;
  CJobInfoTable* jobInfo_;
  int32_t pdlKind_ = kPdlKindPS;
  const JobPageCounts* pageCounts_;
  std::span<const JobHeaderPosition> order_;
};

}  // namespace Kppf
