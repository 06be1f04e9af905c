// CDXDLayoutAccess: the description queries of the layout handler, which
// collect an item's children by the rows of the layout type table.
#pragma once

#include <list>
#include <string>

#include "framework/model/dxd_access.h"

namespace sheetui {

class CDXDLayoutAccess : public Kppf::CDXDAccess {
 public:
  using Kppf::CDXDAccess::CDXDAccess;

  // For every row of the type table, in table order, whose level is
  // `level` (or above it with `deeper`), appends the references of the
  // children of `node` (the top level when null) that carry the row's
  // keyword. Answers the number appended.
  virtual int CollectLayoutNodes(const Kppf::DescriptionNodeRef* node, int level,
                                 std::list<Kppf::DescriptionNodeRef>& out, bool deeper);

  // The same rows, appending the children's values: without `fileOrder`
  // row by row (a keyword with two qualifying rows lists its children
  // twice); with `fileOrder` every child of the node whose value one of the
  // rows lists, in description order. True.
  virtual bool CollectLayoutNames(const Kppf::DescriptionNodeRef* node, int level, std::list<std::string>& out,
                                  bool deeper, bool fileOrder);

  // The description it asks (not owned).
  Kppf::CDeviceDescription_PlugIn* Description() const { return m_description; }
};

}  // namespace sheetui
