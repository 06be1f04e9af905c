// The records behind the layout handler's indexes: the layout type table,
// one CLayoutInfo per indexed layout item and one LayoutHierarchyRecord per
// item met below a hierarchy ("DOCPROP", "DEVPROP").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "framework/model/device_description_plugin.h"

namespace sheetui {

// One row of the layout type table: the type code that the control factory
// switches on, the level at which the keyword is looked for (1 top-level
// items, 2 groups and menu or tree parts, 3 single controls; 0 only for
// "Root") and the keyword.
struct LayoutTypeEntry {
  int32_t typeCode;
  int32_t level;
  const char* keyword;
};

// The 33 rows in their significant order: children are collected row by
// row. "*Menu:" and "*Tree:" have a row at level 1 and another at level 2.
std::span<const LayoutTypeEntry> LayoutTypeTable();

// One indexed layout item: its description node, the item it was found in
// (null for a top-level item), its row and its name (the keyword's value).
class CLayoutInfo {
 public:
  CLayoutInfo(Kppf::DescriptionNodeRef node, const CLayoutInfo* parent, const LayoutTypeEntry& type,
              std::string name)
      : m_node(node), m_parent(parent), m_type(&type), m_name(std::move(name)) {}
  virtual ~CLayoutInfo() = default;

  virtual const LayoutTypeEntry& GetTypeEntry() const { return *m_type; }
  virtual const std::string& GetName() const { return m_name; }

  const Kppf::DescriptionNodeRef& Node() const { return m_node; }
  const CLayoutInfo* Parent() const { return m_parent; }

 private:
  Kppf::DescriptionNodeRef m_node;
  const CLayoutInfo* m_parent;  // not owned
  const LayoutTypeEntry* m_type;
  std::string m_name;
};

// Hierarchy kinds: recorded for each record, read by no lookup.
enum : int32_t { kHierarchyDocProp = 1, kHierarchyDevProp = 2 };

struct LayoutHierarchyRecord {
  std::string name;
  std::string parentName;  // "Root" for the first level
  int32_t kind;
};

}  // namespace sheetui
