// The edge-erase property page ("CTAB_C004_EdgeErase"):
// "IsOpenEdgeErasePropPage" is "True" while it is the active page and
// "False" once it has been left (a page that refuses to be left stays
// open).
#pragma once

#include <string>

#include "ui/dialogs/dsp_prop_page.h"

namespace sheetui {

class CPropPageEdgeErase : public CDspPropPage {
 public:
  CPropPageEdgeErase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspPropPage(owner, dataMgr, name, permission) {}

  // "IsOpenEdgeErasePropPage" "True", then the page's activation.
  LRESULT OnSetActive(CMsgInfo& message) override;
  // The page's leave; when it lets the page go (0),
  // "IsOpenEdgeErasePropPage" "False".
  LRESULT OnKillActive(CMsgInfo& message) override;
};

}  // namespace sheetui
