/*
 * Answers questions about one indexed layout item by reading its description node through the
 * layout access. Attribute and feature lookups try the node itself first and then its "*Switch:"
 * blocks, where the model manager's current option picks the branch; only the feature list walks
 * the branches without asking for that option. Resource lookups turn a reference into a module
 * name and a numeric id with ResolveResDllReference. The three derived interpreters divide the
 * table's rows among them by IsHandled, and the root one adds walks that start from the whole
 * description instead of an item.
 */
#include "ui/dialogs/layout_interpreter.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "framework/model/description_resources.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

using Kppf::DescriptionNodeRef;

// "*Switch:" blocks nested deeper than a text description can hold blocks
// are not followed (a binary description could link a run into itself).
constexpr int kMaxSwitchDepth = Kppf::CDxdTree::kMaxBlockDepth;

const char* ResourceKeyword(const std::string& kind) {
  if (kind == "Resource") return "*Resource:";
  if (kind == "Title") return "*Title:";
  if (kind == "Name") return "*rcNameID:";
  if (kind == "SubResource") return "*SubResource:";
  if (kind == "FavoriteName") return "*FavoriteName:";
  return nullptr;
}

// The bound is checked after each digit, so the 64-bit sum cannot wrap: "4294967295" passes,
// "4294967296" fails at its last digit. id is written only on success.
bool ParseResourceId(const std::string& text, UINT& id) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  id = static_cast<UINT>(value);
  return true;
}

bool IsHierarchyName(const std::string& name) { return name == "DOCPROP" || name == "DEVPROP"; }

template <typename T>
void SortUnique(std::list<T>& list) {
  list.sort();
  list.unique();
}

}  // namespace

// "RESDLL.A.12" gives option "A" and id text "12". The option ends at the first dot after the
// marker, so its name cannot contain one. module is filled before the id is parsed, so it counts
// only when the result is true.
bool ResolveResDllReference(Kppf::CDXDAccess& access, const std::string& reference, std::u16string& module,
                            UINT& id) {
  static constexpr std::string_view kMarker = "RESDLL.";
  const size_t marker = reference.find(kMarker);
  if (marker == std::string::npos) return false;
  const size_t optionStart = marker + kMarker.size();
  const size_t dot = reference.find('.', optionStart);
  if (dot == std::string::npos) return false;
  const std::string option = reference.substr(optionStart, dot - optionStart);
  const std::string idText = reference.substr(dot + 1);

  DescriptionNodeRef feature;
  if (!access.FindChildByValue(nullptr, "*Feature:", "RESDLL", feature)) return false;
  DescriptionNodeRef optionNode;
  if (!access.FindChildByValue(&feature, "*Option:", option.c_str(), optionNode)) return false;
  std::string name;
  if (access.GetChildValue(&optionNode, "*Name:", 0, name)) module = Kppf::Utf8ToWide(name);
  return ParseResourceId(idText, id);
}

bool CDXDInterpreter::EnumChildren(const CLayoutInfo& item, std::list<std::string>& names, bool fileOrder) {
  return m_access->CollectLayoutNames(&item.Node(), 2, names, true, fileOrder);
}

// An unknown kind is a caller's mistake and throws; a missing reference is an ordinary false with
// id 0.
bool CDXDInterpreter::GetResource(const CLayoutInfo& item, const std::string& kind, std::u16string& module,
                                  UINT& id) {
  id = 0;
  const char* keyword = ResourceKeyword(kind);
  if (keyword == nullptr) throw std::invalid_argument("CDXDInterpreter::GetResource");
  std::string reference;
  if (!m_access->GetChildValue(&item.Node(), keyword, 0, reference)) return false;
  return ResolveResDllReference(*m_access, reference, module, id);
}

bool CDXDInterpreter::GetFeature(const CLayoutInfo& item, std::string& feature) {
  return FindAttributeValue(item.Node(), "*Feature:", feature, 0);
}

bool CDXDInterpreter::GetOwnFeature(const CLayoutInfo& item, std::string& feature) {
  return m_access->GetChildValue(&item.Node(), "*Feature:", 0, feature);
}

// Several switch branches may name the same feature, so the result is sorted and repeats are
// dropped; the order of the description is lost.
bool CDXDInterpreter::GetFeatureList(const CLayoutInfo& item, std::vector<std::string>& features) {
  CollectFeatures(item.Node(), features, 0);
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
  return true;
}

bool CDXDInterpreter::GetAttribute(std::string& value, const std::string& keyword, const CLayoutInfo& item) {
  // Cleared on a miss so that a value left in the caller's string is not taken for an answer.
  if (!FindAttributeValue(item.Node(), keyword, value, 0)) value.clear();
  return true;
}

bool CDXDInterpreter::IsHandled(const CLayoutInfo&) const { return false; }

int CDXDInterpreter::CountItems(const CLayoutInfo& item) const {
  int count = 0;
  for (const CLayoutInfo* info = &item; info != nullptr; info = info->Parent()) ++count;
  return count;
}

// A switch whose selected branch lacks the keyword does not end the search; the next switch is
// tried. depth counts the nesting of switches inside branches.
bool CDXDInterpreter::FindAttributeValue(const DescriptionNodeRef& node, const std::string& keyword,
                                         std::string& value, int depth) {
  if (m_access->GetChildValue(&node, keyword.c_str(), 0, value)) return true;
  if (depth >= kMaxSwitchDepth) return false;
  DescriptionNodeRef switchNode;
  for (int n = 0; m_access->FindChild(&node, "*Switch:", n, switchNode); ++n) {
    DescriptionNodeRef branch;
    if (SelectSwitchCase(switchNode, branch) && FindAttributeValue(branch, keyword, value, depth + 1)) return true;
  }
  return false;
}

// The switch node's own text is the feature name. Without a model manager no branch is chosen, not
// even "*Default:".
bool CDXDInterpreter::SelectSwitchCase(const DescriptionNodeRef& switchNode, DescriptionNodeRef& branch) {
  std::string feature;
  if (m_modelMgr == nullptr || !m_access->GetNodeText(switchNode, feature)) return false;
  std::string option;
  if (FAILED(m_modelMgr->GetCurrentOption(feature, option))) return false;
  if (m_access->FindChildByValue(&switchNode, "*Case:", option.c_str(), branch)) return true;
  return m_access->FindChild(&switchNode, "*Default:", 0, branch);
}

// Gathers from each "*Case:" and "*Default:" whatever the current option is, so the list does not
// depend on the settings. A node with features of its own is not searched further.
void CDXDInterpreter::CollectFeatures(const DescriptionNodeRef& node, std::vector<std::string>& features,
                                      int depth) {
  // Sizes are compared because the vector may already hold features from other branches.
  const size_t before = features.size();
  m_access->GetChildValues(&node, "*Feature:", features, false);
  if (features.size() != before || depth >= kMaxSwitchDepth) return;
  DescriptionNodeRef switchNode;
  for (int n = 0; m_access->FindChild(&node, "*Switch:", n, switchNode); ++n) {
    for (const char* branchKey : {"*Case:", "*Default:"}) {
      DescriptionNodeRef branch;
      for (int b = 0; m_access->FindChild(&switchNode, branchKey, b, branch); ++b) {
        CollectFeatures(branch, features, depth + 1);
      }
    }
  }
}

bool CRootInterpreter::IsHandled(const CLayoutInfo& item) const { return item.GetTypeEntry().typeCode == 0; }

// Options without a "*Name:" add nothing, and two options naming the same module give one entry.
bool CRootInterpreter::EnumResourceDlls(std::list<std::string>& dlls) {
  DescriptionNodeRef feature;
  if (!m_access->FindChildByValue(nullptr, "*Feature:", "RESDLL", feature)) return false;
  std::list<std::string> options;
  m_access->GetChildValuesToList(&feature, "*Option:", options, false);
  for (const std::string& option : options) {
    DescriptionNodeRef optionNode;
    std::string name;
    if (m_access->FindChildByValue(&feature, "*Option:", option.c_str(), optionNode) &&
        m_access->GetChildValue(&optionNode, "*Name:", 0, name)) {
      dlls.push_back(name);
    }
  }
  SortUnique(dlls);
  return true;
}

bool CRootInterpreter::GetResourceDllName(const std::string& kind, std::u16string& list) {
  if (kind != "String" && kind != "Layout") return false;
  return Kppf::GetDefaultResourceDllList(m_access->Description(), Kppf::Utf8ToWide(kind), list);
}

bool CRootInterpreter::EnumTopLevels(const std::string& hierarchy, std::list<std::string>& names) {
  if (!IsHierarchyName(hierarchy)) throw std::invalid_argument("CRootInterpreter::EnumTopLevels");
  DescriptionNodeRef root;
  if (!m_access->FindChildByValue(nullptr, "*LayoutHierarchy:", hierarchy.c_str(), root)) return false;
  // Breadth first; a node is expanded once, so a run that a binary
  // description links into itself cannot keep the walk going.
  std::list<DescriptionNodeRef> found;
  m_access->CollectLayoutNodes(&root, 1, found, false);
  // Seeded with the root so that a link back to it is not expanded again.
  std::set<DWORD> expanded{root.index};
  // The list is result and work queue in one: nodes appended during the walk are reached later,
  // and std::list iterators survive the insertions.
  for (auto it = found.begin(); it != found.end(); ++it) {
    std::string value;
    if (m_access->GetNodeText(*it, value)) names.push_back(value);
    if (expanded.insert(it->index).second) m_access->CollectLayoutNodes(&*it, 1, found, false);
  }
  SortUnique(names);
  return true;
}

bool CRootInterpreter::EnumTabs(const std::string& hierarchy, std::list<std::string>& names) {
  if (!IsHierarchyName(hierarchy)) throw std::invalid_argument("CRootInterpreter::EnumTabs");
  DescriptionNodeRef root;
  if (!m_access->FindChildByValue(nullptr, "*LayoutHierarchy:", hierarchy.c_str(), root)) return false;
  m_access->GetChildValuesToList(&root, "*Tab:", names, false);
  return true;
}

bool CDlgInterpreter::IsHandled(const CLayoutInfo& item) const {
  const int32_t code = item.GetTypeEntry().typeCode;
  return code >= 1 && code <= 4;
}

// Level 1 menus and trees need the code test, as the level test misses them. No table row is
// accepted by two of the derived interpreters, so the order in which they are asked does not
// matter.
bool CCtrlInterpreter::IsHandled(const CLayoutInfo& item) const {
  const LayoutTypeEntry& type = item.GetTypeEntry();
  return type.typeCode == 24 || type.typeCode == 27 || type.level > 1;
}

}  // namespace sheetui
