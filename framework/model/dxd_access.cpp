/*
 * Turns the answers of a device description, which come as raw arrays and pointers, into strings
 * and node references the caller owns. The value queries share one template for vector and list;
 * the two enumerations first collect the values and then look each one up again to get its node.
 * Results are appended to the output containers, while the single-value queries overwrite theirs
 * on success only. A null description makes the queries fail instead of being dereferenced.
 */
#include "framework/model/dxd_access.h"

#include <stdexcept>

namespace Kppf {

namespace {

// One body serves both containers, since it needs nothing but emplace_back.
template <typename Container>
bool AppendChildValues(CDeviceDescription_PlugIn* description, const DescriptionNodeRef* parent, const char* key,
                       Container& out, bool prefix) {
  if (description == nullptr) return false;
  const char** values = nullptr;
  int count = 0;
  // FAILED lets any success code through, unlike the lookups below, which accept S_OK alone. A
  // query that succeeds with a count of 0 appends nothing and still gives true.
  if (FAILED(description->GetChildValueArray(parent, &values, &count, key, prefix))) return false;
  // Each text is copied into a std::string, so the results do not depend on the description's
  // array afterwards.
  for (int i = 0; i < count; ++i) out.emplace_back(values[i]);
  return true;
}

}  // namespace

int CDXDAccess::EnumChildNodes(const DescriptionNodeRef* parent, const char* key,
                               std::vector<DescriptionNodeRef>& out) {
  std::vector<std::string> values;
  // The result is not tested: a refused query leaves the local vector empty, so the method returns
  // 0 and `out` stays as it was.
  GetChildValues(parent, key, values, false);
  for (const std::string& value : values) {
    // A fresh reference for each value keeps a failed lookup from repeating the node found before
    // it. The entry is appended either way, so `out` grows by exactly the returned count.
    DescriptionNodeRef ref;
    FindChildByValue(parent, key, value.c_str(), ref);
    out.push_back(ref);
  }
  return static_cast<int>(values.size());
}

int CDXDAccess::EnumChildNodesToList(const DescriptionNodeRef* parent, const char* key,
                                     std::list<DescriptionNodeRef>& out) {
  std::list<std::string> values;
  GetChildValuesToList(parent, key, values, false);
  for (const std::string& value : values) {
    DescriptionNodeRef ref;
    FindChildByValue(parent, key, value.c_str(), ref);
    // Tested before push_back so that the exception carries this text and not the library's own.
    if (out.size() >= out.max_size()) throw std::length_error("list<T> too long");
    out.push_back(ref);
  }
  return static_cast<int>(values.size());
}

bool CDXDAccess::GetChildValues(const DescriptionNodeRef* parent, const char* key, std::vector<std::string>& out,
                                bool prefix) {
  return AppendChildValues(m_description, parent, key, out, prefix);
}

bool CDXDAccess::GetChildValuesToList(const DescriptionNodeRef* parent, const char* key,
                                      std::list<std::string>& out, bool prefix) {
  return AppendChildValues(m_description, parent, key, out, prefix);
}

bool CDXDAccess::FindChildByValue(const DescriptionNodeRef* parent, const char* key, const char* value,
                                  DescriptionNodeRef& out) {
  return m_description && m_description->FindChildByValue(parent, &out, key, value) == S_OK;
}

bool CDXDAccess::FindChild(const DescriptionNodeRef* parent, const char* key, int n, DescriptionNodeRef& out) {
  return m_description && m_description->FindNthChild(parent, &out, key, n) == S_OK;
}

bool CDXDAccess::GetNodeText(const DescriptionNodeRef& node, std::string& out) {
  if (m_description == nullptr) return false;
  const char* text = nullptr;
  int length = 0;
  if (m_description->GetNodeText(&node, &text, &length) != S_OK) return false;
  // The copy runs to the first NUL and ignores the reported length; a null text becomes "" and
  // still counts as success.
  out = text ? text : "";
  return true;
}

bool CDXDAccess::GetChildValue(const DescriptionNodeRef* parent, const char* key, int n, std::string& out) {
  if (m_description == nullptr) return false;
  const char* text = nullptr;
  int length = 0;
  if (m_description->GetNthChildValue(parent, &text, &length, key, n) != S_OK) return false;
  out = text ? text : "";
  return true;
}

}  // namespace Kppf
