// The layout interpreters: the answers about one indexed item. The handler
// picks the first interpreter whose IsHandled accepts the item: the root
// interpreter (the "Root" of the hierarchies, and the questions about the
// whole description), the dialog interpreter (tabs, dialogs, sheets and
// pages) and the control interpreter (menus, trees, groups and controls).
#pragma once

#include <list>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/dxd_layout_access.h"
#include "ui/dialogs/layout_info.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace sheetui {

class CDXDInterpreter {
 public:
  // Neither is owned; the model manager's current options pick the
  // branches of "*Switch:" blocks.
  CDXDInterpreter(CDXDLayoutAccess* access, Kppf::IDeviceModelMgr* modelMgr)
      : m_access(access), m_modelMgr(modelMgr) {}
  CDXDInterpreter(const CDXDInterpreter&) = delete;
  CDXDInterpreter& operator=(const CDXDInterpreter&) = delete;
  virtual ~CDXDInterpreter() = default;

  // The names of the item's direct children that have a level-2 or level-3
  // row (see ILayoutHandler::EnumLayout). True.
  virtual bool EnumChildren(const CLayoutInfo& item, std::list<std::string>& names, bool fileOrder);
  // See ILayoutHandler::GetResource.
  virtual bool GetResource(const CLayoutInfo& item, const std::string& kind, std::u16string& module, UINT& id);
  virtual bool GetFeature(const CLayoutInfo& item, std::string& feature);
  // The item's own "*Feature:" value (the one GetFeature answers before it
  // looks into any "*Switch:"); false when it has none.
  bool GetOwnFeature(const CLayoutInfo& item, std::string& feature);
  virtual bool GetFeatureList(const CLayoutInfo& item, std::vector<std::string>& features);
  // The attribute's value through the item's "*Switch:" blocks; empty when
  // absent. True.
  virtual bool GetAttribute(std::string& value, const std::string& keyword, const CLayoutInfo& item);
  virtual bool IsHandled(const CLayoutInfo& item) const;
  // The items in the chain from `item` through its parents.
  virtual int CountItems(const CLayoutInfo& item) const;

 protected:
  // The value of the node's first `keyword` child, else of the branch that
  // the current options select in each of its "*Switch:" children in turn.
  bool FindAttributeValue(const Kppf::DescriptionNodeRef& node, const std::string& keyword, std::string& value,
                          int depth);
  // The "*Case:" of the current option of the switch's feature, else its
  // first "*Default:"; false when neither, or when the feature has no
  // current option.
  bool SelectSwitchCase(const Kppf::DescriptionNodeRef& switchNode, Kppf::DescriptionNodeRef& branch);
  void CollectFeatures(const Kppf::DescriptionNodeRef& node, std::vector<std::string>& features, int depth);

  CDXDLayoutAccess* m_access;            // not owned
  Kppf::IDeviceModelMgr* m_modelMgr;     // not owned
};

class CRootInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;

  bool IsHandled(const CLayoutInfo& item) const override;

  // See the ILayoutHandler operations of the same names.
  virtual bool EnumResourceDlls(std::list<std::string>& dlls);
  virtual bool GetResourceDllName(const std::string& kind, std::u16string& list);
  virtual bool EnumTopLevels(const std::string& hierarchy, std::list<std::string>& names);
  virtual bool EnumTabs(const std::string& hierarchy, std::list<std::string>& names);
};

class CDlgInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool IsHandled(const CLayoutInfo& item) const override;
};

class CCtrlInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool IsHandled(const CLayoutInfo& item) const override;
};

// Reads a "...RESDLL.<option>.<id>" reference: the module list is the
// "*Name:" of that option of the feature "RESDLL" (left as it was when the
// option has none), the id an unsigned 32-bit decimal number (empty: 0).
// False when the reference, the feature or the option is missing or the id
// is not such a number.
bool ResolveResDllReference(Kppf::CDXDAccess& access, const std::string& reference, std::u16string& module,
                            UINT& id);

}  // namespace sheetui
