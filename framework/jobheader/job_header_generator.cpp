/*
 * Builds a job header by running one writer for each position of the PDL kind's sequence, and a
 * trailer from two fixed writers. Both builders collect the text in a local string and append it
 * to the caller's only when every writer has succeeded, which keeps the caller's text whole on
 * failure. Memory exhaustion and a line that cannot be built become a false result here; other
 * exceptions pass through.
 */
#include "framework/jobheader/job_header_generator.h"

#include <memory>
#include <new>

#include "framework/jobheader/job_frame_writers.h"
#include "framework/manager/device_model_mgr.h"

namespace Kppf {

bool CJobHeaderGeneratorBase::BuildHeader(std::string&) { return true; }

bool CJobHeaderGeneratorBase::BuildTrailer(std::string&) { return true; }

CJobHeaderGenerator::CJobHeaderGenerator(CDeviceModelMgr* model, CJobInfoTable* jobInfo,
                                         const JobPageCounts* pageCounts)
    : model_(model), jobInfo_(jobInfo), pageCounts_(pageCounts), order_(JobHeaderOrder()) {
  ReadPdlKind();
}

void CJobHeaderGenerator::ReadPdlKind() {
  if (model_ == nullptr) return;
  std::string option;
  if (FAILED(model_->GetCurrentOption("PDLKind", option))) return;
  PdlKindFromOption(option, pdlKind_);
}

bool CJobHeaderGenerator::RunPosition(int position, std::string& text) const {
  // Positions count from 1 and rows from 0, so position 40 is row 39. A position outside the table
  // or a row without a factory is skipped and counts as success.
  if (position < 1 || static_cast<size_t>(position) > order_.size()) return true;
  const JobHeaderPosition& row = order_[static_cast<size_t>(position) - 1];
  if (row.create == nullptr) return true;
  // A fresh writer (and with it a fresh copy of the text rules) per position,
  // gone before the next one runs.
  std::unique_ptr<CJobAttrWriter> writer = row.create(model_, jobInfo_);
  if (!writer) return false;
  std::string lines;
  if (row.withPageCounts) {
    writer->RunWithData(lines, pdlKind_, pageCounts_);
  } else {
    writer->RunWithLineEnd(lines, pdlKind_);
  }
  text += lines;
  return true;
}

bool CJobHeaderGenerator::BuildHeader(std::string& out) {
  if (model_ == nullptr) return false;
  // Writers that ask whether a feature is enabled see the current settings.
  model_->RefreshConstraintStates();
  try {
    std::string text;
    for (int position : JobHeaderPositionsFor(pdlKind_)) {
      if (!RunPosition(position, text)) return false;
    }
    out += text;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const JobHeaderLineError&) {
    return false;
  }
  return true;
}

// Unlike BuildHeader this does not refuse a null model, since both writers append fixed text.
bool CJobHeaderGenerator::BuildTrailer(std::string& out) {
  try {
    std::string text;
    CJobAttrWriter_UEL(model_, jobInfo_).RunWithLineEnd(text, pdlKind_);
    CJobAttrWriter_EOJ(model_, jobInfo_).RunWithLineEnd(text, pdlKind_);
    out += text;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const JobHeaderLineError&) {
    return false;
  }
  return true;
}

}  // namespace Kppf
