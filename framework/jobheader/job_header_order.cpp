#include "framework/jobheader/job_header_order.h"

#include <iterator>

#include "framework/jobheader/job_client_id_writer.h"
#include "framework/jobheader/job_device_switch_writers.h"
#include "framework/jobheader/job_frame_writers.h"
#include "framework/jobheader/job_manual_duplex_writers.h"
#include "framework/jobheader/job_output_writers.h"
#include "framework/jobheader/job_paper_type_writers.h"
#include "framework/jobheader/job_punch_writers.h"
#include "framework/jobheader/job_toner_save_writer.h"
#include "framework/jobheader/resolution_writer.h"
#include "framework/jobheader/screen_writer.h"

namespace Kppf {

namespace {

// Positions 6 to 29 are the PostScript sequence, 30 to 103 that of the other
// PDL kinds; a writer may stand in both.
const JobHeaderPosition kOrder[] = {
    {1, "CJobAttrWriter_UEL", &MakeJobAttrWriter<CJobAttrWriter_UEL>, false},
    {2, "CJobAttrWriter_STRINGCODESET", &MakeJobAttrWriter<CJobAttrWriter_STRINGCODESET>, false},
    {3, "CJobAttrWriter_DATE", &MakeJobAttrWriter<CJobAttrWriter_DATE>, false},
    {4, "CJobAttrWriter_DNAME", &MakeJobAttrWriter<CJobAttrWriter_DNAME>, false},
    {5, "CJobAttrWriter_JOMO", &MakeJobAttrWriter<CJobAttrWriter_JOMO>, false},
    {6, "CJobAttrWriter_JCID", &MakeJobAttrWriter<CJobAttrWriter_JCID>, false},
    {7, "CJobAttrWriter_HostAddress", &MakeJobAttrWriter<CJobAttrWriter_HostAddress>, false},
    {8, "CJobAttrWriter_CNAM", nullptr, false},
    {9, "CJobAttrWriter_NLPP", &MakeJobAttrWriter<CJobAttrWriter_NLPP>, false},
    {10, "CJobAttrWriter_JOAU", nullptr, false},
    {11, "CJobAttrWriter_JOEP", nullptr, false},
    {12, "CJobAttrWriter_DAID", nullptr, false},
    {13, "CJobAttrWriter_ACID", nullptr, false},
    {14, "CJobAttrWriter_ACNA", nullptr, false},
    {15, "CJobAttrWriter_HOLD", nullptr, false},
    {16, "CJobAttrWriter_USERNAME", nullptr, false},
    {17, "CJobAttrWriter_JOBNAME", nullptr, false},
    {18, "CJobAttrWriter_BANR", &MakeJobAttrWriter<CJobAttrWriter_BANR>, false},
    {19, "CJobAttrWriter_JCRQ", &MakeJobAttrWriter<CJobAttrWriter_JCRQ>, false},
    {20, "CJobAttrWriter_TABS", &MakeJobAttrWriter<CJobAttrWriter_TABS>, false},
    {21, "CJobAttrWriter_FARE", nullptr, false},
    {22, "CJobAttrWriter_LUNA", nullptr, false},
    {23, "CJobAttrWriter_JOBOFFSET", nullptr, false},
    {24, "CJobAttrWriter_MDOC", nullptr, false},
    {25, "CJobAttrWriter_TRMR", nullptr, false},
    {26, "CJobAttrWriter_SQFD", nullptr, false},
    {27, "CJobAttrWriter_DDPM", &MakeJobAttrWriter<CJobAttrWriter_DDPM>, false},
    {28, "CJobAttrWriter_MSDA", nullptr, false},
    {29, "CJobAttrWriter_FACE", nullptr, false},
    {30, "CJobAttrWriter_LUNA", nullptr, false},
    {31, "CJobAttrWriter_TRCH", &MakeJobAttrWriter<CJobAttrWriter_TRCH>, false},
    {32, "CJobAttrWriter_DUPLEX", nullptr, false},
    {33, "CJobAttrWriter_ROQMANUALDUP", &MakeJobAttrWriter<CJobAttrWriter_ROQMANUALDUP>, false},
    {34, "CJobAttrWriter_ROQSIDE2START", &MakeJobAttrWriter<CJobAttrWriter_ROQSIDE2START>, true},
    {35, "CJobAttrWriter_SPSE", nullptr, false},
    {36, "CJobAttrWriter_MSIP", &MakeJobAttrWriter<CJobAttrWriter_MSIP>, false},
    {37, "CJobAttrWriter_APSP", &MakeJobAttrWriter<CJobAttrWriter_APSP>, false},
    {38, "CJobAttrWriter_HOLD", nullptr, false},
    {39, "CJobAttrWriter_USERNAME", nullptr, false},
    {40, "CJobAttrWriter_JOBNAME", nullptr, false},
    {41, "CJobAttrWriter_RENDERMODE", nullptr, false},
    {42, "CJobAttrWriter_ECONOMODE", &MakeJobAttrWriter<CJobAttrWriter_ECONOMODE>, false},
    {43, "CJobAttrWriter_RET", nullptr, false},
    {44, "CJobAttrWriter_AdjustColorBalance", nullptr, false},
    {45, "CJobAttrWriter_IREC", nullptr, false},
    {46, "CJobAttrWriter_TRAP", nullptr, false},
    {47, "CJobAttrWriter_IEXT", &MakeJobAttrWriter<CJobAttrWriter_IEXT>, false},
    {48, "CJobAttrWriter_JCID", &MakeJobAttrWriter<CJobAttrWriter_JCID>, false},
    {49, "CJobAttrWriter_JOEP", nullptr, false},
    {50, "CJobAttrWriter_DAID", nullptr, false},
    {51, "CJobAttrWriter_ACID", nullptr, false},
    {52, "CJobAttrWriter_ACNA", nullptr, false},
    {53, "CJobAttrWriter_DSHP", nullptr, false},
    {54, "CJobAttrWriter_TGRT", nullptr, false},
    {55, "CJobAttrWriter_GGRT", nullptr, false},
    {56, "CJobAttrWriter_SBKP", nullptr, false},
    {57, "CJobAttrWriter_BANR", &MakeJobAttrWriter<CJobAttrWriter_BANR>, false},
    {58, "CJobAttrWriter_JCRQ", &MakeJobAttrWriter<CJobAttrWriter_JCRQ>, false},
    {59, "CJobAttrWriter_BKTP", nullptr, true},
    {60, "CJobAttrWriter_NLPP", &MakeJobAttrWriter<CJobAttrWriter_NLPP>, false},
    {61, "CJobAttrWriter_HostAddress", &MakeJobAttrWriter<CJobAttrWriter_HostAddress>, false},
    {62, "CJobAttrWriter_FARE", nullptr, false},
    {63, "CJobAttrWriter_JOAU", nullptr, false},
    {64, "CJobAttrWriter_CNAM", nullptr, false},
    {65, "CJobAttrWriter_SPRT", nullptr, false},
    {66, "CJobAttrWriter_AOTB", nullptr, false},
    {67, "CJobAttrWriter_OUTBIN", &MakeJobAttrWriter<CJobAttrWriter_OUTBIN>, false},
    {68, "CJobAttrWriter_FINISH", nullptr, false},
    {69, "CJobAttrWriter_STAPLE", nullptr, false},
    {70, "CJobAttrWriter_PUNCH", &MakeJobAttrWriter<CJobAttrWriter_PUNCH>, false},
    {71, "CJobAttrWriter_PNHN", &MakeJobAttrWriter<CJobAttrWriter_PNHN>, false},
    {72, "CJobAttrWriter_FOLD", nullptr, false},
    {73, "CJobAttrWriter_COPIES", &MakeJobAttrWriter<CJobAttrWriter_COPIES>, false},
    {74, "CJobAttrWriter_BKSG", nullptr, false},
    {75, "CJobAttrWriter_BKLT", nullptr, false},
    {76, "CJobAttrWriter_BKDN", nullptr, false},
    {77, "CJobAttrWriter_TRMR", nullptr, false},
    {78, "CJobAttrWriter_SQFD", nullptr, false},
    {79, "CJobAttrWriter_JOBOFFSET", nullptr, false},
    {80, "CJobAttrWriter_INPT", nullptr, false},
    {81, "CJobAttrWriter_SLIPSHEET", nullptr, false},
    {82, "CJobAttrWriter_PAPERDIRECTION", nullptr, false},
    {83, "CJobAttrWriter_FCMS", &MakeJobAttrWriter<CJobAttrWriter_FCMS>, false},
    {84, "CJobAttrWriter_RESOLUTION", &MakeJobAttrWriter<CJobAttrWriter_RESOLUTION>, false},
    {85, "CJobAttrWriter_PBLK", nullptr, false},
    {86, "CJobAttrWriter_EMOD", &MakeJobAttrWriter<CJobAttrWriter_EMOD>, false},
    {87, "CJobAttrWriter_TSCR", &MakeJobAttrWriter<CJobAttrWriter_TSCR>, false},
    {88, "CJobAttrWriter_TCPR", nullptr, false},
    {89, "CJobAttrWriter_GRGU", nullptr, false},
    {90, "CJobAttrWriter_TABS", &MakeJobAttrWriter<CJobAttrWriter_TABS>, false},
    {91, "CJobAttrWriter_MDOC", nullptr, false},
    {92, "CJobAttrWriter_FSCM", nullptr, false},
    {93, "CJobAttrWriter_GREN", &MakeJobAttrWriter<CJobAttrWriter_GREN>, false},
    {94, "CJobAttrWriter_BSPM", &MakeJobAttrWriter<CJobAttrWriter_BSPM>, false},
    {95, "CJobAttrWriter_DDPM", &MakeJobAttrWriter<CJobAttrWriter_DDPM>, false},
    {96, "CJobAttrWriter_TDFT", &MakeJobAttrWriter<CJobAttrWriter_TDFT>, false},
    {97, "CJobAttrWriter_ROQJAMRECOVERY", &MakeJobAttrWriter<CJobAttrWriter_ROQJAMRECOVERY>, true},
    {98, "CJobAttrWriter_PAPERCOLOR", nullptr, false},
    {99, "CJobAttrWriter_MSDA", nullptr, false},
    {100, "CJobAttrWriter_FACE", nullptr, false},
    {101, "CJobAttrWriter_TABD", nullptr, false},
    {102, "CJobAttrWriter_UNPP", nullptr, false},
    {103, "CJobAttrWriter_PSMD", nullptr, false},
    {104, "CJobAttrWriter_LANGUAGE", &MakeJobAttrWriter<CJobAttrWriter_LANGUAGE>, false},
};

static_assert(std::size(kOrder) == kJobHeaderLast, "one row per position");

}  // namespace

std::span<const JobHeaderPosition> JobHeaderOrder() { return kOrder; }

std::vector<int> JobHeaderPositionsFor(int32_t pdlKind) {
  std::vector<int> positions;
  auto run = [&](int first, int last) {
    for (int p = first; p <= last; ++p) positions.push_back(p);
  };
  run(1, 2);
  if (pdlKind == kPdlKindPCL || pdlKind == kPdlKindTRNL) run(3, 4);
  run(5, 5);
  if (pdlKind == kPdlKindPS) {
    run(6, 29);
  } else {
    run(30, 84);
    if (pdlKind == kPdlKindQWL) run(85, 86);
    run(87, 103);
  }
  run(104, 104);
  return positions;
}

}  // namespace Kppf
