// The order of the PJL job header: positions 1 to 104, each naming its writer
// class and a factory that makes a fresh writer of it. The positions run for
// a job depend on its PDL kind (JobHeaderPositionsFor). A position whose
// writer is not built has no factory and is skipped by the generator.
//
// The table is in job_header_order.cpp, one row per line: a writer's file
// fills the factory of its own rows (MakeJobAttrWriter<CJobAttrWriter_X>)
// and nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

using JobAttrWriterFactory = std::unique_ptr<CJobAttrWriter> (*)(CDeviceModelMgr* model, CJobInfoTable* jobInfo);

template <class Writer>
std::unique_ptr<CJobAttrWriter> MakeJobAttrWriter(CDeviceModelMgr* model, CJobInfoTable* jobInfo) {
  return std::make_unique<Writer>(model, jobInfo);
}

struct JobHeaderPosition {
  int position;                // 1 to 104
  const char* writer;          // the writer class's name
  JobAttrWriterFactory create; // null while the writer is not built
  bool withPageCounts;         // run with RunWithData and the job's page counts
};

// First and last position of each run of the order.
enum JobHeaderPositions : int {
  kJobHeaderFirst = 1,
  kJobHeaderLast = 104,
};

// The whole table, rows in position order (row i holds position i + 1).
std::span<const JobHeaderPosition> JobHeaderOrder();

// The positions a header of `pdlKind` runs, in order: 1 and 2; 3 and 4 for
// PCL and TRNL; 5; 6 to 29 for PostScript, else 30 to 84, 85 and 86 for QWL
// only, and 87 to 103; then 104.
std::vector<int> JobHeaderPositionsFor(int32_t pdlKind);

}  // namespace Kppf
