#include "ui/dialogs/layout_handler.h"

#include <set>
#include <stdexcept>
#include <utility>

#include "framework/model/dxd_tree.h"

namespace sheetui {

namespace {

using Kppf::DescriptionNodeRef;

// Hierarchy levels followed below a "*LayoutHierarchy:" node: as deep as a
// text description can nest blocks.
constexpr int kMaxHierarchyDepth = Kppf::CDxdTree::kMaxBlockDepth;

}  // namespace

CLayoutHandler::CLayoutHandler() = default;

CLayoutHandler::~CLayoutHandler() {
  m_root.reset();
  m_dialogs.reset();
  m_controls.reset();
  m_access.reset();
  m_index.clear();
  m_infos.clear();
  m_hierarchy.clear();
}

bool CLayoutHandler::Initialize(Kppf::CDeviceDescription_PlugIn* description, Kppf::IDeviceModelMgr* modelMgr) {
  m_ownFeatures.clear();
  m_access = std::make_unique<CDXDLayoutAccess>(description);
  m_root = std::make_unique<CRootInterpreter>(m_access.get(), modelMgr);
  m_dialogs = std::make_unique<CDlgInterpreter>(m_access.get(), modelMgr);
  m_controls = std::make_unique<CCtrlInterpreter>(m_access.get(), modelMgr);
  BuildLayoutIndex();
  BuildHierarchy();
  return true;
}

void CLayoutHandler::AddLayoutInfos(const CLayoutInfo* parent, int level, std::list<CLayoutInfo*>& work) {
  for (const LayoutTypeEntry& row : LayoutTypeTable()) {
    if (row.level != level) continue;
    std::list<DescriptionNodeRef> nodes;
    m_access->EnumChildNodesToList(parent ? &parent->Node() : nullptr, row.keyword, nodes);
    for (const DescriptionNodeRef& node : nodes) {
      std::string name;
      m_access->GetNodeText(node, name);
      m_infos.push_back(std::make_unique<CLayoutInfo>(node, parent, row, std::move(name)));
      work.push_back(m_infos.back().get());
    }
  }
}

void CLayoutHandler::BuildLayoutIndex() {
  std::list<CLayoutInfo*> work;
  AddLayoutInfos(nullptr, 1, work);
  // Each pass also walks what it appends, so groups are found in groups and
  // controls in controls at any depth. A node met again (a run that a
  // binary description links into itself) is not searched again: what it
  // would add has been added once already, and the first of a name wins.
  for (int level : {2, 3}) {
    std::set<DWORD> searched;
    for (auto it = work.begin(); it != work.end(); ++it) {
      if (searched.insert((*it)->Node().index).second) AddLayoutInfos(*it, level, work);
    }
  }
  for (const CLayoutInfo* info : work) m_index.emplace(info->GetName(), info);
}

void CLayoutHandler::BuildHierarchy() {
  if (!m_hierarchy.empty()) return;
  static constexpr std::pair<const char*, int32_t> kHierarchies[] = {{"DOCPROP", kHierarchyDocProp},
                                                                     {"DEVPROP", kHierarchyDevProp}};
  for (const auto& [name, kind] : kHierarchies) {
    DescriptionNodeRef node;
    if (m_access->FindChildByValue(nullptr, "*LayoutHierarchy:", name, node)) {
      std::set<DWORD> expanded{node.index};
      AddHierarchyRecords(node, kind, "Root", 0, expanded);
    }
  }
}

int CLayoutHandler::AddHierarchyRecords(const DescriptionNodeRef& node, int32_t kind, const std::string& parentName,
                                        int depth, std::set<DWORD>& expanded) {
  if (depth >= kMaxHierarchyDepth) return 0;
  std::list<DescriptionNodeRef> children;
  m_access->CollectLayoutNodes(&node, 1, children, false);
  int added = 0;
  for (const DescriptionNodeRef& child : children) {
    std::string name;
    m_access->GetNodeText(child, name);
    m_hierarchy.push_back({name, parentName, kind});
    ++added;
    // A node is expanded once: a run that a binary description links into
    // itself adds its records once.
    if (expanded.insert(child.index).second) added += AddHierarchyRecords(child, kind, name, depth + 1, expanded);
  }
  return added;
}

bool CLayoutHandler::EnumHierarchyChildren(const std::string& name, std::list<std::string>& names) {
  // Depth first, each item before its descendants; an explicit stack of
  // (parent name, next record to look at), and each record at most once.
  std::vector<bool> visited(m_hierarchy.size(), false);
  std::vector<std::pair<std::string, size_t>> stack{{name, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    while (next < m_hierarchy.size() && (visited[next] || m_hierarchy[next].parentName != parent)) ++next;
    if (next == m_hierarchy.size()) {
      stack.pop_back();
      continue;
    }
    visited[next] = true;
    const std::string& child = m_hierarchy[next].name;
    names.push_back(child);
    ++next;
    stack.emplace_back(child, 0);
  }
  return true;
}

std::vector<std::string> CLayoutHandler::IndexedNames() const {
  std::vector<std::string> names;
  names.reserve(m_index.size());
  for (const auto& entry : m_index) names.push_back(entry.first);
  return names;
}

std::pair<CDXDInterpreter*, const CLayoutInfo*> CLayoutHandler::GetInterpreter(const std::string& name) {
  auto it = m_index.find(name);
  if (it == m_index.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
  const CLayoutInfo& info = *it->second;
  for (CDXDInterpreter* interpreter :
       {static_cast<CDXDInterpreter*>(m_root.get()), static_cast<CDXDInterpreter*>(m_dialogs.get()),
        static_cast<CDXDInterpreter*>(m_controls.get())}) {
    if (interpreter->IsHandled(info)) return {interpreter, &info};
  }
  throw std::runtime_error("CLayoutHandler::GetInterpreter()");
}

bool CLayoutHandler::EnumResourceDlls(std::list<std::string>& dlls) { return m_root && m_root->EnumResourceDlls(dlls); }

bool CLayoutHandler::GetResourceDllName(const std::string& kind, std::u16string& list) {
  return m_root && m_root->GetResourceDllName(kind, list);
}

bool CLayoutHandler::EnumTopLevels(const std::string& hierarchy, std::list<std::string>& names) {
  if (!m_root) {
    if (hierarchy != "DOCPROP" && hierarchy != "DEVPROP") throw std::invalid_argument("CRootInterpreter::EnumTopLevels");
    return false;
  }
  return m_root->EnumTopLevels(hierarchy, names);
}

bool CLayoutHandler::EnumTabs(const std::string& hierarchy, std::list<std::string>& names) {
  if (!m_root) {
    if (hierarchy != "DOCPROP" && hierarchy != "DEVPROP") throw std::invalid_argument("CRootInterpreter::EnumTabs");
    return false;
  }
  return m_root->EnumTabs(hierarchy, names);
}

bool CLayoutHandler::EnumLayoutTree(const std::string& name, std::list<std::string>& names, bool sorted) {
  EnumHierarchyChildren(name, names);
  if (sorted) {
    names.sort();
    names.unique();
  }
  return true;
}

bool CLayoutHandler::EnumLayout(const std::string& name, std::list<std::string>& names, bool fileOrder) {
  auto [interpreter, info] = GetInterpreter(name);
  return interpreter->EnumChildren(*info, names, fileOrder);
}

bool CLayoutHandler::GetResource(const std::string& name, const std::string& kind, std::u16string& module,
                                 UINT& id) {
  auto [interpreter, info] = GetInterpreter(name);
  return interpreter->GetResource(*info, kind, module, id);
}

bool CLayoutHandler::GetFeature(const std::string& name, std::string& feature) {
  // An item's own "*Feature:" is answered before any "*Switch:" and the
  // description does not change: once read, it is the item's answer for
  // good. Only an item without one is looked up through its switches (the
  // current options) each time.
  auto known = m_ownFeatures.find(name);
  if (known == m_ownFeatures.end()) {
    auto [interpreter, info] = GetInterpreter(name);
    std::optional<std::string> own(std::in_place);
    if (!interpreter->GetOwnFeature(*info, *own)) own.reset();
    known = m_ownFeatures.emplace(name, std::move(own)).first;
  }
  if (known->second) {
    feature = *known->second;
    return true;
  }
  auto [interpreter, info] = GetInterpreter(name);
  return interpreter->GetFeature(*info, feature);
}

bool CLayoutHandler::GetFeatureList(const std::string& name, std::vector<std::string>& features) {
  auto [interpreter, info] = GetInterpreter(name);
  return interpreter->GetFeatureList(*info, features);
}

int32_t CLayoutHandler::GetLayoutTypeID(const std::string& name) {
  auto it = m_index.find(name);
  if (it == m_index.end()) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
  return it->second->GetTypeEntry().typeCode;
}

std::string CLayoutHandler::GetLayoutAttrID(const std::string& keyword, const std::string& name) {
  auto [interpreter, info] = GetInterpreter(name);
  std::string value;
  interpreter->GetAttribute(value, keyword, *info);
  return value;
}

int32_t CLayoutHandler::GetLayoutLevel(const std::string& name) {
  auto [interpreter, info] = GetInterpreter(name);
  return interpreter->CountItems(*info);
}

}  // namespace sheetui
