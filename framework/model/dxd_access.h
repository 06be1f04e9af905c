// CDXDAccess: the description queries with their answers in standard
// containers. It holds the description it asks (not owned) and takes no lock
// of its own. Parent arguments as in CDeviceDescription_PlugIn: null means
// the top level.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "framework/model/device_description_plugin.h"

namespace Kppf {

class CDXDAccess {
 public:
  explicit CDXDAccess(CDeviceDescription_PlugIn* description) : m_description(description) {}
  virtual ~CDXDAccess() = default;

  // For each value of the parent's children with exactly `key` (in record
  // order), the first child with that key and value (index 0 when not
  // found) is appended; two children with one value give the same
  // reference twice. Returns the number of values.
  virtual int EnumChildNodes(const DescriptionNodeRef* parent, const char* key, std::vector<DescriptionNodeRef>& out);
  // The same into a list; appending past the list's maximum size throws
  // std::length_error("list<T> too long").
  virtual int EnumChildNodesToList(const DescriptionNodeRef* parent, const char* key,
                                   std::list<DescriptionNodeRef>& out);
  // Appends the value texts of the parent's children whose key matches
  // (exactly, or by prefix); false when the description refuses the query.
  virtual bool GetChildValues(const DescriptionNodeRef* parent, const char* key, std::vector<std::string>& out,
                              bool prefix);
  virtual bool GetChildValuesToList(const DescriptionNodeRef* parent, const char* key, std::list<std::string>& out,
                                    bool prefix);
  // The first child with `key` and `value`; true when found.
  virtual bool FindChildByValue(const DescriptionNodeRef* parent, const char* key, const char* value,
                                DescriptionNodeRef& out);
  // The n-th (from 0) child with `key`; true when found.
  virtual bool FindChild(const DescriptionNodeRef* parent, const char* key, int n, DescriptionNodeRef& out);
  // The value text of a node ("" for a reference without one).
  virtual bool GetNodeText(const DescriptionNodeRef& node, std::string& out);
  // The value text of the n-th child with `key`; true when found.
  virtual bool GetChildValue(const DescriptionNodeRef* parent, const char* key, int n, std::string& out);

 protected:
  CDeviceDescription_PlugIn* m_description;  // not owned
};

}  // namespace Kppf
