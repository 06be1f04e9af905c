/*
 * Keeps a model option in step with the page: activation sets it before the base class runs, and
 * leaving clears it only once the base has answered 0.
 */
#include "ui/paper/edge_erase_page.h"

#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {
constexpr char kPageOpen[] = "IsOpenEdgeErasePropPage";
}  // namespace

LRESULT CPropPageEdgeErase::OnSetActive(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kPageOpen, "True");
  return CDspPropPage::OnSetActive(message);
}

LRESULT CPropPageEdgeErase::OnKillActive(CMsgInfo& message) {
  const LRESULT result = CDspPropPage::OnKillActive(message);
  if (result != 0) return result;
  m_dataMgr->SetCurrentOption(kPageOpen, "False");
  return 0;
}

}  // namespace sheetui
