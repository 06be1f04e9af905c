/*
 * Gathers an item's children by walking the layout type table and asking the base class for those
 * under each qualifying row's keyword. Both collectors share one level test and add to the
 * caller's list without clearing it.
 */
#include "ui/dialogs/dxd_layout_access.h"

#include <set>

#include "ui/dialogs/layout_info.h"

namespace sheetui {

namespace {

bool RowQualifies(const LayoutTypeEntry& row, int level, bool deeper) {
  return row.level == level || (deeper && row.level > level);
}

}  // namespace

int CDXDLayoutAccess::CollectLayoutNodes(const Kppf::DescriptionNodeRef* node, int level,
                                         std::list<Kppf::DescriptionNodeRef>& out, bool deeper) {
  int count = 0;
  for (const LayoutTypeEntry& row : LayoutTypeTable()) {
    if (RowQualifies(row, level, deeper)) count += EnumChildNodesToList(node, row.keyword, out);
  }
  return count;
}

bool CDXDLayoutAccess::CollectLayoutNames(const Kppf::DescriptionNodeRef* node, int level,
                                          std::list<std::string>& out, bool deeper, bool fileOrder) {
  if (!fileOrder) {
    for (const LayoutTypeEntry& row : LayoutTypeTable()) {
      if (RowQualifies(row, level, deeper)) GetChildValuesToList(node, row.keyword, out, false);
    }
    return true;
  }
  std::list<std::string> all;
  GetChildValuesToList(node, "*", all, true);
  std::list<std::string> qualifying;
  // The table walk supplies only the values to keep, and the full listing supplies the order. As a
  // set, they match a child once even if two rows gave it, as with MN_One in levels 1 and 2.
  CollectLayoutNames(node, level, qualifying, deeper, false);
  const std::set<std::string> wanted(qualifying.begin(), qualifying.end());
  for (std::string& value : all) {
    if (wanted.count(value)) out.push_back(std::move(value));
  }
  return true;
}

}  // namespace sheetui
