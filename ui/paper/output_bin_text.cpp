/*
 * Makes the output-bin constraint handler once in Initialize, then lets Refresh store the bin it
 * settles on before the base class refreshes the text.
 */
#include "ui/paper/output_bin_text.h"

#include <new>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

CStaticText_OutputBin::~CStaticText_OutputBin() = default;

bool CStaticText_OutputBin::Initialize(CToolTip* toolTip) {
  if (!m_handler) {
    // A failed allocation leaves the handler null; Initialize still goes on to the base class, and
    // Refresh then skips the solve.
    m_handler.reset(new (std::nothrow)
                        Kppf::CCstHandler_OutputBin(m_dataMgr->GetConstraintSide(), m_dataMgr->GetDeviceModelMgr()));
  }
  return CStaticTextDescription::Initialize(toolTip);
}

LRESULT CStaticText_OutputBin::Refresh(CMsgInfo* message) {
  if (m_handler) {
    Kppf::CFinalSolutionsInfo solutions;
    m_handler->Solve(nullptr, 0, std::string(), std::string(), solutions);
    const std::vector<Kppf::CstSolution>& found = solutions.GetSolutions();
    if (found.size() == 1) m_dataMgr->SetCurrentOption(found[0].feature, found[0].option);
  }
  return CStaticTextDescription::Refresh(message);
}

}  // namespace sheetui
