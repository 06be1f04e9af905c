/*
 * Holds the fixed table behind the PJL job header and chooses which of its rows a job uses. Each
 * row ties a position to a writer's class name, a factory and a flag for writers that need page
 * counts. JobHeaderPositionsFor turns a PDL kind into a list of position numbers, and
 * JobHeaderOrder gives the rows those numbers refer to. Positions count from 1, so position 38 is
 * row 37 of the table. The writer headers are included because taking the address of
 * MakeJobAttrWriter for a class needs its full definition and its constructor from model and job
 * info.
 */
#include "framework/jobheader/job_header_order.h"

#include <iterator>

#include "framework/jobheader/colour_process_writer.h"
#include "framework/jobheader/image_quality_writers.h"
#include "framework/jobheader/job_account_writers.h"
#include "framework/jobheader/job_booklet_writers.h"
#include "framework/jobheader/job_client_id_writer.h"
#include "framework/jobheader/job_device_switch_writers.h"
#include "framework/jobheader/job_duplex_finish_writers.h"
#include "framework/jobheader/job_fax_writer.h"
#include "framework/jobheader/job_frame_writers.h"
#include "framework/jobheader/job_hold_writers.h"
#include "framework/jobheader/job_manual_duplex_writers.h"
#include "framework/jobheader/job_name_writers.h"
#include "framework/jobheader/job_output_writers.h"
#include "framework/jobheader/job_paper_tray_writers.h"
#include "framework/jobheader/job_paper_type_writers.h"
#include "framework/jobheader/job_punch_writers.h"
#include "framework/jobheader/job_staple_writer.h"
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
    {8, "CJobAttrWriter_CNAM", &MakeJobAttrWriter<CJobAttrWriter_CNAM>, false},
    {9, "CJobAttrWriter_NLPP", &MakeJobAttrWriter<CJobAttrWriter_NLPP>, false},
    {10, "CJobAttrWriter_JOAU", &MakeJobAttrWriter<CJobAttrWriter_JOAU>, false},
    {11, "CJobAttrWriter_JOEP", &MakeJobAttrWriter<CJobAttrWriter_JOEP>, false},
    {12, "CJobAttrWriter_DAID", &MakeJobAttrWriter<CJobAttrWriter_DAID>, false},
    {13, "CJobAttrWriter_ACID", &MakeJobAttrWriter<CJobAttrWriter_ACID>, false},
    {14, "CJobAttrWriter_ACNA", &MakeJobAttrWriter<CJobAttrWriter_ACNA>, false},
    {15, "CJobAttrWriter_HOLD", &MakeJobAttrWriter<CJobAttrWriter_HOLD>, false},
    {16, "CJobAttrWriter_USERNAME", &MakeJobAttrWriter<CJobAttrWriter_USERNAME>, false},
    {17, "CJobAttrWriter_JOBNAME", &MakeJobAttrWriter<CJobAttrWriter_JOBNAME>, false},
    {18, "CJobAttrWriter_BANR", &MakeJobAttrWriter<CJobAttrWriter_BANR>, false},
    {19, "CJobAttrWriter_JCRQ", &MakeJobAttrWriter<CJobAttrWriter_JCRQ>, false},
    {20, "CJobAttrWriter_TABS", &MakeJobAttrWriter<CJobAttrWriter_TABS>, false},
    {21, "CJobAttrWriter_FARE", &MakeJobAttrWriter<CJobAttrWriter_FARE>, false},
    {22, "CJobAttrWriter_LUNA", &MakeJobAttrWriter<CJobAttrWriter_LUNA>, false},
    {23, "CJobAttrWriter_JOBOFFSET", &MakeJobAttrWriter<CJobAttrWriter_JOBOFFSET>, false},
    {24, "CJobAttrWriter_MDOC", &MakeJobAttrWriter<CJobAttrWriter_MDOC>, false},
    {25, "CJobAttrWriter_TRMR", &MakeJobAttrWriter<CJobAttrWriter_TRMR>, false},
    {26, "CJobAttrWriter_SQFD", &MakeJobAttrWriter<CJobAttrWriter_SQFD>, false},
    {27, "CJobAttrWriter_DDPM", &MakeJobAttrWriter<CJobAttrWriter_DDPM>, false},
    {28, "CJobAttrWriter_MSDA", &MakeJobAttrWriter<CJobAttrWriter_MSDA>, false},
    {29, "CJobAttrWriter_FACE", &MakeJobAttrWriter<CJobAttrWriter_FACE>, false},
    {30, "CJobAttrWriter_LUNA", &MakeJobAttrWriter<CJobAttrWriter_LUNA>, false},
    {31, "CJobAttrWriter_TRCH", &MakeJobAttrWriter<CJobAttrWriter_TRCH>, false},
    {32, "CJobAttrWriter_DUPLEX", &MakeJobAttrWriter<CJobAttrWriter_DUPLEX>, false},
    {33, "CJobAttrWriter_ROQMANUALDUP", &MakeJobAttrWriter<CJobAttrWriter_ROQMANUALDUP>, false},
    {34, "CJobAttrWriter_ROQSIDE2START", &MakeJobAttrWriter<CJobAttrWriter_ROQSIDE2START>, true},
    {35, "CJobAttrWriter_SPSE", &MakeJobAttrWriter<CJobAttrWriter_SPSE>, false},
    {36, "CJobAttrWriter_MSIP", &MakeJobAttrWriter<CJobAttrWriter_MSIP>, false},
    {37, "CJobAttrWriter_APSP", &MakeJobAttrWriter<CJobAttrWriter_APSP>, false},
    {38, "CJobAttrWriter_HOLD", &MakeJobAttrWriter<CJobAttrWriter_HOLD>, false},
    {39, "CJobAttrWriter_USERNAME", &MakeJobAttrWriter<CJobAttrWriter_USERNAME>, false},
    {40, "CJobAttrWriter_JOBNAME", &MakeJobAttrWriter<CJobAttrWriter_JOBNAME>, false},
    {41, "CJobAttrWriter_RENDERMODE", &MakeJobAttrWriter<CJobAttrWriter_RENDERMODE>, false},
    {42, "CJobAttrWriter_ECONOMODE", &MakeJobAttrWriter<CJobAttrWriter_ECONOMODE>, false},
    {43, "CJobAttrWriter_RET", &MakeJobAttrWriter<CJobAttrWriter_RET>, false},
    {44, "CJobAttrWriter_AdjustColorBalance", &MakeJobAttrWriter<CJobAttrWriter_AdjustColorBalance>, false},
    {45, "CJobAttrWriter_IREC", &MakeJobAttrWriter<CJobAttrWriter_IREC>, false},
    {46, "CJobAttrWriter_TRAP", &MakeJobAttrWriter<CJobAttrWriter_TRAP>, false},
    {47, "CJobAttrWriter_IEXT", &MakeJobAttrWriter<CJobAttrWriter_IEXT>, false},
    {48, "CJobAttrWriter_JCID", &MakeJobAttrWriter<CJobAttrWriter_JCID>, false},
    {49, "CJobAttrWriter_JOEP", &MakeJobAttrWriter<CJobAttrWriter_JOEP>, false},
    {50, "CJobAttrWriter_DAID", &MakeJobAttrWriter<CJobAttrWriter_DAID>, false},
    {51, "CJobAttrWriter_ACID", &MakeJobAttrWriter<CJobAttrWriter_ACID>, false},
    {52, "CJobAttrWriter_ACNA", &MakeJobAttrWriter<CJobAttrWriter_ACNA>, false},
    {53, "CJobAttrWriter_DSHP", &MakeJobAttrWriter<CJobAttrWriter_DSHP>, false},
    {54, "CJobAttrWriter_TGRT", &MakeJobAttrWriter<CJobAttrWriter_TGRT>, false},
    {55, "CJobAttrWriter_GGRT", &MakeJobAttrWriter<CJobAttrWriter_GGRT>, false},
    {56, "CJobAttrWriter_SBKP", &MakeJobAttrWriter<CJobAttrWriter_SBKP>, false},
    {57, "CJobAttrWriter_BANR", &MakeJobAttrWriter<CJobAttrWriter_BANR>, false},
    {58, "CJobAttrWriter_JCRQ", &MakeJobAttrWriter<CJobAttrWriter_JCRQ>, false},
    {59, "CJobAttrWriter_BKTP", &MakeJobAttrWriter<CJobAttrWriter_BKTP>, true},
    {60, "CJobAttrWriter_NLPP", &MakeJobAttrWriter<CJobAttrWriter_NLPP>, false},
    {61, "CJobAttrWriter_HostAddress", &MakeJobAttrWriter<CJobAttrWriter_HostAddress>, false},
    {62, "CJobAttrWriter_FARE", &MakeJobAttrWriter<CJobAttrWriter_FARE>, false},
    {63, "CJobAttrWriter_JOAU", &MakeJobAttrWriter<CJobAttrWriter_JOAU>, false},
    {64, "CJobAttrWriter_CNAM", &MakeJobAttrWriter<CJobAttrWriter_CNAM>, false},
    {65, "CJobAttrWriter_SPRT", &MakeJobAttrWriter<CJobAttrWriter_SPRT>, false},
    {66, "CJobAttrWriter_AOTB", &MakeJobAttrWriter<CJobAttrWriter_AOTB>, false},
    {67, "CJobAttrWriter_OUTBIN", &MakeJobAttrWriter<CJobAttrWriter_OUTBIN>, false},
    {68, "CJobAttrWriter_FINISH", &MakeJobAttrWriter<CJobAttrWriter_FINISH>, false},
    {69, "CJobAttrWriter_STAPLE", &MakeJobAttrWriter<CJobAttrWriter_STAPLE>, false},
    {70, "CJobAttrWriter_PUNCH", &MakeJobAttrWriter<CJobAttrWriter_PUNCH>, false},
    {71, "CJobAttrWriter_PNHN", &MakeJobAttrWriter<CJobAttrWriter_PNHN>, false},
    {72, "CJobAttrWriter_FOLD", &MakeJobAttrWriter<CJobAttrWriter_FOLD>, false},
    {73, "CJobAttrWriter_COPIES", &MakeJobAttrWriter<CJobAttrWriter_COPIES>, false},
    {74, "CJobAttrWriter_BKSG", &MakeJobAttrWriter<CJobAttrWriter_BKSG>, false},
    {75, "CJobAttrWriter_BKLT", &MakeJobAttrWriter<CJobAttrWriter_BKLT>, false},
    {76, "CJobAttrWriter_BKDN", &MakeJobAttrWriter<CJobAttrWriter_BKDN>, false},
    {77, "CJobAttrWriter_TRMR", &MakeJobAttrWriter<CJobAttrWriter_TRMR>, false},
    {78, "CJobAttrWriter_SQFD", &MakeJobAttrWriter<CJobAttrWriter_SQFD>, false},
    {79, "CJobAttrWriter_JOBOFFSET", &MakeJobAttrWriter<CJobAttrWriter_JOBOFFSET>, false},
    {80, "CJobAttrWriter_INPT", &MakeJobAttrWriter<CJobAttrWriter_INPT>, false},
    {81, "CJobAttrWriter_SLIPSHEET", &MakeJobAttrWriter<CJobAttrWriter_SLIPSHEET>, false},
    {82, "CJobAttrWriter_PAPERDIRECTION", &MakeJobAttrWriter<CJobAttrWriter_PAPERDIRECTION>, false},
    {83, "CJobAttrWriter_FCMS", &MakeJobAttrWriter<CJobAttrWriter_FCMS>, false},
    {84, "CJobAttrWriter_RESOLUTION", &MakeJobAttrWriter<CJobAttrWriter_RESOLUTION>, false},
    {85, "CJobAttrWriter_PBLK", &MakeJobAttrWriter<CJobAttrWriter_PBLK>, false},
    {86, "CJobAttrWriter_EMOD", &MakeJobAttrWriter<CJobAttrWriter_EMOD>, false},
    {87, "CJobAttrWriter_TSCR", &MakeJobAttrWriter<CJobAttrWriter_TSCR>, false},
    {88, "CJobAttrWriter_TCPR", &MakeJobAttrWriter<CJobAttrWriter_TCPR>, false},
    {89, "CJobAttrWriter_GRGU", &MakeJobAttrWriter<CJobAttrWriter_GRGU>, false},
    {90, "CJobAttrWriter_TABS", &MakeJobAttrWriter<CJobAttrWriter_TABS>, false},
    {91, "CJobAttrWriter_MDOC", &MakeJobAttrWriter<CJobAttrWriter_MDOC>, false},
    {92, "CJobAttrWriter_FSCM", &MakeJobAttrWriter<CJobAttrWriter_FSCM>, false},
    {93, "CJobAttrWriter_GREN", &MakeJobAttrWriter<CJobAttrWriter_GREN>, false},
    {94, "CJobAttrWriter_BSPM", &MakeJobAttrWriter<CJobAttrWriter_BSPM>, false},
    {95, "CJobAttrWriter_DDPM", &MakeJobAttrWriter<CJobAttrWriter_DDPM>, false},
    {96, "CJobAttrWriter_TDFT", &MakeJobAttrWriter<CJobAttrWriter_TDFT>, false},
    {97, "CJobAttrWriter_ROQJAMRECOVERY", &MakeJobAttrWriter<CJobAttrWriter_ROQJAMRECOVERY>, true},
    {98, "CJobAttrWriter_PAPERCOLOR", &MakeJobAttrWriter<CJobAttrWriter_PAPERCOLOR>, false},
    {99, "CJobAttrWriter_MSDA", &MakeJobAttrWriter<CJobAttrWriter_MSDA>, false},
    {100, "CJobAttrWriter_FACE", &MakeJobAttrWriter<CJobAttrWriter_FACE>, false},
    {101, "CJobAttrWriter_TABD", &MakeJobAttrWriter<CJobAttrWriter_TABD>, false},
    {102, "CJobAttrWriter_UNPP", &MakeJobAttrWriter<CJobAttrWriter_UNPP>, false},
    {103, "CJobAttrWriter_PSMD", &MakeJobAttrWriter<CJobAttrWriter_PSMD>, false},
    {104, "CJobAttrWriter_LANGUAGE", &MakeJobAttrWriter<CJobAttrWriter_LANGUAGE>, false},
};

// Row i must hold position i + 1, and this check covers the number of rows only. Two swapped rows,
// or a number used twice, would still compile, so the numbers have to be kept in step by hand. The
// name string and the template argument of a row are not compared either; change both together. A
// row inserted after position 29 becomes 30 and moves every later one up by one, so kJobHeaderLast
// and the literal ranges in JobHeaderPositionsFor must move with it.
static_assert(std::size(kOrder) == kJobHeaderLast, "one row per position");

}  // namespace

// The span views the constant array itself and copies nothing. The array has static storage, so
// the span and the name pointers in its rows stay valid for the whole run of the program, and
// callers neither own nor free them. To find the row of a position, subtract 1: position 104 is at
// index 103, and index 104 is past the end.
std::span<const JobHeaderPosition> JobHeaderOrder() { return kOrder; }

// Builds the list by appending ranges from low to high, so it is strictly ascending and holds no
// position twice. PostScript gets 28 positions: 1, 2, 5, 6 to 29 and 104. PCL and TRNL get 78: 1
// to 5, 30 to 84, 87 to 103 and 104. QWL also gets 78, with 85 and 86 in place of 3 and 4. A kind
// that matches none of the constants is not rejected; it takes the non-PostScript path without the
// extras and gets 76.
std::vector<int> JobHeaderPositionsFor(int32_t pdlKind) {
  std::vector<int> positions;
  // Appends to the caller's list through the reference capture, so the order of the calls below is
  // the order of the header.
  auto run = [&](int first, int last) {
    // Both ends are included: run(3, 4) adds 3 and 4, and run(5, 5) adds just 5.
    for (int p = first; p <= last; ++p) positions.push_back(p);
  };
  // The UEL and STRINGCODESET rows open the header for every kind.
  run(1, 2);
  // DATE and DNAME stand nowhere else in the table, so a kind left out here has neither line. For
  // PostScript and QWL the list goes from 2 straight to 5.
  if (pdlKind == kPdlKindPCL || pdlKind == kPdlKindTRNL) run(3, 4);
  // JOMO has this one row, shared by all kinds, and so comes before either of the two long
  // sequences.
  run(5, 5);
  // The two branches must stay exclusive. Each of the 24 writers at 6 to 29 has a second row
  // between 30 and 103, so running both ranges would run those writers twice. The sequences also
  // differ in order: ACID comes before HOLD for PostScript (13 and 15) but after it for the other
  // kinds (51 and 38).
  if (pdlKind == kPdlKindPS) {
    // None of these rows has withPageCounts set, so a PostScript header has no writer that takes
    // the page counts.
    run(6, 29);
  } else {
    // Holds two of the three rows that take page counts, ROQSIDE2START at 34 and BKTP at 59; the
    // third, ROQJAMRECOVERY, is at 97.
    run(30, 84);
    // PBLK and EMOD. For the other kinds in this branch the list steps from 84 to 87, so position
    // numbers in a list need not be consecutive.
    if (pdlKind == kPdlKindQWL) run(85, 86);
    run(87, 103);
  }
  // LANGUAGE closes the header for every kind, after whichever sequence ran.
  run(104, 104);
  return positions;
}

}  // namespace Kppf
