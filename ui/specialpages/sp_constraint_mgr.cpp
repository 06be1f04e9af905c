#include "ui/specialpages/sp_constraint_mgr.h"

namespace sheetui {

namespace {

SPConstraintMgrLookup g_lookup = nullptr;

}  // namespace

SPConstraintMgrLookup SetSPConstraintMgrLookup(SPConstraintMgrLookup lookup) {
  const SPConstraintMgrLookup previous = g_lookup;
  g_lookup = lookup;
  return previous;
}

ISPConstraintMgr* GetSPConstraintMgr(Kppf::IDataMgr* dataMgr) { return g_lookup ? g_lookup(dataMgr) : nullptr; }

}  // namespace sheetui
