// CDDAttribute: a view of one description node together with the driver's
// resource modules, so that resource references among its children's values
// ("RESDLL.<option>.<string id>") come back as UTF-16 strings. No lock of its
// own; the description is not owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/model/device_description_plugin.h"
#include "framework/platform/resource_handler.h"

namespace Kppf {

class CDDAttribute {
 public:
  // A view of nothing: every query answers E_FAIL until Bind.
  CDDAttribute() = default;
  CDDAttribute(CDeviceDescription_PlugIn* description, DescriptionNodeRef node) { Bind(description, node); }
  CDDAttribute(const CDDAttribute&) = delete;
  CDDAttribute& operator=(const CDDAttribute&) = delete;
  // Frees the resource handler.
  virtual ~CDDAttribute() = default;

  // Views `node` of `description`, with a new resource handler for the
  // description's base folder (which becomes the process's resource folder).
  void Bind(CDeviceDescription_PlugIn* description, DescriptionNodeRef node);
  DescriptionNodeRef Node() const { return m_node; }

  // Binds `out` to the first child of this node with `key`. No key or no
  // description: E_FAIL; otherwise the search's result (E_INVALIDARG when
  // there is no such child).
  virtual HRESULT GetSubAttribute(const char* key, CDDAttribute& out);
  // The value text of the first child with `key`, copied to `out` on success.
  virtual HRESULT GetValue(const char* key, std::string& out);
  // GetStrings, each string appended in UTF-8.
  virtual HRESULT GetStringsA(const char* key, std::vector<std::string>& out);
  // For each value of the children with exactly `key`: a value holding
  // "RESDLL.<option>.<decimal id>" names the option of the top-level feature
  // RESDLL whose "*Name:" is the module list; the string of that id is
  // loaded from the list and appended. Values that do not resolve or whose
  // string is not found are skipped. No key or no description: E_FAIL;
  // otherwise the result of the value query (S_OK).
  virtual HRESULT GetStrings(const char* key, std::vector<std::u16string>& out);

 private:
  CDeviceDescription_PlugIn* m_description = nullptr;  // not owned
  DescriptionNodeRef m_node;
  std::unique_ptr<CResourceHandler> m_resources;
};

}  // namespace Kppf
